#pragma once
// The passport record dialog: creates a record of the selected
// organisation or edits one. GS1 SKU (required, at most 255 characters),
// description, manufacturer and representative (chosen from the
// organisation's parties, which the dialog loads once when it opens), CO₂e
// in kg, repairability score (0 to 10), CO₂e methodology and repairability
// notes.
//
// A create sends the GS1 SKU and what is filled; an edit sends, in the
// body's order, each key whose value differs from the stored one (texts
// compared exactly, numbers by value) among those the user edited, an
// emptied field or "— None —" as null, also an empty object: a field left
// alone is never sent, whatever it holds (a 300-character SKU, a note with
// CR LF line breaks). Saving never waits for the parties.
//
// A stored manufacturer or representative that the loaded list lacks (or
// any, when the lists failed) stays shown as an extra, selected entry and
// is sent only when the user picks another choice, so saving a note never
// wipes the link.

#include "models/models.h"
#include "widgets/form_dialog.h"

#include <optional>

namespace ruvo {

class DppRecordFormDialog : public ui::FormDialog {
    Q_OBJECT
public:
    DppRecordFormDialog(QWidget *parent, std::optional<DppRecord> record);

    // The score: blank passes; else decimal digits with an optional sign
    // (read::parseInt, as the body reads it) from 0 to 10. "Must be between
    // 0 and 10" for a whole number outside 0..10, or written otherwise
    // ("0x0A"); "Whole number 0–10" for anything else (a fraction, letters,
    // past 64 bits).
    static std::optional<QString> _repairabilityValidator(const std::optional<QString> &text);
    static std::optional<QString> gs1SkuRequired(const std::optional<QString> &text);

    const std::optional<DppRecord> &record() const { return _record; }

private:
    std::optional<DppRecord> _record;
};

} // namespace ruvo
