#pragma once
// The screen kit: how every screen loads, acts and opens its dialogs.
//
// A screen includes the parts it uses: this header (loads, actions,
// dialogs, the screen base); row_content.h for what rows and cards show,
// record_list.h / record_grid.h for the views; form_controls.h for the
// controls, form_fields.h for a form's fields, form_dialog.h for the form
// dialog; list_section.h, list_screen.h, tool_page.h, settings_section.h
// for whole sections and pages.
//
// Why it looks like this. With GCC 12 and QCoro, a temporary that lives in
// a co_await expression (a braced list, a client built in place, a
// temporary argument of the awaited call) can be freed while the awaited
// coroutine still uses it. So screens never write co_await: they hand the
// kit the operation as a callable,
//
//     _skus.start([](ApiClient api, QString org) { return api.tagSkus(org); });
//
// and the kit calls it into a named task and awaits that, in the one
// reviewed coroutine below (kit::perform). The callable's parameters say
// what the operation needs: (ApiClient) for a server-wide operation,
// (ApiClient, QString org) for one scoped to the selected organisation
// (the kit then refuses to run it without one), or () for anything else
// that returns a task (a session operation). The client is tied to the
// screen: when the screen is destroyed its running requests are aborted.
//
// After the answer the kit goes on only while the screen exists, and a
// load applies its answer only while it is the newest load of its slot, so
// a late answer for another organisation is never shown.
//
// What is unsafe, and what is blessed. A widget that awaits (a member
// coroutine of a screen, card or dialog, or a lambda capturing `this` or
// references) may resume after the widget is gone, and touches freed
// memory; no widget awaits. A load made of requests in sequence (the bans,
// then the ban settings; a list, then the rows it names) is one operation:
// a free or static coroutine that takes everything by value (the client,
// ids, filters), touches no widget, and returns one value the kit applies:
//
//     static QCoro::Task<BansAndSettings> bansAndSettings(ApiClient api)
//     {
//         auto bans = api.ipBans();
//         QList<Json> held = co_await std::move(bans);
//         ...
//         co_return BansAndSettings{std::move(held), std::move(settings)};
//     }
//     _loaded.start([](ApiClient api) { return bansAndSettings(api); });
//
// Names with a leading underscore (_load, _refresh, _snack, _openEntry,
// _fmtTs, _pretty) are the names the design gives these members and
// helpers, kept so the code reads against it: a member of one screen or
// dialog (its loads, builders and rows), or a small shared helper of the
// kit, which lives in namespace ruvo::ui, never the global one. A design
// name of a file-private class (_TagRow) drops its underscore, since "_"
// followed by a capital is reserved in C++, and the class goes into an
// anonymous namespace of its .cpp. Names without an underscore are the
// kit's own API.

#include "api/api_client.h"
#include "widgets/confirm_dialog.h"
#include "widgets/dialog_base.h"
#include "widgets/error_texts.h"
#include "widgets/kit_await.h"
#include "widgets/row_state.h"
#include "widgets/screen_helpers.h"
#include "widgets/snack.h"
#include "widgets/vision_widgets.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <vector>

namespace ruvo::ui {


// How a load's failure becomes its text (see error_texts.h).
enum class LoadRule {
    plain,        // the failure's own text
    permission,   // 403: the permission text
    availability, // 403: the permission text, 404: "Not available on this server."
    feature,      // 404: the feature is missing (no "Retry"); 403: the permission text
};

// The loading state of one slot, as every screen shows it.
struct LoadState {
    bool loading = true;
    std::optional<QString> error;
    bool missing = false; // the feature rule's 404: show kNotAvailableText, no "Retry"
};

// A load an action runs once it has succeeded: how to start it, and how to
// wait until it has settled (answered or failed). Any Loader, PagedLoader or
// list section gives one:
//
//   ui::reloadOf(_licenses, [this] { _loadLicenses(); })
struct Reload {
    std::function<void()> start;
    std::function<void(std::function<void()>)> whenSettled;
};
template <typename Loads> Reload reloadOf(Loads &loads, std::function<void()> start)
{
    return {std::move(start), [&loads](std::function<void()> then) { loads.whenSettled(std::move(then)); }};
}

namespace kit {
// Ends a load in failure: the loading flag off and the error by the rule.
void failLoad(LoadState &state, LoadRule rule, std::exception_ptr failure);

// What waits for a load to settle (Loader and PagedLoader::whenSettled).
// It also tells the window which of its parts are loading (noteLoading).
class SettledWaiters {
public:
    explicit SettledWaiters(QWidget *owner) : _owner(owner) {}
    ~SettledWaiters() { noteLoading(this, _owner, false); }
    SettledWaiters(const SettledWaiters &) = delete;
    SettledWaiters &operator=(const SettledWaiters &) = delete;

