// Sign-in, the demo visitor session and banner, the current user, the
// server version, the user's organisations and two-step verification.

#include "api/api_client.h"

namespace ruvo {
namespace {

// The access token of a sign-in reply. A missing or null token would read
// as the text "null" and be stored as a session, so it is refused; so is
// one that could not travel in a header as it is (a line break in it would
// add headers to every later request, an object would go out as its JSON).
QString accessToken(const Json &reply)
{
    const Json &token = member(reply::object(reply), "access_token");
    if (token.is_null())
        throw TypeError(QStringLiteral("The server's sign-in reply carries no access token"));
    const QString text = token.is_string() || token.is_number() ? read::textForm(token) : QString();
    if (!http::isUsableToken(text))
        throw FormatError(QStringLiteral("The server's sign-in reply carries an unusable access token"));
    return text;
}

QByteArray formField(const char *key, const QString &value)
{
    return QByteArray(key) + '=' + url::encodeComponent(value);
}

} // namespace

QCoro::Task<LoginResult> ApiClient::login(QString username, QString password) const
{
    // An OAuth 2.0 password grant: a form body and its content type, and
    // nothing else (no Accept, no Authorization).
    http::Request request = _newRequest();
    request.method = "POST";
    request.url = _uri(QStringLiteral("/login/access-token"));
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = formField("username", username) + '&' + formField("password", password) + '&'
        + formField("grant_type", QStringLiteral("password"));
    const int timeoutMs = http::timeouts().standardMs;
    HttpResponse response = co_await http::send(std::move(request), timeoutMs);
    std::function<LoginResult(Json &&)> form = [](Json &&value) -> LoginResult {
        const Json &object = reply::object(value);
        const Json &mfaToken = member(object, "mfa_token");
        if (member(object, "mfa_required") == Json(true) && !mfaToken.is_null())
            return LoginMfaRequired{read::textForm(mfaToken)};
        return LoginSuccess{accessToken(object)};
    };
    co_return co_await _decodeAs(std::move(response), std::move(form));
}

QCoro::Task<QString> ApiClient::verify2sv(QString mfaToken, QString code) const
{
    Json body = {{"mfa_token", mfaToken}, {"code", code}};
    co_return co_await _postAs(QStringLiteral("/login/2sv-verify"), std::move(body), accessToken);
}

QCoro::Task<QString> ApiClient::visitorSession() const
{
    // A POST without a body, so without a Content-Type.
    http::Request request = _newRequest();
    request.method = "POST";
    request.url = _uri(QStringLiteral("/demo/visitor-session"));
    request.headers = _headers();
    const int timeoutMs = http::timeouts().standardMs;
    HttpResponse response = co_await http::send(std::move(request), timeoutMs);
    co_return co_await _decodeAs(std::move(response), _formOf(accessToken));
}

QCoro::Task<DemoBanner> ApiClient::demoBanner() const
{
    // The sign-in page asks any address the user types: whatever goes
    // wrong just means there is no demo to offer.
    try {
        const auto read = [](const Json &value) -> std::optional<DemoBanner> {
            if (value.is_object())
                return DemoBanner::fromJson(value);
            return std::nullopt;
        };
        if (std::optional<DemoBanner> banner = co_await _getAs(QStringLiteral("/demo/banner"), read))
            co_return *banner;
    } catch (const std::exception &) {
    }
    co_return DemoBanner::defaults();
}

QCoro::Task<UserPublic> ApiClient::me() const
{
    co_return co_await _getAs(QStringLiteral("/users/me"), reply::objectAs<UserPublic>);
}

QCoro::Task<std::optional<QString>> ApiClient::serverVersion() const
{
    // Only shown in the shell; an older server without it is fine.
    try {
        const auto read = [](const Json &value) -> std::optional<QString> {
            const Json &version = member(value, "version");
            if (version.is_string())
                return jsonString(version);
            return std::nullopt;
        };
        co_return co_await _getAs(QStringLiteral("/utils/version"), read);
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

QCoro::Task<QList<Organisation>> ApiClient::organisations() const
{
    co_return co_await _getAs(QStringLiteral("/organisations/"), reply::listOf<Organisation>);
}

QCoro::Task<Json> ApiClient::twoSvStatus() const
{
    co_return co_await _getAs(QStringLiteral("/2sv/status"), reply::rawObject);
}

QCoro::Task<Json> ApiClient::twoSvSetup() const
{
    co_return co_await _postAs(QStringLiteral("/2sv/setup"), nullptr, reply::rawObject);
}

QCoro::Task<Json> ApiClient::twoSvEnable(QString code) const
{
    Json body = {{"code", code}};
    co_return co_await _postAs(QStringLiteral("/2sv/enable"), std::move(body), reply::rawObject);
}

QCoro::Task<void> ApiClient::twoSvDisable(std::optional<QString> code) const
{
    Json body = {{"code", code ? Json(*code) : Json(nullptr)}};
    co_await _postAs(QStringLiteral("/2sv/disable"), std::move(body), reply::nothing);
}

} // namespace ruvo
