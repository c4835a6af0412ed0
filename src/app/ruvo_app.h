#pragma once
// The root window: holds the one AppState for the life of the process,
// builds the router once, and re-applies the theme and the redirect rule on
// every notification of the session. Nothing is rebuilt on a notification:
// the router, the shell and the screens stay.

#include <QSize>
#include <QWidget>
#include <memory>

namespace ruvo {

class AppState;
class Router;

class RuvoApp : public QWidget {
    Q_OBJECT
public:
    // The smallest window at which the shell and every page stay whole
    // (measured: the tag list's toolbar and filters need most of this
    // width beside the sidebar, the sidebar's eight entries and its footer
    // this height; below it titles and names are cut and badges empty).
    static constexpr QSize kMinimumSize{960, 600};

    explicit RuvoApp(AppState *appState, QWidget *parent = nullptr);
    ~RuvoApp() override;

    AppState *appState() const { return _appState; }
    Router *router() const { return _router; }

private:
    void _apply(bool animated);

    AppState *_appState;
    Router *_router;
    class Bridges;
    std::unique_ptr<Bridges> _bridges;
};

} // namespace ruvo
