#include "screens/passports/dpp_records_screen.h"

#include "screens/passports/dpp_record_dialog.h"
#include "theme/app_theme.h"

namespace ruvo {

namespace {
const QString kRecordSeparator = QStringLiteral("  \u2022  ");
} // namespace

QString DppRecordsScreen::figuresLine(const DppRecord &record)
{
    QStringList parts;
    if (record.co2eKg)
        parts << QStringLiteral("CO\u2082e ") + ui::numberText(*record.co2eKg) + QStringLiteral(" kg");
    if (record.repairabilityScore)
        parts << QStringLiteral("Repairability ") + QString::number(*record.repairabilityScore) + QStringLiteral("/10");
    return parts.join(kRecordSeparator);
}

ui::RowSpec DppRecordsScreen::_row(const DppRecord &record)
{
    // The description as stored (a blank one is a blank line), then the
    // figures; an absent or empty line leaves no gap.
    QStringList lines;
    if (record.productDescription && !record.productDescription->isEmpty())
        lines << *record.productDescription;
    const QString figures = figuresLine(record);
    if (!figures.isEmpty())
        lines << figures;
    ui::Cell cell = ui::Cell::textCell(record.gs1Sku, lines.value(0));
    cell.third = lines.value(1);
    cell.font = appMonoFont(14, 500);
    cell.tint = Role::text;
    // The document icon leads the row; in select mode the check box takes its place.
    return ui::RowSpec{.cells = {cell},
                       .actions = {ui::editAction(), ui::deleteAction()},
                       .lead = QStringLiteral("description")};
}

DppRecordsScreen::DppRecordsScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("record(s)"),
              .bulkNoun = QStringLiteral("DPP record(s)"),
              .createLabel = QStringLiteral("New record"),
              .emptyText = QStringLiteral("No DPP records"),
              .deleteTitle = QStringLiteral("Delete DPP record"),
              .subject = [](const DppRecord &r) { return r.gs1Sku; },
              .list = [](ApiClient api, QString org) { return api.dppRecords(org); },
              .remove = [](ApiClient api, QString org, QString id) { return api.deleteDppRecord(org, id); },
              .form = [](QWidget *parent, std::optional<DppRecord> record) -> QDialog * {
                  return new DppRecordFormDialog(parent, std::move(record));
              },
              .row = &DppRecordsScreen::_row,
          },
          parent)
{
    setObjectName(QStringLiteral("dppRecordsScreen"));
    // A row with a description and a figures line is taller than one
    // without: each as tall as its lines, 14 above and below.
    list()->setGrowingRows(14);
}

} // namespace ruvo

#include "moc_dpp_records_screen.cpp"
