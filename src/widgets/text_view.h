#pragma once
// A read-only monospace view of a server's answer (a reader's status, a raw
// API reply, a table row, a command's result): a box on the fill colour
// with a border and rounded corners holding the text, selectable, in lines
// that are not wrapped and scroll sideways. It stays quick with a reply of
// megabytes: it shows the first 100,000 characters with a note that the
// text was cut, and breaks a line longer than 1,000 characters into pieces
// of that length (nothing is re-flowed while the window resizes). The
// whole text, uncut, is what copying gives.
//
//   _result = new ui::TextView;
//   titleRow->addWidget(_result->copyButton());           // "Copy": the whole text to the clipboard
//   column->addWidget(_result);
//   _result->setText(ui::_pretty(answer));
//
// The view is as tall as its lines, up to maxVisibleLines() (24 by
// default), and scrolls inside beyond that. Lines are the font's own
// distance apart: the plain text editor that keeps large texts quick does
// not space lines further.

#include "core/json.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QPlainTextEdit;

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

    explicit TextView(QWidget *parent = nullptr);

    void setText(const QString &text);
    // The whole text as given.
    const QString &text() const { return _text; }
    // The text as shown (cut and broken into pieces).
    QString shownText() const;
    bool isCut() const { return _cut; }

    void setMaxVisibleLines(int lines);
    int maxVisibleLines() const { return _maxLines; }
    // Lines wrap at any character instead of scrolling sideways: a text that
    // must show whole (a token) takes the lines it needs, selectable as one.
    void setWrapAnywhere(bool on);
    bool wrapsAnywhere() const { return _wrapAnywhere; }
    // The lines shown now (wrapped ones counted).
    int shownLines() const;

    // Puts the whole text on the clipboard and says so in the snack bar.
    void copyAll();
    // A text button with a copy icon that runs copyAll (objectName
    // "copyButton"); the caller places it. The snack's words may be the
    // screen's own ("Response copied to clipboard.").
    Button *copyButton(const QString &label = QStringLiteral("Copy"),
                       const QString &copiedMessage = QStringLiteral("Copied to clipboard."));
    // What copyAll says (for a copy button of the caller's own).
    void setCopiedMessage(const QString &message) { _copiedMessage = message; }

    QPlainTextEdit *editor() const { return _editor; }
    TextLabel *cutNote() const { return _note; }

    // The shown form of a text: at most kShownChars characters (cut at a
    // line end near the limit when there is one), each line in pieces of at
    // most kLineChars. `cut` tells whether anything was left out,
    // `keptChars` how many characters of the text are shown.
    static QString shownForm(const QString &text, bool *cut = nullptr, qsizetype *keptChars = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitHeight();

    QString _text;
    bool _cut = false;
    int _lines = 0;        // lines shown
    int _longestLine = 0;  // characters of the longest one
    int _maxLines = 24;
    bool _wrapAnywhere = false;
    QString _copiedMessage = QStringLiteral("Copied to clipboard.");
    QPlainTextEdit *_editor;
    TextLabel *_note;
};

} // namespace ruvo::ui
