// The card pages at the smallest window and a large one, as a user meets
// them in the shell's content area: with more rows than fit (17 bans, 8
// enrolled users) every row and every field is reachable by scrolling the
// page, no field is laid out lower than it asks to be, and nothing overlaps.

#include "app/app_shell.h"
#include "screens/system/admin_demo_screen.h"
#include "screens/system/admin_ip_bans_screen.h"
#include "screens/system/admin_two_sv_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/form_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The shell's content area in a window of that size.
QSize contentArea(QSize window)
{
    return window - QSize(AppShell::kSidebarWidth + 48, AppShell::kTopBarHeight + 48);
}

Json bans(int n)
{
    Json out = Json::array();
    for (int i = 0; i < n; ++i)
        out.push_back({{"id", numbered("b", i)},
                       {"ip", numbered("198.51.100.", i + 1)},
                       {"reason", "repeated failed sign-ins"},
                       {"created_at", "2026-03-05T13:07:09Z"},
                       {"expires_at", "2099-01-01T00:00:00Z"}});
    return out;
}

Json users(int n)
{
    Json out = Json::array();
    for (int i = 0; i < n; ++i)
        out.push_back({{"id", numbered("u", i)},
                       {"email", numbered("user", i) + "@ruvo.example"},
                       {"full_name", numbered("Person ", i)},
                       {"is_superuser", i == 0},
                       {"totp_enabled", i % 2 == 0}});
    return out;
}

// Where a widget lies in the page's scrolled content.
QRect inPage(const ui::CardPage *page, const QWidget *w)
{
    return QRect(w->mapTo(page->widget(), QPoint(0, 0)), w->size());
}

} // namespace

class PageLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    static QString listOf(const QString &screen)
    {
        return screen == "ipBans" ? "banList" : screen == "twoSv" ? "userList" : "purgeList";
    }

    // Serves more rows than fit (17 bans, 8 users, 12 purge runs) and shows
    // the screen in the content area of a window of that size, loaded.
    QWidget *open(const QString &screen, QSize window)
    {
        f->server.on("GET", "/admin/ip-bans", Scripted::json(bans(17)));
        f->server.on("GET", "/admin/ip-bans/settings",
                     Scripted::json({{"attempts_threshold", 5}, {"window_seconds", 300}, {"ban_seconds", 3600}}));
        f->server.on("GET", "/admin/2sv/settings", Scripted::json({{"enabled", true}, {"enforcement", "optional"}}));
        f->server.on("GET", "/admin/2sv/users", Scripted::json(users(8)));
        Json runs = Json::array();
        for (int i = 0; i < 12; ++i)
            runs.push_back({{"id", numbered("p", i)}, {"purged_at", "2026-03-05T10:15:00Z"}, {"deleted", i}});
        f->server.on("GET", "/admin/demo",
                     Scripted::json({{"enabled", true}, {"purge_interval_hours", 24}, {"visitor_cap", 50},
                                     {"stats", {{"active_visitors", 3}, {"purges_total", 212}}}}));
        f->server.on("GET", "/admin/demo/purge-log", Scripted::json(runs));
        QWidget *shown = screen == "ipBans" ? static_cast<QWidget *>(new AdminIpBansScreen)
                         : screen == "twoSv" ? static_cast<QWidget *>(new AdminTwoSvScreen)
                                             : static_cast<QWidget *>(new AdminDemoScreen);
        f->show(shown, contentArea(window));
        const int rows = screen == "ipBans" ? 17 : screen == "twoSv" ? 8 : 12;
        auto *list = f->find<ui::RecordList>(listOf(screen));
        [&] { QTRY_COMPARE(list->model()->rowCount(), rows); }();
        [&] { QTRY_VERIFY(list->isVisibleTo(shown)); }();
        // (A failed wait above is the caller's to see.) The layouts have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return shown;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        f->signIn();
    }
    void cleanup() { f.reset(); }

    void everythingReachable_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("window");
        for (const char *screen : {"ipBans", "twoSv", "demo"})
            for (const QSize window : {QSize(960, 600), QSize(1440, 900)})
                QTest::addRow("%s %dx%d", screen, window.width(), window.height()) << QString::fromLatin1(screen)
                                                                                    << window;
    }

    void everythingReachable()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, window);
        QWidget *shown = open(screen, window);
        if (QTest::currentTestFailed())
            return;
        auto *list = f->find<ui::RecordList>(listOf(screen));
        const int rows = list->model()->rowCount();

        auto *page = shown->findChild<ui::CardPage *>();
        QVERIFY(page);
        const QRect content = page->widget()->rect();
        // The page scrolls over all of its content.
        QCOMPARE(page->verticalScrollBar()->maximum(), std::max(0, content.height() - page->viewport()->height()));
        // Every row shows whole in its list, and the list lies in the page.
        QVERIFY(list->verticalScrollBar()->maximum() == 0);
        for (int r = 0; r < rows; ++r) {
            const QRect row = list->visualRect(list->model()->index(r, 0));
            QVERIFY2(list->viewport()->rect().contains(row), qPrintable(QStringLiteral("row %1 cut").arg(r)));
        }
        QVERIFY(content.contains(inPage(page, list)));
        // Every field and button as tall as it asks, inside the page, none
        // over another.
        QList<QWidget *> controls;
        for (QWidget *w : page->widget()->findChildren<QWidget *>())
            if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w)) && w->isVisibleTo(shown))
                controls << w;
        QVERIFY(!controls.isEmpty());
        for (QWidget *w : controls) {
            const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                           : w->objectName();
            QVERIFY2(w->height() >= w->sizeHint().height(),
                     qPrintable(QStringLiteral("%1 is %2 high, asks %3").arg(name).arg(w->height()).arg(w->sizeHint().height())));
            QVERIFY2(content.contains(inPage(page, w)), qPrintable(name + QStringLiteral(" outside the page")));
            for (QWidget *other : controls)
                if (other != w && !other->isAncestorOf(w) && !w->isAncestorOf(other))
                    QVERIFY2(!inPage(page, w).intersects(inPage(page, other)),
                             qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
        }
    }

    // By keyboard only: Tab walks each page in reading order, from the back
    // arrow to the last control (a group of options is one stop, at the
    // option picked); Enter in a settings field saves what was
    // edited; the focused control shows its ring while it has the focus.
    void byKeyboardOnly_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("ipBans") << "ipBans"
                                << QStringList{"banButton", "banList", "attemptsThreshold", "windowSeconds",
                                               "banSeconds", "saveSettings"};
        QTest::newRow("twoSv") << "twoSv"
                               << QStringList{"allowSwitch", "enforcement_optional", "saveButton", "userList"};
    }
    void byKeyboardOnly()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, order);
        f->server.on("PUT", "/admin/ip-bans/settings", Scripted::json({{"attempts_threshold", 6}}));
        f->server.on("PUT", "/admin/2sv/settings", Scripted::json({{"enabled", true}, {"enforcement", "optional"}}));
        QWidget *shown = open(screen, QSize(960, 600));
        if (QTest::currentTestFailed())
            return;
        f->find("backButton")->setFocus(Qt::TabFocusReason);
        QStringList walked;
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *at = QApplication::focusWidget();
            walked << (at ? at->objectName() : QString());
            // What has the focus is scrolled into view.
            auto *page = shown->findChild<ui::CardPage *>();
            if (at && page->widget()->isAncestorOf(at)) {
                const QRect r(at->mapTo(page->viewport(), QPoint(0, 0)), at->size());
                QVERIFY2(page->viewport()->rect().intersects(r), qPrintable(at->objectName()));
            }
        }
        QCOMPARE(walked, order);
        grabToPng(shown, "page-" + screen + "-keyboard");
        if (screen == "ipBans") {
            auto *threshold = f->find<QLineEdit>("attemptsThreshold");
            threshold->setFocus(Qt::TabFocusReason);
            QTest::keyClick(threshold, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(threshold, "6");
            QTest::keyClick(threshold, Qt::Key_Return);
            QTRY_COMPARE(f->snack(), QStringLiteral("Ban settings saved."));
            QCOMPARE(f->server.last().body, QByteArray("{\"attempts_threshold\":6}"));
        } else {
            // Space on an option picks it, Enter on "Save" saves.
            f->find("enforcement_required_all")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(f->find("enforcement_required_all"), Qt::Key_Space);
            f->find("saveButton")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(f->find("saveButton"), Qt::Key_Return);
            QTRY_COMPARE(f->snack(), QStringLiteral("Two-step verification policy saved."));
            QCOMPARE(f->server.last().body, QByteArray("{\"enabled\":true,\"enforcement\":\"required_all\"}"));
        }
    }

    // Writes the three pages in both looks, wide and at the smallest
    // window, at their top and scrolled to their end.
    void writesPictures()
    {
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            ThemeController::instance().setMode(mode, false);
            const QString theme = mode == ThemeMode::dark ? "dark" : "light";
            for (const char *screen : {"ipBans", "twoSv", "demo"})
                for (const QSize window : {QSize(960, 600), QSize(1440, 900)}) {
                    QWidget *shown = open(QString::fromLatin1(screen), window);
                    if (QTest::currentTestFailed())
                        return;
                    const QString name = QStringLiteral("page-%1-%2-%3").arg(screen).arg(window.width()).arg(theme);
                    grabToPng(shown, name);
                    auto *page = shown->findChild<ui::CardPage *>();
                    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
                    grabToPng(shown, name + "-end");
                }
        }
        ThemeController::instance().setMode(ThemeMode::light, false);
    }
};

QTEST_MAIN(PageLayoutTest)
#include "tst_page_layout.moc"
