#pragma once
// The tag categories of the selected organisation ("/catalog/categories"):
// a list without count whose toolbar holds the field that creates a
// category by name ("Add" or Enter, no dialog); a row is renamed in a small
// dialog and deleted one at a time or as a selection. A row tap does
// nothing outside select mode.

#include "widgets/form_dialog.h"
#include "widgets/list_screen.h"

class QLineEdit;

namespace ruvo {

class TagCategoriesScreen : public ui::ListScreen<TagCategory> {
    Q_OBJECT
public:
    explicit TagCategoriesScreen(QWidget *parent = nullptr);

    static ui::RowSpec _row(const TagCategory &category);
    bool creating() const { return _creating; }
    QLineEdit *newNameField() const { return _newName; }

    // Creates a category from the new-name field.
    void _create() override;
    // Asks for a new name and saves it.
    void _rename(const TagCategory &category);

protected:
    void _open(const TagCategory &category) override;
    void onRowAction(const QString &action, const TagCategory &category) override;
    void redrawAround() override;

private:
    QLineEdit *_newName = nullptr;
    bool _creating = false;
};

// The rename dialog: one field holding the name; "Save" (or Enter) closes
// with {"name": the field's text trimmed} ({} when blank), "Cancel", Escape
// or a click outside with no answer. It only collects: the screen sends.
class RenameCategoryDialog : public ui::FormDialog {
    Q_OBJECT
public:
    RenameCategoryDialog(QWidget *parent, const QString &name);
    QLineEdit *field() const;
};

} // namespace ruvo
