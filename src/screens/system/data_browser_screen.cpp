/*
 * Builds the table browser and carries server answers into its widgets. Showing the screen loads
 * the table names, which _syncChoices turns into drop-down entries; picking one stores it in
 * _selected and starts a page list, whose answers pass through _take and _parse on their way to
 * the table model. _refresh derives what is visible from the two loaders, _selected and the model.
 * Both loaders hold it as a callback, and handlers that change _selected or the switch call it
 * themselves after the change.
 */
#include "screens/system/data_browser_screen.h"
#include "screens/system/system_hub.h"

#include "core/errors.h"
#include "core/readers.h"
#include "theme/app_theme.h"
#include "widgets/form_dialog.h"
#include "widgets/json_table.h"
#include "widgets/list_controls.h"
#include "widgets/page_title_row.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QListView>
#include <QVBoxLayout>

namespace ruvo {


// Finds the array of rows first, then the column names, and falls back on the rows' own keys for
// the names. For example {"data": [{"id": 1}, 7]} gives the column "id" and one row, since 7 is no
// object. A page that is neither array nor object gives an empty Page without throwing.
DataBrowserScreen::Page DataBrowserScreen::_parse(const Json &page)
{
    Page out;
    // Points into page rather than copying the array, and stays null when the page has no rows to
    // offer.
    const Json *rows = nullptr;
    if (page.is_array()) {
        rows = &page;
    } else if (page.is_object()) {
        const Json &given = read::firstPresent(page, "rows", "data");
        if (!given.is_null()) {
            // Only a value that is present and not a list is an error; missing or null rows pass
            // as an empty page.
            if (!given.is_array())
                throw TypeError(QStringLiteral("The server sent table rows that are not a list"));
            rows = &given;
        }
        const Json &columns = member(page, "columns");
        if (columns.is_array()) {
            for (const Json &c : columns)
                out.columns.append(read::textForm(c));
        }
    }
    if (rows) {
        for (const Json &row : *rows) {
            if (row.is_object())
                out.rows.append(row);
        }
    }
    // Also reached when the page sent an empty "columns" list, not just when it sent none.
    if (out.columns.isEmpty()) {
        // A first row that is an empty object names nothing: the next
        // one that has keys does.
        for (const Json &row : out.rows) {
            if (row.empty())
                continue;
            // One row settles the names: [{}, {"a": 1}, {"a": 2, "b": 3}] gives only "a", and "b"
            // gets no column.
            for (const auto &[key, value] : row.items())
                out.columns.append(QString::fromStdString(key));
            break;
        }
    }
    return out;
}

// Both loaders receive _refresh before any widget exists, and _refresh uses _controls and
// _rowsArea without a null check. So no load may start until the body has built them.
DataBrowserScreen::DataBrowserScreen(QWidget *parent)
    : ui::Screen(parent), _tables(this, [this] { _refresh(); }, ui::LoadRule::availability),
      _rows(this, [this] { _refresh(); }, kPageSize, ui::LoadRule::availability)
{
    setObjectName(QStringLiteral("dataBrowserScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *header = new ui::PageTitleRow(QStringLiteral("Data Browser"));
    header->setBackToHub(systemHub());
    column->addWidget(header);

    // The table drop-down, then the organisation switch with its label.
    auto *controlRow = new QWidget;
    auto *controls = new QHBoxLayout(controlRow);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(16);
    // The drop-down reports through activated, which Qt emits for a user's pick and not for
    // setCurrentIndex, so refilling the entries never starts a load. Picking the current table
    // again does emit it and fetches the rows afresh.
    _dropdown = new ui::Dropdown;
    _dropdown->setObjectName(QStringLiteral("tableDropdown"));
    _dropdown->setPlaceholderText(QStringLiteral("Select a table"));
    ui::nameField(_dropdown, QStringLiteral("Table"));
    if (auto *menu = qobject_cast<QListView *>(_dropdown->view()))
        menu->setTextElideMode(Qt::ElideRight);
    // By value: an entry shows only the start of a long name.
    connect(_dropdown, &QComboBox::activated, this,
            [this](int index) { _select(_dropdown->itemData(index).toString()); });
    controls->addWidget(_dropdown, 1);
    auto *switchBox = new QHBoxLayout;
    switchBox->setSpacing(8);
    _orgSwitch = new ui::Switch;
    _orgSwitch->setObjectName(QStringLiteral("currentOrgSwitch"));
    _orgSwitch->setAccessibleName(QStringLiteral("Current org only"));
    // The flag has to be stored before _loadRows, which reads it through _orgFilter. With no table
    // chosen the flag just waits for the first choice.
    connect(_orgSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        _currentOrgOnly = on;
        _refresh();
        if (_selected)
            _loadRows();
    });
    switchBox->addWidget(_orgSwitch);
    switchBox->addWidget(new ui::TextLabel(QStringLiteral("Current org only"), appFont(13), Role::textSecondary));
    controls->addLayout(switchBox);
    _controls = new ui::ContentStack(controlRow);
    _controls->setObjectName(QStringLiteral("controls"));
    _controls->setStateHeights({.loading = 56, .error = 120, .empty = 80});
    column->addWidget(_controls);

    // The rows: one card holding the table, "Load more" under it.
    _model = new ui::JsonTableModel(this);
    _table = new ui::JsonTable(_model);
    _table->setObjectName(QStringLiteral("rowsTable"));
    _table->setAccessibleName(QStringLiteral("Rows"));
    // Only the rows reach the model by way of the loader; the columns are set separately, in
    // _take.
    _rows.attachModel(_model);
    auto *card = new ui::VisionCard(nullptr, QMargins(12, 12, 12, 12));
    card->setObjectName(QStringLiteral("rowsCard"));
    _columnsNote = new ui::TextLabel({}, appFont(12), Role::textMuted);
    _columnsNote->setObjectName(QStringLiteral("columnsNote"));
    _columnsNote->setContentsMargins(ui::JsonTable::kCellPadding, 0, 0, 8);
    _columnsNote->hide();
    card->contentLayout()->addWidget(_columnsNote);
    card->contentLayout()->addWidget(_table, 1);
    auto *rowsPage = new QWidget;
    auto *rowsColumn = new QVBoxLayout(rowsPage);
    rowsColumn->setContentsMargins(0, 0, 0, 4);
    rowsColumn->setSpacing(0);
    rowsColumn->addWidget(card, 1);
    ui::LoadMoreButton *more = _rows.loadMoreButton();
    more->setObjectName(QStringLiteral("loadMoreRows"));
    rowsColumn->addWidget(more);
    _rowsArea = new ui::ContentStack(rowsPage);
    _rowsArea->setObjectName(QStringLiteral("rowsArea"));
    column->addWidget(_rowsArea, 1);

    // The request waits for the screen to be shown, while the _refresh below gives both areas
    // their first state at once, the row area asking for a table.
    loadWhenShown([this] { _loadTables(); });
    _refresh();
}

// Nullopt stands for no filter. It results when the switch is off, and also when it is on but
// currentOrgId() holds no organisation.
std::optional<QString> DataBrowserScreen::_orgFilter() const
{
    return _currentOrgOnly ? currentOrgId() : std::nullopt;
}

// Serves as both the first load and the retry of the control area. The drop-down is refilled only
// when an answer arrives.
void DataBrowserScreen::_loadTables()
{
    _tables.start([](ApiClient api) { return api.dataBrowserTables(); }, [this](QStringList &) { _syncChoices(); });
}

// _selected comes first because both calls read it: _refresh leaves the "Select a table" message
// only once it is set, and _loadRows returns early without it.
void DataBrowserScreen::_select(const QString &table)
{
    _selected = table;
    _refresh();
    _loadRows();
}

void DataBrowserScreen::_loadRows()
{
    // The capture below dereferences _selected, which must not happen while it is empty.
    if (!_selected)
        return;
    // The table and the filter of this list, read now: its further pages
    // ask for the same.
    _rows.start([table = *_selected, org = _orgFilter()](ApiClient api, int offset) {
        return api.dataBrowserRows(table, offset, org);
    }, [this](Json answer, bool first) { return _take(answer, first); });
}

// Parsing comes before any change to the model, so a page that makes _parse throw leaves the shown
// columns as they were. If the first page is empty and names no columns, the next page that has
// some supplies them.
QList<Json> DataBrowserScreen::_take(const Json &answer, bool first)
{
    Page page = _parse(answer);
    // A further page naming other columns keeps the ones shown.
    if (first || _model->columns().isEmpty())
        _model->setColumns(page.columns);
    // A member of a local is not moved by a plain return, so without std::move the whole list
    // would be copied.
    return std::move(page.rows);
}

void DataBrowserScreen::_syncChoices()
{
    std::vector<ui::Dropdown::Choice> choices;
    choices.reserve(size_t(_tables.get().size()));
    for (const QString &name : _tables.get())
        choices.push_back({name, name});
    // Refilling changes the current index more than once; the blocker keeps the drop-down's
    // signals quiet until this function returns.
    const QSignalBlocker quiet(_dropdown);
    _dropdown->setEntries(choices, -1);
    // setEntries has dropped the selection, so it is looked up again by value. findData gives -1
    // for a name that is not in the new list, which selects no entry.
    _dropdown->setCurrentIndex(_selected ? _dropdown->findData(*_selected) : -1);
}

// Only reads state and never starts a load itself, so it can be called after any change; the retry
// lambdas it hands out do the loading.
void DataBrowserScreen::_refresh()
{
    _controls->set(_tables.view(_tables.get().isEmpty(), QStringLiteral("No tables"), [this] { _loadTables(); }));
    if (!_selected) {
        _rowsArea->set({.empty = true, .emptyMessage = QStringLiteral("Select a table to browse its rows")});
        return;
    }
    _rowsArea->set(_rows.view(QStringLiteral("No rows"), [this] { _loadRows(); }));
    // The model can keep fewer columns than it was given. If it kept 200 of 1500, the note would
    // read "Showing the first 200 of 1,500 columns."
    const qsizetype given = _model->givenColumns();
    const bool cut = given > _model->columns().size();
    if (cut) {
        // A fixed locale groups digits with commas whatever the system's settings, in keeping with
        // the English text around them.
        static const QLocale us(QLocale::English, QLocale::UnitedStates);
        _columnsNote->setText(QStringLiteral("Showing the first %1 of %2 columns.")
                                  .arg(us.toString(qlonglong(_model->columns().size())),
                                       us.toString(qlonglong(given))));
    }
    _columnsNote->setVisible(cut);
}

} // namespace ruvo

#include "moc_data_browser_screen.cpp"
