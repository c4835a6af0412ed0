/*
 * Supplies the generic list screen with what is particular to passport templates: its words, the
 * list and delete calls, the edit dialog and the row layout. The base class receives these as
 * callbacks in one description, so the constructor adds nothing but an object name.
 */
#include "screens/passports/dpp_templates_screen.h"

#include "screens/passports/dpp_template_dialog.h"
#include "theme/app_theme.h"
#include "widgets/looks.h"

namespace ruvo {

// Builds a row of two cells, or three for a default template, with edit and delete actions.
ui::RowSpec PassportTemplatesScreen::_row(const PassportTemplate &tpl)
{
    ui::Cell name = ui::Cell::textCell(tpl.name);
    name.tint = Role::text;
    name.icon = QStringLiteral("style");
    ui::Cell swatches;
    swatches.kind = ui::Cell::Kind::text;
    // Either entry may be none; both are passed on so that the second colour keeps its position
    // when the first does not parse.
    swatches.swatches = {parseHexColor(tpl.primaryColor), parseHexColor(tpl.accentColor)};
    // The width is reserved for two swatches whether or not they parse.
    swatches.fixed = ui::Cell::swatchesWidth(2);
    std::vector<ui::Cell> cells{name, swatches};
    if (tpl.isDefault)
        cells.push_back(ui::defaultBadgeCell());
    return ui::RowSpec{.cells = cells, .actions = {ui::editAction(), ui::deleteAction()}};
}

PassportTemplatesScreen::PassportTemplatesScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("template(s)"),
              .bulkNoun = QStringLiteral("passport template(s)"),
              .createLabel = QStringLiteral("New template"),
              .emptyText = QStringLiteral("No passport templates"),
              .deleteTitle = QStringLiteral("Delete passport template"),
              .subject = [](const PassportTemplate &t) { return t.name; },
              .list = [](ApiClient api, QString org) { return api.passportTemplates(org); },
              .remove = [](ApiClient api, QString org, QString id) { return api.deletePassportTemplate(org, id); },
              .form = [](QWidget *parent, std::optional<PassportTemplate> t) -> QDialog * {
                  // The optional is handed on as it is: the dialog creates when it is empty and
                  // edits when it holds a template.
                  return new PassportTemplateFormDialog(parent, std::move(t));
              },
              .row = &PassportTemplatesScreen::_row,
          },
          parent)
{
    setObjectName(QStringLiteral("passportTemplatesScreen"));
}

} // namespace ruvo

#include "moc_dpp_templates_screen.cpp"
