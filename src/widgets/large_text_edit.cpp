#include "widgets/large_text_edit.h"

#include "core/background_pool.h"
#include "theme/app_theme.h"
#include "widgets/text_view.h"
#include "widgets/vision_widgets.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QVBoxLayout>
#include <functional>

namespace ruvo::ui {

namespace {

// The editor, with pastes and drops offered to its field first.
class PasteEditor : public QPlainTextEdit {
public:
    explicit PasteEditor(std::function<bool(const QString &)> take) : _take(std::move(take)) {}

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasText() && _take(source->text()))
            return;
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    std::function<bool(const QString &)> _take;
};

bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); }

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
    // Block by block: each block's text is as typed.
    QString out;
    const QTextDocument *document = _editor->document();
    out.reserve(document->characterCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            out += u'\n';
        out += block.text();
    }
    return out;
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
    _editor->setPlainText(text);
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
    const QString text = this->text();
    if (text.isEmpty()) {
        // Into an empty field: the paste itself, not a copy of it.
        if (isEditable(pasted))
            return false;
        hold(pasted);
        return true;
    }
    QString whole;
    whole.reserve(text.size() + pasted.size());
    whole.append(QStringView(text).left(cursor.selectionStart()));
    whole.append(pasted);
    whole.append(QStringView(text).mid(cursor.selectionEnd()));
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
