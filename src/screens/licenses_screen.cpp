/*
 * Shows licences and licence requests in two tabs, each a record list with its own loader, model
 * and busy-row marker. Both loaders report to _refresh, which updates the body of each tab. Row
 * actions arrive as ids and lead to a dialog or a confirmation; deletions and decisions are sent
 * through act, and the affected lists are then loaded again instead of being patched. A row being
 * deleted, approved or rejected is held busy by its id from the request until that reload has
 * settled or the request has failed.
 */
#include "screens/licenses_screen.h"

#include "core/readers.h"
#include "screens/licence_dialogs.h"
#include "theme/app_theme.h"
#include "widgets/error_texts.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"
#include "widgets/tab_view.h"

#include <QFontDatabase>
#include <QVBoxLayout>

namespace ruvo {

namespace {


// Looked up once: rows are described on every paint.
const QFont &keyFont()
{
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setStyleHint(QFont::Monospace);
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        return f;
    }();
    return font;
}

// The id is what the screen's action handlers compare, so it must match the strings tested in
// _licensesTab and _requestsTab; the label is given in place of an icon and doubles as the
// tooltip.
ui::RowAction labelAction(const char *id, const char *label, QRgb color)
{
    return {.id = QString::fromLatin1(id),
            .icon = {},
            .tooltip = QString::fromLatin1(label),
            .color = QColor::fromRgba(color),
            .label = QString::fromLatin1(label)};
}

// A list placed straight in a tab: as tall as its rows, or filling the tab
// and scrolling.
ui::ContentStack *listPage(ui::RecordList *list, const QString &name)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list);
    column->addStretch(1);
    auto *body = new ui::ContentStack(holder);
    body->setObjectName(name);
    return body;
}

} // namespace

// The key stands in when a record has no id. The model, the busy marker and the delete call all
// use this same value, so a change here must suit all three; an empty result makes _delete do
// nothing.
QString LicensesScreen::_licenseId(const Json &record) { return read::firstText(record, "id", "key").value_or(QString()); }

ui::RowSpec LicensesScreen::_licenseRow(const Json &record)
{
    const QString customer = read::shown(record, "customer_name", "customer_email");
    const Json &expires = read::firstPresent(record, "expires_at");
    ui::Cell what = ui::Cell::textCell(read::shown(record, "key"),
                                       customer + QStringLiteral(" \u00B7 ") + read::shown(record, "product"));
    what.font = keyFont();
    what.tint = Role::text;
    what.icon = QStringLiteral("key");
    // A null expiry is shown as a licence without end. With max_tags 50 and no date the line reads
    // "max tags 50 · expires never".
    what.third = QStringLiteral("max tags ") + read::shown(record, "max_tags") + QStringLiteral(" \u00B7 expires ") +
                 (expires.is_null() ? QStringLiteral("never") : ui::_fmtDate(expires));
    return ui::RowSpec{
        .cells = {what, ui::badgeCell(ui::licenceStatusLook(read::firstPresent(record, "status")))},
        .actions = {ui::editAction(), labelAction("delete", "Delete", brand::red)},
    };
}

ui::RowSpec LicensesScreen::_requestRow(const Json &request)
{
    const QString title = requesterOf(request);
    QString second = read::shown(request, "product") + QStringLiteral(" \u00B7 ") + read::shown(request, "mac_address");
    const QString email = read::firstText(request, "email").value_or(QString());
    // The title may already be the email; then it is not repeated in the second line.
    if (!email.isEmpty() && email != title)
        second += QStringLiteral(" \u00B7 ") + email;
    ui::Cell who = ui::Cell::textCell(title, second);
    who.font = appFont(14, 600);
    who.tint = Role::text;
    who.icon = QStringLiteral("mail");
    who.third = QStringLiteral("requested max tags ") + read::shown(request, "requested_max_tags");
    return ui::RowSpec{
        .cells = {who, ui::badgeCell(ui::licenceRequestStatusLook(read::firstPresent(request, "status")))},
        .actions = {labelAction("approve", "Approve", brand::approveGreen), labelAction("reject", "Reject", brand::red)},
    };
}

