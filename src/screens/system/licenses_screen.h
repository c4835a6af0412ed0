#pragma once
// The licences screen ("/admin/licenses"), server-wide: "Mint license"
// above two tabs, the licence records (100 a page, "Load more" while a page
// comes back full) and the pending licence requests (one list, no paging).
// Both tabs load together when the screen is first shown; switching tabs
// loads nothing. Every reload of the records starts again at the first
// page, and a page still on the wire for an earlier list is dropped.
//
// Row actions keep one busy id per tab, until the request and the reload
// that follows it have ended: a record's "Delete" spins and its "Edit" is
// off; a request's two buttons give way to one spinner. After an approval
// the requests reload first, then the records.

#include "core/json.h"
#include "widgets/list_section.h"

namespace ruvo {

class LicensesScreen : public ui::Screen {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;

    explicit LicensesScreen(QWidget *parent = nullptr);

    // The identity of a record: the text form of "id", else of "key", else
    // empty.
    static QString _licenseId(const Json &record);
    // The row of a record, as the list shows it.
    static ui::RowSpec _licenseRow(const Json &record);
    static ui::RowSpec _requestRow(const Json &request);

    ui::ListSection<Json> *licenses() const { return _licenses; }
    ui::ListSection<Json> *requests() const { return _requests; }
    ui::BusyRows *licenceBusy() const { return _licenses->busyRows(); }
    ui::BusyRows *requestBusy() const { return _requests->busyRows(); }

    void _loadLicenses();
    void _loadRequests();

private:
    void _mintDialog();

    ui::ListSection<Json> *_licenses;
    ui::ListSection<Json> *_requests;
};

} // namespace ruvo
