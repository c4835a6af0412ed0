#include "widgets/large_text_edit.h"

#include "core/background_pool.h"
#include "theme/app_theme.h"
#include "widgets/text_view.h"
#include "widgets/vision_widgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace ruvo::ui {

namespace {

// What QTextDocument turns into a block break when it is typed or pasted
// (QTextCursor::insertText): CR LF, CR, LF, U+2029 and the frame marks
// U+FDD0 and U+FDD1. A U+2028 stays in its block.
bool breaksBlock(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}
bool isLineBreak(QChar c) { return breaksBlock(c) || c == QChar::LineSeparator; }

// The break as typed between two blocks is kept on the character format of
// the block separator itself: that character goes and comes back with its
// format (a deletion, undo, redo), whichever blocks merge. No property: a
// line feed.
constexpr int kTypedBreak = QTextFormat::UserProperty + 0x2029;

QString typedBreakBefore(const QTextBlock &block)
{
    const QVariant typed = block.charFormat().property(kTypedBreak);
    return typed.isValid() ? typed.toString() : QStringLiteral("\n");
}

// The text of the document from `from` to `to` as it was typed: each block
// separator given back as the break it stands for.
QString typedTextOf(const QTextDocument *document, int from, int to)
{
    QString out;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = block.position();
        if (start > from) // the separator before the block lies inside
            out += typedBreakBefore(block);
        const QString text = block.text();
        const int first = std::max(from - start, 0);
        const int last = std::min<int>(to - start, int(text.size()));
        if (last > first)
            out += QStringView(text).mid(first, last - first);
    }
    return out;
}

// Inserts text at the cursor (over its selection) keeping every break as it
// is: QTextCursor::insertText would make each of them a block separator
// that reads back as a line feed. One undo step.
void insertKeepingBreaks(QTextCursor &cursor, QStringView text)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    QTextCharFormat plain = cursor.charFormat();
    plain.clearProperty(kTypedBreak);
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !breaksBlock(text[i]))
            continue;
        if (i > from)
            cursor.insertText(text.mid(from, i - from).toString(), plain);
        if (i == text.size())
            break;
        const qsizetype length = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        QTextCharFormat separator = plain;
        if (text.mid(i, length) != u"\n")
            separator.setProperty(kTypedBreak, text.mid(i, length).toString());
        cursor.insertBlock(cursor.blockFormat(), separator);
        i += length - 1;
        from = i + 1;
    }
    cursor.endEditBlock();
}

bool holdsBlockBreak(QStringView text) { return std::any_of(text.begin(), text.end(), breaksBlock); }

// The editor: every way text goes in (a paste or drop, Enter, a key or an
// input method giving a break) keeps the breaks as typed, and what leaves
// it (copy, cut, drag) is the text as typed. Pastes and drops are offered
// to its field first.
class PasteEditor : public QPlainTextEdit {
public:
    explicit PasteEditor(std::function<bool(const QString &)> take) : _take(std::move(take)) {}

    void insertTyped(QStringView text)
    {
        QTextCursor cursor = textCursor();
        insertKeepingBreaks(cursor, text);
        setTextCursor(cursor);
        ensureCursorVisible();
    }

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        if (!source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        const QString text = source->text();
        if (!_take(text))
            insertTyped(text);
    }

    QMimeData *createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        auto *data = new QMimeData;
        data->setText(typedTextOf(document(), cursor.selectionStart(), cursor.selectionEnd()));
        return data;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!isReadOnly()) {
            // Enter makes a new block in the format of the one it splits,
            // which would take that one's break along.
            if (event->matches(QKeySequence::InsertParagraphSeparator)) {
                insertTyped(u"\n");
                event->accept();
                return;
            }
            // A key whose text holds a break (a layout's U+2029), where
            // the editor would take the key's text at all.
            const QString text = event->text();
            const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
            if (holdsBlockBreak(text) && text.front().isPrint() && mods != Qt::ControlModifier
                && mods != (Qt::ControlModifier | Qt::ShiftModifier)) {
                insertTyped(text);
                event->accept();
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        if (!isReadOnly() && event->preeditString().isEmpty() && event->replacementLength() == 0
            && holdsBlockBreak(event->commitString())) {
            insertTyped(event->commitString());
            event->accept();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

private:
    std::function<bool(const QString &)> _take;
};

// How much of a held text the field shows, in the text view's form: a few
// screens, which go into its document within a frame however short the
// text's lines are (a hundred thousand characters of short lines took
// longer).
constexpr qsizetype kHeldStartChars = 20'000;

} // namespace

bool LargeTextEdit::isEditable(const QString &text)
{
    if (text.size() > kEditableChars)
        return false;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = isLineBreak(c) ? 0 : run + 1;
        if (run > kEditableLineChars)
            return false;
    }
    return true;
}

