/*
 * Describes the passport record form as a table and leaves the running of it to FormDialog. Each
 * entry joins a field's caption, body key and checks with a function that reads the stored value
 * from a record. The constructor passes the table and the record to describe, fixes the order of
 * the body's keys, loads the two party lists and picks the update or the create call. The two
 * validators are static and depend on nothing but the text.
 */
#include "screens/passports/dpp_record_dialog.h"

#include "core/readers.h"
#include "widgets/error_texts.h"

namespace ruvo {

namespace {

using ui::Field;
using ui::jsonOf;
using RecordDef = ui::FieldDef<DppRecord>;


// The member pointer lets one helper serve all the optional texts: the reader it builds takes that
// member from whichever record it is given. Captions are read as UTF-8 because some hold a
// subscript two.
RecordDef recordText(const char *caption, const char *key, OptText DppRecord::*member, int lines = 1)
{
    return RecordDef{{.caption = QString::fromUtf8(caption), .key = key, .hint = ui::kDash, .lines = lines},
               [member](const DppRecord &r) { return jsonOf(r.*member); }};
}

// Captions are read as Latin-1 here, so one with characters beyond that set needs fromUtf8 as in
// recordText.
RecordDef party(const char *caption, const char *key, OptText DppRecord::*member)
{
    return RecordDef{{.caption = QString::fromLatin1(caption), .key = key, .kind = Field::Kind::choice,
                .none = ui::kNoneChoice},
               [member](const DppRecord &r) { return jsonOf(r.*member); }};
}

// This is the order on screen, with the CO₂e figure and the score as a pair; the order in the body
// is set apart by setKeyOrder. A new field needs its key in both places.
ui::FormSpec<DppRecord> recordForm()
{
    return {{
        RecordDef{{.caption = QStringLiteral("GS1 SKU"), .key = "gs1_sku",
             .validate = &DppRecordFormDialog::gs1SkuRequired, .onCreate = ui::Send::always, .maxLength = 255},
            [](const DppRecord &r) { return jsonOf(r.gs1Sku); }},
        recordText("Product description", "product_description", &DppRecord::productDescription, 2),
        party("Manufacturer", "product_manufacturer_id", &DppRecord::productManufacturerId),
        party("Representative", "product_representative_id", &DppRecord::productRepresentativeId),
        ui::FieldPair<DppRecord>{
            RecordDef{{.caption = QStringLiteral("CO\u2082e (kg)"), .key = "co2e_kg", .hint = ui::kDash,
                 .kind = Field::Kind::number, .validate = ui::_optionalNumber, .clearable = true},
                [](const DppRecord &r) { return jsonOf(r.co2eKg); }},
            RecordDef{{.caption = QStringLiteral("Repairability (0\u201310)"), .key = "repairability_score", .hint = ui::kDash,
                 .kind = Field::Kind::whole, .validate = &DppRecordFormDialog::_repairabilityValidator,
                 .whole = {.hex = false}, .clearable = true},
                [](const DppRecord &r) { return jsonOf(r.repairabilityScore); }}},
        recordText("CO\u2082e methodology", "co2e_methodology", &DppRecord::co2eMethodology),
        recordText("Repairability notes", "repairability_notes", &DppRecord::repairabilityNotes, 2),
    }};
}

} // namespace

std::optional<QString> DppRecordFormDialog::gs1SkuRequired(const std::optional<QString> &text)
{
    // Absent text and text of blanks alone both fail: "  " is refused, " A1 " passes.
    if (text && !text->trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("GS1 SKU is required");
}

std::optional<QString> DppRecordFormDialog::_repairabilityValidator(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // The narrow reading decides what is accepted; the wider one below only chooses the message.
    // "7" passes, "-1" and "11" are read but fail the range, and "7.5" is not read as a whole
    // number.
    const OptInt score = read::parseInt(*text);
    if (!score) {
        // A whole number in another notation ("0x0A") is still a number,
        // just not one of the scores "0" to "10" that are accepted.
        if (read::parseWhole(*text))
            return QStringLiteral("Must be between 0 and 10");
        return QStringLiteral("Whole number 0\u201310");
    }
    if (*score < 0 || *score > 10)
        return QStringLiteral("Must be between 0 and 10");
    return std::nullopt;
}

// The base is initialised first, so has_value is asked before the record is moved into _record.
// From there on only _record may be used.
DppRecordFormDialog::DppRecordFormDialog(QWidget *parent, std::optional<DppRecord> record)
    : ui::FormDialog(parent, QStringLiteral("DPP record"), record.has_value()), _record(std::move(record))
{
    setObjectName(QStringLiteral("dppRecordFormDialog"));
    setCreateLabel(QStringLiteral("Create record"));
    describe(recordForm(), _record);
    // The keys must match those in recordForm. The methodology comes before the score here, unlike
    // on screen.
    setKeyOrder({"gs1_sku", "product_description", "product_manufacturer_id", "product_representative_id",
                 "co2e_kg", "co2e_methodology", "repairability_score", "repairability_notes"});
    // Manufacturers, then representatives: once, when the dialog opens.
    loadChoices({
        ui::choicesFrom("product_manufacturer_id", [](ApiClient api, QString org) { return api.manufacturers(org); },
                        [](const Manufacturer &m) { return ui::Dropdown::Choice{m.id, m.name}; }),
        ui::choicesFrom("product_representative_id",
                        [](ApiClient api, QString org) { return api.representatives(org); },
                        [](const Representative &r) { return ui::Dropdown::Choice{r.id, r.name}; }),
    });
    // Whether a record was given decides the call for the dialog's whole life. The id is copied
    // into the callback, which then needs nothing from the dialog.
    if (_record) {
        const QString id = _record->id;
        setSubmit([id](ApiClient api, QString org, Json body) { return api.updateDppRecord(org, id, body); });
    } else {
        setSubmit([](ApiClient api, QString org, Json body) { return api.createDppRecord(org, body); });
    }
}

} // namespace ruvo

#include "moc_dpp_record_dialog.cpp"
