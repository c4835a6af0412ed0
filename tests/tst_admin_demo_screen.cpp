// The demo mode controls driven as a user would, against the fake server: a
// server without the feature, the save's checks and bodies, the actions that
// reload everything (and replace what was typed), the buttons while busy,
// and the statistics and purge rows.

#include "screens/system/admin_demo_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/confirm_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Paths as the routes are scripted, without the "/api/v1" that recorded requests carry;
// demoRequests() removes it so both can be compared.
const QByteArray kDemo = "/admin/demo";
const QByteArray kLog = "/admin/demo/purge-log";

// One settings reply with the values the tests vary as arguments. The defaults 24, 50 and true are
// what the fields and the status card show unless a test says otherwise.
Json settings(int hours = 24, int cap = 50, bool enabled = true)
{
    // The null next purge and the nested statistics are there for the display: a missing time, an
    // odd key with underscores at its ends, an object and a list.
    return {{"enabled", enabled},
            {"purge_interval_hours", hours},
            {"visitor_cap", cap},
            {"last_purge_at", "2025-03-05T10:15:00Z"},
            {"next_purge_at", nullptr},
            {"stats", {{"active_visitors", 3}, {"_purges_total_", 212}, {"by_org", {{"o1", 2}}}, {"top", {1, 2}}}}};
}

} // namespace

// The tests share one pattern: script the settings and the log, sign in, open the screen, wait for
// the first load, then act and compare. That load makes two requests, settings and then log, which
// is why later checks start at mid(2) or count from two. The helpers find widgets by object name,
// so renaming one in the screen breaks them.
class AdminDemoScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    AdminDemoScreen *open(QSize size = QSize(1100, 900)) { return f->show(new AdminDemoScreen, size); }
    void click(const QString &name) { QTest::mouseClick(f->find(name), Qt::LeftButton); }
    QLineEdit *field(const QString &name) { return f->find<QLineEdit>(name); }
    void retype(const QString &name, const QString &text)
    {
        // Clearing first makes an empty text work: keyClicks then sends nothing and the field
        // stays empty.
        field(name)->clear();
        QTest::keyClicks(field(name), text);
    }
    bool enabled(const QString &name) { return f->find(name)->isEnabled(); }
    // Lists the screen's requests in the short form of the constants above, with the query kept.
    QList<QByteArray> demoRequests() const
    {
        QList<QByteArray> out;
        // For "GET /api/v1/admin/demo" the blank is at 3 and the prefix has 7 characters, so
        // mid(11) gives "/admin/demo" and the first 4 characters, "GET ", are put back in front.
        // Searching for the blank makes it work for PUT and POST too.
        for (const QByteArray &l : f->screenRequests())
            out << l.mid(l.indexOf(' ') + 1 + int(strlen("/api/v1"))).prepend(l.left(l.indexOf(' ') + 1));
        return out;
    }
    // Gives the rows of a card as "caption=value", leaving out those hidden within the screen, in
    // the order of the child widgets.
    QStringList rowsOf(const QString &card)
    {
        QStringList out;
        for (auto *row : f->find(card)->findChildren<ui::LabelValueRow *>())
            if (row->isVisibleTo(f->screen()))
                out << row->caption()->text() + "=" + row->value();
        return out;
    }
    // The load covers settings and log, so after this both have been answered and the fields hold
    // the server's values.
    void waitLoaded(AdminDemoScreen *screen) { QTRY_VERIFY(!screen->loadingAll()); }

