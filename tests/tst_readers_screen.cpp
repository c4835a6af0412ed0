// The reader list driven as a user would, against the fake server: what the
// cards and rows show, the grid's columns, the one selection of both views,
// single and bulk deletes, the load rule (newest wins, pruning, an
// organisation switch ending the selection), opening a reader, the keyboard
// and the hover fade; and the grid view of the kit by mouse and keys.

#include "screens/readers/readers_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "core/clock.h"
#include "theme/app_theme.h"
#include "widgets/form_dialog.h"
#include "widgets/pull_refresh.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The fake server is given these paths without a prefix, while its recorded requests carry
// "/api/v1" in front, so the tests that compare requests add it themselves.
const QByteArray kReadersA = "/organizations/o1/readers/paginated";
const QByteArray kReadersB = "/organizations/o2/readers/paginated";
// The fixed "now" of every test, held in UTC. In Berlin it is 14:05, as 7 March falls before
// summer time (UTC+1).
const QDateTime kNow(QDate(2026, 3, 7), QTime(13, 5, 0), Qt::UTC);

// A reader last heard from `ago` seconds before now (none: never).
Json reader(const QString &id, std::optional<int> ago = 60, Json mac = "00:11:22:33:44:55",
            const QString &role = "INVENTORY")
{
    // A missing `ago` becomes a JSON null and not an absent key. A negative one lies in the
    // future: -420 gives 13:12 UTC. Both states stay "INVENTORY" whatever the age, so the badge
    // the tests expect can only follow from the last seen time.
    return {{"id", id},
            {"name", "Reader " + id},
            {"device_model", "FX9600"},
            {"desired_state", "INVENTORY"},
            {"observed_state", "INVENTORY"},
            {"role", role},
            {"mac_address", std::move(mac)},
            {"lat", 53.55},
            {"lon", 9.99},
            {"mqtt_last_seen", ago ? Json(kNow.addSecs(-*ago).toString(Qt::ISODate)) : Json()}};
}

// Ids count from 1 and rows from 0, so row 2 is "r3". This is the wrapped answer with "data" and
// "count"; other tests send a bare array, and the screen has to read both.
Json readers(int n)
{
    Json list = Json::array();
    for (int i = 1; i <= n; ++i)
        list.push_back(reader("r" + QString::number(i)));
    return {{"data", list}, {"count", n}};
}

} // namespace

// Each test gets a fresh fixture with its own fake server, sign-in and navigator log from init().
// A test first scripts the answers, then signs in and opens the screen, since opening starts the
// first load at once.
class ReadersScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    ReadersScreen *open(QSize size = QSize(1200, 800)) { return f->show(new ReadersScreen, size); }
    void click(const QString &name) { QTest::mouseClick(f->find(name), Qt::LeftButton); }
    ui::RecordGrid *grid() { return f->find<ui::RecordGrid>("recordGrid"); }
    ui::RecordList *table() { return f->find<ui::RecordList>("recordList"); }
    // Without a position the helper picks the spot on the item; singleDelete passes the centre of
    // an action button to hit that instead of the row.
    void clickCard(int row, QPoint at = {}) { clickItem(grid(), row, at); }
    void clickRow(int row, QPoint at = {}) { clickItem(table(), row, at); }
    void tickRow(int row) { clickCheck(table(), row); }
    bool shown(const QString &name) { return f->visible(name); }

