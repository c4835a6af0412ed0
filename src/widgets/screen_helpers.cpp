/*
 * Tracks which loads are current, running or awaited, finds the session and the router for a
 * widget, and holds the shared date, text and form rules. A load slot reports through
 * noteLoading(), and the report that ends a load also releases the callbacks whose part of the
 * window is now done. OrgScope waits for the first show, then compares organisation ids at each
 * session notification and reloads on a difference. The loading table, the session pointer and the
 * fallback navigator are process-wide.
 */
#include "widgets/screen_helpers.h"

#include "widgets/list_controls.h"

#include "models/models.h"

#include <QEvent>
#include <QHash>
#include <QLocale>
#include <QUrl>
#include <utility>
#include <vector>

namespace ruvo::ui {

// ---- loads ----

LoadGuard::Ticket LoadGuard::begin()
{
    Ticket t;
    t._owner = _owner;
    t._counter = _counter;
    // The tickets of a guard share this counter. After two calls it stands at 2, so the ticket
    // numbered 1 is no longer current.
    t._generation = ++*_counter;
    return t;
}

namespace {

// The slots loading now, with their owners, and who waits for a part of
// the window to be done. The UI thread's alone, like the widgets.
struct LoadWatch {
    QHash<const void *, QPointer<QWidget>> loading;
    std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> waiting;
};

LoadWatch &loadWatch()
{
    static LoadWatch watch;
    return watch;
}

bool ownedWithin(const QWidget *root, const QWidget *owner)
{
    // isAncestorOf() stops at window borders, which keeps a dialog's loads from counting for the
    // page behind it. An owner already destroyed counts for nothing.
    return owner && (owner == root || root->isAncestorOf(owner));
}

} // namespace

void noteLoading(const void *slot, QWidget *owner, bool loading)
{
    LoadWatch &watch = loadWatch();
    if (loading) {
        watch.loading.insert(slot, owner);
        return;
    }
    if (!watch.loading.remove(slot) || watch.waiting.empty())
        return;
    // Whoever waited for a part now done goes on; a waiter may wait again.
    std::vector<std::function<void()>> due;
    // Callbacks are moved out first and run after the loop: one that calls whenLoadedWithin() may
    // append to this vector, which would invalidate the iterator. Entries whose root is gone are
    // dropped without running.
    for (auto it = watch.waiting.begin(); it != watch.waiting.end();) {
        if (!it->first) {
            it = watch.waiting.erase(it);
        } else if (!loadingWithin(it->first)) {
            due.push_back(std::move(it->second));
            it = watch.waiting.erase(it);
        } else {
            ++it;
        }
    }
    for (auto &then : due)
        then();
}

bool loadingWithin(const QWidget *root)
{
    if (!root)
        return false;
    for (const QPointer<QWidget> &owner : std::as_const(loadWatch().loading))
        if (ownedWithin(root, owner))
            return true;
    return false;
}

void whenLoadedWithin(QWidget *root, std::function<void()> then)
{
    if (!root || !then)
        return;
    if (!loadingWithin(root)) {
        then();
        return;
    }
    loadWatch().waiting.emplace_back(root, std::move(then));
}

// ---- context and navigator ----

namespace {
ScreenContext *gContext = nullptr;
Navigator *gNavigator = nullptr;
} // namespace

void setScreenContext(ScreenContext *context) { gContext = context; }
ScreenContext *screenContext() { return gContext; }
void setNavigator(Navigator *navigator) { gNavigator = navigator; }

QString backupEndText(const BackupEnd &end)
{
    if (end.failure)
        return availabilityLoadErrorText(end.failure);
    return end.task == BackupEnd::Task::exported ? QStringLiteral("Backup saved.")
                                                 : QStringLiteral("Database restored.");
}

Navigator *navigatorFor(const QWidget *from)
{
    // The walk begins at the widget itself. Navigator is not a QObject type, so this takes
    // dynamic_cast rather than qobject_cast.
    for (const QWidget *w = from; w; w = w->parentWidget())
        if (auto *n = dynamic_cast<Navigator *>(const_cast<QWidget *>(w)))
            return n;
    return gNavigator;
}

// ---- organisation scope ----

OrgScope::OrgScope(QWidget *screen, std::function<void()> load)
    : QObject(screen), _screen(screen), _load(std::move(load))
{
    screen->installEventFilter(this);
    // A screen already shown (a tab page built late) starts at once.
    if (screen->isVisible())
        begin();
}

void OrgScope::begin()
{
    // Set before anything else, since check() refuses to load while it is false and eventFilter()
    // relies on it to subscribe just once.
    _shown = true;
    if (ScreenContext *c = screenContext())
        c->onChanged(this, [this] { check(); });
    check();
}

bool OrgScope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _screen && event->type() == QEvent::Show && !_shown)
        begin();
    return false;
}

