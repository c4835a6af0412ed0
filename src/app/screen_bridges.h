#pragma once
// The adapters through which the shared screen helpers reach the session
// and the router. The root window registers one of each; tests register the
// session adapter over their own AppState the same way.

#include "widgets/screen_helpers.h"

namespace ruvo {

class AppState;
class Router;

// The session as the screens see it.
class SessionContext : public ui::ScreenContext {
public:
    explicit SessionContext(AppState *state) : _state(state) {}
    std::optional<QString> currentOrganisationId() const override;
    ApiClient api() const override;
    QMetaObject::Connection onChanged(QObject *receiver, std::function<void()> slot) override;
    QString baseUrl() const override;
    std::optional<UserPublic> user() const override;
    std::optional<Organisation> currentOrganisation() const override;
    QList<Organisation> organisations() const override;
    void signOut() override;

private:
    AppState *_state;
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