private Q_SLOTS:
    // The expected texts are local times, so the zone is pinned before any test formats one.
    // Elsewhere "Mar 7 14:00" would depend on the machine.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init()
    {
        // The clock is set before the fixture exists and, in cleanup(), released only after it is
        // gone, so no screen works out an age from the real time.
        clock::setNowForTesting(kNow.toLocalTime());
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup()
    {
        f.reset();
        clock::setNowForTesting(std::nullopt);
    }

    void cardsAndRowsShowAReader_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QStringList>("cardLines");
        QTest::addColumn<QStringList>("rowCells");
        // The two sides of the five-minute limit: 299 seconds is still online, 300 is not. Both
        // show 14:00, because 13:00:01 and 13:00:00 UTC differ only in the seconds, which are not
        // shown.
        QTest::newRow("seen 4:59 ago")
            << reader("a", 299) << "ONLINE" << QStringList{"00:11:22:33:44:55", "INVENTORY", "Seen Mar 7 14:00"}
            << QStringList{"Reader a", "FX9600", "ONLINE", "00:11:22:33:44:55", "Mar 7 14:00"};
        QTest::newRow("seen 5:00 ago")
            << reader("b", 300) << "OFFLINE" << QStringList{"00:11:22:33:44:55", "INVENTORY", "Seen Mar 7 14:00"}
            << QStringList{"Reader b", "FX9600", "OFFLINE", "00:11:22:33:44:55", "Mar 7 14:00"};
        // A reader whose clock runs ahead has a negative age and counts as online. 13:05 UTC plus
        // 420 seconds is 13:12, shown as 14:12.
        QTest::newRow("clock ahead") << reader("c", -420) << "ONLINE"
                                     << QStringList{"00:11:22:33:44:55", "INVENTORY", "Seen Mar 7 14:12"}
                                     << QStringList{"Reader c", "FX9600", "ONLINE", "00:11:22:33:44:55", "Mar 7 14:12"};
        // A null MAC and an empty role both turn into a dash. The card says "Never seen" where the
        // row, under its own column, says just "Never"; the row has no cell for the role.
        QTest::newRow("never seen, no MAC, no role")
            << reader("d", std::nullopt, nullptr, "") << "OFFLINE" << QStringList{"\u2014", "\u2014", "Never seen"}
            << QStringList{"Reader d", "FX9600", "OFFLINE", "\u2014", "Never"};
    }
    void cardsAndRowsShowAReader()
    {
        QFETCH(Json, json);
        QFETCH(QString, badge);
        QFETCH(QStringList, cardLines);
        QFETCH(QStringList, rowCells);
        f->server.on("GET", kReadersA, Scripted::json(Json::array({json})));
        f->signIn();
        ReadersScreen *screen = open();
        // The load is asynchronous, so the count is polled. Once it has arrived, the checks below
        // can read the models directly.
        QTRY_COMPARE(f->text("listCount"), "1 reader(s)");
        QCOMPARE(screen->view(), ui::ListView::cards);
        QVERIFY(f->find<ui::ContentStack>("listBody")->showsContent());
        const ui::CardSpec card = grid()->recordModel()->cardSpec(0);
        QCOMPARE(card.badge, badge);
        QStringList lines;
        for (const ui::CardLine &l : card.lines)
            lines << l.text;
        QCOMPARE(lines, cardLines);
        QCOMPARE(card.title, rowCells.at(0));
        QCOMPARE(card.subtitle, "FX9600");
        // The action lists are standard containers, hence the size_t: QCOMPARE wants the same type
        // on both sides.
        QCOMPARE(grid()->cardGeometry(0).actions.size(), size_t(2));
        QCOMPARE(grid()->cardGeometry(0).card.height(), ui::RecordGrid::kCardHeight);

        click("listViewButton");
        QCOMPARE(screen->view(), ui::ListView::table);
        QVERIFY(table()->isVisible());
        QVERIFY(!shown("selectButton"));
        const ui::RowSpec row = table()->recordModel()->rowSpec(0);
        QStringList cells;
        for (const ui::Cell &c : row.cells)
            cells << c.text;
        QCOMPARE(cells, rowCells);
        // This is the complete list of the screen's requests, so it also proves that changing to
        // the table reused the loaded records and did not ask again.
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kReadersA + "?skip=0&limit=200"}));
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Widths on either side of a limit: 640 is the first with two columns and 1280 the first
        // with four. 2000 shows that four is the most, and 200 that one column remains however
        // narrow the view is.
        QTest::newRow("639") << 639 << 1;
        QTest::newRow("640") << 640 << 2;
        QTest::newRow("1279") << 1279 << 3;
        QTest::newRow("1280") << 1280 << 4;
        QTest::newRow("2000") << 2000 << 4;
        QTest::newRow("200") << 200 << 1;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        // The row description stays empty because only cards are drawn here. Nine records make at
        // least three rows even at four columns (4, 4 and 1), so the card below the first one
        // exists at every width.
        auto *model = new ui::RecordListModel<Reader>([](const Reader &) { return ui::RowSpec{}; });
        model->setCardDescribe([](const Reader &r) { return ui::CardSpec{.icon = {}, .title = r.name, .subtitle = {}, .badge = {}, .lines = {}, .actions = {}}; });
        QList<Reader> list;
        for (int i = 0; i < 9; ++i)
            list << Reader::fromJson(reader("r" + QString::number(i)));
        model->setRecords(list);
        ui::RecordGrid view(model);
        // The tester checks the model as it stands and listens to it from here on; a broken model
        // rule is reported as a failure of this test.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.resize(width, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The viewport can be narrower than the view, for instance by a scroll bar. The limits are
        // therefore checked with the nominal width, and the columns in use with the width that is
        // really left.
        const int w = view.viewport()->width();
        QCOMPARE(ui::RecordGrid::columnsFor(width), columns);
        QCOMPARE(view.columns(), ui::RecordGrid::columnsFor(w));
        // Cards 184 high, 16 apart across and down, reaching both edges.
        const QRect first = view.cardGeometry(0).card;
        const QRect below = view.cardGeometry(view.columns()).card;
        QCOMPARE(first.height(), 184);
        // QRect's bottom() and right() name the last pixel inside, hence the extra 1: a card from
        // 0 to 183 with the next at 200 gives 200 - 183 - 1 = 16. For the same reason the last
        // column ends at w - 1.
        QCOMPARE(below.top() - first.bottom() - 1, 16);
        QCOMPARE(view.cardGeometry(view.columns() - 1).card.right(), w - 1);
        if (view.columns() > 1)
            QCOMPARE(view.cardGeometry(1).card.left() - first.right() - 1, 16);
        QCOMPARE(view.indexAt(QPoint(10, 184 + 8)), QModelIndex()); // the gap between rows
        // Keys walk the grid: down is one row of cards, past the end stays.
        view.setFocus(Qt::TabFocusReason);
        view.setCurrentIndex(model->index(0));
        QTest::keyClick(&view, Qt::Key_Down);
        // Down adds one full row to the index: from card 0 it lands on card 4 with four columns,
        // and on card 1 with one.
        QCOMPARE(view.currentIndex().row(), view.columns() < 9 ? view.columns() : 0);
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.currentIndex().row(), 8);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.currentIndex().row(), 8);
    }

    // Both views work on one selection. The grid shows check boxes after "Select" is pressed or
    // while something is ticked; the table has its boxes all the time and needs no mode.
    void selectModeAndTheSharedSelection()
    {
        f->server.on("GET", kReadersA, Scripted::json(readers(3)));
        f->signIn();
        ReadersScreen *screen = open();
        QTRY_COMPARE(f->text("listCount"), "3 reader(s)");
        QVERIFY(shown("selectButton"));
        QVERIFY(!shown("bulkDeleteButton"));
        // Select: check boxes on every card, no actions; "Select" stays until a tick.
        click("selectButton");
        QVERIFY(grid()->selectMode());
        QVERIFY(grid()->cardGeometry(0).actions.empty());
        QVERIFY(shown("selectButton"));
        // In select mode a click on a card ticks it instead of opening the reader.
        clickCard(1);
        QCOMPARE(f->text("selectedCount"), "1 selected");
        QVERIFY(shown("bulkDeleteButton"));
        QVERIFY(shown("clearSelectionButton"));
        QVERIFY(!shown("selectButton"));
        grabToPng(screen, "readers-grid-select-dark");
        // Clearing does two things: it drops the ticks and it leaves select mode, which brings the
        // cards' actions back.
        click("clearSelectionButton");
        QVERIFY(!grid()->selectMode());
        QVERIFY(screen->selection().isEmpty());
        QVERIFY(!grid()->cardGeometry(0).actions.empty());

        // Ticks in the table show as ticked cards, the grid selecting.
        click("listViewButton");
        tickRow(0);
        tickRow(2);
        QCOMPARE(screen->selection().ids(), QStringList({"r1", "r3"}));
        // A ticked row is tinted with the accent at 10 %.
        QTRY_COMPARE(table()->rowBackground(0).alpha(), 26);
        QCOMPARE(table()->rowBackground(0).rgb(), QColor::fromRgba(brand::accent).rgb());
        click("cardViewButton");
        // "Select" was not pressed again: the two ticks made in the table are enough to put the
        // grid into select mode.
        QVERIFY(grid()->selectMode());
        QCOMPARE(f->text("selectedCount"), "2 selected");

        // The select-all box: all when one is unticked, none when all are.
        click("listViewButton");
        auto *header = f->find<ui::ListHeader>("listHeader");
        QVERIFY(!header->allChecked());
        QTest::mouseClick(header, Qt::LeftButton, {}, header->checkRect().center());
        QCOMPARE(screen->selection().ids(), QStringList({"r1", "r2", "r3"}));
        QVERIFY(header->allChecked());
        grabToPng(screen, "readers-table-selected-dark");
        // The box is now fully checked, so a second click unticks all three, and with the last
        // tick select mode ends too.
        QTest::mouseClick(header, Qt::LeftButton, {}, header->checkRect().center());
        QVERIFY(screen->selection().isEmpty());
        QVERIFY(!screen->selectMode());
    }

    void openingAReader()
    {
        f->server.on("GET", kReadersA, Scripted::json(readers(3)));
        f->signIn();
        open();
        QTRY_COMPARE(f->text("listCount"), "3 reader(s)");
        clickCard(2);
        QCOMPARE(f->navigator.log, QStringList({"push /readers/r3"}));
        // The navigator is handed the loaded record along with the path, so the page it opens has
        // the reader at hand.
        QCOMPARE(std::get<Reader>(f->navigator.lastAttached).name, "Reader r3");
        // In the table a tap opens, also while readers are ticked.
        click("listViewButton");
        tickRow(0);
        clickRow(1);
        QCOMPARE(f->navigator.log.last(), "push /readers/r2");
        // Keys: Enter on the current card opens it.
        click("cardViewButton");
        grid()->setFocus(Qt::TabFocusReason);
        // r1 is still ticked from the table. Home and Right go to card 1, and Return ticks it
        // there, so the log keeps its two entries, r3 and r2.
        QTest::keyClick(grid(), Qt::Key_Home);
        QTest::keyClick(grid(), Qt::Key_Right);
        QTest::keyClick(grid(), Qt::Key_Return);
        // The grid selects while a reader is ticked: Enter toggles.
        QCOMPARE(f->navigator.log.size(), 2);
        QCOMPARE(grid()->currentIndex().row(), 1);
    }

    void bulkDelete_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QString>("snack");
        // The statuses belong to r1 to r5 in that order, not to the order of the clicks. In the
        // last row r1 answers 404 and r3 403, and the one message shown is the permission text,
        // not a count of failures.
        QTest::newRow("all deleted") << QList<int>{204, 204, 204, 204, 204} << "";
        QTest::newRow("two not found") << QList<int>{204, 404, 204, 404, 204} << "Failed to delete 2 reader(s).";
        QTest::newRow("the permission text wins") << QList<int>{404, 204, 403, 204, 204} << ui::kPermissionText;
    }
    void bulkDelete()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QString, snack);
        f->server.on("GET", kReadersA, Scripted::json(readers(5)));
        // The successful answers are held back a little, so that the busy state can be observed
        // below before the deletes are through.
        for (int i = 0; i < 5; ++i)
            f->server.on("DELETE", "/readers/r" + QByteArray::number(i + 1),
                         statuses[i] == 204 ? Scripted::empty(204).after(30)
                                            : Scripted::json(statuses[i], {{"detail", "Reader not found"}}));
        f->signIn();
        ReadersScreen *screen = open();
        QTRY_COMPARE(f->text("listCount"), "5 reader(s)");
        click("selectButton");
        // The last card is ticked first, to tell the order of ticking from the order of the list:
        // the requests must go out as r5, r1, r2, r3, r4.
        for (int row : {4, 0, 1, 2, 3})
            clickCard(row);
        click("bulkDeleteButton");
        QString title, message;
        QVERIFY(f->answerConfirmation(true, &title, &message));
        QCOMPARE(title, "Delete 5 reader(s)");
        QCOMPARE(message, "Delete the 5 selected reader(s)? This cannot be undone.");
        QTRY_VERIFY(screen->deleting());
        QVERIFY(f->find<ui::Button>("bulkDeleteButton")->isBusy());
        QVERIFY(!f->find("clearSelectionButton")->isEnabled());
        QVERIFY(f->find("createButton")->isEnabled());
        // The second GET is the reload that follows the deletes, so waiting for it means that all
        // five are on record. A refusal does not stop the run: r4 is requested even when r3
        // answers 403.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
        QList<QByteArray> deletes;
        for (const QByteArray &l : f->screenRequests())
            if (l.startsWith("DELETE"))
                deletes << l;
        QCOMPARE(deletes, QList<QByteArray>({"DELETE /api/v1/readers/r5", "DELETE /api/v1/readers/r1",
                                              "DELETE /api/v1/readers/r2", "DELETE /api/v1/readers/r3",
                                              "DELETE /api/v1/readers/r4"}));
        // Busy until the reload it started has landed.
        QTRY_VERIFY(!screen->deleting());
        // The fake server still lists all five readers after the reload, so pruning could not have
        // emptied the selection. The bulk delete clears it itself, also for readers that failed.
        QVERIFY(screen->selection().isEmpty());
        QVERIFY(!screen->selectMode());
        QCOMPARE(f->snack(), snack);
    }

    void singleDelete_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("loads");
        // `loads` counts the GETs including the first one, so 2 means a reload and 1 means none.
        // Only a delete that succeeded reloads the list.
        QTest::newRow("deleted, reloads") << true << 200 << "" << 2;
        QTest::newRow("cancelled") << false << 200 << "" << 1;
        // The server sends "Reader not found" as the detail here as well; for a 403 the screen
        // shows its own permission text instead, while a 404 passes the detail on.
        QTest::newRow("refused") << true << 403 << ui::kPermissionText << 1;
        QTest::newRow("not found") << true << 404 << "Reader not found" << 1;
    }
    void singleDelete()
    {
        QFETCH(bool, yes);
        QFETCH(int, status);
        QFETCH(QString, snack);
        QFETCH(int, loads);
        f->server.on("GET", kReadersA, Scripted::json(readers(2)));
        f->server.on("DELETE", "/readers/r2",
                     Scripted::json(status, status == 200 ? Json{{"message", "Reader deleted successfully"}}
                                                          : Json{{"detail", "Reader not found"}}));
        f->signIn();
        open();
        QTRY_COMPARE(f->text("listCount"), "2 reader(s)");
        click("listViewButton");
        // The second action of row 1 is Delete, for r2. The click has to hit the button itself, as
        // elsewhere on the row it would open the reader.
        clickRow(1, table()->rowGeometry(1).actions.at(1).center());
        QString title, message;
        QVERIFY(f->answerConfirmation(yes, &title, &message));
        QCOMPARE(title, "Delete reader");
        QCOMPARE(message, QStringLiteral("Delete \"Reader r2\"? This cannot be undone."));
        if (yes)
            QTRY_COMPARE(countLines(f->screenRequests(), "DELETE"), 1);
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), loads);
        // When one load is expected the poll above succeeds at once. The pause gives an unwanted
        // reload time to show up before the count is taken again.
        QTest::qWait(50);
        QCOMPARE(countLines(f->screenRequests(), "GET"), loads);
        QCOMPARE(countLines(f->screenRequests(), "DELETE"), yes ? 1 : 0);
        QCOMPARE(f->snack(), snack);
    }

    void aReloadPrunesTheSelection()
    {
        Json list = readers(3);
        // The list is captured by reference and turned into an answer at each request, so a change
        // to it below shows in the next load.
        f->server.on("GET", kReadersA, [&list](const RecordedRequest &) { return Scripted::json(list); });
        f->signIn();
        ReadersScreen *screen = open();
        QTRY_COMPARE(f->text("listCount"), "3 reader(s)");
        click("listViewButton");
        tickRow(0);
        tickRow(1);
        QCOMPARE(f->text("selectedCount"), "2 selected");
        // Another user deleted r2; the next load (a saved dialog here) drops it.
        list["data"].erase(1);
        // Only the entry was erased; the answer's "count" still says 3. The expected "2 reader(s)"
        // therefore comes from the records received, not from that field.
        screen->_load();
        QTRY_COMPARE(f->text("listCount"), "2 reader(s)");
        QCOMPARE(f->text("selectedCount"), "1 selected");
        QCOMPARE(screen->selection().ids(), QStringList({"r1"}));
    }

    void anOrganisationSwitchEndsTheSelection_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("the new load still runs") << false;
        QTest::newRow("the new load fails") << true;
    }
    void anOrganisationSwitchEndsTheSelection()
    {
        QFETCH(bool, fails);
        f->server.on("GET", kReadersA, Scripted::json(readers(3)));
        // The slow answer keeps the new load running while the state right after the switch is
        // checked; the failing one comes at once. The second organisation also has an r1, which
        // was ticked in the first, so pruning by id would keep it: the switch itself must drop the
        // selection.
        f->server.on("GET", kReadersB, fails ? Scripted::json(500, {{"detail", "Database down"}})
                                             : Scripted::json(readers(1)).after(1000));
        f->signIn();
        ReadersScreen *screen = open();
        QTRY_COMPARE(f->text("listCount"), "3 reader(s)");
        click("selectButton");
        clickCard(0);
        clickCard(1);
        QCOMPARE(f->text("selectedCount"), "2 selected");
        f->selectOrganisation("o2");
        // At once, before the new load has ended: cards without check
        // boxes, no "Delete selected", "Select" back.
        QVERIFY(screen->loaded().loading() || fails);
        QVERIFY(screen->selection().isEmpty());
        QVERIFY(!grid()->selectMode());
        QVERIFY(!shown("bulkDeleteButton"));
        QVERIFY(!shown("clearSelectionButton"));
        QVERIFY(!shown("selectedCount"));
        QVERIFY(shown("selectButton"));
        if (fails)
            QTRY_COMPARE(f->text("stateErrorText"), "Database down");
        else
            QTRY_COMPARE(f->text("listCount"), "1 reader(s)");
        QVERIFY(!grid()->selectMode());
        QCOMPARE(countLines(f->screenRequests(), "DELETE"), 0);
    }

    void byKeyboardOnly()
    {
        f->server.on("GET", kReadersA, Scripted::json(readers(3)));
        f->server.on("DELETE", "/readers/r2", Scripted::empty(204));
        f->signIn();
        ReadersScreen *screen = open();
        QTRY_COMPARE(f->text("listCount"), "3 reader(s)");
        // Gives an empty name when nothing has the focus, so a lost focus shows up as a failed
        // comparison.
        auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        auto tab = [&focused](bool back = false) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            return focused();
        };
        // Tab walks the toolbar left to right, then into the grid.
        screen->activateWindow();
        // Tab moves between widgets only in an active window; without this wait focusWidget() may
        // still be null when tab() sends its key to it.
        QVERIFY(QTest::qWaitForWindowActive(screen));
        f->find("selectButton")->setFocus(Qt::TabFocusReason);
        QStringList chain;
        for (int i = 0; i < 4; ++i)
            chain << tab();
        QCOMPARE(chain, QStringList({"cardViewButton", "listViewButton", "createButton", "recordGrid"}));
        // Arrows walk the cards, the menu key opens a card's actions, Enter picks one.
        QTest::keyClick(grid(), Qt::Key_Right);
        QCOMPARE(grid()->currentIndex().row(), 1);
        grabToPng(screen, "readers-keyboard-grid-dark");
        QTest::keyClick(grid(), Qt::Key_Menu);
        // The menu is a popup of its own and not a child looked up by name, so it is found as the
        // active popup.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << a->text();
        QCOMPARE(entries, QStringList({"Edit", "Delete"}));
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QString title;
        QVERIFY(f->answerConfirmation(true, &title));
        QCOMPARE(title, "Delete reader");
        // The server keeps listing three readers after this delete, which is why the later checks
        // compare with readers().size().
        QTRY_COMPARE(countLines(f->screenRequests(), "DELETE /api/v1/readers/r2"), 1);
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
        // The reload has landed: while it runs the list area shows its
        // spinner, with nothing in it to Tab to.
        QTRY_VERIFY(!screen->loaded().loading());
        // Back to the switch, Space shows the table; Tab reaches the
        // select-all box, then the rows.
        screen->activateWindow();
        // The confirmation had taken the activation, so the window is activated again before any
        // more keys are sent.
        QVERIFY(QTest::qWaitForWindowActive(screen));
        grid()->setFocus(Qt::TabFocusReason);
        QCOMPARE(tab(true), "createButton");
        QCOMPARE(tab(true), "listViewButton");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(screen->view(), ui::ListView::table);
        QCOMPARE(tab(), "createButton");
        QCOMPARE(tab(), "listHeader");
        runSync(f->state()->toggleTheme());
        grabToPng(screen, "readers-keyboard-table-light");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        auto *header = f->find<ui::ListHeader>("listHeader");
        QVERIFY(header->allChecked());
        QCOMPARE(screen->selection().size(), screen->readers().size());
        QCOMPARE(tab(), "recordList");
        QTest::keyClick(table(), Qt::Key_Home);
        // Everything was ticked by the header, so Space on the first row takes one tick away, and
        // the header box is no longer fully checked.
        QTest::keyClick(table(), Qt::Key_Space);
        QCOMPARE(screen->selection().size(), screen->readers().size() - 1);
        QVERIFY(!header->allChecked());
        // Accessible text: every cell of a row, and its actions.
        const QModelIndex row = table()->model()->index(0, 0);
        QVERIFY(row.data(Qt::AccessibleTextRole).toString().contains("FX9600"));
        QVERIFY(row.data(Qt::AccessibleDescriptionRole).toString().contains("Edit, Delete"));
    }

    void newestLoadWinsAndATheSwitchDoesNotReload()
    {
        f->server.on("GET", kReadersA, Scripted::json(readers(3)).after(400));
        f->server.on("GET", kReadersB, Scripted::json(readers(1)));
        f->signIn();
        ReadersScreen *screen = open();
        // The first organisation's request must be on its way before the switch, or there would be
        // no older load to overtake. Its answer is held for 400 and lands after the second one's.
        QVERIFY(f->server.waitForRequests(f->server.requests().size() + 1));
        f->selectOrganisation("o2");
        QTRY_COMPARE(f->text("listCount"), "1 reader(s)");
        // Waits until the late answer has been sent; the list must still hold the one reader of
        // the newer load.
        QVERIFY(f->server.waitUntilHandled("GET /api/v1" + kReadersA));
        QCOMPARE(screen->readers().size(), 1);
        runSync(f->state()->toggleTheme());
        QTest::qWait(50);
        // Two GETs, one for each organisation: changing the theme added none.
        QCOMPARE(countLines(f->screenRequests(), "GET"), 2);
    }

    void pullingPastTheTopReloads()
    {
        f->server.on("GET", kReadersA, Scripted::json(readers(30)));
        f->signIn();
        // Thirty readers in a low window make the grid taller than its viewport, so there is
        // something to scroll.
        ReadersScreen *screen = open(QSize(1200, 500));
        QTRY_COMPARE(f->text("listCount"), "30 reader(s)");
        // 120 is one notch of a mouse wheel, and a positive value scrolls up. There is no scroll
        // phase, as with a plain wheel, so the pull has to add up notches without a begin or an
        // end.
        auto wheel = [this](int dy) {
            const QPoint at = grid()->viewport()->rect().center();
            QWheelEvent e(at, grid()->viewport()->mapToGlobal(at), {}, QPoint(0, dy), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid()->viewport(), &e);
        };
        // Scrolled down, scrolling up only scrolls.
        grid()->verticalScrollBar()->setValue(300);
        wheel(120);
        wheel(120);
        wheel(120);
        QTest::qWait(50);
        QCOMPARE(countLines(f->screenRequests(), "GET"), 1);
        // At the top, one notch pulls a little, the second reloads.
        grid()->verticalScrollBar()->setValue(0);
        wheel(120);
        QCOMPARE(countLines(f->screenRequests(), "GET"), 1);
        wheel(120);
        // The second notch starts the reload within the event itself, so this is not polled; the
        // indicator then stays until the load has landed.
        QVERIFY(screen->gridPull()->refreshing());
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
        QTRY_VERIFY(!screen->gridPull()->refreshing());
        QCOMPARE(f->text("listCount"), "30 reader(s)");
    }

    void emptyAndWithoutOrganisation()
    {
        f->server.on("GET", kReadersA, Scripted::json(Json::array()));
        f->signIn();
        open();
        QTRY_COMPARE(f->text("stateEmpty"), "No readers configured");
        QCOMPARE(f->text("listCount"), "0 reader(s)");
        // The same test goes on with a new sign-in, this time with an account that has no
        // organisation. That is shown as an error with a retry, not as an empty list.
        f->close();
        f->serveAccount({}, Json::array());
        f->signIn();
        open();
        QTRY_COMPARE(f->text("stateErrorText"), ui::kNoOrganisationText);
        QVERIFY(shown("stateRetry"));
        QCOMPARE(f->text("listCount"), "0 reader(s)");
    }

    void hoverFadesIn()
    {
        f->server.on("GET", kReadersA, Scripted::json(readers(2)));
        f->signIn();
        open();
        QTRY_COMPARE(f->text("listCount"), "2 reader(s)");
        const QPoint card = grid()->visualRect(grid()->model()->index(0, 0)).center();
        QTest::mouseMove(grid()->viewport(), card);
        QCOMPARE(grid()->hovered().row, 0);
        // Read right after the mouse has arrived, when the fade has hardly begun. After 260 ms it
        // must have reached its end at 128, about half of 255.
        const int start = grid()->cardTint(0).alpha();
        QTest::qWait(260);
        const int end = grid()->cardTint(0).alpha();
        QVERIFY2(start < end, qPrintable(QString("%1 then %2").arg(start).arg(end)));
        QCOMPARE(end, 128);
        grabToPng(f->screen(), "readers-grid-hover-dark");

        click("listViewButton");
        const QPoint row = table()->visualRect(table()->model()->index(1, 0)).center();
        QTest::mouseMove(table()->viewport(), row);
        QTRY_COMPARE(table()->rowBackground(1).alpha(), 128);
        QTest::mouseMove(table()->viewport(), table()->visualRect(table()->model()->index(0, 0)).center());
        // Not polled on purpose: a tint that vanished at once would fail here, and one that stayed
        // would fail on the next line.
        QVERIFY(table()->rowBackground(1).alpha() > 0); // still fading out
        QTRY_COMPARE(table()->rowBackground(1).alpha(), 0);
    }

    void looks()
    {
        // Readers online, offline and never seen, one of them with a clock ahead, plus a name too
        // long for its card and another device model, so that the pictures show the varied cases
        // together.
        Json list = Json::array({reader("a", 30), reader("b", 3600), reader("c", std::nullopt, nullptr, ""),
                                 reader("d", -420), reader("e", 90), reader("f", 7200)});
        list[1]["name"] = "Cold store 2 \u2014 dock door with a long name that does not fit";
        list[3]["device_model"] = "LEGACY-X";
        f->server.on("GET", kReadersA, Scripted::json(list));
        f->signIn();
        ReadersScreen *screen = open(QSize(1392, 820));
        QTRY_COMPARE(f->text("listCount"), "6 reader(s)");
        grabToPng(screen, "readers-grid-wide-dark");
        click("listViewButton");
        grabToPng(screen, "readers-table-wide-dark");
        runSync(f->state()->toggleTheme());
        grabToPng(screen, "readers-table-wide-light");
        click("cardViewButton");
        grabToPng(screen, "readers-grid-wide-light");
        screen->window()->resize(912, 552);
        // The layout follows the resize, so the picture waits until the grid has gone down to two
        // columns.
        QTRY_COMPARE(grid()->columns(), 2);
        grabToPng(screen, "readers-grid-narrow-light");
        click("listViewButton");
        grabToPng(screen, "readers-table-narrow-light");
    }
};

// The class with Q_OBJECT lives in this source file and not in a header, so its generated code has
// to be included after it.
QTEST_MAIN(ReadersScreenTest)
#include "tst_readers_screen.moc"