private Q_SLOTS:
    // The screen shows local times. A fixed zone makes the expected texts independent of the
    // machine, and it is set once, before a screen formats a time.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    void withoutTheFeature()
    {
        // A 404 is read as a server without the feature and not as an error, so the page shows its
        // empty state and offers no retry.
        f->server.on("GET", kDemo, Scripted::json(404, {{"detail", "Not Found"}}));
        f->signIn();
        open();
        QTRY_VERIFY(f->visible("stateEmpty"));
        QCOMPARE(f->text("stateEmpty"), ui::kNotAvailableText);
        QVERIFY(!f->visible("stateRetry"));
        // Leaves time for a request that should not come: without the feature the purge log is not
        // asked for.
        QTest::qWait(100);
        QCOMPARE(demoRequests(), (QList<QByteArray>{"GET /admin/demo"}));
    }

    void aFailureOffersRetryAndAFailingLogIsEmpty()
    {
        f->server.on("GET", kDemo, Scripted::json(403, {{"detail", "Forbidden"}}));
        // Not reached by the first load, which ends at the refused settings. It answers after the
        // retry.
        f->server.on("GET", kLog, Scripted::json(500, {{"detail", "Log down"}}));
        f->signIn();
        auto *screen = open();
        QTRY_VERIFY(f->visible("stateErrorText"));
        QCOMPARE(f->text("stateErrorText"), ui::kPermissionText);
        // Scripted before the retry, so the second attempt at the same path succeeds.
        f->server.on("GET", kDemo, Scripted::json(settings()));
        click("stateRetry");
        waitLoaded(screen);
        QVERIFY(f->find<ui::ContentStack>("demoBody")->showsContent());
        QVERIFY(f->visible("noRuns"));
        QCOMPARE(f->text("noRuns"), "No purge runs recorded yet.");
        // A failing log is not reported. The page shows its content with the line for no runs, as
        // if the log were empty.
        QCOMPARE(f->snack(), QString());
        // The first settings request stands alone, the second is followed by the log: the log is
        // read after settings that loaded.
        QCOMPARE(demoRequests(), (QList<QByteArray>{"GET /admin/demo", "GET /admin/demo", "GET /admin/demo/purge-log?limit=50"}));
    }

    void statusStatsAndPurgeRows()
    {
        Json s = settings();
        // A missing interval has to show as a dash in the card and as an empty field, not as 0.
        s.erase("purge_interval_hours");
        s["enabled"] = "true"; // only exactly true is on
        f->server.on("GET", kDemo, Scripted::json(s));
        // The three runs spell their keys differently: the time comes as purged_at, timestamp or
        // created_at, the number as deleted or records_deleted, the outcome as result or status.
        // The last run has both records_deleted 0 and count 9, and 0 is shown, so a zero is a
        // value and not a gap.
        f->server.on("GET", kLog,
                     Scripted::json(Json::array({{{"purged_at", "2025-03-05T10:15:00Z"}, {"deleted", 12}, {"result", "ok"}},
                                                 {{"timestamp", "2025-03-04T08:00:00Z"}},
                                                 {{"created_at", "2025-03-03T08:00:00Z"}, {"records_deleted", 0},
                                                  {"count", 9}, {"status", "partial"}}})));
        f->signIn();
        auto *screen = open();
        waitLoaded(screen);
        QCOMPARE(f->find<ui::StatusBadge>("enabledBadge")->label(), "DISABLED");
        QVERIFY(f->visible("enableButton"));
        QVERIFY(!f->visible("disableButton"));
        // 10:15 UTC is 11:15 in Berlin, which is one hour ahead in early March. The null next
        // purge becomes a dash.
        QCOMPARE(rowsOf("statusCard"), (QStringList{"Purge interval=\u2014 h", "Visitor cap=50",
                                                    "Last purge=Mar 5, 2025 11:15", "Next purge=\u2014"}));
        QCOMPARE(field("intervalField")->text(), QString());
        QCOMPARE(field("capField")->text(), "50");
        // In the server's order, keys humanised, objects and lists as compact JSON.
        // New rows show on the next turn of the event loop.
        QTRY_COMPARE(rowsOf("statsCard"), (QStringList{"Active visitors=3", "Purges total=212", "By org={\"o1\":2}",
                                                       "Top=[1,2]"}));
        auto *runs = f->find<ui::RecordList>("purgeList");
        QCOMPARE(runs->model()->rowCount(), 3);
        QStringList right;
        // Cell 0 is the time and cell 1 the number with the outcome. The second run has neither of
        // these, so nothing follows its "|".
        for (int i = 0; i < 3; ++i)
            right << runs->recordModel()->rowSpec(i).cells.at(0).text + "|" + runs->recordModel()->rowSpec(i).cells.at(1).text;
        QCOMPARE(right, (QStringList{"Mar 5, 2025 11:15|12 record(s) \u00B7 ok", "Mar 4, 2025 09:00|",
                                     "Mar 3, 2025 09:00|0 record(s) \u00B7 partial"}));
        QVERIFY(!f->visible("noRuns"));
    }

    void noStatsCard_data()
    {
        // The statistics travel as JSON text, so that an empty column can stand for a missing key,
        // which no JSON value could.
        QTest::addColumn<QByteArray>("stats");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("not an object") << QByteArray("[1]");
    }
    void noStatsCard()
    {
        QFETCH(QByteArray, stats);
        Json s = settings();
        // The key is removed first and put back when the row has a value. With the empty column it
        // stays missing.
        s.erase("stats");
        if (!stats.isEmpty())
            s["stats"] = Json::parse(stats.toStdString());
        f->server.on("GET", kDemo, Scripted::json(s));
        f->server.on("GET", kLog, Scripted::json(Json::array()));
        f->signIn();
        auto *screen = open();
        waitLoaded(screen);
        QVERIFY(!f->visible("statsCard"));
        // Shows that the page did load and that just the statistics card is hidden.
        QVERIFY(f->visible("settingsCard"));
    }

    void save_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("cap");
        QTest::addColumn<QByteArray>("body"); // empty: nothing sent
        QTest::addColumn<QString>("snack");
        const QString hours = "Purge interval must be a whole number between 1 and 168 hours.";
        const QString visitors = "Visitor cap must be a non-negative whole number.";
        // 0 and 169 lie just outside the range; 1 and 168 in the rows below are accepted, so both
        // ends are tested from both sides.
        QTest::newRow("0") << "0" << "50" << QByteArray() << hours;
        QTest::newRow("169") << "169" << "50" << QByteArray() << hours;
        QTest::newRow("abc") << "abc" << "50" << QByteArray() << hours;
        // Both fields are wrong here, and the interval's message wins because it is checked first.
        QTest::newRow("12.5 before the cap") << "12.5" << "-1" << QByteArray() << hours;
        QTest::newRow("cap -1") << "24" << "-1" << QByteArray() << visitors;
        // The blanks around 24 are dropped before comparing, so the value equals the stored one.
        QTest::newRow("unchanged") << " 24 " << "50" << QByteArray() << "No changes to save.";
        // An empty field means leave the setting alone. It is neither an error nor a request to
        // clear it.
        QTest::newRow("both empty") << "" << "" << QByteArray() << "No changes to save.";
        // 0 is a valid cap, although it is not a valid interval. The unchanged interval is left
        // out of the body.
        QTest::newRow("only the cap: 0") << "24" << "0" << QByteArray(R"({"visitor_cap":0})") << "Demo settings saved.";
        // Hexadecimal is read as a number: 0xA8 is 10 * 16 + 8 = 168, sent in decimal.
        QTest::newRow("1 and 168 hex") << "1" << "0xA8" << QByteArray(R"({"purge_interval_hours":1,"visitor_cap":168})")
                                       << "Demo settings saved.";
        QTest::newRow("168, cap emptied") << "168" << "" << QByteArray(R"({"purge_interval_hours":168})")
                                          << "Demo settings saved.";
    }
    void save()
    {
        QFETCH(QString, interval);
        QFETCH(QString, cap);
        QFETCH(QByteArray, body);
        QFETCH(QString, snack);
        Json stored = settings();
        stored["purge_interval_hours"] = 24.0; // a number of equal value is the same
        f->server.on("GET", kDemo, Scripted::json(stored));
        f->server.on("GET", kLog, Scripted::json(Json::array()));
        // The reply's 7 and 9 occur in none of the typed rows, so finding them in the fields later
        // proves they came from the reply.
        f->server.on("PUT", kDemo, Scripted::json(settings(7, 9, true)));
        f->signIn();
        auto *screen = open();
        waitLoaded(screen);
        retype("intervalField", interval);
        retype("capField", cap);
        click("saveButton");
        QTRY_COMPARE(f->snack(), snack);
        // Gives a late request time to arrive before the requests are counted.
        QTest::qWait(50);
        if (body.isEmpty()) {
            // The two of the first load, so the refused save sent nothing.
            QCOMPARE(demoRequests().size(), 2);
            QCOMPARE(field("intervalField")->text(), interval); // kept as typed
            return;
        }
        QCOMPARE(demoRequests().last(), "PUT /admin/demo");
        QCOMPARE(f->server.last().body, body);
        // The reply shows, the log is not read again.
        QCOMPARE(field("intervalField")->text(), "7");
        QCOMPARE(field("capField")->text(), "9");
        // Just the first two rows are compared; the purge times are not part of a save.
        QCOMPARE(rowsOf("statusCard").mid(0, 2), (QStringList{"Purge interval=7 h", "Visitor cap=9"}));
        // The first load's two and the PUT.
        QCOMPARE(demoRequests().size(), 3);
    }

    void anActionReloadsAndReplacesWhatWasTyped_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("snack");
        // "on" is the state the server reports. It decides which button shows: the enable button
        // when off, the disable button when on.
        QTest::newRow("enable") << false << "enableButton" << QByteArray("POST /admin/demo/enable") << "Demo mode enabled.";
        QTest::newRow("disable") << true << "disableButton" << QByteArray("POST /admin/demo/disable") << "Demo mode disabled.";
        QTest::newRow("purge") << true << "purgeButton" << QByteArray("POST /admin/demo/purge-now") << "Demo data purged.";
    }
    void anActionReloadsAndReplacesWhatWasTyped()
    {
        QFETCH(bool, on);
        QFETCH(QString, button);
        QFETCH(QByteArray, request);
        QFETCH(QString, snack);
        // The delay keeps the reload running long enough for the busy checks between the message
        // and the end of loading.
        f->server.on("GET", kDemo, Scripted::json(settings(24, 50, on)).after(100));
        f->server.on("GET", kLog, Scripted::json(Json::array()).after(100));
        // mid(5) cuts off "POST " and leaves the path for the route.
        f->server.on("POST", request.mid(5), Scripted::json({{"ok", true}}));
        f->signIn();
        auto *screen = open();
        waitLoaded(screen);
        // Both values are valid but never saved, and they differ from the server's 24 and 50, so
        // the reload visibly replaces them.
        retype("intervalField", "99");
        retype("capField", "7");
        click(button);
        // Purging is the one action of the three that asks first; no request goes out until it is
        // confirmed.
        if (button == "purgeButton") {
            QString title, message;
            QVERIFY(f->answerConfirmation(true, &title, &message));
            QCOMPARE(title, "Purge demo data");
            QCOMPARE(message, "Wipe all demo data now? This permanently removes visitor-created records and cannot be undone.");
        }
        // The message appears once the action is answered, before the reload that follows has
        // ended.
        QTRY_COMPARE(f->snack(), snack);
        // Busy through the reload: the spinner shows, the action stays held.
        QVERIFY(f->visible("stateSpinner"));
        QVERIFY(!screen->busyAction().isEmpty());
        waitLoaded(screen);
        QVERIFY(screen->busyAction().isEmpty());
        // Skips the first load: then comes the action, followed by settings and log again in the
        // same order.
        QCOMPARE(demoRequests().mid(2), (QList<QByteArray>{request, "GET /admin/demo", "GET /admin/demo/purge-log?limit=50"}));
        QCOMPARE(field("intervalField")->text(), "24");
        QCOMPARE(field("capField")->text(), "50");
        QVERIFY(enabled("purgeButton"));
    }

    void purgeAsksAndAFailedActionReloadsNothing()
    {
        f->server.on("GET", kDemo, Scripted::json(settings()));
        f->server.on("GET", kLog, Scripted::json(Json::array()));
        // The other two routes answer normally, so a reload after the failure would succeed and be
        // seen in the request list.
        f->server.on("POST", "/admin/demo/disable", Scripted::json(403, {{"detail", "Forbidden"}}));
        f->signIn();
        auto *screen = open();
        waitLoaded(screen);
        click("purgeButton");
        // Answering no must send nothing; the request list at the end confirms it by holding just
        // the disable request.
        QVERIFY(f->answerConfirmation(false));
        click("disableButton");
        QTRY_COMPARE(f->snack(), ui::kPermissionText);
        // A failed action has to release its hold too, or the buttons would stay disabled.
        QVERIFY(screen->busyAction().isEmpty());
        QVERIFY(enabled("disableButton"));
        QCOMPARE(demoRequests().mid(2), (QList<QByteArray>{"POST /admin/demo/disable"}));
    }

    void buttonsWhileBusy()
    {
        f->server.on("GET", kDemo, Scripted::json(settings()));
        f->server.on("GET", kLog, Scripted::json(Json::array()));
        // The delays set the order: the action is answered after 300 ms, the save after 1000 ms,
        // so there is a stretch in which the action is over and the save still runs.
        f->server.on("POST", "/admin/demo/disable", Scripted::json({{"ok", true}}).after(300));
        f->server.on("PUT", kDemo, Scripted::json(settings(12)).after(1000));
        f->signIn();
        auto *screen = open();
        waitLoaded(screen);
        // An action: the three action buttons wait, "Save" does not.
        click("disableButton");
        // The clicked button shows that it is busy while the other action buttons are just
        // disabled.
        QVERIFY(f->find<ui::Button>("disableButton")->isBusy());
        QVERIFY(!enabled("purgeButton"));
        QVERIFY(enabled("saveButton"));
        // A save meanwhile: "Save" busy too; the action ends first.
        retype("intervalField", "12");
        // Possible because an action does not hold "Save". The reverse is not true: a running save
        // holds the action buttons, as checked further down.
        click("saveButton");
        QVERIFY(f->find<ui::Button>("saveButton")->isBusy());
        QVERIFY(!enabled("saveButton"));
        QTRY_COMPARE(f->snack(), "Demo mode disabled.");
        waitLoaded(screen);
        // The action and the save are tracked separately, so the end of one must not clear the
        // other.
        QVERIFY(screen->busyAction().isEmpty());
        QVERIFY(screen->saving());
        QVERIFY(!enabled("purgeButton")); // still held by the save
        QVERIFY(!enabled("enableButton"));
        // With both finished, the buttons are released.
        QTRY_VERIFY(!screen->saving());
        QVERIFY(enabled("purgeButton"));
        QVERIFY(enabled("saveButton"));
        QVERIFY(!f->find<ui::Button>("saveButton")->isBusy());
    }

    void byKeyboardOnly()
    {
        f->server.on("GET", kDemo, Scripted::json(settings()));
        f->server.on("GET", kLog, Scripted::json(Json::array()));
        f->server.on("PUT", kDemo, Scripted::json(settings(24, 60)));
        f->signIn();
        auto *screen = open();
        waitLoaded(screen);
        // Gives the Tab sequence a known start just before the first control under test.
        f->find("backButton")->setFocus();
        QStringList order;
        // Each Tab goes to the widget that has the focus at that moment, so the names follow the
        // real focus chain. With demo mode on the enable button is hidden and is not a stop.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{"disableButton", "purgeButton", "intervalField", "capField", "saveButton"}));
        // Enter in a field saves.
        retype("capField", "60");
        QTest::keyClick(field("capField"), Qt::Key_Return);
        QTRY_COMPARE(f->snack(), "Demo settings saved.");
        // The interval was not touched, so the body holds the cap alone.
        QCOMPARE(f->server.last().body, QByteArray(R"({"visitor_cap":60})"));
        // "Purge now" by Space asks; Escape answers no.
        f->find("purgeButton")->setFocus();
        QTest::keyClick(f->find("purgeButton"), Qt::Key_Space);
        // The dialog opens after the key press, so it is waited for. The null check comes first,
        // as there may be none yet.
        QTRY_VERIFY(screen->findChild<ui::ConfirmDialog *>() && screen->findChild<ui::ConfirmDialog *>()->isVisible());
        QTest::keyClick(screen->findChild<ui::ConfirmDialog *>(), Qt::Key_Escape);
        // Waits until the dialog is gone from the screen, so that a purge started by its answer
        // would have had its chance.
        QTRY_VERIFY(!screen->findChild<ui::ConfirmDialog *>());
        // The save above was a PUT and does not count; a confirmed purge would have been a POST.
        QCOMPARE(countLines(f->server.lines(), "POST"), 0);
    }

    void writesPictures()
    {
        f->server.on("GET", kDemo, Scripted::json(settings()));
        f->server.on("GET", kLog, Scripted::json(Json::array({{{"purged_at", "2025-03-05T10:15:00Z"}, {"deleted", 12}, {"result", "ok"}},
                                                              {{"purged_at", "2025-03-05T06:15:00Z"}, {"deleted", 0}}})));
        f->signIn();
        for (const bool dark : {false, true}) {
            ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light, false);
            const QString theme = dark ? "dark" : "light";
            // The screen is opened anew for each theme and closed at the end of the round.
            auto *screen = open(QSize(1100, 1000));
            waitLoaded(screen);
            grabToPng(screen, "demo-on-" + theme);
            screen->resize(640, 1000);
            // Lets the layout adapt to the new width before the picture is taken.
            QApplication::processEvents();
            grabToPng(screen, "demo-narrow-" + theme);
            f->close();
        }
        // Taken after the loop, whose last round set the dark theme, hence the name
        // "demo-off-dark".
        f->server.on("GET", kDemo, Scripted::json(settings(4, 10, false)));
        auto *screen = open(QSize(1100, 1000));
        waitLoaded(screen);
        grabToPng(screen, "demo-off-dark");
        f->close();
        // The theme controller is a single shared instance that outlives the fixture, so the light
        // theme is put back for whatever runs later.
        ThemeController::instance().setMode(ThemeMode::light, false);
    }
};

QTEST_MAIN(AdminDemoScreenTest)
#include "tst_admin_demo_screen.moc"
