// The home dashboard driven as a user would, against the fake server: the
// three loads in sequence, the silent failure of the recent detections, the
// error view and "Retry", the rows of recent activity, the 900-wide
// breakpoint of the figure tiles, the refresh by F5, wheel and drag, and
// newest load wins.

#include "screens/tags/dashboard_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/pull_refresh.h"

#include <QScrollBar>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

// Lets a Scripted answer travel in a QVariant, which QTest needs for the "answer" column of the
// data table below. The macro specialises a template, so it stands at global scope with the full
// type name.
Q_DECLARE_METATYPE(ruvo::test::Scripted)

namespace {

// Routes are registered without the "/api/v1" prefix, while recorded request lines carry it. That
// is why the expected lines in threeLoadsInSequence put it back in front of these constants.
const QByteArray kTags = "/organizations/o1/tags/paginated";
const QByteArray kReaders = "/organizations/o1/readers/paginated";
const QByteArray kRecent = "/organizations/o1/tags/recent-activity";

// A page whose "count" is independent of the items it carries. page(5000) holds one item and still
// says 5000, so a tile showing "5000" must have read the count and not the length of the list.
Json page(qint64 count, int items = 1)
{
    Json data = Json::array();
    for (int i = 0; i < items; ++i)
        data.push_back({{"id", QStringLiteral("x%1").arg(i)}, {"name", "x"}});
    // The brace list becomes an object because each of its elements is a pair that starts with a
    // string.
    return {{"data", data}, {"count", count}};
}

// Detections numbered from 0: "Probe 0" with E0 and 4.0, "Probe 1" with E1 and 5.0. The remainder
// by 10 keeps the minute to two digits, so the timestamps stay well formed for a larger n; row 12
// has minute 02 again.
Json detections(int n)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"tag_name", QStringLiteral("Probe %1").arg(i)},
                        {"epcid", QStringLiteral("E%1").arg(i)},
                        {"timestamp", QStringLiteral("2024-07-01T12:0%1:09Z").arg(i % 10)},
                        {"value", 4.0 + i}});
    return list;
}

// Counts lines, not occurrences: a line that holds the part twice still adds one.
int count(const QList<QByteArray> &lines, const QByteArray &part)
{
    int n = 0;
    for (const QByteArray &l : lines)
        n += l.contains(part);
    return n;
}

} // namespace

// Each test scripts the fake server first, then signs in, then opens the screen, because showing
// it is what starts the first load. Most checks wait for figures().loading() to turn false before
// they read the tiles.
class DashboardScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // Shows a new dashboard in the fixture and hands back the typed pointer, through which the
    // tests reach figures(), page() and pullToRefresh().
    DashboardScreen *open(QSize size = QSize(1200, 800))
    {
        return f->show(new DashboardScreen, size);
    }
    // Reads the value label inside the named tile. Neither lookup is checked for null, so the name
    // must be that of a tile on the screen.
    QString tile(const QString &name) { return f->find(name)->findChild<QLabel *>("statValue")->text(); }
    // Scripts a complete, successful load. Only the tag count is delayed: it is the first of the
    // three requests and the others wait for it, so this one delay holds up the whole load.
    void serveFigures(int delayMs = 0)
    {
        f->server.on("GET", kTags, Scripted::json(page(5000)).after(delayMs));
        f->server.on("GET", kReaders, Scripted::json(page(3, 3)));
        f->server.on("GET", kRecent, Scripted::json(detections(10)));
    }
    // A load asks for the tag count once, as its first request, so the number of those lines is
    // the number of loads started, finished or not.
    int loads() const { return count(f->screenRequests(), "/tags/paginated"); }

