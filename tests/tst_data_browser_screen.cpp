// The database browser driven as a user would, against the fake server: the
// table list in its three shapes and its failures, a page's columns and
// cell texts as they arrive on the wire, paging by kept rows, the
// organisation filter, and answers that come back after the user moved on.

#include "screens/system/data_browser_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "widgets/form_dialog.h"
#include "widgets/json_table.h"
#include "widgets/list_controls.h"
#include "widgets/server_text.h"

#include <QAbstractItemModelTester>
#include <QTest>

// Lets the data tables below hold a whole scripted answer as a column, be it a status with a
// detail, raw bytes or an empty body.
Q_DECLARE_METATYPE(ruvo::test::Scripted)

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The route of the table list; the rows of a table are served under this path plus "/" and its
// name.
const QByteArray kTables = "/admin/data-browser/tables";

// n rows {"id": prefix<i>, "n": i}, numbered from `first`.
Json rowsOf(int n, int first = 0, const char *prefix = "r")
{
    // Starts as an array, so n = 0 gives [] and not null. rowsOf(2, 0, "org") gives the ids org0
    // and org1; the prefix lets a test tell which answer a row came from.
    Json rows = Json::array();
    for (int i = first; i < first + n; ++i)
        rows.push_back({{"id", numbered(prefix, i)}, {"n", i}});
    return rows;
}

// Sends the bytes exactly as written. Built through Json, a spelling such as 1e3 or an integer of
// 21 digits might not reach the screen as the test wrote it.
Scripted rawJson(QByteArray body) { return Scripted::raw(200, std::move(body), "application/json"); }

} // namespace

