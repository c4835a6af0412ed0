#pragma once
// A list section: records in a card over their state, the block every list
// of the program is made of. It holds the load (one answer, or pages with
// "Load more"), the model the answers are applied to by id, the RecordList,
// the empty text and the load rule, and the row commands:
//
//   _sessions = new ui::ListSection<Json>(this, {.row = &AdminAuditScreen::_sessionRow, .id = recordId,
//                                                .emptyText = QStringLiteral("No sessions"),
//                                                .rule = ui::LoadRule::permission, .pageSize = 50});
//   _sessions->addCommand({.action = QStringLiteral("revoke"),
//                          .confirm = ui::Confirmation{.title = QStringLiteral("Revoke session"),
//                                                      .message = QStringLiteral("Revoke the session for \"%1\"?"),
//                                                      .action = QStringLiteral("Revoke")},
//                          .subject = [](const Json &s) { return read::shown(s, "email"); },
//                          .run = [](ApiClient api, QString id, Json) { return api.revokeSession(id); },
//                          .snack = QStringLiteral("Session revoked.")});
//   _sessions->startPages([active](ApiClient api, int skip) { return api.adminSessions(active, skip); });
//
// What every section keeps:
// - A reload of the same list applies its answer by id
//   (RecordListModel::applyRecords): the scroll place, the current row and
//   the selection stay; another list (Place::reset: another filter, another
//   organisation) starts from the top. Until a load answers the held
//   records stay behind the spinner; a failure shows its text by the load
//   rule with "Retry", which loads again as last started.
// - Paged: "Load more" under the rows while the last page was full; a page
//   of a list that was started again meanwhile is dropped.
// - A row command asks first (a confirmation whose subject the kit
//   isolates, or a dialog whose answer the request gets), holds its row
//   busy (its actions spin and do nothing), sends the request, shows its
//   snack, then reloads this section (or the ones it names, one after
//   another) and keeps the row busy until that reload has settled. A
//   failure goes to the snack bar by the action error rule and reloads
//   nothing. A record without an id has no command.
// - Requests belong to the section: they end with it.

#include "widgets/paged_loader.h"
#include "widgets/record_list.h"
#include "widgets/screen_kit.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
#include <functional>
#include <optional>
#include <vector>

namespace ruvo::ui {

class ContentStack;
class TextLabel;
class VisionCard;

// The records of a load result.
template <typename T> const QList<T> &recordsOf(const QList<T> &list) { return list; }
template <typename T> const QList<T> &recordsOf(const Paginated<T> &page) { return page.items; }

// How a load's answer takes the place of the rows held.
enum class Place {
    // The same list read again (after a save, a delete, "Retry"): rows are
    // matched by id; the scroll place, the current row and the selection
    // stay.
    keep,
    // Another list (another organisation, reader or filter): the rows start
    // again from the top.
    reset,
};

// How a section sits on its page.
struct SectionLook {
    // In a card (inner spacing 0), or the rows straight on the page.
    bool card = true;
    // Inside a scrolling page: the list as tall as all its rows (the page
    // scrolls, the list never does). Otherwise the list is as tall as its
    // rows while they fit and scrolls in the height it is given.
    bool fitsRows = false;
    int rowHeight = 64;
    int rowPadding = kRowPadX;
    // Rows that open nothing (a log): no hover, no hand pointer; the list
    // stays a Tab stop so the menu key reaches their actions.
    bool activatable = true;
    // Rows that open nothing and carry no actions: not a Tab stop either.
    bool tabStop = true;
    // A titled card ("Active bans"): the heading over the rows, and the
    // empty text as a muted line in the card in place of the state view.
    QString title = {};
    // A divider under every row but the last.
    bool dividers = true;
    // The page around the section shows the load's spinner, its error and
    // a missing feature (ToolPage::followLoad); the section has no state
    // view of its own and shows only its rows, or its empty text.
    bool stateOnPage = false;
};

// A command on one row, by the id of the RowAction that runs it.
template <typename T> struct RowCommand {
    QString action;
    // Asked first; "%1" in its sentence stands for the subject.
    std::optional<Confirmation> confirm = std::nullopt;
    // The subject of the confirmation (the record's id when none is given).
    std::function<QString(const T &)> subject = {};
    // Or a dialog first: it answers a value (a decision's entries), which
    // `run` gets; without `run` it saves by itself (a form) and the section
    // reloads when it answers Accepted.
    std::function<QDialog *(QWidget *parent, const T &)> dialog = {};
    // The request, given the record's id and the dialog's answer (null
    // without a dialog). A request that answers a value runs as
    // ui::kit::ignoring(api.approve(id, answer)).
    std::function<QCoro::Task<void>(ApiClient, QString id, Json answer)> run = {};
    // Or a request within the selected organisation (none selected: the
    // command does nothing).
    std::function<QCoro::Task<void>(ApiClient, QString org, QString id)> runInOrganisation = {};
    // Shown after a success.
    QString snack = {};
    // What loads again after a success, one after another: this section
    // when empty.
    std::vector<Reload> reload = {};
};

namespace kit {
// A request whose answer nobody reads.
template <typename X> QCoro::Task<void> ignoring(QCoro::Task<X> task)
{
    co_await std::move(task);
}
} // namespace kit

class ListSectionBase : public QWidget {
    Q_OBJECT
public:
    RecordList *list() const { return _list; }
    // The state area round the rows (null when the page shows the state).
    ContentStack *body() const { return _body; }
    VisionCard *card() const { return _card; }
    BusyRows *busyRows() const { return _busy; }
    // The muted line of a titled card with no rows (null otherwise).
    TextLabel *emptyLine() const { return _emptyLine; }

