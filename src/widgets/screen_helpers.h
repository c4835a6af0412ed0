#pragma once
// The habits every screen shares: how a failure becomes a text, how a load
// is started and applied, how the screen finds the session and the router,
// how dates are written, and the validators of the forms. Include this one
// header; it brings the snack bar, the confirmation and form dialogs and the
// list controls with it.
//
// A screen, the whole pattern (an organisation-scoped list):
//
//   class TagSkusScreen : public ui::Screen {
//   public:
//       TagSkusScreen()
//       {
//           _list = new QWidget;                        // rows go here
//           _body = new ui::ContentStack(_list);
//           auto *column = new QVBoxLayout(this);
//           column->addWidget(_body);
//           followOrganisation([this] { _load(); });   // first show + every org change
//       }
//
//   private:
//       QCoro::Task<> _load()
//       {
//           auto ticket = _loads.begin();               // this load is now the newest
//           const auto orgId = currentOrgId();
//           if (!orgId) {
//               _loading = false;
//               _error = ui::kNoOrganisationText;
//               _refresh();
//               co_return;
//           }
//           _loading = true;
//           _error.reset();
//           _refresh();
//           try {
//               auto skus = co_await api().tagSkus(*orgId);
//               if (!ticket.current())                  // closed, or overtaken by a newer load
//                   co_return;
//               _skus = std::move(skus);
//               _error.reset();
//           } catch (...) {
//               if (!ticket.current())
//                   co_return;
//               _error = ui::loadErrorText(std::current_exception());
//           }
//           _loading = false;
//           _refresh();
//       }
//
//       QCoro::Task<> _delete(TagSku sku)               // parameters by value, always
//       {
//           QPointer<TagSkusScreen> self(this);
//           if (!co_await ui::confirm(this, "Delete SKU", "Delete \"" + sku.value + "\"? ...",
//                                     "Delete") || !self)
//               co_return;                              // false also when the screen is gone
//           try {
//               co_await api().deleteTagSku(*currentOrgId(), sku.id);
//           } catch (...) {
//               if (self)
//                   _snack(ui::actionErrorText(std::current_exception()));
//               co_return;
//           }
//           if (self)
//               _load();
//       }
//
//       void _refresh()
//       {
//           _body->set({.loading = _loading, .error = _error, .empty = _skus.isEmpty(),
//                       .emptyMessage = QStringLiteral("No SKUs"), .onRetry = [this] { _load(); }});
//       }
//
//       bool _loading = true;
//       std::optional<QString> _error;
//       QList<TagSku> _skus;
//       ui::ContentStack *_body;
//       QWidget *_list;
//   };
//
// Rules the helpers carry so that a screen cannot forget them:
// - LoadGuard: a load applies its answer only while it is the newest load
//   and the screen still exists (ticket.current()). Begin the ticket first,
//   before any early return, so a "no organisation" pass also retires an
//   older load still in flight.
// - After every co_await, check a ticket or a QPointer before touching the
//   screen. Coroutine parameters are taken by value.
// - An action's busy flag: ui::BusyScope sets it and clears it at the end,
//   also on failure, only while the screen still exists.
// - Server texts are plain text: use ui::TextLabel (or Qt::PlainText).

#include "api/api_client.h"
#include "app/router.h"
#include "core/json.h"
#include "widgets/error_texts.h"
#include "widgets/vision_widgets.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ruvo::ui {

// ---- loads ----

// Hands out one ticket per load; only the newest ticket is current, and
// none once the owner (the screen) is gone.
class LoadGuard {
public:
    class Ticket {
    public:
        // The load may apply its answer: the owner exists and no newer load
        // has begun.
        bool current() const { return _owner && _counter && *_counter == _generation; }
        // The owner still exists (the screen is still shown).
        bool shown() const { return bool(_owner); }

    private:
        friend class LoadGuard;
        QPointer<QObject> _owner;
        std::shared_ptr<const quint64> _counter;
        quint64 _generation = 0;
    };

    explicit LoadGuard(QObject *owner) : _owner(owner) {}
    // Starts a load: every earlier ticket stops being current.
    Ticket begin();
    // Retires every running load without starting one.
    void invalidate() { ++*_counter; }

private:
    QObject *_owner;
    std::shared_ptr<quint64> _counter = std::make_shared<quint64>(0);
};

// An action's busy flag for the length of a scope (a coroutine's body):
// set now, cleared at the end, also on failure, only while the owner exists.
// `changed` runs after each change (redraw the buttons).
class BusyScope {
public:
    BusyScope(QObject *owner, bool &flag, std::function<void()> changed = {});
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
    bool shown() const { return bool(_owner); }
    // Ends early (the flag is cleared now, not at the end).
    void release();

private:
    QPointer<QObject> _owner;
    bool *_flag;
    std::function<void()> _changed;
};

// ---- the session and the router, as screens see them ----

