#pragma once
// The list screen: a toolbar (the count, the create button), a select mode
// with a bulk delete, and one list section (widgets/list_section.h) of the
// records of the selected organisation (or of the server), whose rows edit
// and delete (its "delete" command), with the create or edit dialog. A
// screen gives its parameters and its row; the base does the rest:
//
//   class TagSkusScreen : public ui::ListScreen<TagSku> {
//   public:
//       TagSkusScreen() : ListScreen({
//           .noun = "SKU(s)", .createLabel = "New SKU", .emptyText = "No SKUs",
//           .deleteTitle = "Delete SKU",
//           .subject = [](const TagSku &s) { return s.value; },
//           .list = [](ApiClient api, QString org) { return api.tagSkus(org); },
//           .remove = [](ApiClient api, QString org, QString id) { return api.deleteTagSku(org, id); },
//           .form = [](QWidget *parent, std::optional<TagSku> sku) { return new SkuFormDialog(parent, sku); },
//           .row = [](const TagSku &s) { return ui::RowSpec{...}; }}) {}
//   };
//
// The rules it keeps for every screen: the load runs when first shown and
// on every change of organisation (or once, for server-wide lists); the
// newest load wins; a reload prunes the selection to the listed ids; a
// change of organisation clears it and ends select mode at once (before
// the new load ends, whether it fails or still runs); "Retry" and a load
// without an organisation keep the records and the selection; the count
// is that of the last successful load, also while an error shows; a
// delete asks first, then reloads; a failure of an action goes to the
// snack bar by the action error rule.
//
// Presentation: rows in one card by default. With `card`, records show as
// cards of a ui::RecordGrid, pulled past the top to reload; with
// `viewSwitch` too, a switch in the toolbar ("Card grid" / "List view")
// shows the same records as the table of rows (one model, one selection):
//
//   .card = [](const TagTemplate &t) { return ui::CardSpec{...}; },
//   .viewSwitch = true, .select = ui::SelectStyle::ticks

#include "api/api_client.h"
#include "widgets/list_section.h"
#include "widgets/record_grid.h"
#include "widgets/record_list.h"
#include "widgets/screen_kit.h"
#include "widgets/server_text.h"

#include <QLabel>
#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace ruvo::ui {

class PullToRefresh;

// How records are picked for a bulk delete.
enum class SelectStyle {
    // "Select" turns select mode on: rows and cards show check boxes and a
    // tap toggles. Meanwhile the toolbar shows "<k> selected", "Delete"
    // (off while nothing is picked) and "Cancel", without "Select" and the
    // create button.
    mode,
    // Ticks at hand: table rows always carry a check box under a
    // select-all box, and a tap opens; cards show check boxes after
    // "Select" or while anything is ticked. A selection shows "<k>
    // selected", "Delete selected" and "Clear"; "Select" stays (on the
    // card grid) until the first tick; the create button always shows.
    ticks,
};

// The view of a list with both presentations.
enum class ListView { cards, table };

// The plural a count's noun stands for, capitalised: "SKU(s)" gives
// "SKUs", "category(ies)" "Categories".
QString pluralName(const QString &noun);

// How a bulk delete is sent.
enum class BulkDelete {
    eachInTurn, // one delete per record, one after another; failures counted
    oneRequest, // one request for the whole selection
};

// The widgets and state every list screen shares; the typed part is
// ListScreen<T>.
class ListScreenBase : public Screen {
    Q_OBJECT
public:
    explicit ListScreenBase(QWidget *parent = nullptr);

    // The table of rows (also the list of a rows-only screen).
    RecordList *list() const { return _list; }
    // The card grid (null without cards).
    RecordGrid *grid() const { return _grid; }
    ListHeader *header() const { return _header; }
    ContentStack *body() const { return _body; }
    const Selection &selection() const { return _selection; }
    bool selectMode() const { return _selectMode; }
    bool bulkBusy() const { return _bulkBusy; }
    ListView view() const { return _view; }
    void setView(ListView view);
    PullToRefresh *gridPull() const { return _gridPull; }
    PullToRefresh *tablePull() const { return _tablePull; }
    // The rows whose request runs (one at a time unless the screen sets
    // Rule::many); shown by the table and the grid.
    BusyRows *busyRows() const { return _busyRows; }