    // Loads again as last started (also "Retry" and a command's reload).
    virtual void reload() = 0;
    virtual bool loading() const = 0;
    virtual const LoadState &state() const = 0;
    // Runs `then` once the newest load has settled (at once when none runs).
    virtual void whenSettled(std::function<void()> then) = 0;
    // Shows the records and the state again (after what they depend on
    // changed).
    virtual void refreshRows() = 0;
    // The object names of the list, its state area and its card (tests
    // find them by these).
    void setNames(const QString &list, const QString &body, const QString &card = {});
    // This section's reload as an action's follow-up.
    Reload reloadStep();
    // Whether a command answers that action.
    bool hasCommand(const QString &action) const;
    // Runs the command of that action on the record of a row of the model
    // (as its row action does); false when no command answers that action.
    virtual bool runCommandAt(int row, const QString &action) = 0;
    // Another view of the same rows (a card grid), shown in place of the
    // list by showView(1); 0 is the list.
    void addView(QWidget *view);
    void showView(int index);

Q_SIGNALS:
    // The state or the records changed (redraw what depends on them).
    void changed();

protected:
    // The untyped part of a row command: what runs once the record is
    // known by its id.
    struct CommandCore {
        QString action;
        std::optional<Confirmation> confirm;
        std::function<QCoro::Task<void>(ApiClient, QString id, Json answer)> run;
        std::function<QCoro::Task<void>(ApiClient, QString org, QString id)> runInOrganisation;
        QString snack;
        std::vector<Reload> reload;
    };

