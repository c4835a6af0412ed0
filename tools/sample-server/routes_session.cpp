// Sign-in (password, two-step verification, demo visitor), the demo banner,
// the current user, the server version and the account's two-step
// verification enrolment.

#include "sample_server.h"
#include "totp.h"

namespace ruvo::sample {

namespace {

// The count is kept on the challenge, so it starts again with each new sign-in.
constexpr int kMaxCodeFailures = 5;
constexpr int kRecoveryCodes = 10;

// The answer to a finished sign-in, with or without a second step. The false mfa_required tells it
// apart from the challenge that login returns.
Json tokenReply(const QString &token)
{
    return {{"access_token", token.toStdString()}, {"token_type", "bearer"}, {"mfa_required", false}};
}

// Whether this returns a value is the test for two-step verification being on, used by login,
// status, set-up, enable and disable. The totp_enabled member is only written here, so it must be
// changed together with the secret.
std::optional<QByteArray> totpKey(const Json &user)
{
    const Json &secret = member(user, "_totp_secret");
    if (!secret.is_string())
        return std::nullopt;
    return totp::base32Decode(jsonString(secret));
}

// A recovery code is used up by the sign-in or turn-off it allows.
bool consumeRecoveryCode(Json &user, const QString &typed)
{
    Json &codes = user["_recovery_codes"];
    if (!codes.is_array())
        return false;
    // Blanks around the code and its case do not matter: " ABCD-EFGH " matches "abcd-efgh". The
    // hyphen is part of the code and must be typed.
    const QString wanted = typed.trimmed().toLower();
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        // Blank input is ruled out first, so it cannot match whatever is stored.
        if (!wanted.isEmpty() && jsonString(*it).toLower() == wanted) {
            // Erasing makes the iterator invalid, so the loop must end here.
            codes.erase(it);
            return true;
        }
    }
    return false;
}

// The time-based code is tried first, so a recovery code is used up only when the input is not a
// current code. Both callers rely on this to accept either kind.
bool acceptsCode(SampleState &state, Json &user, const QString &code)
{
    const auto key = totpKey(user);
    if (key && totp::verify(*key, code, state.now().toSecsSinceEpoch()))
        return true;
    return consumeRecoveryCode(user, code);
}

// Builds codes of the form xxxx-xxxx from 31 characters; i, l, o, 0 and 1 are left out because
// they are easily misread.
QString recoveryCode()
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    QString code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            code += QLatin1Char('-');
        // Takes the first byte of a fresh random secret for each character. A byte of 40 gives 40
        // % 31 = 9, which is "k"; the -1 keeps the string's closing zero out of the choice.
        const QByteArray one = totp::randomSecret();
        code += QLatin1Char(alphabet[quint8(one.at(0)) % (sizeof(alphabet) - 1)]);
    }
    return code;
}

Reply login(Call &call)
{
    // OAuth 2.0 password grant, form-encoded.
    const Pairs form = parseForm(call.body);
    // Gives the first value under a name. A missing field gives no value, which differs from a
    // field sent empty: only the missing one is reported below.
    const auto field = [&](const char *name) -> std::optional<QString> {
        for (const auto &[key, value] : form) {
            if (key == QLatin1String(name))
                return value;
        }
        return std::nullopt;
    };
    Json given = Json::object();
    for (const auto &[key, value] : form) {
        if (key != QLatin1String("password"))
            given[key.toStdString()] = value.toStdString();
    }
    const auto username = field("username");
    const auto password = field("password");
    const auto grant = field("grant_type");
    Json problems = Json::array();
    // Both fields are looked at before anything is thrown, so a form that lacks both gets two
    // problems in one answer.
    for (const auto &[name, value] : {std::pair{"username", username}, std::pair{"password", password}}) {
        if (!value) {
            problems.push_back({{"type", "missing"}, {"loc", Json::array({"body", name})},
                                {"msg", "Field required"}, {"input", nullptr}});
        }
    }
    // The grant type may be left out, but one that is sent must be exactly "password".
    if (grant && *grant != QLatin1String("password")) {
        problems.push_back({{"type", "string_pattern_mismatch"}, {"loc", Json::array({"body", "grant_type"})},
                            {"msg", "String should match pattern '^password$'"},
                            {"input", grant->toStdString()}, {"ctx", {{"pattern", "^password$"}}}});
    }
    // Must stay ahead of the lines below, which read username and password without testing them
    // again.
    if (!problems.empty())
        throw HttpError{422, problems};

    Json *user = call.state.userByEmail(*username);
    // The conditional makes a temporary Json, which the const reference keeps alive to the end of
    // the function.
    const Json &stored = user ? member(*user, "_password") : Json();
    // An unknown address and a wrong password get the same answer. Only the recorded event
    // differs: it carries the user's id when the address is known.
    if (!user || !stored.is_string() || jsonString(stored) != *password) {
        call.state.recordAuthEvent(QStringLiteral("login_failed"), *username,
                                   user ? (*user)["id"] : Json(), false, call.peer, call.userAgent());
        fail(400, QStringLiteral("Incorrect email or password"));
    }
    const QString userId = jsonString((*user)["id"]);
    // Tested after the password, so only someone who knows it learns that the account is inactive.
    // An account without the member counts as active.
    if (member(*user, "is_active") == false) {
        call.state.recordAuthEvent(QStringLiteral("login_failed"), *username, userId.toStdString(), false,
                                   call.peer, call.userAgent());
        fail(400, QStringLiteral("Inactive user"));
    }
    // With two-step verification on, the password opens only a challenge. The session and its
    // success event come from verifyTwoSv.
    if (totpKey(*user)) {
        const QString challenge = call.state.openChallenge(userId);
        return Reply::json({{"access_token", nullptr}, {"token_type", "bearer"},
                            {"mfa_required", true}, {"mfa_token", challenge.toStdString()}});
    }
    const QString token = call.state.openSession(userId, false, call.peer, call.userAgent());
    call.state.recordAuthEvent(QStringLiteral("login_success"), *username, userId.toStdString(), true,
                               call.peer, call.userAgent());
    return Reply::json(tokenReply(token));
}

