/*
 * Lays items out left to right and starts a new line when the next one would not fit the width.
 * Measuring and placing share one pass, arrange(): heightForWidth() runs it without moving
 * anything, setGeometry() runs it to position the items, so the height reported and the lines
 * drawn follow the same rules. Items that report themselves empty, such as hidden widgets, take
 * neither room nor spacing.
 */
#include "widgets/wrap_layout.h"

#include <QWidget>
#include <algorithm>

namespace ruvo::ui {

WrapLayout::WrapLayout(int spacingX, int spacingY, QWidget *parent)
    : QLayout(parent), _spacingX(spacingX), _spacingY(spacingY)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop. Deleting a widget's item
    // leaves the widget itself alone.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item) { _items.append(item); }

QLayoutItem *WrapLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrapLayout::sizeHint() const
{
    // Everything on one line.
    int w = 0, h = 0, shown = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += s.width() + (shown++ ? _spacingX : 0);
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

QSize WrapLayout::minimumSize() const
{
    // The widest item: anything narrower wraps.
    QSize size;
    for (QLayoutItem *item : _items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem *item;
        QSize size;
    };
    QList<Placed> line;
    int y = area.y();
    int lineWidth = 0, lineHeight = 0;
    // Items are placed only once their line is complete, because centring needs the final line
    // height: a 20 px item in a 30 px line sits 5 px down.
    auto flush = [&] {
        if (apply) {
            int x = area.x();
            for (const Placed &p : line) {
                p.item->setGeometry(QRect(QPoint(x, y + (lineHeight - p.size.height()) / 2), p.size));
                x += p.size.width() + _spacingX;
            }
        }
        y += lineHeight + _spacingY;
        line.clear();
        lineWidth = lineHeight = 0;
    };
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        QSize s = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // An item wider than the area is narrowed to it, even below its minimum width.
        s.setWidth(std::min(s.width(), std::max(area.width(), 1)));
        const int needed = line.isEmpty() ? s.width() : lineWidth + _spacingX + s.width();
        // With width 100 and spacing 8, items of 60 and 40 need 108, so the second wraps. The
        // first item of a line never does.
        if (!line.isEmpty() && needed > area.width())
            flush();
        lineWidth = line.isEmpty() ? s.width() : lineWidth + _spacingX + s.width();
        lineHeight = std::max(lineHeight, s.height());
        line.append({item, s});
    }
    if (!line.isEmpty())
        flush();
    // Each flush adds spacing below its line, so the last one is taken off: lines of 20 and 30
    // with spacing 8 give 66 - 8 = 58.
    const int used = y == area.y() ? 0 : y - area.y() - _spacingY;
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

} // namespace ruvo::ui

#include "moc_wrap_layout.cpp"
