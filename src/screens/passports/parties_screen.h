#pragma once
// The passport parties of the selected organisation: manufacturers
// ("/admin/dpp/manufacturers") and authorised representatives
// ("/admin/dpp/representatives"), twin lists that differ only in their
// words, icon and calls. A row shows the name over the e-mail and website
// and a "DEFAULT" badge on the default party (shown, never changed here).

#include "widgets/list_screen.h"

#include <optional>

namespace ruvo {

// The subtitle of a party row: the e-mail and the website, each only when
// present and not empty, joined by "  •  ".
QString partySubtitle(const OptText &email, const OptText &website);
// A party as a row, with the screen's leading icon.
ui::RowSpec partyRow(const PartyFields &party, const QString &icon);

class ManufacturersScreen : public ui::ListScreen<Manufacturer> {
    Q_OBJECT
public:
    explicit ManufacturersScreen(QWidget *parent = nullptr);
};

class RepresentativesScreen : public ui::ListScreen<Representative> {
    Q_OBJECT
public:
    explicit RepresentativesScreen(QWidget *parent = nullptr);
};

} // namespace ruvo
