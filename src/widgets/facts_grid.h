#pragma once
// The facts grid of the detail screens: tiles of an upper-cased label over
// a one-line value, on the tile-grid rule with floor(width / 220) columns
// held between 1 and 4; the grid is as tall as its rows.
//
//   auto *facts = new ui::FactsGrid;
//   facts->setFacts({{QStringLiteral("Role"), reader.role}, {QStringLiteral("MAC address"), mac}});

#include "widgets/tile_grid.h"

#include <QString>
#include <utility>
#include <vector>

namespace ruvo::ui {

class TextLabel;

class FactsGrid : public TileGrid {
    Q_OBJECT
public:
    static constexpr int kMinTileWidth = 220;
    static constexpr int kMaxColumns = 4;
    using Fact = std::pair<QString, QString>; // label, value

    explicit FactsGrid(QWidget *parent = nullptr);
    // Sets the tiles, in order; tiles are reused when the count stays.
    void setFacts(const std::vector<Fact> &facts);
    // The value label of the tile at index (objectName "factValue").
    TextLabel *valueLabel(int index) const;

    static int columnsFor(int width) { return tileColumns(width, kMinTileWidth, kMaxColumns); }

private:
    struct Tile {
        TextLabel *label;
        TextLabel *value;
    };
    std::vector<Tile> _tiles;
};

} // namespace ruvo::ui