bool OrgScope::check()
{
    if (!_shown)
        return false; // the first show loads
    ScreenContext *c = screenContext();
    const std::optional<QString> id = c ? c->currentOrganisationId() : std::nullopt;
    // _loaded tells a first load without an organisation from a repeat: in both cases id and
    // _lastOrgId are none.
    if (_loaded && id == _lastOrgId)
        return false;
    // Recorded before the load runs, so a check() made from inside it with the same id does not
    // load again.
    _loaded = true;
    _lastOrgId = id;
    // Run from a copy, since the load may end up deleting this object and _load with it; no member
    // is touched afterwards.
    auto load = _load;
    if (load)
        load();
    return true;
}

// ---- navigation ----

QString locationWithId(const QString &prefix, const QString &id)
{
    // Percent-encoding leaves ASCII only, so Latin-1 loses nothing: the prefix "/tags/" with the
    // id "a/b" gives "/tags/a%2Fb".
    return prefix + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

void _openEntry(const QWidget *from, const QString &route)
{
    if (Navigator *n = navigatorFor(from))
        n->go(route);
}

namespace {
const char *const kDestructiveProperty = "_ruvo_destructive";
} // namespace

void markDestructive(QWidget *control) { control->setProperty(kDestructiveProperty, true); }

bool isDestructive(const QWidget *control) { return control->property(kDestructiveProperty).toBool(); }

void _goBack(const QWidget *from, const QString &hub)
{
    Navigator *n = navigatorFor(from);
    if (!n)
        return;
    if (n->canPop())
        n->pop();
    else if (!hub.isEmpty())
        n->go(hub);
}

QWidget *_headerBack(QWidget *screen, const QString &hub)
{
    // The button's callback may outlive the screen, so it holds a guarded pointer and does nothing
    // once the screen is gone.
    QPointer<QWidget> target(screen);
    auto *back = _cardIconAction(QStringLiteral("arrow_back"), QStringLiteral("Back"), [target, hub] {
        if (target)
            _goBack(target, hub);
    });
    back->setObjectName(QStringLiteral("backButton"));
    return back;
}

// ---- dates ----

QString formatLocal(const QDateTime &moment, const QString &pattern)
{
    // A fixed locale keeps month names English whatever the system's language is.
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    return us.toString(moment.toLocalTime(), pattern);
}

namespace {

QString fmt(const Json &value, const QString &pattern)
{
    if (value.is_null())
        return kEmptyDateText;
    const QString text = read::textForm(value);
    const OptDate when = read::parseIsoDate(text);
    if (!when)
        return text;
    return formatLocal(*when, pattern);
}

const QString kSeconds = QStringLiteral("MMM d, yyyy HH:mm:ss");
const QString kMinutes = QStringLiteral("MMM d, yyyy HH:mm");
const QString kDate = QStringLiteral("MMM d, yyyy");

Json asJson(const std::optional<QString> &v) { return v ? Json(*v) : Json(); }

} // namespace

QString _fmtTs(const Json &value) { return fmt(value, kSeconds); }
QString _fmtTs(const std::optional<QString> &value) { return fmt(asJson(value), kSeconds); }
QString _fmtTsMinutes(const Json &value) { return fmt(value, kMinutes); }
QString _fmtTsMinutes(const std::optional<QString> &value) { return fmt(asJson(value), kMinutes); }
QString _fmtDate(const Json &value) { return fmt(value, kDate); }

QString _humanize(const QString &key, QStringView separators)
{
    QString words = key;
    for (QChar c : separators)
        words.replace(c, QLatin1Char(' '));
    words = words.trimmed();
    // Separators alone, such as "__", leave nothing after trimming; returning here also keeps
    // words[0] off an empty string.
    if (words.isEmpty())
        return key;
    words[0] = words[0].toUpper();
    return words;
}

// ---- validators ----


std::optional<QString> _nameRequired(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("Name is required");
}

std::optional<QString> _optionalNumber(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    if (read::parseDouble(*text)) // decimal only; "inf", "nan", "1e999" and "4,5" fail
        return std::nullopt;
    return QStringLiteral("Invalid number");
}

} // namespace ruvo::ui

#include "moc_screen_helpers.cpp"
