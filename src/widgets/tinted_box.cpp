/*
 * Paints a rounded box in one colour at two opacities, behind a vertical layout for the caller's
 * content.
 */
#include "widgets/tinted_box.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ruvo::ui {

TintedBox::TintedBox(QColor color, int fillAlpha, int borderAlpha, QMargins insets, QWidget *parent)
    : QWidget(parent), _color(color), _fillAlpha(fillAlpha), _borderAlpha(borderAlpha)
{
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(insets);
    _layout->setSpacing(8);
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(_color, _borderAlpha), 1));
    p.setBrush(withAlpha(_color, _fillAlpha));
    // The half-pixel inset centres the 1 px line on whole pixels, so it stays sharp and inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace ruvo::ui

#include "moc_tinted_box.cpp"
