/*
 * Describes the SKU list to the list screen base: fetching, deleting, drawing and editing a record
 * are handed over as functions in the constructor. skuFormDialog serves both create and edit from
 * one form; which API call it submits is settled when the dialog is made, by whether a SKU was
 * given. textIn then turns the dialog's JSON body into the arguments of that call.
 */
#include "screens/catalog/tag_skus_screen.h"

#include "theme/app_theme.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/looks.h"

namespace ruvo {

namespace {

std::optional<QString> valueRequired(const std::optional<QString> &text)
{
    if (text.value_or(QString()).trimmed().isEmpty())
        return QStringLiteral("Value is required");
    return std::nullopt;
}

ui::FormSpec<TagSku> skuForm()
{
    return {{
        ui::FieldDef<TagSku>{{.caption = QStringLiteral("SKU value"),
                              .key = "value",
                              .hint = QStringLiteral("GS1 SKU string"),
                              .validate = valueRequired},
                             [](const TagSku &s) { return ui::jsonOf(s.value); }},
        ui::FieldDef<TagSku>{{.caption = QStringLiteral("Label"),
                              .key = "label",
                              .hint = QStringLiteral("Human-readable label (optional)")},
                             [](const TagSku &s) { return ui::jsonOf(s.label); }},
    }};
}

// A missing key and a null both come back as no value, so a caller that must tell them apart has
// to test contains() itself, as the edit below does for the label.
std::optional<QString> textIn(const Json &body, const char *key)
{
    if (!body.contains(key) || !body[key].is_string())
        return std::nullopt;
    return jsonString(body[key]);
}

} // namespace

ui::FormDialog *TagSkusScreen::skuFormDialog(QWidget *parent, std::optional<TagSku> sku)
{
    auto *dialog = new ui::FormDialog(parent, QStringLiteral("SKU"), sku.has_value(), 440);
    dialog->describe(skuForm(), sku);
    if (sku) {
        // The id is copied into the closure because sku is gone once this function returns, before
        // the form is sent.
        dialog->setSubmit([id = sku->id](ApiClient api, QString org, Json body) {
            // The body holds what changed; a label the user emptied is null.
            std::optional<OptText> label;
            // Three cases in two nested optionals: an untouched label leaves the outer one empty;
            // a null label sets the outer one around an empty inner one; the label "Box" sets
            // both. Without the contains() test a label left alone could not be told from one to
            // be cleared.
            if (body.contains("label"))
                label = textIn(body, "label");
            return api.updateTagSku(org, id, textIn(body, "value"), label);
        });
    } else {
        dialog->setSubmit([](ApiClient api, QString org, Json body) {
            return api.createTagSku(org, textIn(body, "value").value_or(QString()), textIn(body, "label"));
        });
    }
    return dialog;
}

ui::RowSpec TagSkusScreen::_row(const TagSku &s)
{
    ui::Cell value = ui::Cell::textCell(s.value, s.label.value_or(QString()), 1);
    value.font = appMonoFont(14, 500);
    std::vector<ui::Cell> cells{value};
    if (s.isDefault)
        cells.push_back(ui::defaultBadgeCell());
    return ui::RowSpec{.cells = std::move(cells),
                       .actions = {ui::editAction(), ui::deleteAction()},
                       .lead = QStringLiteral("qr_code")};
}

TagSkusScreen::TagSkusScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("SKU(s)"),
              .createLabel = QStringLiteral("New SKU"),
              .emptyText = QStringLiteral("No SKUs"),
              .deleteTitle = QStringLiteral("Delete SKU"),
              .subject = [](const TagSku &s) { return s.value; },
              .list = [](ApiClient api, QString org) { return api.tagSkus(org); },
              .remove = [](ApiClient api, QString org, QString id) { return api.deleteTagSku(org, id); },
              .bulk = ui::BulkDelete::eachInTurn,
              .form = [](QWidget *parent, std::optional<TagSku> sku) -> QDialog * {
                  return skuFormDialog(parent, std::move(sku));
              },
              .row = &TagSkusScreen::_row,
          },
          parent)
{
    setObjectName(QStringLiteral("tagSkusScreen"));
}

} // namespace ruvo

#include "moc_tag_skus_screen.cpp"
