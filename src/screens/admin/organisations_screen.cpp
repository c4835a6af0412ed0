/*
 * Fits the generic list screen to organisations. The constructor hands ListScreen a table of texts
 * and callbacks for listing, deleting, editing and drawing a record, and then calls _refresh() for
 * the first display. The list and remove callbacks leave their organisation argument unnamed, as
 * the screen has no organisation scope.
 */
#include "screens/admin/organisations_screen.h"

#include "screens/admin/organisation_form_dialog.h"
#include "theme/app_theme.h"

namespace ruvo {

namespace {

// Both measured and drawn in _row(), so the column width always belongs to the text shown.
const QString kDpp = QStringLiteral("DPP");

} // namespace

ui::RowSpec OrganisationsScreen::_row(const Organisation &o)
{
    // Only the test trims: a description of blanks gives no second line, while " Depot " is shown
    // with its blanks.
    const QString description = o.description.value_or(QString());
    ui::Cell name = ui::Cell::textCell(o.name, description.trimmed().isEmpty() ? QString() : description);
    name.icon = QStringLiteral("business");
    name.secondaryFont = appFont(12);
    // The badge keeps its column when absent, so the actions line up.
    const int badge = ui::StatusBadge::sizeFor(kDpp).width();
    ui::Cell dpp = o.dppHost.value_or(QString()).isEmpty() ? ui::Cell::spacer(badge)
                                                           : ui::Cell::badge(kDpp, QColor::fromRgba(brand::accent), 0);
    // Set after the choice, so that badge and spacer get the same weight and width.
    dpp.weight = 0;
    dpp.fixed = badge;
    return ui::RowSpec{.cells = {name, dpp}, .actions = {ui::editAction(), ui::deleteAction()}};
}

OrganisationsScreen::OrganisationsScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("organisation(s)"),
              .createLabel = QStringLiteral("New organisation"),
              .emptyText = QStringLiteral("No organisations"),
              .deleteTitle = QStringLiteral("Delete organisation"),
              .subject = [](const Organisation &o) { return o.name; },
              .orgScoped = false,
              .rule = ui::LoadRule::plain,
              .list = [](ApiClient api, QString) { return api.organisations(); },
              .remove = [](ApiClient api, QString, QString id) { return api.deleteOrganisation(id); },
              .form = [](QWidget *parent, std::optional<Organisation> organisation) -> QDialog * {
                  // The optional decides the dialog's mode: empty opens it for a create, a record
                  // for an edit.
                  return new OrganisationFormDialog(parent, std::move(organisation));
              },
              .row = &OrganisationsScreen::_row,
          },
          parent)
{
    setObjectName(QStringLiteral("organisationsScreen"));
    _refresh();
}

} // namespace ruvo

#include "moc_organisations_screen.cpp"
