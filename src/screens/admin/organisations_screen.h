#pragma once
// The organisations ("/admin/organisations"): every organisation the server
// returns, in one request, whatever organisation the shell has selected. A
// list screen of the kit without organisation scope: created and edited in
// the organisation dialog, deleted one at a time or as a selection, one
// request after another. The shell's own list of organisations is not
// refreshed: it changes at the next start or sign-in.

#include "widgets/list_screen.h"

namespace ruvo {

class OrganisationsScreen : public ui::ListScreen<Organisation> {
    Q_OBJECT
public:
    explicit OrganisationsScreen(QWidget *parent = nullptr);

    const QList<Organisation> &organisations() const { return records(); }

    // An organisation as a row: its name, the description under it when not
    // blank, "DPP" when a passport host is set (blanks count as set).
    static ui::RowSpec _row(const Organisation &organisation);
};

} // namespace ruvo
