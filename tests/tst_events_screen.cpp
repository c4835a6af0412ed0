// The event log driven as a user would, against the fake server: the pager
// and its cap, when the search is sent, the row's subtitle, newest load
// wins, failures and the organisation rule.

#include "screens/tags/events_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/list_controls.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QUrlQuery>
#include <QSignalSpy>
#include <QTest>
#include <limits>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The paths leave out the "/api/v1" that the recorded requests carry, so a test that waits for a
// request by name has to put it back in front, as newestPageWins does.
const QByteArray kEventsA = "/organizations/o1/tags/events/paginated";
const QByteArray kEventsB = "/organizations/o2/tags/events/paginated";

// The number i goes into the tag id and the event name, so a test can tell from one row which
// record it holds. The timestamp is fixed and in UTC, which the check of the row's local time
// relies on.
Json eventJson(int i, Json data = Json::object())
{
    return {{"tag_id", numbered("3f2a9c41-77d0-4f", i)},
            {"event", numbered("Event ", i)},
            {"timestamp", "2026-03-05T13:07:09Z"},
            {"data", std::move(data)}};
}

// A page of n events with the total the server reports.
Json page(int n, qint64 total, int first = 0)
{
    // Made an array from the start, so that a page of no events goes out as [] and not as null.
    Json items = Json::array();
    for (int i = 0; i < n; ++i)
        items.push_back(eventJson(first + i, {{"tag_name", numbered("Fridge ", first + i)}}));
    // The count is whatever the test claims and need not match the items: page(50, 300) is one
    // full page out of six.
    return {{"data", items}, {"count", total}};
}

// Keeps the requests for events of either organisation and cuts each down to what follows its '?'.
// A line without a '?' would come back whole, since indexOf gives -1, and so fail the comparison
// with the expected queries.
QList<QByteArray> queries(const QList<QByteArray> &lines)
{
    QList<QByteArray> out;
    for (const QByteArray &l : lines)
        if (l.contains("/events/paginated"))
            out << l.mid(l.indexOf('?') + 1);
    return out;
}

} // namespace

// Tests that open the screen script their answers and sign in first, because opening it is what
// sends the first request.
class EventsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    EventsScreen *open(QSize size = QSize(1100, 760)) { return f->show(new EventsScreen, size); }
    void click(const QString &name) { QTest::mouseClick(f->find(name), Qt::LeftButton); }
    QLineEdit *search() { return f->find<QLineEdit>("eventSearch"); }

