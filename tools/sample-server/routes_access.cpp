// Administration of accounts and access: users, per-organisation roles, API
// tokens, the two-step verification policy, IP bans and the sign-in audit.
// Everything below "/admin/" and the user list are for superusers.

#include "sample_server.h"
#include <QHostAddress>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo::sample {

namespace {

// The role presets and the permission mask each grants on the whole
// organisation (1 read, 2 create, 4 update, 8 delete), as the fixture's
// generator writes them.
const std::vector<std::pair<QString, int>> kRoles = {
    {QStringLiteral("admin"), 15}, {QStringLiteral("operator"), 7}, {QStringLiteral("readonly"), 1}};

// Matches the exact spelling, so "Admin" gives no mask. For "operator" the result is 7, that is 1
// + 2 + 4. setupPermissions() uses the empty result as its test for an unknown role.
std::optional<int> maskOf(const QString &role)
{
    for (const auto &[key, mask] : kRoles)
        if (key == role)
            return mask;
    return std::nullopt;
}

// Works on its own copy, so the stored order stays as it is. The stamps are compared as text,
// which matches time order only while they all share one sortable format. Records with equal
// stamps keep their relative order.
Json newestFirst(Json items, const char *key)
{
    std::stable_sort(items.begin(), items.end(), [key](const Json &a, const Json &b) {
        return jsonString(member(a, key)) > jsonString(member(b, key));
    });
    return items;
}

Json publicList(const Json &items)
{
    Json out = Json::array();
    for (const auto &r : items)
        out.push_back(publicView(r));
    return out;
}

// Returns a reference through which updateUser(), resetTwoSv() and revokeSession() change the
// record in place. It checks existence only; whether the caller may touch the record is for the
// handler to decide.
Json &recordOr404(Call &call, std::string_view collection, const QString &id, const QString &noun)
{
    Json *record = call.state.find(collection, id);
    if (!record)
        fail(404, noun + QStringLiteral(" not found"));
    return *record;
}

// ---- users ----

const std::vector<Field> userFields = {{"email", Kind::Text, true}, {"password", Kind::Text},
                                       {"full_name", Kind::Text},   {"is_superuser", Kind::Flag},
                                       {"is_active", Kind::Flag}};

Json storedUser(Json fields)
{
    // The password is moved to "_password" only when it was sent, so an update without one leaves
    // the stored password alone.
    if (fields.contains("password")) {
        fields["_password"] = fields["password"];
        fields.erase("password");
    }
    return fields;
}

// exceptId is the user being changed, who may send their own current email again. createUser()
// passes null, so a match with any stored user that has an id is a conflict. An update that leaves
// the email out has nothing to check.
void rejectTakenEmail(SampleState &state, const Json &fields, const Json &exceptId)
{
    if (!fields.contains("email"))
        return;
    const Json *other = state.userByEmail(jsonString(fields["email"]));
    if (other && member(*other, "id") != exceptId)
        fail(400, QStringLiteral("The user with this email already exists in the system"));
}

Reply users(Call &call)
{
    requireSuperuser(call);
    return Reply::json(pageOf(call.state.collection("users"), queryInt(call, QStringLiteral("skip"), 0),
                              queryInt(call, QStringLiteral("limit"), 100)));
}

Reply createUser(Call &call)
{
    requireSuperuser(call);
    Json fields = readFields(call, userFields, true);
    // readFields() accepts any text that is not blank, so the "@" is looked for separately: "ann"
    // is refused with a 422, "ann@host" passes.
    if (!fields["email"].is_string() || !jsonString(fields["email"]).contains(QLatin1Char('@'))) {
        throw HttpError{422, Json::array({{{"type", "value_error"}, {"loc", Json::array({"body", "email"})},
                                           {"msg", "value is not a valid email address"},
                                           {"input", fields["email"]}}})};
    }
    rejectTakenEmail(call.state, fields, nullptr);
    // On create, readFields() turns left-out flags into null. They are settled here, so a new
    // account is an active ordinary user unless the body says otherwise.
    if (fields["is_superuser"].is_null())
        fields["is_superuser"] = false;
    if (fields["is_active"].is_null())
        fields["is_active"] = true;
    fields["totp_enabled"] = false;
    return Reply::json(publicView(call.state.insert("users", storedUser(std::move(fields)))));
}

Reply updateUser(Call &call)
{
    requireSuperuser(call);
    Json &user = recordOr404(call, "users", call.params.value(0), QStringLiteral("User"));
    const Json fields = readFields(call, userFields, false);
    // Has to run before the merge, so that a conflict leaves the user unchanged.
    rejectTakenEmail(call.state, fields, user["id"]);
    // The fields pass through storedUser() so that a new password lands under the same key that
    // createUser() used.
    user.update(storedUser(fields));
    return Reply::json(publicView(user));
}

Reply deleteUser(Call &call)
{
    requireSuperuser(call);
    // Called only for its 404; the returned record is not needed.
    recordOr404(call, "users", call.params.value(0), QStringLiteral("User"));
    // The caller is a superuser and cannot remove their own account, so at least one superuser is
    // left after any deletion here.
    if (call.params.value(0) == call.session->userId)
        fail(403, QStringLiteral("Super users are not allowed to delete themselves"));
    call.state.remove("users", call.params.value(0));
    Json &grants = call.state.collection("permissions");
    const std::string id = call.params.value(0).toStdString();
    // The user's grants go with the account. Otherwise permissions() would go on listing roles for
    // a user who no longer exists.
    grants.erase(std::remove_if(grants.begin(), grants.end(), [&](const Json &g) { return member(g, "user_id") == id; }),
                 grants.end());
    return Reply::message(QStringLiteral("User deleted successfully"));
}

// ---- roles ----

void requireOrgAdmin(Call &call, const Json &org)
{
    // Superusers pass too, since roleIn() reports them as "admin" in every organisation.
    if (roleIn(call.state, call.user(), member(org, "id")) != QLatin1String("admin"))
        fail(403, QStringLiteral("The user doesn't have enough privileges"));
}

Reply permissions(Call &call)
{
    // Looking up the organisation first means that a caller with no role gets a 404, and only a
    // member below admin gets the 403.
    const Json &org = organisationOf(call, call.params.value(0));
    requireOrgAdmin(call, org);
    return Reply::json(listReply(publicList(ofOrganisation(call.state, "permissions", call.params.value(0)))));
}

// Gives a user a role in the organisation or changes the one they have. The role and the user are
// both checked before any grant is touched, so a refused request changes nothing.
Reply setupPermissions(Call &call)
{
    const Json &org = organisationOf(call, call.params.value(0));
    requireOrgAdmin(call, org);
    const Json fields = readFields(call, {{"user_id", Kind::Text, true}, {"role", Kind::Text, true}}, true);
    const QString role = jsonString(fields["role"]);
    // One lookup does two jobs: an empty result marks the role as invalid, and otherwise the value
    // is stored in the grant.
    const std::optional<int> mask = maskOf(role);
    if (!mask) {
        throw HttpError{422, Json::array({{{"type", "enum"}, {"loc", Json::array({"body", "role"})},
                                           {"msg", "Input should be 'admin', 'operator' or 'readonly'"},
                                           {"input", fields["role"]}}})};
    }
    const Json &user = recordOr404(call, "users", jsonString(fields["user_id"]), QStringLiteral("User"));
    // One grant per user and organisation: the role, and what it grants.
    const Json granted = {{"role", role.toStdString()},
                          {"resource_type", "organisation"},
                          {"resource_id", org["id"]},
                          {"permission", *mask}};
    // An existing grant is changed in place and keeps its other keys. Going from "readonly" to
    // "operator" turns its permission from 1 into 7. Adding a second grant instead would leave the
    // old role in force, because roleIn() stops at the first match.
    for (auto &grant : call.state.collection("permissions")) {
        if (member(grant, "user_id") == user["id"] && member(grant, "organisation_id") == org["id"]) {
            grant.update(granted);
            return Reply::json(publicView(grant));
        }
    }
    // The organisation and user ids are the pair that roleIn() and the loop above search by, so a
    // grant needs both.
    Json grant = {{"organisation_id", org["id"]}, {"user_id", user["id"]}, {"email", user["email"]}};
    grant.update(granted);
    return Reply::json(publicView(call.state.insert("permissions", std::move(grant))));
}

// ---- API tokens ----

bool ownsToken(const Call &call, const Json &token)
{
    return isSuperuser(call.user()) || member(token, "user_id") == call.session->userId.toStdString();
}

// Leaves out other people's tokens instead of refusing the request. A superuser gets the whole
// list, and the count covers only the tokens returned.
Reply apiTokens(Call &call)
{
    Json out = Json::array();
    for (const auto &token : call.state.collection("api_tokens")) {
        if (ownsToken(call, token))
            out.push_back(publicView(token));
    }
    return Reply::json(listReply(std::move(out)));
}

Reply createApiToken(Call &call)
{
    const Json fields = readFields(
        call, {{"name", Kind::Text, true}, {"scopes", Kind::List}, {"expires_in_days", Kind::Integer}}, true);
    const QString secret = QStringLiteral("ruvo_pat_") + SampleState::newToken();
    const QDateTime now = call.state.now();
    // The prefix is the 9 characters of "ruvo_pat_" plus the first 4 of the random part, enough to
    // tell tokens apart in a list. With expires_in_days 30, a token made on 1 March expires on 31
    // March; without a number, expires_at is null.
    Json record = {{"name", fields["name"]},
                   {"token_prefix", secret.left(13).toStdString()},
                   {"scopes", fields["scopes"].is_array() ? fields["scopes"] : Json::array()},
                   {"user_id", call.session->userId.toStdString()},
                   {"created_at", SampleState::isoTime(now).toStdString()},
                   {"expires_at", fields["expires_in_days"].is_number()
                                      ? Json(SampleState::isoTime(now.addDays(fields["expires_in_days"].get<qint64>())).toStdString())
                                      : Json()},
                   {"last_used_at", nullptr}};
    // The reply is a separate value, so adding the token to it below does not write it into the
    // stored record.
    Json reply = publicView(call.state.insert("api_tokens", std::move(record)));
    reply["token"] = secret.toStdString(); // shown once, never stored
    return Reply::json(reply);
}

Reply revokeApiToken(Call &call)
{
    const Json &token = recordOr404(call, "api_tokens", call.params.value(0), QStringLiteral("Token"));
    // Someone else's token gives the same 404 and text as an unknown id, so a caller cannot find
    // out which ids are in use.
    if (!ownsToken(call, token))
        fail(404, QStringLiteral("Token not found"));
    call.state.remove("api_tokens", call.params.value(0));
    return Reply::message(QStringLiteral("Token revoked"));
}

// ---- two-step verification policy ----

Reply twoSvSettings(Call &call)
{
    requireSuperuser(call);
    return Reply::json(call.state.settings("two_sv_settings"));
}

Reply updateTwoSvSettings(Call &call)
{
    requireSuperuser(call);
    // Read as a create although the route is a PUT, so both fields are required and the policy
    // cannot be changed by halves.
    const Json fields = readFields(call, {{"enabled", Kind::Flag, true}, {"enforcement", Kind::Text, true}}, true);
    const QString enforcement = jsonString(fields["enforcement"]);
    if (enforcement != QLatin1String("optional") && enforcement != QLatin1String("required_superusers")
        && enforcement != QLatin1String("required_all")) {
        throw HttpError{422, Json::array({{{"type", "enum"}, {"loc", Json::array({"body", "enforcement"})},
                                           {"msg", "Input should be 'optional', 'required_superusers' or 'required_all'"},
                                           {"input", fields["enforcement"]}}})};
    }
    // Merged into the settings, so keys other than these two are kept.
    call.state.settings("two_sv_settings").update(fields);
    return Reply::json(call.state.settings("two_sv_settings"));
}

Reply twoSvUsers(Call &call)
{
    requireSuperuser(call);
    Json out = Json::array();
    for (const auto &user : call.state.collection("users")) {
        // totp_enabled is worked out from whether a secret is stored, not from the user's flag of
        // that name. Only the yes or no goes into the reply, never the secret.
        out.push_back({{"id", user["id"]}, {"email", user["email"]}, {"full_name", member(user, "full_name")},
                       {"is_superuser", member(user, "is_superuser")},
                       {"totp_enabled", member(user, "_totp_secret").is_string()}});
    }
    return Reply::json(listReply(std::move(out)));
}

Reply resetTwoSv(Call &call)
{
    requireSuperuser(call);
    Json &user = recordOr404(call, "users", call.params.value(0), QStringLiteral("User"));
    // Erasing a key that is absent does nothing, so resetting a user who never set this up also
    // succeeds.
    user.erase("_totp_secret");
    user.erase("_recovery_codes");
    // The flag is stored apart from the secret, so it has to be cleared along with it or the two
    // would disagree.
    user["totp_enabled"] = false;
    // A pending secret is kept outside the user record under the user's id, and would outlast the
    // reset if it were not dropped here.
    call.state.pendingSecrets.remove(call.params.value(0));
    return Reply::message(QStringLiteral("Two-step verification reset"));
}

// ---- IP bans ----

Reply ipBans(Call &call)
{
    requireSuperuser(call);
    const Json &all = call.state.collection("ip_bans");
    Json out = Json::array();
    const qint64 limit = queryInt(call, QStringLiteral("limit"), 100);
    // Sorting comes before the cut, so the limit keeps the latest bans. With 120 bans and a limit
    // of 100, the newest 100 are listed and the count is still 120.
    for (const auto &ban : newestFirst(all, "banned_at")) {
        if (qint64(out.size()) < limit)
            out.push_back(ban);
    }
    return Reply::json(listReply(std::move(out), all.size()));
}

Reply banIp(Call &call)
{
    requireSuperuser(call);
    // The address as "ip" (what the dashboard sends) or "ip_address".
    const Json fields = readFields(call, {{"ip", Kind::Text}, {"ip_address", Kind::Text}, {"reason", Kind::Text},
                                          {"ban_seconds", Kind::Integer}}, true);
    // "ip" wins when both are sent. Reading as a create put all four keys into fields, null when
    // left out, which matters because a const Json must not be indexed by a key it lacks.
    const Json &given = fields["ip"].is_string() ? fields["ip"] : fields["ip_address"];
    const QString address = jsonString(given);
    // QHostAddress is null when it cannot parse the text, so a host name such as "localhost" is
    // refused along with a missing address.
    if (given.is_null() || QHostAddress(address).isNull()) {
        throw HttpError{422, Json::array({{{"type", "ip_any_address"}, {"loc", Json::array({"body", "ip"})},
                                           {"msg", "value is not a valid IPv4 or IPv6 address"},
                                           {"input", given}}})};
    }
    // Without a duration, the auto-ban's (an hour when none is set).
    const Json &seconds = fields["ban_seconds"];
    const Json &fallback = member(call.state.settings("ip_ban_settings"), "ban_seconds");
    // The first number found wins: 600 in the body gives ten minutes whatever the settings say;
    // without it a setting of 900 gives fifteen.
    const qint64 duration = seconds.is_number()    ? seconds.get<qint64>()
                            : fallback.is_number() ? qint64(fallback.get<double>())
                                                   : 3600;
    // Both stamps come from this one reading, so they lie exactly the duration apart.
    const QDateTime now = call.state.now();
    return Reply::json(call.state.insert(
        "ip_bans", {{"ip", address.toStdString()}, {"reason", fields["reason"]},
                    {"banned_at", SampleState::isoTime(now).toStdString()},
                    {"banned_until", SampleState::isoTime(now.addSecs(duration)).toStdString()},
                    {"created_by", call.user()["email"]}}));
}

Reply unbanIp(Call &call)
{
    requireSuperuser(call);
    // By the ban's id or by its address.
    const QString key = call.params.value(0);
    Json &bans = call.state.collection("ip_bans");
    // The size is kept to tell afterwards whether anything matched, since the erase itself does
    // not report it.
    const auto before = bans.size();
    // banIp() does not look for an earlier ban, so one address may have several. Lifting by
    // address removes them all, while an id picks out its own ban.
    bans.erase(std::remove_if(bans.begin(), bans.end(), [&](const Json &b) {
                   return jsonString(member(b, "id")) == key || jsonString(member(b, "ip")) == key
                       || jsonString(member(b, "ip_address")) == key;
               }),
               bans.end());
    if (bans.size() == before)
        fail(404, QStringLiteral("Ban not found"));
    return Reply::message(QStringLiteral("Ban lifted"));
}

Reply ipBanSettings(Call &call)
{
    requireSuperuser(call);
    return Reply::json(call.state.settings("ip_ban_settings"));
}

Reply updateIpBanSettings(Call &call)
{
    requireSuperuser(call);
    // Not read as a create, so settings left out of the body are absent from fields and keep their
    // values.
    const Json fields = readFields(call, {{"attempts_threshold", Kind::Integer}, {"window_seconds", Kind::Integer},
                                          {"ban_seconds", Kind::Integer}}, false);
    for (const auto &[key, value] : fields.items()) {
        // Null is skipped and means no change here, unlike in updateUser(), where it overwrites
        // the stored value.
        if (!value.is_null())
            call.state.settings("ip_ban_settings")[key] = value;
    }
    return Reply::json(call.state.settings("ip_ban_settings"));
}

// ---- audit ----

Reply authEvents(Call &call)
{
    requireSuperuser(call);
    // The events are sorted before paging; the other way round, each page would be sorted only
    // within itself.
    return Reply::json(pageOf(newestFirst(call.state.collection("auth_events"), "created_at"),
                              queryInt(call, QStringLiteral("skip"), 0), queryInt(call, QStringLiteral("limit"), 50)));
}

Reply sessions(Call &call)
{
    requireSuperuser(call);
    // Only the exact text "true" turns the filter on; "1" or "True" lists all sessions.
    const bool activeOnly = call.queryValue(QStringLiteral("active_only")) == QStringLiteral("true");
    Json out = Json::array();
    for (const auto &s : call.state.collection("sessions")) {
        // Filtering before paging makes the count that of the matching sessions, so a client can
        // page through them correctly.
        if (!activeOnly || member(s, "active") == true)
            out.push_back(s);
    }
    return Reply::json(pageOf(newestFirst(std::move(out), "created_at"), queryInt(call, QStringLiteral("skip"), 0),
                              queryInt(call, QStringLiteral("limit"), 50)));
}

Reply revokeSession(Call &call)
{
    requireSuperuser(call);
    Json &s = recordOr404(call, "sessions", call.params.value(0), QStringLiteral("Session"));
    // One reading serves both stamps, so revoked_at and ended_at are equal for a revoked session.
    const std::string now = SampleState::isoTime(call.state.now()).toStdString();
    s["active"] = false; // its token stops working at once
    s["revoked_at"] = now;
    s["ended_at"] = now;
    return Reply::message(QStringLiteral("Session revoked"));
}

} // namespace

