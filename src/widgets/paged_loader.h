#pragma once
// A list read page by page, with "Load more". A member of the screen, like
// ui::Loader, handed the page operation as a callable that takes the skip
// (the number of records held):
//
//     ui::PagedLoader<Json> _sessions{this, [this] { _refresh(); }, 50, ui::LoadRule::permission};
//     _sessions.attach(model, list);                // pages into the model, "Load more" under the rows
//     _sessions.start([active = _activeOnly](ApiClient api, int skip) {
//         return api.adminSessions(active, skip);
//     });
//
// The rules it keeps for every paged screen:
// - start() reads the first page (skip 0): its records replace the held
//   ones; until it answers, the held records stay (behind the spinner).
//   Its failure is the load's error, by the load rule, and keeps them.
// - loadMore() reads the next page at skip = the number of records held
//   and appends it (RecordListModel::appendRecords: rows inserted, no
//   reset, so the view keeps its place and its current row). Its failure
//   goes to the snack bar by the action error rule and keeps what is held.
// - More is offered while the last page was full (pageSize records or
//   more); a shorter page ends the paging.
// - A page applies only to the list it extends. Everything a list depends
//   on (a filter, a table, a reader) is captured by the callable given to
//   start(), the organisation is read once there, and every start()
//   (a filter switch, a reload after an action, an organisation change)
//   begins a new list: pages of an earlier one still on the wire are
//   dropped when they arrive.
// The callable is (ApiClient, int skip) for a server-wide list or
// (ApiClient, QString org, int skip) for one of the selected organisation
// (without one the load ends with kNoOrganisationText). It returns a task
// of QList<T>, Paginated<T> (its items), or anything a `read` given to
// start() turns into a QList<T>.

#include "widgets/list_controls.h"
#include "widgets/record_list.h"
#include "widgets/screen_kit.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <type_traits>

