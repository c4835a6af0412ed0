#pragma once
// The passport records ("/admin/dpp/records"): the Digital Product Passport
// records of the selected organisation, each shown by its GS1 SKU over its
// description and its figures (CO₂e, repairability); created and edited in
// the record dialog, deleted one at a time or as a selection.

#include "widgets/list_screen.h"

namespace ruvo {

class DppRecordsScreen : public ui::ListScreen<DppRecord> {
    Q_OBJECT
public:
    explicit DppRecordsScreen(QWidget *parent = nullptr);

    // "CO₂e 12.0 kg  •  Repairability 7/10", each part only when its value
    // is present (0 counts); empty when neither is.
    static QString figuresLine(const DppRecord &record);
    static ui::RowSpec _row(const DppRecord &record);
};

} // namespace ruvo