// The handlers read path parameters by position, so a placeholder's name is free but its place is
// not. These role routes are spelled "/organisations/", while addOrgResource() builds
// "/organizations/" paths. The ban settings and the "{address}" route have the same shape but use
// different methods, GET and PUT against DELETE.
void addAccessRoutes(RouteTable &routes)
{
    routes.get(QStringLiteral("/users/"), users);
    routes.post(QStringLiteral("/users/"), createUser);
    routes.put(QStringLiteral("/users/{id}"), updateUser);
    routes.del(QStringLiteral("/users/{id}"), deleteUser);
    routes.get(QStringLiteral("/organisations/{id}/permissions"), permissions);
    routes.post(QStringLiteral("/organisations/{id}/setup-user-permissions"), setupPermissions);
    routes.get(QStringLiteral("/api-tokens/"), apiTokens);
    routes.post(QStringLiteral("/api-tokens/"), createApiToken);
    routes.del(QStringLiteral("/api-tokens/{id}"), revokeApiToken);
    routes.get(QStringLiteral("/admin/2sv/settings"), twoSvSettings);
    routes.put(QStringLiteral("/admin/2sv/settings"), updateTwoSvSettings);
    routes.get(QStringLiteral("/admin/2sv/users"), twoSvUsers);
    routes.post(QStringLiteral("/admin/2sv/users/{id}/reset"), resetTwoSv);
    routes.get(QStringLiteral("/admin/ip-bans"), ipBans);
    routes.post(QStringLiteral("/admin/ip-bans"), banIp);
    routes.get(QStringLiteral("/admin/ip-bans/settings"), ipBanSettings);
    routes.put(QStringLiteral("/admin/ip-bans/settings"), updateIpBanSettings);
    routes.del(QStringLiteral("/admin/ip-bans/{address}"), unbanIp);
    routes.get(QStringLiteral("/admin/auth-events"), authEvents);
    routes.get(QStringLiteral("/admin/sessions"), sessions);
    routes.post(QStringLiteral("/admin/sessions/{id}/revoke"), revokeSession);
}

} // namespace ruvo::sample
