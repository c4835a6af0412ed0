// Administration: organisations, users and their roles, API tokens, the
// two-step verification policy, IP bans and the sign-in audit.

#include "api/api_client.h"

namespace ruvo {
namespace {

// A path below a fixed prefix ending in "/", with one server-issued value.
QString under(const char *prefix, const QString &id, const char *rest = "")
{
    return QLatin1String(prefix) + url::segment(id) + QLatin1String(rest);
}

} // namespace

// ---- organisations and users ----

QCoro::Task<Organisation> ApiClient::createOrganisation(Json fields) const
{
    co_return reply::objectAs<Organisation>(co_await _post(QStringLiteral("/organisations/"), std::move(fields)));
}

QCoro::Task<Organisation> ApiClient::updateOrganisation(QString orgId, Json fields) const
{
    co_return reply::objectAs<Organisation>(co_await _put(under("/organisations/", orgId), std::move(fields)));
}

QCoro::Task<void> ApiClient::deleteOrganisation(QString orgId) const
{
    co_await _delete(under("/organisations/", orgId));
}

QCoro::Task<Paginated<UserPublic>> ApiClient::users() const
{
    Query query{{"skip", 0}, {"limit", 200}};
    co_return reply::pageEither<UserPublic>(co_await _get(QStringLiteral("/users/"), std::move(query)));
}

QCoro::Task<UserPublic> ApiClient::createUser(Json fields) const
{
    co_return reply::objectAs<UserPublic>(co_await _post(QStringLiteral("/users/"), std::move(fields)));
}

QCoro::Task<UserPublic> ApiClient::updateUser(QString userId, Json fields) const
{
    co_return reply::objectAs<UserPublic>(co_await _put(under("/users/", userId), std::move(fields)));
}

QCoro::Task<void> ApiClient::deleteUser(QString userId) const
{
    co_await _delete(under("/users/", userId));
}

QCoro::Task<QList<Json>> ApiClient::orgPermissions(QString orgId) const
{
    co_return reply::rawList(co_await _get(under("/organisations/", orgId, "/permissions")));
}

QCoro::Task<void> ApiClient::setupUserPermissions(QString orgId, QString userId, QString role) const
{
    Json body = {{"user_id", userId}, {"role", role}};
    co_await _post(under("/organisations/", orgId, "/setup-user-permissions"), std::move(body));
}

// ---- API tokens and the two-step verification policy ----

QCoro::Task<QList<Json>> ApiClient::apiTokens() const
{
    co_return reply::rawList(co_await _get(QStringLiteral("/api-tokens/")));
}

QCoro::Task<Json> ApiClient::createApiToken(Json fields) const
{
    co_return reply::rawObject(co_await _post(QStringLiteral("/api-tokens/"), std::move(fields)));
}

QCoro::Task<void> ApiClient::revokeApiToken(QString tokenId) const
{
    co_await _delete(under("/api-tokens/", tokenId));
}

QCoro::Task<Json> ApiClient::twoSvSettings() const
{
    co_return reply::rawObject(co_await _get(QStringLiteral("/admin/2sv/settings")));
}

QCoro::Task<Json> ApiClient::updateTwoSvSettings(bool enabled, QString enforcement) const
{
    Json body = {{"enabled", enabled}, {"enforcement", enforcement}};
    co_return reply::rawObject(co_await _put(QStringLiteral("/admin/2sv/settings"), std::move(body)));
}

QCoro::Task<QList<Json>> ApiClient::twoSvUsers() const
{
    co_return reply::rawList(co_await _get(QStringLiteral("/admin/2sv/users")));
}

QCoro::Task<void> ApiClient::resetUserTwoSv(QString userId) const
{
    co_await _post(under("/admin/2sv/users/", userId, "/reset"), nullptr);
}

// ---- IP bans and the sign-in audit ----

QCoro::Task<QList<Json>> ApiClient::ipBans() const
{
    Query query{{"limit", 100}};
    co_return reply::rawList(co_await _get(QStringLiteral("/admin/ip-bans"), std::move(query)));
}

QCoro::Task<Json> ApiClient::banIp(Json fields) const
{
    co_return reply::rawObject(co_await _post(QStringLiteral("/admin/ip-bans"), std::move(fields)));
}

QCoro::Task<void> ApiClient::unbanIp(QString address) const
{
    // IPv6 colons stay literal; anything else a path cannot hold is escaped.
    co_await _delete(under("/admin/ip-bans/", address));
}

QCoro::Task<Json> ApiClient::ipBanSettings() const
{
    co_return reply::rawObject(co_await _get(QStringLiteral("/admin/ip-bans/settings")));
}

QCoro::Task<Json> ApiClient::updateIpBanSettings(Json fields) const
{
    co_return reply::rawObject(co_await _put(QStringLiteral("/admin/ip-bans/settings"), std::move(fields)));
}

QCoro::Task<QList<Json>> ApiClient::authEvents(int skip) const
{
    Query query{{"skip", skip}, {"limit", 50}};
    co_return reply::rawList(co_await _get(QStringLiteral("/admin/auth-events"), std::move(query)));
}

QCoro::Task<QList<Json>> ApiClient::adminSessions(bool activeOnly, int skip) const
{
    Query query{{"skip", skip}, {"limit", 50}, {"active_only", activeOnly}};
    co_return reply::rawList(co_await _get(QStringLiteral("/admin/sessions"), std::move(query)));
}

QCoro::Task<void> ApiClient::revokeSession(QString sessionId) const
{
    co_await _post(under("/admin/sessions/", sessionId, "/revoke"), nullptr);
}

} // namespace ruvo
