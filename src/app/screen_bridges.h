#pragma once
// The adapters through which the shared screen helpers reach the session
// and the router. The root window registers one of each; tests register the
// session adapter over their own AppState the same way.

#include "widgets/screen_helpers.h"

#include <QPointer>
#include <vector>

namespace ruvo {

class AppState;
class Router;

// The session as the screens see it.
class SessionContext : public ui::ScreenContext {
public:
    explicit SessionContext(AppState *state);
    ~SessionContext() override;
    SessionContext(const SessionContext &) = delete;
    SessionContext &operator=(const SessionContext &) = delete;
    std::optional<QString> currentOrganisationId() const override;
    ApiClient api() const override;
    QMetaObject::Connection onChanged(QObject *receiver, std::function<void()> slot) override;
    QString baseUrl() const override;
    std::optional<UserPublic> user() const override;
    std::optional<Organisation> currentOrganisation() const override;
    QList<Organisation> organisations() const override;
    void signOut() override;
    bool exportingBackup() const override;
    bool restoringBackup() const override;
    bool exportBackup(bool includeReadings, QString path) override;
    bool restoreBackup(QString path) override;
    void onBackups(QObject *receiver, std::function<void()> changed,
                   std::function<void(const BackupEnd &)> ended) override;

private:
    struct BackupWatch {
        QPointer<QObject> receiver;
        std::function<void()> changed;
        std::function<void(const BackupEnd &)> ended;
    };
    // The watches whose receivers still live.
    std::vector<BackupWatch> _liveWatches();

    AppState *_state;
    std::vector<BackupWatch> _backupWatches;
    QMetaObject::Connection _backupsChanged;
    QMetaObject::Connection _backupEnded;
    QMetaObject::Connection _sessionEnded;
};

// The router as the screens see it.
class RouterNavigator : public ui::Navigator {
public:
    explicit RouterNavigator(Router *router) : _router(router) {}
    void go(const QString &path) override;
    void push(const QString &path, Attached attached) override;
    bool canPop() const override;
    void pop() override;
    QString currentPath() const override;

private:
    Router *_router;
};

} // namespace ruvo
