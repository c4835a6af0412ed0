/*
 * Builds the dialog that creates or edits a tag, mostly from tables of field definitions. Whether
 * _tag holds a value decides the form: an edit shows name, EPC and the long table of editForm(),
 * while a create shows name, EPC, a template choice and the enabled switch. Only a create loads
 * templates, once, after the dialog is first shown; _refreshTemplates() then switches the template
 * box between its four states. A create also has its own precheck and builds its request body in
 * _createBody().
 */
#include "screens/tag_form_screen.h"

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace ruvo {

namespace {

using ui::Field;
using ui::FieldDef;
using ui::FieldPair;
using ui::FormHeading;
using ui::jsonOf;
using Def = FieldDef<Tag>;

const QString kHint = QStringLiteral("\u2014");

// Validators return the message to show, or nullopt when the input passes. A missing text and one
// of blanks only both fail.
std::optional<QString> epcRequired(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("EPC is required");
}

// The key names the field in the JSON, and the getter reads its present value from the tag.
// Captions are read as Latin-1, so a character outside that set needs another conversion.
Def text(const char *caption, const char *key, std::function<Json(const Tag &)> get, int lines = 1)
{
    return Def{{.caption = QString::fromLatin1(caption), .key = key, .hint = kHint, .lines = lines}, std::move(get)};
}

Def number(const char *caption, const char *key, std::function<Json(const Tag &)> get)
{
    return Def{{.caption = QString::fromLatin1(caption), .key = key, .hint = kHint, .kind = Field::Kind::number,
                .validate = ui::_optionalNumber},
               std::move(get)};
}

// Name and EPC, first in both forms.
ui::FormSpec<Tag> identityForm()
{
    // _createBody() looks up the controls by these same keys, "name" and "epcid"; change a key in
    // both places.
    return {{
        Def{{.caption = QStringLiteral("Name"), .key = "name", .hint = QStringLiteral("Tag name"),
             .validate = ui::_nameRequired},
            [](const Tag &t) { return jsonOf(t.name); }},
        Def{{.caption = QStringLiteral("EPC"), .key = "epcid", .hint = QStringLiteral("EPC identifier"),
             .validate = epcRequired},
            [](const Tag &t) { return jsonOf(t.epcid); }},
    }};
}

// Shared by the create and the edit form, so that key and starting value are set in one place.
Def enabledToggle()
{
    return Def{{.caption = QStringLiteral("Enabled"), .key = "enabled", .kind = Field::Kind::toggle, .initial = true},
               [](const Tag &t) { return jsonOf(t.enabled); }};
}

// What an edit shows after the name and the EPC, in the order of its body.
ui::FormSpec<Tag> editForm()
{
    std::vector<ui::Dropdown::Choice> choices;
    // Value and label are the same string: the user sees the state exactly as it is stored in the
    // tag.
    for (const QString &s : TagFormDialog::states())
        choices.push_back({s, s});
    // Key and getter must name the same property. If they disagreed, a field would show one value
    // of the tag and stand for another in the request.
    return {{
        Def{{.caption = QStringLiteral("State"), .key = "state", .kind = Field::Kind::choice, .choices = choices},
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
    static const QStringList all{
        QStringLiteral("NEW"),     QStringLiteral("SLEEP"),   QStringLiteral("STANDBY"),  QStringLiteral("READY"),
        QStringLiteral("ARMED"),   QStringLiteral("BAP_MODE"), QStringLiteral("LOGGING"), QStringLiteral("FINISHED"),
        QStringLiteral("INVALID"), QStringLiteral("ALERT")};
    return all;
}

// Bases are initialised before members, so has_value() is read before the tag is moved into _tag.
// Swapping in a read of the parameter after that point would see a moved-from value.
TagFormDialog::TagFormDialog(QWidget *parent, std::optional<Tag> tag)
    : ui::FormDialog(parent, QStringLiteral("tag"), tag.has_value()), _tag(std::move(tag))
{
    setObjectName(QStringLiteral("tagFormDialog"));
    setMaxFormHeight(640);
    describe(identityForm(), _tag);
    // The edit form ends here, without template box, precheck or body builder. The id is copied
    // into the submit function, which then needs nothing from the dialog.
    if (_tag) {
        describe(editForm(), _tag);
        const QString id = _tag->id;
        setSubmit([id](ApiClient api, QString org, Json body) { return api.updateTag(org, id, body); });
        return;
    }

    // The template: a spinner while loading, the failure, the note that
    // none exist, or the choice.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("templateBox"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The four parts share one column, and a hidden widget takes no room in a layout, so the box
    // is only as high as the part on show.
    _templateLoading = new QWidget;
    _templateLoading->setObjectName(QStringLiteral("templateLoading"));
    auto *loadingRow = new QHBoxLayout(_templateLoading);
    loadingRow->setContentsMargins(0, 6, 0, 6);
    loadingRow->setSpacing(10);
    loadingRow->addWidget(new ui::Spinner(16, 2));
    loadingRow->addWidget(new ui::TextLabel(QStringLiteral("Loading templates\u2026"), appFont(13), Role::textSecondary), 1);
    column->addWidget(_templateLoading);
    _templateError = new ui::TextLabel({}, appFont(13), QColor::fromRgba(brand::red));
    _templateError->setObjectName(QStringLiteral("templateError"));
    _templateError->setWordWrap(true);
    column->addWidget(_templateError);
    _templateEmpty = new ui::TextLabel(QStringLiteral("No tag templates exist. Create one first."), appFont(13),
                                       Role::textSecondary);
    _templateEmpty->setObjectName(QStringLiteral("templateEmpty"));
    _templateEmpty->setWordWrap(true);
    column->addWidget(_templateEmpty);
    // An empty id is ignored, so it cannot wipe out the template chosen before.
    _templateChoice = ui::_dropdown({}, {}, [this](const QString &id) {
        if (!id.isEmpty())
            _templateId = id;
    });
    _templateChoice->setObjectName(QStringLiteral("templateField"));
    column->addWidget(_templateChoice);
    // Added between the two describe() calls to place the template after the EPC and before the
    // switch.
    addField(QStringLiteral("Template"), box);
    describe(ui::FormSpec<Tag>{{enabledToggle()}}, _tag);

    // The template box is a bare widget, not a described field with a key, so the body has to take
    // its value from _templateId.
    setBodyBuilder([this] { return _createBody(); });
    // The organisation is checked first, then the template; the first failure gives the message,
    // and nullopt lets the submit go on.
    setPrecheck([this]() -> std::optional<QString> {
        if (!ui::kit::currentOrganisation())
            return ui::kNoOrganisationText;
        if (!_templateId)
            return QStringLiteral("A tag template is required.");
        return std::nullopt;
    });
    setSubmit([](ApiClient api, QString org, Json body) { return api.createTag(org, body); });
    _refreshTemplates();
}

void TagFormDialog::showEvent(QShowEvent *event)
{
    ui::FormDialog::showEvent(event);
    // A dialog can be shown more than once; the flag keeps a second show from loading again and
    // resetting the user's choice to the first template.
    if (!_tag && !_templatesAsked) {
        _templatesAsked = true;
        // After the first frame, so the dialog is drawn before it asks.
        QTimer::singleShot(0, this, [this] { _loadTemplates(); });
    }
}

void TagFormDialog::_loadTemplates()
{
    if (_tag)
        return;
    _templates.start([](ApiClient api, QString org) { return api.tagTemplates(org, 200); },
                     [this](QList<TagTemplate> &list) {
                         // The first template is chosen in advance, so the form can be sent
                         // without touching the dropdown. An empty list leaves no choice, which
                         // the precheck then refuses. The optional is spelled out because both
                         // branches need a common type.
                         _templateId = list.isEmpty() ? std::nullopt : std::optional<QString>(list.first().id);
                     });
}

void TagFormDialog::_refreshTemplates()
{
    // The edit form has no template box to update.
    if (!_templateChoice)
        return;
    const bool loading = _templates.loading();
    const std::optional<QString> &error = _templates.error();
    const QList<TagTemplate> &list = _templates.get();
    // The conditions exclude each other, so one part shows at a time: loading wins over an error,
    // an error over the list. Loaded without error and with no templates shows the note; with
    // three templates it shows the dropdown.
    _templateLoading->setVisible(loading);
    _templateError->setVisible(!loading && error.has_value());
    _templateError->setText(error.value_or(QString()));
    _templateEmpty->setVisible(!loading && !error && list.isEmpty());
    _templateChoice->setVisible(!loading && !error && !list.isEmpty());
    // While loading or after a failure the hidden dropdown keeps its old choices.
    if (!loading && !error) {
        std::vector<ui::Dropdown::Choice> choices;
        for (const TagTemplate &t : list)
            choices.push_back({t.id, t.name});
        _templateChoice->setChoices(choices, _templateId.value_or(QString()));
    }
    // The parts differ in height, so the dialog is measured again after each switch.
    fitToContent();
}

Json TagFormDialog::_createBody() const
{
    auto textOf = [this](const char *key) {
        // The cast gives null for a missing control or one of another type, and the text is then
        // empty.
        auto *field = qobject_cast<QLineEdit *>(control(key));
        return field ? field->text().trimmed() : QString();
    };
    auto *enabled = qobject_cast<ui::Switch *>(control("enabled"));
    Json body = Json::object();
    body["name"] = textOf("name");
    body["epcid"] = textOf("epcid");
    body["tag_template_id"] = _templateId ? Json(*_templateId) : Json();
    // Without a switch the tag counts as enabled, the same default as in enabledToggle().
    body["enabled"] = enabled ? enabled->isChecked() : true;
    return body;
}

} // namespace ruvo
