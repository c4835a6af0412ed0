#pragma once
// The habits every screen shares: how the screen finds the session and the
// router, the organisation rule, how dates are written, the validators of
// the forms and the back arrows. Screens include widgets/screen_kit.h,
// which brings this header and the way loads and actions run.

#include "api/api_client.h"
#include "core/json.h"
#include "models/models.h"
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

// Which parts of the window are still loading. Every load slot (a
// ui::Loader, a ui::PagedLoader's first page) tells each change of its
// loading flag here, with the widget that owns it; whoever must wait until
// a page has its content in (the router, before it puts the keyboard on
// the page's first control) asks here.
void noteLoading(const void *slot, QWidget *owner, bool loading);
// Whether a slot owned by `root` or by a widget inside it (its dialogs
// apart) is loading.
bool loadingWithin(const QWidget *root);
// Runs `then` once nothing within `root` is loading: at once when nothing
// is, never when `root` goes first.
void whenLoadedWithin(QWidget *root, std::function<void()> then);

// ---- the session and the router, as screens see them ----

// The session as screens see it: who is signed in, to which server, the
// organisations and the selected one, change notifications, and a client
// per operation. The root window registers its adapter over AppState with
// setScreenContext(); tests register theirs the same way. Screens reach it
// through Screen::context() (or ui::screenContext()) and never take the
// session object itself; only the splash and the sign-in page, which drive
// the session, do.
//
//   const std::optional<Organisation> org = context()->currentOrganisation();
//   _organisation->setValue(org ? org->name : QStringLiteral("\u2014"));
//   context()->onChanged(this, [this] { _refresh(); });   // redraw on every change
class ScreenContext {
public:
    virtual ~ScreenContext() = default;
    // The selected organisation's id, none when no organisation is selected.
    virtual std::optional<QString> currentOrganisationId() const = 0;
    // A new client for one operation (base URL and token of the session).
    virtual ApiClient api() const = 0;
    // Calls slot on every change notification of the session (sign-in and
    // out, organisation switch, theme switch), for as long as receiver
    // lives.
    virtual QMetaObject::Connection onChanged(QObject *receiver, std::function<void()> slot) = 0;
    // The server's base URL.
    virtual QString baseUrl() const = 0;
    // The signed-in account, none before sign-in.
    virtual std::optional<UserPublic> user() const = 0;
    // The selected organisation (one of organisations()), or none.
    virtual std::optional<Organisation> currentOrganisation() const = 0;
    // The organisations the account may see, as fetched at sign-in.
    virtual QList<Organisation> organisations() const = 0;
    // Forgets the session without telling the server; the redirect then
    // shows the sign-in page.
    virtual void signOut() = 0;

    // The backup export and restore run on the session, not on the screen
    // that starts them, so they complete when the user leaves it. One of
    // each runs at a time: a start while one runs is refused (false).
    virtual bool exportingBackup() const = 0;
    virtual bool restoringBackup() const = 0;
    virtual bool exportBackup(bool includeReadings, QString path) = 0;
    virtual bool restoreBackup(QString path) = 0;
    // For as long as receiver lives: `changed` after each start and end of
    // an export or restore, then `ended` with each end. An end that finds
    // no receiver (its screen has gone) shows backupEndText() as a
    // transient message on the window shown.
    virtual void onBackups(QObject *receiver, std::function<void()> changed,
                           std::function<void(const BackupEnd &)> ended) = 0;
};
// What the end of a backup export or restore says: "Backup saved.",
// "Database restored.", or the failure by the availability rule.
QString backupEndText(const BackupEnd &end);
// The process-wide session (null until one registers). Not owned.
void setScreenContext(ScreenContext *context);
ScreenContext *screenContext();

// What the shared helpers need of the router. The root window registers its
// adapter over the Router with setNavigator(); a widget that is itself a
// Navigator (a nested page host) serves the widgets below it first.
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
    // The first show: follow the session from now on, and load.
    void begin();

    QWidget *_screen;
    std::function<void()> _load;
    bool _shown = false;
    bool _loaded = false;
    std::optional<QString> _lastOrgId;
};

// ---- navigation ----

// A location of one record: prefix ("/tags/") and the id as one
// percent-encoded path segment, so an id holding "/", "?" or "#" still
// names its own route (the router decodes it).
QString locationWithId(const QString &prefix, const QString &id);

// A hub card's tap: replaces the location with the card's route.
void _openEntry(const QWidget *from, const QString &route);
// Marks a control whose press ends or destroys something at once (signing
// out, deleting): a page opened by keyboard never puts the focus on it by
// itself, even when it is the page's only control in view. Tab still
// reaches it.
void markDestructive(QWidget *control);
bool isDestructive(const QWidget *control);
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
// The same, the date only ("Jan 5, 2024").
QString _fmtDate(const Json &value);
// A server key or code as words: each separator a space, trimmed, the first
// letter upper-cased ("max_failed_attempts" -> "Max failed attempts"); a
// text of separators alone stays as it is.
QString _humanize(const QString &key, QStringView separators = u"_");

// ---- validators (run only on save) ----
// None when the text passes, else the text to show under the field.
std::optional<QString> _nameRequired(const std::optional<QString> &text);
std::optional<QString> _optionalNumber(const std::optional<QString> &text);

} // namespace ruvo::ui
