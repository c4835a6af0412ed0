#pragma once
// The administration hub ("/admin"): organisations, users, readers, the tag
// catalog, the system tools and the product passports, one tile each; a
// tile replaces the location.

#include "widgets/hub_grid.h"
#include "widgets/screen_kit.h"

namespace ruvo {

class AdminScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit AdminScreen(QWidget *parent = nullptr);
    static const std::vector<ui::HubEntry> &_adminEntries();
    ui::HubGrid *grid() const { return _grid; }

private:
    ui::HubGrid *_grid;
};

} // namespace ruvo
