#pragma once
// A multi-line plain-text field that stays quick whatever is pasted into it
// (a request body of tens of megabytes). A text editor lays out a whole
// line at once, and a line of a megabyte (compact JSON, base64) takes
// seconds; so text that lays out quickly is edited in place, and a paste
// (or drop) that would make the text larger than kEditableChars, or give
// it a line longer than kEditableLineChars, is held whole instead: the
// field shows its start, read-only, with a note of its size and "Clear",
// which empties the field for typing again. A held text is kept as UTF-8
// (half the size of a QString of it; encoded on a worker thread), never as
// a document. text() and
// utf8() are always the whole text, as typed or pasted: no blank or line
// separator replaced (QPlainTextEdit::toPlainText turns U+00A0 into a
// space and U+2028 into a line break), and every break as it went in
// (QTextDocument makes CR LF, CR, U+2029, U+FDD0 and U+FDD1 block breaks
// that read back as line feeds). Copying, cutting or dragging from the
// field gives the text as typed too.
//
//   _body = new ui::LargeTextEdit;
//   _body->editor()->setPlaceholderText(...);
//   ... _body->text() ...

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace ruvo::ui {

class Button;
class TextLabel;

class LargeTextEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype kEditableChars = qsizetype(1) << 20;
    static constexpr qsizetype kEditableLineChars = 10'000;

    explicit LargeTextEdit(QWidget *parent = nullptr);

    // The whole text: the one held, else the editor's.
    QString text() const;
    // The same as UTF-8; a held text without a copy.
    QByteArray utf8() const;
    // Edits the text in place, or holds it when it is too large to.
    void setText(const QString &text);
    bool isHeld() const { return _held; }
    // Ends holding: the field is empty and editable again.
    void clear();

    // The field itself (its font, hint and margins are the caller's); in
    // holding it is read-only and shows the held text's start.
    QPlainTextEdit *editor() const { return _editor; }
    TextLabel *heldNote() const { return _note; }
    Button *clearButton() const { return _clear; }

    // Whether a text is laid out quickly enough to be edited in place.
    static bool isEditable(const QString &text);

Q_SIGNALS:
    void textChanged();

private:
    // A paste of `pasted` into the editor: held (true) when the text it
    // gives is too large to edit, else left to the editor (false).
    bool takePaste(const QString &pasted);
    void hold(QString text);

    QPlainTextEdit *_editor;
    QWidget *_heldRow;
    TextLabel *_note;
    Button *_clear;
    bool _held = false;
    quint64 _holding = 0;  // counts the texts held, so a late encoding of an earlier one is dropped
    QByteArray _heldUtf8;  // the held text, once a worker has encoded it
    QString _heldText;     // ... and until then
};

} // namespace ruvo::ui
