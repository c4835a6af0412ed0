/*
 * Defines the manufacturer and representative lists on top of the generic list screen. Each
 * constructor hands the base its words, server calls and dialog as callbacks, and both build their
 * rows through partyRow(), which in turn gets its second line from partySubtitle(). A change to
 * either helper therefore shows in both lists.
 */
#include "screens/passports/parties_screen.h"

#include "screens/passports/party_dialog.h"
#include "theme/app_theme.h"
#include "widgets/looks.h"

namespace ruvo {

// Collecting the usable parts before joining keeps the bullet strictly between two texts: an
// e-mail with an absent or empty website gives the e-mail alone, and with neither the result is an
// empty string.
QString partySubtitle(const OptText &email, const OptText &website)
{
    QStringList parts;
    for (const OptText &part : {email, website})
        if (part && !part->isEmpty())
            parts << *part;
    return parts.join(QStringLiteral("  \u2022  "));
}

// Takes the fields common to both parties, so a Manufacturer and a Representative can each be
// passed directly. A default party gets a second cell for its badge; other rows have one cell.
ui::RowSpec partyRow(const PartyFields &party, const QString &icon)
{
    ui::Cell name = ui::Cell::textCell(party.name, partySubtitle(party.email, party.website));
    name.tint = Role::text;
    name.icon = icon;
    std::vector<ui::Cell> cells{name};
    if (party.isDefault)
        cells.push_back(ui::defaultBadgeCell());
    return ui::RowSpec{.cells = cells, .actions = {ui::editAction(), ui::deleteAction()}};
}

// The callbacks capture nothing and get the client, organisation and id as arguments, so they hold
// no state of this screen.
ManufacturersScreen::ManufacturersScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("manufacturer(s)"),
              .createLabel = QStringLiteral("New manufacturer"),
              .emptyText = QStringLiteral("No manufacturers"),
              .deleteTitle = QStringLiteral("Delete manufacturer"),
              .subject = [](const Manufacturer &m) { return m.name; },
              .list = [](ApiClient api, QString org) { return api.manufacturers(org); },
              .remove = [](ApiClient api, QString org, QString id) { return api.deleteManufacturer(org, id); },
              .form = [](QWidget *parent, std::optional<Manufacturer> m) -> QDialog * {
                  // An empty optional opens the dialog for a new manufacturer, a filled one for
                  // editing it.
                  return new ManufacturerFormDialog(parent, std::move(m));
              },
              .row = [](const Manufacturer &m) { return partyRow(m, QStringLiteral("factory")); },
          },
          parent)
{
    setObjectName(QStringLiteral("manufacturersScreen"));
}

// Mirrors the manufacturers' description entry by entry; a behaviour added to one list usually
// belongs in the other as well.
RepresentativesScreen::RepresentativesScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("representative(s)"),
              .createLabel = QStringLiteral("New representative"),
              .emptyText = QStringLiteral("No representatives"),
              .deleteTitle = QStringLiteral("Delete representative"),
              .subject = [](const Representative &r) { return r.name; },
              .list = [](ApiClient api, QString org) { return api.representatives(org); },
              .remove = [](ApiClient api, QString org, QString id) { return api.deleteRepresentative(org, id); },
              .form = [](QWidget *parent, std::optional<Representative> r) -> QDialog * {
                  // As with manufacturers, whether the optional is filled decides between editing
                  // and creating.
                  return new RepresentativeFormDialog(parent, std::move(r));
              },
              .row = [](const Representative &r) { return partyRow(r, QStringLiteral("contact_mail")); },
          },
          parent)
{
    setObjectName(QStringLiteral("representativesScreen"));
}

} // namespace ruvo

#include "moc_parties_screen.cpp"
