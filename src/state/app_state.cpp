#include "state/app_state.h"

#include <QPointer>
#include <variant>

namespace ruvo {

namespace {

const QString kBaseUrl = QStringLiteral("base_url");
const QString kAccessToken = QStringLiteral("access_token");
const QString kCurrentOrgId = QStringLiteral("current_org_id");
const QString kThemeMode = QStringLiteral("theme_mode");

} // namespace

// Every operation below checks the state is still alive after each
// suspension: a pending start-up can outlive the window at exit.

QString toText(AuthStatus status)
{
    switch (status) {
    case AuthStatus::unknown:
        return QStringLiteral("AuthStatus.unknown");
    case AuthStatus::signedIn:
        return QStringLiteral("AuthStatus.signedIn");
    case AuthStatus::signedOut:
        return QStringLiteral("AuthStatus.signedOut");
    }
    return {};
}

AppState::AppState(AppStorage &storage, QObject *parent)
    : QObject(parent), _storage(storage), _baseUrl(defaultBaseUrl())
{
}

QString AppState::defaultBaseUrl()
{
    return QStringLiteral(RUVO_DEFAULT_BASE_URL);
}

ThemeMode AppState::_parseThemeMode(const std::optional<QString> &text)
{
    return text == QStringLiteral("light") ? ThemeMode::light : ThemeMode::dark;
}

QCoro::Task<void> AppState::bootstrap()
{
    QPointer<AppState> self(this);
    // An empty stored address is taken as it is; only a missing one falls
    // back to the default.
    const std::optional<QString> storedBaseUrl = co_await _storage.getString(kBaseUrl);
    if (!self)
        co_return;
    _baseUrl = storedBaseUrl.value_or(defaultBaseUrl());

    const std::optional<QString> storedTheme = co_await _storage.getString(kThemeMode);
    if (!self)
        co_return;
    _themeMode = _parseThemeMode(storedTheme);

    const std::optional<QString> storedToken = co_await _storage.getString(kAccessToken);
    if (!self)
        co_return;
    // A stored token that could not go into a header as it is (a line
    // break would add headers to every request) counts as no token.
    if (storedToken && http::isUsableToken(*storedToken))
        _token = storedToken;
    else
        _token.reset();

    if (!_token) {
        _status = AuthStatus::signedOut;
    } else {
        bool failed = false;
        try {
            UserPublic user = co_await api().me();
            if (!self)
                co_return;
            _user = std::move(user);
            std::optional<QString> version = co_await api().serverVersion();
            if (!self)
                co_return;
            _serverVersion = std::move(version);
            std::optional<QString> preferredId = co_await _storage.getString(kCurrentOrgId);
            if (!self)
                co_return;
            co_await _loadOrganisations(std::move(preferredId));
            if (!self)
                co_return;
            _status = AuthStatus::signedIn;
        } catch (...) {
            // Whatever went wrong (rejected token, no connection, time-out,
            // malformed reply), the stored token is not trusted again.
            failed = true;
        }
        if (!self)
            co_return;
        if (failed) {
            _token.reset();
            co_await _storage.setString(kAccessToken, std::nullopt);
            if (!self)
                co_return;
            _status = AuthStatus::signedOut;
        }
    }
    Q_EMIT changed();
}

QCoro::Task<std::optional<LoginMfaRequired>> AppState::login(QString email, QString password,
                                                             QString baseUrl)
{
    QPointer<AppState> self(this);
    const QString trimmed = baseUrl.trimmed();
    LoginResult result = co_await ApiClient(trimmed).login(std::move(email), std::move(password));
    if (!self)
        co_return std::nullopt;
    if (auto *challenge = std::get_if<LoginMfaRequired>(&result)) {
        // Kept for verifyTwoSv only: nothing is stored or notified yet.
        _baseUrl = trimmed;
        co_return *challenge;
    }
    co_await _completeSignIn(trimmed, std::get<LoginSuccess>(result).token);
    co_return std::nullopt;
}

QCoro::Task<void> AppState::verifyTwoSv(QString mfaToken, QString code)
{
    QPointer<AppState> self(this);
    const QString baseUrl = _baseUrl.trimmed();
    QString token = co_await ApiClient(baseUrl).verify2sv(std::move(mfaToken), std::move(code));
    if (!self)
        co_return;
    co_await _completeSignIn(baseUrl, std::move(token));
}

QCoro::Task<void> AppState::loginAsVisitor(QString baseUrl)
{
    QPointer<AppState> self(this);
    const QString trimmed = baseUrl.trimmed();
    QString token = co_await ApiClient(trimmed).visitorSession();
    if (!self)
        co_return;
    co_await _completeSignIn(trimmed, std::move(token));
}

QCoro::Task<DemoBanner> AppState::demoBanner(QString baseUrl) const
{
    // The client copies what it needs before suspending, so a temporary
    // is safe here.
    return ApiClient(baseUrl.trimmed()).demoBanner();
}

QCoro::Task<void> AppState::_completeSignIn(QString baseUrl, QString token)
{
    QPointer<AppState> self(this);
    _baseUrl = baseUrl;
    _token = token;
    co_await _storage.setString(kBaseUrl, baseUrl);
    if (!self)
        co_return;
    co_await _storage.setString(kAccessToken, token);
    if (!self)
        co_return;
    // From here a failure reaches the caller; the address and token stay
    // stored so the next start tries them again.
    UserPublic user = co_await api().me();
    if (!self)
        co_return;
    _user = std::move(user);
    std::optional<QString> version = co_await api().serverVersion();
    if (!self)
        co_return;
    _serverVersion = std::move(version);
    // A fresh sign-in always starts on the first organisation.
    co_await _loadOrganisations(std::nullopt);
    if (!self)
        co_return;
    _status = AuthStatus::signedIn;
    Q_EMIT changed();
}

QCoro::Task<void> AppState::_loadOrganisations(std::optional<QString> preferredId)
{
    QPointer<AppState> self(this);
    QList<Organisation> organisations = co_await api().organisations();
    if (!self)
        co_return;
    _organisations = std::move(organisations);
    _currentOrg.reset();
    if (_organisations.isEmpty())
        co_return;
    for (const Organisation &organisation : std::as_const(_organisations)) {
        if (preferredId && organisation.id == *preferredId) {
            _currentOrg = organisation;
            co_return;
        }
    }
    _currentOrg = _organisations.first();
}

QCoro::Task<void> AppState::logout()
{
    QPointer<AppState> self(this);
    _token.reset();
    _user.reset();
    _organisations = {};
    _currentOrg.reset();
    co_await _storage.setString(kAccessToken, std::nullopt);
    if (!self)
        co_return;
    _status = AuthStatus::signedOut;
    Q_EMIT changed();
}

QCoro::Task<void> AppState::selectOrganisation(Organisation organisation)
{
    QPointer<AppState> self(this);
    const QString id = organisation.id;
    _currentOrg = std::move(organisation);
    co_await _storage.setString(kCurrentOrgId, id);
    if (!self)
        co_return;
    Q_EMIT changed();
}

QCoro::Task<void> AppState::toggleTheme()
{
    QPointer<AppState> self(this);
    _themeMode = _themeMode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
    co_await _storage.setString(kThemeMode, _themeMode == ThemeMode::dark
                                                ? QStringLiteral("dark")
                                                : QStringLiteral("light"));
    if (!self)
        co_return;
    Q_EMIT changed();
}

} // namespace ruvo
