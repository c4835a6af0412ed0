#pragma once
// The one rule for grids of tiles: columns from the width the grid is
// given, tiles 16 apart across and between rows, each row as tall as its
// tallest tile (or a fixed tile height), the grid as tall as its rows. It
// does not scroll: the page around it does.
//
//   auto *grid = new ui::TileGrid(ui::TileGrid::clamped(320, 3));  // floor(W / 320) held to 1..3
//   grid->setTileHeight(150);                                       // optional: fixed rows
//   for (QWidget *tile : tiles)
//       grid->addTile(tile);
//
// The hub grid, the facts grid of the detail screens and the home
// dashboard's figure tiles are TileGrids; so is any grid a screen needs
// (the permissions screen: clamped(320, 2)).

#include <QWidget>
#include <functional>
#include <vector>

namespace ruvo::ui {

// clamp(floor(width / minTile), 1, maxColumns).
int tileColumns(int width, int minTile, int maxColumns);

class TileGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 16;
    // The number of columns for a width.
    using ColumnRule = std::function<int(int width)>;
    // The usual rule: tileColumns(width, minTile, maxColumns).
    static ColumnRule clamped(int minTile, int maxColumns);

    explicit TileGrid(ColumnRule rule, QWidget *parent = nullptr);

    // Every row this high (0, the default: each row as tall as its tallest
    // tile at the column's width).
    void setTileHeight(int height);
    // Adds a tile at the end (the grid becomes its parent).
    void addTile(QWidget *tile);
    // Removes and deletes every tile.
    void clear();
    int count() const { return int(_tiles.size()); }
    QWidget *tile(int index) const;

    // The columns and the tile width at a width.
    int columnsFor(int width) const;
    int tileWidthFor(int width) const;
    // A width the grid would like: enough for `columns` tiles of minTile.
    void setPreferredWidth(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The height of each row at a width.
    std::vector<int> rowHeights(int width) const;
    void place();

    ColumnRule _rule;
    int _tileHeight = 0;
    int _preferredWidth = 960;
    std::vector<QWidget *> _tiles;
};

} // namespace ruvo::ui
