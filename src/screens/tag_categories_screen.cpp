/*
 * Lists the tag categories of an organisation and lets the user add, rename and delete them.
 * ListScreen runs the list through the functions handed to its constructor; this class adds the
 * row layout, the new-name field in the toolbar and the rename dialog. A create or a rename goes
 * through act(), and its callback loads the list again instead of patching a row. The _creating
 * flag ties the parts together: _create() uses it as a guard and redrawAround() shows it on the
 * "Add" button.
 */
#include "screens/tag_categories_screen.h"

#include "theme/app_theme.h"
#include "widgets/looks.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Both _row(), which offers the action, and onRowAction(), which answers it, use this id, so they
// cannot drift apart.
const QString kRename = QStringLiteral("rename");

} // namespace

// ---- the rename dialog ----

RenameCategoryDialog::RenameCategoryDialog(QWidget *parent, const QString &name) : ui::AppDialog(parent)
{
    setObjectName(QStringLiteral("renameCategoryDialog"));
    setClosesOnOutsideClick(true);
    setFixedWidth(400);
    QVBoxLayout *column = contentLayout();
    column->setSpacing(0);
    ui::TextLabel *title = titleLabel(QStringLiteral("Rename category"), 18);
    title->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title);
    column->addSpacing(16);
    _field = ui::textField(QStringLiteral("Category name"), name);
    _field->setObjectName(QStringLiteral("renameField"));
    ui::nameField(_field, QStringLiteral("Category name"));
    column->addWidget(_field);
    column->addSpacing(20);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = new ui::Button(QStringLiteral("Cancel"), ui::Button::Kind::text, Role::textSecondary);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *save = new ui::Button(QStringLiteral("Save"), ui::Button::Kind::filled);
    save->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // The button and Enter in the field share _save(), so both give the same answer.
    connect(save, &QAbstractButton::clicked, this, [this] { _save(); });
    connect(_field, &QLineEdit::returnPressed, this, [this] { _save(); });
    setTabOrder(_field, cancel);
    setTabOrder(cancel, save);
    // Focused at once, the caret after the name.
    QTimer::singleShot(0, _field, [field = _field] { field->setFocus(Qt::OtherFocusReason); });
}

// Closes with the trimmed text even when it is empty or unchanged; _rename() decides whether the
// answer is worth a request. " Pallets " is answered as "Pallets".
void RenameCategoryDialog::_save()
{
    closeWith(Json(_field->text().trimmed()));
}

// ---- the screen ----

ui::RowSpec TagCategoriesScreen::_row(const TagCategory &c)
{
    ui::Cell name = ui::Cell::textCell(c.name);
    name.font = appFont(14, 500);
    name.tint = Role::text;
    name.icon = QStringLiteral("label");
    name.iconTint = Role::textSecondary;
    name.iconSize = 18;
    name.weight = 4;
    std::vector<ui::Cell> cells{name};
    // A category that is not the default gets an empty cell in place of the badge, so each row has
    // the same two cells.
    cells.push_back(c.isDefault ? ui::defaultBadgeCell(12) : ui::Cell::spacer(0));
    return ui::RowSpec{.cells = cells,
                       .actions = {ui::RowAction{kRename, QStringLiteral("edit"), QStringLiteral("Rename")},
                                   ui::deleteAction()}};
}

// The base is constructed before this class's own members, so what it receives depends on none of
// them: the lambdas capture nothing and _row is static.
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
    // findChild() gives null for a name it does not find, so the object names must match those the
    // toolbar uses. A missing widget drops both pairs it belongs to; the other pairs are still
    // linked.
    for (size_t i = 1; i < std::size(chain); ++i)
        if (chain[i - 1] && chain[i])
            setTabOrder(chain[i - 1], chain[i]);
    // Last, so that the first refresh finds the field and the tab order in place.
    _refresh();
}

void TagCategoriesScreen::_create()
{
    // One create at a time, by "Add" or by Enter.
    if (_creating)
        return;
    // A blank name or no current organisation ends the call without a message, and the field keeps
    // its text.
    const QString name = _newName->text().trimmed();
    if (name.isEmpty() || !currentOrgId())
        return;
    // The name is copied into both lambdas because the request outlives this call. Send "Pallets"
    // and type "Crates" meanwhile: the texts differ, so "Crates" stays. Had the field still held
    // "Pallets", it would be cleared.
    act([name](ApiClient api, QString org) { return api.createTagCategory(org, name); },
        {.busy = &_creating},
        [this, name](TagCategory) {
            // Text typed while the request ran is the user's next entry:
            // only the name that was sent is cleared.
            if (_newName->text().trimmed() == name)
                _newName->clear();
            _load();
        });
}

void TagCategoriesScreen::_rename(const TagCategory &category)
{
    // Copies, because the dialog answers later and the row's category may have been replaced by a
    // reload by then.
    const QString id = category.id;
    const QString current = category.name;
    openDialog(new RenameCategoryDialog(this, current), [this, id, current](Json answer) {
        // An answer that is not a string counts as an empty name and so changes nothing.
        const QString name = answer.is_string() ? jsonString(answer) : QString();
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

void TagCategoriesScreen::onRowAction(const QString &action, const TagCategory &category)
{
    if (action == kRename)
        _rename(category);
}

void TagCategoriesScreen::redrawAround()
{
    if (!_newName)
        return;
    // Select mode turns the field off, but a running create does not: the user may type the next
    // name meanwhile, which is why _create() compares before it clears.
    _newName->setEnabled(!_selectMode);
    if (ui::Button *add = createButton()) {
        add->setBusy(_creating);
        add->setEnabled(!_creating);
    }
}

} // namespace ruvo
