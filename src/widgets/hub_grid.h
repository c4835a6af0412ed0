#pragma once
// The hub pages: a title, one line of description and a grid of tiles, one
// per screen of the area; a tile's tap (or Enter/Space once it has the
// keyboard focus) replaces the location with its screen's route. A hub is
// a table of entries and two texts:
//
//   CatalogScreen::CatalogScreen(QWidget *parent) : ui::Screen(parent)
//   {
//       setObjectName(QStringLiteral("catalogScreen"));
//       ui::hubPage(this, {.title = QStringLiteral("Taxonomy & catalog"),
//                          .subtitle = QStringLiteral("Manage tag templates, ..."),
//                          .entries = {{QStringLiteral("dashboard_customize"), QStringLiteral("Templates"),
//                                       QStringLiteral("Reusable tag configurations ..."),
//                                       QStringLiteral("/catalog/templates")},
//                                      ...}});
//   }
//
// A hub below another one has a back arrow to it (.back = "/admin").
//
// The grid (HubGrid) follows the tile-grid rule with floor(W / 320)
// columns held to 1..3, 16 apart, tiles 150 high, the entries in order row
// by row; it does not scroll, the page does.

#include "widgets/tile_grid.h"
#include "widgets/vision_widgets.h"

#include <optional>
#include <vector>

namespace ruvo::ui {

class ClampedLabel;
class PageTitleRow;

// One tile of a hub: its icon (a name of the icon set), title, description
// (at most two lines shown) and route.
struct HubEntry {
    QString icon;
    QString title;
    QString description;
    QString route;
};

// A tappable card: the icon in a 44 px gradient tile with a right chevron
// at the far right, then at the bottom the title (16 px semi-bold) and 4
// below it the description (12 px, secondary, two lines, "…" when cut).
// objectName "hubTile:" + route; keyboard-reachable, with the focus ring;
// to assistive technology a button named by its title.
class HubTile : public VisionCard {
    Q_OBJECT
public:
    explicit HubTile(HubEntry entry, QWidget *parent = nullptr);
    const HubEntry &entry() const { return _entry; }
    ClampedLabel *descriptionLabel() const { return _description; }
    // What a tap does: replaces the location with the entry's route.
    void activate();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    HubEntry _entry;
    ClampedLabel *_description;
};

class HubGrid : public TileGrid {
    Q_OBJECT
public:
    static constexpr int kMinTileWidth = 320;
    static constexpr int kMaxColumns = 3;
    static constexpr int kTileHeight = 150;

    explicit HubGrid(const std::vector<HubEntry> &entries, QWidget *parent = nullptr);
    HubTile *tileAt(int index) const;
    static int columnsFor(int width) { return tileColumns(width, kMinTileWidth, kMaxColumns); }
};

struct HubSpec {
    QString title;
    QString subtitle;
    std::vector<HubEntry> entries;
    // The hub above this one, for a back arrow in the title row.
    std::optional<QString> back = std::nullopt;
};

// Fills `screen` with the hub page, scrolling vertically as a whole: the
// title row (20 px bold, objectName "pageTitle"), 4 below the subtitle
// (13 px secondary, "hubSubtitle"), 20 below the grid ("hubGrid").
HubGrid *hubPage(QWidget *screen, const HubSpec &content);

} // namespace ruvo::ui
