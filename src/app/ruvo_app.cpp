#include "app/ruvo_app.h"

#include "app/router.h"
#include "app/routes.h"
#include "state/app_state.h"
#include "theme/app_theme.h"
#include "app/app_shell.h"
#include "widgets/screen_helpers.h"

#include <QLocale>
#include <QVBoxLayout>

namespace ruvo {
namespace {

// The session as the shared screen helpers see it.
class SessionContext : public ui::ScreenContext {
public:
    explicit SessionContext(AppState *state) : _state(state) {}
    std::optional<QString> currentOrganisationId() const override
    {
        if (const auto &org = _state->currentOrg())
            return org->id;
        return std::nullopt;
    }
    ApiClient api() const override { return _state->api(); }
    QMetaObject::Connection onChanged(QObject *receiver, std::function<void()> slot) override
    {
        return QObject::connect(_state, &AppState::changed, receiver, std::move(slot));
    }

private:
    AppState *_state;
};

// The router as the shared screen helpers see it.
class RouterNavigator : public ui::Navigator {
public:
    explicit RouterNavigator(Router *router) : _router(router) {}
    void go(const QString &path) override { _router->go(path); }
    void push(const QString &path, Attached attached) override { _router->push(path, std::move(attached)); }
    bool canPop() const override { return _router->canPop(); }
    void pop() override { _router->pop(); }
    QString currentPath() const override { return _router->currentPath(); }

private:
    Router *_router;
};

} // namespace

class RuvoApp::Bridges {
public:
    Bridges(AppState *state, Router *router) : session(state), navigator(router)
    {
        ui::setScreenContext(&session);
        ui::setNavigator(&navigator);
    }
    ~Bridges()
    {
        ui::setScreenContext(nullptr);
        ui::setNavigator(nullptr);
    }
    SessionContext session;
    RouterNavigator navigator;
};

RuvoApp::RuvoApp(AppState *appState, QWidget *parent) : QWidget(parent), _appState(appState)
{
    setObjectName(QStringLiteral("ruvoApp"));
    setWindowTitle(QStringLiteral("RUVO Dashboard"));
    // One locale for dates and numbers, whatever the system's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setMinimumSize(960, 600);
    resize(1440, 900);

    _router = new Router(
        routeTable(appState),
        [this](QWidget *pages) { return new AppShell(pages, _appState, _router); },
        [appState](const QString &path) { return redirectFor(appState->status(), path); }, this);
    _bridges = std::make_unique<Bridges>(appState, _router);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_router->view());

    _apply(false);
    // The redirect runs inside every notification, before anyone else looks.
    connect(appState, &AppState::changed, this, [this] {
        _router->refresh();
        _apply(true);
    });
    _router->go(QStringLiteral("/"));
}

RuvoApp::~RuvoApp() = default;

void RuvoApp::_apply(bool animated)
{
    ThemeController::instance().setMode(_appState->themeMode(), animated);
}

} // namespace ruvo