private Q_SLOTS:
    // Pins the local time zone before a time is converted. The clock times expected in
    // activityRows are Berlin times and would otherwise depend on the machine.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    // Runs before each test and before each row of a data table, so routes and recorded requests
    // don't carry over. The account served here is the default one; a test may serve another
    // before it signs in.
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    // Ends the old fixture before init() builds the next. Assigning over it in init() alone would
    // construct the new one while the old still lived.
    void cleanup() { f.reset(); }

    void threeLoadsInSequence()
    {
        // The 300 ms leave time to look at the loading state below before the first answer
        // arrives.
        serveFigures(300);
        f->signIn();
        DashboardScreen *screen = open();
        // Greeting and overview come from the account, so they can be compared at once, without
        // waiting for a figure.
        QCOMPARE(f->text("greeting"), "Welcome back, Ann Lee");
        QCOMPARE(f->text("overview"), "Overview of Acme");
        // While it loads: dashes, the card's spinner, the name throughout.
        QVERIFY(f->server.waitForRequests(f->server.requests().size() + 1));
        QCOMPARE(tile("tagsTile"), "\u2014");
        QCOMPARE(tile("readersTile"), "\u2014");
        QCOMPARE(tile("recentTile"), "\u2014");
        QCOMPARE(tile("orgTile"), "Acme");
        QVERIFY(f->visible("recentSpinner"));
        // Half of the 300 ms delay: long enough for a second request to show up if the loads ran
        // side by side, short enough that the first is still unanswered.
        QTest::qWait(150);
        QCOMPARE(f->screenRequests().size(), 1); // the next waits for the first
        QTRY_VERIFY(!screen->figures().loading());
        // Compares the whole list, so order, paging parameters and the absence of a fourth request
        // are checked together. One tag is enough because only the count of that page is shown.
        QCOMPARE(f->screenRequests(),
                 QList<QByteArray>({"GET /api/v1" + kTags + "?skip=0&limit=1",
                                    "GET /api/v1" + kReaders + "?skip=0&limit=100",
                                    "GET /api/v1" + kRecent + "?minutes=60&limit=10"}));
        QCOMPARE(tile("tagsTile"), "5000");
        QCOMPARE(tile("readersTile"), "3");
        QCOMPARE(tile("recentTile"), "10");
        QVERIFY(!f->visible("recentSpinner"));
        QCOMPARE(screen->findChildren<QWidget *>("activityRow").size(), 10);
        QCOMPARE(f->find<ui::StatusBadge>("recentBadge")->label(), "LAST 60 MIN");
        QVERIFY(!f->visible("dashboardError"));
    }

    // The recent detections are the one load whose failure isn't reported: the two counts stay,
    // the tile falls to 0 and the card shows its empty text, with neither the error view nor a
    // snack bar.
    void recentDetectionsFailSilently()
    {
        f->server.on("GET", kTags, Scripted::json(page(12)));
        f->server.on("GET", kReaders, Scripted::json(page(2, 2)));
        f->server.on("GET", kRecent, Scripted::json(500, {{"detail", "Telemetry down"}}));
        f->signIn();
        DashboardScreen *screen = open();
        QTRY_VERIFY(!screen->figures().loading());
        QCOMPARE(tile("tagsTile"), "12");
        QCOMPARE(tile("readersTile"), "2");
        QCOMPARE(tile("recentTile"), "0");
        QVERIFY(f->visible("recentEmpty"));
        QCOMPARE(f->text("recentEmpty"), "No detections in the last hour");
        QVERIFY(!f->visible("dashboardError"));
        QVERIFY(f->snack().isEmpty());
    }

    void countFailureShowsTheErrorView_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("tag count refused") << kTags << Scripted::json(403, {{"detail", "Forbidden"}}) << "Forbidden";
        QTest::newRow("reader count fails") << kReaders << Scripted::json(500, {{"detail", "Readers offline"}})
                                            << "Readers offline";
        // Status 200 with a body that isn't JSON: the request succeeds and reading the reply
        // fails. The empty text means that some message must be shown, whatever its wording.
        QTest::newRow("reader count malformed")
            << kReaders << Scripted::raw(200, "<html>", "text/html") << "";
    }
    void countFailureShowsTheErrorView()
    {
        QFETCH(QByteArray, path);
        QFETCH(Scripted, answer);
        QFETCH(QString, text);
        serveFigures();
        bool fail = true;
        // The answer that serveFigures() gave this path, repeated because the route set next takes
        // its place. The retry then finds the same figures, 5000 tags and 3 readers.
        const Scripted good = path == kTags ? Scripted::json(page(5000)) : Scripted::json(page(3, 3));
        // The handler runs for each request and reads the flag by reference, so clearing the flag
        // later turns the same route from failing to good. Both answers are captured by value.
        f->server.on("GET", path, [&fail, answer, good](const RecordedRequest &) { return fail ? answer : good; });
        f->signIn();
        DashboardScreen *screen = open();
        QTRY_VERIFY(!screen->figures().loading());
        QVERIFY(f->visible("dashboardError"));
        QVERIFY(!f->visible("dashboardContent"));
        if (!text.isEmpty())
            QCOMPARE(f->text("stateErrorText"), text);
        else
            QVERIFY(!f->text("stateErrorText").isEmpty()); // the malformed reply's own text
        QCOMPARE(f->text("greeting"), "Welcome back, Ann Lee");
        QCOMPARE(count(f->screenRequests(), "recent-activity"), 0); // the load ended there
        fail = false;
        // The user clicks the button once it is laid out and drawn.
        QTRY_VERIFY(f->find("stateRetry")->width() > 0);
        QTest::mouseClick(f->find("stateRetry"), Qt::LeftButton);
        QTRY_COMPARE(tile("tagsTile"), "5000");
        QVERIFY(!f->visible("dashboardError"));
        QCOMPARE(tile("readersTile"), "3");
    }

    void withoutOrganisation()
    {
        // Replaces the account from init() with one that has an empty list of organisations. It
        // must come before signIn().
        f->serveAccount({}, Json::array());
        f->signIn();
        open();
        QTRY_VERIFY(f->visible("dashboardError"));
        QCOMPARE(f->text("greeting"), "Welcome back, Ann Lee");
        QCOMPARE(f->text("overview"), "Select an organisation to get started");
        QCOMPARE(f->text("stateErrorText"), "No organisation available for this account.");
        QVERIFY(f->visible("stateRetry"));
        // All three paths contain an organisation id, so without one there is nothing to ask for.
        QVERIFY(f->screenRequests().isEmpty());
    }

    // Each row leaves out different fields: the first is complete, the second has neither EPC nor
    // value, the third has no timestamp. A missing field must remove its label, not leave it
    // blank.
    void activityRows()
    {
        f->server.on("GET", kTags, Scripted::json(page(1)));
        f->server.on("GET", kReaders, Scripted::json(page(1)));
        f->server.on("GET", kRecent,
                     Scripted::json(Json::array({
                         {{"tag_name", "Fridge 1"}, {"epcid", "E1"}, {"timestamp", "2024-07-01T12:05:09Z"},
                          {"value", 21.46}},
                         {{"tag_name", "Fridge 2"}, {"timestamp", "2024-01-15T23:59:59Z"}},
                         {{"tag_name", "Fridge 3"}, {"epcid", "E3"}, {"value", -0.04}},
                     })));
        f->signIn();
        DashboardScreen *screen = open();
        QTRY_VERIFY(!screen->figures().loading());
        const QList<QWidget *> rows = screen->findChildren<QWidget *>("activityRow");
        QCOMPARE(rows.size(), 3);
        // Tells a label that doesn't exist from one with an empty text, and avoids reading through
        // a null pointer for the fields a row leaves out.
        auto textIn = [](QWidget *row, const char *name) {
            auto *l = row->findChild<QLabel *>(name);
            return l ? l->text() : QStringLiteral("<none>");
        };
        QCOMPARE(textIn(rows[0], "activityName"), "Fridge 1");
        QCOMPARE(textIn(rows[0], "activityEpc"), "E1");
        QCOMPARE(textIn(rows[0], "activityValue"), "21.5\u00B0");
        QCOMPARE(textIn(rows[0], "activityTime"), "14:05:09"); // summer time in Berlin
        QCOMPARE(textIn(rows[1], "activityEpc"), "<none>");
        QCOMPARE(textIn(rows[1], "activityValue"), "<none>");
        QCOMPARE(textIn(rows[1], "activityTime"), "00:59:59"); // winter time, the next day
        // -0.04 is rounded to one decimal and keeps its sign.
        QCOMPARE(textIn(rows[2], "activityValue"), "-0.0\u00B0");
        QCOMPARE(textIn(rows[2], "activityTime"), "<none>");
    }

    void tilesBreakAt900()
    {
        serveFigures();
        f->signIn();
        DashboardScreen *screen = open(QSize(1000, 700));
        QTRY_VERIFY(!screen->figures().loading());
        QWidget *grid = f->find("statGrid");
        // The breakpoint depends on the width of the grid, not of the screen, so the screen is
        // resized by the difference. The loop allows for a layout that changes the grid's width
        // again, for instance through a scroll bar. A failed QCOMPARE in here leaves only the
        // lambda, not the test.
        auto fitGrid = [&](int width) {
            for (int i = 0; i < 3 && grid->width() != width; ++i) {
                screen->resize(screen->width() + width - grid->width(), screen->height());
                QTest::qWait(10);
            }
            QCOMPARE(grid->width(), width);
        };
        const QList<QWidget *> tiles{f->find("tagsTile"), f->find("readersTile"), f->find("recentTile"),
                                     f->find("orgTile")};
        fitGrid(900);
        for (QWidget *t : tiles)
            QCOMPARE(t->y(), 0);
        // Four tiles with three gaps of 16: (900 - 48) / 4 = 213, which puts the second tile at x
        // = 229.
        QCOMPARE(tiles[0]->width(), (900 - 3 * 16) / 4);
        QCOMPARE(tiles[1]->x(), tiles[0]->width() + 16);
        // One pixel less gives two columns: the third tile starts the second row, and each is (899
        // - 16) / 2 = 441 wide in whole pixels.
        fitGrid(899);
        QCOMPARE(tiles[0]->y(), tiles[1]->y());
        QCOMPARE(tiles[2]->y(), tiles[0]->height() + 16);
        QCOMPARE(tiles[2]->x(), 0);
        QCOMPARE(tiles[0]->width(), (899 - 16) / 2);
        QVERIFY(f->find("recentCard")->y() > grid->geometry().bottom());
    }

    void refreshByKeyWheelAndDrag()
    {
        serveFigures();
        f->signIn();
        DashboardScreen *screen = open();
        QTRY_VERIFY(!screen->figures().loading());
        // The count of loads is the running total of this test: opening gives 1, F5 makes it 2,
        // the wheel 3, the long drag 4.
        QCOMPARE(loads(), 1);
        // F5.
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(loads(), 2);
        QTRY_VERIFY(!screen->figures().loading());
        // Two notches up at the top, over a label: one pull, one load.
        QWidget *over = f->find("greeting");
        // A wheel turned by the user (a spontaneous event, so it goes on from
        // the label under the pointer to its parents).
        auto wheel = [&](int notches) {
            // 120 is the angle delta of one wheel notch; a positive value scrolls up, so wheel(-3)
            // turns three notches down.
            QWheelEvent e(QPointF(10, 10), over->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&e);
            // sendEvent() would clear the spontaneous flag just set, so the event goes to notify()
            // directly.
            qApp->notify(over, &e); // as QTest delivers its spontaneous events
        };
        wheel(1);
        QCOMPARE(loads(), 2); // not far enough yet
        QVERIFY(screen->pullToRefresh()->indicator()->isVisible());
        wheel(1);
        QTRY_COMPARE(loads(), 3);
        wheel(1);
        wheel(1); // the same gesture asks only once
        QTest::qWait(50);
        QCOMPARE(loads(), 3);
        QTRY_VERIFY(!screen->figures().loading());
        QTRY_VERIFY(!screen->pullToRefresh()->indicator()->isVisible());
        // Scrolling down pulls nothing.
        QTest::qWait(ui::PullToRefresh::kGesturePauseMs + 50);
        wheel(-3);
        QCOMPARE(screen->pullToRefresh()->pull(), 0.0);
        // The turn downwards may have moved the page, and a pull only begins at the top.
        screen->page()->verticalScrollBar()->setValue(0);
        // A drag down from the top, released past the threshold.
        QTest::qWait(ui::PullToRefresh::kGesturePauseMs + 50);
        // 50 pixels down already count as a pull, but no load starts while the button is held. 210
        // pixels and the release start one; the 30 pixels of the last drag stay below the
        // threshold.
        QTest::mousePress(over, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(over, QPoint(10, 60));
        QVERIFY(screen->pullToRefresh()->pull() > 0);
        QCOMPARE(loads(), 3);
        QTest::mouseMove(over, QPoint(10, 220));
        QTest::mouseRelease(over, Qt::LeftButton, {}, QPoint(10, 220));
        QTRY_COMPARE(loads(), 4);
        // A short drag asks nothing.
        QTRY_VERIFY(!screen->figures().loading());
        QTest::mousePress(over, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(over, QPoint(10, 40));
        QTest::mouseRelease(over, Qt::LeftButton, {}, QPoint(10, 40));
        QTest::qWait(50);
        QCOMPARE(loads(), 4);
    }

    void pullNeedsTheTop()
    {
        serveFigures();
        f->server.on("GET", kRecent, Scripted::json(detections(10)));
        f->signIn();
        // Low enough that ten activity rows don't fit, which gives the scroll bar a range.
        DashboardScreen *screen = open(QSize(960, 420)); // the page scrolls
        QTRY_VERIFY(!screen->figures().loading());
        // The page scrolls once the activity rows are laid out (queued).
        QTRY_COMPARE(screen->findChildren<QWidget *>("activityRow").size(), 10);
        QScrollBar *bar = screen->page()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QWidget *over = screen->page()->viewport();
        // The same 240 units, two notches in one event, that start a refresh at the top. From the
        // bottom they must only scroll.
        QWheelEvent up(QPointF(10, 10), over->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &up);
        QCOMPARE(screen->pullToRefresh()->pull(), 0.0);
        QVERIFY(bar->value() < bar->maximum()); // it scrolled instead
        QTest::qWait(50);
        QCOMPARE(loads(), 1);
    }

    void newestLoadWins()
    {
        // The answers of o1 and o2 differ in all figures: 111 against 222 tags, 1 against 2
        // readers, no rows against two. A mixture of both loads would show.
        f->server.on("GET", kTags, Scripted::json(page(111)).after(400));
        f->server.on("GET", kReaders, Scripted::json(page(1)));
        f->server.on("GET", kRecent, Scripted::json(Json::array()));
        f->server.on("GET", "/organizations/o2/tags/paginated", Scripted::json(page(222)));
        f->server.on("GET", "/organizations/o2/readers/paginated", Scripted::json(page(2, 2)));
        f->server.on("GET", "/organizations/o2/tags/recent-activity", Scripted::json(detections(2)));
        f->signIn();
        DashboardScreen *screen = open();
        // Waits until o1's request has reached the server, so that its answer is really under way
        // when the organisation changes.
        QVERIFY(f->server.waitForRequests(f->server.requests().size() + 1));
        f->selectOrganisation("o2");
        QCOMPARE(tile("orgTile"), "Beta");
        QCOMPARE(f->text("overview"), "Overview of Beta");
        QTRY_COMPARE(tile("tagsTile"), "222");
        // o1's late answer arrives and is dropped.
        QVERIFY(f->server.waitUntilHandled("GET /api/v1/organizations/o1/"));
        QCOMPARE(tile("tagsTile"), "222");
        QCOMPARE(tile("readersTile"), "2");
        QCOMPARE(screen->findChildren<QWidget *>("activityRow").size(), 2);
    }

    // Takes pictures for a person to look at; the images themselves aren't compared. The short
    // waits let a new theme or size be laid out and painted before the grab.
    void looks()
    {
        serveFigures();
        f->signIn();
        DashboardScreen *screen = open(QSize(1190, 840));
        QTRY_VERIFY(!screen->figures().loading());
        QTest::qWait(20);
        grabToPng(screen, "dashboard-wide-dark");
        ThemeController::instance().setMode(ThemeMode::light, false);
        QTest::qWait(20);
        grabToPng(screen, "dashboard-wide-light");
        screen->resize(710, 540);
        QTest::qWait(50);
        grabToPng(screen, "dashboard-narrow-light");
        // Half a second of delay, so that the picture taken 50 ms after F5 catches the loading
        // state.
        f->server.on("GET", kTags, Scripted::json(page(5000)).after(500));
        QTest::keyClick(screen, Qt::Key_F5);
        QTest::qWait(50);
        grabToPng(screen, "dashboard-loading-light");
        // The controller is shared by the whole process and outlives the fixture, so the light
        // theme has to be undone here.
        ThemeController::instance().setMode(ThemeMode::dark, false);
        f->server.on("GET", kTags, Scripted::json(500, {{"detail", "Database unavailable"}}));
        // The delayed load has to end before the next F5, so that the error view comes from the
        // second request, which gets the 500.
        QTRY_VERIFY(!screen->figures().loading());
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_VERIFY(f->visible("dashboardError"));
        QTest::qWait(20);
        grabToPng(screen, "dashboard-error-dark");
    }
};

// Supplies main() with an application object and runs the private slots as tests. The .moc include
// is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(DashboardScreenTest)
#include "tst_dashboard_screen.moc"
