#pragma once
// The database browser ("/admin/data-browser"): the server's tables in a
// drop-down and the raw rows of the chosen one in a table that scrolls both
// ways, 50 rows a page with "Load more", optionally only the rows of the
// selected organisation. It only reads.
//
// Each choice of table and each flip of "Current org only" begins a new
// list (ui::PagedLoader): a page still on its way for the earlier choice is
// dropped when it arrives, and "Load more" always continues the table,
// filter and organisation of the list it extends. An organisation chosen
// in the shell counts from the next first page.
//
// A table of very many columns shows the first ui::JsonTableModel::
// kMaxColumns and says how many there are; a long cell shows its start.

#include "widgets/paged_loader.h"
#include "widgets/screen_kit.h"

#include <QStringList>
#include <optional>

namespace ruvo {

namespace ui {
class Dropdown;
class JsonTable;
class JsonTableModel;
class Switch;
} // namespace ui

class DataBrowserScreen : public ui::Screen {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    // One page as the table takes it.
    struct Page {
        QStringList columns; // given by the page, else the keys of its first row that has any
        QList<Json> rows;    // the objects of the page, in its order; other elements dropped
    };

    explicit DataBrowserScreen(QWidget *parent = nullptr);

    // Reads a page: a bare array of rows, or an object with "rows" (else
    // "data") and optionally "columns". Throws when the rows are not a list.
    static Page _parse(const Json &page);

    void _loadTables();
    void _loadRows();
    void _loadMore() { _rows.loadMore(); }
    // The selected organisation when "Current org only" is on.
    std::optional<QString> _orgFilter() const;

    const std::optional<QString> &selectedTable() const { return _selected; }
    const ui::PagedLoader<Json> &rows() const { return _rows; }
    ui::JsonTableModel *tableModel() const { return _model; }
    ui::JsonTable *table() const { return _table; }

private:
    void _refresh();
    void _select(const QString &table);
    void _syncChoices();
    // Takes a page's rows; the first page of a list, or a page of a list
    // that has no columns yet, also gives the columns.
    QList<Json> _take(const Json &answer, bool first);

    ui::Loader<QStringList> _tables;
    std::optional<QString> _selected;
    bool _currentOrgOnly = false;
    ui::PagedLoader<Json> _rows;

    ui::ContentStack *_controls = nullptr;
    ui::Dropdown *_dropdown = nullptr;
    ui::Switch *_orgSwitch = nullptr;
    ui::ContentStack *_rowsArea = nullptr;
    ui::JsonTableModel *_model = nullptr;
    ui::JsonTable *_table = nullptr;
    ui::TextLabel *_columnsNote = nullptr; // what the table leaves out
};

} // namespace ruvo
