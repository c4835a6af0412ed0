#pragma once
// The fixed desktop frame around every screen after sign-in: the sidebar
// with the brand mark, the eight destinations and the signed-in user; the
// top bar with the page title, the theme switch and the organisation
// switch; and the routed screen below the top bar.
//
// The frame never folds: one layout at every window size. It is redrawn on
// every location change and session notification; the only state it keeps
// is each entry's hover.

#include <QString>
#include <QWidget>
#include <memory>

namespace ruvo {

class AppState;
class Router;

// One sidebar destination.
struct NavItem {
    QString icon;  // icon resource name
    QString label;
    QString path;
};

class AppShell : public QWidget {
    Q_OBJECT
public:
    // The eight destinations, in sidebar order.
    static const QList<NavItem> &navItems();
    // Whether an entry's location selects a path: "/" only itself, any other
    // entry every path beginning with its location.
    static bool selects(const QString &itemPath, const QString &path);
    // The top bar's title for a path: the first selecting entry's label, else
    // "RUVO".
    static QString _titleForPath(const QString &path);

    static constexpr int kSidebarWidth = 248;
    static constexpr int kTopBarHeight = 64;

    // child: the routed screen (the router's page stack).
    AppShell(QWidget *child, AppState *state, Router *router, QWidget *parent = nullptr);
    ~AppShell() override;

    QWidget *child() const { return _child; }

protected:
    // The mouse's back button anywhere in the frame; a control Tab gives
    // the focus to is scrolled into view.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _refresh();
    // Scrolls every page area around a control that Tab gave the focus to
    // until it shows.
    void _showTabbedTo(QWidget *widget, Qt::FocusReason reason);

    QWidget *_child;
    AppState *_state;
    Router *_router;
    class Parts;
    std::unique_ptr<Parts> _parts;
};

} // namespace ruvo
