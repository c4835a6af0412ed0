#pragma once
// A read-only monospace view of a server's answer (a reader's status, a raw
// API reply, a table row, a command's result): a box on the fill colour
// with a border and rounded corners holding the text, selectable, in lines
// that are not wrapped and scroll sideways, kLineHeight times the font's
// size apart. It stays quick with a reply of megabytes: it shows the first
// 100,000 characters with a note that the text was cut, and breaks a line
// longer than 1,000 characters into pieces of that length (nothing is
// re-flowed while the window resizes). The shown text goes into the box in
// pieces, one turn of the event loop each, so the window never waits for
// the layout of a whole long answer: the first lines show at once, the
// rest follows within a few frames. The whole text, uncut, is what copying
// gives.
//
//   _result = new ui::TextView;
//   titleRow->addWidget(_result->copyButton());           // "Copy": the whole text to the clipboard
//   column->addWidget(_result);
//   _result->setText(ui::_pretty(answer));
//
// The view shows every one of its lines up to maxVisibleLines() (24 by
// default), and scrolls inside beyond that. On a scrolling page it may
// instead take the page's free height (setFillsPage): as tall as its lines
// while they fit, else as tall as the page has room for, scrolling inside.

#include "core/json.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

class QScrollArea;
class QTextEdit;

namespace ruvo::ui {

class Button;
class TextLabel;

// The value as JSON indented by two blanks per level, member order kept,
// "{}" and "[]" for empty ones; its plain text form (read::plainText) when
// it cannot be written as JSON.
QString _pretty(const Json &value);

class TextView : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kShownChars = 100'000;
    static constexpr qsizetype kLineChars = 1'000;
    // The distance of two lines, in the font's pixel size.
    static constexpr qreal kLineHeight = 1.4;
    // On a page with little room, the view still shows this many lines
    // (the page scrolls).
    static constexpr int kFillMinLines = 6;

    explicit TextView(QWidget *parent = nullptr);

    void setText(const QString &text);
    // The whole text as given.
    const QString &text() const { return _text; }
    // The text as shown (cut and broken into pieces), also while the last
    // pieces are still going in.
    QString shownText() const { return _shown; }
    // Whether all of the shown text is in the box yet.
    bool isFilled() const { return _filled == _shown.size(); }
    bool isCut() const { return _cut; }
    // How many lines the text shows as.
    int lineCount() const { return _lines; }
    // The distance from one line's top to the next, in pixels.
    qreal lineStep() const;
    // How many lines the box shows at once, whole (without scrolling).
    int visibleLines() const;

    void setMaxVisibleLines(int lines);
    int maxVisibleLines() const { return _maxLines; }
    // Lines wrap at any character instead of scrolling sideways: a text that
    // must show whole (a token) takes the lines it needs, selectable as one.
    void setWrapAnywhere(bool on);
    bool wrapsAnywhere() const { return _wrapAnywhere; }
    // The lines shown now (wrapped ones counted).
    int shownLines() const;
    // Takes the free height of the scrolling page the view is on (its
    // nearest QScrollArea): the rest of the page keeps the height it
    // needs, the view gets what is left, never more than its lines need
    // nor fewer than kFillMinLines lines. maxVisibleLines no longer applies.
    void setFillsPage(bool on);
    bool fillsPage() const { return _fillsPage; }

    // Puts the whole text on the clipboard and says so in the snack bar.
    void copyAll();
    // A text button with a copy icon that runs copyAll (objectName
    // "copyButton"); the caller places it. The snack's words may be the
    // screen's own ("Response copied to clipboard.").
    Button *copyButton(const QString &label = QStringLiteral("Copy"),
                       const QString &copiedMessage = QStringLiteral("Copied to clipboard."));
    // What copyAll says (for a copy button of the caller's own).
    void setCopiedMessage(const QString &message) { _copiedMessage = message; }

    QTextEdit *editor() const { return _editor; }
    TextLabel *cutNote() const { return _note; }

    // The shown form of a text: at most `limit` characters (cut at a line
    // end near the limit when there is one), each line in pieces of at most
    // kLineChars. `cut` tells whether anything was left out, `keptChars` how
    // many characters of the text are shown.
    static QString shownForm(const QString &text, bool *cut = nullptr, qsizetype *keptChars = nullptr,
                             qsizetype limit = kShownChars);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts the next pieces of the shown text into the box until the turn
    // (timed by `turn`) has spent `budget` nanoseconds, and asks for another
    // turn when some are left.
    void fillMore(const QElapsedTimer &turn, qint64 budget);
    // Where the next piece from _filled ends: whole lines, about `chars`.
    qsizetype pieceEnd(qsizetype chars) const;
    // The vertical scroll bar while the pieces go in: shown from the start
    // when the whole text will need it, as needed again once all is in.
    void holdUpBar();
    void fitHeight();
    // fitHeight now, or on a page once the layouts have run.
    void fit();
    void fitSoon();
    void applyLineHeight();
    void followPage();
    // The editor's height that shows n lines whole.
    int editorHeightFor(int lines) const;
    bool needsSideBar() const;

    QString _text;
    QString _shown;
    qsizetype _filled = 0; // characters of _shown in the box
    bool _fillQueued = false;
    qint64 _charCost = 0;  // nanoseconds a character of this text took to go in; 0 before the first piece
    bool _cut = false;
    int _lines = 0;        // lines shown
    int _longestLine = 0;  // characters of the longest one
    int _maxLines = 24;
    bool _wrapAnywhere = false;
    bool _fillsPage = false;
    bool _fitQueued = false;
    QPointer<QScrollArea> _page;
    QString _copiedMessage = QStringLiteral("Copied to clipboard.");
    QTextEdit *_editor;
    TextLabel *_note;
};

} // namespace ruvo::ui
