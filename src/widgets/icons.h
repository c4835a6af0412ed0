#pragma once
// The app's icons: outlined Material Design SVGs (resources/icons, named as
// in that set: "edit", "delete", "arrow_back"...), tinted at paint time.
//
//   ui::paintIcon(p, rect, "search", vc().textSecondary);   // in paintEvent
//   button->setIcon(ui::themedIcon("edit", Role::textSecondary));
//
// A themed icon resolves its role when Qt paints it, so it follows a theme
// change without being set again.

#include "theme/app_theme.h"

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <variant>

class QPainter;

namespace ruvo::ui {

// A colour given either by role (resolved at paint time) or fixed.
struct Tint {
    Tint(Role role) : value(role) {}
    Tint(const QColor &color) : value(color) {}
    static Tint rgba(QRgb argb) { return Tint(QColor::fromRgba(argb)); }
    QColor color() const;
    std::variant<Role, QColor> value;
};

// True when the icon exists among the resources.
bool hasIcon(const QString &name);
// Every icon name shipped.
QStringList iconNames();

// The icon at size x size logical pixels in a colour, for a device pixel
// ratio. Cached; an unknown name gives an empty pixmap.
QPixmap iconPixmap(const QString &name, int size, const QColor &color, qreal dpr = 1.0);
// Draws the icon centred in rect at the given size (default: the smaller
// side of rect).
void paintIcon(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color,
               int size = 0);
// A QIcon for stock buttons; the tint is resolved each time it is painted.
// Disabled buttons show it in textMuted.
QIcon themedIcon(const QString &name, Tint tint = Role::textSecondary);

} // namespace ruvo::ui