Reply verifyTwoSv(Call &call)
{
    BodyCheck check(call);
    const QString mfaToken = check.requiredString("mfa_token");
    const QString code = check.requiredString("code");
    check.done();

    Challenge *challenge = call.state.challenge(mfaToken);
    if (!challenge)
        fail(401, QStringLiteral("Verification expired or unknown. Sign in again."));
    // Copied, because the challenge may be closed below while the id is still needed.
    const QString userId = challenge->userId;
    // The account may have been deleted since the password step; its challenge is then closed as
    // well.
    Json *user = call.state.find("users", userId);
    if (!user) {
        call.state.closeChallenge(mfaToken);
        fail(401, QStringLiteral("Verification expired or unknown. Sign in again."));
    }
    const QString email = jsonString((*user)["email"]);
    if (!acceptsCode(call.state, *user, code)) {
        // Counted before the comparison: the fourth wrong code leaves the challenge open, the
        // fifth closes it. The fifth still gets the 400 below, and a sixth finds no challenge and
        // gets the 401.
        if (++challenge->failures >= kMaxCodeFailures)
            call.state.closeChallenge(mfaToken); // too many tries: sign in again
        call.state.recordAuthEvent(QStringLiteral("2sv_failed"), email, userId.toStdString(), false,
                                   call.peer, call.userAgent());
        fail(400, QStringLiteral("Invalid verification code"));
    }
    // Closed before the session is opened, so one challenge yields one session at most.
    call.state.closeChallenge(mfaToken);
    const QString token = call.state.openSession(userId, false, call.peer, call.userAgent());
    call.state.recordAuthEvent(QStringLiteral("2sv_verified"), email, userId.toStdString(), true,
                               call.peer, call.userAgent());
    return Reply::json(tokenReply(token));
}

Reply demoBanner(Call &call)
{
    const Json &demo = call.state.settings("demo");
    // Comparing with true makes a missing or non-boolean setting count as off. Of the demo
    // settings only these three are sent, as the route is public.
    return Reply::json({{"enabled", member(demo, "enabled") == true},
                        {"purge_interval_hours", member(demo, "purge_interval_hours")},
                        {"next_purge_at", member(demo, "next_purge_at")}});
}

Reply visitorSession(Call &call)
{
    const Json &demo = call.state.settings("demo");
    if (member(demo, "enabled") != true)
        fail(404, QStringLiteral("Demo mode is not enabled on this server"));
    const Json &cap = member(demo, "visitor_cap");
    // With a cap of 10, the request that finds 10 active sessions is refused. A cap that is not a
    // number means no limit.
    if (cap.is_number() && call.state.activeVisitorSessions() >= cap.get<double>())
        fail(503, QStringLiteral("The demo is at capacity"));
    QString visitorId;
    // The loop does not stop at a match, so with several visitor accounts the last one is used.
    for (const auto &user : call.state.collection("users")) {
        if (member(user, "_demo_visitor") == true)
            visitorId = jsonString(user["id"]);
    }
    if (visitorId.isEmpty())
        fail(404, QStringLiteral("Demo mode is not enabled on this server"));
    const QString token = call.state.openSession(visitorId, true, call.peer, call.userAgent());
    // Without a numeric interval 4 hours are assumed, which gives an expires_in of 14400 seconds.
    const double hours = member(demo, "purge_interval_hours").is_number()
                             ? member(demo, "purge_interval_hours").get<double>() : 4;
    return Reply::json({{"access_token", token.toStdString()}, {"token_type", "bearer"},
                        {"expires_in", qint64(hours * 3600)}});
}

Reply me(Call &call)
{
    return Reply::json(publicView(call.user()));
}

Reply version(Call &call)
{
    return Reply::json({{"version", member(call.state.server(), "version")}});
}

// ---- two-step verification of the signed-in account ----

