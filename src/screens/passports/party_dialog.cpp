/*
 * Builds one form for both kinds of party and binds it to the right server calls. The shared base
 * works on PartyFields alone: it describes the form and sets the keyboard hints. Each derived
 * dialog reduces its own record to those fields for the base, then uses the full record's id to
 * choose between update and create.
 */
#include "screens/passports/party_dialog.h"

#include "widgets/error_texts.h"

#include <QLineEdit>

namespace ruvo {

namespace {

using ui::jsonOf;
using PartyDef = ui::FieldDef<PartyFields>;


// Describes an optional text field whose stored value is read through a pointer to member, so one
// getter serves all such fields. The caption is read as Latin-1 and must stay within it.
PartyDef optional(const char *caption, const char *key, OptText PartyFields::*member, int lines = 1)
{
    return PartyDef{{.caption = QString::fromLatin1(caption), .key = key, .hint = ui::kDash, .lines = lines},
               [member](const PartyFields &p) { return jsonOf(p.*member); }};
}

// Copies just the shared part of a record and keeps "no record" as none, which the base reads as a
// create. Anything outside PartyFields, the id included, has to be taken from the original.
template <typename T> std::optional<PartyFields> fieldsOf(const std::optional<T> &party)
{
    return party ? std::optional<PartyFields>(static_cast<const PartyFields &>(*party)) : std::nullopt;
}

} // namespace

ui::FormSpec<PartyFields> PartyFormDialog::form()
{
    return {{
        PartyDef{{.caption = QStringLiteral("Name"), .key = "name", .hint = QStringLiteral("Company name"),
             .validate = ui::_nameRequired, .onCreate = ui::Send::always, .maxLength = 200},
            [](const PartyFields &p) { return jsonOf(p.name); }},
        optional("Address", "address", &PartyFields::address, 2),
        optional("Email", "email", &PartyFields::email),
        optional("Phone", "phone", &PartyFields::phone),
        optional("Website", "website", &PartyFields::website),
    }};
}

// describe() comes before the control() lookups that follow. Those casts are unchecked, so the
// three keys must remain single-line text fields.
PartyFormDialog::PartyFormDialog(QWidget *parent, const QString &kind, std::optional<PartyFields> party)
    : ui::FormDialog(parent, kind, party.has_value(), 460)
{
    describe(form(), party);
    // The hints guide on-screen keyboards; they do not validate what is typed.
    static_cast<QLineEdit *>(control("email"))->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    static_cast<QLineEdit *>(control("phone"))->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    static_cast<QLineEdit *>(control("website"))->setInputMethodHints(Qt::ImhUrlCharactersOnly);
}

// fieldsOf() copies from the argument instead of moving it, so the manufacturer is still intact
// when its id is read below.
ManufacturerFormDialog::ManufacturerFormDialog(QWidget *parent, std::optional<Manufacturer> manufacturer)
    : PartyFormDialog(parent, QStringLiteral("manufacturer"), fieldsOf(manufacturer))
{
    setObjectName(QStringLiteral("manufacturerFormDialog"));
    if (manufacturer) {
        // Captured by value, because the parameter is gone by the time the form is submitted.
        const QString id = manufacturer->id;
        setSubmit([id](ApiClient api, QString org, Json body) { return api.updateManufacturer(org, id, body); });
    } else {
        setSubmit([](ApiClient api, QString org, Json body) { return api.createManufacturer(org, body); });
    }
}

// Same scheme as the manufacturer dialog, with the representative calls.
RepresentativeFormDialog::RepresentativeFormDialog(QWidget *parent, std::optional<Representative> representative)
    : PartyFormDialog(parent, QStringLiteral("representative"), fieldsOf(representative))
{
    setObjectName(QStringLiteral("representativeFormDialog"));
    if (representative) {
        const QString id = representative->id;
        setSubmit(
            [id](ApiClient api, QString org, Json body) { return api.updateRepresentative(org, id, body); });
    } else {
        setSubmit([](ApiClient api, QString org, Json body) { return api.createRepresentative(org, body); });
    }
}

} // namespace ruvo

#include "moc_party_dialog.cpp"