    // The selection controls.
    void toggleSelected(const QString &id);
    // All records when one is unticked, else none (the select-all box).
    void toggleSelectAll();
    bool allSelected() const;
    // Select mode off and the selection emptied ("Cancel", "Clear").
    void endSelection();

protected:
    struct Presentation {
        QString listName;
        QString createLabel;
        bool cards = false;
        bool viewSwitch = false;
        SelectStyle select = SelectStyle::mode;
    };
    // The untyped part of the config: the load's scope and the deletes.
    struct Deletes {
        QString noun;
        QString bulkNoun;
        QString deleteTail;
        QString bulkDeleteTail;
        bool orgScoped = true;
        BulkDelete bulk = BulkDelete::eachInTurn;
        std::function<QCoro::Task<void>(ApiClient, QString, QString)> remove;
        std::function<QCoro::Task<void>(ApiClient, QString, QStringList)> removeAll;
    };
    // Builds the page around the section (and its model); call once from
    // the constructor.
    void build(ListSectionBase *section, RecordModelBase *model, const Presentation &presentation,
               Deletes deletes);
    // Loads on every change of organisation (or once when first shown, for
    // server-wide lists); last in the constructor.
    void followScope();
    // Opens a create or edit dialog; the list loads again after a save.
    void openForm(QDialog *dialog);
    // The delete command's request of a server-wide list.
    static std::function<QCoro::Task<void>(ApiClient, QString, Json)>
    serverWideRemove(std::function<QCoro::Task<void>(ApiClient, QString, QString)> remove);
    // Replaces the count at the left of the toolbar (e.g. a search field);
    // with `fill` it takes the toolbar's free width.
    void setToolbarLead(QWidget *lead, bool fill = false);
    // The create button (null without one), for a screen that shows its
    // own busy state on it.
    Button *createButton() const { return _createButton; }
    // A row between the toolbar and the list (chips, selectors).
    void addAboveList(QWidget *row);
    // A row under the list, shown in every state.
    void setFooter(QWidget *footer);
    // Column captions above the rows, with the rows' trailing width.
    ListHeader *setColumns(std::vector<Column> columns, int trailing);

    void setSelectMode(bool on);
    // Cards show check boxes and a tap toggles them.
    bool cardsSelecting() const;
    // A row tap toggles (select mode of the mode style).
    bool rowsSelecting() const { return _selectStyle == SelectStyle::mode && _selectMode; }
    // The id of a row of the model.
    virtual QString idAt(int row) const = 0;
    // The organisation changed: the selection ends at once, then the load.
    void organisationChanged();

    // Hooks of the typed part.
    virtual void _load() = 0;
    // Asks, deletes the selection, reloads.
    virtual void _bulkDelete();
    virtual void _create() = 0;
    // A tap on a row or card that does not toggle it.
    virtual void openRow(int row) = 0;
    // A row action that no section command answers ("edit" too).
    virtual void rowAction(int row, const QString &action) = 0;
    virtual int recordCount() const = 0;
    virtual QString countText() const = 0;
    // Redraws what a screen adds around the list (chips, a footer), after
    // the toolbar was brought in line.
    virtual void redrawAround() {}

    // Brings every control in line with the state.
    void _refresh();
    void actionStateChanged() override { _refresh(); }
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

    Selection _selection;
    bool _selectMode = false;
    bool _bulkBusy = false;
    // The next load reads another list (the organisation changed).
    bool _anotherList = false;

private:
    QWidget *_viewToggle();
    void chainTabsLater();
    bool _chainPending = false;

