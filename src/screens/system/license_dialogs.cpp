/*
 * Describes four dialogs as lists of fields and leaves it to ui::FormDialog to build the controls,
 * check the entries and gather them into a JSON object. Each field names its key, its kind, its
 * limits and, where the default will not do, when it is sent. Minting and editing also set a
 * submit function that calls the API; approving and rejecting set none and hand their entries to
 * whoever opened them. In each constructor describe comes after any sentence row and before
 * anything that looks up a control.
 */
#include "screens/system/license_dialogs.h"

#include "widgets/server_text.h"

#include "api/api_client.h"
#include "core/readers.h"
#include "theme/app_theme.h"

#include <QLineEdit>

namespace ruvo {

namespace {

using Kind = ui::Field::Kind;

// The dialogs' widths: their content (440 and 420) inside insets of 24.
constexpr int kLicenceWidth = 440 + 48;
constexpr int kDecisionWidth = 420 + 48;

// Each text states the limit that its fields set as .min: 0 is allowed for tags, while days begin
// at 1. Several dialogs share these texts, so a changed limit has to be changed in all of them
// together with the wording.
const QString kMaxTagsMessage = QStringLiteral("Max tags must be a non-negative integer.");
const QString kValidDaysMessage = QStringLiteral("Valid days must be a positive integer.");

// A field filled from the record's key.
ui::FieldDef<Json> stored(ui::Field f, const char *key)
{
    // The lambda keeps the bare pointer, so key must outlive the form; a string literal does. It
    // returns a copy of the value, not a reference into the record.
    return {std::move(f), [key](const Json &record) { return read::firstPresent(record, key); }};
}

// A validator answers with the message to show, or nullopt when the entry passes. Absent text
// counts as empty, and so does text that ui::lineValue reduces to nothing.
std::optional<QString> deviceRequired(const std::optional<QString> &text)
{
    if (ui::lineValue(text.value_or(QString())).isEmpty())
        return QStringLiteral("Device ID is required.");
    return std::nullopt;
}

// Word wrap lets a sentence with a long requester name run over several lines instead of widening
// the dialog.
ui::TextLabel *sentence(const QString &text)
{
    auto *label = new ui::TextLabel(text, appFont(13), Role::textSecondary);
    label->setObjectName(QStringLiteral("dialogSentence"));
    label->setWordWrap(true);
    return label;
}

} // namespace

QString requesterOf(const Json &request) { return read::shown(request, "name", "email"); }

// ---- mint ----

const std::vector<std::string> &MintLicenseDialog::bodyKeys()
{
    // Holds the key of each field in the mint form, but with the three toggles before the two
    // numbers, where the form shows them last. A field added to the form needs its key here as
    // well to have a set place in the body.
    static const std::vector<std::string> keys{"device_id",    "customer_name", "customer_email",
                                               "product",      "mac_address",   "is_trial",
                                               "is_activated", "is_subscription", "max_tags",
                                               "valid_days"};
    return keys;
}

MintLicenseDialog::MintLicenseDialog(QWidget *parent)
    : ui::FormDialog(parent, QStringLiteral("license"), false, kLicenceWidth)
{
    setObjectName(QStringLiteral("mintLicenseDialog"));
    setTitle(QStringLiteral("Mint license"));
    setCreateLabel(QStringLiteral("Mint"));
    setValidationInErrorLine(true);
    // The toggles are sent always because off is an answer too: an unticked "Activated" has to
    // reach the server as false, not as a missing key. It is the one toggle that starts on.
    const ui::FormSpec<> form{{
        ui::Field{.caption = QStringLiteral("Device ID"), .key = "device_id", .validate = deviceRequired},
        ui::Field{.caption = QStringLiteral("Customer name"), .key = "customer_name"},
        ui::Field{.caption = QStringLiteral("Customer email"), .key = "customer_email"},
        ui::Field{.caption = QStringLiteral("Product"), .key = "product", .initial = Json("RuvoDroid")},
        ui::Field{.caption = QStringLiteral("MAC address"), .key = "mac_address"},
        ui::Field{.caption = QStringLiteral("Max tags"),
                  .key = "max_tags",
                  .hint = QStringLiteral("blank = unlimited"),
                  .kind = Kind::whole,
                  .whole = {.min = 0, .message = kMaxTagsMessage}},
        ui::Field{.caption = QStringLiteral("Valid days"),
                  .key = "valid_days",
                  .hint = QStringLiteral("blank = perpetual"),
                  .kind = Kind::whole,
                  .whole = {.min = 1, .message = kValidDaysMessage}},
        ui::Field{.caption = QStringLiteral("Trial"), .key = "is_trial", .kind = Kind::toggle,
                  .initial = Json(false), .onCreate = ui::Send::always},
        ui::Field{.caption = QStringLiteral("Activated"), .key = "is_activated", .kind = Kind::toggle,
                  .initial = Json(true), .onCreate = ui::Send::always},
        ui::Field{.caption = QStringLiteral("Subscription"), .key = "is_subscription", .kind = Kind::toggle,
                  .initial = Json(false), .onCreate = ui::Send::always},
    }};
    describe(form);
    // control() can find the field only after describe has built it. The cast guards against a
    // control that is not a line edit, and the hint merely steers input methods such as on-screen
    // keyboards.
    if (auto *email = qobject_cast<QLineEdit *>(control("customer_email")))
        email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // The body in the order the server documents, whatever the form's order.
    setKeyOrder(bodyKeys());
    setSubmit([](ApiClient api, Json body) { return api.mintLicense(body); });
}

// ---- edit ----

QString EditLicenseDialog::startingStatus(const Json &licence)
{
    // Trimming and lower-casing let a stored " Revoked " match the "revoked" entry instead of
    // counting as an unknown status. The result is never empty, which the edit dialog relies on.
    const QString status = read::firstText(licence, "status").value_or(QString()).trimmed().toLower();
    return status.isEmpty() ? QStringLiteral("active") : status;
}

EditLicenseDialog::EditLicenseDialog(QWidget *parent, Json licence)
    : ui::FormDialog(parent, QStringLiteral("license"), true, kLicenceWidth)
{
    setObjectName(QStringLiteral("editLicenseDialog"));
    setTitle(QStringLiteral("Edit license"));
    submitButton()->setText(QStringLiteral("Save"));
    setValidationInErrorLine(true);

    // Worked out once, because the list of entries, the selected entry and the rule for sending
    // must all agree on the same text.
    const QString status = startingStatus(licence);
    std::vector<ui::Dropdown::Choice> statuses{{QStringLiteral("active"), QStringLiteral("Active")},
                                               {QStringLiteral("revoked"), QStringLiteral("Revoked")}};
    // Decides two things: whether an extra entry is needed, and whether the status is sent always
    // or only when changed.
    const bool offered = status == QLatin1String("active") || status == QLatin1String("revoked");
    if (!offered) {
        // Shown as it is and kept unless another status is picked.
        QString label = status;
        // Indexing the first character needs a non-empty status, which startingStatus guarantees.
        // Only the label changes: "expired" shows as "Expired" while its value stays "expired".
        label[0] = label[0].toUpper();
        statuses.insert(statuses.begin(), {status, label});
    }
    // The status field starts from the normalised text, not from the stored one, so that it equals
    // the value of one of the entries. For a stored "trial" the rule is whenChanged, and a save
    // that alters only the tag limit carries no "status".
    const ui::FormSpec<Json> form{{
        ui::FieldDef<Json>{{.caption = QStringLiteral("Status"),
                            .key = "status",
                            .kind = Kind::choice,
                            .choices = statuses,
                            .onEdit = offered ? ui::Send::always : ui::Send::whenChanged},
                           [status](const Json &) { return Json(status); }},
        // Not a stored value: it starts empty.
        ui::FieldDef<Json>{{.caption = QStringLiteral("Extend by (days)"),
                            .key = "extend_days",
                            .hint = QStringLiteral("blank = no change"),
                            .kind = Kind::whole,
                            .onEdit = ui::Send::whenFilled,
                            .whole = {.min = 1, .message = QStringLiteral("Extend days must be a positive integer.")}}},
        // An emptied field sends nothing, so blank leaves the limit as it is.
        stored({.caption = QStringLiteral("Max tags"),
                .key = "max_tags",
                .hint = QStringLiteral("blank = no change"),
                .kind = Kind::whole,
                .onEdit = ui::Send::whenFilled,
                .whole = {.min = 0, .message = kMaxTagsMessage}},
               "max_tags"),
    }};
    // The record is handed over so that the readers of the status and tag limit fields can fill in
    // their starting values.
    describe(form, std::optional<Json>(licence));
    // The id falls back on the key in the same order as LicensesScreen::_licenseId, so both
    // address the same licence. It is captured by value because the request is sent long after
    // this constructor has returned.
    const QString id = read::firstText(licence, "id", "key").value_or(QString());
    setSubmit([id](ApiClient api, Json body) { return api.updateLicense(id, body); });
}

// ---- the decision on a request ----

ApproveRequestDialog::ApproveRequestDialog(QWidget *parent, const Json &request)
    : ui::FormDialog(parent, QStringLiteral("request"), false, kDecisionWidth)
{
    setObjectName(QStringLiteral("approveRequestDialog"));
    setTitle(QStringLiteral("Approve request"));
    setCreateLabel(QStringLiteral("Approve"));
    submitButton()->setTint(QColor::fromRgba(brand::approveGreen));
    setValidationInErrorLine(true);
    // Added before describe so that the question stands above the fields.
    addRow(sentence(QStringLiteral("Approve the license request from \"") + ui::isolated(requesterOf(request)) +
                    QStringLiteral("\"? Leave the overrides blank to use the requested values.")));
    // This form has no record to read from, so the requested limit goes in as the field's initial
    // value. A request without one leaves the field blank, which the hint explains as "requested".
    const ui::FormSpec<> form{{
        ui::Field{.caption = QStringLiteral("Max tags override"),
                  .key = "max_tags",
                  .hint = QStringLiteral("blank = requested"),
                  .kind = Kind::whole,
                  .initial = read::firstPresent(request, "requested_max_tags"),
                  .whole = {.min = 0, .message = kMaxTagsMessage}},
        ui::Field{.caption = QStringLiteral("Valid days override"),
                  .key = "valid_days",
                  .hint = QStringLiteral("blank = default"),
                  .kind = Kind::whole,
                  .whole = {.min = 1, .message = kValidDaysMessage}},
    }};
    // No submit function follows: accepting closes the dialog with the entries, and the "approve"
    // command of LicensesScreen passes them to approveLicenseRequest.
    describe(form);
}

// Collects like the approval dialog, but its single field has no limit or validator, so there is
// no error line to set up.
RejectRequestDialog::RejectRequestDialog(QWidget *parent, const Json &request)
    : ui::FormDialog(parent, QStringLiteral("request"), false, kDecisionWidth)
{
    setObjectName(QStringLiteral("rejectRequestDialog"));
    setTitle(QStringLiteral("Reject request"));
    setCreateLabel(QStringLiteral("Reject"));
    submitButton()->setTint(QColor::fromRgba(brand::red));
    addRow(sentence(QStringLiteral("Reject the license request from \"") + ui::isolated(requesterOf(request)) +
                    QStringLiteral("\"?")));
    const ui::FormSpec<> form{{
        ui::Field{.caption = QStringLiteral("Reason (optional)"),
                  .key = "reason",
                  .hint = QStringLiteral("Shown to the requester"),
                  .lines = 3},
    }};
    describe(form);
}

} // namespace ruvo

#include "moc_license_dialogs.cpp"
