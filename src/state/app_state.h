#pragma once
// The session: who is signed in to which server with which token, the
// organisations the account may see and the selected one, the server's
// version text and the theme mode.
//
// The one AppState of the program is created by main and lives as long as
// the process. It alone reads and writes the local settings. Each change the
// rest of the program must see ends with changed(), emitted only after the
// settings write of that change has finished; listeners run synchronously,
// in the order they connected.
//
// All operations run on the UI thread and may interleave; they are not
// serialised (the sign-in screen keeps its own busy flags).

#include "api/api_client.h"
#include "api/storage.h"
#include "models/models.h"
#include "theme/theme_mode.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>
#include <optional>

namespace ruvo {

enum class AuthStatus { unknown, signedIn, signedOut };

// "AuthStatus.unknown", "AuthStatus.signedIn", "AuthStatus.signedOut".
QString toText(AuthStatus status);


class AppState : public QObject {
    Q_OBJECT
public:
    // The settings come from storage, which must outlive the state.
    explicit AppState(AppStorage &storage = AppStorage::instance(), QObject *parent = nullptr);

    // The hosted platform service, fixed when the program is built.
    static QString defaultBaseUrl();

    AuthStatus status() const { return _status; }
    const QString &baseUrl() const { return _baseUrl; }
    const std::optional<QString> &token() const { return _token; }
    const std::optional<UserPublic> &user() const { return _user; }
    const QList<Organisation> &organisations() const { return _organisations; }
    // When set, one of organisations().
    const std::optional<Organisation> &currentOrg() const { return _currentOrg; }
    const std::optional<QString> &serverVersion() const { return _serverVersion; }
    ThemeMode themeMode() const { return _themeMode; }

    // Restores the session from the settings, once per run. Never fails;
    // ends signed in or signed out and notifies exactly once.
    QCoro::Task<void> bootstrap();
    // Password sign-in. Gives the challenge when the account asks for a
    // second step (the status then stays signed out and nothing is
    // notified), else none once signed in. Server failures reach the caller.
    QCoro::Task<std::optional<LoginMfaRequired>> login(QString email, QString password,
                                                       QString baseUrl);
    // The second step, against the server of the login that asked for it.
    QCoro::Task<void> verifyTwoSv(QString mfaToken, QString code);
    // Enters the server's public demo as a visitor.
    QCoro::Task<void> loginAsVisitor(QString baseUrl);
    // Whether the server at baseUrl has a public demo open. Never fails and
    // changes nothing.
    QCoro::Task<DemoBanner> demoBanner(QString baseUrl) const;
    // Forgets the token, the user and the organisations without telling the
    // server; the server address, organisation and theme stay stored. A
    // backup export or restore on its way goes on to its end, told to no
    // one (see exportBackup). sessionEnded() comes just before the
    // notification.
    QCoro::Task<void> logout();
    QCoro::Task<void> selectOrganisation(Organisation organisation);
    QCoro::Task<void> toggleTheme();

    // A new client for the current server and token.
    ApiClient api() const { return ApiClient(_baseUrl, _token); }

    // The backup export and restore run here, on the session, not on the
    // screen that starts them: the user asked for them, so neither leaving
    // the screen, nor a switch of organisation (a backup is server-wide),
    // nor a sign-out cuts a download or an upload short. A transfer keeps
    // the token it started with until it ends (a sign-out revokes nothing
    // on the server), so a restore's whole file reaches the server and an
    // export's file is written whole, replacing the earlier one only then.
    // Only the program's exit aborts them. One of each runs at a time, also
    // across a sign-out (a later session's export could otherwise race an
    // earlier one to the same file); a start while one runs is refused
    // (false). Each start and end emits backupsChanged(), each end of the
    // session that started it then backupEnded(): the end of one started
    // before a sign-out is told to no one, so nothing of one session shows
    // in the next.
    bool exportingBackup() const { return _exportingBackup; }
    bool restoringBackup() const { return _restoringBackup; }
    // Downloads the server's backup into the file at path.
    bool exportBackup(bool includeReadings, QString path);
    // Uploads the file at path for the server to restore from.
    bool restoreBackup(QString path);

    // Exactly "light" is light; anything else, none included, is dark.
    static ThemeMode _parseThemeMode(const std::optional<QString> &text);

Q_SIGNALS:
    void changed();
    void backupsChanged();
    void backupEnded(const ruvo::BackupEnd &end);
    // A sign-out: what the ended session said is not to show in the next.
    void sessionEnded();

private:
    QCoro::Task<void> _completeSignIn(QString baseUrl, QString token);
    // The signed-in account as the server knows it, for a start with a
    // stored token and for a fresh sign-in alike: the user, the server's
    // version and the organisations. Throws what the user or the
    // organisations fail with.
    QCoro::Task<void> _fetchSession(std::optional<QString> preferredOrgId);
    QCoro::Task<void> _loadOrganisations(std::optional<QString> preferredId);
    bool _startBackup(BackupEnd::Task task, bool includeReadings, QString path);
    QCoro::Task<void> _runBackup(BackupEnd::Task task, bool includeReadings, QString path);

    AppStorage &_storage;
    AuthStatus _status = AuthStatus::unknown;
    QString _baseUrl;
    std::optional<QString> _token;
    std::optional<UserPublic> _user;
    QList<Organisation> _organisations;
    std::optional<Organisation> _currentOrg;
    std::optional<QString> _serverVersion;
    ThemeMode _themeMode = ThemeMode::dark;
    bool _exportingBackup = false;
    bool _restoringBackup = false;
    // Counts the sign-outs: a transfer's end is told only in the session
    // that started it.
    quint64 _generation = 0;
};

} // namespace ruvo