    void add(std::function<void()> then) { _waiting.push_back(std::move(then)); }
    // Tells the window whether the slot is loading, and nothing more.
    void note(bool loading) { noteLoading(this, _owner, loading); }
    // Runs and forgets every waiter unless still loading. A waiter may start
    // a load of the same slot or wait again.
    void flush(bool loading)
    {
        note(loading);
        if (loading || _waiting.empty())
            return;
        std::vector<std::function<void()>> waiting;
        waiting.swap(_waiting);
        for (auto &then : waiting)
            then();
    }

private:
    QWidget *_owner;
    std::vector<std::function<void()>> _waiting;
};
// Starts reloads[i] and, once it has settled, the next; `end` after the
// last (at once without any), while `owner` exists.
void chainReloads(QPointer<QWidget> owner, std::vector<Reload> reloads, size_t i, std::function<void()> end);
// What ui::StateView shows for a load in that state.
StateView::State viewOf(const LoadState &state, bool empty, const QString &emptyMessage,
                        std::function<void()> retry);
} // namespace kit

// One thing a screen loads: its value, its loading flag and its error text.
// Owned by the screen (a member); `changed` redraws. start() begins a load
// that retires every earlier one of this slot.
//
//     ui::Loader<QList<TagSku>> _skus{this, [this] { _refresh(); }};
//     _skus.start([](ApiClient api, QString org) { return api.tagSkus(org); });
template <typename T> class Loader {
public:
    Loader(QWidget *owner, std::function<void()> changed, LoadRule rule = LoadRule::plain)
        : _owner(owner), _guard(owner), _changed(std::move(changed)), _rule(rule)
    {
    }
    Loader(const Loader &) = delete;
    Loader &operator=(const Loader &) = delete;

    // Starts a load. `applied` runs after a successful answer was stored
    // and before the redraw (prune a selection there); `failed` after a
    // failure was stored. An organisation operation without a selected
    // organisation ends at once with kNoOrganisationText, keeping the value.
    template <typename Op>
    void start(Op op, std::function<void(T &)> applied = {}, std::function<void()> failed = {})
    {
        LoadGuard::Ticket ticket = _guard.begin();
        std::optional<QString> org;
        if constexpr (kit::isOrgOp<Op>) {
            org = kit::currentOrganisation();
            if (!org) {
                _state.loading = false;
                _state.missing = false;
                _state.error = _noOrganisationText;
                if (failed)
                    failed();
                _notify();
                return;
            }
        }
        _state.loading = true;
        _state.error.reset();
        _state.missing = false;
        _notify();
        auto starter = kit::bind(_owner, std::move(op), org);
        using U = typename std::invoke_result_t<decltype(starter)>::value_type;
        kit::perform<decltype(starter), U>(
            _owner, std::move(starter),
            [this, ticket, applied](U value) {
                if (!ticket.current())
                    return;
                _value = T(std::move(value));
                _state.loading = false;
                _state.error.reset();
                if (applied)
                    applied(*_value);
                _notify();
            },
            [this, ticket, failed](std::exception_ptr failure) {
                if (!ticket.current())
                    return;
                _fail(failure);
                if (failed)
                    failed();
                _notify();
            });
    }

    const LoadState &state() const { return _state; }
    bool loading() const { return _state.loading; }
    const std::optional<QString> &error() const { return _state.error; }
    bool missing() const { return _state.missing; }
    bool hasValue() const { return _value.has_value(); }
    const std::optional<T> &value() const { return _value; }
    // The value, or a default one before the first answer.
    const T &get() const
    {
        static const T empty{};
        return _value ? *_value : empty;
    }
    T *operator->() { return _value ? &*_value : nullptr; }
    // Shows a value now without a request (an attached record); a running
    // load still applies its answer.
    void setValue(T value, bool loading = false, bool notify = true)
    {
        _value = std::move(value);
        _state.loading = loading;
        _state.error.reset();
        if (notify)
            _notify();
        else
            _settled.note(_state.loading);
    }
    // Retires every running load of this slot (their answers are dropped).
    void invalidate() { _guard.invalidate(); }
    // Runs `then` once the slot is no longer loading (at once when it is
    // not): the newest load's end, answered or failed, counts. An action
    // that keeps its row busy until its reload ended waits here.
    void whenSettled(std::function<void()> then)
    {
        _settled.add(std::move(then));
        _settled.flush(_state.loading);
    }
    // The error an organisation operation ends with when none is selected
    // (kNoOrganisationText unless the screen words it otherwise).
    void setNoOrganisationText(QString text) { _noOrganisationText = std::move(text); }
    // What ui::StateView shows for this slot.
    ui::StateView::State view(bool empty, const QString &emptyMessage, std::function<void()> retry) const
    {
        return kit::viewOf(_state, empty, emptyMessage, std::move(retry));
    }

private:
    void _notify()
    {
        if (_changed)
            _changed();
        _settled.flush(_state.loading);
    }
    void _fail(std::exception_ptr failure) { kit::failLoad(_state, _rule, failure); }

    QWidget *_owner;
    LoadGuard _guard;
    std::function<void()> _changed;
    LoadRule _rule;
    LoadState _state;
    std::optional<T> _value;
    QString _noOrganisationText = kNoOrganisationText;
    kit::SettledWaiters _settled{_owner};
};

// The row an action runs on: its id is held in `rows` while the request
// runs (the row's actions show a spinner and do nothing) and released
// when it ends, either way. `action` names the action that spins (empty:
// all of the row's).
struct BusyRow {
    BusyRows *rows = nullptr;
    QString id = {};
    QString action = {};
};

// How an action runs. Every member is optional.
struct ActionOptions {
    std::optional<Confirmation> confirm = std::nullopt;
    // Runs after a yes (or at once without a confirmation) and before the
    // request: a text goes to the snack bar and nothing is sent (a file
    // that must exist when the action really starts).
    std::function<std::optional<QString>()> precheck = {};
    // Set while the request runs (cleared also on failure, only while the
    // owner exists); `changed` redraws after each flip.
    bool *busy = nullptr;
    // A row action: that row is busy while the request runs.
    //     act(op, {.confirm = ask, .busyRow = {&_busyRows, id}});
    BusyRow busyRow = {};
    std::function<void()> changed = {};
    // After a success (and `done`), loads run one after another, each once
    // the one before has settled; the busy flag and the busy row stay set
    // until the last has settled, so nothing shows the old list as usable
    // while the new one is on its way. A failure reloads nothing.
    std::vector<Reload> reload = {};
    // A failure: by default the action error text goes to the snack bar.
    std::function<void(std::exception_ptr)> failed = {};
    // Runs after the request ended either way (e.g. reload), while the
    // owner exists.
    std::function<void()> finally = {};
};

// Runs an action for `owner` (a screen, a card, a dialog): the confirmation
// (if any), then the operation with the busy flag set, then `done` with the
// result on success. An organisation operation without a selected
// organisation does nothing; so does an action whose busy flag is set, on
// the way in and again after its confirmation: whatever starts it (a
// button, Enter in a field), one runs at a time.
template <typename Op, typename Done = kit::DoneFn<kit::ResultOf<Op>>>
void act(QWidget *owner, Op op, ActionOptions options = {}, Done done = {})
{
    using T = kit::ResultOf<Op>;
    if (options.busy && *options.busy)
        return;
    std::optional<QString> org;
    if constexpr (kit::isOrgOp<Op>) {
        org = kit::currentOrganisation();
        if (!org)
            return;
    }
    QPointer<QWidget> self(owner);
    QPointer<BusyRows> rows(options.busyRow.rows);
    auto run = [self, rows, op = std::move(op), org, options, done = kit::DoneFn<T>(std::move(done))]() mutable {
        if (!self || (options.busy && *options.busy))
            return;
        if (options.precheck) {
            if (const std::optional<QString> stop = options.precheck()) {
                _snack(self, *stop);
                return;
            }
        }
        auto held = std::make_shared<quint64>(0);
        auto flip = [self, rows, options, held](bool on) {
            // Only while the owner exists (a late end changes nothing).
            if (!self)
                return;
            if (rows && !options.busyRow.id.isEmpty()) {
                // This request's hold only: the row may have been held
                // again since (a reload cleared it, another request began).
                if (on)
                    *held = rows->hold(options.busyRow.id, options.busyRow.action);
                else
                    rows->release(options.busyRow.id, *held);
            }
            if (!options.busy)
                return;
            *options.busy = on;
            if (options.changed)
                options.changed();
        };
        flip(true);
        auto starter = kit::bind(self, std::move(op), org);
        // The busy state ends, then `finally` runs: after the reloads.
        std::function<void()> end = [flip, options] {
            flip(false);
            if (options.finally)
                options.finally();
        };
        auto reloadThenEnd = [self, reloads = options.reload, end] { kit::chainReloads(self, reloads, 0, end); };
        kit::DoneFn<T> ok;
        if constexpr (std::is_void_v<T>)
            ok = [done, reloadThenEnd] {
                if (done)
                    done();
                reloadThenEnd();
            };
        else
            ok = [done, reloadThenEnd](T value) {
                if (done)
                    done(std::move(value));
                reloadThenEnd();
            };
        kit::perform<decltype(starter), T>(
            QPointer<const QObject>(self.data()), std::move(starter), std::move(ok),
            [self, flip, options](std::exception_ptr failure) {
                flip(false);
                if (options.failed)
                    options.failed(failure);
                else
                    _snack(self, actionErrorText(failure));
                if (options.finally)
                    options.finally();
            });
    };
    if (options.confirm) {
        kit::confirmThen(owner, *options.confirm, std::move(run));
    } else {
        run();
    }
}

// Opens a dialog modally (it is deleted when it closes); `accepted` runs
// when it answers Accepted (a form saved), while `owner` exists.
void openDialog(QWidget *owner, QDialog *dialog, std::function<void()> accepted,
                std::function<void()> closed = {});

// The base of every screen: the session, the organisation rule, loads,
// actions, dialogs, the snack bar and navigation.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(QWidget *parent = nullptr);

protected:
    ScreenContext *context() const { return screenContext(); }
    std::optional<QString> currentOrgId() const { return kit::currentOrganisation(); }

