/*
 * Describes the organisation form as data and ties it to one of two requests. Each field pairs a
 * caption, key and hint with a getter that reads the stored value as JSON. The constructor gives
 * these and the optional organisation to describe(), then sets the submit call: an update when
 * there is an organisation, otherwise a create.
 */
#include "screens/admin/organisation_form_dialog.h"

#include "api/api_client.h"
#include "widgets/screen_helpers.h"

namespace ruvo {

namespace {

// A text of the organisation.
ui::FieldDef<Organisation> textField(const char *caption, const char *key, const QString &hint,
                                     std::function<Json(const Organisation &)> get, int lines = 1)
{
    return {{.caption = QString::fromLatin1(caption),
             .key = key,
             .hint = hint,
             .lines = lines},
            std::move(get)};
}

ui::FormSpec<Organisation> organisationForm()
{
    // Held in a local because textField() has no parameter for a validator. The other three fields
    // get none, so they may stay empty.
    ui::FieldDef<Organisation> name = textField("Name", "name", QStringLiteral("Organisation name"),
                                                [](const Organisation &o) { return Json(o.name); });
    name.field.validate = ui::_nameRequired;
    return {{
        name,
        textField("Description", "description", QStringLiteral("optional"),
                  [](const Organisation &o) { return ui::jsonOf(o.description); }, 2),
        textField("Logo URL", "logo_url", QStringLiteral("https://\u2026 (optional)"),
                  [](const Organisation &o) { return ui::jsonOf(o.logoUrl); }),
        textField("DPP host", "dpp_host", QStringLiteral("e.g. dpp.example.com (optional)"),
                  [](const Organisation &o) { return ui::jsonOf(o.dppHost); }),
    }};
}

} // namespace

OrganisationFormDialog::OrganisationFormDialog(QWidget *parent, std::optional<Organisation> organisation)
    : ui::FormDialog(parent, QStringLiteral("organisation"), organisation.has_value(), 480),
      _organisation(std::move(organisation))
{
    setObjectName(QStringLiteral("organisationForm"));
    describe(organisationForm(), _organisation);
    // The key must match the one in organisationForm(). If the control is missing or no line edit,
    // the cast gives null and the hints are skipped. They steer input methods and check nothing.
    if (auto *logo = qobject_cast<QLineEdit *>(control("logo_url")))
        logo->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    if (_organisation) {
        // Copied so that the callback owns its id and needs no pointer to the dialog.
        const QString id = _organisation->id;
        setSubmit([id](ApiClient api, Json body) { return api.updateOrganisation(id, body); });
    } else {
        setSubmit([](ApiClient api, Json body) { return api.createOrganisation(body); });
    }
}

} // namespace ruvo

#include "moc_organisation_form_dialog.cpp"