LicensesScreen::LicensesScreen(QWidget *parent)
    : ui::Screen(parent), _licenceBusy(new ui::BusyRows(ui::BusyRows::Rule::one, this)),
      _requestBusy(new ui::BusyRows(ui::BusyRows::Rule::one, this)),
      _licenses(this, [this] { _refresh(); }, kPageSize, ui::LoadRule::availability),
      _requests(this, [this] { _refresh(); }, ui::LoadRule::availability)
{
    setObjectName(QStringLiteral("licensesScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new ui::PageTitleRow(QStringLiteral("Licenses"));
    header->setObjectName(QStringLiteral("licensesHeader"));
    header->setBackToHub(QStringLiteral("/admin/system-administration"));
    auto *mint = new ui::Button(QStringLiteral("Mint license"), ui::Button::Kind::filled);
    mint->setObjectName(QStringLiteral("mintButton"));
    mint->setIconName(QStringLiteral("add"));
    mint->setPadding(18, 14);
    connect(mint, &QAbstractButton::clicked, this, [this] { _mintDialog(); });
    header->addAction(mint);
    column->addWidget(header);
    column->addSpacing(12);

    _tabs = new ui::TabView(nullptr, 16);
    _tabs->setObjectName(QStringLiteral("licenceTabs"));
    // The tab builders also set _licenceList and _requestList, so both must run before the tab
    // order below uses them.
    _tabs->addTab(QStringLiteral("Licenses"), _licensesTab());
    _tabs->addTab(QStringLiteral("Requests"), _requestsTab());
    column->addWidget(_tabs, 1);
    // Top to bottom, whatever order the parts were built in.
    setTabOrder(mint, _tabs->bar());
    // Each call places its second widget right after its first, so the pairs form one chain and
    // have to be set in this order.
    setTabOrder(_tabs->bar(), _licenceList);
    setTabOrder(_licenceList, _requestList);

    // Both tabs load together, once; a tab switch only shows the other.
    loadWhenShown([this] {
        _loadLicenses();
        _loadRequests();
    });
    _refresh();
}

QWidget *LicensesScreen::_licensesTab()
{
    _licenceModel = new ui::RecordListModel<Json>(_licenseRow, _licenseId);
    _licenceList = new ui::RecordList(_licenceModel);
    _licenceList->setObjectName(QStringLiteral("licenceList"));
    _licenceList->setRowHeight(80);
    _licenceList->setRowPadding(4);
    _licenceList->setBusyRows(_licenceBusy);
    // Links the loader to model and list, so _loadLicenses passes no records on itself; the
    // requests have no such link and are put into their model in _loadRequests.
    _licenses.attach(_licenceModel, _licenceList);
    connect(_licenceList, &ui::RecordList::actionTriggered, this, [this](int row, const QString &action) {
        // A copy, so a reload that replaces the model's rows cannot change the record under an
        // open dialog.
        const Json record = _licenceModel->record(row);
        if (action == QLatin1String("edit"))
            _editDialog(record);
        else if (action == QLatin1String("delete"))
            _delete(record);
    });
    _licenceBody = listPage(_licenceList, QStringLiteral("licenceBody"));
    return _licenceBody;
}

QWidget *LicensesScreen::_requestsTab()
{
    // A request is known by its id alone, with no second field to fall back on; _approve and
    // _reject read it the same way, so the id they hold busy is the one the model gives the row.
    _requestModel = new ui::RecordListModel<Json>(_requestRow, [](const Json &r) {
        return read::firstText(r, "id").value_or(QString());
    });
    _requestList = new ui::RecordList(_requestModel);
    _requestList->setObjectName(QStringLiteral("requestList"));
    _requestList->setRowHeight(80);
    _requestList->setRowPadding(4);
    _requestList->setBusyRows(_requestBusy);
    connect(_requestList, &ui::RecordList::actionTriggered, this, [this](int row, const QString &action) {
        const Json request = _requestModel->record(row);
        if (action == QLatin1String("approve"))
            _approve(request);
        else if (action == QLatin1String("reject"))
            _reject(request);
    });
    _requestBody = listPage(_requestList, QStringLiteral("requestBody"));
    return _requestBody;
}

void LicensesScreen::_refresh()
{
    // The loaders are given this method as their callback in the initialiser list, before either
    // tab is built; with a body still missing there is nothing to fill yet.
    if (!_licenceBody || !_requestBody)
        return;
    _licenceBody->set(_licenses.view(QStringLiteral("No licenses"), [this] { _loadLicenses(); }));
    _requestBody->set(_requests.view(_requests.get().isEmpty(), QStringLiteral("No pending requests"),
                                     [this] { _loadRequests(); }));
}

void LicensesScreen::_loadLicenses()
{
    _licenses.start([](ApiClient api, int skip) { return api.licenses(skip); });
}

void LicensesScreen::_loadRequests()
{
    _requests.start([](ApiClient api) { return api.licenseRequests(); },
                    [this](QList<Json> &list) { _requestModel->setRecords(list); });
}

void LicensesScreen::_mintDialog()
{
    openDialog(new MintLicenseDialog(this), [this] { _loadLicenses(); });
}

void LicensesScreen::_editDialog(const Json &record)
{
    openDialog(new EditLicenseDialog(this, record), [this] { _loadLicenses(); });
}

void LicensesScreen::_delete(const Json &record)
{
    const QString id = _licenseId(record);
    if (id.isEmpty())
        return;
    const QString name = read::firstText(record, "key", "customer_name").value_or(id);
    // The answer may come after the screen has been destroyed; the QPointer is then null and the
    // confirmed delete is dropped.
    QPointer<LicensesScreen> self(this);
    ui::kit::confirmThen(
        this, QStringLiteral("Delete license"),
        QStringLiteral("Delete the license \"") + name + QStringLiteral("\"? This cannot be undone."),
        QStringLiteral("Delete"), QColor::fromRgba(brand::red), [self, id] {
            if (!self)
                return;
            // Held through the reload that follows, released either way.
            self->_licenceBusy->hold(id);
            self->act([id](ApiClient api) { return api.deleteLicense(id); },
                      {.failed =
                           [self, id](std::exception_ptr failure) {
                               self->_snack(ui::actionErrorText(failure));
                               self->_licenceBusy->release(id);
                           }},
                      [self, id] {
                          self->_snack(QStringLiteral("License deleted."));
                          self->_loadLicenses();
                          // Asked for after the reload has been started, so it waits for that one.
                          // Releasing on the delete's success would free a row that is still
                          // listed although its licence is gone.
                          self->_licenses.whenSettled([self, id] { self->_licenceBusy->release(id); });
                      });
        });
}

void LicensesScreen::_approve(const Json &request)
{
    const QString id = read::firstText(request, "id").value_or(QString());
    if (id.isEmpty())
        return;
    openDialog(new ApproveRequestDialog(this, request), [this, id](Json entries) { _decide(id, entries, true); });
}

void LicensesScreen::_reject(const Json &request)
{
    const QString id = read::firstText(request, "id").value_or(QString());
    if (id.isEmpty())
        return;
    openDialog(new RejectRequestDialog(this, request), [this, id](Json entries) { _decide(id, entries, false); });
}

void LicensesScreen::_decide(const QString &id, Json entries, bool approve)
{
    // Whatever the dialog returned, the request carries an object: a null answer, for example, is
    // sent as {}.
    if (!entries.is_object())
        entries = Json::object();
    QPointer<LicensesScreen> self(this);
    // Both callers have checked that the id is not empty. From here the row is released in one of
    // two places: the failure handler, or the end of the last reload.
    _requestBusy->hold(id);
    auto failed = [self, id](std::exception_ptr failure) {
        self->_snack(ui::actionErrorText(failure));
        self->_requestBusy->release(id);
    };
    auto release = [self, id] { self->_requestBusy->release(id); };
    if (approve) {
        act([id, entries](ApiClient api) { return api.approveLicenseRequest(id, entries); }, {.failed = failed},
            [self, release](Json) {
                self->_snack(QStringLiteral("Request approved."));
                // The requests first, then the records (the new licence).
                self->_loadRequests();
                // An approval keeps the row busy over three steps: the decision, the reload of the
                // requests and the reload of the licences. The second load is started from inside
                // the first one's end, which is what keeps them in sequence.
                self->_requests.whenSettled([self, release] {
                    self->_loadLicenses();
                    self->_licenses.whenSettled(release);
                });
            });
    } else {
        act([id, entries](ApiClient api) { return api.rejectLicenseRequest(id, entries); }, {.failed = failed},
            [self, release](Json) {
                self->_snack(QStringLiteral("Request rejected."));
                self->_loadRequests();
                // A rejection adds no licence to show, so the licences are not loaded again and
                // the row is released once the requests have settled.
                self->_requests.whenSettled(release);
            });
    }
}

} // namespace ruvo
