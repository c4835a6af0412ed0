/*
 * Shows licences and licence requests as two tabs, each a ui::ListSection given a row function, an
 * id function and commands. A row's buttons and the section's commands meet through the action id:
 * "delete" in _licenseRow starts the command added under "delete". Showing the screen loads both
 * lists; minting reloads the licences, and approving reloads both, since it adds a licence. The
 * sections hold the records, and this class keeps only pointers to them.
 */
#include "screens/system/licenses_screen.h"
#include "screens/system/system_hub.h"

#include "core/readers.h"
#include "screens/system/license_dialogs.h"
#include "theme/app_theme.h"
#include "widgets/error_texts.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"
#include "widgets/tab_view.h"
#include "widgets/tool_page.h"

#include <QVBoxLayout>

namespace ruvo {

namespace {


// The id must equal the .action of a command added in the constructor, or the button has nothing
// to run. With the icon left empty the label is what shows. Both texts are read as Latin-1, so
// plain ASCII literals fit.
ui::RowAction labelAction(const char *id, const char *label, QRgb color, bool filled = false)
{
    return {.id = QString::fromLatin1(id),
            .icon = {},
            .tooltip = QString::fromLatin1(label),
            .color = QColor::fromRgba(color),
            .label = QString::fromLatin1(label),
            .filled = filled};
}

// A status right after the first line's text.
void withBadge(ui::Cell &cell, const ui::StatusLook &look)
{
    // Changes the cell in place, so it has to follow the textCell call that creates the cell.
    cell.trailing = look.label;
    cell.trailingBadge = look.tint.color();
}

// Both lists sit straight in their tab, without a card.
const ui::SectionLook kLicensesLook{.card = false, .rowHeight = 80, .rowPadding = 4};

// Only "id" will do here, with no second key as for licences. A request without one gets an empty
// id.
QString requestId(const Json &r) { return read::firstText(r, "id").value_or(QString()); }
} // namespace

// The edit dialog picks its id by the same two keys in the same order; changing one without the
// other would let editing and deleting address different records.
QString LicensesScreen::_licenseId(const Json &record) { return read::firstText(record, "id", "key").value_or(QString()); }

// Three lines of text and a badge: the key, then customer and product, then the limits. A record
// with 50 tags and no expiry ends in "max tags 50 · expires never".
ui::RowSpec LicensesScreen::_licenseRow(const Json &record)
{
    const QString customer = read::shown(record, "customer_name", "customer_email");
    // A missing and a null expiry both arrive here as null, and both read as "never" below.
    const Json &expires = read::firstPresent(record, "expires_at");
    ui::Cell what = ui::Cell::textCell(read::shown(record, "key"),
                                       customer + QStringLiteral(" \u00B7 ") + read::shown(record, "product"));
    what.font = ui::keyFont();
    what.tint = Role::text;
    what.icon = QStringLiteral("key");
    what.third = QStringLiteral("max tags ") + read::shown(record, "max_tags") + QStringLiteral(" \u00B7 expires ") +
                 (expires.is_null() ? QStringLiteral("never") : ui::_fmtDate(expires));
    withBadge(what, ui::licenceStatusLook(read::firstPresent(record, "status")));
    return ui::RowSpec{
        .cells = {what},
        .actions = {ui::editAction(), labelAction("delete", "Delete", brand::red)},
    };
}

// The title comes from requesterOf, so a row and the dialogs opened from it name the requester
// alike.
ui::RowSpec LicensesScreen::_requestRow(const Json &request)
{
    const QString title = requesterOf(request);
    QString second = read::shown(request, "product") + QStringLiteral(" \u00B7 ") + read::shown(request, "mac_address");
    const QString email = read::firstText(request, "email").value_or(QString());
    // A request without a name already has its email as the title, so it is not repeated. With a
    // name present the email joins the second line, after product and MAC address.
    if (!email.isEmpty() && email != title)
        second += QStringLiteral(" \u00B7 ") + email;
    ui::Cell who = ui::Cell::textCell(title, second);
    who.font = appFont(14, 600);
    who.tint = Role::text;
    who.icon = QStringLiteral("mail");
    who.third = QStringLiteral("requested max tags ") + read::shown(request, "requested_max_tags");
    withBadge(who, ui::licenceRequestStatusLook(read::firstPresent(request, "status")));
    return ui::RowSpec{
        .cells = {who},
        .actions = {labelAction("approve", "Approve", brand::approveGreen, true),
                    labelAction("reject", "Reject", brand::red)},
        // While a decision runs one spinner stands for both buttons.
        .spinnerForActions = true,
    };
}

// The order matters: both sections must exist before the approve command is added, because it
// takes a reload step from each, and before they go into the tabs.
LicensesScreen::LicensesScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("licensesScreen"));
    auto *page = new ui::ToolPage(this, QStringLiteral("Licenses"), systemHub(),
                                  ui::ToolPage::Layout::tabs);
    page->header()->setObjectName(QStringLiteral("licensesHeader"));
    page->tabs()->setObjectName(QStringLiteral("licenceTabs"));
    auto *mint = new ui::Button(QStringLiteral("Mint license"), ui::Button::Kind::filled);
    mint->setObjectName(QStringLiteral("mintButton"));
    mint->setIconName(QStringLiteral("add"));
    mint->setPadding(18, 14);
    connect(mint, &QAbstractButton::clicked, this, [this] { _mintDialog(); });
    page->header()->addAction(mint);

    // The page size goes together with startPages in _loadLicenses. The request section sets none
    // and is loaded in one go with start.
    _licenses = new ui::ListSection<Json>(this, {.row = _licenseRow,
                                                 .id = _licenseId,
                                                 .emptyText = QStringLiteral("No licenses"),
                                                 .rule = ui::LoadRule::availability,
                                                 .pageSize = kPageSize,
                                                 .look = kLicensesLook,
                                                 .name = QStringLiteral("Licenses")});
    _licenses->setNames(QStringLiteral("licenceList"), QStringLiteral("licenceBody"));
    // Has no .run, because the edit dialog sends its own request before it closes.
    _licenses->addCommand({.action = QStringLiteral("edit"),
                           .dialog = [](QWidget *parent, const Json &r) { return new EditLicenseDialog(parent, r); }});
    // The subject is what the question names: the licence key, else the customer name, else the
    // id. The request itself goes by the id alone, and the unnamed Json is unused as there is no
    // dialog to answer.
    _licenses->addCommand(
        {.action = QStringLiteral("delete"),
         .confirm = ui::Confirmation{.title = QStringLiteral("Delete license"),
                                     .message = QStringLiteral("Delete the license \"%1\"? This cannot be undone.")},
         .subject = [](const Json &r) { return read::firstText(r, "key", "customer_name").value_or(_licenseId(r)); },
         .run = [](ApiClient api, QString id, Json) { return api.deleteLicense(id); },
         .snack = QStringLiteral("License deleted.")});

    _requests = new ui::ListSection<Json>(this, {.row = _requestRow,
                                                 .id = requestId,
                                                 .emptyText = QStringLiteral("No pending requests"),
                                                 .rule = ui::LoadRule::availability,
                                                 .look = kLicensesLook,
                                                 .name = QStringLiteral("License requests")});
    _requests->setNames(QStringLiteral("requestList"), QStringLiteral("requestBody"));
    // A decision's entries go as its body ({} when none were given).
    auto entries = [](Json answer) { return answer.is_object() ? answer : Json::object(); };
    // The dialog's answer reaches .run as its Json argument and becomes the request body. The
    // helper is captured by value, since it is local to this constructor and the command runs much
    // later.
    _requests->addCommand(
        {.action = QStringLiteral("approve"),
         .dialog = [](QWidget *parent, const Json &r) { return new ApproveRequestDialog(parent, r); },
         .run = [entries](ApiClient api, QString id, Json answer) {
             return ui::kit::ignoring(api.approveLicenseRequest(id, entries(answer)));
         },
         .snack = QStringLiteral("Request approved."),
         // The requests first, then the records (the new licence).
         .reload = {_requests->reloadStep(), _licenses->reloadStep()}});
    // Sets no reload steps, unlike approving: a rejection adds no licence, so the other tab need
    // not be fetched again.
    _requests->addCommand(
        {.action = QStringLiteral("reject"),
         .dialog = [](QWidget *parent, const Json &r) { return new RejectRequestDialog(parent, r); },
         .run = [entries](ApiClient api, QString id, Json answer) {
             return ui::kit::ignoring(api.rejectLicenseRequest(id, entries(answer)));
         },
         .snack = QStringLiteral("Request rejected.")});

    page->addTab(QStringLiteral("Licenses"), _licenses);
    page->addTab(QStringLiteral("Requests"), _requests);

    // Both tabs load together, once; a tab switch only shows the other.
    loadWhenShown([this] {
        // The two loads are independent, so neither list waits for the other.
        _loadLicenses();
        _loadRequests();
    });
}

// Starts again from the first page. The section supplies skip, the offset at which each further
// page begins.
void LicensesScreen::_loadLicenses()
{
    _licenses->startPages([](ApiClient api, int skip) { return api.licenses(skip); });
}

// Fetches the requests in a single call without an offset, so there are no further pages to ask
// for.
void LicensesScreen::_loadRequests()
{
    _requests->start([](ApiClient api) { return api.licenseRequests(); });
}

// The mint dialog has sent its request itself by the time it is accepted, so all that is left here
// is to fetch the list again and show the new licence.
void LicensesScreen::_mintDialog()
{
    openDialog(new MintLicenseDialog(this), [this] { _loadLicenses(); });
}

} // namespace ruvo

#include "moc_licenses_screen.cpp"
