#pragma once
// The system administration hub ("/admin/system-administration"): one tile
// per server tool; a tile replaces the location. Below the administration
// hub, so its title row has a back arrow to "/admin".

#include "widgets/hub_grid.h"
#include "widgets/screen_kit.h"

namespace ruvo {

class SystemAdministrationScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit SystemAdministrationScreen(QWidget *parent = nullptr);
    static const std::vector<ui::HubEntry> &_sysEntries();
    ui::HubGrid *grid() const { return _grid; }

private:
    ui::HubGrid *_grid;
};

} // namespace ruvo