    // Organisation-scoped screens: `load` runs when the screen is first
    // shown (also without an organisation) and whenever the selected
    // organisation's id changes, to or from none included.
    void followOrganisation(std::function<void()> load);
    // Server-wide screens: `load` runs once, when first shown.
    void loadWhenShown(std::function<void()> load);

    // An action of this screen (see ui::act); a busy flag redraws through
    // actionStateChanged().
    template <typename Op, typename Done = kit::DoneFn<kit::ResultOf<Op>>>
    void act(Op op, ActionOptions options = {}, Done done = {})
    {
        if (!options.changed) {
            QPointer<Screen> self(this);
            options.changed = [self] {
                if (self)
                    self->actionStateChanged();
            };
        }
        ui::act(this, std::move(op), std::move(options), std::move(done));
    }

    // Opens a dialog modally (it is deleted when it closes); `accepted`
    // runs when it answers Accepted (a form saved), while the screen exists.
    void openDialog(QDialog *dialog, std::function<void()> accepted, std::function<void()> closed = {});
    // The same for a dialog that answers a value (a created token's reply).
    void openDialog(QDialog *dialog, std::function<void(Json)> answered, std::function<void()> closed = {})
    {
        ui::openDialog(this, dialog, std::move(answered), std::move(closed));
    }

    // After an action's busy flag changed: redraw the buttons.
    virtual void actionStateChanged() {}

    // A control of the screen disabled while focused leaves the focus on
    // the screen, not on the next control of the window.
    bool focusNextPrevChild(bool next) override;
    // For pages laid out as they read (lists, cards of a record): Tab
    // follows the screen in reading order, whatever order its controls
    // were made in, and goes on from where a control stood that turned
    // busy and was built anew. Not for a screen of rows that scroll and
    // order their own controls.
    void tabInReadingOrder() { _readingOrder = true; }

    void _snack(const QString &message);
    void _openEntry(const QString &route) { ui::_openEntry(this, route); }
    void _goBack(const QString &hub) { ui::_goBack(this, hub); }
    QWidget *_headerBack(const QString &hub) { return ui::_headerBack(this, hub); }
    void _go(const QString &path);
    void _push(const QString &path, Attached attached = {});

private:
    OrgScope *_orgScope = nullptr;
    bool _readingOrder = false;
};

} // namespace ruvo::ui