LargeTextEdit::LargeTextEdit(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("largeTextEdit"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _editor = new PasteEditor([this](const QString &pasted) { return takePaste(pasted); });
    _editor->setObjectName(QStringLiteral("largeTextEditor"));
    column->addWidget(_editor);
    connect(_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!_held)
            Q_EMIT textChanged();
    });

    _heldRow = new QWidget;
    _heldRow->setObjectName(QStringLiteral("heldRow"));
    auto *row = new QHBoxLayout(_heldRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _note = new TextLabel({}, appFont(12), Role::textMuted);
    _note->setObjectName(QStringLiteral("heldNote"));
    _note->setWordWrap(true);
    row->addWidget(_note, 1);
    _clear = new Button(QStringLiteral("Clear"), Button::Kind::text);
    _clear->setObjectName(QStringLiteral("clearHeldButton"));
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        clear();
        _editor->setFocus(Qt::OtherFocusReason);
    });
    row->addWidget(_clear, 0, Qt::AlignTop);
    _heldRow->hide();
    column->addWidget(_heldRow);
}

QString LargeTextEdit::text() const
{
    if (_held)
        return _heldUtf8.isNull() ? _heldText : QString::fromUtf8(_heldUtf8);
    const QTextDocument *document = _editor->document();
    return typedTextOf(document, 0, document->characterCount() - 1);
}

QByteArray LargeTextEdit::utf8() const
{
    if (_held && !_heldUtf8.isNull())
        return _heldUtf8;
    return text().toUtf8(); // also a held text whose UTF-8 is not ready yet
}

void LargeTextEdit::setText(const QString &text)
{
    if (!isEditable(text)) {
        hold(text);
        return;
    }
    const bool was = _held;
    _held = false;
    ++_holding;
    _heldUtf8 = QByteArray();
    _heldText = QString();
    _heldRow->hide();
    _editor->setReadOnly(false);
    // As setPlainText leaves it (no undo step back to the old text), but
    // with the breaks as given.
    QTextDocument *document = _editor->document();
    document->setUndoRedoEnabled(false);
    _editor->setPlainText(QString());
    static_cast<PasteEditor *>(_editor)->insertTyped(text);
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    _editor->moveCursor(QTextCursor::Start);
    if (was)
        Q_EMIT textChanged();
}

void LargeTextEdit::clear() { setText(QString()); }

bool LargeTextEdit::takePaste(const QString &pasted)
{
    if (_held)
        return true; // read-only: nothing goes in
    // What the field would hold: its text with the selection replaced. A
    // few megabytes cost a copy here, never a layout.
    const QTextCursor cursor = _editor->textCursor();
    const QTextDocument *document = _editor->document();
    if (document->isEmpty()) {
        // Into an empty field: the paste itself, not a copy of it.
        if (isEditable(pasted))
            return false;
        hold(pasted);
        return true;
    }
    const QString before = typedTextOf(document, 0, cursor.selectionStart());
    const QString after = typedTextOf(document, cursor.selectionEnd(), document->characterCount() - 1);
    QString whole;
    whole.reserve(before.size() + pasted.size() + after.size());
    whole.append(before);
    whole.append(pasted);
    whole.append(after);
    if (isEditable(whole))
        return false;
    hold(std::move(whole));
    return true;
}

void LargeTextEdit::hold(QString text)
{
    const QString start = TextView::shownForm(text, nullptr, nullptr, kHeldStartChars);
    const qsizetype chars = text.size();
    _held = true;
    // Held as the text given (shared, no copy) until its UTF-8 is ready: the
    // encoding of tens of megabytes takes longer than a frame, so a worker
    // does it.
    const quint64 holding = ++_holding;
    _heldText = text;
    _heldUtf8 = QByteArray();
    QPointer<LargeTextEdit> self(this);
    if (QThreadPool *pool = backgroundPool()) { // none once the program is ending
        pool->start([self, holding, text = std::move(text)]() mutable {
            QByteArray utf8 = text.toUtf8();
            text = QString();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, holding, utf8 = std::move(utf8)]() mutable {
                    if (!self || !self->_held || self->_holding != holding)
                        return; // cleared or replaced meanwhile
                    self->_heldUtf8 = std::move(utf8);
                    self->_heldText = QString();
                },
                Qt::QueuedConnection);
        });
    }
    _editor->setPlainText(start);
    _editor->setReadOnly(true);
    _editor->moveCursor(QTextCursor::Start);
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    _note->setText(QStringLiteral("%1 characters, too many to edit here: the start is shown and the whole text is "
                                  "used. Clear it to type again.")
                       .arg(us.toString(qlonglong(chars))));
    _heldRow->show();
    Q_EMIT textChanged();
}

} // namespace ruvo::ui

#include "moc_large_text_edit.cpp"
