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
// compared exactly, numbers by value), an emptied field or "— None —" as
// null, also an empty object. Saving never waits for the parties.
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

    // The score: blank passes; else a whole number (read::parseWhole, as
    // the body reads it), "Whole number 0–10" otherwise (a fraction,
    // letters, past 64 bits), "Must be between 0 and 10" outside 0..10.
    static std::optional<QString> _repairabilityValidator(const std::optional<QString> &text);
    static std::optional<QString> gs1SkuRequired(const std::optional<QString> &text);

    const std::optional<DppRecord> &record() const { return _record; }

private:
    std::optional<DppRecord> _record;
};

} // namespace ruvo
