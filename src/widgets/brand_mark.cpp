/*
 * Paints a rounded gradient tile with a white letter and a word to its right, all scaled from the
 * one tile size given at construction. The size policy is fixed, so sizeHint decides the room the
 * word gets.
 */
#include "widgets/brand_mark.h"

#include "theme/app_theme.h"

#include <QPainter>

namespace ruvo::ui {

BrandMark::BrandMark(int tileSize, QWidget *parent) : QWidget(parent), _tile(tileSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("RUVO"));
}

QSize BrandMark::sizeHint() const
{
    // Must be the font paintEvent draws the word with; a tile of 40 gives 40 * 11 / 20 = 22.
    const QFontMetrics fm(appFont(_tile * 11 / 20, 700, 2));
    return QSize(_tile + 12 + fm.horizontalAdvance(QStringLiteral("RUVO")) + 2, _tile);
}

void BrandMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, _tile, _tile);
    p.setPen(Qt::NoPen);
    p.setBrush(brandGradient(tile));
    p.drawRoundedRect(tile, _tile * 0.3, _tile * 0.3);

    p.setPen(Qt::white);
    p.setFont(appFont(_tile / 2, 700));
    p.drawText(tile, Qt::AlignCenter, QStringLiteral("R"));

    p.setPen(vc().textStrong);
    p.setFont(appFont(_tile * 11 / 20, 700, 2));
    p.drawText(QRectF(_tile + 12, 0, width() - _tile - 12, _tile), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("RUVO"));
}

} // namespace ruvo::ui

#include "moc_brand_mark.cpp"
