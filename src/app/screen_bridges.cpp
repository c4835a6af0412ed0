#include "app/screen_bridges.h"

#include "app/router.h"
#include "state/app_state.h"

namespace ruvo {

std::optional<QString> SessionContext::currentOrganisationId() const
{
    if (const auto &org = _state->currentOrg())
        return org->id;
    return std::nullopt;
}

ApiClient SessionContext::api() const { return _state->api(); }

QMetaObject::Connection SessionContext::onChanged(QObject *receiver, std::function<void()> slot)
{
    return QObject::connect(_state, &AppState::changed, receiver, std::move(slot));
}

QString SessionContext::baseUrl() const { return _state->baseUrl(); }
std::optional<UserPublic> SessionContext::user() const { return _state->user(); }
std::optional<Organisation> SessionContext::currentOrganisation() const { return _state->currentOrg(); }
QList<Organisation> SessionContext::organisations() const { return _state->organisations(); }
void SessionContext::signOut() { _state->logout(); }

void RouterNavigator::go(const QString &path) { _router->go(path); }
void RouterNavigator::push(const QString &path, Attached attached) { _router->push(path, std::move(attached)); }
bool RouterNavigator::canPop() const { return _router->canPop(); }
void RouterNavigator::pop() { _router->pop(); }
QString RouterNavigator::currentPath() const { return _router->currentPath(); }

} // namespace ruvo
