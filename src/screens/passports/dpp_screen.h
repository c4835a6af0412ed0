#pragma once
// The Digital Product Passport hub ("/admin/dpp"): one tile per passport
// screen (manufacturers, representatives, records, templates, tag
// bindings); a tile replaces the location.

#include "widgets/hub_grid.h"
#include "widgets/screen_kit.h"

namespace ruvo {

class DppScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit DppScreen(QWidget *parent = nullptr);
    static const std::vector<ui::HubEntry> &_dppEntries();
    ui::HubGrid *grid() const { return _grid; }

private:
    ui::HubGrid *_grid;
};

} // namespace ruvo
