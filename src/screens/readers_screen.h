#pragma once
// The reader list ("/readers"): the RFID readers of the selected
// organisation as a grid of cards (the default) or as a table, both over one
// model and one selection; a reader opens its detail screen, the reader
// dialog creates and edits, and readers are deleted one at a time or as a
// selection, one request after another.

#include "widgets/record_grid.h"
#include "widgets/record_list.h"
#include "widgets/screen_kit.h"

class QStackedWidget;

namespace ruvo {

namespace ui {
class PullToRefresh;
}

class ReadersScreen : public ui::Screen {
    Q_OBJECT
public:
    enum class View { cards, list };
    static constexpr int kLimit = 200;

    explicit ReadersScreen(QWidget *parent = nullptr);

    View view() const { return _view; }
    const ui::Selection &selection() const { return _selected; }
    bool selectMode() const { return _selectMode; }
    bool deleting() const { return _deleting; }
    const QList<Reader> &readers() const { return _readers.get().items; }
    ui::RecordGrid *grid() const { return _grid; }
    ui::RecordList *table() const { return _table; }
    ui::ListHeader *header() const { return _header; }
    ui::PullToRefresh *gridPull() const { return _gridPull; }

    void _load();
    void _setView(View view);
    void _toggleSelect(const QString &id);
    void _toggleSelectAll();
    void _clearSelection();
    bool _allSelected() const;
    bool _cardsSelecting() const;
    void _deleteReader(const Reader &reader);
    void _bulkDelete();
    void _openForm(std::optional<Reader> reader = std::nullopt);
    void _open(const Reader &reader);

    // The online badge of cards, rows and the detail screen's header:
    // "ONLINE" in green, else "OFFLINE" in textMuted.
    static QString onlineLabel(const Reader &reader);
    static ui::Tint onlineTint(const Reader &reader);
    // "Mar 7 14:05": the month, day and 24-hour time of a last contact.
    static QString seenText(const QDateTime &moment);
    // A reader as a row of the table and as a card of the grid.
    static ui::RowSpec _row(const Reader &reader);
    static ui::CardSpec _card(const Reader &reader);

protected:
    void actionStateChanged() override { _refresh(); }

private:
    void _refresh();
    QWidget *_toolbar();
    QWidget *_viewToggle();

    View _view = View::cards;
    bool _selectMode = false;
    ui::Selection _selected;
    bool _deleting = false;

    ui::RecordListModel<Reader> *_model;
    ui::TextLabel *_count;
    ui::TextLabel *_selectedCount;
    ui::Button *_deleteSelected;
    ui::Button *_clear;
    ui::Button *_select;
    QAbstractButton *_cardsButton;
    QAbstractButton *_listButton;
    ui::ContentStack *_body;
    QStackedWidget *_views;
    ui::RecordGrid *_grid;
    ui::ListHeader *_header;
    ui::RecordList *_table;
    ui::PullToRefresh *_gridPull;
    ui::PullToRefresh *_tablePull;
    ui::Loader<Paginated<Reader>> _readers;
};

} // namespace ruvo
