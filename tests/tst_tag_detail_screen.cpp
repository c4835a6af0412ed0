// The tag detail screen driven as a user would, against the fake server:
// the attached tag first and fetched again, the header and facts, the
// alerts with their acknowledge, the asset and events cards, the edit
// flow, the readings loads (newest answer wins) and the log beside the
// chart. Dates in Europe/Berlin, which has an offset and summer time.

#include "screens/tags/tag_detail_screen.h"
#include "screens/tags/tag_form_dialog.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The fake server is given these paths bare, while the requests it records carry "/api/v1" in
// front, so expectations read "GET /api/v1" + kTag. The tag and its events sit under the
// organisation; readings and alerts sit under the tag alone, which is what lets a test tell the
// two groups apart by prefix.
const QByteArray kTag = "/organizations/o1/tags/t1";
const QByteArray kReadings = "/tags/t1/readings";
const QByteArray kAlerts = "/tags/t1/alerts";
const QByteArray kAck = "/tags/t1/alerts/acknowledge";
const QByteArray kEvents = "/organizations/o1/tags/t1/events";

// A full tag with the overrides laid over it key by key. An override of "-" removes the key, so
// the client meets a field that is absent rather than null; any other value, null and "" included,
// replaces the default. A field can therefore not be served as the plain text "-".
Json tagJson(Json overrides = Json::object())
{
    Json tag = {{"id", "t1"},
                {"name", "Vaccine fridge 3"},
                {"epcid", "E280-1160-6000-0209"},
                {"tag_type", "TEMPERATURE"},
                {"state", "ALERT"},
                {"unit", "\u00B0C"},
                {"battery_status", 3012},
                {"min_threshold", 2.0},
                {"max_threshold", 8.0},
                {"reading_count", 5421},
                {"last_seen_at", "2025-03-07T13:05:00Z"},
                {"last_seen_by_reader_name", "Dock door 2"},
                {"chip_type", "EM4325"},
                {"sku", "0950-1100"}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().is_string() && it.value() == "-")
            tag.erase(it.key());
        else
            tag[it.key()] = it.value();
    }
    return tag;
}

// n readings a minute apart from 2025-03-07 12:00 UTC, sent newest first.
Json readingsJson(int n, double last = NAN)
{
    // The start is in UTC, so the timestamps do not shift with the zone the test runs in. Values
    // swing between 3.5 and 6.5, inside the 2.0 to 8.0 thresholds of tagJson, so a reading outside
    // them has to be asked for.
    const QDateTime start(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
    Json list = Json::array();
    // Counting down gives the newest-first order. A given `last` replaces the value of the newest
    // reading alone: readingsJson(20, 8.0) sends 8.0 at 12:19 UTC first, then the sine values for
    // 12:18 down to 12:00. NAN stands for "no such value", and n = 0 gives an empty array.
    for (int i = n - 1; i >= 0; --i) {
        const double v = i == n - 1 && !std::isnan(last) ? last : 5 + 1.5 * std::sin(i / 7.0);
        list.push_back({{"value", v}, {"timestamp", start.addSecs(60 * i).toString(Qt::ISODate).toStdString()}});
    }
    return list;
}

// Fields left out are sent as JSON null, not dropped, unlike the "-" of tagJson. With the defaults
// an alert is open: neither resolved nor acknowledged. Severity is the exception, being "warning"
// unless nullptr is passed for it.
Json alert(const char *id, Json type, Json triggered, Json resolved = nullptr, Json acknowledged = nullptr,
           Json value = nullptr, Json threshold = nullptr, Json severity = "warning")
{
    return {{"id", id},           {"alert_type", type},   {"triggered_at", triggered},
            {"resolved_at", resolved}, {"acknowledged_at", acknowledged}, {"trigger_value", value},
            {"threshold_value", threshold}, {"severity", severity}};
}

// The paths of the screen's requests, without their queries.
QList<QByteArray> paths(const QList<QByteArray> &lines)
{
    // The method stays in front: "GET /api/v1/tags/t1/readings?skip=0&limit=100" becomes "GET
    // /api/v1/tags/t1/readings". A line without '?' is kept whole, as indexOf then gives -1. Order
    // and repeats are kept too, so a list comparison also catches a request sent twice.
    QList<QByteArray> out;
    for (const QByteArray &l : lines)
        out << l.left(l.indexOf('?') < 0 ? l.size() : l.indexOf('?'));
    return out;
}

} // namespace