Reply twoSvStatus(Call &call)
{
    const Json &user = call.user();
    const Json &codes = member(user, "_recovery_codes");
    const Json &policy = call.state.settings("two_sv_settings");
    // Read from the secret, the same test that login makes. Only the number of recovery codes left
    // is told, not the codes.
    return Reply::json({{"enabled", totpKey(user).has_value()},
                        {"recovery_codes_remaining", codes.is_array() ? codes.size() : 0},
                        {"enforcement", member(policy, "enforcement")}});
}

Reply twoSvSetup(Call &call)
{
    Json &user = call.user();
    if (totpKey(user))
        fail(400, QStringLiteral("Two-step verification is already enabled"));
    const QByteArray secret = totp::randomSecret();
    const QString userId = jsonString(user["id"]);
    // Kept apart from the user record, so sign-in goes on without a second step until twoSvEnable
    // confirms the secret. Calling set-up again replaces the pending secret, and codes made from
    // the earlier one no longer match.
    call.state.pendingSecrets.insert(userId, secret);
    const QString text = totp::base32Encode(secret);
    const QString issuer = jsonString(member(call.state.server(), "issuer"));
    return Reply::json({{"secret", text.toStdString()},
                        {"otpauth_uri", totp::provisioningUri(issuer.isEmpty() ? QStringLiteral("RUVO") : issuer,
                                                              jsonString(user["email"]), text)
                                            .toStdString()}});
}

Reply twoSvEnable(Call &call)
{
    BodyCheck check(call);
    const QString code = check.requiredString("code");
    check.done();
    Json &user = call.user();
    // Tested again, although set-up tests it too, so that a leftover pending secret cannot replace
    // one in use.
    if (totpKey(user))
        fail(400, QStringLiteral("Two-step verification is already enabled"));
    const QString userId = jsonString(user["id"]);
    const auto pending = call.state.pendingSecrets.constFind(userId);
    if (pending == call.state.pendingSecrets.cend())
        fail(400, QStringLiteral("Start the set-up first"));
    // A valid code proves that the user's app holds the secret. A wrong one leaves the set-up
    // pending, so the user can try again.
    if (!totp::verify(*pending, code, call.state.now().toSecsSinceEpoch()))
        fail(400, QStringLiteral("Invalid verification code"));
    Json codes = Json::array();
    for (int i = 0; i < kRecoveryCodes; ++i)
        codes.push_back(recoveryCode().toStdString());
    // Uses the pending entry, so it must run before that entry is removed below. From here on
    // login asks for a second step.
    user["_totp_secret"] = totp::base32Encode(*pending).toStdString();
    user["_recovery_codes"] = codes;
    user["totp_enabled"] = true;
    call.state.pendingSecrets.remove(userId);
    return Reply::json({{"enabled", true}, {"recovery_codes", codes}});
}

Reply twoSvDisable(Call &call)
{
    BodyCheck check(call);
    // Optional here, so that a missing code reaches the policy test first and then gets the
    // plainer message below.
    const auto code = check.optionalString("code");
    check.done();
    Json &user = call.user();
    if (!totpKey(user))
        fail(400, QStringLiteral("Two-step verification is not enabled"));
    const QString enforcement = jsonString(member(call.state.settings("two_sv_settings"), "enforcement"));
    // The policy is tested before the code, so a refused request does not use up a recovery code.
    // "required_superusers" holds back only superusers; other accounts may still turn it off.
    if (enforcement == QLatin1String("required_all")
        || (enforcement == QLatin1String("required_superusers") && member(user, "is_superuser") == true)) {
        fail(403, QStringLiteral("Two-step verification is required on this server"));
    }
    if (!code || code->trimmed().isEmpty())
        fail(400, QStringLiteral("Enter a current code or a recovery code"));
    // Must run before the erasing, as it reads both the secret and the recovery codes.
    if (!acceptsCode(call.state, user, *code))
        fail(400, QStringLiteral("Invalid verification code"));
    // Removing the secret is what turns the second step off for login; the codes go with it, so a
    // later enable starts with a fresh set.
    user.erase("_totp_secret");
    user.erase("_recovery_codes");
    user["totp_enabled"] = false;
    return Reply::json({{"enabled", false}});
}

} // namespace

void addSessionRoutes(RouteTable &routes)
{
    // The Public routes serve callers who have no session yet. The handlers registered further
    // down read call.user() and so need a signed-in account.
    routes.add("POST", QStringLiteral("/login/access-token"), Access::Public, login);
    routes.add("POST", QStringLiteral("/login/2sv-verify"), Access::Public, verifyTwoSv);
    routes.add("GET", QStringLiteral("/demo/banner"), Access::Public, demoBanner);
    routes.add("POST", QStringLiteral("/demo/visitor-session"), Access::Public, visitorSession);
    routes.add("GET", QStringLiteral("/utils/version"), Access::Public, version);
    routes.get(QStringLiteral("/users/me"), me);
    routes.get(QStringLiteral("/2sv/status"), twoSvStatus);
    routes.post(QStringLiteral("/2sv/setup"), twoSvSetup);
    routes.post(QStringLiteral("/2sv/enable"), twoSvEnable);
    routes.post(QStringLiteral("/2sv/disable"), twoSvDisable);
}

} // namespace ruvo::sample
