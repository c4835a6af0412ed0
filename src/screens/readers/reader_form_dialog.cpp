/*
 * Builds the form for one reader out of field definitions and sends the result to the server. Each
 * definition joins the look and checks of an input with a getter that reads its starting value
 * from a stored reader. The constructor passes these definitions to the dialog base together with
 * the optional reader, then installs the submit call: an update when a reader was given, a create
 * otherwise. The option lists and the number check are static, so the definitions can use them
 * before any dialog exists.
 */
#include "screens/readers/reader_form_dialog.h"

#include "api/api_client.h"
#include "core/readers.h"
#include "widgets/screen_helpers.h"

namespace ruvo {

namespace {

// Label and value are the same string, so the user sees exactly the word that goes to the server.
std::vector<ui::Dropdown::Choice> choicesOf(const QStringList &options)
{
    std::vector<ui::Dropdown::Choice> out;
    for (const QString &o : options)
        out.push_back({o, o});
    return out;
}

// The stored choice as the dialog starts with it: an empty one is the
// list's default; any other stays as it is (an unknown one becomes the
// drop-down's extra entry).
Json storedChoice(const QString &stored, const QString &fallback)
{
    return Json(stored.isEmpty() ? fallback : stored);
}

// The fallback serves twice: as the initial value of a new reader, and inside the getter for a
// stored reader whose value is empty. The getter captures it by value because it outlives this
// call, and the member pointer lets one function serve the three choice fields.
ui::FieldDef<Reader> choiceField(const char *caption, const char *key, const QStringList &options,
                                 const QString &fallback, QString Reader::*member)
{
    return {{.caption = QString::fromLatin1(caption),
             .key = key,
             .kind = ui::Field::Kind::choice,
             .choices = choicesOf(options),
             .initial = Json(fallback),
             .onCreate = ui::Send::always,
             .onEdit = ui::Send::always},
            [member, fallback](const Reader &r) { return storedChoice(r.*member, fallback); }};
}

// A new reader starts with the text "0", which passes the validator, so coordinates left untouched
// go through as 0. For a stored reader the getter supplies the number itself.
ui::FieldDef<Reader> coordinateField(const char *caption, const char *key, double Reader::*member)
{
    return {{.caption = QString::fromLatin1(caption),
             .key = key,
             .hint = QStringLiteral("0.0"),
             .kind = ui::Field::Kind::number,
             .validate = ReaderFormDialog::_numberValidator,
             .initial = Json("0"),
             .onCreate = ui::Send::always,
             .onEdit = ui::Send::always},
            [member](const Reader &r) { return Json(r.*member); }};
}

// The fallbacks named here must also occur in the option lists below; renaming an option means
// changing both places. The MAC address is optional and so carries no validator, unlike the name
// and the coordinates.
ui::FormSpec<Reader> readerForm()
{
    return {{
        ui::FieldDef<Reader>{{.caption = QStringLiteral("Name"),
                              .key = "name",
                              .hint = QStringLiteral("Reader name"),
                              .validate = ui::_nameRequired,
                              .onCreate = ui::Send::always,
                              .onEdit = ui::Send::always},
                             [](const Reader &r) { return Json(r.name); }},
        choiceField("Device model", "device_model", ReaderFormDialog::deviceModels(), QStringLiteral("FX7500"),
                    &Reader::deviceModel),
        choiceField("Role", "role", ReaderFormDialog::roles(), QStringLiteral("INITIALIZER"), &Reader::role),
        choiceField("Desired state", "desired_state", ReaderFormDialog::desiredStates(), QStringLiteral("STANDBY"),
                    &Reader::desiredState),
        ui::FieldDef<Reader>{{.caption = QStringLiteral("MAC address"),
                              .key = "mac_address",
                              .hint = QStringLiteral("00:11:22:33:44:55 (optional)"),
                              .onCreate = ui::Send::always,
                              .onEdit = ui::Send::always},
                             [](const Reader &r) { return ui::jsonOf(r.macAddress); }},
        ui::FieldPair<Reader>{coordinateField("Latitude", "lat", &Reader::lat),
                              coordinateField("Longitude", "lon", &Reader::lon)},
    }};
}

} // namespace

// The list is built on the first call and kept for the rest of the program, so the returned
// reference stays valid.
const QStringList &ReaderFormDialog::deviceModels()
{
    static const QStringList options{QStringLiteral("FX7500"), QStringLiteral("FX9600"), QStringLiteral("AR")};
    return options;
}

const QStringList &ReaderFormDialog::roles()
{
    static const QStringList options{QStringLiteral("INITIALIZER"), QStringLiteral("INVENTORY"),
                                     QStringLiteral("COLLECTOR"), QStringLiteral("MONITOR")};
    return options;
}

// The default, "STANDBY", is the fourth entry here, so the form names it instead of taking the
// first.
const QStringList &ReaderFormDialog::desiredStates()
{
    static const QStringList options{QStringLiteral("INVENTORY"), QStringLiteral("CONFIGURATION"),
                                     QStringLiteral("DATADUMP"),  QStringLiteral("STANDBY"),
                                     QStringLiteral("ERROR"),     QStringLiteral("MAINTENANCE")};
    return options;
}

// Returning nothing means the text is accepted; a missing text counts as blank. " 45.5 " is
// trimmed and passes, "   " gives "Required", "abc" gives "Invalid number", and 200 passes even as
// a latitude.
std::optional<QString> ReaderFormDialog::_numberValidator(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    // Tested before parsing, so that a blank field is reported as missing and not as a bad number.
    if (trimmed.isEmpty())
        return QStringLiteral("Required");
    // "inf", "nan" and overflowing numbers are no position.
    if (!read::parseDouble(trimmed))
        return QStringLiteral("Invalid number");
    return std::nullopt;
}

// The base is initialised before the member, so has_value() is read while the parameter still
// holds the reader. After the move only _reader may be used.
ReaderFormDialog::ReaderFormDialog(QWidget *parent, std::optional<Reader> reader)
    : ui::FormDialog(parent, QStringLiteral("reader"), reader.has_value()), _reader(std::move(reader))
{
    describe(readerForm(), _reader);
    if (_reader) {
        // Not organisation-scoped on the wire, yet like a create it needs a
        // selected organisation ("No organisation selected." otherwise).
        const QString id = _reader->id;
        // The id is captured by value, so the call needs nothing from the dialog when it runs; the
        // organisation argument goes unused.
        setSubmit([id](ApiClient api, QString, Json body) { return api.updateReader(id, body); });
    } else {
        setSubmit([](ApiClient api, QString org, Json body) { return api.createReader(org, body); });
    }
}

} // namespace ruvo

#include "moc_reader_form_dialog.cpp"