// Each test works on a fresh fixture with default answers from init(). It replaces the answers it
// cares about, signs in, opens the screen and waits for the loads, then checks both what is shown
// and which requests were made. Answers for the first load must be set before open(), since that
// starts the load; a handler set later for the same method and path counts from the next request
// on.
class TagDetailScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // The screen gets the id "t1" whether or not a tag is attached, matching the paths served.
    // Without an attached tag it has nothing to draw until the first answer; with one it draws at
    // once and still fetches.
    TagDetailScreen *open(std::optional<Tag> attached = std::nullopt, QSize size = QSize(1200, 800))
    {
        return f->show(new TagDetailScreen(QStringLiteral("t1"), std::move(attached)), size);
    }
    // The tag is waited for first because the other three loads start only after its answer.
    // Before that the chart is empty rather than loading, so checking it first could pass before
    // the readings were even asked for. The alerts and events are judged by their count labels,
    // which read "Loading…" from the start.
    void waitLoaded(TagDetailScreen *screen)
    {
        QTRY_VERIFY(!screen->record().loading());
        QTRY_VERIFY(!screen->chartCard()->loading());
        QTRY_COMPARE(f->text("alertsCount").contains("Loading"), false);
        QTRY_COMPARE(f->text("eventsCount").contains("Loading"), false);
    }
    // Two open alerts, "a" and "b".
    static Json twoAlerts()
    {
        // Newest first already, so the index in this array is also the row on screen: 0 is "a", 1
        // is "b". serveAlertsAcknowledging and the tests count on that. One value is above its
        // threshold, the other below.
        return Json::array({alert("a", "high_temperature", "2025-03-07T13:05:00Z", nullptr, nullptr, 9.6, 8.0),
                            alert("b", "low_temperature", "2025-03-07T12:00:00Z", nullptr, nullptr, 1.2, 2.0)});
    }
    // Serves `alerts` as they are now; an acknowledgement (answered after
    // `delayMs`) marks the one at `acknowledged`.
    void serveAlertsAcknowledging(Json &alerts, size_t acknowledged, int delayMs)
    {
        // Both handlers hold a reference to the caller's array, which must stay alive as long as
        // requests can come in. The GET reads it at the time of each request, so the fetch after
        // an acknowledgement sees the change. The POST marks the alert when it is handled; just
        // its answer is held back by delayMs, leaving time to look at the busy button.
        f->server.on("GET", kAlerts, [&alerts](const RecordedRequest &) { return Scripted::json(alerts); });
        f->server.on("POST", kAck, [&alerts, acknowledged, delayMs](const RecordedRequest &) {
            alerts[acknowledged]["acknowledged_at"] = "2025-03-07T14:00:00Z";
            return Scripted::json({{"acknowledged", 1}}).after(delayMs);
        });
    }
    // The alert rows in the order shown.
    QList<QWidget *> alertRows() const
    {
        // The layout is walked because its item order is the order on screen, while findChildren
        // follows the order of the child objects. Items without a widget, such as spacers, and
        // widgets of another name are passed over.
        QList<QWidget *> rows;
        QLayout *layout = f->find("alertRows")->layout();
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget *w = layout->itemAt(i)->widget(); w && w->objectName() == "alertRow")
                rows << w;
        return rows;
    }
    static QString label(QWidget *in, const char *name)
    {
        auto *l = in->findChild<QLabel *>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Hidden rows are left out, with visibility judged relative to the screen, so a row scrolled
    // out of sight still counts. The text for an empty card joins the same list: a card showing
    // both rows and that text would give one entry too many and fail the comparison.
    QStringList metaRows() const
    {
        QStringList out;
        for (auto *row : f->find("assetRows")->findChildren<QWidget *>("metaRow"))
            if (row->isVisibleTo(f->screen()))
                out << label(row, "metaLabel") + "=" + label(row, "metaValue");
        if (auto *none = f->tryFind<QLabel>("assetEmpty"); none && none->isVisibleTo(f->screen()))
            out << none->text();
        return out;
    }
    // Tiles come as "LABEL=value" in child order, so the expected lists check the order of the
    // tiles as well as their texts.
    QStringList facts() const
    {
        QStringList out;
        for (auto *tile : f->find("factsGrid")->findChildren<QWidget *>("factTile"))
            out << label(tile, "factLabel") + "=" + label(tile, "factValue");
        return out;
    }
    // Column 3 of the log holds the status; row 0 is the newest reading. The text is taken from
    // the model's row description, so it can be read at once after a change without waiting for a
    // repaint.
    QString logStatus(int row) const
    {
        auto *screen = static_cast<TagDetailScreen *>(f->screen());
        return screen->logCard()->table()->recordModel()->rowSpec(row).cells[3].text;
    }

private Q_SLOTS:
    // Set before any test formats a date. The expected texts depend on it: 13:05 UTC on 7 March
    // shows as 14:05, and 08:00 UTC on 1 July as 10:00.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }

    // The defaults make a screen that loads without errors: one tag, 30 readings, no alerts and no
    // events. Nothing is signed in yet, so a test can still change the account or any answer
    // first.
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        f->server.on("GET", kTag, Scripted::json(tagJson()));
        f->server.on("GET", kReadings, Scripted::json(readingsJson(30)));
        f->server.on("GET", kAlerts, Scripted::json(Json::array()));
        f->server.on("GET", kEvents, Scripted::json(Json::array()));
    }
    // Dropped here and not left to the next init(): assigning a new fixture there would build it,
    // server included, while the old one was still alive.
    void cleanup()
    {
        f.reset();
    }

    // ---- the tag ----

    void attachedTagShowsAtOnceThenIsFetchedAgain()
    {
        // The 200 ms delay keeps the server's answer away while the attached tag is checked. The
        // two names differ, so the text on screen tells which of the two tags is being shown.
        f->server.on("GET", kTag, Scripted::json(tagJson({{"name", "From the server"}})).after(200));
        f->signIn();
        Tag attached = Tag::fromJson(tagJson({{"name", "From the list"}}));
        TagDetailScreen *screen = open(attached);
        // Drawn at once from the attached tag; no readings asked for yet.
        QCOMPARE(f->text("tagName"), "From the list");
        QVERIFY(f->find<ui::ContentStack>("tagDetailStack")->showsContent());
        // The chart and log are already empty while the alerts still say they are loading:
        // readings are not counted as loading until they have been asked for.
        QCOMPARE(f->find<ui::TextLabel>("pointCount")->text(), "0 points");
        QVERIFY(f->visible("chartEmpty"));
        QCOMPARE(f->text("logCount"), "0 entries");
        QCOMPARE(f->text("alertsCount"), "Loading\u2026");
        QVERIFY(f->server.waitForRequests(f->server.requests().size() + 1));
        // Exactly one request so far. Had the readings, alerts or events been asked for alongside
        // the tag, they would be in this list.
        QCOMPARE(paths(f->screenRequests()), QList<QByteArray>({"GET /api/v1" + kTag}));
        QTRY_COMPARE(f->text("tagName"), "From the server");
        waitLoaded(screen);
        // Then readings, alerts and events, in that order, once each.
        QCOMPARE(paths(f->screenRequests()),
                 QList<QByteArray>({"GET /api/v1" + kTag, "GET /api/v1" + kReadings, "GET /api/v1" + kAlerts,
                                    "GET /api/v1" + kEvents}));
        // The default range asks for 4096 readings from the start of the list; newestRangeWins
        // relies on the same query to recognise the first load.
        QCOMPARE(f->screenRequests()[1], "GET /api/v1" + kReadings + "?skip=0&limit=4096");
        QCOMPARE(f->text("pointCount"), "30 points");
        // The screen does not follow the organisation.
        f->selectOrganisation("o2");
        // There is nothing to wait for when no request is expected, so a fixed pause gives an
        // unwanted reload time to show up before the count is compared.
        QTest::qWait(100);
        QCOMPARE(f->screenRequests().size(), 4);
        QCOMPARE(f->text("tagName"), "From the server");
    }

    void tagLoadFailures_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("organisation");
        QTest::addColumn<QString>("error");
        // In the third row the fetch cannot be made at all, since the tag's path needs an
        // organisation. That case must end in an error too, even though a tag is attached.
        QTest::newRow("attached, fetch fails") << true << true << "Tag not found";
        QTest::newRow("nothing attached, fetch fails") << false << true << "Tag not found";
        QTest::newRow("no organisation") << true << false << ui::kNoOrganisationText;
    }
    void tagLoadFailures()
    {
        QFETCH(bool, attached);
        QFETCH(bool, organisation);
        QFETCH(QString, error);
        // An account with an empty list of organisations. It must be in place before signIn().
        if (!organisation)
            f->serveAccount({}, Json::array());
        int tagLoads = 0;
        // The first load fails and every later one succeeds, so the retry has something to find.
        // The 100 ms delay keeps the loading state up long enough to be seen in the row with
        // nothing attached.
        f->server.on("GET", kTag, [&tagLoads](const RecordedRequest &) {
            return ++tagLoads == 1 ? Scripted::json(404, {{"detail", "Tag not found"}}).after(100)
                                   : Scripted::json(tagJson());
        });
        f->signIn();
        TagDetailScreen *screen =
            open(attached ? std::optional<Tag>(Tag::fromJson(tagJson({{"name", "Attached"}}))) : std::nullopt);
        auto *stack = f->find<ui::ContentStack>("tagDetailStack");
        if (!attached)
            QCOMPARE(stack->stateView()->shown(), ui::StateView::Shown::loading);
        // The failure replaces the whole page, also one already shown.
        QTRY_COMPARE(stack->stateView()->shown(), ui::StateView::Shown::error);
        QCOMPARE(stack->stateView()->findChild<QLabel *>("stateErrorText")->text(), error);
        // Readings and alerts are the paths under "/tags/"; neither may be asked for when the tag
        // itself could not be loaded.
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1/tags/"), 0);
        if (!organisation) {
            // Without an organisation there is no request of any kind, and the test ends here
            // because a retry would have nothing new to work with.
            QVERIFY(f->screenRequests().isEmpty());
            return;
        }
        QTest::mouseClick(stack->stateView()->findChild<QWidget *>("stateRetry"), Qt::LeftButton);
        QTRY_COMPARE(f->text("tagName"), "Vaccine fridge 3");
        QVERIFY(stack->showsContent());
        waitLoaded(screen);
        // One failed load and one retry. A third would mean the retry started the load twice.
        QCOMPARE(paths(f->screenRequests()).count("GET /api/v1" + kTag), 2);
    }

    void headerAndFacts_data()
    {
        QTest::addColumn<Json>("overrides");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QStringList>("facts");
        // The defaults of tagJson as shown: a battery of 3012 is divided by 1000 and cut to two
        // decimals, 3.01 V, and the time is moved to Berlin, 13:05 UTC to 14:05.
        QTest::newRow("everything set")
            << Json::object() << "ALERT"
            << QStringList{"TYPE=TEMPERATURE", "CHIP=EM4325", "BATTERY=3.01 V", "READINGS=5421",
                           "THRESHOLDS=2.0 \u2026 8.0 \u00B0C", "LAST READER=Dock door 2", "SKU=0950-1100",
                           "LAST SEEN=Mar 7, 2025 14:05"};
        // Each missing field gives a dash, the badge included, but a missing reading count gives
        // 0. With both thresholds gone there is a single dash, not a range made of two.
        QTest::newRow("nothing set")
            << Json{{"tag_type", "-"}, {"chip_type", "-"}, {"battery_status", "-"}, {"reading_count", "-"},
                    {"min_threshold", "-"}, {"max_threshold", "-"}, {"last_seen_by_reader_name", "-"},
                    {"sku", "-"}, {"last_seen_at", "-"}, {"state", "-"}}
            << "\u2014"
            << QStringList{"TYPE=\u2014", "CHIP=\u2014", "BATTERY=\u2014", "READINGS=0", "THRESHOLDS=\u2014",
                           "LAST READER=\u2014", "SKU=\u2014", "LAST SEEN=\u2014"};
        // 2999 checks that the voltage is rounded and not truncated: 2.999 becomes 3.00.
        // Whole-number thresholds still get one decimal.
        QTest::newRow("percent, summer time")
            << Json{{"min_threshold", 20}, {"max_threshold", 80}, {"unit", "%"}, {"last_seen_at", "2025-07-01T08:00:00Z"},
                    {"battery_status", 2999}, {"state", "LOGGING"}}
            << "LOGGING"
            << QStringList{"TYPE=TEMPERATURE", "CHIP=EM4325", "BATTERY=3.00 V", "READINGS=5421",
                           "THRESHOLDS=20.0 \u2026 80.0 %", "LAST READER=Dock door 2", "SKU=0950-1100",
                           "LAST SEEN=Jul 1, 2025 10:00"};
        // With one threshold the range stays and the missing side becomes a short dash. The
        // expected text ends in a space, as the gap before the unit remains when there is no unit.
        QTest::newRow("only a high threshold, no unit")
            << Json{{"min_threshold", "-"}, {"unit", "-"}} << "ALERT"
            << QStringList{"TYPE=TEMPERATURE", "CHIP=EM4325", "BATTERY=3.01 V", "READINGS=5421",
                           "THRESHOLDS=\u2013 \u2026 8.0 ", "LAST READER=Dock door 2", "SKU=0950-1100",
                           "LAST SEEN=Mar 7, 2025 14:05"};
    }
    void headerAndFacts()
    {
        QFETCH(Json, overrides);
        QFETCH(QString, badge);
        QFETCH(QStringList, facts);
        f->server.on("GET", kTag, Scripted::json(tagJson(overrides)));
        f->signIn();
        TagDetailScreen *screen = open();
        // The header and facts come from the tag alone, so the test need not wait for the other
        // loads.
        QTRY_VERIFY(screen->record().hasValue());
        QCOMPARE(f->text("tagName"), "Vaccine fridge 3");
        QCOMPARE(f->text("tagEpc"), "E280-1160-6000-0209");
        QCOMPARE(f->find<ui::StatusBadge>("stateBadge")->label(), badge);
        // The fetched list has the same name as the helper and hides it, hence the this->.
        QCOMPARE(this->facts(), facts);
        // The back button goes to the tag list by path. The fixture's navigator records the move,
        // so no other screen is needed.
        QTest::mouseClick(f->find("backButton"), Qt::LeftButton);
        QCOMPARE(f->navigator.log, QStringList({"go /tags"}));
    }

    void factsGridColumns()
    {
        f->signIn();
        TagDetailScreen *screen = open(std::nullopt, QSize(1100, 800));
        QTRY_VERIFY(screen->record().hasValue());
        auto *grid = f->find<ui::FactsGrid>("factsGrid");
        // Tiles have no useful positions before the first layout; until then their x values would
        // not tell the columns apart.
        QTRY_VERIFY(grid->width() > 0);
        // Tiles of one column share their x, so the number of different x values is the number of
        // columns really laid out.
        QList<int> xs;
        for (auto *tile : grid->findChildren<QWidget *>("factTile"))
            if (!xs.contains(tile->x()))
                xs << tile->x();
        // Checked twice on purpose: against columnsFor, so the layout follows its own rule, and
        // against the plain number 4, so a change to the rule itself is noticed.
        QCOMPARE(xs.size(), ui::FactsGrid::columnsFor(grid->width()));
        QCOMPARE(xs.size(), 4);
    }

    // ---- alerts ----

    void alertsSortedAndShown()
    {
        // Sent as b, c, a, e, d and expected as d, a, c, b, e. Between them the five cover open,
        // resolved and acknowledged alerts, missing dates, a missing type and severity, a value
        // without a threshold, and one alert without any values.
        f->server.on("GET", kAlerts,
                     Scripted::json(Json::array({
                         alert("b", "low_temperature", nullptr, nullptr, nullptr, 5.27),
                         alert("c", "power_loss", "2025-03-06T10:00:00Z", "2025-03-06T16:00:00Z", nullptr, nullptr,
                               nullptr, "critical"),
                         alert("a", "high_temperature", "2025-03-07T13:05:00Z", nullptr, nullptr, 9.6, 8.0, "critical"),
                         alert("e", nullptr, nullptr, "2025-03-05T08:00:00Z", nullptr, nullptr, nullptr, nullptr),
                         alert("d", "high_temperature", "2025-07-01T08:00:00Z", "2025-07-01T09:00:00Z",
                               "2025-07-01T09:30:00Z", 8.9, 8.0),
                     })));
        f->signIn();
        TagDetailScreen *screen = open();
        waitLoaded(screen);
        QCOMPARE(f->text("alertsCount"), "5");
        const QList<QWidget *> rows = alertRows();
        QCOMPARE(rows.size(), 5);
        // The last two fields are object names: the control or mark at the end of the row, and its
        // icon. The two follow different rules. "d" is both resolved and acknowledged and shows
        // the acknowledged mark, while its icon is the resolved one. "b" has no trigger date but
        // is still open, so it keeps its button.
        struct Expected {
            const char *type, *severity, *subtitle, *values, *action, *icon;
        };
        // Newest trigger first; the undated ones last, in the order received.
        const Expected expected[] = {
            {"high_temperature", "warning", "Triggered Jul 1 10:00 \u00B7 resolved Jul 1 11:00 \u00B7 acknowledged Jul 1 11:30",
             "Value 8.9 \u00B7 threshold 8.0", "alertAcknowledged", "alertResolvedIcon"},
            {"high_temperature", "critical", "Triggered Mar 7 14:05", "Value 9.6 \u00B7 threshold 8.0",
             "acknowledgeButton", "alertOpenIcon"},
            {"power_loss", "critical", "Triggered Mar 6 11:00 \u00B7 resolved Mar 6 17:00", "<none>", "alertResolved",
             "alertResolvedIcon"},
            {"low_temperature", "warning", "\u2014", "Value 5.3 \u00B7 threshold \u2014", "acknowledgeButton",
             "alertOpenIcon"},
            {"ALERT", nullptr, "resolved Mar 5 09:00", "<none>", "alertResolved", "alertResolvedIcon"},
        };
        for (int i = 0; i < 5; ++i) {
            const Expected &e = expected[i];
            QCOMPARE(label(rows[i], "alertType"), QString::fromUtf8(e.type));
            auto *severity = rows[i]->findChild<ui::StatusBadge *>("alertSeverity");
            // A null severity means no badge at all: fromUtf8(nullptr) gives an empty string,
            // which equals the QString() used when no badge is found.
            QCOMPARE(severity ? severity->label() : QString(), QString::fromUtf8(e.severity));
            QCOMPARE(label(rows[i], "alertSubtitle"), QString::fromUtf8(e.subtitle));
            QCOMPARE(label(rows[i], "alertValues"), QString::fromUtf8(e.values));
            QVERIFY2(rows[i]->findChild<QWidget *>(e.action), e.action);
            QVERIFY2(rows[i]->findChild<QWidget *>(e.icon), e.icon);
        }
        grabToPng(f->find("alertsCard"), "tag-detail-alerts");
    }

    void acknowledgeNamesTheTagAndRefetches()
    {
        Json alerts = twoAlerts();
        // The second alert is the one marked, so a screen that always took the first row would
        // fail. The 250 ms leave time for the checks on the busy button below.
        serveAlertsAcknowledging(alerts, 1, 250);
        f->signIn();
        TagDetailScreen *screen = open();
        waitLoaded(screen);
        QList<QWidget *> rows = alertRows();
        auto *first = rows[0]->findChild<ui::Button *>("acknowledgeButton");
        auto *second = rows[1]->findChild<ui::Button *>("acknowledgeButton");
        QTest::mouseClick(second, Qt::LeftButton);
        // Only that row's button spins; the other stays usable.
        QVERIFY(second->isBusy());
        QVERIFY(!first->isBusy());
        QVERIFY(first->isEnabled());
        // acknowledging() holds the id of the alert whose request is under way, and nullopt when
        // there is none; the button states follow the same alert.
        QCOMPARE(screen->acknowledging(), "b");
        // The second fetch of the alerts shows that the row's new state comes from the server and
        // is not just painted over the old list.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1" + kAlerts), 2);
        // Takes the first POST the server has seen. If there was none, the empty request returned
        // fails the comparison of its line just below.
        const RecordedRequest ack = [this] {
            for (const RecordedRequest &r : f->server.requests())
                if (r.method == "POST")
                    return r;
            return RecordedRequest{};
        }();
        QCOMPARE(ack.line(), "POST /api/v1" + kAck);
        // The alert's id is not sent: the path names the tag and the body is an empty object.
        QCOMPARE(ack.json(), Json::object());
        QTRY_COMPARE(f->text("alertsCount"), "2");
        // Fetched again because the rows are rebuilt from the new answer; the buttons found
        // earlier belong to the old rows and must not be used any more.
        rows = alertRows();
        QVERIFY(rows[0]->findChild<QWidget *>("acknowledgeButton"));
        QVERIFY(rows[1]->findChild<QWidget *>("alertAcknowledged"));
        QCOMPARE(screen->acknowledging(), std::nullopt);
        QVERIFY(f->snack().isEmpty());
    }

    // Every open alert's button is named "Acknowledge"; a screen reader
    // also hears which alert each one acknowledges.
    void acknowledgeButtonsSayWhichAlert()
    {
        f->server.on("GET", kAlerts, Scripted::json(twoAlerts()));
        f->signIn();
        TagDetailScreen *screen = open();
        waitLoaded(screen);
        QStringList descriptions;
        for (QWidget *row : alertRows()) {
            auto *button = row->findChild<ui::Button *>("acknowledgeButton");
            QVERIFY(button);
            // Asks through Qt's accessibility layer, the way a screen reader does, and not through
            // the button's own text, which is the same in each row.
            QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Acknowledge"));
            descriptions << spoken->text(QAccessible::Description);
        }
        QCOMPARE(descriptions.size(), 2);
        QVERIFY2(descriptions[0].contains(QStringLiteral("high_temperature")) &&
                     descriptions[0].contains(QStringLiteral("Triggered ")),
                 qPrintable(descriptions[0]));
        QVERIFY2(descriptions[1].contains(QStringLiteral("low_temperature")), qPrintable(descriptions[1]));
        // The alert type is the server's, but a reader is given no marks.
        for (const QString &description : descriptions)
            QVERIFY2(!description.contains(QChar(0x2068)) && !description.contains(QChar(0x2069)),
                     qPrintable(description));
    }

    // The acknowledged row is built anew without its button: the keyboard
    // goes on from where the button stood, not from the top of the page.
    void acknowledgeByKeyboardGoesOnFromTheRow_data()
    {
        // The screen acknowledges row "a" in both cases; the key pressed afterwards decides where
        // the focus should land.
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("lands"); // the row ("b") or the name of the control
        QTest::newRow("Tab: the next row's button") << true << "b";
        QTest::newRow("Backtab: the control above the alerts") << false << "maxInput";
    }
    void acknowledgeByKeyboardGoesOnFromTheRow()
    {
        QFETCH(bool, forward);
        QFETCH(QString, lands);
        Json alerts = twoAlerts();
        serveAlertsAcknowledging(alerts, 0, 100);
        f->signIn();
        TagDetailScreen *screen = open();
        waitLoaded(screen);
        // Keyboard focus is given only within an active window. Without this, focusWidget() could
        // stay null and the keys would have no starting point.
        QApplication::setActiveWindow(screen->window());
        QVERIFY(QTest::qWaitForWindowActive(screen->window()));
        auto *button = alertRows()[0]->findChild<ui::Button *>("acknowledgeButton");
        // Focus with the Tab reason and then Space is how a keyboard user presses the button; a
        // mouse click would not test the same path.
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        // value(0) gives null for an empty list, so a moment in which the rows are taken down and
        // not yet rebuilt counts as "not yet" and does not read past the end.
        QTRY_VERIFY(alertRows().value(0) && alertRows()[0]->findChild<QWidget *>("alertAcknowledged"));
        QTRY_COMPARE(screen->acknowledging(), std::nullopt);
        // The old button is gone, yet something must still hold the focus. Which widget that is
        // does not matter; what counts is where the next key leads from there.
        QWidget *held = QApplication::focusWidget();
        QVERIFY(held);
        // Shift+Tab arrives in Qt as Key_Backtab with the Shift modifier, so both are sent
        // together.
        QTest::keyClick(held, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now);
        if (lands == "b")
            QCOMPARE(now, alertRows()[1]->findChild<QWidget *>("acknowledgeButton"));
        else
            QCOMPARE(now->objectName(), lands);
    }

    void acknowledgeFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        // A refusal shows the app's own text for missing permission, while a server error passes
        // on the server's detail. Both rows are answered with the same detail, so the first also
        // checks that it is not shown for a 403.
        QTest::newRow("refused") << 403 << ui::kPermissionText;
        QTest::newRow("server error") << 500 << "Alert service down";
    }
    void acknowledgeFailure()
    {
        QFETCH(int, status);
        QFETCH(QString, snack);
        f->server.on("GET", kAlerts,
                     Scripted::json(Json::array({alert("a", "high_temperature", "2025-03-07T13:05:00Z")})));
        f->server.on("POST", kAck, Scripted::json(status, {{"detail", "Alert service down"}}));
        f->signIn();
        TagDetailScreen *screen = open();
        waitLoaded(screen);
        auto *button = alertRows()[0]->findChild<ui::Button *>("acknowledgeButton");
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(f->snack(), snack);
        // The same button as before is looked at: a failure fetches no new list, so the row is not
        // rebuilt and its button must become usable again for another try.
        QVERIFY(!button->isBusy());
        QVERIFY(button->isEnabled());
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1" + kAlerts), 1);
        QCOMPARE(alertRows().size(), 1);
    }

    void cardFailuresStayInTheirCard()
    {
        // Events fail once and then succeed; alerts fail every time. Retrying one card can thus be
        // told apart from a reload of both.
        int eventLoads = 0;
        f->server.on("GET", kEvents, [&eventLoads](const RecordedRequest &) {
            return ++eventLoads == 1 ? Scripted::json(500, {{"detail", "Events down"}})
                                     : Scripted::json(Json::array({{{"tag_id", "t1"}, {"event", "scan"},
                                                                    {"timestamp", "2025-03-07T13:05:00Z"}}}));
        });
        f->server.on("GET", kAlerts, Scripted::json(500, {{"detail", "Alerts down"}}));
        f->signIn();
        TagDetailScreen *screen = open();
        QTRY_COMPARE(f->find<ui::StateView>("eventsState")->shown(), ui::StateView::Shown::error);
        QTRY_COMPARE(f->find<ui::StateView>("alertsState")->shown(), ui::StateView::Shown::error);
        QCOMPARE(f->find("alertsState")->findChild<QLabel *>("stateErrorText")->text(), "Alerts down");
        QCOMPARE(f->find("eventsState")->findChild<QLabel *>("stateErrorText")->text(), "Events down");
        // Unlike a failed tag load, a failed card leaves the page in place with the tag's header.
        QVERIFY(f->find<ui::ContentStack>("tagDetailStack")->showsContent());
        QCOMPARE(f->text("tagName"), "Vaccine fridge 3");
        QTest::mouseClick(f->find("eventsState")->findChild<QWidget *>("stateRetry"), Qt::LeftButton);
        QTRY_COMPARE(screen->events().size(), 1);
        QVERIFY(f->visible("eventsList"));
        // The retry belongs to the events card alone; had it reloaded the page's other data or
        // cleared its errors, the alerts would not still show theirs.
        QCOMPARE(f->find<ui::StateView>("alertsState")->shown(), ui::StateView::Shown::error);
    }

    // ---- asset and events ----

    void assetRows_data()
    {
        QTest::addColumn<Json>("overrides");
        QTest::addColumn<QStringList>("rows");
        // The SKU is part of the default tag, so even without overrides there is one row. It has
        // to be removed for the card to show its empty text.
        QTest::newRow("none") << Json::object() << QStringList{"SKU=0950-1100"};
        QTest::newRow("nothing at all") << Json{{"sku", "-"}} << QStringList{"No asset metadata recorded."};
        // Present and absent are what count for a row: empty notes still give "NOTES=". Within the
        // location, though, blank parts are skipped, so a zone of two spaces leaves no doubled
        // separator: "B1 · 2 · R 12". The amount gets two decimals, 1299.5 to 1299.50.
        QTest::newRow("all, in order")
            << Json{{"description", "Pharmacy fridge"}, {"category", "Cold chain"}, {"serial_number", "SN-7"},
                    {"location_building", "B1"}, {"location_floor", "2"}, {"location_zone", "  "},
                    {"location_room", "R 12"}, {"assigned_to", "Pharmacy"}, {"acquisition_date", "2024-07-01"},
                    {"asset_value", 1299.5}, {"asset_status", "in_service"}, {"notes", ""}}
            << QStringList{"DESCRIPTION=Pharmacy fridge", "CATEGORY=Cold chain", "SERIAL NUMBER=SN-7",
                           "SKU=0950-1100", "LOCATION=B1 \u00B7 2 \u00B7 R 12", "ASSIGNED TO=Pharmacy",
                           "ACQUIRED=Jul 1, 2024", "ASSET VALUE=1299.50", "ASSET STATUS=in_service", "NOTES="};
        QTest::newRow("floor and a blank zone")
            << Json{{"sku", "-"}, {"location_floor", "2"}, {"location_zone", "  "}} << QStringList{"LOCATION=2"};
    }
    void assetRows()
    {
        QFETCH(Json, overrides);
        QFETCH(QStringList, rows);
        f->server.on("GET", kTag, Scripted::json(tagJson(overrides)));
        f->signIn();
        TagDetailScreen *screen = open();
        QTRY_VERIFY(screen->record().hasValue());
        QTRY_COMPARE(metaRows(), rows);
    }

    void eventsAsReceived()
    {
        // The dates are out of order to show that events, unlike alerts, are not sorted. A
        // position of 0, 0 counts as none and leaves the second line empty, but a single zero is a
        // real coordinate: latitude 0 with longitude 9.5 is shown. Five decimals are kept, so
        // 52.520008 becomes 52.52001. An event without a name gets a dash.
        f->server.on("GET", kEvents,
                     Scripted::json(Json::array({
                         {{"tag_id", "t1"}, {"event", "exit_zone"}, {"lat", 52.520008}, {"lon", 13.404954},
                          {"timestamp", "2025-07-01T08:00:00Z"}},
                         {{"tag_id", "t1"}, {"event", ""}, {"lat", 0}, {"lon", 0}, {"timestamp", "2025-03-07T13:05:00Z"}},
                         {{"tag_id", "t1"}, {"event", "scan"}, {"lat", 0}, {"lon", 9.5}, {"timestamp", "2025-03-08T13:05:00Z"}},
                     })));
        f->signIn();
        TagDetailScreen *screen = open();
        waitLoaded(screen);
        QCOMPARE(f->text("eventsCount"), "3");
        auto *list = f->find<ui::RecordList>("eventsList");
        // The tester checks the model against Qt's rules for item models and reports a breach as a
        // failure of this test.
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList shown;
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const ui::RowSpec look = list->recordModel()->rowSpec(i);
            shown << look.cells[0].text + "|" + look.cells[0].secondary + "|" + look.cells[1].text;
        }
        QCOMPARE(shown, QStringList({"exit_zone|52.52001, 13.40495|Jul 1 10:00", "\u2014||Mar 7 14:05",
                                     "scan|0.00000, 9.50000|Mar 8 14:05"}));
        // An event has no page of its own to open, so its rows must not react as if it had.
        QVERIFY(!list->rowsActivatable());
    }

    // ---- edit ----

    void edit_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("save");
        // Two buttons lead to the same dialog, and each row tries one of them, with one of the two
        // ways out.
        QTest::newRow("header, cancelled") << "editButton" << false;
        QTest::newRow("asset card, saved") << "assetEditButton" << true;
    }
    void edit()
    {
        QFETCH(QString, button);
        QFETCH(bool, save);
        f->signIn();
        TagDetailScreen *screen = open();
        waitLoaded(screen);
        // Changed only after the page has loaded, so the screen still shows the old name while the
        // server already has the new one. If cancelling caused a reload, "Renamed" would appear
        // and give it away.
        f->server.on("GET", kTag, Scripted::json(tagJson({{"name", "Renamed"}})));
        f->server.on("PUT", kTag, Scripted::json(tagJson({{"name", "Renamed"}})));
        const qsizetype before = f->screenRequests().size();
        QTest::mouseClick(f->find(button), Qt::LeftButton);
        TagFormDialog *dialog = nullptr;
        // The search is repeated inside the wait, as the dialog may not exist yet on the first
        // try; the assignment keeps the one found for the steps below.
        QTRY_VERIFY((dialog = screen->findChild<TagFormDialog *>()) && dialog->isVisible());
        // The dialog edits the tag shown.
        QCOMPARE(static_cast<QLineEdit *>(dialog->control("name"))->text(), "Vaccine fridge 3");
        if (save) {
            QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
            QTRY_COMPARE(countLines(f->screenRequests(), "PUT"), 1);
        } else {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        }
        if (!save) {
            // No request is expected here, so a fixed pause stands in for something to wait for.
            QTest::qWait(100);
            QCOMPARE(f->screenRequests().size(), before);
            QCOMPARE(f->text("tagName"), "Vaccine fridge 3");
            return;
        }
        QTRY_COMPARE(f->text("tagName"), "Renamed");
        waitLoaded(screen);
        // Looking only at what came after the click: the save is followed by a complete load in
        // the same order as on opening. The new name is thus fetched again and not simply taken
        // from the answer to the PUT.
        QCOMPARE(paths(f->screenRequests().mid(before)),
                 QList<QByteArray>({"PUT /api/v1" + kTag, "GET /api/v1" + kTag, "GET /api/v1" + kReadings,
                                    "GET /api/v1" + kAlerts, "GET /api/v1" + kEvents}));
    }

    // ---- readings ----

    void newestRangeWins()
    {
        // The first load, with limit 4096, is slow and brings 5 readings; the other range answers
        // at once with 3. The counts differ, so it is plain whose answer is on screen.
        f->server.on("GET", kReadings, [](const RecordedRequest &r) {
            return r.query.contains("limit=4096") ? Scripted::json(readingsJson(5)).after(400)
                                                  : Scripted::json(readingsJson(3));
        });
        f->signIn();
        TagDetailScreen *screen = open();
        // The first request must have reached the server before the range is changed; otherwise
        // there would be no late answer to drop.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1" + kReadings), 1);
        QCOMPARE(f->text("pointCount"), "Loading\u2026");
        QCOMPARE(f->text("logCount"), "Loading\u2026");
        QVERIFY(f->visible("logLoading"));
        QTest::mouseClick(f->find("rangeChip0"), Qt::LeftButton);
        QTRY_COMPARE(f->text("pointCount"), "3 points");
        QCOMPARE(f->text("logCount"), "3 entries");
        // The slower answer of the range left behind arrives and is dropped.
        QVERIFY(f->server.waitUntilHandled("GET /api/v1" + kReadings + "?skip=0&limit=4096"));
        QCOMPARE(f->text("pointCount"), "3 points");
        QCOMPARE(screen->logCard()->paging().end, 3);
        QList<QByteArray> loads;
        for (const QByteArray &l : f->screenRequests())
            if (l.contains(kReadings))
                loads << l;
        // Each range is asked for once: dropping the late answer must not cause another load.
        QCOMPARE(loads,
                 QList<QByteArray>({"GET /api/v1" + kReadings + "?skip=0&limit=4096",
                                    "GET /api/v1" + kReadings + "?skip=0&limit=100"}));
    }

    void logFollowsTheLoads()
    {
        // The three ranges used get different outcomes: 4096 gives 250 readings, 500 fails and
        // 1000 gives 150. The size of the log then shows which load it follows.
        f->server.on("GET", kReadings, [](const RecordedRequest &r) {
            if (r.query.contains("limit=500"))
                return Scripted::json(500, {{"detail", "Readings down"}});
            return Scripted::json(readingsJson(r.query.contains("limit=1000") ? 150 : 250));
        });
        f->signIn();
        TagDetailScreen *screen = open();
        waitLoaded(screen);
        ReadingsLogCard *log = screen->logCard();
        // The log has 100 rows to a page, so 250 readings fill three pages and the last holds 201
        // to 250.
        QTest::mouseClick(f->find("logLastPage"), Qt::LeftButton);
        QCOMPARE(f->text("logShowing"), "Showing 201\u2013250 of 250");
        // A failed load empties the log but keeps the stored page.
        QTest::mouseClick(f->find("rangeChip1"), Qt::LeftButton);
        QTRY_COMPARE(f->text("logCount"), "0 entries");
        QVERIFY(f->visible("logEmpty"));
        QCOMPARE(f->text("pointCount"), "0 points");
        // A failed readings load is shown by the empty log and chart; no message pops up.
        QVERIFY(f->snack().isEmpty());
        // logPage() counts from 0, so the third page is 2, while the label on screen counts from
        // 1.
        QCOMPARE(log->logPage(), 2);
        // A successful one starts again at the first page.
        QTest::mouseClick(f->find("rangeChip2"), Qt::LeftButton);
        // 150 entries make two pages. Had page index 2 been kept, it would lie past the end of the
        // new list.
        QTRY_COMPARE(f->text("logCount"), "150 entries");
        QCOMPARE(f->text("logShowing"), "Showing 1\u2013100 of 150");
        QCOMPARE(f->text("logPageLabel"), "Page 1 / 2");
    }

    void logStatusAndTimeFollowTheChart()
    {
        // The newest reading sits exactly on the high threshold.
        f->server.on("GET", kReadings, Scripted::json(readingsJson(20, 8.0)));
        f->signIn();
        TagDetailScreen *screen = open();
        waitLoaded(screen);
        ui::RecordList *table = screen->logCard()->table();
        QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A threshold is itself still in range: 8.00 against a maximum of 8.0 is not above it.
        QCOMPARE(logStatus(0), "In range");
        QCOMPARE(table->recordModel()->rowSpec(0).cells[2].text, "8.00 \u00B0C");
        // Typing a new limit into the chart's field changes the log's status at once, with no load
        // in between: the same 8.00 is now above 7.5. The log must judge by the chart's limits and
        // not by those of the stored tag.
        QTest::keyClicks(f->find<QLineEdit>("maxInput"), "7.5");
        QCOMPARE(logStatus(0), "Above high");
        QCOMPARE(table->recordModel()->rowSpec(0).cells[3].dot, QColor::fromRgba(0xFFEF4444));
        // 12:19 UTC is 13:19 in Berlin in March.
        QCOMPARE(table->recordModel()->rowSpec(0).cells[1].text, "2025-03-07 13:19:00");
        const chart::Model &before = screen->chartCard()->chartView()->model();
        // The chart runs oldest first and the log newest first, so point 19 of the chart and row 0
        // of the log are the same reading, the one at 12:19 UTC.
        QVERIFY(!before.series.back().tooltip(19).endsWith(" UTC"));
        // The switch sits on the log but applies to the chart's tooltips as well, so the two
        // cannot show different times for one reading.
        QTest::mouseClick(f->find("logUtcChip"), Qt::LeftButton);
        QCOMPARE(table->recordModel()->rowSpec(0).cells[1].text, "2025-03-07 12:19:00 UTC");
        const chart::Model &after = screen->chartCard()->chartView()->model();
        QVERIFY2(after.series.back().tooltip(19).endsWith("12:19:00 UTC"), qPrintable(after.series.back().tooltip(19)));
    }

    // ---- looks ----

    void grabs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        // Each theme at a wide and a narrow size, as the cards are laid out anew when there is
        // less width.
        QTest::newRow("light wide") << false << QSize(1392, 852);
        QTest::newRow("dark wide") << true << QSize(1392, 852);
        QTest::newRow("light narrow") << false << QSize(700, 552);
        QTest::newRow("dark narrow") << true << QSize(700, 552);
    }
    void grabs()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        // A long series with a silent stretch and excursions on both sides.
        const QDateTime start(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
        Json list = Json::array();
        // A reading every two minutes. Leaving out 2501 to 2679 makes a silent stretch of six
        // hours between 2500 and 2680. The base curve stays between 3.58 and 6.42, inside the
        // thresholds, so the excursions below come from the added steps alone.
        for (int i = 0; i < 4096; ++i) {
            if (i > 2500 && i < 2680)
                continue;
            double v = 5 + 1.3 * std::sin(i / 180.0) + 0.12 * std::sin(i * 1.7);
            // Nine readings at the end of each 700 are lifted by 4.2, as high as about 10.6 where
            // the curve peaks. The drops of 4.5 last five readings in each 1100 and land below the
            // low threshold of 2.0, since 6.42 - 4.5 is 1.92.
            if (i % 700 > 690)
                v += 4.2;
            if (i % 1100 > 1094)
                v -= 4.5;
            list.push_back({{"value", v}, {"timestamp", start.addSecs(120 * i).toString(Qt::ISODate).toStdString()}});
        }
        f->server.on("GET", kReadings, Scripted::json(list));
        f->server.on("GET", kTag, Scripted::json(tagJson({{"description", "Pharmacy fridge, dock level"},
                                                          {"location_building", "Dock"}, {"location_floor", "0"}})));
        f->server.on("GET", kAlerts,
                     Scripted::json(Json::array({alert("a", "high_temperature", "2025-03-07T13:05:00Z", nullptr,
                                                       nullptr, 9.6, 8.0, "critical"),
                                                 alert("b", "power_loss", "2025-03-06T10:00:00Z",
                                                       "2025-03-06T16:00:00Z", nullptr, nullptr, nullptr, "critical")})));
        f->server.on("GET", kEvents,
                     Scripted::json(Json::array({{{"tag_id", "t1"}, {"event", "door_open"}, {"lat", 53.54}, {"lon", 9.99},
                                                  {"timestamp", "2025-03-07T13:05:00Z"}},
                                                 {{"tag_id", "t1"}, {"event", "scan"}, {"timestamp", "2025-03-07T12:05:00Z"}}})));
        f->signIn();
        // The theme controller is one object for the whole run, so each row sets its own mode. It
        // is set before the screen is built, which is then drawn in that theme from the start.
        ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light, false);
        TagDetailScreen *screen = open(std::nullopt, size);
        waitLoaded(screen);
        ReadingsCard *card = screen->chartCard();
        // A zoomed window: arm box select and drag across the chart.
        QTest::mouseClick(f->find("boxSelectToggle"), Qt::LeftButton);
        QWidget *chart = card->chartView();
        // The drag runs from the middle of the chart to three quarters of its width, in steps of
        // 20 pixels as a hand would move. The release is sent at the exact end point, which the
        // steps may fall short of.
        const int y = chart->height() / 2;
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(chart->width() / 2, y));
        for (int x = chart->width() / 2; x <= chart->width() * 3 / 4; x += 20)
            QTest::mouseMove(chart, QPoint(x, y));
        QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(chart->width() * 3 / 4, y));
        // A set zoom start shows that the drag was taken as a selection; the pictures would
        // otherwise show the whole series.
        QTRY_VERIFY(card->zoomStart().has_value());
        const QString name = QStringLiteral("tag-detail-%1-%2").arg(dark ? "dark" : "light").arg(size.width());
        auto *page = f->find<QScrollArea>("tagDetailPage");
        // As tall as the cards at this width: no empty space below the log
        // (wrapped texts are not taken at their narrowest).
        QWidget *content = page->widget();
        // Waited for, as the height settles only after the texts have wrapped at the final width.
        // A page shorter than the view is stretched to fill it, hence the larger of the two.
        QTRY_COMPARE(content->height(), std::max(page->viewport()->height(), content->heightForWidth(content->width())));
        const QWidget *log = f->find("readingsLogCard");
        // The log is the last card, so the space under it is what is left of the page. 48 pixels
        // allow for the margin but not for a gap left by a height computed too large.
        QTRY_VERIFY(content->height() - (log->mapTo(content, QPoint()).y() + log->height()) <= 48);
        grabToPng(screen, name);
        grabToPng(page->widget(), name + "-page");
        // The lower cards as the user scrolls to them.
        for (const char *card : {"alertsCard", "readingsLogCard"}) {
            // Scrolls until the card starts 24 pixels below the top edge, as far as the page's
            // length allows: the scroll bar limits the value to its range, so a low card may end
            // up further down.
            page->verticalScrollBar()->setValue(f->find(card)->mapTo(page->widget(), QPoint()).y() - 24);
            QTest::qWait(20);
            grabToPng(screen, name + "-" + card);
        }
    }
};

// The screen is made of widgets, so the test needs a full QApplication. The .moc include after it
// is required because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TagDetailScreenTest)
#include "tst_tag_detail_screen.moc"
