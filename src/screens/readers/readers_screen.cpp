/*
 * Fills in the kit's list screen for readers. The constructor hands the base a bundle of texts and
 * callbacks, through which it loads and deletes readers, opens the form and describes a reader as
 * a table row or as a card. Those descriptions are static and depend on the reader alone. What
 * remains here is the table's header and tints and the step to the detail page.
 */
#include "screens/readers/readers_screen.h"

#include "screens/readers/reader_form_dialog.h"
#include "theme/app_theme.h"
#include "widgets/error_texts.h"
#include "widgets/looks.h"

namespace ruvo {

namespace {


} // namespace

// The cells must keep the order and the weights 3, 2, 2, 3, 3 of the columns set in the
// constructor, or the values no longer stand under their captions.
ui::RowSpec ReadersScreen::_row(const Reader &r)
{
    auto cell = [](QString text, int weight, ui::Tint tint) {
        ui::Cell c = ui::Cell::textCell(std::move(text), {}, weight);
        c.tint = tint;
        return c;
    };
    ui::Cell name = cell(r.name, 3, Role::textStrong);
    name.maxLines = 2;
    ui::Cell model = cell(r.deviceModel, 2, Role::textSecondary);
    model.font = appFont(14);
    model.maxLines = 2;
    const ui::StatusLook online = ui::onlineLook(r);
    ui::Cell state = ui::Cell::badge(online.label, online.tint.color(), 2);
    ui::Cell mac = cell(r.macAddress.value_or(ui::kDash), 3, Role::text);
    mac.font = appMonoFont(13);
    // The optional is dereferenced only after the test; a reader without a last contact reads
    // "Never".
    ui::Cell seen = cell(r.mqttLastSeen ? seenText(*r.mqttLastSeen) : QStringLiteral("Never"), 3,
                         Role::textSecondary);
    seen.font = appFont(13);
    return ui::RowSpec{.cells = {name, model, state, mac, seen}, .actions = {ui::editAction(), ui::deleteAction()}};
}

// Shows the role, which the table leaves out. A missing MAC address and an empty role both become
// a dash, so the card keeps its three lines whatever the reader lacks.
ui::CardSpec ReadersScreen::_card(const Reader &r)
{
    const ui::StatusLook online = ui::onlineLook(r);
    return ui::CardSpec{
        .icon = QStringLiteral("sensors"),
        .title = r.name,
        .subtitle = r.deviceModel,
        .badge = online.label,
        .badgeTint = online.tint,
        .lines = {{QStringLiteral("lan"), r.macAddress.value_or(ui::kDash)},
                  {QStringLiteral("badge"), r.role.isEmpty() ? ui::kDash : r.role},
                  {QStringLiteral("schedule"), r.mqttLastSeen ? QStringLiteral("Seen ") + seenText(*r.mqttLastSeen)
                                                              : QStringLiteral("Never seen")}},
        .actions = {ui::editAction(), ui::deleteAction()},
    };
}

QString ReadersScreen::seenText(const QDateTime &moment)
{
    return ui::formatLocal(moment, QStringLiteral("MMM d HH:mm"));
}

// The callbacks capture nothing, so they can be built before the base and this object exist. One
// load asks for at most kLimit readers.
ReadersScreen::ReadersScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("reader(s)"),
              .createLabel = QStringLiteral("New reader"),
              .emptyText = QStringLiteral("No readers configured"),
              .deleteTitle = QStringLiteral("Delete reader"),
              .subject = [](const Reader &r) { return r.name; },
              .list = [](ApiClient api, QString org) { return api.readers(org, kLimit); },
              // Not organisation-scoped on the server; without an
              // organisation selected the screen deletes nothing.
              .remove = [](ApiClient api, QString, QString id) { return api.deleteReader(id); },
              .form = [](QWidget *parent, std::optional<Reader> reader) -> QDialog * {
                  return new ReaderFormDialog(parent, std::move(reader));
              },
              .row = &ReadersScreen::_row,
              .card = &ReadersScreen::_card,
              .viewSwitch = true,
              .select = ui::SelectStyle::ticks,
          },
          parent)
{
    setObjectName(QStringLiteral("readersScreen"));
    constexpr int kTrailing = 80;
    // Caption and weight of each column; a change here needs the same change in _row.
    ui::ListHeader *header = setColumns({{QStringLiteral("Name"), 3},
                                         {QStringLiteral("Model"), 2},
                                         {QStringLiteral("State"), 2},
                                         {QStringLiteral("MAC"), 3},
                                         {QStringLiteral("Last seen"), 3}},
                                        kTrailing);
    header->setCaptionTint(Role::textMuted);
    // The table's rows: card-size actions, ticked rows tinted with the
    // accent at 10 %, the pointer's tint fading over 200 ms.
    list()->setActionSide(ui::RecordGrid::kActionSide);
    QColor ticked = QColor::fromRgba(brand::accent);
    ticked.setAlphaF(0.10f);
    list()->setRowTints({.hoverAlpha = 0.5, .selected = ticked, .fadeMs = 200});
    // Comes last, once the header and the row tints are in place.
    _refresh();
}

// The reader travels with the location, so the detail page can start from the list's copy, which
// is as old as the last load.
void ReadersScreen::_open(const Reader &reader)
{
    _push(ui::locationWithId(QStringLiteral("/readers/"), reader.id), reader);
}

} // namespace ruvo

#include "moc_readers_screen.cpp"
