/*
 * Forwards what screens ask of the session and the router to AppState and Router, and passes
 * AppState's backup signals on to the screens that registered for them. Watches gather in one list
 * through onBackups, and those with dead receivers are dropped when a backup signal arrives.
 * Neither adapter owns its target, so the state and the router have to outlive them.
 */
#include "app/screen_bridges.h"

#include "app/router.h"
#include "state/app_state.h"
#include "widgets/snack.h"

namespace ruvo {

SessionContext::SessionContext(AppState *state) : _state(state)
{
    // The connection's context is state, not this adapter, so it could outlast the adapter; the
    // destructor cuts it because the lambda uses this.
    _backupsChanged = QObject::connect(state, &AppState::backupsChanged, state, [this] {
        // The receiver is tested again inside the loop because an earlier callback may destroy a
        // later receiver: the copied QPointer then reads null and that watch is skipped.
        for (const BackupWatch &watch : _liveWatches())
            if (watch.receiver && watch.changed)
                watch.changed();
    });
    _backupEnded = QObject::connect(state, &AppState::backupEnded, state, [this](const BackupEnd &end) {
        const std::vector<BackupWatch> watches = _liveWatches();
        // One live watch is enough to keep the snack away, even if it has no ended callback.
        if (watches.empty()) {
            // Its screen has gone: the end shows wherever the user is.
            ui::_snackShown(ui::backupEndText(end));
            return;
        }
        for (const BackupWatch &watch : watches)
            if (watch.receiver && watch.ended)
                watch.ended(end);
    });
    _sessionEnded = QObject::connect(state, &AppState::sessionEnded, state, [] { ui::_dropSessionSnacks(); });
}

SessionContext::~SessionContext()
{
    QObject::disconnect(_backupsChanged);
    QObject::disconnect(_backupEnded);
    QObject::disconnect(_sessionEnded);
}

std::vector<SessionContext::BackupWatch> SessionContext::_liveWatches()
{
    std::erase_if(_backupWatches, [](const BackupWatch &watch) { return !watch.receiver; });
    return _backupWatches; // a copy: a callback may add or end watches
}

std::optional<QString> SessionContext::currentOrganisationId() const
{
    if (const auto &org = _state->currentOrg())
        return org->id;
    return std::nullopt;
}

ApiClient SessionContext::api() const { return _state->api(); }

QMetaObject::Connection SessionContext::onChanged(QObject *receiver, std::function<void()> slot)
{
    // With receiver as the context, Qt drops the connection when the receiver is destroyed.
    return QObject::connect(_state, &AppState::changed, receiver, std::move(slot));
}

QString SessionContext::baseUrl() const { return _state->baseUrl(); }
std::optional<UserPublic> SessionContext::user() const { return _state->user(); }
std::optional<Organisation> SessionContext::currentOrganisation() const { return _state->currentOrg(); }
QList<Organisation> SessionContext::organisations() const { return _state->organisations(); }
void SessionContext::signOut() { _state->logout(); }
bool SessionContext::exportingBackup() const { return _state->exportingBackup(); }
bool SessionContext::restoringBackup() const { return _state->restoringBackup(); }
bool SessionContext::exportBackup(bool includeReadings, QString path)
{
    return _state->exportBackup(includeReadings, std::move(path));
}
bool SessionContext::restoreBackup(QString path) { return _state->restoreBackup(std::move(path)); }

void SessionContext::onBackups(QObject *receiver, std::function<void()> changed,
                               std::function<void(const BackupEnd &)> ended)
{
    // Nothing is merged: a receiver registered twice is called twice.
    _backupWatches.push_back({receiver, std::move(changed), std::move(ended)});
}

void RouterNavigator::go(const QString &path) { _router->go(path); }
void RouterNavigator::push(const QString &path, Attached attached) { _router->push(path, std::move(attached)); }
bool RouterNavigator::canPop() const { return _router->canPop(); }
void RouterNavigator::pop() { _router->pop(); }
QString RouterNavigator::currentPath() const { return _router->currentPath(); }

} // namespace ruvo
