/*
 * Shows an organisation's tag categories on the shared `ListScreen`, which receives the texts, the
 * requests and the row drawing as one description. This class adds a toolbar field that creates a
 * category and a dialog that renames one. Both send their request through `act()` and end in
 * `_load()`, so the rows show what the server stored rather than what was typed.
 */
#include "screens/catalog/tag_categories_screen.h"

#include "theme/app_theme.h"
#include "widgets/looks.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kRename = QStringLiteral("rename");

} // namespace

// ---- the rename dialog ----

RenameCategoryDialog::RenameCategoryDialog(QWidget *parent, const QString &name)
    : ui::FormDialog(parent, QStringLiteral("category"), false, 400)
{
    setObjectName(QStringLiteral("renameCategoryDialog"));
    setTitle(QStringLiteral("Rename category"));
    setCreateLabel(QStringLiteral("Save"));
    setClosesOnOutsideClick(true);
    submitButton()->setObjectName(QStringLiteral("saveButton"));
    cancelButton()->setObjectName(QStringLiteral("cancelButton"));
    // The key "name" ties three places together: `field()` finds the control by it, and
    // `_rename()` reads the answer under it.
    const ui::FormSpec<> form{{ui::Field{.caption = {}, .key = "name", .hint = QStringLiteral("Category name"), .initial = Json(name)}}};
    describe(form);
    // `field()` looks the control up, so it works only after `describe()` has been given the form.
    field()->setObjectName(QStringLiteral("renameField"));
    ui::nameField(field(), QStringLiteral("Category name"));
}

QLineEdit *RenameCategoryDialog::field() const { return ui::lineEdit(control("name")); }

// ---- the screen ----

ui::RowSpec TagCategoriesScreen::_row(const TagCategory &c)
{
    ui::Cell name = ui::Cell::textCell(c.name);
    name.font = appFont(14, 500);
    name.tint = Role::text;
    name.weight = 4;
    std::vector<ui::Cell> cells{name};
    // A category that is not the default gets a spacer, so each row has two cells.
    cells.push_back(c.isDefault ? ui::defaultBadgeCell(12) : ui::Cell::spacer(0));
    // The label icon leads the row; in select mode the check box takes its place.
    return ui::RowSpec{.cells = cells,
                       .actions = {ui::RowAction{kRename, QStringLiteral("edit"), QStringLiteral("Rename")},
                                   ui::deleteAction()},
                       .lead = QStringLiteral("label")};
}

TagCategoriesScreen::TagCategoriesScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("category(ies)"),
              .createLabel = QStringLiteral("Add"),
              .emptyText = QStringLiteral("No categories"),
              .deleteTitle = QStringLiteral("Delete category"),
              .subject = [](const TagCategory &c) { return c.name; },
              .list = [](ApiClient api, QString org) { return api.tagCategories(org); },
              .remove = [](ApiClient api, QString org, QString id) { return api.deleteTagCategory(org, id); },
              .row = &TagCategoriesScreen::_row,
          },
          parent)
{
    setObjectName(QStringLiteral("tagCategoriesScreen"));
    // The toolbar has no count: the new-name field takes its place and the
    // free width.
    ui::TextField *newName = ui::textField(QStringLiteral("New category name\u2026"));
    newName->setObjectName(QStringLiteral("newCategoryName"));
    newName->setLeadingIcon(QStringLiteral("label"));
    ui::nameField(newName, QStringLiteral("New category name"));
    _newName = newName;
    connect(_newName, &QLineEdit::returnPressed, this, [this] { _create(); });
    setToolbarLead(_newName, true);
    if (ui::Button *add = createButton())
        add->setPadding(18, 14);
    // Tab walks the toolbar from its field, then the rows.
    QWidget *chain[] = {_newName,
                        findChild<QWidget *>(QStringLiteral("bulkDeleteButton")),
                        findChild<QWidget *>(QStringLiteral("cancelSelectButton")),
                        findChild<QWidget *>(QStringLiteral("selectButton")),
                        createButton(),
                        list()};
    for (size_t i = 1; i < std::size(chain); ++i)
        if (chain[i - 1] && chain[i])
            setTabOrder(chain[i - 1], chain[i]);
    // Comes last, once `_newName` and the tab order are in place; while the base constructor ran,
    // virtual calls could not yet reach the overrides of this class.
    _refresh();
}

void TagCategoriesScreen::_create()
{
    // One create at a time, by "Add" or by Enter.
    if (_creating)
        return;
    const QString name = ui::lineValue(_newName->text());
    // An empty name or no current organisation sends nothing and leaves the field as it is.
    if (name.isEmpty() || !currentOrgId())
        return;
    act([name](ApiClient api, QString org) { return api.createTagCategory(org, name); },
        {.busy = &_creating},
        [this, name](TagCategory) {
            // Text typed while the request ran is the user's next entry:
            // only the name that was sent is cleared.
            if (ui::lineValue(_newName->text()) == name)
                _newName->clear();
            _load();
        });
}

void TagCategoriesScreen::_rename(const TagCategory &category)
{
    // Id and name are copied because the answer comes later, when the list may have been reloaded
    // and the reference may no longer be valid.
    const QString id = category.id;
    const QString current = category.name;
    openDialog(new RenameCategoryDialog(this, current), [this, id, current](Json answer) {
        // An answer without a text under "name" becomes an empty name and is dropped below like an
        // unchanged one.
        const Json &typed = read::firstPresent(answer, "name");
        const QString name = typed.is_string() ? jsonString(typed) : QString();
        // Letter case counts: "pallets" renames "Pallets".
        if (name.isEmpty() || name == current)
            return;
        act([id, name](ApiClient api, QString org) { return api.updateTagCategory(org, id, name); }, {},
            [this](TagCategory) { _load(); });
    });
}

void TagCategoriesScreen::_open(const TagCategory &category)
{
    // A row opens nothing: a tap only toggles it in select mode.
    if (rowsSelecting())
        toggleSelected(category.id);
}

// Handles the rename alone and ignores other ids; the delete request is given to the base as
// `.remove`.
void TagCategoriesScreen::onRowAction(const QString &action, const TagCategory &category)
{
    if (action == kRename)
        _rename(category);
}

void TagCategoriesScreen::redrawAround()
{
    // The field is created in the constructor body, so a redraw before that has nothing to update.
    if (!_newName)
        return;
    // Select mode locks the field, but a running create does not: the user can type the next name
    // meanwhile, which is why `_create()` compares before clearing. Only "Add" is held back by
    // `_creating`.
    _newName->setEnabled(!_selectMode);
    if (ui::Button *add = createButton()) {
        add->setBusy(_creating);
        add->setEnabled(!_creating);
    }
}

} // namespace ruvo

#include "moc_tag_categories_screen.cpp"