namespace ruvo::ui {

namespace kit {

template <typename Fetch>
inline constexpr bool isOrgPage = std::is_invocable_v<Fetch, ApiClient, QString, int>;
template <typename Fetch>
inline constexpr bool isClientPage = !isOrgPage<Fetch> && std::is_invocable_v<Fetch, ApiClient, int>;

template <typename T> QList<T> pageRecords(QList<T> page) { return page; }
template <typename T> QList<T> pageRecords(Paginated<T> page) { return std::move(page.items); }

} // namespace kit

template <typename T> class PagedLoader {
public:
    PagedLoader(QWidget *owner, std::function<void()> changed, int pageSize, LoadRule rule = LoadRule::plain)
        : _owner(owner), _guard(owner), _changed(std::move(changed)), _pageSize(std::max(1, pageSize)),
          _rule(rule)
    {
    }
    PagedLoader(const PagedLoader &) = delete;
    PagedLoader &operator=(const PagedLoader &) = delete;

    // Begins a new list with its first page. `read`, when given, turns the
    // answer into the page's records; it runs only for a page that applies
    // (so it may note what else the answer carries, such as columns), gets
    // `true` as a second argument for the first page when it takes one,
    // and may throw: the page then fails like a failed request.
    template <typename Fetch, typename Read = std::nullptr_t> void start(Fetch fetch, Read read = nullptr)
    {
        static_assert(kit::isOrgPage<Fetch> || kit::isClientPage<Fetch>,
                      "a page operation takes (ApiClient, int skip) or (ApiClient, QString org, int skip)");
        _list = _guard.begin();
        _loadingMore = false;
        std::optional<QString> org;
        if constexpr (kit::isOrgPage<Fetch>) {
            org = kit::currentOrganisation();
            if (!org) {
                _request = {};
                _state = {.loading = false, .error = _noOrganisationText, .missing = false};
                _notify();
                return;
            }
        }
        _request = _requester(std::move(fetch), std::move(read), std::move(org));
        _state = {.loading = true, .error = std::nullopt, .missing = false};
        _notify();
        _request(0, true, _list);
    }

    // Reads the next page, when more is offered and nothing is loading.
    void loadMore()
    {
        if (!moreOffered() || _loadingMore) {
            _notify(); // a "Load more" pressed in vain shows its text again
            return;
        }
        _loadingMore = true;
        _notify();
        auto request = _request;
        request(int(_records.size()), false, _list);
    }

    // Drops the list: no records, nothing loading, pages on the wire
    // dropped (e.g. the table was unselected).
    void reset()
    {
        _guard.invalidate();
        _request = {};
        _records.clear();
        if (_sink)
            _sink->set({});
        _state = {.loading = false, .error = std::nullopt, .missing = false};
        _hasMore = false;
        _loadingMore = false;
        _notify();
    }

    // Keeps a model in line with the records (the first page resets it,
    // later pages are appended), and gives a list its "Load more" footer.
    void attach(RecordListModel<T> *model, RecordList *list = nullptr)
    {
        attachModel(model);
        if (list)
            list->setFooter(loadMoreButton());
    }
    // The same for any other model of these records (a table over raw
    // rows) that offers setRecords(QList<T>), appendRecords(QList<T>) and
    // records(), as RecordListModel does.
    template <typename Model> void attachModel(Model *model)
    {
        if (!model) {
            _sink.reset();
            return;
        }
        QPointer<Model> alive(model);
        _sink = Sink{
            .set = [alive](QList<T> records) { if (alive) alive->setRecords(std::move(records)); },
            .append = [alive](QList<T> more) { if (alive) alive->appendRecords(std::move(more)); },
            .held = [alive] { return alive ? alive->records() : QList<T>(); },
        };
        _sink->set(_records);
    }
    // The "Load more" button of this list (the caller places and owns it):
    // shown while more is offered, with its spinner while the next page
    // loads; a press reads the next page.
    LoadMoreButton *loadMoreButton()
    {
        auto *button = new LoadMoreButton([this] { loadMore(); });
        _more = button;
        _syncButton();
        return button;
    }

    // Runs `then` once the first page of the newest list has answered or
    // failed (at once when none is loading); "Load more" does not count.
    void whenSettled(std::function<void()> then)
    {
        _settled.add(std::move(then));
        _settled.flush(_state.loading);
    }

    const QList<T> &records() const { return _records; }
    const LoadState &state() const { return _state; }
    bool loading() const { return _state.loading; }
    const std::optional<QString> &error() const { return _state.error; }
    // The last page was full.
    bool hasMore() const { return _hasMore; }
    // "Load more" is offered: the last page was full and the list shows
    // (not loading its first page, no error).
    bool moreOffered() const
    {
        return bool(_request) && _hasMore && !_state.loading && !_state.error && !_state.missing;
    }
    bool loadingMore() const { return _loadingMore; }
    // The skip of the next page: the number of records held.
    int nextSkip() const { return int(_records.size()); }
    int pageSize() const { return _pageSize; }
    void setNoOrganisationText(QString text) { _noOrganisationText = std::move(text); }
    // What ui::StateView shows for the list.
    StateView::State view(const QString &emptyMessage, std::function<void()> retry) const
    {
        return kit::viewOf(_state, _records.isEmpty(), emptyMessage, std::move(retry));
    }

private:
    using Request = std::function<void(int skip, bool first, LoadGuard::Ticket list)>;

    template <typename Fetch, typename Read> Request _requester(Fetch fetch, Read read, std::optional<QString> org)
    {
        return [this, fetch = std::move(fetch), read = std::move(read), org](int skip, bool first,
                                                                            LoadGuard::Ticket list) {
            ApiClient client = kit::sessionClient().withCaller(_owner);
            auto starter = [client, fetch, org, skip] {
                if constexpr (kit::isOrgPage<Fetch>)
                    return fetch(client, org.value_or(QString()), skip);
                else
                    return fetch(client, skip);
            };
            using X = typename std::invoke_result_t<decltype(starter)>::value_type;
            kit::perform<decltype(starter), X>(
                _owner, std::move(starter),
                [this, list, first, read](X answer) {
                    if (!list.current())
                        return; // a page of an earlier list
                    QList<T> page;
                    try {
                        page = _read(read, std::move(answer), first);
                    } catch (...) {
                        _failed(first, std::current_exception());
                        return;
                    }
                    _arrived(first, std::move(page));
                },
                [this, list, first](std::exception_ptr failure) {
                    if (list.current())
                        _failed(first, failure);
                });
        };
    }

    template <typename Read, typename X> static QList<T> _read(const Read &read, X answer, bool first)
    {
        if constexpr (std::is_same_v<Read, std::nullptr_t>) {
            (void)first;
            return kit::pageRecords<T>(std::move(answer));
        } else if constexpr (std::is_invocable_v<Read, X, bool>) {
            return read(std::move(answer), first);
        } else {
            (void)first;
            return read(std::move(answer));
        }
    }

    void _arrived(bool first, QList<T> page)
    {
        _hasMore = page.size() >= _pageSize;
        if (first) {
            _records = std::move(page);
            _state = {.loading = false, .error = std::nullopt, .missing = false};
            if (_sink)
                _sink->set(_records);
        } else {
            _loadingMore = false;
            if (_sink) {
                // The model and this loader share one list: let go of it
                // first, so the model appends in place instead of copying
                // every record held, then share the longer list again.
                _records = {};
                _sink->append(std::move(page));
                _records = _sink->held();
            } else {
                _records.append(page);
            }
        }
        _notify();
    }

    void _failed(bool first, std::exception_ptr failure)
    {
        if (first) {
            kit::failLoad(_state, _rule, failure);
        } else {
            // What is held stays, and so does the offer of more.
            _loadingMore = false;
            _snack(_owner, actionErrorText(failure));
        }
        _notify();
    }

    void _syncButton()
    {
        if (!_more)
            return;
        _more->setLoading(_loadingMore);
        _more->setVisible(moreOffered() || _loadingMore);
    }

    void _notify()
    {
        _syncButton();
        if (_changed)
            _changed();
        _settled.flush(_state.loading);
    }

    QWidget *_owner;
    LoadGuard _guard;
    std::function<void()> _changed;
    int _pageSize;
    LoadRule _rule;
    LoadGuard::Ticket _list;
    Request _request;
    QList<T> _records;
    LoadState _state;
    bool _hasMore = false;
    bool _loadingMore = false;
    // The model kept in line with the records.
    struct Sink {
        std::function<void(QList<T>)> set;
        std::function<void(QList<T>)> append;
        std::function<QList<T>()> held;
    };
    std::optional<Sink> _sink;
    QPointer<LoadMoreButton> _more;
    QString _noOrganisationText = kNoOrganisationText;
    kit::SettledWaiters _settled{_owner};
};

} // namespace ruvo::ui