private Q_SLOTS:
    // Fixes the local time zone before any row is formatted, so that the expected times hold on a
    // machine in any zone.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init()
    {
        // Qt Test calls init before every data row too, so no row sees the requests or scripted
        // answers of the one before. The account is served here, ahead of the test body, which may
        // replace it.
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    // "total" is the count the server reports and "rows" the events it actually sends. The page
    // number is the total over 50, rounded up, at least 1 and at most 9999.
    void pager_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<bool>("next");
        QTest::newRow("no events") << qint64(0) << 0 << "0 events" << "Page 1 of 1" << false;
        QTest::newRow("one event") << qint64(1) << 1 << "1 events" << "Page 1 of 1" << false;
        QTest::newRow("50 fill one page") << qint64(50) << 50 << "50 events" << "Page 1 of 1" << false;
        // 101 / 50 leaves one event over, which needs a third page.
        QTest::newRow("101") << qint64(101) << 50 << "101 events" << "Page 1 of 3" << true;
        // This would be 20000 pages; only the page number is capped, the count is shown in full.
        QTest::newRow("a million, capped") << qint64(1'000'000) << 50 << "1000000 events" << "Page 1 of 9999" << true;
        // Counts past a trillion, or below zero, are nonsense: 0 and one page.
        QTest::newRow("a trillion, capped") << qint64(1'000'000'000'000) << 50 << "1000000000000 events"
                                            << "Page 1 of 9999" << true;
        QTest::newRow("past a trillion") << qint64(1'000'000'000'001) << 50 << "0 events" << "Page 1 of 1" << false;
        // The largest qint64 also catches a round-up done by adding 49 first, which would
        // overflow.
        QTest::newRow("2^63 - 1") << std::numeric_limits<qint64>::max() << 50 << "0 events" << "Page 1 of 1" << false;
        // A nonsense total does not hide the events that came with it: three rows are still listed
        // under "0 events".
        QTest::newRow("-5") << qint64(-5) << 3 << "0 events" << "Page 1 of 1" << false;
    }
    void pager()
    {
        QFETCH(qint64, total);
        QFETCH(int, rows);
        QFETCH(QString, count);
        QFETCH(QString, pages);
        QFETCH(bool, next);
        f->server.on("GET", kEventsA, Scripted::json(page(rows, total)));
        f->signIn();
        EventsScreen *screen = open();
        QTRY_VERIFY(screen->events().hasValue());
        QCOMPARE(f->text("eventCount"), count);
        QCOMPARE(f->text("pageText"), pages);
        QVERIFY(!f->find("prevPage")->isEnabled());
        QCOMPARE(f->find("nextPage")->isEnabled(), next);
        auto *list = f->find<ui::RecordList>("eventList");
        // Checks the loaded model for consistency on its own and reports a breach as a failure of
        // this test.
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(list->model()->rowCount(), rows);
        if (rows == 0)
            QCOMPARE(f->text("stateEmpty"), "No events");
        // Exactly one request: showing the total and the pager must not cause another load.
        QCOMPARE(queries(f->screenRequests()), QList<QByteArray>({"skip=0&limit=50"}));
        // Field 3 of "Page 1 of 3", counted from 0, is "3", so the static function is held to the
        // same number as the label.
        QCOMPARE(EventsScreen::pageCount(total), pages.section(' ', 3).toInt());
    }

    void pagesForwardAndBackToTheLast()
    {
        // Answers like a real list of 101 events: skip=100 gives min(50, 1) = 1 event, numbered
        // 100.
        f->server.on("GET", kEventsA, [](const RecordedRequest &r) {
            const int skip = QUrlQuery(QString::fromUtf8(r.query)).queryItemValue("skip").toInt();
            return Scripted::json(page(std::min(50, 101 - skip), 101, skip));
        });
        f->signIn();
        EventsScreen *screen = open();
        QTRY_COMPARE(f->text("pageText"), "Page 1 of 3");
        click("nextPage");
        QTRY_COMPARE(f->text("pageText"), "Page 2 of 3");
        click("nextPage");
        // Compared without waiting: the page number and the buttons follow the click at once,
        // before the page itself has arrived.
        QCOMPARE(f->text("pageText"), "Page 3 of 3");
        QVERIFY(!f->find("nextPage")->isEnabled());
        QTRY_COMPARE(screen->events().get().items.size(), 1);
        QVERIFY(f->find("prevPage")->isEnabled());
        click("prevPage");
        QTRY_COMPARE(screen->events().get().items.size(), 50);
        // Going back asks the server for the second page again; pages already seen are not reused.
        QCOMPARE(queries(f->screenRequests()),
                 QList<QByteArray>({"skip=0&limit=50", "skip=50&limit=50", "skip=100&limit=50", "skip=50&limit=50"}));
        grabToPng(screen, "events-dark");
        runSync(f->state()->toggleTheme());
        grabToPng(screen, "events-light");
        screen->window()->resize(960, 600);
        grabToPng(screen, "events-narrow-light");
    }

    void searchIsSentOnEnterAndByEveryLaterLoad()
    {
        f->server.on("GET", kEventsA, Scripted::json(page(50, 300)));
        f->server.on("GET", kEventsB, Scripted::json(page(2, 2)));
        f->signIn();
        open();
        QTRY_COMPARE(queries(f->screenRequests()).size(), 1);
        // Typing alone sends nothing, yet the next page carries the text.
        QTest::keyClicks(search(), "fridge 2");
        // A fixed wait, because QTRY_COMPARE would pass at once here and miss a request sent a
        // moment after typing.
        QTest::qWait(100);
        QCOMPARE(queries(f->screenRequests()).size(), 1);
        click("nextPage");
        QTRY_COMPARE(queries(f->screenRequests()).size(), 2);
        // Enter goes back to the first page with the text.
        QTest::keyClick(search(), Qt::Key_Return);
        QTRY_COMPARE(queries(f->screenRequests()).size(), 3);
        QTRY_COMPARE(f->text("pageText"), "Page 1 of 6");
        // Cleared without Enter: the next page asks without a search.
        search()->selectAll();
        QTest::keyClick(search(), Qt::Key_Delete);
        click("nextPage");
        QTRY_COMPARE(queries(f->screenRequests()).size(), 4);
        QTest::keyClicks(search(), "EPC");
        // Another organisation: the first page, with the text as it stands.
        f->selectOrganisation("o2");
        QTRY_COMPARE(queries(f->screenRequests()).size(), 5);
        // The request is recorded before its answer is on the screen, so wait for the new total
        // before reading the pager.
        QTRY_COMPARE(f->text("eventCount"), "2 events");
        QCOMPARE(f->text("pageText"), "Page 1 of 1");
        QCOMPARE(search()->text(), "EPC");
        // The blank in the text travels as '+', and an empty search leaves the parameter out
        // altogether instead of sending "search=".
        QCOMPARE(queries(f->screenRequests()),
                 QList<QByteArray>({"skip=0&limit=50", "skip=50&limit=50&search=fridge+2",
                                    "skip=0&limit=50&search=fridge+2", "skip=50&limit=50",
                                    "skip=0&limit=50&search=EPC"}));
    }

    // The first of tag_name, name and epcid that is not null gives the subtitle. Without one it is
    // "Tag " and the first eight characters of the tag id, or the whole id if it is shorter.
    void subtitle_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("tagId");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("tag_name null, name") << QByteArray(R"({"tag_name":null,"name":"Fridge 2"})") << "t"
                                             << "Fridge 2";
        QTest::newRow("no keys, long id") << QByteArray(R"({"other":1})") << "3f2a9c41-77d0" << "Tag 3f2a9c41";
        QTest::newRow("no data, short id") << QByteArray("null") << "ab12" << "Tag ab12";
        QTest::newRow("data not an object") << QByteArray("[1]") << "ab12" << "Tag ab12";
        QTest::newRow("an empty text counts") << QByteArray(R"({"tag_name":"","name":"X"})") << "t" << "";
        QTest::newRow("a number") << QByteArray(R"({"epcid":42})") << "t" << "42";
        QTest::newRow("epcid last") << QByteArray(R"({"epcid":"E-1","name":null})") << "t" << "E-1";
    }
    void subtitle()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, tagId);
        QFETCH(QString, subtitle);
        Json e = {{"tag_id", tagId}, {"event", "moved"}, {"data", parseJson(data)}};
        // Goes through TagEvent::fromJson, so data that is null or no object has to survive the
        // parsing as well. No screen is needed.
        QCOMPARE(EventsScreen::_subtitle(TagEvent::fromJson(e)), subtitle);
    }

    void rowShowsNameSubtitleAndLocalTime()
    {
        f->server.on("GET", kEventsA, Scripted::json({{"data", Json::array({eventJson(1, {{"name", "Fridge 2"}})})},
                                                      {"count", 1}}));
        f->signIn();
        open();
        auto *list = f->find<ui::RecordList>("eventList");
        QTRY_COMPARE(list->model()->rowCount(), 1);
        const ui::RowSpec row = list->recordModel()->rowSpec(0);
        QCOMPARE(row.cells.at(0).text, "Event 1");
        QCOMPARE(row.cells.at(0).secondary, "Fridge 2");
        // 13:07:09 UTC is 14:07:09 in Berlin in March.
        QCOMPARE(row.cells.at(1).text, "Mar 5 14:07:09");
        QVERIFY(row.actions.empty());
        // Rows lead nowhere.
        QSignalSpy activated(list, &ui::RecordList::rowActivated);
        // The click goes to the viewport, which is the widget that receives an item view's mouse
        // events, in the middle of the first row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QCOMPARE(activated.size(), 0);
    }

    void newestPageWins()
    {
        f->server.on("GET", kEventsA, [](const RecordedRequest &r) {
            const int skip = QUrlQuery(QString::fromUtf8(r.query)).queryItemValue("skip").toInt();
            // The second page answers late, the third at once.
            return Scripted::json(page(50, 500, skip)).after(skip == 50 ? 400 : 0);
        });
        f->signIn();
        EventsScreen *screen = open();
        QTRY_COMPARE(f->text("pageText"), "Page 1 of 10");
        // The first load must be over before the clicks, so that only pages two and three are in
        // the race.
        QTRY_VERIFY(!screen->events().loading());
        click("nextPage");
        click("nextPage");
        QCOMPARE(f->text("pageText"), "Page 3 of 10");
        QTRY_VERIFY(!screen->events().loading());
        // Page three starts at skip=100, hence "Event 100"; had the late answer won, this would
        // read "Event 50".
        QCOMPARE(screen->events().get().items.first().event, "Event 100");
        // The second page arrives late and is dropped.
        QVERIFY(f->server.waitUntilHandled("GET /api/v1" + kEventsA));
        QCOMPARE(screen->events().get().items.first().event, "Event 100");
        QCOMPARE(f->text("pageText"), "Page 3 of 10");
    }

    void failureKeepsTheCountAndRetryAsksForThatPage()
    {
        int calls = 0;
        // Only the second call fails: the first load gives the total of 120, and the retry
        // succeeds.
        f->server.on("GET", kEventsA, [&calls](const RecordedRequest &) {
            return ++calls == 2 ? Scripted::json(500, {{"detail", "Database down"}}) : Scripted::json(page(50, 120));
        });
        f->signIn();
        open();
        QTRY_COMPARE(f->text("pageText"), "Page 1 of 3");
        click("nextPage");
        QTRY_COMPARE(f->text("stateErrorText"), "Database down");
        QCOMPARE(f->text("eventCount"), "120 events");
        // The pager stays on the page that failed, which is why the retry below asks for skip=50
        // and not for the first page.
        QCOMPARE(f->text("pageText"), "Page 2 of 3");
        click("stateRetry");
        QTRY_COMPARE(calls, 3);
        QCOMPARE(queries(f->screenRequests()).last(), "skip=50&limit=50");
        // The call is counted before its answer is shown, so the content needs a wait of its own.
        QTRY_VERIFY(f->find<ui::ContentStack>("eventBody")->showsContent());
    }

    void withoutOrganisation()
    {
        // Replaces the account served by init with one that has no organisations.
        f->serveAccount({}, Json::array());
        f->signIn();
        open();
        QTRY_COMPARE(f->text("stateErrorText"), ui::kNoOrganisationText);
        QCOMPARE(f->text("pageText"), "Page 1 of 1");
        QCOMPARE(f->text("eventCount"), "0 events");
        // Meaningful only after the wait for the error text above: by then the screen has made up
        // its mind without asking for events.
        QVERIFY(f->screenRequests().isEmpty());
    }
};

QTEST_MAIN(EventsScreenTest)
#include "tst_events_screen.moc"
