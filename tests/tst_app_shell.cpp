// The root window, the redirect rule and the application shell, driven
// through real widgets against the fake server.

#include "app/router.h"
#include "app/routes.h"
#include "app/ruvo_app.h"
#include "api/credential_store.h"
#include "api/storage.h"
#include "screens/account/settings_screen.h"
#include "state/app_state.h"
#include "support/accessibility_probe.h"
#include "support/fake_server.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "app/app_shell.h"
#include "widgets/confirm_dialog.h"
#include "widgets/record_list.h"
#include "widgets/vision_widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

Json user()
{
    return {{"id", "u1"}, {"email", "ada@example.org"}, {"full_name", "Ada Lovelace"}, {"is_superuser", true}};
}

Json organisations()
{
    return Json::array({{{"id", "o1"}, {"name", "Cold Chain BV"}}, {{"id", "o2"}, {"name", "Harbour Logistics"}}});
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

int accentPixels(const QImage &img, const QRect &box)
{
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += img.rect().contains(x, y) && near(img.pixelColor(x, y), QColor::fromRgba(brand::accent), 40);
    return n;
}

// The colour of a widget's pixel as the window shows it.
QColor pixelOf(QWidget *window, QWidget *w, QPoint at)
{
    return window->grab().toImage().pixelColor(w->mapTo(window, at));
}

// A whole program: a temporary HOME, an in-memory credential store, the
// session and the root window, against a fake server.
struct Program {
    QTemporaryDir home;
    FakeServer server;
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    std::unique_ptr<AppStorage> storage;
    std::unique_ptr<AppState> state;
    std::unique_ptr<RuvoApp> app;
    QStringList visited;

    explicit Program(std::optional<QString> token = std::nullopt, bool serverAccepts = true)
    {
        qputenv("HOME", home.path().toUtf8());
        QDir().mkpath(home.path() + "/Library/Application Support/ruvo_dashboard");
        QFile f(home.path() + "/Library/Application Support/ruvo_dashboard/config.json");
        f.open(QIODevice::WriteOnly);
        f.write(toJsonBytes({{"base_url", server.baseUrl()}}));
        f.close();
        if (token)
            runSync(credentials->write("access_token", *token));
        if (serverAccepts) {
            server.on("GET", "/users/me", Scripted::json(user()));
            server.on("GET", "/organisations/", Scripted::json(organisations()));
            server.on("GET", "/utils/version", Scripted::json({{"version", "3.0.1"}}));
        } else {
            server.on("GET", "/users/me", Scripted::json(401, {{"detail", "Could not validate credentials"}}));
        }
        server.on("POST", "/login/access-token", Scripted::json({{"access_token", "fresh"}, {"token_type", "bearer"}}));
        storage = std::make_unique<AppStorage>(credentials);
        state = std::make_unique<AppState>(*storage);
        app = std::make_unique<RuvoApp>(state.get());
        QObject::connect(app->router(), &Router::locationChanged, [this] { visited << app->router()->currentLocation(); });
        visited << app->router()->currentLocation();
        app->resize(1440, 900);
        app->show();
    }

    ~Program() { qunsetenv("HOME"); }

    void start()
    {
        runSync(state->bootstrap());
    }
    // Switches the session's theme (as the toggle does) and waits for the
    // change to end.
    void useTheme(ThemeMode mode)
    {
        if (state->themeMode() != mode)
            runSync(state->toggleTheme());
        QTRY_VERIFY(!ThemeController::instance().animating());
    }
    Router *router() const { return app->router(); }
    template <typename T> T *find(const QString &name) const { return app->findChild<T *>(name); }
    QString title() const
    {
        auto *t = find<QLabel>("topBarTitle");
        return t ? t->text() : QString();
    }
    QStringList selected() const
    {
        QStringList out;
        for (const NavItem &item : AppShell::navItems()) {
            auto *tile = find<QWidget>("navTile:" + item.path);
            // The tile paints selection; its objectName and the shell's rule are what we can see.
            if (tile && AppShell::selects(item.path, router()->currentPath()))
                out << item.label;
        }
        return out;
    }
};

} // namespace

class AppShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ThemeController::instance().setMode(ThemeMode::dark, false); }

    void redirectRule_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target"); // "" stays
        const int unknown = int(AuthStatus::unknown), in = int(AuthStatus::signedIn), out = int(AuthStatus::signedOut);
        QTest::newRow("unknown splash") << unknown << "/splash" << "";
        QTest::newRow("unknown login") << unknown << "/login" << "/splash";
        QTest::newRow("unknown shell") << unknown << "/tags/7" << "/splash";
        QTest::newRow("signed in splash") << in << "/splash" << "/";
        QTest::newRow("signed in login") << in << "/login" << "/";
        QTest::newRow("signed in shell") << in << "/settings" << "";
        QTest::newRow("signed in unknown path") << in << "/nowhere" << "";
        QTest::newRow("signed out login") << out << "/login" << "";
        QTest::newRow("signed out splash") << out << "/splash" << "/login";
        QTest::newRow("signed out shell") << out << "/settings" << "/login";
    }
    void redirectRule()
    {
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(QString, target);
        QCOMPARE(redirectFor(AuthStatus(status), path).value_or(QString()), target);
    }

    void routeTableHasEveryLocation()
    {
        const QList<Route> routes = routeTable(nullptr);
        QCOMPARE(routes.size(), 39);
        QCOMPARE(routes[0].pattern, QStringLiteral("/splash"));
        QVERIFY(!routes[0].inShell && !routes[1].inShell);
        QCOMPARE(routes[2].pattern, QStringLiteral("/"));
        QCOMPARE(routes.last().pattern, QStringLiteral("/settings"));
        int inShell = 0;
        for (const Route &r : routes)
            inShell += r.inShell ? 1 : 0;
        QCOMPARE(inShell, 37);
    }

    void startWithoutSettingsEndsOnLogin()
    {
        Program p;
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/splash"));
        QVERIFY(!p.router()->shell());
        p.start();
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/login"));
        QCOMPARE(p.visited, (QStringList{"/splash", "/login"}));
        QVERIFY(!p.find<QWidget>("sidebar"));
        QVERIFY(!p.find<QWidget>("topBar"));
        // Nothing but the sign-in page's demo question, and never with a token.
        QTest::qWait(100);
        for (const RecordedRequest &r : p.server.requests()) {
            QCOMPARE(r.line(), QByteArray("GET /api/v1/demo/banner"));
            QVERIFY(!r.hasHeader("authorization"));
        }
    }

    void startWithRejectedTokenEndsOnLogin()
    {
        Program p(QStringLiteral("stale"), /*serverAccepts=*/false);
        p.start();
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/login"));
        QCOMPARE(p.server.last().header("authorization").value_or(""), QByteArray("Bearer stale"));
        QVERIFY(!runSync(p.credentials->read("access_token")));
    }

    void startWithTokenEndsInTheShell()
    {
        Program p(QStringLiteral("good"));
        p.start();
        QCOMPARE(p.visited, (QStringList{"/splash", "/"}));
        QVERIFY(p.find<QWidget>("sidebar"));
        QCOMPARE(p.title(), QStringLiteral("Dashboard"));
        QCOMPARE(p.find<QLabel>("userName")->text(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(p.find<QLabel>("userRole")->text(), QStringLiteral("Superuser"));
        QCOMPARE(p.find<QLabel>("serverVersion")->text(), QStringLiteral("Ruvo v3.0.1"));
        QCOMPARE(p.find<QLabel>("appVersion")->text(), QStringLiteral("Dashboard app v1.1.0 (2)"));
        auto *orgs = p.find<QComboBox>("orgSwitcher");
        QVERIFY(orgs->isVisibleTo(p.app.get()));
        QCOMPARE(orgs->count(), 2);
        QCOMPARE(orgs->currentText(), QStringLiteral("Cold Chain BV"));
        QTest::qWait(50);
        grabToPng(p.app.get(), "shell-dark");
        ThemeController::instance().setMode(ThemeMode::light, false);
        QTest::qWait(50);
        grabToPng(p.app.get(), "shell-light");
        p.app->resize(960, 600);
        QTest::qWait(20);
        grabToPng(p.app.get(), "shell-narrow");
        QCOMPARE(p.find<QWidget>("sidebar")->width(), AppShell::kSidebarWidth);
    }

    void selectionAndTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("home") << "/" << "Dashboard";
        QTest::newRow("readers") << "/readers" << "Readers";
        QTest::newRow("reader detail") << "/readers/r1" << "Readers";
        QTest::newRow("tag detail") << "/tags/t1" << "Tags";
        QTest::newRow("tag map is not tags") << "/tag-map" << "Tag Map";
        QTest::newRow("catalog child") << "/catalog/skus" << "Catalog";
        QTest::newRow("user roles") << "/admin/users/u1/permissions" << "Administration";
        QTest::newRow("passport records") << "/admin/dpp/records" << "Administration";
        QTest::newRow("events") << "/events" << "Events";
        QTest::newRow("settings") << "/settings" << "Settings";
        QTest::newRow("unknown") << "/elsewhere" << "RUVO";
    }
    void selectionAndTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(AppShell::_titleForPath(path), title);
        QStringList selected;
        for (const NavItem &item : AppShell::navItems()) {
            if (AppShell::selects(item.path, path))
                selected << item.label;
        }
        QCOMPARE(selected, title == QLatin1String("RUVO") ? QStringList() : QStringList{title});
    }

    void sidebarNavigatesAndTitleFollows()
    {
        Program p(QStringLiteral("good"));
        p.start();
        QTest::mouseClick(p.find<QWidget>("navTile:/tag-map"), Qt::LeftButton);
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/tag-map"));
        QCOMPARE(p.title(), QStringLiteral("Tag Map"));
        p.router()->push("/tags/t9");
        QCOMPARE(p.title(), QStringLiteral("Tags"));
        // A click on the selected entry replaces the location all the same.
        QTest::mouseClick(p.find<QWidget>("navTile:/tags"), Qt::LeftButton);
        QCOMPARE(p.router()->stack(), QStringList{"/tags"});
        QTest::mouseClick(p.find<QWidget>("navTile:/tags"), Qt::LeftButton);
        QCOMPARE(p.router()->stack(), QStringList{"/tags"});
        QTest::mouseClick(p.find<QWidget>("navTile:/settings"), Qt::LeftButton);
        QVERIFY(qobject_cast<SettingsScreen *>(p.router()->currentPage()));
        QCOMPARE(p.title(), QStringLiteral("Settings"));
        // A screen reader finds an entry as a button named by its label and
        // opens it by its default action.
        QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(p.find<QWidget>("navTile:/tag-map"));
        QCOMPARE(entry->role(), QAccessible::Button);
        QCOMPARE(entry->text(QAccessible::Name), QStringLiteral("Tag Map"));
        QVERIFY(entry->actionInterface());
        QCOMPARE(entry->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());
        entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/tag-map"));
    }

    void themeSwitchKeepsLocationAndPages()
    {
        Program p(QStringLiteral("good"));
        p.start();
        p.router()->go("/tags");
        p.router()->push("/tags/t1");
        QPointer<QWidget> page = p.router()->currentPage();
        QPointer<QWidget> shell = p.router()->shell();
        auto *toggle = p.find<QToolButton>("themeToggle");
        QCOMPARE(toggle->toolTip(), QStringLiteral("Switch to light mode"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_COMPARE(p.state->themeMode(), ThemeMode::light);
        QTRY_COMPARE(ThemeController::instance().mode(), ThemeMode::light);
        QCOMPARE(p.find<QToolButton>("themeToggle")->toolTip(), QStringLiteral("Switch to dark mode"));
        QCOMPARE(p.router()->stack(), (QStringList{"/tags", "/tags/t1"}));
        QCOMPARE(p.router()->currentPage(), page.data());
        QCOMPARE(p.router()->shell(), shell.data());
        QTRY_VERIFY(!ThemeController::instance().animating());
        QVERIFY(!ThemeController::instance().colors().isDark);
    }

    void organisationSwitch()
    {
        Program p(QStringLiteral("good"));
        p.start();
        auto *orgs = p.find<QComboBox>("orgSwitcher");
        int notifications = 0;
        QObject::connect(p.state.get(), &AppState::changed, [&] { ++notifications; });
        // Choosing the entry already selected still selects it.
        Q_EMIT orgs->activated(0);
        QTRY_COMPARE(notifications, 1);
        Q_EMIT orgs->activated(1);
        QTRY_COMPARE(p.state->currentOrg()->id, QStringLiteral("o2"));
        QCOMPARE(orgs->currentText(), QStringLiteral("Harbour Logistics"));
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/"));
    }

    // A screen reader hears each organisation switch once, by the new
    // organisation's name, in order, whether chosen in the box by keyboard
    // or made elsewhere; the box reads the organisation now selected.
    void organisationSwitchIsHeard()
    {
        Program p(QStringLiteral("good"));
        p.start();
        QApplication::setActiveWindow(p.app.get());
        QVERIFY(QTest::qWaitForWindowActive(p.app.get()));
        auto *combo = p.find<QComboBox>("orgSwitcher");
        combo->setFocus(Qt::TabFocusReason);
        QSignalSpy notified(p.state.get(), &AppState::changed);
        AccessibilityProbe heard;
        QTest::keyClick(combo, Qt::Key_Down);
        QTRY_COMPARE(notified.count(), 1);
        QCOMPARE(p.state->currentOrg()->id, QStringLiteral("o2"));
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(combo);
        QCOMPARE(box->text(QAccessible::Value), QStringLiteral("Harbour Logistics"));
        runSync(p.state->selectOrganisation(p.state->organisations().first()));
        QTRY_COMPARE(notified.count(), 2);
        QCOMPARE(box->text(QAccessible::Value), QStringLiteral("Cold Chain BV"));
        QCOMPARE(heard.valueChanges(combo), (QStringList{"Harbour Logistics", "Cold Chain BV"}));
    }

    void emptyOrganisationsHideTheSwitch()
    {
        Program p(QStringLiteral("good"));
        p.server.on("GET", "/organisations/", Scripted::json(Json::array()));
        p.server.on("GET", "/utils/version", Scripted::empty(404));
        p.server.on("GET", "/users/me", Scripted::json({{"id", "u2"}, {"email", "bob@example.org"}, {"full_name", "  "}}));
        p.start();
        QVERIFY(!p.find<QComboBox>("orgSwitcher")->isVisibleTo(p.app.get()));
        QCOMPARE(p.find<QLabel>("serverVersion")->text(), QStringLiteral("Ruvo v2.2.13"));
        QCOMPARE(p.find<QLabel>("userName")->text(), QStringLiteral("bob@example.org"));
        QCOMPARE(p.find<QLabel>("userRole")->text(), QStringLiteral("Member"));
    }

    void sidebarByKeyboard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    // Tab reaches the sidebar at the selected entry; Up and Down move along
    // the entries with the focus ring; Enter and Space open one. A click
    // opens an entry without taking the focus or showing a ring.
    void sidebarByKeyboard()
    {
        QFETCH(bool, dark);
        Program p(QStringLiteral("good"));
        p.start();
        p.useTheme(dark ? ThemeMode::dark : ThemeMode::light);
        p.router()->go("/tags");
        QApplication::setActiveWindow(p.app.get());
        QVERIFY(QTest::qWaitForWindowActive(p.app.get()));
        auto tile = [&](const QString &path) { return p.find<QWidget>("navTile:" + path); };

        QWidget *reached = nullptr;
        for (int i = 0; i < 40 && !reached; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : p.app.get(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            if (f && f->objectName().startsWith("navTile:"))
                reached = f;
        }
        QCOMPARE(reached, tile("/tags"));
        QCOMPARE(FocusRing::target(), tile("/tags"));
        // Only one entry is a tab stop: the next Tab leaves the sidebar.
        QTest::keyClick(reached, Qt::Key_Tab);
        QVERIFY(!QApplication::focusWidget()->objectName().startsWith("navTile:"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), tile("/tags"));

        QTest::keyClick(tile("/tags"), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), tile("/catalog"));
        QCOMPARE(FocusRing::target(), tile("/catalog"));
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/tags")); // moving does not open
        QWidget *catalog = tile("/catalog");
        QTest::qWait(20); // the first layouts of the window settle
        const QRect box(catalog->mapTo(p.app.get(), QPoint(0, 0)), catalog->size());
        const QImage shot = p.app->grab().toImage();
        QVERIFY(accentPixels(shot, QRect(box.left() - 5, box.center().y() - 1, 5, 3)) >= 3);
        QVERIFY(accentPixels(shot, QRect(box.center().x(), box.top() - 4 + 2, 1, 5)) >= 1);
        grabToPng(p.app.get(), dark ? "shell-focus-dark" : "shell-focus-light");

        QTest::keyClick(catalog, Qt::Key_Up);
        QTest::keyClick(tile("/tags"), Qt::Key_Up);
        QTest::keyClick(tile("/readers"), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), tile("/"));
        QTest::keyClick(tile("/"), Qt::Key_Up); // stays at the first
        QCOMPARE(QApplication::focusWidget(), tile("/"));
        QTest::keyClick(tile("/"), Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), tile("/settings"));
        QTest::keyClick(tile("/settings"), Qt::Key_Home);
        QTest::keyClick(tile("/"), Qt::Key_Down);
        // Enter opens the entry and takes the keyboard into the page, as a
        // hub tile does: a second Enter is the page's.
        const auto inPage = [&p] {
            QWidget *page = p.router()->currentPage();
            QWidget *now = QApplication::focusWidget();
            return page && now && (now == page || page->isAncestorOf(now));
        };
        QTest::keyClick(tile("/readers"), Qt::Key_Return);
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/readers"));
        QCOMPARE(p.title(), QStringLiteral("Readers"));
        QTRY_VERIFY(inPage());
        QTRY_VERIFY(QApplication::focusWidget() != p.router()->currentPage()); // its first control, once shown
        QCOMPARE(FocusRing::target(), QApplication::focusWidget());
        // The entry stays the sidebar's tab stop (Shift+Tab finds it there).
        QCOMPARE(tile("/readers")->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        tile("/readers")->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(tile("/readers"), Qt::Key_Down);
        QTest::keyClick(tile("/tags"), Qt::Key_Space);
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/tags"));
        QTRY_VERIFY(inPage());
        // Enter on the entry of the page shown: the keyboard goes into it
        // too, the page is kept.
        QWidget *tags = p.router()->currentPage();
        tile("/tags")->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(tile("/tags"), Qt::Key_Return);
        QCOMPARE(p.router()->currentPage(), tags);
        QTRY_VERIFY(inPage());

        // A click opens the entry; the focus stays where it was, unringed.
        QTest::mouseClick(tile("/events"), Qt::LeftButton);
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/events"));
        QVERIFY(!tile("/events")->hasFocus());
        QVERIFY(!FocusRing::target());

        // A screen reader hears each painted entry's label, and which one is
        // the current page.
        for (const NavItem &item : AppShell::navItems()) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(tile(item.path));
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), item.label);
            QCOMPARE(a->text(QAccessible::Description),
                     item.path == "/events" ? QStringLiteral("Current page") : QString());
        }
    }

    void settingsByKeyboard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << QSize(1440, 900) << true;
        QTest::newRow("light") << QSize(1440, 900) << false;
        QTest::newRow("smallest window") << RuvoApp::kMinimumSize << true;
    }
    // Settings chosen in the sidebar by keyboard: the focus waits on the
    // entry while the page's two-step verification status loads, then goes
    // in one move to the first control in view, ringed: never to "Sign
    // out", the one control the page held while loading, where one more
    // Space would sign out. A screen reader hears that one move only. In
    // the smallest window no control shows above the fold: the page itself
    // takes the focus, and Tab brings the first control into view.
    void settingsByKeyboard()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        Program p(QStringLiteral("good"));
        p.server.on("GET", "/2sv/status", Scripted::json({{"enabled", false}}).after(300));
        p.server.on("POST", "/2sv/setup", Scripted::json({{"secret", "JBSWY3DP"}, {"otpauth_uri", "otpauth://totp/x"}}));
        p.start();
        p.useTheme(dark ? ThemeMode::dark : ThemeMode::light);
        p.app->resize(size);
        QApplication::setActiveWindow(p.app.get());
        QVERIFY(QTest::qWaitForWindowActive(p.app.get()));
        QWidget *events = p.find<QWidget>("navTile:/events");
        events->setFocus(Qt::TabFocusReason);
        QTest::keyClick(events, Qt::Key_Down);
        QWidget *entry = p.find<QWidget>("navTile:/settings");
        QCOMPARE(QApplication::focusWidget(), entry);
        AccessibilityProbe heard;
        QTest::keyClick(entry, Qt::Key_Return);
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/settings"));
        auto *setup = p.find<QWidget>("setupButton");
        if (size == RuvoApp::kMinimumSize) {
            QWidget *page = p.router()->currentPage();
            QTRY_COMPARE(QApplication::focusWidget(), page);
            QTRY_VERIFY(setup->isVisible());
            QVERIFY(setup->visibleRegion().isEmpty()); // below the fold
            QCOMPARE(heard.focusNames(), QStringList{"Settings"});
            QTest::keyClick(page, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), setup);
        } else {
            QTRY_COMPARE(QApplication::focusWidget(), setup);
            QCOMPARE(heard.focusNames(), QStringList{"Set up two-step verification"});
        }
        QCOMPARE(FocusRing::target(), setup);
        QCOMPARE(setup->visibleRegion().boundingRect(), setup->rect()); // in view, ring and all
        QCoreApplication::processEvents();
        grabToPng(p.app.get(), QStringLiteral("settings-by-keyboard-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        QTest::keyClick(setup, Qt::Key_Space);
        QTRY_COMPARE(countLines(p.server.lines(), "POST /api/v1/2sv/setup"), 1);
        QCOMPARE(p.state->status(), AuthStatus::signedIn);
    }

    void aPageThatGoesTakesTheFocusAlong_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Enter on a hub tile") << "tile";
        QTest::newRow("Enter in a row's menu") << "menu";
        QTest::newRow("a click on a sidebar entry") << "click";
    }
    // The page holding the focus goes: by the keyboard, the focus goes on
    // to the new page itself, named by its title, while its loads run, then
    // to its first control, ringed; by a click, to the new page itself and
    // no further, unringed. A screen reader hears those moves only: never
    // the page or the sidebar entry being left, nor a page not yet shown.
    void aPageThatGoesTakesTheFocusAlong()
    {
        QFETCH(QString, way);
        Program p(QStringLiteral("good"));
        p.server.on("GET", "/users/", Scripted::json({{"data", Json::array({user()})}, {"count", 1}}));
        p.server.on("GET", "/organisations/o1/permissions", Scripted::json(Json::array()).after(300));
        p.start();
        p.router()->go(way == "menu" ? "/admin/users" : "/catalog");
        QApplication::setActiveWindow(p.app.get());
        QVERIFY(QTest::qWaitForWindowActive(p.app.get()));
        QWidget *from = nullptr;
        if (way == "menu") {
            auto *list = p.find<ui::RecordList>("recordList");
            QTRY_VERIFY(list && list->isVisible() && list->model()->rowCount() == 1);
            from = list;
        } else {
            from = p.find<QWidget>("hubTile:/catalog/categories");
            QTRY_VERIFY(from && from->isVisible());
        }
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, Qt::Key_Shift); // the keyboard is in use
        AccessibilityProbe heard;
        if (way == "tile") {
            QTest::keyClick(from, Qt::Key_Return);
        } else if (way == "menu") {
            QTest::keyClick(from, Qt::Key_Menu);
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
            QCOMPARE(menu->activeAction()->text(), QStringLiteral("Permissions"));
            heard.clear(); // the menu's own
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::mouseClick(p.find<QWidget>("navTile:/tags"), Qt::LeftButton);
        }
        const QString path = way == "tile" ? "/catalog/categories" : way == "menu" ? "/admin/users/u1/permissions" : "/tags";
        QTRY_COMPARE(p.router()->currentPath(), path);
        QWidget *page = p.router()->currentPage();
        const QString pageName = way == "tile" ? "Catalog" : way == "menu" ? "Permissions" : "Tags";
        QCOMPARE(page->accessibleName(), pageName);
        if (way == "click") {
            QTRY_COMPARE(p.app->focusWidget(), page);
            QVERIFY(!FocusRing::target());
            QCOMPARE(heard.focusNames(), QStringList{pageName});
            return;
        }
        // Once its content is in: its first control, ringed.
        QWidget *first = p.find<QWidget>(way == "tile" ? "newCategoryName" : "preset_none");
        QTRY_COMPARE(p.app->focusWidget(), first);
        const QString firstName = QAccessible::queryAccessibleInterface(first)->text(QAccessible::Name);
        QVERIFY(!firstName.isEmpty());
        if (way == "tile") {
            QCOMPARE(FocusRing::target(), first);
            QCOMPARE(heard.focusNames(), (QStringList{pageName, firstName}));
        } else {
            // The closing menu gives the focus back to the list, whose row
            // is told from the next turn only if the list still has the
            // focus then: by then the new page has it. Offscreen, the window
            // stays inactive after a pop-up, so the move to the first
            // control, made all the same, is told to no one (and shows no
            // ring): the page alone is heard.
            QCOMPARE(heard.focusNames(), QStringList{pageName});
        }
    }

    void backKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("press"); // "Alt+Left", "the Back button" or "Backspace"
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("then"); // after a second press
        QTest::newRow("Alt+Left on Permissions")
            << "/admin/users/u1/permissions" << "Alt+Left" << "/admin/users" << "/admin";
        QTest::newRow("the Back button on Permissions")
            << "/admin/users/u1/permissions" << "the Back button" << "/admin/users" << "/admin";
        // Backspace (the platform's Back on Windows) on a button stays.
        QTest::newRow("Backspace on Permissions")
            << "/admin/users/u1/permissions" << "Backspace" << "/admin/users/u1/permissions" << "/admin/users";
        QTest::newRow("Alt+Left below a hub, no arrow") << "/catalog/categories" << "Alt+Left" << "/catalog" << "/catalog";
        QTest::newRow("the Back button below a hub")
            << "/catalog/categories" << "the Back button" << "/catalog" << "/catalog";
        QTest::newRow("Alt+Left by a tool's arrow")
            << "/admin/api-tokens" << "Alt+Left" << "/admin/system-administration" << "/admin";
        QTest::newRow("Alt+Left on a detail screen") << "/readers/r1" << "Alt+Left" << "/readers" << "/readers";
    }
    // Every page below a hub or a list goes back by Alt+Left and the
    // mouse's back button, wherever the keyboard is on it, on every
    // platform, and by no other key: a chosen role keeps its choice
    // (Alt+Left is not the radio group's).
    void backKeys()
    {
        QFETCH(QString, from);
        QFETCH(QString, press);
        QFETCH(QString, to);
        QFETCH(QString, then);
        Program p(QStringLiteral("good"));
        p.server.on("GET", "/users/", Scripted::json({{"data", Json::array({user()})}, {"count", 1}}));
        p.server.on("GET", "/organisations/o1/permissions", Scripted::json(Json::array()));
        p.server.on("GET", "/organizations/o1/tag-categories/", Scripted::json(Json::array()));
        p.server.on("GET", "/organizations/o1/readers/r1", Scripted::json({{"id", "r1"}, {"name", "North gate"}}));
        p.server.on("GET", "/api-tokens/", Scripted::json(Json::array()));
        p.start();
        QApplication::setActiveWindow(p.app.get());
        QVERIFY(QTest::qWaitForWindowActive(p.app.get()));
        auto *shortcut = p.find<QShortcut>("backShortcut");
        QVERIFY(shortcut);
        QCOMPARE(shortcut->keys(), QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_Left)});
        const bool permissions = from.endsWith(QLatin1String("/permissions"));
        if (permissions) {
            p.router()->go("/admin/users");
            p.router()->push(from);
        } else {
            p.router()->go(from);
        }
        QWidget *page = p.router()->currentPage();
        QPointer<QAbstractButton> role;
        QWidget *on = page;
        if (permissions) {
            QTRY_VERIFY((role = page->findChild<QAbstractButton *>("preset_admin")) && role->isVisible());
            QTest::mouseClick(role, Qt::LeftButton);
            role->setFocus(Qt::TabFocusReason);
            on = role;
        } else {
            QTRY_VERIFY(page->isVisible());
            page->setFocus(Qt::TabFocusReason);
        }
        if (press == QLatin1String("Alt+Left"))
            QTest::keyClick(on, Qt::Key_Left, Qt::AltModifier);
        else if (press == QLatin1String("Backspace"))
            QTest::keyClick(on, Qt::Key_Backspace);
        else
            QTest::mouseClick(on, Qt::BackButton);
        if (role)
            QVERIFY(role->isChecked()); // the page goes with its choice unchanged
        QTRY_COMPARE(p.router()->currentPath(), to);
        QCOMPARE(countLines(p.server.lines(), "PUT"), 0);
        QCOMPARE(countLines(p.server.lines(), "POST /api/v1/organisations"), 0);
        // A list goes on up to its hub; a hub or a sidebar destination has
        // no way further back, and the key does nothing there.
        QWidget *now = p.router()->currentPage();
        QTRY_VERIFY(now->isVisible());
        now->setFocus(Qt::TabFocusReason);
        QTest::keyClick(now, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(p.router()->currentPath(), then);
    }

    void disabledButtonKeepsTheFocusOnThePage_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("click") << false;
        QTest::newRow("space") << true;
    }
    // A press that starts a request disables its button while it runs: the
    // focus stays on the page (no ring), never passing on to a sidebar
    // entry, and the next Tab goes on inside the page.
    void disabledButtonKeepsTheFocusOnThePage()
    {
        QFETCH(bool, byKeyboard);
        Program p(QStringLiteral("good"));
        p.server.on("GET", "/organizations/o1/readers/r1", Scripted::json({{"id", "r1"}, {"name", "North gate"}}));
        p.server.on("GET", "/api-tokens/", Scripted::json(Json::array()));
        p.server.on("GET", "/organizations/o1/readers/r1/status", Scripted::json({{"online", true}}).after(400));
        p.start();
        p.router()->go("/readers/r1");
        QApplication::setActiveWindow(p.app.get());
        QVERIFY(QTest::qWaitForWindowActive(p.app.get()));
        auto *status = p.find<ui::Button>("statusButton");
        QTRY_VERIFY(status && status->isVisible() && status->isEnabled());
        QWidget *page = status->parentWidget();
        while (page && !page->inherits("ruvo::ui::Screen"))
            page = page->parentWidget();
        QVERIFY(page);
        if (byKeyboard) {
            status->setFocus(Qt::TabFocusReason);
            QTest::keyClick(status, Qt::Key_Space);
        } else {
            QTest::mouseClick(status, Qt::LeftButton);
        }
        QTRY_VERIFY(!status->isEnabled());
        QWidget *focused = p.app->focusWidget(); // the window's, active or not
        QVERIFY(focused);
        QVERIFY2(!focused->objectName().startsWith("navTile:"), qPrintable(focused->objectName()));
        QCOMPARE(focused, page);
        QVERIFY(!FocusRing::target());
        QTest::keyClick(focused, Qt::Key_Tab);
        QVERIFY(page->isAncestorOf(p.app->focusWidget()));
        QTRY_VERIFY(status->isEnabled());
    }

    void organisationSwitcherLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    // A fixed width whatever the name (the theme toggle beside it stays
    // put), no stock frame inside the rounded box, the menu on the surface
    // colour, and the icon of the highlighted row still visible.
    void organisationSwitcherLook()
    {
        QFETCH(bool, dark);
        Program p(QStringLiteral("good"));
        p.server.on("GET", "/organisations/",
                    Scripted::json(Json::array(
                        {{{"id", "o1"}, {"name", "Ace"}},
                         {{"id", "o2"}, {"name", "Harbour Logistics and Cold Chain Warehousing International BV"}}})));
        p.start();
        p.useTheme(dark ? ThemeMode::dark : ThemeMode::light);
        QCoreApplication::processEvents();
        auto *combo = p.find<QComboBox>("orgSwitcher");
        auto *box = p.find<QWidget>("orgSwitcherBox");
        auto *toggle = p.find<QToolButton>("themeToggle");
        const QRect boxShort = box->geometry();
        const QPoint toggleShort = toggle->mapTo(p.app.get(), QPoint(0, 0));
        Q_EMIT combo->activated(1);
        QTRY_COMPARE(p.state->currentOrg()->id, QStringLiteral("o2"));
        QCoreApplication::processEvents();
        QCOMPARE(box->geometry(), boxShort);
        QCOMPARE(toggle->mapTo(p.app.get(), QPoint(0, 0)), toggleShort);
        QVERIFY(box->width() < 300);
        grabToPng(box, dark ? "org-switcher-dark" : "org-switcher-light");

        // Inside the box only its fill: no frame of the drop-down's own
        // (sampled between the name and the chevron, and along the middle).
        const QImage boxShot = box->grab().toImage();
        const QColor fill = vc().fill;
        for (int x : {6, 40, box->width() - 50, box->width() - 6})
            for (int y : {4, box->height() - 5})
                QVERIFY2(near(boxShot.pixelColor(x, y), fill, 2),
                         qPrintable(QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(boxShot.pixelColor(x, y).name())));

        // Its focus ring hugs the rounded box.
        QApplication::setActiveWindow(p.app.get());
        QVERIFY(QTest::qWaitForWindowActive(p.app.get()));
        combo->setFocus(Qt::TabFocusReason);
        QCOMPARE(FocusRing::target(), combo);
        const QRect inApp(box->mapTo(p.app.get(), QPoint(0, 0)), box->size());
        const QImage ringed = p.app->grab().toImage();
        QVERIFY(accentPixels(ringed, QRect(inApp.left() - 5, inApp.center().y() - 1, 5, 3)) >= 3);
        QVERIFY(accentPixels(ringed, QRect(inApp.center().x(), inApp.bottom() + 1, 1, 5)) >= 1);
        combo->clearFocus();

        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        view->setCurrentIndex(view->model()->index(0, 0));
        QWidget *popup = view->window();
        QCOMPARE(popup->width(), box->width());
        QCoreApplication::processEvents();
        const QImage menu = popup->grab().toImage();
        grabToPng(popup, dark ? "org-menu-dark" : "org-menu-light");
        const QRect first = view->visualRect(view->model()->index(0, 0)).translated(view->viewport()->mapTo(popup, QPoint(0, 0)));
        const QRect second = view->visualRect(view->model()->index(1, 0)).translated(view->viewport()->mapTo(popup, QPoint(0, 0)));
        // The menu on the surface (beside the rows' tint and outside it).
        QVERIFY(near(menu.pixelColor(second.left() + 2, second.center().y()), vc().surface, 2));
        // The highlighted first row: its tint, and the accent icon on it.
        const QColor tint = menu.pixelColor(first.left() + 8, first.center().y());
        QVERIFY(!near(tint, vc().surface, 2));
        QVERIFY(accentPixels(menu, QRect(first.left() + 10, first.top(), 30, first.height())) > 10);
        // And the second, plain row's icon too.
        QVERIFY(accentPixels(menu, QRect(second.left() + 10, second.top(), 30, second.height())) > 10);
        combo->hidePopup();
    }

    void flatShellButtons_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("button");
        for (bool dark : {true, false})
            for (const char *b : {"themeToggle", "signOutButton"})
                QTest::addRow("%s %s", dark ? "dark" : "light", b) << dark << QString(b);
    }
    // Under the pointer the theme toggle and the sign-out button show a
    // round tint, never a square frame.
    void flatShellButtons()
    {
        QFETCH(bool, dark);
        QFETCH(QString, button);
        Program p(QStringLiteral("good"));
        p.start();
        p.useTheme(dark ? ThemeMode::dark : ThemeMode::light);
        auto *b = p.find<QToolButton>(button);
        QWidget *under = b->parentWidget();
        const QColor rest = pixelOf(p.app.get(), b, QPoint(b->width() / 2, 3));
        QTest::mouseMove(b, QPoint(b->width() / 2, b->height() / 2));
        QEnterEvent enter(QPointF(b->width() / 2, b->height() / 2), QPointF(b->width() / 2, b->height() / 2),
                          b->mapToGlobal(QPointF(b->width() / 2, b->height() / 2)));
        QApplication::sendEvent(b, &enter);
        QTRY_VERIFY(b->underMouse() || b->testAttribute(Qt::WA_UnderMouse));
        b->repaint();
        const QImage hovered = p.app->grab(QRect(b->mapTo(p.app.get(), QPoint(0, 0)), b->size())).toImage();
        grabToPng(under, QStringLiteral("%1-hover-%2").arg(button, dark ? "dark" : "light"));
        // The tint shows along the middle, the corners keep the background.
        QVERIFY(!near(hovered.pixelColor(b->width() / 2, 3), rest, 2));
        for (QPoint corner : {QPoint(1, 1), QPoint(b->width() - 2, 1), QPoint(1, b->height() - 2),
                              QPoint(b->width() - 2, b->height() - 2)})
            QVERIFY2(near(hovered.pixelColor(corner), rest, 2), qPrintable(hovered.pixelColor(corner).name()));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        for (bool dark : {true, false}) {
            QTest::addRow("%s wide", dark ? "dark" : "light") << dark << QSize(1440, 900);
            QTest::addRow("%s narrow", dark ? "dark" : "light") << dark << QSize(960, 600);
        }
    }
    // The shell, a confirmation over it and the sign-in page, for a look.
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const QString tag = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", size.width() > 1000 ? "wide" : "narrow");
        {
            Program p(QStringLiteral("good"));
            p.start();
            p.useTheme(dark ? ThemeMode::dark : ThemeMode::light);
            p.app->resize(size);
            QTest::qWait(30);
            grabToPng(p.app.get(), "shell-" + tag);
            QWidget *page = p.router()->currentPage();
            auto question = ui::confirm(page, ui::Confirmation{.title = "Delete reader", .message = "Delete \"Dock door 3\"? This cannot be undone."});
            ui::ConfirmDialog *d = nullptr;
            QTRY_VERIFY((d = page->findChild<ui::ConfirmDialog *>()) && d->isVisible());
            QImage shot = p.app->grab().toImage();
            QPainter(&shot).drawImage(p.app->mapFromGlobal(d->mapToGlobal(QPoint(0, 0))), d->grab().toImage());
            shot.save(outputDir() + "/shell-confirm-" + tag + ".png");
            d->_confirmNo();
            QCOMPARE(runSync(std::move(question)), false);
        }
        Program p;
        p.start();
        p.useTheme(dark ? ThemeMode::dark : ThemeMode::light);
        p.app->resize(size);
        QTest::qWait(30);
        grabToPng(p.app.get(), "signin-" + tag);
    }

    void smallestWindow_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    // The window goes no smaller than the size at which the shell and
    // every page stay whole. There the shell's texts show whole, the
    // organisation box ends inside the top bar and the sidebar shows its
    // eight entries without scrolling.
    void smallestWindow()
    {
        QFETCH(bool, dark);
        Program p(QStringLiteral("good"));
        p.start();
        p.useTheme(dark ? ThemeMode::dark : ThemeMode::light);
        p.router()->go("/admin/api-explorer"); // the longest title
        p.app->resize(400, 300);
        QCOMPARE(p.app->size(), RuvoApp::kMinimumSize);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        for (const char *name : {"topBarTitle", "serverVersion", "appVersion", "userName", "userRole"}) {
            auto *label = p.find<QLabel>(name);
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(QStringLiteral("%1: \"%2\" in %3").arg(name, label->text()).arg(label->width())));
        }
        auto *topBar = p.find<QWidget>("topBar");
        auto *box = p.find<QWidget>("orgSwitcherBox");
        QVERIFY(box->isVisible());
        QVERIFY(QRect(QPoint(0, 0), topBar->size()).contains(QRect(box->mapTo(topBar, QPoint(0, 0)), box->size())));
        auto *entries = p.find<QScrollArea>("sidebarEntries");
        QCOMPARE(entries->verticalScrollBar()->maximum(), 0);
        grabToPng(p.app.get(), dark ? "shell-smallest-dark" : "shell-smallest-light");
    }

    void signInAndOutMoveThroughTheRedirect()
    {
        Program p;
        p.start();
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/login"));
        runSync(p.state->login("ada@example.org", "pw", p.server.baseUrl()));
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/"));
        p.router()->go("/settings");
        QTest::mouseClick(p.find<QToolButton>("signOutButton"), Qt::LeftButton);
        QTRY_COMPARE(p.router()->currentPath(), QStringLiteral("/login"));
        QVERIFY(!p.router()->shell());
        // Signed out, a shell location is not reachable and not remembered.
        p.router()->go("/settings");
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/login"));
        runSync(p.state->login("ada@example.org", "pw", p.server.baseUrl()));
        QCOMPARE(p.router()->currentPath(), QStringLiteral("/"));
    }
};

QTEST_MAIN(AppShellTest)
#include "tst_app_shell.moc"
