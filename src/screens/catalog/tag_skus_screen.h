#pragma once
// The GS1 SKU catalog ("/catalog/skus"): the SKUs of the selected
// organisation in one card of rows, created and edited in the SKU dialog,
// deleted one at a time or as a selection (one request after another).
//
// The dialog sends on an edit only what changed: a new value, a new label,
// or null for a label the user emptied (so the stored label is cleared,
// never kept behind a "saved").

#include "widgets/list_screen.h"

namespace ruvo {

namespace ui {
class FormDialog;
}

class TagSkusScreen : public ui::ListScreen<TagSku> {
    Q_OBJECT
public:
    explicit TagSkusScreen(QWidget *parent = nullptr);

    const QList<TagSku> &skus() const { return records(); }
    // A SKU as a row: the QR icon, the value (monospace) over its label,
    // "DEFAULT" for the default one, then "Edit" and "Delete".
    static ui::RowSpec _row(const TagSku &sku);
    // The create (no SKU) or edit dialog.
    static ui::FormDialog *skuFormDialog(QWidget *parent, std::optional<TagSku> sku);
};

} // namespace ruvo
