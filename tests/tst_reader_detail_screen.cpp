// The reader detail screen driven as a user would, against the fake server:
// the attached reader shown without a fetch, the facts, the commands and
// what the "Result" card shows (a large answer cut, copied whole), the
// reboot confirmation, busy buttons, and the edit that reloads; and the
// inventory rendering rules.

#include "screens/readers/reader_detail_screen.h"
#include "screens/readers/reader_form_dialog.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "core/clock.h"
#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/facts_grid.h"
#include "widgets/form_dialog.h"
#include "widgets/text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The path as the fake server is given it. The requests it records carry "/api/v1" in front, so
// the checks on recorded lines add that prefix themselves.
const QByteArray kReader = "/organizations/o1/readers/r1";

// The null MAC address and the empty observed state stand for missing values: facts() must show
// them as dashes, and the null mqtt_last_seen as "Never". The latitude 45.5 has fewer decimals
// than the page shows (45.50000).
Json readerJson(const QString &name = "North gate")
{
    return {{"id", "r1"},           {"name", name},      {"device_model", "FX9600"}, {"desired_state", "INVENTORY"},
            {"observed_state", ""}, {"role", "MONITOR"}, {"mac_address", nullptr},   {"lat", 45.5},
            {"lon", -73.5673},      {"mqtt_last_seen", nullptr}};
}

// Named differently from readerJson()'s default "North gate", so a check on the name tells whether
// the page shows the reader it was handed or one it fetched.
Reader attached() { return Reader::fromJson(readerJson("From the list")); }

// The value texts of the facts grid in its own order. The loop has no count to go by: it ends at
// the first index for which valueLabel() gives null.
QStringList facts(ScreenFixture &f)
{
    QStringList out;
    auto *grid = f.find<ui::FactsGrid>("factsGrid");
    for (int i = 0; grid->valueLabel(i); ++i)
        out << grid->valueLabel(i)->text();
    return out;
}

// Inventory elements with the EPCs that lines() spells out, so an answer made here can be compared
// with the text made there.
Json epcObjects(int n)
{
    // Begun as an array, so that n = 0 gives [] and not null, which the renderer shows
    // differently.
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"epc", numbered("E", i)}, {"rssi", -40}});
    return list;
}

// The EPC lines from "from" up to but not including "to", without a newline at the end: lines(0,
// 3) is "E0\nE1\nE2".
QString lines(int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << "E" + QString::number(i);
    return out.join('\n');
}

} // namespace

// A test sets the server's answers, signs in, opens the screen and then compares what is shown
// with what was requested. Answers may be set again later in a test: the new one for the same
// method and path takes over from the old.
class ReaderDetailTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    // Opens the screen for the id r1. With a reader it shows that one at once; with nullopt it has
    // only the id and must load.
    ReaderDetailScreen *open(std::optional<Reader> reader, QSize size = QSize(1200, 820))
    {
        return f->show(new ReaderDetailScreen("r1", std::move(reader)), size);
    }
    // The click is delivered before this returns, so what the screen does directly in answer to it
    // can be checked on the next line, without waiting.
    void click(const QString &name) { QTest::mouseClick(f->find(name), Qt::LeftButton); }
    QString result()
    {
        return f->visible("resultCard") ? f->find<ui::TextView>("resultText")->shownText() : QStringLiteral("<none>");
    }

