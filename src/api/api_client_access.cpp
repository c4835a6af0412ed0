// Administration: organisations, users and their roles, API tokens, the
// two-step verification policy, IP bans and the sign-in audit.

#include "api/api_client.h"

namespace ruvo {
using url::under;

// ---- organisations and users ----

QCoro::Task<Organisation> ApiClient::createOrganisation(Json fields) const
{
    // The arguments are taken by value, so they live in the coroutine frame while the request is
    // awaited; a reference could dangle if the caller's object went first. It also leaves fields
    // free to be moved on.
    co_return co_await _postAs(QStringLiteral("/organisations/"), std::move(fields), reply::objectAs<Organisation>);
}

QCoro::Task<Organisation> ApiClient::updateOrganisation(QString orgId, Json fields) const
{
    // The id goes only into the path; fields are sent as the caller built them, with no id added
    // here.
    co_return co_await _putAs(under("/organisations/", orgId), std::move(fields), reply::objectAs<Organisation>);
}

QCoro::Task<void> ApiClient::deleteOrganisation(QString orgId) const
{
    co_await _deleteAs(under("/organisations/", orgId), reply::nothing);
}

QCoro::Task<Paginated<UserPublic>> ApiClient::users() const
{
    // Asks for one page from the start, up to 200 users. The method takes no offset, so reaching
    // user 201 would need a new parameter.
    Query query{{"skip", 0}, {"limit", 200}};
    co_return co_await _getAs(QStringLiteral("/users/"), reply::pageEither<UserPublic>, std::move(query));
}

QCoro::Task<UserPublic> ApiClient::createUser(Json fields) const
{
    co_return co_await _postAs(QStringLiteral("/users/"), std::move(fields), reply::objectAs<UserPublic>);
}

QCoro::Task<UserPublic> ApiClient::updateUser(QString userId, Json fields) const
{
    co_return co_await _putAs(under("/users/", userId), std::move(fields), reply::objectAs<UserPublic>);
}

QCoro::Task<void> ApiClient::deleteUser(QString userId) const
{
    co_await _deleteAs(under("/users/", userId), reply::nothing);
}

QCoro::Task<QList<Json>> ApiClient::orgPermissions(QString orgId) const
{
    // under() takes an optional tail after the id: an orgId of 7 gives
    // /organisations/7/permissions.
    co_return co_await _getAs(under("/organisations/", orgId, "/permissions"), reply::rawList);
}

QCoro::Task<void> ApiClient::setupUserPermissions(QString orgId, QString userId, QString role) const
{
    // The organisation is named by the path and the user by the body. All three arguments are
    // QStrings, so a swapped pair would still compile.
    Json body = {{"user_id", userId}, {"role", role}};
    co_await _postAs(under("/organisations/", orgId, "/setup-user-permissions"), std::move(body), reply::nothing);
}

// ---- API tokens and the two-step verification policy ----

QCoro::Task<QList<Json>> ApiClient::apiTokens() const
{
    co_return co_await _getAs(QStringLiteral("/api-tokens/"), reply::rawList);
}

QCoro::Task<Json> ApiClient::createApiToken(Json fields) const
{
    // The reply is handed back as a raw object, so reading its fields is left to the caller.
    co_return co_await _postAs(QStringLiteral("/api-tokens/"), std::move(fields), reply::rawObject);
}

QCoro::Task<void> ApiClient::revokeApiToken(QString tokenId) const
{
    co_await _deleteAs(under("/api-tokens/", tokenId), reply::nothing);
}

QCoro::Task<Json> ApiClient::twoSvSettings() const
{
    co_return co_await _getAs(QStringLiteral("/admin/2sv/settings"), reply::rawObject);
}

QCoro::Task<Json> ApiClient::updateTwoSvSettings(bool enabled, QString enforcement) const
{
    // Both keys go out on each call, so a caller changing one setting must pass the current value
    // of the other. The Json overload sends just the keys it is given.
    Json body = {{"enabled", enabled}, {"enforcement", enforcement}};
    co_return co_await _putAs(QStringLiteral("/admin/2sv/settings"), std::move(body), reply::rawObject);
}

QCoro::Task<Json> ApiClient::updateTwoSvSettings(Json fields) const
{
    co_return co_await _putAs(QStringLiteral("/admin/2sv/settings"), std::move(fields), reply::rawObject);
}

QCoro::Task<QList<Json>> ApiClient::twoSvUsers() const
{
    co_return co_await _getAs(QStringLiteral("/admin/2sv/users"), reply::rawList);
}

QCoro::Task<void> ApiClient::resetUserTwoSv(QString userId) const
{
    // The path names both the user and the action, so nullptr is passed where other calls pass
    // fields.
    co_await _postAs(under("/admin/2sv/users/", userId, "/reset"), nullptr, reply::nothing);
}

// ---- IP bans and the sign-in audit ----

QCoro::Task<QList<Json>> ApiClient::ipBans() const
{
    Query query{{"limit", 100}};
    co_return co_await _getAs(QStringLiteral("/admin/ip-bans"), reply::rawList, std::move(query));
}

QCoro::Task<Json> ApiClient::banIp(Json fields) const
{
    co_return co_await _postAs(QStringLiteral("/admin/ip-bans"), std::move(fields), reply::rawObject);
}

// A ban is looked up by the banned address itself, not by a record id.
QCoro::Task<void> ApiClient::unbanIp(QString address) const
{
    // IPv6 colons stay literal; anything else a path cannot hold is escaped.
    co_await _deleteAs(under("/admin/ip-bans/", address), reply::nothing);
}

QCoro::Task<Json> ApiClient::ipBanSettings() const
{
    co_return co_await _getAs(QStringLiteral("/admin/ip-bans/settings"), reply::rawObject);
}

QCoro::Task<Json> ApiClient::updateIpBanSettings(Json fields) const
{
    co_return co_await _putAs(QStringLiteral("/admin/ip-bans/settings"), std::move(fields), reply::rawObject);
}

QCoro::Task<QList<Json>> ApiClient::authEvents(int skip) const
{
    // Pages are 50 entries long, so callers step skip by 50: skip 100 asks for entries 101 to 150.
    Query query{{"skip", skip}, {"limit", 50}};
    co_return co_await _getAs(QStringLiteral("/admin/auth-events"), reply::rawList, std::move(query));
}

QCoro::Task<QList<Json>> ApiClient::adminSessions(bool activeOnly, int skip) const
{
    // active_only is sent for false as well as true, so the choice is not left to a server
    // default.
    Query query{{"skip", skip}, {"limit", 50}, {"active_only", activeOnly}};
    co_return co_await _getAs(QStringLiteral("/admin/sessions"), reply::rawList, std::move(query));
}

QCoro::Task<void> ApiClient::revokeSession(QString sessionId) const
{
    // Ending a session is a POST to its revoke action, whereas revokeApiToken sends a DELETE for
    // the token.
    co_await _postAs(under("/admin/sessions/", sessionId, "/revoke"), nullptr, reply::nothing);
}

} // namespace ruvo
