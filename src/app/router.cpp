#include "app/router.h"

#include "theme/focus_ring.h"
#include "widgets/page_title_row.h"
#include "widgets/screen_helpers.h"
#include "widgets/vision_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

namespace ruvo {
namespace {

// The page for a location that no route matches.
QWidget *notFoundPage(const QString &location, Router *router)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("notFoundPage"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *title = new QLabel(QStringLiteral("Page not found"), page);
    title->setObjectName(QStringLiteral("notFoundTitle"));
    QFont f = title->font();
    f.setPixelSize(22);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto *detail = new QLabel(page);
    detail->setTextFormat(Qt::PlainText);
    detail->setText(QStringLiteral("There is nothing at %1.").arg(location));
    detail->setAlignment(Qt::AlignCenter);
    auto *home = new QPushButton(QStringLiteral("Go to the dashboard"), page);
    home->setObjectName(QStringLiteral("notFoundHome"));
    home->setCursor(Qt::PointingHandCursor);
    QObject::connect(home, &QPushButton::clicked, router, [router] { router->go(QStringLiteral("/")); });
    layout->addWidget(title);
    layout->addWidget(detail);
    layout->addSpacing(12);
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

// How much of a control must show for it to count as in view: all of it,
// or of a tall one (a list, a text box) its top this high.
constexpr int kShownEnough = 48;

// Whether `control` shows in `page` as it is laid out (a hidden page by
// its last layout): not scrolled out of a viewport, not cut at an edge.
bool showsInPage(const QWidget *page, const QWidget *control)
{
    const QRect whole(control->mapTo(page, QPoint(0, 0)), control->size());
    QRect shown = whole;
    for (const QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
        shown &= QRect(up->mapTo(page, QPoint(0, 0)), up->size());
        if (up == page)
            break;
    }
    return shown.topLeft() == whole.topLeft() && shown.height() >= std::min(whole.height(), kShownEnough)
        && shown.width() >= std::min(whole.width(), kShownEnough);
}

// Whether b comes before a when reading the page: on the same line (their
// heights overlap by half the lower one) further left, or on a line above.
bool readsBefore(const QRect &b, const QRect &a)
{
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    if (overlap * 2 >= std::min(a.height(), b.height()))
        return b.left() < a.left();
    return b.center().y() < a.center().y();
}

// The control a page opened by keyboard gives the focus to: the first in
// reading order of those that take Tab and show in view, a destructive one
// (signing out) never; none when there is no such control.
QWidget *firstControlInView(QWidget *page)
{
    QWidget *first = nullptr;
    QRect firstBox;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() || !w->isEnabled()
            || !w->isVisibleTo(page) || w->window() != page->window() || ui::isDestructive(w)
            || !showsInPage(page, w))
            continue;
        const QRect box(w->mapTo(page, QPoint(0, 0)), w->size());
        if (!first || readsBefore(box, firstBox)) {
            first = w;
            firstBox = box;
        }
    }
    return first;
}

} // namespace

Router::Router(QList<Route> routes, ShellBuilder shell, Redirect redirect, QObject *parent)
    : QObject(parent), _routes(std::move(routes)), _shellBuilder(std::move(shell)),
      _redirect(std::move(redirect)), _view(new QStackedWidget)
{
    _view->setObjectName(QStringLiteral("routerView"));
}

Router::~Router()
{
    // Once placed in a window, the window owns the view.
    if (_view && !_view->parent())
        delete _view.data();
}

QWidget *Router::view() const
{
    return _view;
}

bool Router::focusInPages() const
{
    if (!_pages)
        return false;
    // A pop-up menu of a page (a row's actions) counts as the page.
    for (const QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == _pages)
            return true;
        if (w->isWindow() && w->windowType() != Qt::Popup)
            return false;
    }
    return false;
}

void Router::namePage(QWidget *page, const QString &path) const
{
    // Named for a screen reader, should it hold the focus: by its own
    // title, else by its place.
    if (const auto *header = page->findChild<ui::PageTitleRow *>(); header && !header->title()->text().isEmpty())
        page->setAccessibleName(header->title()->text());
    else if (page->accessibleName().isEmpty() && _pageName)
        page->setAccessibleName(_pageName(path));
}

bool Router::takeFocus(QWidget *page, bool keyboard, QWidget *was)
{
    // Straight from the page that goes to the one that comes, in one move,
    // before the pages change: Qt would pass the focus of a page that goes
    // to the next control of the window (a sidebar entry as likely as not,
    // ringed as if Tab had taken it there) and then on to the new page, and
    // a screen reader would hear each stop. A hidden page cannot take the
    // focus: the new page shows first, under the one that goes, and its
    // loads begin.
    page->setGeometry(_pages->contentsRect());
    page->show();
    if (keyboard && !ui::loadingWithin(page)) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!was || was == page || !was->isEnabled() || !was->isVisibleTo(page))
            was = firstControlInView(page);
        if (was) {
            was->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    page->setFocus(Qt::OtherFocusReason);
    return !keyboard;
}

