// The reader command history driven as a user would, against the fake
// server: the reader list with and without an organisation and its load
// rules, the command rows (key fallbacks, status colours, results that open
// under the row), paging by 50, the no-organisation ruling, and pages that
// arrive after another reader was chosen.

#include "screens/system/command_history_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/error_texts.h"
#include "widgets/form_dialog.h"
#include "widgets/list_controls.h"
#include "widgets/text_view.h"

#include <QAbstractItemModelTester>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

// Drives the command history screen through its reader drop-down, its command list and the
// requests the fake server recorded. init() makes a fixture with a default account; showScreen()
// scripts the reader list, signs in and waits for the three readers, and choose() then picks one,
// which asks for the first page of commands. Command routes are therefore scripted before
// choose(). Their handlers tell a first page from a further one by the query's skip value, so one
// route can serve both. Scripted and Json are declared as metatypes so that data rows can carry
// them.
Q_DECLARE_METATYPE(ruvo::test::Scripted)
Q_DECLARE_METATYPE(ruvo::Json)

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Routes are written without the /api/v1 that the recorded request lines carry. The path spells
// "organizations", while the records' own member is organisation_id.
const QByteArray kOrgReaders = "/organizations/o1/readers/paginated";
const QByteArray kAllReaders = "/readers/paginated";

// Three readers for the three label cases: name and model, empty model, empty name. The same
// answer serves both reader routes, and r3 of o2 is expected even when o1 is selected, so the
// screen must show what it gets without filtering by organisation.
Json readers()
{
    return {{"data",
             {{{"id", "r1"}, {"name", "Dock gate 1"}, {"device_model", "FX9600"}, {"organisation_id", "o1"}},
              {{"id", "r2"}, {"name", "Bare"}, {"device_model", ""}, {"organisation_id", "o1"}},
              {{"id", "r3"}, {"name", ""}, {"device_model", "AR"}, {"organisation_id", "o2"}}}},
            {"count", 3}};
}

// n commands numbered from `first`, titled by `prefix`.
Json commands(int n, int first = 0, const char *prefix = "inventory")
{
    // Starts as an array so that n = 0 gives [] and not null. With n = 2 and first = 50 the ids
    // are c50 and c51, which lets a second page continue the numbering of the first.
    Json items = Json::array();
    for (int i = 0; i < n; ++i)
        items.push_back({{"id", numbered("c", first + i)},
                         {"command_type", numbered(prefix, first + i)},
                         {"status", "completed"},
                         {"created_at", "2026-03-05T13:07:09Z"},
                         {"result", nullptr}});
    return items;
}

QByteArray commandsPath(const char *org, const char *reader)
{
    return QByteArray("/organizations/") + org + "/readers/" + reader + "/commands";
}

QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class DebugScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    ui::RecordList *list() const { return f->find<ui::RecordList>("commandList"); }
    ui::ContentStack *area() const { return f->find<ui::ContentStack>("commandsArea"); }
    // Looked up afresh on each call. The cast gives null if the list's footer is some other
    // widget.
    ui::LoadMoreButton *more() const { return qobject_cast<ui::LoadMoreButton *>(list()->footer()); }
    // Command pages asked for, of any reader and organisation.
    int commandRequests() const
    {
        int n = 0;
        // The question mark ties the match to a page request with its query; each matching line
        // adds one. Reader list requests do not contain this text.
        for (const QByteArray &line : f->screenRequests())
            n += line.contains("/commands?");
        return n;
    }

    // Picks a reader as a user does: opens the drop-down, moves to the
    // entry and presses Return.
    void choose(int index)
    {
        auto *box = f->find<ui::Dropdown>("readerDropdown");
        // The entries arrive with the server's answer, so the drop-down may still be hidden or
        // short at first.
        QTRY_VERIFY(box->isVisible() && box->count() > index);
        box->setFocus();
        box->showPopup();
        QAbstractItemView *view = box->view();
        QTRY_VERIFY(view->isVisible());
        // Moves only the highlight in the open popup; the choice is made by Return. QComboBox
        // reports an activation even when the same entry is picked again, which
        // organisationChange() needs to reload a reader already chosen.
        view->setCurrentIndex(view->model()->index(index, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
    }

    void showScreen(bool organisation = true)
    {
        // Replaces the account that init() served, and has to come before signIn() to take effect
        // for this session.
        if (!organisation)
            f->serveAccount({}, Json::array());
        f->server.on("GET", kOrgReaders, Scripted::json(readers()));
        f->server.on("GET", kAllReaders, Scripted::json(readers()));
        f->signIn();
        f->show(new CommandHistoryScreen);
        // Returning only once the readers are listed lets callers choose one, or count requests,
        // without a wait of their own.
        QTRY_COMPARE(f->find<ui::Dropdown>("readerDropdown")->count(), 3);
    }

private Q_SLOTS:
    // Times are shown in local time, so the zone is pinned before any test runs. Berlin is an hour
    // ahead of UTC in March (13:07:09Z shows as 14:07:09) and two in July (08:00 shows as 10:00),
    // so the rows cover both offsets.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    // The readers of the selected organisation, or of all with none; the
    // drop-down's texts; the load rules of the reader list.
    void readerList_data()
    {
        QTest::addColumn<bool>("organisation");
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("picker"); // "content" or the state text
        const QByteArray own = "GET /api/v1/organizations/o1/readers/paginated?skip=0&limit=200";
        const QByteArray all = "GET /api/v1/readers/paginated?skip=0&limit=200";
        QTest::newRow("organisation") << true << Scripted::json(readers()) << own << "content";
        QTest::newRow("none: all organisations") << false << Scripted::json(readers()) << all << "content";
        // A bare array is accepted as a list just like an object with a "data" member, and an
        // empty one is an answer, not an error.
        QTest::newRow("empty") << true << Scripted::json(Json::array()) << own << "No readers";
        // A 403 and a 404 get fixed texts in place of the server's detail, while a 500 shows its
        // detail.
        QTest::newRow("403") << true << Scripted::json(403, {{"detail", "Forbidden"}}) << own
                             << ui::kPermissionText;
        QTest::newRow("404") << false << Scripted::json(404, {{"detail", "Not Found"}}) << all
                             << ui::kNotAvailableText;
        QTest::newRow("500") << true << Scripted::json(500, {{"detail", "Database down"}}) << own
                             << "Database down";
        QTest::newRow("not a list") << true << Scripted::json({{"data", "x"}}) << own
                                    << "The server sent a \"data\" member that is not a list";
    }
    void readerList()
    {
        QFETCH(bool, organisation);
        QFETCH(Scripted, answer);
        QFETCH(QByteArray, request);
        QFETCH(QString, picker);
        if (!organisation)
            f->serveAccount({}, Json::array());
        f->server.on("GET", organisation ? kOrgReaders : kAllReaders, answer);
        f->signIn();
        f->show(new CommandHistoryScreen);
        auto *body = f->find<ui::ContentStack>("readerPicker");
        QTRY_COMPARE(shownState(body), picker);
        // Comparing the whole list also proves that no command request goes out before a reader is
        // chosen.
        QCOMPARE(f->screenRequests(), QList<QByteArray>{request});
        QCOMPARE(shownState(area()), QStringLiteral("Select a reader to view its commands"));
        auto *box = f->find<ui::Dropdown>("readerDropdown");
        if (picker == QLatin1String("content")) {
            // An empty model still leaves its brackets, as in "Bare ()". An empty name falls back
            // to the id alone, so r3 loses its model "AR" as well.
            QCOMPARE(items(box), (QStringList{"Dock gate 1 (FX9600)", "Bare ()", "r3"}));
            QCOMPARE(box->currentIndex(), -1); // the hint shows
            QCOMPARE(box->placeholderText(), QStringLiteral("Select a reader"));
            return;
        }
        // An empty list is not a failure, so "Retry" is tried only for the error rows.
        if (picker == QLatin1String("No readers"))
            return;
        // "Retry" asks again, and an answer now fills the drop-down.
        f->server.on("GET", organisation ? kOrgReaders : kAllReaders, Scripted::json(readers()));
        // The good answer was scripted before this click, since the click sends the request.
        QTest::mouseClick(body->stateView()->findChild<QWidget *>(QStringLiteral("stateRetry")), Qt::LeftButton);
        QTRY_COMPARE(shownState(body), QStringLiteral("content"));
        // The first request and the retry are the same line, so the retry starts again from
        // skip=0.
        QCOMPARE(countLines(f->screenRequests(), request), 2);
        QCOMPARE(box->count(), 3);
    }

    // What a command row shows, closed and open, by the keys present.
    void commandRow_data()
    {
        QTest::addColumn<Json>("command");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QRgb>("color"); // 0: the palette's muted text
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("result");
        // These colours are opaque, with alpha FF, so 0 can stand for "muted" without clashing
        // with one of them.
        const QRgb green = 0xFF4ADE80, red = 0xFFF87171, blue = 0xFF60A5FA;
        // command_type wins over command when both are there. A text result is shown as JSON, with
        // its quotes and escapes, so ok "done" becomes "ok \"done\"".
        QTest::newRow("all keys, lower-case status, text result")
            << Json{{"command_type", "inventory"}, {"command", "x"}, {"status", "completed"},
                    {"created_at", "2026-03-05T13:07:09Z"}, {"result", "ok \"done\""}}
            << "inventory" << "COMPLETED" << green << "Mar 5, 2026 14:07:09" << "\"ok \\\"done\\\"\"";
        // With no command_type the title comes from command, and with no created_at the time comes
        // from timestamp. The result keeps the server's key order (sorting would put "ok" first)
        // and 2.0 keeps its fraction.
        QTest::newRow("command only, object result")
            << Json{{"command", "reboot"}, {"status", "Failed"}, {"timestamp", "2026-07-01T08:00:00+00:00"},
                    {"result", {{"tags_seen", 2.0}, {"ok", true}}}}
            << "reboot" << "FAILED" << red << "Jul 1, 2026 10:00:00"
            << "{\n  \"tags_seen\": 2.0,\n  \"ok\": true\n}";
        // A null key counts as missing, and the number 7 becomes the text "7". A time that cannot
        // be parsed is shown as sent.
        QTest::newRow("null title keys fall through to the id")
            << Json{{"command_type", nullptr}, {"command", nullptr}, {"command_id", 7}, {"status", "running"},
                    {"created_at", "yesterday"}}
            << "7" << "RUNNING" << blue << "yesterday" << "No result";
        // The record's own id is not used as a title: with no type, command or command_id the
        // title is the plain word "command". A null result reads "No result".
        QTest::newRow("nothing known")
            << Json{{"id", "c9"}, {"result", nullptr}} << "command" << "UNKNOWN" << QRgb(0) << "\u2014"
            << "No result";
        // An empty array is a result and shows as "[]", unlike null. A timeout shares the red of a
        // failure.
        QTest::newRow("timeout, numeric status")
            << Json{{"command_type", "status"}, {"status", "TIMEOUT"}, {"result", Json::array()}} << "status"
            << "TIMEOUT" << red << "\u2014" << "[]";
        // A status that is a number is turned into text and gets the muted colour.
        QTest::newRow("other status") << Json{{"command_type", "config"}, {"status", 3}} << "config" << "3"
                                      << QRgb(0) << "\u2014" << "No result";
    }
    void commandRow()
    {
        QFETCH(Json, command);
        QFETCH(QString, title);
        QFETCH(QString, badge);
        QFETCH(QRgb, color);
        QFETCH(QString, time);
        QFETCH(QString, result);
        // The second, ordinary command is there to measure how far opening the first row pushes it
        // down.
        f->server.on("GET", commandsPath("o1", "r1"), Scripted::json({command, commands(1).at(0)}));
        showScreen();
        choose(0);
        QTRY_COMPARE(list()->model()->rowCount(), 2);
        // Lives until the test function ends, so it also checks the model's signals and indexes
        // while the row opens and closes.
        QAbstractItemModelTester tester(list()->model());
        const ui::RowSpec row = list()->recordModel()->rowSpec(0);
        QCOMPARE(row.cells.at(0).text, title);
        QCOMPARE(row.cells.at(0).secondary, time);
        QCOMPARE(row.cells.at(0).trailing, badge);
        // A colour of 0 is compared with the palette in use now, not with a fixed value.
        QCOMPARE(row.cells.at(0).trailingBadge->rgba(), color ? color : vc().textMuted.rgba());
        // A tap opens the row to its result; the row below moves down.
        const int below = list()->visualRect(list()->model()->index(1, 0)).top();
        clickItem(list(), 0, list()->visualRect(list()->model()->index(0, 0)).topLeft() + QPoint(200, 20));
        QTRY_VERIFY(list()->isOpen(0));
        auto *box = qobject_cast<ui::TextView *>(list()->detailOf(0));
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), result);
        // At least the result's height, so spacing around the result is allowed.
        QVERIFY(list()->visualRect(list()->model()->index(1, 0)).top() >= below + box->height());
        // The result must start beneath the row's own line and not cover its title.
        QVERIFY(box->geometry().top() >= list()->visualRect(list()->model()->index(0, 0)).top() + list()->rowHeight());
        // Enter on the current row closes it again.
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Return);
        QVERIFY(!list()->isOpen(0));
        // Exact equality: closing leaves no gap behind.
        QCOMPARE(list()->visualRect(list()->model()->index(1, 0)).top(), below);
    }

    // A result shows its numbers as the server wrote them, digits past 64
    // bits included.
    void resultKeepsItsDigits()
    {
        // The reply is given as raw text because a Json value built here would already have lost
        // the digits: 100000000000000000000 is above 2^64, about 1.8e19, and would be held as a
        // rounded double.
        f->server.on("GET", commandsPath("o1", "r1"),
                     Scripted::raw(200,
                                   "[{\"command_type\":\"inventory\",\"status\":\"completed\","
                                   "\"result\":{\"epc_sum\":100000000000000000000,\"f\":2.0}}]",
                                   "application/json"));
        showScreen();
        choose(0);
        QTRY_COMPARE(list()->model()->rowCount(), 1);
        clickItem(list(), 0, list()->visualRect(list()->model()->index(0, 0)).topLeft() + QPoint(200, 20));
        QTRY_VERIFY(list()->isOpen(0));
        auto *box = qobject_cast<ui::TextView *>(list()->detailOf(0));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("{\n  \"epc_sum\": 100000000000000000000,\n  \"f\": 2.0\n}"));
    }

    // Pages of 50: a full page offers "Load more", which skips the records
    // held; a shorter page ends the paging. An open row stays open with its
    // record while a page is appended.
    void paging_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second"); // -1: not offered
        QTest::addColumn<bool>("moreAfter");
        // A second full page cannot be told from a middle one, so "Load more" is offered again; 3
        // records are fewer than 50 and end the paging.
        QTest::newRow("50, then 50 more") << 50 << 50 << true;
        QTest::newRow("50, then 3") << 50 << 3 << false;
        QTest::newRow("49: no more") << 49 << -1 << false;
        QTest::newRow("none") << 0 << -1 << false;
    }
    void paging()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, moreAfter);
        // A first page starts at skip=0; any other skip gets the second page, numbered on from the
        // first. For 50 and 3 that is c50 to c52.
        f->server.on("GET", commandsPath("o1", "r2"), [&](const RecordedRequest &r) {
            return Scripted::json(r.query.startsWith("skip=0&") ? commands(first) : commands(second, first));
        });
        showScreen();
        choose(1);
        // The whole line is compared, so the order of skip and limit is fixed too.
        QTRY_COMPARE(f->server.last().line(), QByteArray("GET /api/v1/organizations/o1/readers/r2/commands?skip=0&limit=50"));
        if (first == 0) {
            QTRY_COMPARE(shownState(area()), QStringLiteral("No commands"));
            return;
        }
        QTRY_COMPARE(list()->model()->rowCount(), first);
        QCOMPARE(shownState(area()), QStringLiteral("content"));
        // Offered only when the first page was full: yes for 50, no for 49.
        QCOMPARE(more()->isVisibleTo(list()), second >= 0);
        if (second < 0)
            return;
        // Opened before the next page is loaded, so the checks at the end can tell whether
        // appending disturbs it.
        list()->setOpen(1, true);
        // The wheel over a short result scrolls the list, not the result.
        QWidget *result = qobject_cast<ui::TextView *>(list()->detailOf(1))->editor()->viewport();
        const QPoint at = result->rect().center();
        // One wheel notch downwards, sent to the inner text widget. "No result" has nothing to
        // scroll, so the event has to pass on to the list.
        QWheelEvent wheel(at, result->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(result, &wheel);
        QVERIFY(list()->verticalScrollBar()->value() > 0);
        QTest::mouseClick(more()->button(), Qt::LeftButton);
        QTRY_COMPARE(list()->model()->rowCount(), first + second);
        // The skip equals the number of rows held, here 50.
        QCOMPARE(f->server.last().line(), QByteArray("GET /api/v1/organizations/o1/readers/r2/commands?skip=50&limit=50"));
        QCOMPARE(commandRequests(), 2);
        QVERIFY(list()->isOpen(1));
        // The index of the first appended row: the open state must not spread to new rows.
        QVERIFY(!list()->isOpen(first));
        QTRY_COMPARE(more()->isVisibleTo(list()), moreAfter);
    }

    // Failures: the first page's replace the list with the text and
    // "Retry"; a further page's go to the snack bar and keep the rows.
    void failures_data()
    {
        QTest::addColumn<bool>("firstPage");
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("first, 403") << true << Scripted::json(403, {{"detail", "Forbidden"}}) << ui::kPermissionText;
        QTest::newRow("first, 404") << true << Scripted::json(404, {{"detail", "Not Found"}}) << ui::kNotAvailableText;
        // The list itself is valid, but its element is the number 1, which cannot be a command.
        QTest::newRow("first, not an object")
            << true << Scripted::json(Json::array({1})) << "The server sent a list element that is not an object";
        QTest::newRow("more, 403") << false << Scripted::json(403, {{"detail", "Forbidden"}}) << ui::kPermissionText;
        // The fixed "not available" text belongs to a first page's 404; for a further page the
        // server's detail is shown.
        QTest::newRow("more, 404 has no text of its own")
            << false << Scripted::json(404, {{"detail", "Reader not found"}}) << "Reader not found";
    }
    void failures()
    {
        QFETCH(bool, firstPage);
        QFETCH(Scripted, answer);
        QFETCH(QString, text);
        // The server keeps a copy of the handler, so the flag is shared through a pointer.
        // Clearing it later changes the answers of the route already installed.
        auto failing = std::make_shared<bool>(true);
        f->server.on("GET", commandsPath("o1", "r1"), [=](const RecordedRequest &r) {
            const bool first = r.query.startsWith("skip=0&");
            // Only the page under test fails. In the "more" rows the first page still succeeds and
            // supplies the 50 rows that must survive.
            if (*failing && first == firstPage)
                return answer;
            return Scripted::json(first ? commands(50) : commands(2, 50));
        });
        showScreen();
        choose(0);
        if (firstPage) {
            QTRY_COMPARE(shownState(area()), text);
            *failing = false;
            // The flag is cleared before the click, so this second request for the first page gets
            // its 50 commands.
            QTest::mouseClick(area()->stateView()->findChild<QWidget *>(QStringLiteral("stateRetry")), Qt::LeftButton);
            QTRY_COMPARE(list()->model()->rowCount(), 50);
            QCOMPARE(shownState(area()), QStringLiteral("content"));
        } else {
            QTRY_COMPARE(list()->model()->rowCount(), 50);
            QTest::mouseClick(more()->button(), Qt::LeftButton);
            QTRY_COMPARE(f->snack(), text);
            QCOMPARE(list()->model()->rowCount(), 50);
            // After a failure the button must be back and no longer loading, or the user could not
            // ask for the page again.
            QTRY_VERIFY(more()->isVisibleTo(list()) && !more()->loading());
            *failing = false;
            QTest::mouseClick(more()->button(), Qt::LeftButton);
            QTRY_COMPARE(list()->model()->rowCount(), 52);
        }
        // A first page takes two requests, the failure and its retry. A further page takes three,
        // with the first page before them.
        QCOMPARE(commandRequests(), firstPage ? 2 : 3);
    }

    // With no organisation the history cannot be asked for: choosing a
    // reader says so, with "Retry", and sends nothing.
    void noOrganisation()
    {
        showScreen(false);
        // This reader's record names o2, yet that must not stand in for the organisation that is
        // not selected.
        choose(2);
        QTRY_COMPARE(shownState(area()), ui::kNoOrganisationText);
        // "Retry" looks at the selection again, finds none and shows the same text at once.
        QTest::mouseClick(area()->stateView()->findChild<QWidget *>(QStringLiteral("stateRetry")), Qt::LeftButton);
        QCOMPARE(shownState(area()), ui::kNoOrganisationText);
        // The reader list is the one request made: neither the choice nor the retry reached the
        // server.
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"GET /api/v1/readers/paginated?skip=0&limit=200"});
    }

    // A page on its way when another reader is chosen belongs to the
    // earlier list: it is dropped when it arrives.
    void lateAnswerDropped_data()
    {
        QTest::addColumn<bool>("firstPage");
        QTest::newRow("first page") << true;
        QTest::newRow("further page") << false;
    }
    void lateAnswerDropped()
    {
        QFETCH(bool, firstPage);
        f->server.on("GET", commandsPath("o1", "r1"), [=](const RecordedRequest &r) {
            const bool first = r.query.startsWith("skip=0&");
            Scripted page = Scripted::json(first ? commands(50, 0, "late") : commands(50, 50, "late"));
            // Only the page under test is held back for 400 ms. In the "further page" row the
            // first page comes at once, so there are rows to extend.
            return first == firstPage ? std::move(page).after(400) : page;
        });
        f->server.on("GET", commandsPath("o1", "r2"), Scripted::json(commands(2, 0, "second")));
        showScreen();
        choose(0);
        if (!firstPage) {
            QTRY_COMPARE(list()->model()->rowCount(), 50);
            QTest::mouseClick(more()->button(), Qt::LeftButton);
        }
        // Waits until the slow request has reached the server; choosing another reader before that
        // would leave no late answer to drop.
        QTRY_COMPARE(commandRequests(), firstPage ? 1 : 2);
        choose(1);
        QTRY_COMPARE(list()->model()->rowCount(), 2);
        // Once the connections are closed the delayed page has either arrived or been given up, so
        // the checks below do not run too early.
        QVERIFY(f->server.waitForAllClosed());
        // Lets the client handle events still queued from those connections; a page wrongly
        // accepted would show up now.
        QCoreApplication::processEvents();
        QCOMPARE(list()->model()->rowCount(), 2);
        // The row count alone could match by chance; the title proves that the rows are the second
        // reader's.
        QCOMPARE(list()->model()->index(0, 0).data().toString(), QStringLiteral("second0"));
        QVERIFY(!more()->isVisibleTo(list()));
    }

    // "Load more" continues in the organisation of the page it extends; a
    // new first page reads the organisation selected then.
    void organisationChange()
    {
        f->server.on("GET", commandsPath("o1", "r1"), [](const RecordedRequest &r) {
            return Scripted::json(r.query.startsWith("skip=0&") ? commands(50) : commands(1, 50));
        });
        // A single command with its own prefix, so one row after the switch can only come from o2.
        f->server.on("GET", commandsPath("o2", "r1"), Scripted::json(commands(1, 0, "beta")));
        showScreen();
        choose(0);
        QTRY_COMPARE(list()->model()->rowCount(), 50);
        // Switched while o1's rows are on show, so the next click extends a list whose
        // organisation is no longer the selected one.
        f->selectOrganisation(QStringLiteral("o2"));
        QTest::mouseClick(more()->button(), Qt::LeftButton);
        QTRY_COMPARE(list()->model()->rowCount(), 51);
        // The request must still name o1; asking o2 for skip=50 would mix two histories in one
        // list.
        QCOMPARE(f->server.last().line(), QByteArray("GET /api/v1/organizations/o1/readers/r1/commands?skip=50&limit=50"));
        // Row 0 is opened so that the reload has an open state to forget.
        list()->setOpen(0, true);
        // The same entry as before: choosing it again must reload, now for o2 and from skip=0.
        choose(0);
        QTRY_COMPARE(list()->model()->rowCount(), 1);
        QCOMPARE(f->server.last().line(), QByteArray("GET /api/v1/organizations/o2/readers/r1/commands?skip=0&limit=50"));
        // A new list opens no row of the old one.
        QVERIFY(!list()->isOpen(0));
        // findChildren() also finds hidden widgets, so the old result must be gone from the
        // viewport, not just out of sight.
        QVERIFY(list()->viewport()->findChildren<ui::TextView *>().isEmpty());
        // The reader list stays as it was loaded.
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1/organizations/o1/readers/paginated"), 1);
        // Changing the organisation does not ask for its readers; the drop-down keeps those of o1.
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1/organizations/o2/readers/paginated"), 0);
    }
};

// Makes a QApplication, which the widgets need, and runs the slots. The .moc is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DebugScreenTest)
#include "tst_command_history_screen.moc"