    explicit ListSectionBase(QWidget *parent) : QWidget(parent) {}
    // Builds the list, its card and its state view; once, first.
    void build(RecordModelBase *model, const SectionLook &look, const QString &emptyText);
    // Shows the state (or the rows) and tells the page.
    void present(const StateView::State &state);
    // Keeps a command; its index is that of the typed part kept beside it.
    void addCommandCore(CommandCore core) { _commands.push_back(std::move(core)); }
    // The index of the command of that action (-1: none).
    int commandIndex(const QString &action) const;
    // Whether command `index` asks a confirmation first.
    bool asks(int index) const { return _commands[size_t(index)].confirm.has_value(); }
    // Runs command `index` on the record of that id: `subject` names it in
    // the confirmation (the id when none), `dialog` (when set) is asked
    // first.
    void runCommandOn(int index, const QString &id, std::optional<QString> subject,
                      std::function<QDialog *(QWidget *parent)> dialog);

private:
    std::vector<CommandCore> _commands;
    RecordModelBase *_model = nullptr;
    RecordList *_list = nullptr;
    VisionCard *_card = nullptr;
    TextLabel *_emptyLine = nullptr;
    bool _stateOnPage = false;
    QStackedWidget *_views = nullptr;
    ContentStack *_body = nullptr;
    BusyRows *_busy = nullptr;
    std::function<void()> _fit;
};

template <typename T, typename Result = QList<T>> class ListSection : public ListSectionBase {
public:
    struct Config {
        std::function<RowSpec(const T &)> row;
        std::function<QString(const T &)> id = [](const T &r) { return r.id; };
        QString emptyText = QStringLiteral("Nothing here yet");
        LoadRule rule = LoadRule::plain;
        // > 0: read in pages of this size with "Load more".
        int pageSize = 0;
        SectionLook look = {};
        // What assistive technology calls the list ("Sessions").
        QString name = {};
    };

    ListSection(QWidget *parent, Config config)
        : ListSectionBase(parent), _config(std::move(config)),
          _model(new RecordListModel<T>(_config.row, _config.id, this)),
          _loaded(this, [this] { _apply(); }, _config.rule),
          _pages(this, [this] { _apply(); }, std::max(1, _config.pageSize), _config.rule)
    {
        build(_model, _config.look, _config.emptyText);
        list()->setAccessibleName(_config.name);
        if (_config.pageSize > 0) {
            _pages.attachModel(new Feed(_model, &_place, this));
            list()->setFooter(_pages.loadMoreButton());
        }
        _apply();
    }

    RecordListModel<T> *model() const { return _model; }
    const QList<T> &records() const { return _config.pageSize > 0 ? _pages.records() : recordsOf(_loaded.get()); }
    const Loader<Result> &loaded() const { return _loaded; }
    const PagedLoader<T> &pages() const { return _pages; }
    PagedLoader<T> &pages() { return _pages; }
    const LoadState &state() const override { return _config.pageSize > 0 ? _pages.state() : _loaded.state(); }
    bool loading() const override { return state().loading; }
    QString idOf(const T &record) const { return _config.id(record); }

    // Starts a one-answer load: `op` as Loader::start takes it. `applied`
    // runs on the answer before it is shown (prune a selection there).
    template <typename Op>
    void start(Op op, std::function<void(Result &)> applied = {}, Place place = Place::keep)
    {
        _prompt.reset();
        _restart = [this, op, applied](Place p) {
            _place = p;
            _loaded.start(op, applied);
        };
        _restart(place);
    }
    // Starts a paged list: `fetch` as PagedLoader::start takes it.
    template <typename Fetch> void startPages(Fetch fetch, Place place = Place::keep)
    {
        _prompt.reset();
        _restart = [this, fetch](Place p) {
            _place = p;
            _pages.start(fetch);
        };
        _restart(place);
    }
    // Holds no rows and loads nothing, the state view showing `prompt` in
    // its empty style (nothing asked for yet: "Select a reader to view its
    // commands"); the next start shows its own answer again.
    void idle(const QString &prompt)
    {
        _prompt = prompt;
        _restart = {};
        _place = Place::reset;
        if (_config.pageSize > 0) {
            _pages.reset();
        } else {
            _loaded.invalidate();
            _loaded.setValue(Result{});
        }
    }
    // The same list again: the rows keep their place.
    void reload() override
    {
        if (_restart)
            _restart(Place::keep);
    }
    void whenSettled(std::function<void()> then) override
    {
        if (_config.pageSize > 0)
            _pages.whenSettled(std::move(then));
        else
            _loaded.whenSettled(std::move(then));
    }
    // The records to show from the loaded ones (a filter, a sort); rows
    // follow at once.
    void setShown(std::function<QList<T>(const QList<T> &)> shown)
    {
        _shown = std::move(shown);
        _apply();
    }
    void refreshRows() override { _apply(); }
    // The text of a load without an organisation.
    void setNoOrganisationText(const QString &text)
    {
        _loaded.setNoOrganisationText(text);
        _pages.setNoOrganisationText(text);
    }

    void addCommand(RowCommand<T> command)
    {
        _typed.push_back({std::move(command.subject), std::move(command.dialog)});
        addCommandCore({.action = std::move(command.action),
                        .confirm = std::move(command.confirm),
                        .run = std::move(command.run),
                        .runInOrganisation = std::move(command.runInOrganisation),
                        .snack = std::move(command.snack),
                        .reload = std::move(command.reload)});
    }
    // Runs the command of that action on a record (as its row action
    // does); false when no command answers that action.
    bool runCommand(const QString &action, const T &record)
    {
        const int index = commandIndex(action);
        if (index < 0)
            return false;
        const Typed &typed = _typed[size_t(index)];
        std::function<QDialog *(QWidget *)> dialog;
        if (typed.dialog)
            dialog = [make = typed.dialog, record](QWidget *parent) { return make(parent, record); };
        std::optional<QString> subject;
        if (typed.subject && asks(index))
            subject = typed.subject(record);
        runCommandOn(index, _config.id(record), std::move(subject), std::move(dialog));
        return true;
    }
    bool runCommandAt(int row, const QString &action) override { return runCommand(action, _model->record(row)); }

private:
    // The pages of a paged list go to the model: a first page in the
    // place the load asked for, later ones appended.
    class Feed : public QObject {
    public:
        Feed(RecordListModel<T> *model, const Place *place, QObject *parent)
            : QObject(parent), _model(model), _place(place)
        {
        }
        void setRecords(QList<T> records)
        {
            if (*_place == Place::keep)
                _model->applyRecords(std::move(records));
            else
                _model->setRecords(std::move(records));
        }
        void appendRecords(QList<T> records) { _model->appendRecords(std::move(records)); }
        QList<T> records() const { return _model->records(); }

    private:
        RecordListModel<T> *_model;
        const Place *_place;
    };

    void _apply()
    {
        if (_config.pageSize <= 0) {
            const QList<T> &held = recordsOf(_loaded.get());
            const QList<T> shown = _shown ? _shown(held) : held;
            if (_place == Place::reset && !_loaded.loading()) {
                // Another list has answered (or failed): from the top.
                _place = Place::keep;
                _model->setRecords(shown);
            } else if (!_model->records().isSharedWith(shown)) {
                _model->applyRecords(shown);
            }
        }
        const QString &empty = _prompt ? *_prompt : _config.emptyText;
        present(_config.pageSize > 0 ? _pages.view(empty, [this] { reload(); })
                                     : _loaded.view(_model->rowCount() == 0, empty, [this] { reload(); }));
    }

    Config _config;
    RecordListModel<T> *_model;
    Loader<Result> _loaded;
    PagedLoader<T> _pages;
    std::function<void(Place)> _restart;
    Place _place = Place::keep;
    std::function<QList<T>(const QList<T> &)> _shown;
    std::optional<QString> _prompt;
    // The typed part of each command, by the index of its core.
    struct Typed {
        std::function<QString(const T &)> subject;
        std::function<QDialog *(QWidget *parent, const T &)> dialog;
    };
    std::vector<Typed> _typed;
};

} // namespace ruvo::ui
