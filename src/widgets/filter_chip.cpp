/*
 * Draws a pill-shaped button whose selected state is held apart from Qt's checked state. A click
 * leaves that state alone: the owner calls setSelected, which updates the spoken description and
 * the painting together. _filterChip builds a chip and ties its clicks to an action.
 */
#include "widgets/filter_chip.h"

#include "theme/app_theme.h"

#include <QPainter>

namespace ruvo::ui {

FilterChip::FilterChip(const QString &label, bool selected, Tint color, QWidget *parent)
    : QAbstractButton(parent), _selected(selected), _color(std::move(color))
{
    setText(label);
    setFont(appFont(12, 600));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches the chip, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    describeSelection();
}

void FilterChip::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    describeSelection();
    update();
}

void FilterChip::describeSelection()
{
    // The label is the button's name; which chip is in force is painted
    // only, so it is said too.
    setAccessibleDescription(_selected ? QStringLiteral("Selected") : QString());
}

void FilterChip::setColor(Tint color)
{
    _color = std::move(color);
    update();
}

QSize FilterChip::sizeHint() const
{
    const QFontMetrics fm(font());
    // The text plus 14 on the left and right and 7 above and below; a text 40 wide gives a chip 68
    // wide.
    return QSize(fm.horizontalAdvance(text()) + 28, fm.height() + 14);
}

void FilterChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VisionColors &c = vc();
    const QColor color = _color.color();
    // Half a pixel in, so the 1 px outline falls on whole pixels and is not clipped at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(_selected ? withAlphaF(color, 0.16) : c.fill);
    p.setPen(QPen(_selected ? withAlphaF(color, 0.5) : c.border, 1));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(font());
    p.setPen(_selected ? color : c.textSecondary);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

FilterChip *_filterChip(const QString &label, bool selected, std::function<void()> onTap,
                        std::optional<Tint> color)
{
    auto *chip = new FilterChip(label, selected, color.value_or(Tint(QColor::fromRgba(brand::accent))));
    QObject::connect(chip, &QAbstractButton::clicked, chip, [onTap = std::move(onTap)] {
        if (onTap) {
            // Deleting the chip would destroy the stored function while it runs; the local copy
            // lives until the call returns.
            auto run = onTap; // the action may rebuild what holds the chip
            run();
        }
    });
    return chip;
}

} // namespace ruvo::ui

#include "moc_filter_chip.cpp"
