#include "state/app_state.h"

#include <QPointer>
#include <optional>
#include <variant>

namespace ruvo {

namespace {

const QString kBaseUrl = QStringLiteral("base_url");
const QString kAccessTokenSetting = QStringLiteral("access_token");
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
    auto readBaseUrl = _storage.getString(kBaseUrl);
    const std::optional<QString> storedBaseUrl = co_await std::move(readBaseUrl);
    if (!self)
        co_return;
    _baseUrl = storedBaseUrl.value_or(defaultBaseUrl());

    auto readTheme = _storage.getString(kThemeMode);
    const std::optional<QString> storedTheme = co_await std::move(readTheme);
    if (!self)
        co_return;
    _themeMode = _parseThemeMode(storedTheme);

    auto readToken = _storage.getString(kAccessTokenSetting);
    const std::optional<QString> storedToken = co_await std::move(readToken);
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
            auto readOrgId = _storage.getString(kCurrentOrgId);
            std::optional<QString> preferredId = co_await std::move(readOrgId);
            if (!self)
                co_return;
            auto fetch = _fetchSession(std::move(preferredId));
            co_await std::move(fetch);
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
            auto forgetToken = _storage.setString(kAccessTokenSetting, std::nullopt);
            co_await std::move(forgetToken);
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
    const ApiClient client(trimmed);
    auto signIn = client.login(std::move(email), std::move(password));
    LoginResult result = co_await std::move(signIn);
    if (!self)
        co_return std::nullopt;
    if (auto *challenge = std::get_if<LoginMfaRequired>(&result)) {
        // Kept for verifyTwoSv only: nothing is stored or notified yet.
        _baseUrl = trimmed;
        co_return *challenge;
    }
    auto complete = _completeSignIn(trimmed, std::get<LoginSuccess>(result).token);
    co_await std::move(complete);
    co_return std::nullopt;
}

QCoro::Task<void> AppState::verifyTwoSv(QString mfaToken, QString code)
{
    QPointer<AppState> self(this);
    const QString baseUrl = _baseUrl.trimmed();
    const ApiClient client(baseUrl);
    auto verify = client.verify2sv(std::move(mfaToken), std::move(code));
    QString token = co_await std::move(verify);
    if (!self)
        co_return;
    auto complete = _completeSignIn(baseUrl, std::move(token));
    co_await std::move(complete);
}

QCoro::Task<void> AppState::loginAsVisitor(QString baseUrl)
{
    QPointer<AppState> self(this);
    const QString trimmed = baseUrl.trimmed();
    const ApiClient client(trimmed);
    auto enter = client.visitorSession();
    QString token = co_await std::move(enter);
    if (!self)
        co_return;
    auto complete = _completeSignIn(trimmed, std::move(token));
    co_await std::move(complete);
}

QCoro::Task<DemoBanner> AppState::demoBanner(QString baseUrl) const
{
    const ApiClient client(baseUrl.trimmed());
    auto banner = client.demoBanner();
    co_return co_await std::move(banner);
}

QCoro::Task<void> AppState::_completeSignIn(QString baseUrl, QString token)
{
    QPointer<AppState> self(this);
    _baseUrl = baseUrl;
    _token = token;
    auto storeBaseUrl = _storage.setString(kBaseUrl, baseUrl);
    co_await std::move(storeBaseUrl);
    if (!self)
        co_return;
    auto storeToken = _storage.setString(kAccessTokenSetting, token);
    co_await std::move(storeToken);
    if (!self)
        co_return;
    // From here a failure reaches the caller; the address and token stay
    // stored so the next start tries them again. A fresh sign-in always
    // starts on the first organisation.
    auto fetch = _fetchSession(std::nullopt);
    co_await std::move(fetch);
    if (!self)
        co_return;
    _status = AuthStatus::signedIn;
    Q_EMIT changed();
}

QCoro::Task<void> AppState::_fetchSession(std::optional<QString> preferredOrgId)
{
    QPointer<AppState> self(this);
    const ApiClient client = api();
    auto fetchUser = client.me();
    UserPublic user = co_await std::move(fetchUser);
    if (!self)
        co_return;
    _user = std::move(user);
    auto fetchVersion = client.serverVersion();
    std::optional<QString> version = co_await std::move(fetchVersion);
    if (!self)
        co_return;
    _serverVersion = std::move(version);
    auto fetchOrganisations = _loadOrganisations(std::move(preferredOrgId));
    co_await std::move(fetchOrganisations);
}

QCoro::Task<void> AppState::_loadOrganisations(std::optional<QString> preferredId)
{
    QPointer<AppState> self(this);
    const ApiClient client = api();
    auto fetch = client.organisations();
    QList<Organisation> organisations = co_await std::move(fetch);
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
    // First: a transfer that ends while the token is being forgotten on
    // disk already belongs to a session that is over.
    ++_generation;
    _token.reset();
    _user.reset();
    _organisations = {};
    _currentOrg.reset();
    auto forgetToken = _storage.setString(kAccessTokenSetting, std::nullopt);
    co_await std::move(forgetToken);
    if (!self)
        co_return;
    _status = AuthStatus::signedOut;
    Q_EMIT sessionEnded();
    Q_EMIT changed();
}

QCoro::Task<void> AppState::selectOrganisation(Organisation organisation)
{
    QPointer<AppState> self(this);
    const QString id = organisation.id;
    _currentOrg = std::move(organisation);
    auto storeOrgId = _storage.setString(kCurrentOrgId, id);
    co_await std::move(storeOrgId);
    if (!self)
        co_return;
    Q_EMIT changed();
}

bool AppState::exportBackup(bool includeReadings, QString path)
{
    return _startBackup(BackupEnd::Task::exported, includeReadings, std::move(path));
}

bool AppState::restoreBackup(QString path)
{
    return _startBackup(BackupEnd::Task::restored, false, std::move(path));
}

bool AppState::_startBackup(BackupEnd::Task task, bool includeReadings, QString path)
{
    bool &running = task == BackupEnd::Task::exported ? _exportingBackup : _restoringBackup;
    if (running)
        return false;
    running = true;
    Q_EMIT backupsChanged();
    _runBackup(task, includeReadings, std::move(path)); // started, not awaited
    return true;
}

QCoro::Task<void> AppState::_runBackup(BackupEnd::Task task, bool includeReadings, QString path)
{
    QPointer<AppState> self(this);
    const quint64 generation = _generation;
    BackupEnd end{task, path, {}};
    // Tied to the state, which lives as long as the program: only its exit
    // aborts the transfer. The token copied here is the one sent to its
    // end, after a sign-out too, and goes once it ends.
    std::optional<ApiClient> client = api().withCaller(this);
    try {
        if (task == BackupEnd::Task::exported) {
            auto download = client->exportBackup(includeReadings, path);
            co_await std::move(download);
        } else {
            auto upload = client->restoreBackup(path);
            co_await std::move(upload);
        }
    } catch (...) {
        end.failure = std::current_exception();
    }
    client.reset();
    if (!self)
        co_return;
    (task == BackupEnd::Task::exported ? _exportingBackup : _restoringBackup) = false;
    Q_EMIT backupsChanged();
    // Started before a sign-out: its end belongs to a session that is over.
    if (generation != _generation)
        co_return;
    Q_EMIT backupEnded(end);
}

QCoro::Task<void> AppState::toggleTheme()
{
    QPointer<AppState> self(this);
    _themeMode = _themeMode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
    auto store = _storage.setString(kThemeMode, _themeMode == ThemeMode::dark ? QStringLiteral("dark")
                                                                             : QStringLiteral("light"));
    co_await std::move(store);
    if (!self)
        co_return;
    Q_EMIT changed();
}

} // namespace ruvo

#include "moc_app_state.cpp"