// init() signs in for every test, so a test scripts its routes, calls open() for the table list
// and then choose() for the rows. The screen has two areas with a state of their own, "controls"
// for the list and "rowsArea" for the page, and most checks wait on the state of one of them.
class DataBrowserScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // The widgets are looked up on each call and not kept, because every test has a new screen and
    // orgFilter even replaces the fixture halfway.
    ui::Dropdown *dropdown() { return f->find<ui::Dropdown>("tableDropdown"); }
    ui::JsonTableModel *model() { return f->find<ui::JsonTable>("rowsTable")->tableModel(); }
    ui::LoadMoreButton *more() { return f->find<ui::LoadMoreButton>("loadMoreRows"); }

    // Gives "content" when the area shows its widgets, otherwise the text shown in their place.
    // One comparison thus covers both the state and its message.
    QString shown(const QString &area) { return shownState(f->find<ui::ContentStack>(area)); }

    // Returns once the controls are shown, so the drop-down is filled before choose() searches it.
    // The route must be set before the screen is shown, as showing it asks for the list.
    void open(Json tables = Json::array({"tags", "users", "readers"}))
    {
        f->server.on("GET", kTables, Scripted::json(std::move(tables)));
        f->show(new DataBrowserScreen);
        QTRY_COMPARE(shown("controls"), QStringLiteral("content"));
    }

    // Picks a table as a keyboard user does: opens the list, walks to the
    // name, presses Enter (one choice, one request).
    void choose(const QString &table)
    {
        // findText() matches the whole text as the drop-down shows it, so a name that is shown
        // shortened can't be chosen this way; longTableName walks the list itself.
        ui::Dropdown *d = dropdown();
        const int target = d->findText(table);
        // Also protects the loop below: with a target of -1 it would press Up for ever, since the
        // current row stops at 0.
        QVERIFY2(target >= 0, qPrintable(table));
        d->setFocus();
        QTest::keyClick(d, Qt::Key_F4);
        QAbstractItemView *list = d->view();
        QTRY_VERIFY(list->isVisible());
        // Moving through the open list only changes its current row. The choice is made by Enter,
        // so tables passed on the way cause no requests. From no current row (-1) to row 1 it
        // takes two presses of Down.
        while (list->currentIndex().row() != target)
            QTest::keyClick(list, list->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        // The list must be closed before the test goes on, or later clicks would meet the popup.
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(d->currentText(), table);
    }

    QStringList columns() { return model()->columns(); }
    // The cells of one row as the user reads them, in column order.
    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < model()->columnCount(); ++c)
            cells << model()->index(r, c).data().toString();
        return cells;
    }
    // The slash after "tables" leaves out the request for the list itself, so only requests for
    // rows are counted, in the order they were sent.
    QList<QByteArray> rowRequests() const
    {
        QList<QByteArray> out;
        for (const QByteArray &line : f->screenRequests())
            if (line.startsWith("GET /api/v1/admin/data-browser/tables/"))
                out << line;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        f->signIn();
    }
    void cleanup() { f.reset(); }

    void tableList_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QString>("controls"); // "content" or the text shown in their place
        QTest::addColumn<QStringList>("names");
        // The number 2 in the lists is no text on the wire but must still be offered, as "2".
        const QStringList three{"tags", "users", "2"};
        QTest::newRow("bare") << rawJson(R"(["tags","users",2])") << "content" << three;
        QTest::newRow("tables") << rawJson(R"({"tables":["tags","users",2]})") << "content" << three;
        QTest::newRow("data") << rawJson(R"({"data":["tags","users",2]})") << "content" << three;
        // An object with neither "tables" nor "data" counts as an empty list, not as a failure.
        QTest::newRow("neither key") << rawJson(R"({"names":["tags"]})") << "No tables" << QStringList();
        // For 403 and 404 the screen has its own texts, which win over the server's detail; the
        // detail of a 500 is shown as it came.
        QTest::newRow("403") << Scripted::json(403, {{"detail", "Forbidden"}}) << ui::kPermissionText << QStringList();
        QTest::newRow("404") << Scripted::json(404, {{"detail", "Not Found"}}) << ui::kNotAvailableText
                             << QStringList();
        QTest::newRow("500 detail") << Scripted::json(500, {{"detail", "database down"}}) << "database down"
                                    << QStringList();
    }
    void tableList()
    {
        QFETCH(Scripted, answer);
        QFETCH(QString, controls);
        QFETCH(QStringList, names);
        f->server.on("GET", kTables, answer);
        f->show(new DataBrowserScreen);
        QTRY_COMPARE(shown("controls"), controls);
        // Holds for every row of the table: the rows area keeps its prompt even when the list
        // itself failed.
        QCOMPARE(shown("rowsArea"), QStringLiteral("Select a table to browse its rows"));
        QStringList listed;
        for (int i = 0; i < dropdown()->count(); ++i)
            listed << dropdown()->itemText(i);
        QCOMPARE(listed, names);
        // No table is chosen in advance. The request list at the end confirms it: only the list
        // was asked for, no rows.
        if (controls == QLatin1String("content")) {
            QCOMPARE(dropdown()->currentIndex(), -1);
            QCOMPARE(dropdown()->placeholderText(), QStringLiteral("Select a table"));
        }
        QCOMPARE(f->screenRequests(), QList<QByteArray>{"GET /api/v1/admin/data-browser/tables"});
    }

    // "Retry" after a failed list asks again and shows the names.
    void tableListRetry()
    {
        // Queued answers are given out in order, the failure to the first request and the names to
        // the second. Sign-in is already done in init(), so its requests don't use them up.
        f->server.enqueue(Scripted::json(500, {{"detail", "busy"}}));
        f->server.enqueue(Scripted::json(Json::array({"tags"})));
        f->show(new DataBrowserScreen);
        QTRY_COMPARE(shown("controls"), QStringLiteral("busy"));
        // Looks for the button inside the state view of "controls", because the rows area is a
        // stack of the same kind and could hold a button of the same name.
        QTest::mouseClick(f->find<ui::ContentStack>("controls")->stateView()->findChild<QWidget *>("stateRetry"),
                          Qt::LeftButton);
        QTRY_COMPARE(shown("controls"), QStringLiteral("content"));
        QCOMPARE(dropdown()->itemText(0), QStringLiteral("tags"));
    }

    void page_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("rows"); // cells joined by "|", row by row
        // The key "x" isn't among the given columns and is left out, and the missing "name" of the
        // second row becomes a dash.
        QTest::newRow("given columns win over the rows' keys")
            << QByteArray(R"({"columns":["id","name"],"rows":[{"id":1,"name":"a","x":9},{"id":2}]})")
            << QStringList{"id", "name"} << QStringList{"1|a", "2|\u2014"};
        // Without a column list the first row decides, so "c" of the second row gets no column. A
        // null value and a missing key look the same, a dash.
        QTest::newRow("bare rows: the first row's keys")
            << QByteArray(R"([{"b":1,"a":"x"},{"c":3,"a":null}])") << QStringList{"b", "a"}
            << QStringList{"1|x", "\u2014|\u2014"};
        // The columns come from the first row that has keys, but the empty row still counts as a
        // row and is shown as a dash.
        QTest::newRow("an empty first row names nothing")
            << QByteArray(R"([{},{"k":"v"}])") << QStringList{"k"} << QStringList{"\u2014", "v"};
        QTest::newRow("empty column list: the rows' keys")
            << QByteArray(R"({"columns":[],"data":[{"z":true}]})") << QStringList{"z"} << QStringList{"true"};
        QTest::newRow("rows null: data")
            << QByteArray(R"({"rows":null,"data":[{"q":false}]})") << QStringList{"q"} << QStringList{"false"};
        QTest::newRow("non-objects dropped")
            << QByteArray(R"([1,"s",null,[1],{"a":1}])") << QStringList{"a"} << QStringList{"1"};
        // 2.0 keeps its decimal and 1e3 becomes 1000.0, so a float never looks like an integer.
        // Inside a list or an object null is written out, while a cell that is null itself shows a
        // dash.
        QTest::newRow("values as the server wrote them")
            << QByteArray(R"([{"f":2.0,"e":1e3,"i":7,"neg":-0.5,"t":"a text","w":{"unit":"kg","value":4.5},)"
                          R"("arr":[1,"x",null,2.0],"deep":{"a":null,"b":{"c":[]}}}])")
            << QStringList{"f", "e", "i", "neg", "t", "w", "arr", "deep"}
            << QStringList{"2.0|1000.0|7|-0.5|a text|{unit: kg, value: 4.5}|[1, x, null, 2.0]|{a: null, b: {c: []}}"};
        // 18446744073709551615 is the largest unsigned 64-bit integer and the value under "in" is
        // one more. Neither may turn into a rounded floating-point number.
        QTest::newRow("integers past 64 bits keep their digits")
            << QByteArray(R"([{"big":100000000000000000000,"neg":-123456789012345678901,)"
                          R"("in":{"v":18446744073709551616},"max":18446744073709551615}])")
            << QStringList{"big", "neg", "in", "max"}
            << QStringList{"100000000000000000000|-123456789012345678901|{v: 18446744073709551616}|18446744073709551615"};
        // A column given as the number 5 becomes the text "5" and finds the value under the key
        // "5".
        QTest::newRow("column names as text")
            << QByteArray(R"({"columns":["id",5],"rows":[{"id":"x","5":"five"}]})") << QStringList{"id", "5"}
            << QStringList{"x|five"};
    }
    void page()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, rows);
        open();
        f->server.on("GET", kTables + "/users", rawJson(body));
        choose(QStringLiteral("users"));
        QTRY_COMPARE(shown("rowsArea"), QStringLiteral("content"));
        // Checks that the model's indexes, counts and signals agree with each other; a violation
        // fails the test.
        QAbstractItemModelTester tester(model());
        // The column list fetched from the data table hides the member function of the same name,
        // hence "this".
        QCOMPARE(this->columns(), columns);
        QStringList cells;
        for (int r = 0; r < model()->rowCount(); ++r)
            cells << row(r).join(u'|');
        QCOMPARE(cells, rows);
        for (int c = 0; c < model()->columnCount(); ++c)
            QVERIFY(f->find<ui::JsonTable>("rowsTable")->columnWidth(c) <= ui::JsonTable::kMaxColumnWidth);
        QCOMPARE(rowRequests(), QList<QByteArray>{"GET /api/v1/admin/data-browser/tables/users?limit=50&offset=0"});
        // None of these pages holds 50 rows, so nothing further is offered.
        QVERIFY(!more()->isVisibleTo(f->screen()));
    }

    // Pages too wide or too long to show whole: the first columns and a
    // note of how many there are, a cell's start.
    void hugeShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("note"); // empty: none shown
        QTest::addColumn<QStringList>("firstColumns");
        QTest::addColumn<QString>("lastCell"); // of the first row
        // Each value equals the number of its column. With 200 columns shown, c0 to c199, the last
        // cell must read "199".
        Json wide = Json::object();
        for (int i = 0; i < 10'000; ++i)
            wide[numbered("c", i)] = i;
        QTest::newRow("10,000 columns") << toJsonBytes(Json::array({wide, wide}))
                                        << "Showing the first 200 of 10,000 columns." << QStringList{"c0", "c1"}
                                        << "199";
        // Here the width comes from the column list while the only row has a single key, c199. Its
        // value lands in the last column that is shown.
        Json names = Json::array();
        for (int i = 0; i < 100'000; ++i)
            names.push_back(numbered("c", i));
        QTest::newRow("100,000 columns named")
            << toJsonBytes(Json{{"columns", names}, {"rows", Json::array({{{"c199", "last"}}})}})
            << "Showing the first 200 of 100,000 columns." << QStringList{"c0", "c1"} << "last";
        const std::string megabyte(1 << 20, 'x');
        // A long cell is cut to kCellChars characters in all, of which the last is the ellipsis.
        const QString start = QString(ui::JsonTableModel::kCellChars - 1, u'x') + QChar(0x2026);
        QTest::newRow("a cell of a megabyte") << toJsonBytes(Json::array({{{"id", 1}, {"note", megabyte}}})) << ""
                                              << QStringList{"id", "note"} << start;
        // The text of the nested value begins with the five characters "{a: [", so five fewer x
        // fit before the ellipsis.
        QTest::newRow("a nested megabyte")
            << toJsonBytes(Json::array({{{"id", 1}, {"deep", {{"a", Json::array({megabyte})}}}}})) << ""
            << QStringList{"id", "deep"} << QStringLiteral("{a: [") + start.mid(5);
    }
    void hugeShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, note);
        QFETCH(QStringList, firstColumns);
        QFETCH(QString, lastCell);
        open();
        f->server.on("GET", kTables + "/users", rawJson(body));
        choose(QStringLiteral("users"));
        QTRY_COMPARE(shown("rowsArea"), QStringLiteral("content"));
        // Two names are enough to show that the columns are the first ones in their order; the
        // limit on their number is checked next.
        QCOMPARE(this->columns().mid(0, 2), firstColumns);
        QVERIFY(model()->columnCount() <= ui::JsonTableModel::kMaxColumns);
        QCOMPARE(row(0).last(), lastCell);
        // The note appears only when columns were left out, not when a cell was cut.
        QCOMPARE(f->visible(QStringLiteral("columnsNote")), !note.isEmpty());
        if (!note.isEmpty())
            QCOMPARE(f->text(QStringLiteral("columnsNote")), note);
        QCoreApplication::processEvents();
        // The tag of the row becomes part of the file name, with dashes for spaces and no commas:
        // "10,000 columns" gives "data-browser-10000-columns".
        grabToPng(f->screen(), QStringLiteral("data-browser-") + QString::fromLatin1(QTest::currentDataTag())
                                                                    .replace(u' ', u'-').remove(u','));
    }

    // A table of a long name shows its start in the drop-down; the rows
    // asked for are those of the whole name.
    void longTableName()
    {
        const QString name = QString(40'000, u't');
        open(Json::array({name.toStdString()}));
        ui::Dropdown *d = dropdown();
        QVERIFY(d->itemText(0).size() <= ui::kLineChars);
        // The route has the whole name. If the screen sent the shortened text of the drop-down,
        // this route wouldn't answer.
        f->server.on("GET", kTables + "/" + name.toLatin1(), Scripted::json(rowsOf(1)));
        d->setFocus();
        QTest::keyClick(d, Qt::Key_F4);
        QAbstractItemView *list = d->view();
        QTRY_VERIFY(list->isVisible());
        // The same walk as in choose(), by row number, since the shortened text can't be searched
        // for by the full name.
        while (list->currentIndex().row() != 0)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(shown("rowsArea"), QStringLiteral("content"));
        QCOMPARE(rowRequests(),
                 QList<QByteArray>{"GET /api/v1/admin/data-browser/tables/" + name.toLatin1() + "?limit=50&offset=0"});
    }

    void pageFailure_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QString>("area");
        // "rows" is present but an object, which is an error. A reply that is no object or list at
        // all, such as a text or an empty body, counts as a page without rows.
        QTest::newRow("rows not a list") << rawJson(R"({"rows":{"id":1}})")
                                         << "The server sent table rows that are not a list";
        QTest::newRow("403") << Scripted::json(403, {{"detail", "no"}}) << ui::kPermissionText;
        QTest::newRow("404") << Scripted::json(404, {{"detail", "Table not found"}}) << ui::kNotAvailableText;
        QTest::newRow("422 message") << Scripted::json(422, {{"detail", "bad table"}}) << "bad table";
        QTest::newRow("a text is no rows") << rawJson(R"("hello")") << "No rows";
        QTest::newRow("an empty body is no rows") << Scripted::empty() << "No rows";
        // Known columns alone don't make a table: without rows the message takes the place of the
        // header.
        QTest::newRow("no rows") << rawJson(R"({"columns":["id"],"rows":[]})") << "No rows";
    }
    void pageFailure()
    {
        QFETCH(Scripted, answer);
        QFETCH(QString, area);
        open();
        f->server.on("GET", kTables + "/tags", answer);
        choose(QStringLiteral("tags"));
        QTRY_COMPARE(shown("rowsArea"), area);
        // The controls stay usable; "Retry" asks for the first page again.
        QVERIFY(dropdown()->isEnabled() && f->find("currentOrgSwitch")->isEnabled());
        // Not every state has to offer "Retry", so this part runs only where the button is there
        // and visible. It then replaces the route with a good page and expects exactly one further
        // request.
        if (auto *retry = f->find<ui::ContentStack>("rowsArea")->stateView()->findChild<QWidget *>("stateRetry");
            retry && retry->isVisible()) {
            f->server.on("GET", kTables + "/tags", Scripted::json(rowsOf(1)));
            QTest::mouseClick(retry, Qt::LeftButton);
            QTRY_COMPARE(shown("rowsArea"), QStringLiteral("content"));
            QCOMPARE(rowRequests().size(), 2);
        }
    }

    // Offsets count the kept rows; "Load more" shows while a page held 50.
    void paging_data()
    {
        QTest::addColumn<int>("objects");
        QTest::addColumn<int>("others"); // non-object elements mixed in
        QTest::addColumn<bool>("offered");
        QTest::newRow("50: more") << 50 << 0 << true;
        QTest::newRow("49: the end") << 49 << 0 << false;
        // 53 elements arrive and 50 are kept. The next offset must be 50, not 53.
        QTest::newRow("50 objects among 3 others: more at 50") << 50 << 3 << true;
        // 50 elements arrive but only 47 are kept. The kept rows decide, so nothing further is
        // offered.
        QTest::newRow("47 objects among 3 others: the end") << 47 << 3 << false;
    }
    void paging()
    {
        QFETCH(int, objects);
        QFETCH(int, others);
        QFETCH(bool, offered);
        open();
        f->server.on("GET", kTables + "/tags", [&](const RecordedRequest &r) {
            // Tells the first page from the next: "offset=50" doesn't contain "offset=0".
            if (r.query.contains("offset=0")) {
                Json page = rowsOf(objects);
                // Puts the numbers 0, 1 and 2 at positions 0, 2 and 4, between the first objects,
                // so dropping them has to close gaps and not just cut an end.
                for (int i = 0; i < others; ++i)
                    page.insert(page.begin() + 2 * i, Json(i));
                return Scripted::json(page);
            }
            // A further page naming other columns keeps the ones shown.
            return Scripted::json({{"columns", {"other"}}, {"rows", rowsOf(20, 50)}});
        });
        choose(QStringLiteral("tags"));
        QTRY_COMPARE(model()->rowCount(), objects);
        // Attached before "Load more" is pressed, so the signals for the appended rows are checked
        // too.
        QAbstractItemModelTester tester(model());
        QCOMPARE(more()->isVisibleTo(f->screen()), offered);
        if (!offered)
            return;
        QTest::mouseClick(more()->button(), Qt::LeftButton);
        // 50 rows from the first page and 20 from the second. As 20 is less than a full page, the
        // button goes away afterwards.
        QTRY_COMPARE(model()->rowCount(), 70);
        QCOMPARE(rowRequests().last(), QByteArray("GET /api/v1/admin/data-browser/tables/tags?limit=50&offset=50"));
        QCOMPARE(columns(), (QStringList{"id", "n"}));
        // The second page is numbered from 50, so r69 in row 69 shows that the rows were appended
        // in order, with none missing or doubled.
        QCOMPARE(row(69), (QStringList{"r69", "69"}));
        QVERIFY(!more()->isVisibleTo(f->screen()));
        QCOMPARE(rowRequests().size(), 2);
    }

    // A failed further page: its text in the snack bar, the rows and the
    // offer stay, and pressing again asks for the same offset.
    void loadMoreFailure_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QString>("snack");
        QTest::newRow("403") << Scripted::json(403, {{"detail", "no"}}) << ui::kPermissionText;
        // Unlike on a first page, the server's detail is shown for a 404 here.
        QTest::newRow("404 has no text of its own") << Scripted::json(404, {{"detail", "gone"}}) << "gone";
        QTest::newRow("rows not a list") << rawJson(R"({"data":"x"})")
                                         << "The server sent table rows that are not a list";
    }
    void loadMoreFailure()
    {
        QFETCH(Scripted, answer);
        QFETCH(QString, snack);
        open();
        // The first page succeeds and every further one fails, so the second press meets the same
        // failure as the first.
        f->server.on("GET", kTables + "/tags", [&](const RecordedRequest &r) {
            return r.query.contains("offset=0") ? Scripted::json(rowsOf(50)) : answer;
        });
        choose(QStringLiteral("tags"));
        QTRY_COMPARE(model()->rowCount(), 50);
        QTest::mouseClick(more()->button(), Qt::LeftButton);
        QTRY_COMPARE(f->snack(), snack);
        QCOMPARE(model()->rowCount(), 50);
        // The button must have left its loading state, or the second press would do nothing.
        QVERIFY(more()->isVisibleTo(f->screen()) && !more()->loading());
        QTest::mouseClick(more()->button(), Qt::LeftButton);
        QTRY_COMPARE(rowRequests().size(), 3);
        // The first page is left out of the comparison; the two presses must have sent the same
        // request, with the offset unmoved by the failure.
        QCOMPARE(rowRequests().mid(1), (QList<QByteArray>(2, "GET /api/v1/admin/data-browser/tables/tags?limit=50&offset=50")));
    }

    void orgFilter_data()
    {
        QTest::addColumn<bool>("withOrganisation");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("off") << true << false << QByteArray("limit=50&offset=0");
        QTest::newRow("on, Acme selected") << true << true << QByteArray("limit=50&offset=0&organisation_id=o1");
        // With the switch on but no organisation selected the parameter is left out, not sent
        // empty.
        QTest::newRow("on, none selected") << false << true << QByteArray("limit=50&offset=0");
    }
    void orgFilter()
    {
        QFETCH(bool, withOrganisation);
        QFETCH(bool, switchOn);
        QFETCH(QByteArray, query);
        // init() has already signed in with the default account, so this case starts over with a
        // new fixture and an account without organisations, before the screen is opened.
        if (!withOrganisation) {
            f = std::make_unique<ScreenFixture>();
            f->serveAccount({}, Json::array());
            f->signIn();
        }
        open();
        f->server.on("GET", kTables + "/tags", Scripted::json(rowsOf(2)));
        // Flipping the switch with no table chosen sends nothing.
        if (switchOn)
            QTest::mouseClick(f->find("currentOrgSwitch"), Qt::LeftButton);
        choose(QStringLiteral("tags"));
        // Exactly one request: a flip made before the choice would have added one if it had asked
        // for rows.
        QTRY_COMPARE(rowRequests().size(), 1);
        QCOMPARE(f->server.last().query, query);
        // With a table chosen, each flip reads the first page again.
        QTest::mouseClick(f->find("currentOrgSwitch"), Qt::LeftButton);
        QTRY_COMPARE(rowRequests().size(), 2);
        // The flip reverses the first state. In "off" the id appears now, in "on" it goes away,
        // and without an organisation it is absent both times.
        QCOMPARE(f->server.last().query.contains("organisation_id"), !switchOn && withOrganisation);
    }

    // "Load more" continues the list it extends: the organisation chosen
    // in the shell meanwhile counts from the next first page.
    void loadMoreKeepsItsOrganisation()
    {
        open();
        f->server.on("GET", kTables + "/tags", [](const RecordedRequest &r) {
            return Scripted::json(r.query.contains("offset=0") ? rowsOf(50) : rowsOf(5, 50));
        });
        // Turned on before the table is chosen, so the first page already carries o1.
        QTest::mouseClick(f->find("currentOrgSwitch"), Qt::LeftButton);
        choose(QStringLiteral("tags"));
        QTRY_COMPARE(model()->rowCount(), 50);
        // The 50 rows of o1 stay on screen. A further page of o2 would mix the rows of two
        // organisations in one list.
        f->selectOrganisation(QStringLiteral("o2"));
        QTest::mouseClick(more()->button(), Qt::LeftButton);
        QTRY_COMPARE(model()->rowCount(), 55);
        // A new table starts a new first page, and this is where o2 takes effect. No rows are
        // scripted for it, as only its request line is compared.
        choose(QStringLiteral("users"));
        QTRY_COMPARE(rowRequests().size(), 3);
        QCOMPARE(rowRequests(), (QList<QByteArray>{
                                    "GET /api/v1/admin/data-browser/tables/tags?limit=50&offset=0&organisation_id=o1",
                                    "GET /api/v1/admin/data-browser/tables/tags?limit=50&offset=50&organisation_id=o1",
                                    "GET /api/v1/admin/data-browser/tables/users?limit=50&offset=0&organisation_id=o2"}));
    }

    // An answer for a table or a switch position the user has left is
    // dropped: a slow first page, or a slow further page.
    void lateAnswerDropped_data()
    {
        QTest::addColumn<bool>("furtherPage"); // the slow answer is the second page of tags
        QTest::addColumn<bool>("byTable");     // the user moves on by table (else by the switch)
        QTest::newRow("first page, other table") << false << true;
        QTest::newRow("first page, switch flipped") << false << false;
        QTest::newRow("further page, other table") << true << true;
        QTest::newRow("further page, switch flipped") << true << false;
    }
    void lateAnswerDropped()
    {
        QFETCH(bool, furtherPage);
        QFETCH(bool, byTable);
        open();
        // One handler plays three parts: rows of "org" at once when the switch is on, the "late"
        // rows after 400 ms for the page under test, and a quick first page when the slow one is
        // to be the second.
        f->server.on("GET", kTables + "/tags", [&](const RecordedRequest &r) {
            if (r.query.contains("organisation_id"))
                return Scripted::json(rowsOf(2, 0, "org"));
            if (r.query.contains("offset=50") || !furtherPage)
                return Scripted::json(rowsOf(50, 50, "late")).after(400);
            return Scripted::json(rowsOf(50));
        });
        f->server.on("GET", kTables + "/users", Scripted::json(rowsOf(3, 0, "user")));
        choose(QStringLiteral("tags"));
        if (furtherPage) {
            QTRY_COMPARE(model()->rowCount(), 50);
            QTest::mouseClick(more()->button(), Qt::LeftButton);
        }
        // The slow request must have reached the server before the user moves on; otherwise there
        // would be no late answer to drop.
        QTRY_VERIFY(rowRequests().size() == (furtherPage ? 2 : 1));
        if (byTable)
            choose(QStringLiteral("users"));
        else
            QTest::mouseClick(f->find("currentOrgSwitch"), Qt::LeftButton);
        // The id of the first row tells whose answer is shown: user0 or org0 for the new one,
        // while the slow rows begin with "late".
        const QString first = byTable ? QStringLiteral("user0") : QStringLiteral("org0");
        QTRY_COMPARE(model()->index(0, 0).data().toString(), first);
        // Waits for the server to finish with the slow answer too, then lets the screen handle
        // what has arrived. Checked any earlier, the rows would be right even if late answers were
        // accepted.
        QVERIFY(f->server.waitForAllClosed());
        QCoreApplication::processEvents();
        QCOMPARE(model()->rowCount(), byTable ? 3 : 2);
        QCOMPARE(model()->index(0, 0).data().toString(), first);
        // A dropped further page mustn't leave the button loading. The new lists hold 3 or 2 rows,
        // so the button must be hidden as well.
        QVERIFY(!more()->isVisibleTo(f->screen()) && !more()->loading());
        QVERIFY(f->snack().isEmpty());
    }
};

QTEST_MAIN(DataBrowserScreenTest)
#include "tst_data_browser_screen.moc"
