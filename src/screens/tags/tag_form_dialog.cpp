/*
 * Describes the create and the edit form of a tag as tables of fields and hands them to the form
 * dialog. Each entry joins a caption and a JSON key to a function that reads the field's value
 * from a tag. The constructor puts name and EPC first, then adds the part for the mode: with a tag
 * it submits an update, without one it loads the templates, insists on a choice and submits a
 * create.
 */
#include "screens/tags/tag_form_dialog.h"

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

namespace ruvo {

namespace {

using ui::Field;
using ui::FieldDef;
using ui::FieldPair;
using ui::FormHeading;
using ui::jsonOf;
using TagDef = FieldDef<Tag>;

const QString kHint = QStringLiteral("\u2014");

// Returns the message to show, or nothing when the text is acceptable. Spaces alone count as
// missing.
std::optional<QString> epcRequired(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("EPC is required");
}

// Sets no check, so the field may stay blank. The designated initialisers here and below must
// follow the order in which the members are declared, or the code does not compile.
TagDef text(const char *caption, const char *key, std::function<Json(const Tag &)> get, int lines = 1)
{
    return TagDef{{.caption = QString::fromLatin1(caption), .key = key, .hint = kHint, .lines = lines}, std::move(get)};
}

// Differs from text() in its kind and in having a check, ui::_optionalNumber.
TagDef number(const char *caption, const char *key, std::function<Json(const Tag &)> get)
{
    return TagDef{{.caption = QString::fromLatin1(caption), .key = key, .hint = kHint, .kind = Field::Kind::number,
                .validate = ui::_optionalNumber},
               std::move(get)};
}

// Name and EPC, first in both forms.
ui::FormSpec<Tag> identityForm()
{
    return {{
        TagDef{{.caption = QStringLiteral("Name"), .key = "name", .hint = QStringLiteral("Tag name"),
             .validate = ui::_nameRequired, .onCreate = ui::Send::always},
            [](const Tag &t) { return jsonOf(t.name); }},
        TagDef{{.caption = QStringLiteral("EPC"), .key = "epcid", .hint = QStringLiteral("EPC identifier"),
             .validate = epcRequired, .onCreate = ui::Send::always},
            [](const Tag &t) { return jsonOf(t.epcid); }},
    }};
}

TagDef enabledToggle()
{
    // Shared by both forms. The initial value is for a create, where there is no tag to read the
    // flag from.
    return TagDef{{.caption = QStringLiteral("Enabled"),
                .key = "enabled",
                .kind = Field::Kind::toggle,
                .initial = true,
                .onCreate = ui::Send::always,
                .switchFirst = true},
               [](const Tag &t) { return jsonOf(t.enabled); }};
}

// What a create asks after the name and the EPC: the template (its entries
// loaded by the dialog) and the enabled flag; all four keys always go.
ui::FormSpec<Tag> createForm()
{
    // The choice has no entries yet and its getter returns null, as a tag is not the source of a
    // template. The key must match the one used by loadChoices() and the precheck in the
    // constructor.
    return {{
        TagDef{{.caption = QStringLiteral("Template"),
             .key = "tag_template_id",
             .kind = Field::Kind::choice,
             .onCreate = ui::Send::always},
            [](const Tag &) { return Json(); }},
        enabledToggle(),
    }};
}

// What an edit shows after the name and the EPC, in the order of its body.
ui::FormSpec<Tag> editForm()
{
    std::vector<ui::Dropdown::Choice> choices;
    // Each state serves both as the value and as the text shown for it.
    for (const QString &s : TagFormDialog::states())
        choices.push_back({s, s});
    // Each getter must read the member its key stands for; otherwise the form would offer one
    // value and send it under the key of another.
    return {{
        TagDef{{.caption = QStringLiteral("State"), .key = "state", .kind = Field::Kind::choice, .choices = choices},
            [](const Tag &t) { return jsonOf(t.state); }},
        enabledToggle(),
        FieldPair<Tag>{number("Min threshold", "min_threshold", [](const Tag &t) { return jsonOf(t.minThreshold); }),
                       number("Max threshold", "max_threshold", [](const Tag &t) { return jsonOf(t.maxThreshold); })},
        FormHeading{QStringLiteral("Asset details")},
        text("Description", "description", [](const Tag &t) { return jsonOf(t.description); }),
        text("Category", "category", [](const Tag &t) { return jsonOf(t.category); }),
        text("Serial number", "serial_number", [](const Tag &t) { return jsonOf(t.serialNumber); }),
        text("SKU", "sku", [](const Tag &t) { return jsonOf(t.sku); }),
        FieldPair<Tag>{text("Building", "location_building", [](const Tag &t) { return jsonOf(t.locationBuilding); }),
                       text("Floor", "location_floor", [](const Tag &t) { return jsonOf(t.locationFloor); })},
        FieldPair<Tag>{text("Zone", "location_zone", [](const Tag &t) { return jsonOf(t.locationZone); }),
                       text("Room", "location_room", [](const Tag &t) { return jsonOf(t.locationRoom); })},
        text("Assigned to", "assigned_to", [](const Tag &t) { return jsonOf(t.assignedTo); }),
        FieldPair<Tag>{number("Asset value", "asset_value", [](const Tag &t) { return jsonOf(t.assetValue); }),
                       text("Asset status", "asset_status", [](const Tag &t) { return jsonOf(t.assetStatus); })},
        text("Notes", "notes", [](const Tag &t) { return jsonOf(t.notes); }, 3),
    }};
}

} // namespace

const QStringList &TagFormDialog::states()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order is that of the dropdown.
    static const QStringList all{
        QStringLiteral("NEW"),     QStringLiteral("SLEEP"),   QStringLiteral("STANDBY"),  QStringLiteral("READY"),
        QStringLiteral("ARMED"),   QStringLiteral("BAP_MODE"), QStringLiteral("LOGGING"), QStringLiteral("FINISHED"),
        QStringLiteral("INVALID"), QStringLiteral("ALERT")};
    return all;
}

// The base class is initialised before _tag, so has_value() is read while the argument still holds
// the tag; the move comes after.
TagFormDialog::TagFormDialog(QWidget *parent, std::optional<Tag> tag)
    : ui::FormDialog(parent, QStringLiteral("tag"), tag.has_value()), _tag(std::move(tag))
{
    setObjectName(QStringLiteral("tagFormDialog"));
    setMaxFormHeight(640);
    describe(identityForm(), _tag);
    if (_tag) {
        describe(editForm(), _tag);
        // The id goes into the request by copy, as the body is passed separately. The return below
        // keeps the template load and its precheck out of an edit.
        const QString id = _tag->id;
        setSubmit([id](ApiClient api, QString org, Json body) { return api.updateTag(org, id, body); });
        return;
    }

    describe(createForm(), _tag);
    loadChoices({ui::choicesFrom(
        "tag_template_id", [](ApiClient api, QString org) { return api.tagTemplates(org, 200); },
        [](const TagTemplate &t) { return ui::Dropdown::Choice{t.id, t.name}; },
        {.loading = QStringLiteral("Loading templates\u2026"),
         .empty = QStringLiteral("No tag templates exist. Create one first.")})});
    // The template's definition has no check of its own, so a create without one is stopped here
    // with a message. That includes the case where no templates exist to choose from.
    setPrecheck([this]() -> std::optional<QString> {
        if (value("tag_template_id").is_null())
            return QStringLiteral("A tag template is required.");
        return std::nullopt;
    });
    setSubmit([](ApiClient api, QString org, Json body) { return api.createTag(org, body); });
}

} // namespace ruvo

#include "moc_tag_form_dialog.cpp"