// What the shared helpers need of the session. The session object (AppState)
// implements it and registers itself with setScreenContext(); tests register
// a fake.
class ScreenContext {
public:
    virtual ~ScreenContext() = default;
    // The selected organisation's id, none when no organisation is selected.
    virtual std::optional<QString> currentOrganisationId() const = 0;
    // A new client for one operation (base URL and token of the session).
    virtual ApiClient api() const = 0;
    // Calls slot on every change notification of the session, for as long
    // as receiver lives.
    virtual QMetaObject::Connection onChanged(QObject *receiver, std::function<void()> slot) = 0;
};
// The process-wide session (null until one registers). Not owned.
void setScreenContext(ScreenContext *context);
ScreenContext *screenContext();

// What the shared helpers need of the router. The router implements it and
// registers with setNavigator(); a widget that is itself a Navigator (a
// nested page host) serves the widgets below it first.
class Navigator {
public:
    virtual ~Navigator() = default;
    // Replaces the location (and the page stack) with path.
    virtual void go(const QString &path) = 0;
    // Pushes path on the page stack, with an optional attached record
    // (a Tag, Reader or UserPublic).
    virtual void push(const QString &path, Attached attached = {}) = 0;
    // True when a page lies below the current one.
    virtual bool canPop() const = 0;
    virtual void pop() = 0;
    virtual QString currentPath() const = 0;
};
void setNavigator(Navigator *navigator);

// The router as a Navigator: the root registers one
// (ui::setNavigator(new ui::RouterNavigator(router))).
class RouterNavigator : public Navigator {
public:
    explicit RouterNavigator(Router *router);
    void go(const QString &path) override;
    void push(const QString &path, Attached attached = {}) override;
    bool canPop() const override;
    void pop() override;
    QString currentPath() const override;

private:
    QPointer<Router> _router;
};
// The navigator of a widget: its nearest ancestor that is a Navigator, else
// the process-wide one, else null.
Navigator *navigatorFor(const QWidget *from);

// ---- the organisation-scoped load rule ----

// Runs `load` when the screen is first shown (also without an organisation)
// and again whenever the selected organisation's id changes, to or from none
// included. A notification that leaves the id as it was (a theme switch)
// loads nothing. Owned by the screen.
class OrgScope : public QObject {
    Q_OBJECT
public:
    OrgScope(QWidget *screen, std::function<void()> load);
    // Compares the current id with the one last loaded for and loads when
    // they differ (always the first time). True when it loaded.
    bool check();
    // The id the last load was started for (meaningful once loaded()).
    const std::optional<QString> &lastOrgId() const { return _lastOrgId; }
    bool loaded() const { return _loaded; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_screen;
    std::function<void()> _load;
    bool _shown = false;
    bool _loaded = false;
    std::optional<QString> _lastOrgId;
};

// ---- navigation ----

// A hub card's tap: replaces the location with the card's route.
void _openEntry(const QWidget *from, const QString &route);
// A back arrow: goes back one page when one lies below; with none (the
// screen was opened from a hub card or the sidebar, which replace the
// location) it goes to the hub that lists the screen.
void _goBack(const QWidget *from, const QString &hub);
// The back arrow of a screen's own header row (objectName "backButton").
QWidget *_headerBack(QWidget *screen, const QString &hub);

// ---- dates ----

// Formats a moment in local time with a pattern in the en_US conventions
// ("MMM d, yyyy"...).
QString formatLocal(const QDateTime &moment, const QString &pattern);
// A timestamp given as any value (a server text as a rule): none gives "—";
// an ISO 8601 date or date-time is written in local time, to the second
// ("Jan 5, 2024 14:03:22"); any other text is shown unchanged.
QString _fmtTs(const Json &value);
QString _fmtTs(const std::optional<QString> &value);
// The same, to the minute ("Jan 5, 2024 14:03").
QString _fmtTsMinutes(const Json &value);
QString _fmtTsMinutes(const std::optional<QString> &value);

// ---- validators (run only on save) ----
// None when the text passes, else the text to show under the field.
std::optional<QString> _nameRequired(const std::optional<QString> &text);
std::optional<QString> _optionalNumber(const std::optional<QString> &text);

// ---- the screen base ----

// The base of every screen: the session, the loads, the org-scoped load
// rule, the snack and the navigation, in one place.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(QWidget *parent = nullptr);

protected:
    ScreenContext *context() const { return screenContext(); }
    // A new ApiClient for one operation (fails every request when no
    // session is registered).
    ApiClient api() const;
    std::optional<QString> currentOrgId() const;
    // The organisation-scoped load rule (see OrgScope).
    void followOrganisation(std::function<void()> load);
    // Server-wide screens: load once, when first shown.
    void loadWhenShown(std::function<void()> load);

    void _snack(const QString &message);
    void _openEntry(const QString &route) { ui::_openEntry(this, route); }
    void _goBack(const QString &hub) { ui::_goBack(this, hub); }
    QWidget *_headerBack(const QString &hub) { return ui::_headerBack(this, hub); }
    void _push(const QString &path, Attached attached = {});

    LoadGuard _loads{this};
    OrgScope *_orgScope = nullptr;
};

} // namespace ruvo::ui

#include "widgets/confirm_dialog.h"
#include "widgets/form_dialog.h"
#include "widgets/list_controls.h"
#include "widgets/snack.h"
