/*
 * Lays child tiles out in equal columns whose number comes from a width rule, with a height that
 * follows from the width. The measuring methods work from a width passed in, so heightForWidth can
 * answer for a width the grid does not have yet, while place() applies the same sums to the real
 * width. Changes that can alter the height call updateGeometry, so the surrounding layout asks
 * again.
 */
#include "widgets/tile_grid.h"

#include <QEvent>
#include <algorithm>

namespace ruvo::ui {

int tileColumns(int width, int minTile, int maxColumns)
{
    // With minTile 320 and maxColumns 3, a width of 1000 gives 3, and 300 gives 0, raised to 1.
    // The inner max keeps the upper bound from falling below 1, which std::clamp does not allow.
    return std::clamp(minTile > 0 ? width / minTile : 1, 1, std::max(1, maxColumns));
}

TileGrid::ColumnRule TileGrid::clamped(int minTile, int maxColumns)
{
    return [minTile, maxColumns](int width) { return tileColumns(width, minTile, maxColumns); };
}

TileGrid::TileGrid(ColumnRule rule, QWidget *parent) : QWidget(parent), _rule(std::move(rule))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TileGrid::setTileHeight(int height)
{
    _tileHeight = std::max(0, height);
    updateGeometry();
    place();
}

void TileGrid::setPreferredWidth(int width)
{
    _preferredWidth = width;
    updateGeometry();
}

void TileGrid::addTile(QWidget *tile)
{
    tile->setParent(this);
    // A child added to a parent that is already visible stays hidden until it is shown.
    tile->show();
    _tiles.push_back(tile);
    updateGeometry();
    place();
}

void TileGrid::clear()
{
    // Deleted at once, so pointers obtained from tile() dangle after this.
    for (QWidget *tile : _tiles)
        delete tile;
    _tiles.clear();
    updateGeometry();
}

QWidget *TileGrid::tile(int index) const
{
    return index >= 0 && index < count() ? _tiles[size_t(index)] : nullptr;
}

int TileGrid::columnsFor(int width) const { return std::max(1, _rule ? _rule(width) : 1); }

int TileGrid::tileWidthFor(int width) const
{
    const int columns = columnsFor(width);
    // Gaps lie only between columns: width 1000 with 3 columns gives (1000 - 32) / 3 = 322, and
    // the 2 pixels left over stay empty at the right.
    return std::max(0, (width - (columns - 1) * kGap) / columns);
}

std::vector<int> TileGrid::rowHeights(int width) const
{
    const int columns = columnsFor(width);
    const int tileW = tileWidthFor(width);
    // Rounds up: 7 tiles in 3 columns make (7 + 2) / 3 = 3 rows.
    std::vector<int> rows((_tiles.size() + size_t(columns) - 1) / size_t(columns), _tileHeight);
    if (_tileHeight > 0)
        return rows;
    for (size_t i = 0; i < _tiles.size(); ++i) {
        const QWidget *t = _tiles[i];
        const int h = t->hasHeightForWidth() ? t->heightForWidth(tileW) : t->sizeHint().height();
        int &row = rows[i / size_t(columns)];
        row = std::max(row, h);
    }
    return rows;
}

int TileGrid::heightForWidth(int width) const
{
    const std::vector<int> rows = rowHeights(width);
    // Without this, the gap count below would come out as -1 for an empty grid.
    if (rows.empty())
        return 0;
    int h = 0;
    for (int row : rows)
        h += row;
    return h + int(rows.size() - 1) * kGap;
}

QSize TileGrid::sizeHint() const { return QSize(_preferredWidth, heightForWidth(_preferredWidth)); }

QSize TileGrid::minimumSizeHint() const
{
    // As narrow as one column of a small tile; the height is the
    // layout's heightForWidth, so none is claimed here.
    return QSize(std::min(_preferredWidth, 160), 0);
}

void TileGrid::resizeEvent(QResizeEvent *) { place(); }

bool TileGrid::event(QEvent *event)
{
    // A tile's size hint changed (a longer text): the rows follow.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void TileGrid::place()
{
    const int w = width();
    const int columns = columnsFor(w);
    const int tileW = tileWidthFor(w);
    const std::vector<int> rows = rowHeights(w);
    int y = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const size_t i = r * size_t(columns) + size_t(c);
            if (i >= _tiles.size())
                break;
            _tiles[i]->setGeometry(c * (tileW + kGap), y, tileW, rows[r]);
        }
        y += rows[r] + kGap;
    }
}

} // namespace ruvo::ui

#include "moc_tile_grid.cpp"
