/*
 * Puts the template dialog together from two form specs, the main fields and the alert switches,
 * with a heading row between them. Small builders make the repeated fields, each pairing a body
 * key with a getter that reads the stored value. The constructor describes both specs against the
 * same template, then picks the create or update call; the collected body goes to the API as it
 * is.
 */
#include "screens/catalog/tag_template_dialog.h"

#include "widgets/screen_helpers.h"

namespace ruvo {

namespace {

using ui::Field;
using TagTemplateDef = ui::FieldDef<TagTemplate>;

TagTemplateDef threshold(const char *caption, const char *key, std::function<Json(const TagTemplate &)> get)
{
    return TagTemplateDef{{.caption = QString::fromLatin1(caption),
                .key = key,
                .hint = QStringLiteral("optional"),
                .kind = Field::Kind::number,
                .validate = ui::_optionalNumber,
                .clearable = true},
               std::move(get)};
}

// The pointer to member lets one getter serve the four switches. As the field is sent on a create
// even when untouched, a switch left off goes out as false instead of being left out of the body.
TagTemplateDef alert(const char *caption, const char *key, OptBool TagTemplate::*flag)
{
    // A stored none reads as off, so an untouched switch is no change.
    return TagTemplateDef{{.caption = QString::fromLatin1(caption), .key = key, .kind = Field::Kind::toggle,
                .onCreate = ui::Send::always},
               [flag](const TagTemplate &t) { return Json((t.*flag).value_or(false)); }};
}

// Everything above the alerts, in the order of the bodies.
ui::FormSpec<TagTemplate> mainForm()
{
    // Each code is its own caption, so what the user reads is exactly what the body carries.
    std::vector<ui::Dropdown::Choice> types;
    for (const QString &code : read::_tagTypeCodes())
        types.push_back({code, code});
    // The choice is sent on create even when untouched, so a new template gets the TEMPERATURE
    // that the form shows.
    Field type{.caption = QStringLiteral("Tag type"),
               .key = "tag_type",
               .kind = Field::Kind::choice,
               .choices = types,
               .initial = "TEMPERATURE",
               .onCreate = ui::Send::always};
    return {{
        TagTemplateDef{{.caption = QStringLiteral("Name"), .key = "name", .hint = QStringLiteral("Template name"),
             .validate = ui::_nameRequired, .onCreate = ui::Send::always},
            [](const TagTemplate &t) { return ui::jsonOf(t.name); }},
        TagTemplateDef{type, [](const TagTemplate &t) { return ui::jsonOf(t.tagType); }},
        ui::FieldPair<TagTemplate>{
            threshold("Min threshold", "min_threshold", [](const TagTemplate &t) { return ui::jsonOf(t.minThreshold); }),
            threshold("Max threshold", "max_threshold", [](const TagTemplate &t) { return ui::jsonOf(t.maxThreshold); })},
        TagTemplateDef{{.caption = QStringLiteral("Auto-discovery name prefix"), .key = "auto_discovery_name_prefix",
             .hint = QStringLiteral("e.g. Sensor- (optional)")},
            [](const TagTemplate &t) { return ui::jsonOf(t.autoDiscoveryNamePrefix); }},
    }};
}

ui::FormSpec<TagTemplate> alertsForm()
{
    return {{
        alert("High temperature", "alert_on_high_temperature", &TagTemplate::alertOnHighTemperature),
        alert("Low temperature", "alert_on_low_temperature", &TagTemplate::alertOnLowTemperature),
        alert("Low battery", "alert_on_low_battery", &TagTemplate::alertOnLowBattery),
        alert("Tamper", "alert_on_tamper", &TagTemplate::alertOnTamper),
    }};
}

} // namespace

// The base class is initialised first, so has_value() is read before the argument is moved into
// _template.
TagTemplateFormDialog::TagTemplateFormDialog(QWidget *parent, std::optional<TagTemplate> tagTemplate)
    : ui::FormDialog(parent, QStringLiteral("template"), tagTemplate.has_value(), 480),
      _template(std::move(tagTemplate))
{
    setObjectName(QStringLiteral("templateFormDialog"));
    // The calls add rows from top to bottom, so their order is the order on screen: main fields,
    // heading, switches.
    describe(mainForm(), _template);
    auto *alerts = ui::_label(QStringLiteral("Alerts"));
    alerts->setContentsMargins(0, 4, 0, 0);
    addRow(alerts);
    describe(alertsForm(), _template);
    if (_template) {
        const QString id = _template->id;
        setSubmit([id](ApiClient api, QString org, Json body) { return api.updateTagTemplate(org, id, body); });
    } else {
        setSubmit([](ApiClient api, QString org, Json body) { return api.createTagTemplate(org, body); });
    }
}

} // namespace ruvo

#include "moc_tag_template_dialog.cpp"
