#pragma once
// The catalog hub ("/catalog"): one tile per catalog screen (templates,
// categories, SKUs, tag types and tag states); a tile replaces the location.

#include "widgets/hub_grid.h"
#include "widgets/screen_kit.h"

namespace ruvo {

class CatalogScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit CatalogScreen(QWidget *parent = nullptr);
    static const std::vector<ui::HubEntry> &_catalogEntries();
    ui::HubGrid *grid() const { return _grid; }

private:
    ui::HubGrid *_grid;
};

} // namespace ruvo
