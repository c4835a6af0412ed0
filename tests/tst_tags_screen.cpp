// The tag list driven as a user would, against the fake server: the window
// loader's requests for "Show" and "All", the state chips, the search, the
// five sort columns with their missing values, selection and both deletes,
// rows that open the detail screen, newest load wins, and how it looks.

#include "screens/tags/tag_form_dialog.h"
#include "screens/tags/tags_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/filter_chip.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QUrlQuery>
#include <QScrollBar>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Runs the tag list against scripted pages and checks what it asks for, what it shows and what it
// keeps selected. Tests build records with tag() or numbered(), script the replies, sign in, open
// the screen and wait for the first load to settle before acting on it; newestLoadWins() instead
// acts while a load is under way. Records served through a shared pointer can be changed in the
// middle of a test, and the next request then sees the change. Where something must not happen, a
// short fixed wait comes before the count, since polling would succeed too early.
const QByteArray kTagsA = "/organizations/o1/tags/paginated";
const QByteArray kTagsB = "/organizations/o2/tags/paginated";

// One tag record as the server sends it; an empty or negative value leaves
// its member out.
Json tag(const QString &id, const QString &name, const QString &epc = {}, const QString &state = {},
         int battery = -1, int readings = 0, const QString &lastSeen = {}, bool alert = false)
{
    // These five members are written in any case, so an empty epcid is sent as an empty string.
    // State, battery and last seen are the ones that can be missing.
    Json t = {{"id", id}, {"name", name}, {"epcid", epc}, {"reading_count", readings}, {"alert_active", alert}};
    if (!state.isEmpty())
        t["state"] = state;
    // Zero is a real reading and is written; just a negative number stands for a missing battery.
    // The battery rows of sortKeys_data() need 0 mV and no value to be different things.
    if (battery >= 0)
        t["battery_status"] = battery;
    if (!lastSeen.isEmpty())
        t["last_seen_at"] = lastSeen;
    return t;
}

// Ids and names count from 0, and names are padded to four digits, so "Tag 0003" as a search text
// matches exactly one record. The prefix changes the ids and not the names, which lets a test tell
// two sets of records apart by id.
Json numbered(int n, const QString &prefix = QStringLiteral("t"))
{
    Json all = Json::array();
    for (int i = 0; i < n; ++i)
        all.push_back(tag(prefix + QString::number(i), QStringLiteral("Tag %1").arg(i, 4, 10, QLatin1Char('0')),
                          QStringLiteral("E%1").arg(i), QStringLiteral("LOGGING"), 3000, i));
    return all;
}

QStringList idsOf(const QList<Tag> &tags)
{
    QStringList out;
    for (const Tag &t : tags)
        out << t.id;
    return out;
}

} // namespace

class TagsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // Returns while the first load may still be running, so callers wait for loading() to end or
    // for a number of rows before they click.
    TagsScreen *open(QSize size = QSize(1200, 800)) { return f->show(new TagsScreen, size); }
    ui::RecordList *list() { return f->find<ui::RecordList>("recordList"); }
    void click(const QString &name) { QTest::mouseClick(f->find(name), Qt::LeftButton); }
    void clickRow(int row, QPoint at = {}) { clickItem(list(), row, at); }
    // The test:: is needed here and below: inside the class the plain name finds the member
    // itself, which hides the free function with the extra list argument.
    void clickCheck(int row) { test::clickCheck(list(), row); }
    // Action 0 of a row opens the edit dialog and action 1 asks to delete, as
    // createAndEditReload() and singleDelete() use them.
    void clickAction(int row, int action) { test::clickAction(list(), row, action); }
    void clickColumn(int column)
    {
        // The point to click comes from the header's own geometry, so the helper keeps working
        // when column widths change.
        auto *header = f->find<ui::ListHeader>("listHeader");
        QTest::mouseClick(header, Qt::LeftButton, {}, header->captionRect(column).center());
    }
    // Cuts each recorded line down to its query: "GET
    // /api/v1/organizations/o1/tags/paginated?skip=0&limit=100" becomes "skip=0&limit=100".
    // Requests of both organisations match, in the order they were sent.
    QList<QByteArray> tagRequests() const
    {
        QList<QByteArray> out;
        for (const QByteArray &l : f->screenRequests())
            if (l.contains("/tags/paginated"))
                out << l.mid(l.indexOf('?') + 1);
        return out;
    }

