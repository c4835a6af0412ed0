/*
 * Paints text in at most a set number of lines and ends the last one with an ellipsis when the
 * rest doesn't fit. shownLines does the breaking for both heightForWidth and paintEvent, so the
 * height asked for matches the lines drawn. Nothing is cached: each call lays the text out again
 * from the current text, font and width.
 */
#include "widgets/clamped_label.h"

#include "widgets/server_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace ruvo::ui {

// A maxLines below 1 counts as 1, so shownLines can always reach its last-line case.
ClampedLabel::ClampedLabel(const QString &text, const QFont &font, Tint tint, int maxLines, QWidget *parent)
    : QWidget(parent), _tint(std::move(tint)), _maxLines(std::max(1, maxLines))
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void ClampedLabel::setText(const QString &text)
{
    // A few lines never need more than their share of a line each.
    _text = shownText(text, kLineChars * _maxLines);
    setAccessibleName(_text);
    updateGeometry();
    update();
}

QStringList ClampedLabel::shownLines(int width) const
{
    QStringList lines;
    if (_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics fm(font());
    // Line breaks in the text count as blanks: the lines are the label's own.
    QString text = _text;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With three lines allowed, the first two are taken as wrapped; at size 2 everything from
        // this line's start is elided into one.
        if (lines.size() == _maxLines - 1) {
            // The last line takes the rest of the text, cut to the width.
            lines << fm.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ClampedLabel::heightForWidth(int width) const
{
    // Empty text still takes the height of one line.
    const qsizetype lines = std::max<qsizetype>(1, shownLines(width).size());
    return int(lines) * QFontMetrics(font()).lineSpacing();
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // Asks for a single line up to 320 wide; longer text gets the height it wraps to at 320.
    const int w = std::min(fm.horizontalAdvance(_text), 320);
    return QSize(w, heightForWidth(std::max(w, 1)));
}

QSize ClampedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(QStringLiteral("…")), fm.lineSpacing());
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    QColor color = _tint.color();
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.6);
    p.setPen(color);
    const QFontMetrics fm(font());
    int y = 0;
    for (const QString &line : shownLines(width())) {
        p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   line);
        y += fm.lineSpacing();
    }
}

} // namespace ruvo::ui

#include "moc_clamped_label.cpp"
