#pragma once
// The program's router: a table of location patterns with builders, one
// shell route whose screens appear inside the application frame with a page
// stack of their own, a redirect hook run before every navigation, and
// navigation by replacing the location, pushing a location with an attached
// record, or going back one page.

#include "models/models.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStackedWidget>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace ruvo {

// What a builder gets: the ":id" path parameter (empty for routes without
// one) and the attached record, if any.
struct RouteArgs {
    QString id;
    Attached attached;

    template <typename T> std::optional<T> attachedAs() const
    {
        if (auto *v = std::get_if<T>(&attached))
            return *v;
        return std::nullopt;
    }
};

struct Route {
    QString pattern; // "/tags/:id"; ":name" matches exactly one segment
    std::function<QWidget *(const RouteArgs &)> build;
    bool inShell = true;
};

// The redirect rule: the path to go to instead, or none to stay.
using Redirect = std::function<std::optional<QString>(const QString &path)>;
// Wraps the shell's page stack in the application frame.
using ShellBuilder = std::function<QWidget *(QWidget *pageStack)>;

class Router : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRedirects = 5;

    Router(QList<Route> routes, ShellBuilder shell, Redirect redirect, QObject *parent = nullptr);
    ~Router() override;

    // The widget that shows the current page; put it in the window.
    QWidget *view() const;

    // Replaces the location (the shell's page stack becomes the one page).
    void go(const QString &location);
    // The same, and the keyboard goes into the new page, as when the page
    // that held it goes (a sidebar entry chosen by keyboard).
    void enter(const QString &location);
    // Puts the location on top of the current page of the shell.
    void push(const QString &location, Attached attached = {});
    // Goes back one page of the shell's stack; false when there is none.
    bool pop();
    bool canPop() const;
    // Goes back from the current shell page as its back arrow does (the
    // platform's Back key and mouse button): the arrow's own way when the
    // page has one, else one page down, else up to the hub that lists it
    // (the location one segment shorter); false when there is no way back.
    bool back();
    // Names a page for assistive technology by its location's path, when
    // the page has no title of its own (the shell: its top bar's title).
    void setPageNames(std::function<QString(const QString &path)> name) { _pageName = std::move(name); }
    // Re-runs the redirect rule on the current location (on every session
    // notification).
    void refresh();

    // The current location's path, without query.
    QString currentPath() const;
    QString currentLocation() const;
    // The locations of the shell's page stack, bottom first.
    QStringList stack() const;
    // The shell frame while a shell location is shown, else null.
    QWidget *shell() const { return _shell; }
    // The page on top (the routed screen or the top-level page).
    QWidget *currentPage() const;

    // The path of a location: without query and fragment.
    static QString pathOf(const QString &location);
    // Matches a path against a pattern; the ":id" value on success.
    static std::optional<QString> match(const QString &pattern, const QString &path);

Q_SIGNALS:
    // After every change of location.
    void locationChanged();

private:
    struct Page {
        QString location;
        QPointer<QWidget> widget;
    };
    enum class Mode { Replace, Push };

    void navigate(QString location, Attached attached, Mode mode);
    std::optional<QString> redirected(QString location) const;
    const Route *find(const QString &path, QString *id) const;
    void showTopLevel(QWidget *page);
    void clearShell();
    // Whether the keyboard focus is on a page of the shell.
    bool focusInPages() const;
    void namePage(QWidget *page, const QString &path) const;
    // Gives the focus to a page about to be made current, before the one
    // holding it goes: by keyboard to `was` (where it was on that page) or
    // its first control in view when nothing on it is loading, else to the
    // page itself. True when the focus has come to rest there.
    bool takeFocus(QWidget *page, bool keyboard, QWidget *was = nullptr);
    // By keyboard, once the page's loads have ended: `was` (where the focus
    // was on the page) or its first control in view takes the focus (a
    // destructive one never), or the page itself when it has none; unless
    // the focus has moved on meanwhile.
    void settleFocus(QWidget *page, QPointer<QWidget> was = nullptr);

    QList<Route> _routes;
    ShellBuilder _shellBuilder;
    Redirect _redirect;
    std::function<QString(const QString &)> _pageName;
    QPointer<QStackedWidget> _view;
    QPointer<QWidget> _topLevel;     // splash, sign-in or not-found page
    QPointer<QWidget> _shell;        // the frame while in the shell
    QPointer<QStackedWidget> _pages; // the shell's page stack
    QList<Page> _stack;
    QString _location;
    bool _navigating = false;
    bool _focusIntoPage = false; // the next navigation takes the focus into its page
    std::optional<std::pair<QString, Attached>> _pending; // asked for while navigating
};

} // namespace ruvo