private Q_SLOTS:
    // Times are shown in local time, so the zone is fixed before the first fixture exists;
    // otherwise the expected "14:05" would depend on the machine.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init()
    {
        // Runs before every data row too, so recorded requests, the navigator's log and changed
        // answers do not carry over from one row to the next.
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    // Also runs after a failed check, which returns early from the test, so the old fixture is
    // gone before init() builds the next.
    void cleanup() { f.reset(); }

    void theAttachedReaderIsShownWithoutAFetch()
    {
        f->signIn();
        ReaderDetailScreen *screen = open(attached());
        QCOMPARE(f->text("readerName"), "From the list");
        QCOMPARE(f->text("readerModel"), "FX9600");
        QCOMPARE(f->find<ui::StatusBadge>("onlineBadge")->label(), "OFFLINE");
        // The two dashes are the null MAC address and the empty observed state; coordinates are
        // padded to five decimals.
        QCOMPARE(facts(*f), QStringList({"\u2014", "MONITOR", "INVENTORY", "\u2014", "45.50000", "-73.56730", "Never"}));
        QVERIFY(!f->visible("resultCard"));
        // A fetch may be sent only once the event loop runs, so the list of requests means
        // something only after a wait.
        QTest::qWait(100);
        QVERIFY(f->screenRequests().isEmpty());
        // It does not follow the organisation either.
        f->selectOrganisation("o2");
        // The same wait as above, now for a reload that the change of organisation might have
        // started.
        QTest::qWait(50);
        QVERIFY(f->screenRequests().isEmpty());
        grabToPng(screen, "reader-detail-dark");
        click("backButton");
        QCOMPARE(f->navigator.log, QStringList({"go /readers"}));
    }

    void withoutAReaderItLoads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("found") << 200 << "North gate";
        QTest::newRow("unknown id") << 404 << "Reader not found";
    }
    // The screen gets only the id, so it must fetch the reader: the found row ends on the page,
    // the other on the error with its retry button.
    void withoutAReaderItLoads()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        Json seen = readerJson();
        seen["mqtt_last_seen"] = "2025-03-07T13:05:00Z";
        // The reply is held back for 100 ms so that the spinner is there to be seen; an instant
        // one could be over before the first look.
        f->server.on("GET", kReader,
                     Scripted::json(status, status == 200 ? seen : Json{{"detail", "Reader not found"}}).after(100));
        f->signIn();
        open(std::nullopt);
        QTRY_VERIFY(f->visible("stateSpinner"));
        if (status == 200) {
            QTRY_COMPARE(f->text("readerName"), shown);
            QVERIFY(f->find<ui::ContentStack>("readerDetailBody")->showsContent());
            // 13:05 UTC is 14:05 in Berlin, which is still on winter time (UTC+1) on March 7.
            QCOMPARE(facts(*f).last(), "Mar 7, 2025 14:05");
        } else {
            // The error text is the "detail" of the server's reply, not a wording of the screen's
            // own.
            QTRY_COMPARE(f->text("stateErrorText"), shown);
            QVERIFY(f->visible("stateRetry"));
        }
        // Exactly one request in both rows: a failed load is not tried again until the user asks
        // for it.
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kReader}));
    }

    // The rows fix where the tags are looked for: the answer itself if it is an array, else the
    // first value that is not null among its known keys. If that is no array, the whole answer is
    // shown as indented JSON.
    void renderInventory_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown");
        // The heading counts all 120, but only the first 50 are listed, E0 to E49.
        QTest::newRow("120 under data") << toJsonBytes(Json{{"data", epcObjects(120)}})
                                        << "120 tag(s) found\n\n" + lines(0, 50);
        // A null "data" is passed over and "tags" is used; elements that are plain strings are
        // shown as they are.
        QTest::newRow("data null, tags of strings") << QByteArray(R"({"data":null,"tags":["A","B","C"]})")
                                                    << "3 tag(s) found\n\nA\nB\nC";
        // The EPC may stand under "epcid" or "EPC" as well, and a null "epc" does not stop the
        // search for it.
        QTest::newRow("a bare array, epcid and EPC")
            << QByteArray(R"([{"epcid":"X1"},{"epc":null,"EPC":"X2"}])") << "2 tag(s) found\n\nX1\nX2";
        QTest::newRow("under result") << QByteArray(R"({"result":[7,true,null,2.5]})")
                                      << "4 tag(s) found\n\n7\ntrue\nnull\n2.5";
        // An element without an EPC is written out whole, without quotes. Keys keep the order of
        // the answer: sorted ones would put "ant" before "rssi".
        QTest::newRow("elements without an EPC") << QByteArray(R"([{"rssi":-40,"ant":[1,2]},[1,"a"]])")
                                                 << "2 tag(s) found\n\n{rssi: -40, ant: [1, 2]}\n[1, a]";
        // An object under "data" is not a list of tags, so the whole answer is printed, "data"
        // included, with "b" still before "a".
        QTest::newRow("data an object") << QByteArray(R"({"data":{"b":1,"a":[]}})")
                                        << "{\n  \"data\": {\n    \"b\": 1,\n    \"a\": []\n  }\n}";
        // "data" decides because it is not null, although it is only a string: the array under
        // "tags" is not used as a fallback.
        QTest::newRow("the first not null is no array") << QByteArray(R"({"data":"busy","tags":[1]})")
                                                        << "{\n  \"data\": \"busy\",\n  \"tags\": [\n    1\n  ]\n}";
        // No tags is still an inventory: the count and the blank line stay, with nothing after
        // them.
        QTest::newRow("empty array") << QByteArray("[]") << "0 tag(s) found\n\n";
        QTest::newRow("nothing") << QByteArray("null") << "null";
        // 45.0 must not become 45, and an empty object stays on one line.
        QTest::newRow("a number keeps its fraction") << QByteArray(R"({"count":45.0,"x":{}})")
                                                     << "{\n  \"count\": 45.0,\n  \"x\": {}\n}";
    }
    void renderInventory()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        // A static function of the answer alone, so no screen is opened and no request is made.
        QCOMPARE(ReaderDetailScreen::_renderInventory(parseJson(answer)), shown);
    }

    // "request" is the full line as the server records it, query included; commands() takes the
    // method and the path to answer from it.
    void commands_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("details");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // The wrapper's other keys, "reader_id" and "count", are not shown: the heading counts the
        // elements of "tags".
        QTest::newRow("inventory with details")
            << "inventoryButton" << true << QByteArray("POST /api/v1" + kReader + "/inventory?details=true&timeout=30")
            << QByteArray(R"({"reader_id":"r1","count":2,"tags":[{"epc":"E0"},{"epc":"E1"}]})")
            << "2 tag(s) found\n\nE0\nE1";
        QTest::newRow("inventory without")
            << "inventoryButton" << false << QByteArray("POST /api/v1" + kReader + "/inventory?details=false&timeout=30")
            << QByteArray("[]") << "0 tag(s) found\n\n";
        QTest::newRow("status") << "statusButton" << true << QByteArray("GET /api/v1" + kReader + "/status")
                                << QByteArray(R"({"online":true,"uptime":12})")
                                << "{\n  \"online\": true,\n  \"uptime\": 12\n}";
        // A 200 with no body and no content type is not an error; it reads as null and is shown
        // so.
        QTest::newRow("config, an empty body") << "configButton" << true
                                               << QByteArray("GET /api/v1" + kReader + "/config") << QByteArray()
                                               << "null";
    }
    void commands()
    {
        QFETCH(QString, button);
        QFETCH(bool, details);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        // The 8 skips the space and the seven characters of "/api/v1". For "GET
        // /api/v1/organizations/..." the space is at 3, so the path starts at 11. The query is
        // dropped because answers are set by path alone.
        const QByteArray path = request.mid(request.indexOf(' ') + 8).split('?').first();
        // The 150 ms keep the command running while the checks on the busy state are made, and
        // again after the second click further down.
        f->server.on(request.left(request.indexOf(' ')), path,
                     Scripted::raw(200, body, body.isEmpty() ? QByteArray() : "application/json").after(150));
        f->signIn();
        ReaderDetailScreen *screen = open(attached());
        // The switch starts on, so only the rows without details have to click it.
        if (!details)
            click("detailsSwitch");
        QCOMPARE(screen->details(), details);
        click(button);
        // While it runs: every action and the switch wait; edit and back do not.
        QVERIFY(screen->running());
        QVERIFY(f->find<ui::Button>(button)->isBusy());
        // The clicked button is among the four: it is busy and disabled at once, which keeps a
        // second click from sending the command twice.
        for (const char *other : {"inventoryButton", "statusButton", "configButton", "rebootButton"})
            QVERIFY(!f->find(other)->isEnabled());
        QVERIFY(!f->find("detailsSwitch")->isEnabled());
        QVERIFY(f->find("editButton")->isEnabled());
        QTRY_VERIFY(!screen->running());
        QCOMPARE(result(), shown);
        QVERIFY(f->find("inventoryButton")->isEnabled());
        QVERIFY(!f->find<ui::Button>(button)->isBusy());
        // Checked before the button is clicked again, as that sends a second request.
        QCOMPARE(f->screenRequests(), QList<QByteArray>({request}));
        if (request.startsWith("POST"))
            QCOMPARE(f->server.last().body, "null");
        grabToPng(screen, "reader-detail-result-dark");
        // The next command removes the card while it runs; Dismiss removes it.
        click(button);
        // Read directly after the click, while the reply is still held back: the old result must
        // go when the command starts, not when it ends.
        QCOMPARE(result(), "<none>");
        QTRY_VERIFY(!screen->running());
        QCOMPARE(result(), shown);
        click("dismissButton");
        QCOMPARE(result(), "<none>");
    }

    // The config command runs first so that there is a card to lose: the refused one must leave
    // neither the old result nor a new one.
    void aRefusedCommand()
    {
        f->server.on("GET", kReader + "/status", Scripted::json(403, {{"detail", "Forbidden"}}));
        f->server.on("GET", kReader + "/config", Scripted::json({{"tx_power_dbm", 30.0}}));
        f->signIn();
        ReaderDetailScreen *screen = open(attached());
        click("configButton");
        QTRY_COMPARE(result(), "{\n  \"tx_power_dbm\": 30.0\n}");
        click("statusButton");
        // For a 403 the user sees the fixed permission text, not the server's "Forbidden".
        QTRY_COMPARE(f->snack(), ui::kPermissionText);
        QVERIFY(!screen->running());
        QCOMPARE(result(), "<none>");
        QVERIFY(f->find("statusButton")->isEnabled());
    }

    // An empty "snack" means that no message may appear.
    void reboot_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("confirmed") << true << 200 << "Reboot command sent.";
        QTest::newRow("cancelled") << false << 200 << "";
        QTest::newRow("refused") << true << 403 << ui::kPermissionText;
    }
    void reboot()
    {
        QFETCH(bool, yes);
        QFETCH(int, status);
        QFETCH(QString, snack);
        f->server.on("GET", kReader + "/status", Scripted::json({{"online", true}}));
        // The body says "Forbidden" in the confirmed row as well; with a status of 200 the screen
        // must go by the status and report success.
        f->server.on("POST", kReader + "/reboot", Scripted::json(status, {{"detail", "Forbidden"}}));
        f->signIn();
        ReaderDetailScreen *screen = open(attached());
        // Puts a result on the page first, so that the end of the test can tell whether the reboot
        // touched the card.
        click("statusButton");
        QTRY_COMPARE(result(), "{\n  \"online\": true\n}");
        click("rebootButton");
        QString title, message;
        QVERIFY(f->answerConfirmation(yes, &title, &message));
        QCOMPARE(title, "Reboot reader");
        QCOMPARE(message, QStringLiteral("Send a reboot command to \"From the list\"? It will disconnect briefly."));
        // Two requests are the status command and the reboot. A cancelled one has no second
        // request to wait for.
        if (yes)
            QTRY_COMPARE(f->screenRequests().size(), 2);
        QTRY_COMPARE(f->snack(), snack);
        // The empty message of the cancelled row matches at once, so this wait gives a reboot sent
        // by mistake the time to show up in the count below.
        QTest::qWait(50);
        QCOMPARE(f->screenRequests().size(), yes ? 2 : 1);
        // The "Result" card is left as it was.
        QCOMPARE(result(), "{\n  \"online\": true\n}");
        // Nothing runs any more, a cancelled reboot included: the next
        // command is the one shown running.
        QVERIFY(!screen->runningAction());
        QVERIFY(!f->find<ui::Button>("rebootButton")->isBusy());
        // Answered late this time, so that the running status command can be seen before it ends.
        f->server.on("GET", kReader + "/status", Scripted::json({{"online", false}}).after(150));
        click("statusButton");
        QCOMPARE(screen->runningAction().value_or(QString()), "status");
        QVERIFY(f->find<ui::Button>("statusButton")->isBusy());
        QVERIFY(!f->find<ui::Button>("rebootButton")->isBusy());
        QTRY_VERIFY(!screen->runningAction());
    }

    void aLargeAnswerIsCutAndCopiedWhole_data()
    {
        // Both texts are about a million characters: 1 << 20 is 1,048,576, and three characters
        // repeated 350,000 times are 1,050,000.
        QTest::addColumn<QString>("line");
        QTest::newRow("a status text of 1 MB") << QString(1 << 20, QLatin1Char('s'));
        // Every character a place to break a line: a wrapping label froze
        // for minutes on these.
        QTest::newRow("with zero-width spaces") << QString("ab\u200B").repeated(350'000);
    }
    void aLargeAnswerIsCutAndCopiedWhole()
    {
        QFETCH(QString, line);
        const Json answer = {{"status", line}};
        f->server.on("GET", kReader + "/status", Scripted::json(answer));
        f->signIn();
        open(attached());
        click("statusButton");
        QTRY_VERIFY(f->visible("resultCard"));
        auto *view = f->find<ui::TextView>("resultText");
        // The view keeps the whole text; only shownText() is cut. Copying relies on this.
        QCOMPARE(view->text(), ui::_pretty(answer));
        QVERIFY(view->shownText().startsWith("{\n  \"status\": \"" + line.left(20)));
        // Leaves a margin of one part in 500 above kShownChars, so the cut need not fall on the
        // exact character.
        QVERIFY(view->shownText().size() < ui::TextView::kShownChars + ui::TextView::kShownChars / 500);
        QVERIFY(f->visible("textViewNote"));
        QTest::mouseClick(f->find("copyButton"), Qt::LeftButton);
        // The clipboard must hold the whole answer, although the page shows only its beginning.
        QCOMPARE(QGuiApplication::clipboard()->text(), ui::_pretty(answer));
        QCOMPARE(f->snack(), "Copied to clipboard.");
        // A short answer after it shows whole, without the note.
        f->server.on("GET", kReader + "/status", Scripted::json({{"online", true}}));
        click("statusButton");
        QTRY_COMPARE(result(), "{\n  \"online\": true\n}");
        QVERIFY(!f->visible("textViewNote"));
    }

    void byKeyboardOnly()
    {
        f->server.on("GET", kReader + "/status", Scripted::json({{"online", true}}));
        f->signIn();
        ReaderDetailScreen *screen = open(attached());
        // The application has a focus widget only while one of its windows is active, and the keys
        // below are sent to that widget.
        screen->activateWindow();
        QTRY_VERIFY(screen->isActiveWindow());
        // Presses Tab until the named widget has the focus, and not at all if it has it already.
        // After 20 steps it gives up, so a widget out of reach fails the check instead of looping
        // for ever.
        auto tabTo = [&](const QString &name) {
            for (int i = 0; i < 20; ++i) {
                QWidget *at = QApplication::focusWidget();
                if (at && at->objectName() == name)
                    return true;
                QTest::keyClick(at ? at : screen, Qt::Key_Tab);
            }
            return false;
        };
        // The header, then the panel in reading order, round again.
        f->find("backButton")->setFocus(Qt::TabFocusReason);
        QStringList order;
        // Seven steps from the back button pass the six other stops and end on the back button
        // again, which shows that the ring is closed.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, QStringList({"editButton", "detailsSwitch", "inventoryButton", "statusButton", "configButton",
                                     "rebootButton", "backButton"}));
        QVERIFY(tabTo("statusButton"));
        QCOMPARE(FocusRing::target(), f->find("statusButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(result(), "{\n  \"online\": true\n}");
        QVERIFY(tabTo("copyButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(QGuiApplication::clipboard()->text(), "{\n  \"online\": true\n}");
        // The text itself takes the focus too, between the copy and the dismiss button, so it can
        // be reached without a mouse.
        QVERIFY(tabTo("textViewText"));
        QVERIFY(tabTo("dismissButton"));
        grabToPng(screen, "reader-detail-keyboard-dark");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(result(), "<none>");
    }

    void aSavedEditReloads()
    {
        int loads = 0;
        // The first load succeeds, late enough for the spinner to be seen; later ones fail. The
        // screen was opened with a reader, so load number one is the reload after the first save.
        f->server.on("GET", kReader, [&loads](const RecordedRequest &) {
            return ++loads == 1 ? Scripted::json(readerJson("Renamed")).after(100)
                                : Scripted::json(500, {{"detail", "Database down"}});
        });
        f->server.on("PUT", "/readers/r1", Scripted::json(readerJson("Renamed")));
        f->signIn();
        open(attached());
        // Opens the edit dialog, checks the name it starts with and saves it unchanged. The name
        // shows which reader the dialog was given: the attached one first, the reloaded one the
        // second time.
        auto saveDialog = [this](const QString &name) {
            click("editButton");
            ReaderFormDialog *dialog = nullptr;
            auto visibleDialog = [this, &dialog] {
                // Only a visible dialog counts, as the one from the previous save may still be
                // among the children.
                for (auto *d : f->screen()->findChildren<ReaderFormDialog *>())
                    if (d->isVisible())
                        dialog = d;
                return dialog != nullptr;
            };
            QTRY_VERIFY(visibleDialog());
            QCOMPARE(static_cast<QLineEdit *>(dialog->control("name"))->text(), name);
            QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        };
        saveDialog("From the list");
        QTRY_VERIFY(f->visible("stateSpinner"));
        QTRY_COMPARE(f->text("readerName"), "Renamed");
        // A failed reload replaces the page with the error.
        saveDialog("Renamed");
        QTRY_COMPARE(f->text("stateErrorText"), "Database down");
        // The facts from before the edit must not stay on the page next to the error.
        QVERIFY(!f->find<ui::ContentStack>("readerDetailBody")->showsContent());
    }

    // Makes pictures to be looked at; the only thing checked is that the result card appears.
    void looks()
    {
        Json inventory = {{"data", epcObjects(8)}};
        f->server.on("POST", kReader + "/inventory", Scripted::json(inventory));
        f->signIn();
        Reader r = attached();
        // Filled in so that the pictures show a recent time and a MAC address where the other
        // tests have "Never" and a dash.
        r.mqttLastSeen = clock::now();
        r.macAddress = "00:11:22:33:44:55";
        ReaderDetailScreen *screen = open(r, QSize(1392, 820));
        click("inventoryButton");
        QTRY_VERIFY(f->visible("resultCard"));
        grabToPng(screen, "reader-detail-wide-dark");
        // Waits for the theme change to finish, so that the next picture is wholly in the light
        // theme.
        runSync(f->state()->toggleTheme());
        grabToPng(screen, "reader-detail-wide-light");
        screen->window()->resize(912, 552);
        // Lets the resize be laid out before the picture is taken.
        QApplication::processEvents();
        grabToPng(screen, "reader-detail-narrow-light");
    }
};

QTEST_MAIN(ReaderDetailTest)
#include "tst_reader_detail_screen.moc"
