#pragma once
// The licences screen ("/admin/licenses"), server-wide: "Mint license"
// above two tabs, the licence records (100 a page, "Load more" while a page
// comes back full) and the pending licence requests (one list, no paging).
// Both tabs load together when the screen is first shown; switching tabs
// loads nothing. Every reload of the records starts again at the first
// page, and a page still on the wire for an earlier list is dropped.
//
// Row actions keep one busy id per tab: the row's buttons spin and do
// nothing until the request, and the reload that follows it, have ended.
// After an approval the requests reload first, then the records.

#include "core/json.h"
#include "widgets/paged_loader.h"
#include "widgets/record_list.h"
#include "widgets/screen_kit.h"

namespace ruvo {

namespace ui {
class TabView;
class ContentStack;
} // namespace ui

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

    const ui::PagedLoader<Json> &licenses() const { return _licenses; }
    const ui::Loader<QList<Json>> &requests() const { return _requests; }
    ui::BusyRows *licenceBusy() const { return _licenceBusy; }
    ui::BusyRows *requestBusy() const { return _requestBusy; }

    void _loadLicenses();
    void _loadRequests();

private:
    QWidget *_licensesTab();
    QWidget *_requestsTab();
    void _refresh();
    void _mintDialog();
    void _editDialog(const Json &record);
    void _delete(const Json &record);
    void _approve(const Json &request);
    void _reject(const Json &request);
    void _decide(const QString &id, Json entries, bool approve);

    ui::TabView *_tabs = nullptr;
    ui::ContentStack *_licenceBody = nullptr;
    ui::ContentStack *_requestBody = nullptr;
    ui::RecordListModel<Json> *_licenceModel = nullptr;
    ui::RecordListModel<Json> *_requestModel = nullptr;
    ui::RecordList *_licenceList = nullptr;
    ui::RecordList *_requestList = nullptr;
    ui::BusyRows *_licenceBusy;
    ui::BusyRows *_requestBusy;
    ui::PagedLoader<Json> _licenses;
    ui::Loader<QList<Json>> _requests;
};

} // namespace ruvo