void Router::settleFocus(QWidget *page, QPointer<QWidget> was)
{
    // Once every load of the page has ended and what it brought is laid
    // out, its first control in view takes the focus, in one move from
    // where it waited (the sidebar entry, the page itself). Earlier, the
    // controls a load brings (a card's buttons above the page's last one)
    // are not there yet.
    QPointer<QWidget> guard(page);
    // The window's: a pop-up menu that led here may have left it inactive.
    QPointer<QWidget> waiting(page->window()->focusWidget());
    // A turn first: loads that start once the page shows have begun.
    QTimer::singleShot(0, page, [this, guard, waiting, was] {
        if (!guard)
            return;
        ui::whenLoadedWithin(guard, [this, guard, waiting, was] {
            QTimer::singleShot(0, guard, [this, guard, waiting, was] {
                // The user has moved on meanwhile, or the page has gone.
                if (!guard || guard != currentPage() || !guard->isVisible() || !waiting
                    || guard->window()->focusWidget() != waiting)
                    return;
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QWidget *to = was;
                if (!to || to == guard || !to->isEnabled() || !to->isVisible() || !guard->isAncestorOf(to))
                    to = firstControlInView(guard);
                if (to)
                    to->setFocus(Qt::TabFocusReason);
                else
                    guard->setFocus(Qt::OtherFocusReason); // nothing to take it: the page, by its name
            });
        });
    });
}

QString Router::pathOf(const QString &location)
{
    qsizetype end = location.size();
    for (QChar c : {u'?', u'#'}) {
        const qsizetype i = location.indexOf(c);
        if (i >= 0)
            end = std::min(end, i);
    }
    return location.left(end);
}

std::optional<QString> Router::match(const QString &pattern, const QString &path)
{
    const QStringList want = pattern.split(u'/');
    const QStringList have = path.split(u'/');
    if (want.size() != have.size())
        return std::nullopt;
    QString id;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(u':')) {
            if (have[i].isEmpty())
                return std::nullopt;
            // Ids travel percent-encoded (see ui::locationWithId).
            id = QUrl::fromPercentEncoding(have[i].toUtf8());
        } else if (want[i].compare(have[i], Qt::CaseInsensitive) != 0) {
            return std::nullopt;
        }
    }
    return id;
}

const Route *Router::find(const QString &path, QString *id) const
{
    for (const Route &r : _routes) {
        if (auto m = match(r.pattern, path)) {
            *id = *m;
            return &r;
        }
    }
    return nullptr;
}

std::optional<QString> Router::redirected(QString location) const
{
    // The rule never chains two, but a faulty rule must not loop forever.
    bool moved = false;
    for (int i = 0; i < kMaxRedirects && _redirect; ++i) {
        auto target = _redirect(pathOf(location));
        if (!target || *target == location)
            break;
        location = *target;
        moved = true;
    }
    return moved ? std::optional<QString>(location) : std::nullopt;
}

void Router::go(const QString &location)
{
    navigate(location, {}, Mode::Replace);
}

void Router::enter(const QString &location)
{
    _focusIntoPage = true;
    navigate(location, {}, Mode::Replace);
}

bool Router::back()
{
    QWidget *page = currentPage();
    if (!_shell || !page)
        return false;
    // The page's back arrow knows where it leads (the page below, the hub
    // that lists it, a detail screen's own way back), also while a load
    // hides it with the page's content.
    if (auto *arrow = page->findChild<QAbstractButton *>(QStringLiteral("backButton")); arrow && arrow->isEnabled()) {
        arrow->click();
        return true;
    }
    if (pop())
        return true;
    // A page a hub lists without an arrow (the catalog's, the passports'):
    // up to the hub, the location one segment shorter ("/catalog/skus" to
    // "/catalog"); a sidebar destination has none above it.
    const QString path = currentPath();
    const qsizetype cut = path.lastIndexOf(u'/');
    if (cut <= 0)
        return false;
    QString id;
    if (!find(path.left(cut), &id))
        return false;
    go(path.left(cut));
    return true;
}

void Router::push(const QString &location, Attached attached)
{
    navigate(location, std::move(attached), Mode::Push);
}

bool Router::canPop() const
{
    return _shell && _stack.size() > 1;
}

