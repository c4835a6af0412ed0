/*
 * Assembles the window in a fixed order: the router, the bridges through which screens reach
 * session and navigation, the theme, and only then the first location, so that whatever go()
 * builds finds the others ready.
 */
#include "app/ruvo_app.h"

#include "app/router.h"
#include "app/screen_bridges.h"
#include "app/routes.h"
#include "state/app_state.h"
#include "theme/app_theme.h"
#include "app/app_shell.h"

#include <QLocale>
#include <QVBoxLayout>

namespace ruvo {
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
    setMinimumSize(kMinimumSize);
    resize(1440, 900);

    // The shell's lambda reads _router when it runs, not when it is made, so it must not run
    // before this assignment is done.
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

// Defined here, where Bridges is complete, as its unique_ptr needs. The bridges unregister before
// the QWidget base deletes the child widgets.
RuvoApp::~RuvoApp() = default;

void RuvoApp::_apply(bool animated)
{
    ThemeController::instance().setMode(_appState->themeMode(), animated);
}

} // namespace ruvo

#include "moc_ruvo_app.cpp"