private Q_SLOTS:
    // Set before any test formats a time, because rowCells() expects local time: 13:07 UTC in
    // March is 14:07 in Berlin.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    void windowLoader_data()
    {
        QTest::addColumn<QString>("chip"); // "" keeps the default 100
        QTest::addColumn<int>("onServer");
        QTest::addColumn<QList<QByteArray>>("requests"); // after the first load of 100
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("counts");
        const QString allNote = QStringLiteral(
            "Showing 2000 of 4500 tags. Sort and search apply to loaded tags only \u2014 choose \u201CAll\u201D to "
            "cover every tag (up to 2000).");
        QTest::newRow("default 100 of 120")
            << "" << 120 << QList<QByteArray>{} << 100
            << "Showing 100 of 120 tags. Sort and search apply to loaded tags only \u2014 choose \u201CAll\u201D to "
               "cover every tag (up to 2000)."
            << "100 shown \u00B7 120 total";
        // A window larger than the list covers all 120 tags, so there is no note about tags left
        // out.
        QTest::newRow("300 of 120: one request") << "300" << 120 << QList<QByteArray>{"skip=0&limit=300"} << 120
                                                 << "" << "120 shown \u00B7 120 total";
        // "All" is fetched in pages of 1000 and stops after 2000 records even though the server
        // has 4500, so the note appears here as well.
        QTest::newRow("All of 4500: two pages")
            << "All" << 4500 << QList<QByteArray>{"skip=0&limit=1000", "skip=1000&limit=1000"} << 2000 << allNote
            << "2000 shown \u00B7 4500 total";
        // A full first page cannot show that the list ends there, so a second request follows and
        // brings nothing. The empty page must not disturb the count or raise the note.
        QTest::newRow("All of exactly 1000: the second page is empty")
            << "All" << 1000 << QList<QByteArray>{"skip=0&limit=1000", "skip=1000&limit=1000"} << 1000 << ""
            << "1000 shown \u00B7 1000 total";
        // The second page brings the remaining 500, which is fewer than asked for, and no third
        // request follows.
        QTest::newRow("All of 1500: a short second page")
            << "All" << 1500 << QList<QByteArray>{"skip=0&limit=1000", "skip=1000&limit=1000"} << 1500 << ""
            << "1500 shown \u00B7 1500 total";
        QTest::newRow("500 of 40: stops on the short page")
            << "500" << 40 << QList<QByteArray>{"skip=0&limit=500"} << 40 << "" << "40 shown \u00B7 40 total";
    }
    void windowLoader()
    {
        QFETCH(QString, chip);
        QFETCH(int, onServer);
        QFETCH(QList<QByteArray>, requests);
        QFETCH(int, loaded);
        QFETCH(QString, note);
        QFETCH(QString, counts);
        // The handler shares ownership of the records, so they stay alive for as long as the
        // server may be asked for them.
        f->server.on("GET", kTagsA, pagesOf(std::make_shared<Json>(numbered(onServer)), true));
        f->signIn();
        TagsScreen *screen = open();
        QTRY_VERIFY(!screen->loaded().loading());
        QCOMPARE(tagRequests(), QList<QByteArray>{"skip=0&limit=100"});
        if (!chip.isEmpty()) {
            click("showChip:" + chip);
            // The 1 is the first load of 100, which happens before the chip is clicked; mid(1)
            // below leaves it out in the same way. The wait for the count comes before the wait
            // for loading() to end, because straight after the click the flag alone would not
            // prove that the new requests went out.
            QTRY_COMPARE(tagRequests().size(), 1 + requests.size());
            QTRY_VERIFY(!screen->loaded().loading());
            QCOMPARE(tagRequests().mid(1), requests);
            // Choosing the value already chosen sends nothing.
            click("showChip:" + chip);
            // Gives an unwanted request time to arrive. The count is already right, so a polling
            // check would pass at once and prove nothing.
            QTest::qWait(50);
            QCOMPARE(tagRequests().size(), 1 + requests.size());
            QVERIFY(f->find<ui::FilterChip>("showChip:" + chip)->selected());
            QVERIFY(!f->find<ui::FilterChip>("showChip:100")->selected());
        }
        QCOMPARE(screen->shown().size(), loaded);
        // The note must be hidden when no text is expected, and its text is read just when it
        // should be there.
        QCOMPARE(f->visible("truncationNote"), !note.isEmpty());
        if (!note.isEmpty())
            QCOMPARE(f->text("truncationText"), note);
        QCOMPARE(f->text("countsText"), counts);
        QCOMPARE(f->text("sortText"), "Default order");
    }

    void sortKeys_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks"); // 1 ascending, 2 descending
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("sortText");
        // a: no battery, never seen; b: 0 mV; c: 2.8 V; d: "alert" lower case.
        QTest::newRow("name ignores case") << 0 << 1 << QStringList{"c", "b", "a", "d"} << "Sorted by Name \u2191";
        // The names are Alpha (b), Zulu (d), beta (a) and aardvark (c). Ignoring case they run c,
        // b, a, d, and this is the reverse; by character codes the capitals would come first and
        // give b, d, c, a.
        QTest::newRow("name descending") << 0 << 2 << QStringList{"d", "a", "b", "c"} << "Sorted by Name \u2193";
        // Unlike the names, states are compared with their case: the missing one sorts first, then
        // ALERT and LOGGING, and "alert" last because small letters have higher codes than
        // capitals.
        QTest::newRow("state by character codes, missing first")
            << 1 << 1 << QStringList{"a", "b", "c", "d"} << "Sorted by State \u2191";
        QTest::newRow("state descending") << 1 << 2 << QStringList{"d", "c", "b", "a"} << "Sorted by State \u2193";
        // The tag without a battery sorts below the one at 0 mV, so a missing value must not be
        // turned into zero on the way to the comparison.
        QTest::newRow("battery: missing before 0 mV") << 2 << 1 << QStringList{"a", "b", "c", "d"}
                                                      << "Sorted by Battery \u2191";
        QTest::newRow("battery descending: missing last")
            << 2 << 2 << QStringList{"d", "c", "b", "a"} << "Sorted by Battery \u2193";
        QTest::newRow("readings") << 3 << 1 << QStringList{"d", "c", "a", "b"} << "Sorted by Readings \u2191";
        // A tag never seen counts as the start of 1970, not as older than everything. Tag c was
        // seen at 23:00 on the last day of 1969, an hour before that, and so comes ahead of tag a.
        QTest::newRow("last seen: never seen as 1970") << 4 << 1 << QStringList{"c", "a", "b", "d"}
                                                       << "Sorted by Last seen \u2191";
        QTest::newRow("last seen descending") << 4 << 2 << QStringList{"d", "b", "a", "c"}
                                              << "Sorted by Last seen \u2193";
    }
    void sortKeys()
    {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QStringList, order);
        QFETCH(QString, sortText);
        // In the server's order b, d, a, c.
        Json all = Json::array({
            tag("b", "Alpha", "E2", "ALERT", 0, 9, "2024-03-05T13:07:00Z"),
            tag("d", "Zulu", "E4", "alert", 4100, 1, "2024-06-01T08:00:00+02:00"),
            tag("a", "beta", "E1", "", -1, 7),
            tag("c", "aardvark", "E3", "LOGGING", 2800, 3, "1969-12-31T23:00:00Z"),
        });
        f->server.on("GET", kTagsA, Scripted::json({{"data", all}, {"count", 4}}));
        f->signIn();
        TagsScreen *screen = open();
        QTRY_COMPARE(screen->shown().size(), 4);
        QCOMPARE(idsOf(screen->shown()), QStringList({"b", "d", "a", "c"})); // the server's order
        // The first click on a column sorts ascending and the second turns it round, so the number
        // of clicks picks the direction.
        for (int i = 0; i < clicks; ++i)
            clickColumn(column);
        QCOMPARE(idsOf(screen->shown()), order);
        QCOMPARE(f->text("sortText"), sortText);
        QCOMPARE(screen->ascending(), clicks == 1);
        // Another column sorts ascending, whatever the direction was.
        clickColumn((column + 1) % 5);
        QVERIFY(screen->ascending());
        // The column's number in the header is also the value of its sort key, and the modulo
        // takes the last column back to the first. The order of the enum and that of the columns
        // therefore have to change together.
        QCOMPARE(int(*screen->sortCol()), (column + 1) % 5);
    }

    void searchAndStateChips()
    {
        Json all = Json::array({
            tag("1", "Cabinet", "X1", "LOGGING"),
            tag("2", "Freezer", "E280AB01", "ALERT"),
            tag("3", "Dock door", "D3", ""),
            tag("4", "Shelf ab ", "S4", "LOGGING"),
            tag("5", "Pallet", "P5", "ARMED"),
        });
        // Kept in a variable so that the records can be exchanged later in the test; the handler
        // reads through the same pointer.
        auto served = std::make_shared<Json>(all);
        f->server.on("GET", kTagsA, pagesOf(served, true));
        f->signIn();
        TagsScreen *screen = open();
        QTRY_COMPARE(screen->shown().size(), 5);
        // Stays attached for the rest of the test, so the model changes made by the search, the
        // chips and the reload are checked along the way.
        QAbstractItemModelTester tester(list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // One chip per state present, sorted; none for the tag without.
        QStringList chips;
        for (auto *chip : f->find<QWidget>("stateChips")->findChildren<ui::FilterChip *>())
            chips << chip->text();
        QCOMPARE(chips, QStringList({"All", "ALERT", "ARMED", "LOGGING"}));
        QVERIFY(f->find<ui::FilterChip>("stateChip:All")->selected());
        // The badge of a tag without a state.
        QCOMPARE(TagsScreen::tagRow(screen->shown()[2]).cells[1].text, "\u2014");

        auto *search = f->find<QLineEdit>("tagSearch");
        // The search ignores case and looks at more than the name: "AB" is found in "Cabinet", in
        // the epcid "E280AB01" and in "Shelf ab ".
        QTest::keyClicks(search, "AB");
        QCOMPARE(idsOf(screen->shown()), QStringList({"1", "2", "4"}));
        QTest::keyClick(search, Qt::Key_Space); // not trimmed: only a text holding "ab "
        QCOMPARE(idsOf(screen->shown()), QStringList({"4"}));
        // The first number follows the filters, while the total stays what the server reported.
        QCOMPARE(f->text("countsText"), "1 shown \u00B7 5 total");
        search->clear();
        QCOMPARE(screen->shown().size(), 5);

        click("stateChip:LOGGING");
        QCOMPARE(idsOf(screen->shown()), QStringList({"1", "4"}));
        QVERIFY(f->find<ui::FilterChip>("stateChip:LOGGING")->selected());
        QVERIFY(!f->find<ui::FilterChip>("stateChip:All")->selected());
        QCOMPARE(f->find<ui::FilterChip>("stateChip:LOGGING")->color(), QColor::fromRgba(brand::green));
        // The chosen state leaves the window: it stays in force, no chip is
        // selected, not even "All", and the list is empty.
        *served = Json::array({tag("5", "Pallet", "P5", "ARMED")});
        // Another window size is simply the way to make the screen load again, now with the
        // exchanged records.
        click("showChip:200");
        QTRY_COMPARE(f->text("countsText"), "0 shown \u00B7 1 total");
        // tryFind() is used because the chip is expected to be missing.
        QVERIFY(!f->tryFind("stateChip:LOGGING"));
        QVERIFY(!f->find<ui::FilterChip>("stateChip:All")->selected());
        QVERIFY(!f->find<ui::FilterChip>("stateChip:ARMED")->selected());
        // One record is loaded, but the filter lets none through; the list must show its empty
        // state in that case too, not just when the server has no tags.
        QCOMPARE(f->find<ui::ContentStack>("listBody")->stateView()->shown(), ui::StateView::Shown::empty);
        QCOMPARE(f->text("stateEmpty"), "No tags");
        click("stateChip:All");
        QCOMPARE(idsOf(screen->shown()), QStringList({"5"}));
    }

    void rowCells_data()
    {
        QTest::addColumn<int>("battery");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QRgb>("iconColor");
        QTest::newRow("2800 mV is not low") << 2800 << "2.80 V" << "battery_full" << brand::green;
        // The limit is judged on the stored millivolts, not on the text. 2799 mV rounds to the
        // same "2.80 V" as 2800 mV but is below 2800 and gets the warning icon.
        QTest::newRow("2799 mV is low") << 2799 << "2.80 V" << "battery_alert" << brand::orange;
        QTest::newRow("3000 mV") << 3000 << "3.00 V" << "battery_full" << brand::green;
        // The -1 makes tag() leave the battery out. With no icon expected, the test skips the
        // colour, so the zero in this row is not compared with anything.
        QTest::newRow("none") << -1 << "\u2014" << "" << QRgb(0);
    }
    void rowCells()
    {
        QFETCH(int, battery);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(QRgb, iconColor);
        // The record goes through fromJson() and straight into tagRow(), so the cells are checked
        // without a server or a visible list.
        const Tag t = Tag::fromJson(tag("t", "Probe", "E9", "READY", battery, 12, "2024-03-05T13:07:00Z", true));
        const ui::RowSpec row = TagsScreen::tagRow(t);
        QCOMPARE(row.cells.size(), size_t(5));
        QCOMPARE(row.cells[0].text, "Probe");
        QCOMPARE(row.cells[0].secondary, "E9");
        QCOMPARE(row.cells[0].icon, "warning_amber"); // the alert
        QCOMPARE(row.cells[1].badgeColor, QColor::fromRgba(brand::green));
        QCOMPARE(row.cells[2].text, text);
        QCOMPARE(row.cells[2].icon, icon);
        if (!icon.isEmpty())
            QCOMPARE(row.cells[2].iconTint.color(), QColor::fromRgba(iconColor));
        QCOMPARE(row.cells[3].text, "12");
        QCOMPARE(row.cells[4].text, "Mar 5 14:07"); // UTC written in Berlin time
        QCOMPARE(row.actions.size(), size_t(2));
        QVERIFY(row.chevron);
    }

    void captionsOverTheirCells_data()
    {
        QTest::addColumn<int>("tags");
        QTest::addColumn<bool>("select");
        // At a window height of 700 three rows fit and sixty do not, which decides whether the
        // scroll bar takes width from the rows.
        QTest::newRow("no scroll bar") << 3 << false;
        QTest::newRow("scroll bar") << 60 << false;
        QTest::newRow("scroll bar, select mode") << 60 << true;
    }
    // Each column's caption starts and ends where its cells do, also when
    // the list's scroll bar takes its width from the rows.
    void captionsOverTheirCells()
    {
        QFETCH(int, tags);
        QFETCH(bool, select);
        f->server.on("GET", kTagsA, pagesOf(std::make_shared<Json>(numbered(tags)), true));
        f->signIn();
        open(QSize(1200, 700));
        QTRY_COMPARE(list()->model()->rowCount(), tags);
        if (select)
            click("selectButton");
        // Lets pending layout work run first, so that the captions and cells are measured after
        // the scroll bar and the check boxes have taken their space.
        QCoreApplication::processEvents();
        QCOMPARE(list()->verticalScrollBar()->isVisible(), tags > 10);
        auto *header = f->find<ui::ListHeader>("listHeader");
        const ui::RowGeometry row = list()->rowGeometry(0);
        for (int c = 0; c < int(row.cells.size()); ++c) {
            // The header and the list's viewport are separate widgets with their own coordinates,
            // so both corners are turned into global ones before they are compared.
            const QRect cell(list()->viewport()->mapToGlobal(row.cells[size_t(c)].topLeft()), row.cells[size_t(c)].size());
            const QRect caption(header->mapToGlobal(header->captionRect(c).topLeft()), header->captionRect(c).size());
            QCOMPARE(caption.left(), cell.left());
            QCOMPARE(caption.right(), cell.right());
        }
        if (tags > 10 && !select)
            grabToPng(f->screen(), "tags-scrolling");
    }

    void rowsOpenTheDetailScreenOrToggle()
    {
        f->server.on("GET", kTagsA, pagesOf(std::make_shared<Json>(numbered(3)), true));
        f->signIn();
        TagsScreen *screen = open();
        QTRY_COMPARE(screen->shown().size(), 3);
        clickRow(1);
        // Records count from 0, so row 1 is t1.
        QCOMPARE(f->navigator.log, QStringList({"push /tags/t1"}));
        // The clicked record travels along with the route. get_if gives null when something other
        // than a Tag was attached, and the check below must come before the pointer is used.
        const auto *attached = std::get_if<Tag>(&f->navigator.lastAttached);
        QVERIFY(attached);
        QCOMPARE(attached->name, "Tag 0001");
        click("selectButton");
        clickRow(2);
        clickRow(0);
        QCOMPARE(f->text("selectedCount"), "2 selected");
        // The selection keeps the order of the clicks, t2 before t0, and not the order of the
        // list.
        QCOMPARE(screen->selection().ids(), QStringList({"t2", "t0"}));
        // Still the one entry from before select mode: the two later clicks toggled their rows and
        // opened nothing.
        QCOMPARE(f->navigator.log.size(), 1);
    }

    void selectionAfterReloadsFiltersAndSwitches()
    {
        auto served = std::make_shared<Json>(numbered(4));
        f->server.on("GET", kTagsA, pagesOf(served, true));
        f->server.on("GET", kTagsB, pagesOf(std::make_shared<Json>(numbered(4)), true));
        f->signIn();
        TagsScreen *screen = open();
        QTRY_COMPARE(screen->shown().size(), 4);
        click("selectButton");
        // Ticked out of order on purpose, giving t3, t0, t2. The comparison after the reload then
        // shows that the remaining ids keep their order.
        for (int row : {3, 0, 2})
            clickCheck(row);
        QCOMPARE(f->text("selectedCount"), "3 selected");
        // Hidden by the search, still selected.
        QTest::keyClicks(f->find<QLineEdit>("tagSearch"), "Tag 0003");
        QCOMPARE(screen->shown().size(), 1);
        QCOMPARE(f->text("selectedCount"), "3 selected");
        // Must come before the reload: with the search still in force one row would be shown, and
        // the wait for three would fail.
        f->find<QLineEdit>("tagSearch")->clear();
        // A reload without t2 drops it.
        served->erase(served->begin() + 2);
        click("showChip:200");
        QTRY_COMPARE(screen->shown().size(), 3);
        QCOMPARE(screen->selection().ids(), QStringList({"t3", "t0"}));
        QCOMPARE(f->text("selectedCount"), "2 selected");
        // Another organisation clears it, though its ids are the same, and
        // ends select mode.
        f->selectOrganisation("o2");
        // Waiting for the request of the new organisation first makes sure that the following wait
        // for loading() is about its load and not about the state before the switch.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1" + kTagsB), 1);
        QTRY_VERIFY(!screen->loaded().loading());
        QVERIFY(screen->selection().isEmpty());
        QVERIFY(!f->visible("selectedCount"));
        QVERIFY(!f->visible("bulkDeleteButton"));
        QVERIFY(!screen->selectMode());
    }

    void singleDelete_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("loads");
        // Loads counts the GET requests of the whole test, so 2 means the first load and one
        // reload after the delete.
        QTest::newRow("deleted, reloads") << true << 204 << "" << 2;
        QTest::newRow("cancelled") << false << 204 << "" << 1;
        // For a 403 the screen shows its own text about permissions and ignores the server's
        // detail; the 500 in the next row shows that detail. Neither reloads the list.
        QTest::newRow("refused: permission text, no reload") << true << 403 << ui::kPermissionText << 1;
        QTest::newRow("failed: its message") << true << 500 << "Trash is full" << 1;
    }
    void singleDelete()
    {
        QFETCH(bool, yes);
        QFETCH(int, status);
        QFETCH(QString, snack);
        QFETCH(int, loads);
        f->server.on("GET", kTagsA, pagesOf(std::make_shared<Json>(numbered(2)), true));
        f->server.on("DELETE", "/organizations/o1/tags/t1",
                     status == 204 ? Scripted::empty(204) : Scripted::json(status, {{"detail", "Trash is full"}}));
        f->signIn();
        TagsScreen *screen = open();
        QTRY_COMPARE(screen->shown().size(), 2);
        // The second action of the second row, so the tag to be deleted is t1, "Tag 0001".
        clickAction(1, 1);
        QString title, message;
        QVERIFY(f->answerConfirmation(yes, &title, &message));
        QCOMPARE(title, "Delete tag");
        QCOMPARE(message, QStringLiteral("Delete \"Tag 0001\"? It will be moved to the trash."));
        if (yes)
            QTRY_COMPARE(countLines(f->screenRequests(), "DELETE /api/v1/organizations/o1/tags/t1"), 1);
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), loads);
        // With one expected load the check above passes at once. The pause gives a reload that
        // should not happen the time to show itself.
        QTest::qWait(50);
        QCOMPARE(countLines(f->screenRequests(), "GET"), loads);
        QCOMPARE(countLines(f->screenRequests(), "DELETE"), yes ? 1 : 0);
        QCOMPARE(f->snack(), snack);
    }

    void bulkDeleteInOneRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("deleted") << 204 << "";
        QTest::newRow("refused") << 403 << ui::kPermissionText;
    }
    void bulkDeleteInOneRequest()
    {
        QFETCH(int, status);
        QFETCH(QString, snack);
        f->server.on("GET", kTagsA, pagesOf(std::make_shared<Json>(numbered(5)), true));
        // The reply is held back for 150 ms so that the busy state lasts long enough to be seen;
        // an immediate answer could end it before the checks below.
        f->server.on("POST", "/organizations/o1/tags/bulk-delete",
                     (status == 204 ? Scripted::empty(204) : Scripted::json(status, {{"detail", "no"}})).after(150));
        f->signIn();
        TagsScreen *screen = open();
        QTRY_COMPARE(screen->shown().size(), 5);
        click("selectButton");
        // Nothing is ticked yet, and a delete without ids must not be possible.
        QVERIFY(!f->find("bulkDeleteButton")->isEnabled());
        for (int row : {4, 1, 3})
            clickCheck(row);
        // Selected tags hidden by the search still go.
        QTest::keyClicks(f->find<QLineEdit>("tagSearch"), "Tag 0004");
        QCOMPARE(screen->shown().size(), 1);
        click("bulkDeleteButton");
        QString title, message;
        QVERIFY(f->answerConfirmation(true, &title, &message));
        QCOMPARE(title, "Delete 3 tag(s)");
        QCOMPARE(message, "Delete the 3 selected tag(s)? They will be moved to the trash.");
        // While the request runs, the cancel button is locked as well as the delete button, so the
        // selection cannot be given up halfway.
        QTRY_VERIFY(screen->bulkBusy());
        QVERIFY(f->find<ui::Button>("bulkDeleteButton")->isBusy());
        QVERIFY(!f->find("bulkDeleteButton")->isEnabled());
        QVERIFY(!f->find("cancelSelectButton")->isEnabled());
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2); // reloaded either way
        QTRY_VERIFY(!screen->loaded().loading());
        QCOMPARE(countLines(f->screenRequests(), "POST"), 1);
        // The reload has to come after the delete; sent earlier, it could bring back the list as
        // it was.
        QCOMPARE(f->server.requests().last().line().startsWith("GET"), true);
        // The body is a bare array of ids in the order they were ticked, and it includes t1 and
        // t3, which the search has hidden.
        for (const RecordedRequest &r : f->server.requests())
            if (r.method == "POST")
                QCOMPARE(r.json(), Json::array({"t4", "t1", "t3"}));
        QVERIFY(!screen->bulkBusy());
        QCOMPARE(screen->selectMode(), status != 204);
        // The server goes on serving the same five records in both rows. After a deletion the
        // selection is therefore empty because the screen cleared it, not because the ids were
        // gone; after a refusal the three stay ticked and select mode stays on.
        QCOMPARE(screen->selection().size(), status == 204 ? 0 : 3);
        QCOMPARE(f->snack(), snack);
    }

    void newestLoadWins()
    {
        // A slow first window for o1, then a switch to o2: o1's late answer
        // never shows.
        f->server.on("GET", kTagsA, pagesOf(std::make_shared<Json>(numbered(3, "a")), true, 400));
        f->server.on("GET", kTagsB, pagesOf(std::make_shared<Json>(numbered(2, "b")), true));
        f->signIn();
        TagsScreen *screen = open();
        // The switch must come after o1's request has reached the server. Otherwise there might be
        // no late answer to ignore, and the test would pass without testing anything.
        QVERIFY(f->server.waitForRequests(f->server.requests().size() + 1));
        f->selectOrganisation("o2");
        QTRY_COMPARE(idsOf(screen->shown()), QStringList({"b0", "b1"}));
        // Waits until the slow answer has been dealt with. The comparison before it could still
        // hold simply because the old answer had not come in yet.
        QVERIFY(f->server.waitUntilHandled("GET /api/v1" + kTagsA));
        QCOMPARE(idsOf(screen->shown()), QStringList({"b0", "b1"}));
        QCOMPARE(f->text("countsText"), "2 shown \u00B7 2 total");
        // A slow "All" overtaken by a quick "200".
        f->server.on("GET", kTagsB, [](const RecordedRequest &r) {
            // "All" is recognised by its page size of 1000. Its answer takes 400 ms while the one
            // for 200 comes at once, so the older request finishes last.
            const bool all = r.query.contains("limit=1000");
            return Scripted::json({{"data", all ? numbered(3, "x") : numbered(1, "y")}, {"count", 3}})
                .after(all ? 400 : 0);
        });
        // Both chips are clicked without a wait between them, so the second load starts while the
        // first is still open. The ids beginning with x belong to the load that must not show.
        click("showChip:All");
        click("showChip:200");
        QTRY_COMPARE(idsOf(screen->shown()), QStringList({"y0"}));
        QVERIFY(f->server.waitUntilHandled("GET /api/v1" + kTagsB));
        QCOMPARE(idsOf(screen->shown()), QStringList({"y0"}));
    }

    void failedPageDropsTheWholeLoad()
    {
        auto served = std::make_shared<Json>(numbered(1500));
        // Captured by reference, so the test can switch the failure on and off between requests
        // without scripting the route again.
        bool fail = false;
        f->server.on("GET", kTagsA, [served, &fail](const RecordedRequest &r) {
            // The first page of "All" succeeds and the second fails, which is the case where a
            // half-loaded window could slip into the list.
            if (fail && r.query.startsWith("skip=1000"))
                return Scripted::json(503, {{"detail", "Index rebuilding"}});
            return pagesOf(served, true)(r);
        });
        f->signIn();
        TagsScreen *screen = open();
        QTRY_COMPARE(screen->shown().size(), 100);
        fail = true;
        click("showChip:All");
        QTRY_COMPARE(f->find<ui::ContentStack>("listBody")->stateView()->shown(), ui::StateView::Shown::error);
        QCOMPARE(f->text("stateErrorText"), "Index rebuilding");
        QVERIFY(f->visible("stateRetry"));
        // The last successful window is kept behind the error.
        QCOMPARE(screen->records().size(), 100);
        // The numbers are those of the first load, so the 1000 records of the good page were not
        // mixed in.
        QCOMPARE(f->text("countsText"), "100 shown \u00B7 1500 total");
        fail = false;
        QTRY_VERIFY(f->find("stateRetry")->width() > 0); // laid out, as a user sees it
        click("stateRetry");
        // The retry loads the chosen window again, "All" and not the default 100, from its first
        // page on. With all 1500 loaded the note has no reason to show.
        QTRY_COMPARE(screen->shown().size(), 1500);
        QVERIFY(!f->visible("truncationNote"));
    }

    void withoutOrganisation()
    {
        // Scripts the account a second time, over what init() set up, and has to do so before
        // signIn() asks for it.
        f->serveAccount({}, Json::array());
        f->signIn();
        open();
        QTRY_COMPARE(f->find<ui::ContentStack>("listBody")->stateView()->shown(), ui::StateView::Shown::error);
        QCOMPARE(f->text("stateErrorText"), "No organisation selected.");
        // Without an organisation there is no path to ask, so the error must come from the screen
        // itself and not from a failed request.
        QVERIFY(f->screenRequests().isEmpty());
        QCOMPARE(f->text("countsText"), "0 shown \u00B7 0 total");
    }

    void createAndEditReload()
    {
        f->server.on("GET", kTagsA, pagesOf(std::make_shared<Json>(numbered(2)), true));
        f->server.on("GET", "/organizations/o1/tag-templates/",
                     Scripted::json(Json::array({{{"id", "tpl"}, {"name", "Cold chain"}}})));
        f->server.on("POST", "/organizations/o1/tags/", Scripted::json(201, tag("t9", "New")));
        f->server.on("PUT", "/organizations/o1/tags/t0", Scripted::json(tag("t0", "Tag 0000")));
        f->signIn();
        TagsScreen *screen = open();
        QTRY_COMPARE(screen->shown().size(), 2);
        // Edit from the row: an unchanged save still goes, then the list reloads.
        clickAction(0, 0);
        TagFormDialog *dialog = nullptr;
        // The pointer is assigned inside the condition, and the && keeps isVisible() from being
        // called while it is still null.
        QTRY_VERIFY((dialog = screen->findChild<TagFormDialog *>()) && dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(), "Edit tag");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
        // Create; cancel answers no and nothing reloads.
        click("createButton");
        QTRY_VERIFY((dialog = screen->findChild<TagFormDialog *>()) && dialog->isVisible());
        // Lets the dialog finish loading its choices before it is cancelled, so that request is
        // not cut off halfway.
        QTRY_VERIFY(!dialog->choicesLoading());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->findChild<TagFormDialog *>());
        QTest::qWait(50);
        // The prefix ends in "tags/", so a request for the tag templates is not counted. The 2 are
        // the first load and the reload after the edit; the cancelled create adds none.
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1/organizations/o1/tags/"), 2);
    }

    void looks()
    {
        Json all = Json::array();
        const char *states[] = {"LOGGING", "ALERT", "SLEEP", "NEW", "FINISHED", "READY", "weird"};
        // The different divisors mix the cases instead of lining them up: some tags lack a state,
        // a battery or a last seen time, and some have an alert. The battery grows by 13 mV a row
        // from 2600, so it passes the limit of 2800 at row 16 with 2808.
        for (int i = 0; i < 60; ++i)
            all.push_back(tag(QStringLiteral("t%1").arg(i), QStringLiteral("Cold room probe %1").arg(i),
                              QStringLiteral("E280116060000207%1").arg(i, 4, 10, QLatin1Char('0')),
                              i % 9 == 8 ? "" : states[i % 7], i % 5 == 0 ? -1 : 2600 + i * 13, i * 37,
                              i % 6 == 0 ? "" : "2024-03-05T13:07:00Z", i % 4 == 1));
        auto served = std::make_shared<Json>(all);
        f->server.on("GET", kTagsA, pagesOf(served, true));
        // Serves an empty list for the second organisation, so the switch at the end shows the
        // empty state.
        f->server.on("GET", kTagsB, Scripted::json({{"data", Json::array()}, {"count", 0}}));
        f->signIn();
        TagsScreen *screen = open(QSize(1190, 840));
        QTRY_COMPARE(screen->shown().size(), 60);
        clickColumn(2);
        QTest::qWait(20); // the footer's new text is laid out
        grabToPng(screen, "tags-wide-dark");
        // The theme changes under a screen that is already open, so the pictures also show whether
        // its widgets pick up the new colours.
        ThemeController::instance().setMode(ThemeMode::light, false);
        QTest::qWait(20);
        grabToPng(screen, "tags-wide-light");
        click("selectButton");
        clickCheck(1);
        clickCheck(3);
        grabToPng(screen, "tags-select-light");
        // Resized with select mode still on, so the narrow pictures show the selection controls in
        // the smaller space.
        screen->resize(710, 540);
        QTest::qWait(50);
        grabToPng(screen, "tags-narrow-light");
        ThemeController::instance().setMode(ThemeMode::dark, false);
        QTest::qWait(20);
        grabToPng(screen, "tags-narrow-dark");
        f->selectOrganisation("o2");
        QTRY_COMPARE(f->text("stateEmpty"), "No tags");
        // With no tags there is nothing to select, so the button is hidden, and the switch has
        // ended the select mode that was on.
        QVERIFY(!f->visible("selectButton"));
        grabToPng(screen, "tags-empty-dark");
    }
};

QTEST_MAIN(TagsScreenTest)
#include "tst_tags_screen.moc"