    Deletes _deletes;
    SelectStyle _selectStyle = SelectStyle::mode;
    ListView _view = ListView::table;
    BusyRows *_busyRows = nullptr;
    QHBoxLayout *_toolbar;
    QWidget *_lead = nullptr;
    TextLabel *_count;
    Button *_selectButton;
    Button *_createButton = nullptr;
    TextLabel *_selectedCount;
    Button *_deleteButton;
    Button *_cancelButton;
    QVBoxLayout *_column;
    ListSectionBase *_section = nullptr;
    QVBoxLayout *_card;
    ListHeader *_header = nullptr;
    RecordList *_list = nullptr;
    RecordGrid *_grid = nullptr;
    QAbstractButton *_cardsButton = nullptr;
    QAbstractButton *_listButton = nullptr;
    PullToRefresh *_gridPull = nullptr;
    PullToRefresh *_tablePull = nullptr;
    ContentStack *_body = nullptr;
    QWidget *_footer = nullptr;
};

template <typename T, typename Result = QList<T>> struct ListConfig {
    QString noun;                  // "SKU(s)": the count and the bulk texts
    // What assistive technology calls the list and the grid ("Tag
    // templates"); by default the noun's plural ("SKUs").
    QString listName = {};
    QString bulkNoun = {};         // the bulk sentence's noun when it differs
    QString createLabel = {};      // "New SKU"; empty: no create button
    QString emptyText = QStringLiteral("Nothing here yet");
    QString deleteTitle = {};      // "Delete SKU"
    // The text quoted in the single delete's sentence.
    std::function<QString(const T &)> subject = {};
    // The sentences after the quoted subject and after the bulk count.
    QString deleteTail = QStringLiteral("? This cannot be undone.");
    bool orgScoped = true;
    LoadRule rule = LoadRule::plain;
    // The load; org is empty for server-wide lists.
    std::function<QCoro::Task<Result>(ApiClient, QString)> list = {};
    std::function<QCoro::Task<void>(ApiClient, QString, QString)> remove = {};
    BulkDelete bulk = BulkDelete::eachInTurn;
    std::function<QCoro::Task<void>(ApiClient, QString, QStringList)> removeAll = {};
    // The create or edit dialog, given the record to edit or none.
    std::function<QDialog *(QWidget *, std::optional<T>)> form = {};
    std::function<RowSpec(const T &)> row = {};
    std::function<QString(const T &)> id = [](const T &r) { return r.id; };
    // The bulk sentence after its count when it differs from deleteTail
    // ("? They will be moved to the trash.").
    QString bulkDeleteTail = {};
    // Cards instead of rows: the card of each record in a RecordGrid.
    std::function<CardSpec(const T &)> card = {};
    // With cards: the switch to the table of rows, and back.
    bool viewSwitch = false;
    SelectStyle select = SelectStyle::mode;
};

namespace kit {
struct BulkOutcome {
    int failures = 0;
    bool refused = false; // a 403 among them
};
bool isRefusal(std::exception_ptr failure);
// Deletes the ids one after another; a failure never stops the loop.
template <typename Remove>
QCoro::Task<BulkOutcome> removeEach(ApiClient client, QString org, QStringList ids, Remove remove)
{
    BulkOutcome out;
    for (const QString &id : ids) {
        try {
            auto task = remove(client, org, id);
            co_await std::move(task);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (isCancelled(failure))
                std::rethrow_exception(failure); // the screen is gone
            ++out.failures;
            out.refused = out.refused || isRefusal(failure);
        }
    }
    co_return out;
}
} // namespace kit

