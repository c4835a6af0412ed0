#pragma once
// The facts grid of the detail screens: tiles of an upper-cased label over
// a one-line value, in floor(width / 220) columns held between 1 and 4,
// 16 apart; the tiles wrap and the grid is as tall as its rows.

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace ruvo::ui {

class TextLabel;
class VisionCard;

class FactsGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinTileWidth = 220;
    static constexpr int kGap = 16;
    using Fact = std::pair<QString, QString>; // label, value

    explicit FactsGrid(QWidget *parent = nullptr);
    // Sets the tiles, in order; tiles are reused when the count stays.
    void setFacts(const std::vector<Fact> &facts);
    // The value label of the tile at index (objectName "factValue").
    TextLabel *valueLabel(int index) const;

    static int columnsFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Tile {
        ui::VisionCard *card;
        TextLabel *label;
        TextLabel *value;
    };
    void place();
    int tileHeight() const;

    std::vector<Tile> _tiles;
};

} // namespace ruvo::ui
