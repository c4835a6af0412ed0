#include "widgets/text_view.h"

#include "core/readers.h"
#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/snack.h"
#include "widgets/vision_widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvo::ui {

QString _pretty(const Json &value)
{
    try {
        return toIndentedJson(value);
    } catch (const std::exception &) {
        return read::plainText(value);
    }
}

QString TextView::shownForm(const QString &text, bool *cut, qsizetype *keptChars)
{
    QStringView kept(text);
    const bool tooLong = text.size() > kShownChars;
    if (tooLong) {
        qsizetype end = kShownChars;
        // At the end of a line when one ends near the limit.
        const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), kShownChars - 1);
        if (lineEnd >= kShownChars - kShownChars / 10)
            end = lineEnd;
        else if (text[end - 1].isHighSurrogate())
            --end;
        kept = kept.left(end);
    }
    if (cut)
        *cut = tooLong;
    if (keptChars)
        *keptChars = kept.size();
    QString out;
    out.reserve(kept.size() + kept.size() / kLineChars + 1);
    qsizetype run = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar c = kept[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < kept.size() && kept[i + 1] == u'\n')
                ++i;
            out += u'\n';
            run = 0;
            continue;
        }
        // A long line goes on in pieces; a character pair stays whole.
        if (run >= kLineChars && !c.isLowSurrogate()) {
            out += u'\n';
            run = 0;
        }
        out += c;
        ++run;
    }
    return out;
}

TextView::TextView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("textView"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    _editor = new QPlainTextEdit;
    _editor->setObjectName(QStringLiteral("textViewText"));
    _editor->setReadOnly(true);
    _editor->setUndoRedoEnabled(false);
    _editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    _editor->setWordWrapMode(QTextOption::NoWrap);
    _editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _editor->setTabChangesFocus(true);
    _editor->setFrameShape(QFrame::NoFrame);
    _editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _editor->setFont(appMonoFont(13));
    _editor->document()->setDocumentMargin(0);
    // The box paints the background; the text and the selection take the
    // palette in force.
    QPalette palette = _editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    _editor->setPalette(palette);
    _editor->viewport()->setAutoFillBackground(false);
    _editor->setBackgroundVisible(false);
    // The corner between the two scroll bars shows the box, not a style's
    // square.
    auto *corner = new QWidget;
    corner->setAutoFillBackground(false);
    _editor->setCornerWidget(corner);
    FocusRing::setShape(_editor, 8, QMargins(-6, -6, -6, -6));
    column->addWidget(_editor);

    _note = new TextLabel({}, appFont(12), Role::textMuted);
    _note->setObjectName(QStringLiteral("textViewNote"));
    _note->setWordWrap(true);
    _note->hide();
    column->addWidget(_note);
    fitHeight();
}

void TextView::setText(const QString &text)
{
    _text = text;
    qsizetype kept = 0;
    const QString shown = shownForm(text, &_cut, &kept);
    _lines = 1;
    _longestLine = 0;
    qsizetype run = 0;
    for (const QChar c : shown) {
        if (c == u'\n') {
            ++_lines;
            _longestLine = std::max<int>(_longestLine, int(run));
            run = 0;
        } else {
            ++run;
        }
    }
    _longestLine = std::max<int>(_longestLine, int(run));
    _editor->setPlainText(shown);
    _editor->moveCursor(QTextCursor::Start);
    if (_cut) {
        static const QLocale us(QLocale::English, QLocale::UnitedStates);
        _note->setText(QStringLiteral("Cut to the first %1 of %2 characters; copying takes the whole text.")
                           .arg(us.toString(qlonglong(kept)), us.toString(qlonglong(text.size()))));
    }
    _note->setVisible(_cut);
    fitHeight();
}

QString TextView::shownText() const { return _editor->toPlainText(); }

void TextView::setMaxVisibleLines(int lines)
{
    _maxLines = std::max(1, lines);
    fitHeight();
}

void TextView::setWrapAnywhere(bool on)
{
    _wrapAnywhere = on;
    _editor->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    _editor->setWordWrapMode(on ? QTextOption::WrapAnywhere : QTextOption::NoWrap);
    _editor->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    fitHeight();
}

int TextView::shownLines() const
{
    if (!_wrapAnywhere)
        return _lines;
    // Each line broken where the view's width ends, as the editor breaks it
    // (leaving room for its cursor). The box's own width is known first: the
    // editor inside it follows only once the box's layout has run.
    const QMargins inset = layout()->contentsMargins();
    const int width = std::max(1, this->width() - inset.left() - inset.right() - _editor->cursorWidth());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    int lines = 0;
    for (const QString &line : _editor->toPlainText().split(QLatin1Char('\n'))) {
        QTextLayout layout(line, _editor->font());
        layout.setTextOption(option);
        layout.beginLayout();
        int pieces = 0;
        for (QTextLine piece = layout.createLine(); piece.isValid(); piece = layout.createLine()) {
            piece.setLineWidth(width);
            ++pieces;
        }
        layout.endLayout();
        lines += std::max(1, pieces);
    }
    return lines;
}

void TextView::copyAll()
{
    QGuiApplication::clipboard()->setText(_text);
    _snack(this, _copiedMessage);
}

Button *TextView::copyButton(const QString &label, const QString &copiedMessage)
{
    _copiedMessage = copiedMessage;
    auto *button = new Button(label, Button::Kind::text);
    button->setObjectName(QStringLiteral("copyButton"));
    button->setIconName(QStringLiteral("content_copy"));
    connect(button, &QAbstractButton::clicked, this, &TextView::copyAll);
    return button;
}

void TextView::fitHeight()
{
    // As tall as the lines (a few for a short answer), scrolling inside
    // beyond the limit; room for the sideways scroll bar when a line is
    // wider than the view.
    const QFontMetrics fm(_editor->font());
    const int lines = shownLines();
    const int visible = std::clamp(lines, 1, _maxLines);
    int h = visible * fm.lineSpacing() + 4;
    // Lines that all fit need no scroll bar, whatever the editor's own
    // rounding says.
    _editor->setVerticalScrollBarPolicy(lines > _maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int wide = _longestLine * fm.horizontalAdvance(QLatin1Char('M'));
    if (!_wrapAnywhere && (wide > _editor->viewport()->width() || wide > width() - 28))
        h += _editor->horizontalScrollBar()->sizeHint().height();
    if (_editor->height() != h)
        _editor->setFixedHeight(h);
}

void TextView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(vc().border, 1));
    p.setBrush(vc().fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void TextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void TextView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
}

} // namespace ruvo::ui