template <typename T, typename Result = QList<T>> class ListScreen : public ListScreenBase {
public:
    using Config = ListConfig<T, Result>;

    explicit ListScreen(Config config, QWidget *parent = nullptr)
        : ListScreenBase(parent), _config(std::move(config)),
          _section(new ListSection<T, Result>(
              this, {.row = _config.row ? _config.row : [](const T &) { return RowSpec{}; },
                     .id = _config.id,
                     .emptyText = _config.emptyText,
                     .rule = _config.rule}))
    {
        if (_config.card)
            model()->setCardDescribe(_config.card);
        build(_section, model(),
              {.listName = _config.listName.isEmpty() ? pluralName(_config.noun) : _config.listName,
               .createLabel = _config.createLabel,
               .cards = bool(_config.card),
               .viewSwitch = _config.viewSwitch,
               .select = _config.select},
              {.noun = _config.noun,
               .bulkNoun = _config.bulkNoun,
               .deleteTail = _config.deleteTail,
               .bulkDeleteTail = _config.bulkDeleteTail,
               .orgScoped = _config.orgScoped,
               .bulk = _config.bulk,
               .remove = _config.remove,
               .removeAll = _config.removeAll});
        // The records shown: the loaded ones as the screen filters and sorts them.
        _section->setShown([this](const QList<T> &) { return visibleRecords(); });
        if (_config.remove) {
            RowCommand<T> del{.action = QStringLiteral("delete"),
                              .confirm = Confirmation{.title = _config.deleteTitle,
                                                      .message = QStringLiteral("Delete \"%1\"") + _config.deleteTail},
                              .subject = _config.subject};
            if (!del.subject)
                del.subject = [](const T &) { return QString(); };
            if (_config.orgScoped)
                del.runInOrganisation = _config.remove;
            else
                del.run = serverWideRemove(_config.remove);
            _section->addCommand(std::move(del));
        }
        followScope();
    }

    const Loader<Result> &loaded() const { return _section->loaded(); }
    const QList<T> &records() const { return _section->records(); }
    RecordListModel<T> *model() const { return _section->model(); }
    ListSection<T, Result> *section() const { return _section; }

    void _load() override
    {
        auto arrived = [this](Result &r) { _arrived(r); };
        // After a change of organisation another list; else the same again.
        const Place place = std::exchange(_anotherList, false) ? Place::reset : Place::keep;
        if (_config.orgScoped) {
            _section->start(listOperation(), arrived, place);
        } else {
            auto list = listOperation();
            _section->start([list](ApiClient api) { return list(api, QString()); }, arrived, place);
        }
    }

    // Opens the dialog to create a record.
    void _create() override { _openForm(std::nullopt); }
    void _edit(const T &record) { _openForm(record); }
    // Asks, deletes, reloads (the section's "delete" command).
    void _delete(const T &record) { _section->runCommand(QStringLiteral("delete"), record); }

protected:
    // A tap on a row or card that does not toggle it: edit by default.
    virtual void _open(const T &record)
    {
        if (rowsSelecting())
            toggleSelected(_config.id(record));
        else
            _openForm(record);
    }
    // Row actions other than "edit" and "delete".
    virtual void onRowAction(const QString &, const T &) {}
    // The records to show, from the loaded ones (filter and sort here).
    virtual QList<T> visibleRecords() const { return records(); }
    // The load to run now: the config's, or one a screen builds from its
    // own choices (a window size), capturing them by value.
    virtual std::function<QCoro::Task<Result>(ApiClient, QString)> listOperation() const { return _config.list; }
    // A load's records have arrived (records() holds them), before they are
    // shown: derive what depends on them alone here (search keys, states).
    virtual void recordsArrived() {}

    void openRow(int row) override { _open(model()->record(row)); }
    void rowAction(int row, const QString &action) override
    {
        if (action == QLatin1String("edit"))
            _edit(model()->record(row));
        else
            onRowAction(action, model()->record(row));
    }

    int recordCount() const override { return int(records().size()); }
    QString idAt(int row) const override { return _config.id(model()->record(row)); }
    QString countText() const override { return QString::number(recordCount()) + QLatin1Char(' ') + _config.noun; }

    // Shows the visible records again (after a filter or sort change).
    void refreshRows()
    {
        _section->refreshRows();
        _refresh();
    }

    void _openForm(std::optional<T> record)
    {
        if (_config.form)
            openForm(_config.form(this, std::move(record)));
    }

    Config _config;

private:
    // A load answered: the selection keeps only the ids still listed.
    void _arrived(Result &result)
    {
        QSet<QString> listed;
        for (const T &r : recordsOf(result))
            listed.insert(_config.id(r));
        _selection.prune(listed);
        recordsArrived();
    }

    ListSection<T, Result> *_section;
};

} // namespace ruvo::ui