bool Router::pop()
{
    if (!canPop())
        return false;
    const bool focusHere = focusInPages();
    const bool keyboard = FocusRing::keyboardInUse();
    Page top = _stack.takeLast();
    QWidget *below = _stack.last().widget;
    // By keyboard, back to where the focus was on the page below.
    QPointer<QWidget> was = below ? below->focusWidget() : nullptr;
    const bool settled = !focusHere || !below || takeFocus(below, keyboard, was);
    _pages->setCurrentWidget(below);
    if (top.widget) {
        _pages->removeWidget(top.widget);
        top.widget->deleteLater();
    }
    _location = _stack.last().location;
    Q_EMIT locationChanged();
    if (!settled && _pages && currentPage() && _pages->isAncestorOf(currentPage()))
        settleFocus(currentPage(), was);
    return true;
}

void Router::refresh()
{
    if (_navigating)
        return;
    if (auto target = redirected(_location))
        navigate(*target, {}, Mode::Replace);
}

void Router::navigate(QString location, Attached attached, Mode mode)
{
    if (_navigating) {
        // Asked while a page was being built: done right after.
        _pending = std::make_pair(location, std::move(attached));
        return;
    }
    _navigating = true;
    // The keyboard goes into the new page when it was on the page that goes,
    // or the sidebar entry chosen asks for it (the entry stays: the focus
    // waits there until the page can take it).
    const bool into = std::exchange(_focusIntoPage, false);
    const bool focusHere = focusInPages();
    const bool keyboard = FocusRing::keyboardInUse() || into;
    // Whether the focus has come to rest (or needs no move): else it waits
    // for the page's loads.
    bool settled = !keyboard || !(focusHere || into);
    if (auto target = redirected(location)) {
        location = *target;
        mode = Mode::Replace;
        attached = {};
    }
    const QString path = pathOf(location);
    QString id;
    const Route *route = find(path, &id);

    if (!route) {
        clearShell();
        showTopLevel(notFoundPage(location, this));
    } else if (!route->inShell) {
        clearShell();
        showTopLevel(route->build(RouteArgs{id, std::move(attached)}));
    } else {
        if (!_shell) {
            _pages = new QStackedWidget;
            _pages->setObjectName(QStringLiteral("shellPages"));
            _shell = _shellBuilder ? _shellBuilder(_pages) : _pages.data();
            _view->addWidget(_shell);
            mode = Mode::Replace;
        }
        // A replace to the location already shown keeps its page (it may
        // hold what the user has not dismissed yet, such as one-time codes);
        // only the pages below it go.
        const bool keepTop = mode == Mode::Replace && !_stack.isEmpty() && _stack.last().location == location
            && _stack.last().widget;
        if (keepTop) {
            const Page top = _stack.takeLast();
            for (Page &p : _stack)
                if (p.widget) {
                    _pages->removeWidget(p.widget);
                    p.widget->deleteLater();
                }
            _stack = {top};
            settled = settled || focusHere; // the focus stays where it is on the page
        } else {
            // The new page first, so the focus can go straight to it.
            QWidget *page = route->build(RouteArgs{id, std::move(attached)});
            namePage(page, path);
            _pages->addWidget(page);
            if (focusHere)
                settled = takeFocus(page, keyboard);
            _pages->setCurrentWidget(page);
            if (mode == Mode::Replace) {
                for (Page &p : _stack) {
                    if (p.widget) {
                        _pages->removeWidget(p.widget);
                        p.widget->deleteLater();
                    }
                }
                _stack.clear();
            }
            _stack.append({location, page});
        }
        _view->setCurrentWidget(_shell);
        if (_topLevel) {
            _view->removeWidget(_topLevel);
            _topLevel->deleteLater();
        }
    }
    _location = location;
    _navigating = false;
    Q_EMIT locationChanged();
    if (!settled && _shell && currentPage() && _pages->isAncestorOf(currentPage()))
        settleFocus(currentPage());
    if (_pending) {
        auto [next, nextAttached] = std::move(*_pending);
        _pending.reset();
        navigate(next, std::move(nextAttached), Mode::Replace);
    }
}

void Router::showTopLevel(QWidget *page)
{
    if (_topLevel) {
        _view->removeWidget(_topLevel);
        _topLevel->deleteLater();
    }
    _topLevel = page;
    _view->addWidget(page);
    _view->setCurrentWidget(page);
}

void Router::clearShell()
{
    // Leaving the frame leaves its page stack behind.
    if (_shell) {
        _view->removeWidget(_shell);
        _shell->deleteLater();
    }
    _shell = nullptr;
    _pages = nullptr;
    _stack.clear();
}

QString Router::currentPath() const
{
    return pathOf(_location);
}

QString Router::currentLocation() const
{
    return _location;
}

QStringList Router::stack() const
{
    QStringList out;
    for (const Page &p : _stack)
        out << p.location;
    return out;
}

QWidget *Router::currentPage() const
{
    if (_shell && !_stack.isEmpty())
        return _stack.last().widget;
    return _topLevel;
}

} // namespace ruvo

#include "moc_router.cpp"
