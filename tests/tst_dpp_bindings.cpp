// The template bindings screen driven as a user would, against the fake
// server: the load (tags with a limit of 200, then templates), the empty
// views in their order, the search (trimmed, any case, name or EPC, no
// request, the count of all tags), both apply bodies, applies of two rows
// side by side, rows reset by an organisation switch, and rows built only
// while in view.

#include "screens/passports/dpp_bindings_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "widgets/form_controls.h"
#include "widgets/list_controls.h"
#include "widgets/live_rows.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

Q_DECLARE_METATYPE(ruvo::test::Scripted)

namespace {

// Paths are registered without the "/api/v1" prefix and without a query, while the recorded
// requests carry both, as the comparison in loadsTagsThenTemplates shows.
const QByteArray kTags = "/organizations/o1/tags/paginated";
const QByteArray kTemplates = "/organizations/o1/passport-templates/";

// Ids follow the position in the list, so the first pair becomes "t1" and the second "t2". The
// count of 900 differs from the length of every list used here, so a screen that showed the
// server's count would fail the "tag(s)" checks.
Json tagPage(const QList<QPair<QString, QString>> &tags)
{
    Json data = Json::array();
    int i = 0;
    for (const auto &[name, epc] : tags)
        data.push_back({{"id", "t" + QString::number(++i)}, {"name", name}, {"epcid", epc}});
    return {{"data", data}, {"count", 900}};
}
// Tag 7 gets the name "Tag 7" and the EPC "E2000007": the number is padded with zeros to six
// digits.
Json manyTags(int n)
{
    QList<QPair<QString, QString>> tags;
    for (int i = 1; i <= n; ++i)
        tags.append({QString("Tag %1").arg(i), QString("E2%1").arg(i, 6, 10, QChar('0'))});
    return tagPage(tags);
}
// Two templates share the name "Standard" on purpose. A choice resolved by name could not tell p1
// from p3.
Json templates()
{
    return Json::array({{{"id", "p1"}, {"name", "Standard"}}, {{"id", "p2"}, {"name", "Cold chain"}},
                        {{"id", "p3"}, {"name", "Standard"}}});
}

// The pointers are borrowed from a built row widget, and name is a copy of its label. Fetch a Row
// again after anything that may rebuild the list, such as a search, a reload or a scroll.
struct Row {
    ui::Dropdown *choice;
    ui::CheckBox *lock;
    ui::Button *apply;
    QString name;
};

} // namespace

// Each test scripts the server's answers, opens the screen with open(), acts on the widgets of a
// row and then compares the recorded requests, the snacks and the state the screen holds. The
// helpers stand outside the slots section, because QTest would run a private slot as a test of its
// own.
class DppBindingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // The answers are registered before the screen is shown, since showing it starts the load.
    // Returns once the load has ended, well or badly.
    DppBindingsScreen *open(Json tags = manyTags(3), Json tpls = templates())
    {
        f->server.on("GET", kTags, Scripted::json(tags));
        f->server.on("GET", kTemplates, Scripted::json(tpls));
        f->signIn();
        auto *screen = f->show(new DppBindingsScreen);
        // On a timeout QTRY_VERIFY leaves with a bare return, which a function returning a pointer
        // cannot contain, so a lambda takes it. The failure is recorded, but open() still goes on
        // and returns the screen.
        [&] { QTRY_VERIFY(!screen->loaded().loading()); }();
        return screen;
    }
    // The index counts the rows shown, not the tag ids: with no search, row 1 is "Tag 2" with the
    // id "t2".
    Row row(DppBindingsScreen *screen, int at)
    {
        // Rows in view are built once the list has been laid out.
        const bool built = QTest::qWaitFor([&] { return screen->rows()->rowWidget(at) != nullptr; }, 5000);
        QWidget *w = screen->rows()->rowWidget(at);
        // Callers use the pointers unchecked, so a missing row ends the whole test program here
        // with its number instead of crashing later on a null pointer.
        if (!built || !w)
            qFatal("row %d is not built", at);
        return {w->findChild<ui::Dropdown *>("bindingTemplate"), w->findChild<ui::CheckBox *>("bindingLocked"),
                w->findChild<ui::Button *>("bindingApply"), w->findChild<QLabel *>("bindingName")->text()};
    }
    // Reads the filtered list the screen holds rather than the widgets, so rows out of view count
    // too.
    QStringList shownNames(DppBindingsScreen *screen)
    {
        QStringList out;
        for (const Tag &t : screen->_filtered())
            out << t.name;
        return out;
    }
    // In this screen's tests a POST is an apply. Leaving out the GETs of the load makes the size
    // of the result the number of applies sent.
    QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : f->server.requests())
            if (r.method == "POST")
                out << r;
        return out;
    }

private Q_SLOTS:
    // QTest calls this before each test and before each row of a data table, so neither scripted
    // answers nor recorded requests carry over from one to the next.
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    // Runs after a failed check as well, so the next test starts without the old fixture.
    void cleanup() { f.reset(); }

    void loadsTagsThenTemplates()
    {
        auto *screen = open(manyTags(200));
        QCOMPARE(f->screenRequests(), (QList<QByteArray>{"GET /api/v1" + kTags + "?skip=0&limit=200",
                                                         "GET /api/v1" + kTemplates}));
        QCOMPARE(f->text("bindingsCount"), "200 tag(s)"); // the tags held, not the server's count
        // Every row starts at "— None —", unlocked; the drop-down offers
        // the templates in their order, same names told apart by id.
        Row first = row(screen, 0);
        QCOMPARE(first.choice->currentText(), ui::kNoneChoice);
        QStringList items;
        for (int i = 0; i < first.choice->count(); ++i)
            items << first.choice->itemText(i);
        QCOMPARE(items, (QStringList{ui::kNoneChoice, "Standard", "Cold chain", "Standard"}));
        QVERIFY(!first.lock->isChecked());
        // Only the rows in view (and one past the edge) are widgets.
        const std::vector<int> built = screen->rows()->builtRows();
        // With 200 tags held, a list that built a widget for every row would go far past this
        // bound.
        QVERIFY2(built.size() < 16, qPrintable(QString::number(built.size())));
        // Row 0 was fetched above, so the list of built rows cannot be empty when front() is read.
        QCOMPARE(built.front(), 0);
        grabToPng(screen, "dpp-bindings");
    }

    // The rows that meet two conditions at once fix the order: without tags and templates the text
    // is "No tags", and without templates a search that finds nothing still reports the missing
    // templates.
    void emptyViewsInOrder_data()
    {
        QTest::addColumn<Json>("tags");
        QTest::addColumn<Json>("templates");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no tags, no templates") << tagPage({}) << Json::array() << "" << "No tags";
        QTest::newRow("tags, no templates") << manyTags(2) << Json::array() << ""
                                            << "No passport templates exist. Create one first.";
        QTest::newRow("no templates beats no match") << manyTags(2) << Json::array() << "zzz"
                                                     << "No passport templates exist. Create one first.";
        QTest::newRow("no match") << manyTags(2) << templates() << "zzz" << "No matching tags";
    }
    void emptyViewsInOrder()
    {
        QFETCH(Json, tags);
        // Declares a local that hides the templates() function, so the call to open() below gets
        // the column's value.
        QFETCH(Json, templates);
        QFETCH(QString, search);
        QFETCH(QString, shown);
        auto *screen = open(tags, templates);
        // An empty search types nothing, so those rows check the view as the load left it.
        QTest::keyClicks(f->find<QLineEdit>("bindingsSearch"), search);
        QCOMPARE(f->text("stateEmpty"), shown);
        QVERIFY(f->visible("stateEmpty"));
        QCOMPARE(screen->rows()->count(), 0);
    }

    // Both answers are registered only after the failure, so the retry has to start over with the
    // tags and then go on to the templates.
    void aFailedLoadShowsRetry()
    {
        f->server.on("GET", kTags, Scripted::json(500, {{"detail", "Tags offline"}}));
        f->signIn();
        f->show(new DppBindingsScreen);
        QTRY_COMPARE(f->text("stateErrorText"), "Tags offline");
        QCOMPARE(f->screenRequests().size(), 1); // the templates are not asked
        // Takes the place of the 500 for the same path, without which the retry would fail again.
        f->server.on("GET", kTags, Scripted::json(manyTags(2)));
        f->server.on("GET", kTemplates, Scripted::json(templates()));
        QTest::mouseClick(f->find("stateRetry"), Qt::LeftButton);
        QTRY_COMPARE(f->text("bindingsCount"), "2 tag(s)");
        QVERIFY(!f->visible("stateErrorText"));
    }

    // The typed text is trimmed and compared without regard to case: " FREEZ " finds "Freezer A"
    // and "freezer b". "e2cc" stands in no name, so only the EPC "E2CC02" can bring up "Chiller".
    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("spaces only: all") << "   " << QStringList{"Freezer A", "Chiller", "freezer b"};
        QTest::newRow("any case, inside the name") << " FREEZ " << QStringList{"Freezer A", "freezer b"};
        QTest::newRow("by EPC alone") << "e2cc" << QStringList{"Chiller"};
        QTest::newRow("nothing") << "q" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        auto *screen = open(tagPage({{"Freezer A", "E2AA01"}, {"Chiller", "E2CC02"}, {"freezer b", "E2BB03"}}));
        // Taken after the load, so that any request caused by typing shows up as a difference.
        const qsizetype before = f->server.requests().size();
        QTest::keyClicks(f->find<QLineEdit>("bindingsSearch"), typed);
        // The filtered list is checked first and the built rows after it, so a failure tells a
        // wrong filter from a list that was not redrawn.
        QCOMPARE(shownNames(screen), shown);
        QCOMPARE(screen->rows()->count(), int(shown.size()));
        for (int i = 0; i < int(shown.size()); ++i)
            QCOMPARE(row(screen, i).name, shown[i]);
        QCOMPARE(f->text("bindingsCount"), "3 tag(s)");
        QCOMPARE(f->server.requests().size(), before); // no request
    }

    // The number of steps is also the index in the drop-down: 0 is none and gives null, 1 is p1, 2
    // is p2 and 3 is p3, the second "Standard".
    void applySendsTheRowAsShown_data()
    {
        QTest::addColumn<int>("downs"); // keyboard steps down the template list
        QTest::addColumn<bool>("lock");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("untouched") << 0 << false << QByteArray(R"({"template_id":null,"locked":false})");
        QTest::newRow("a template, locked") << 2 << true << QByteArray(R"({"template_id":"p2","locked":true})");
        QTest::newRow("the second of two same names") << 3 << false
                                                      << QByteArray(R"({"template_id":"p3","locked":false})");
        QTest::newRow("none, locked") << 0 << true << QByteArray(R"({"template_id":null,"locked":true})");
    }
    void applySendsTheRowAsShown()
    {
        QFETCH(int, downs);
        QFETCH(bool, lock);
        QFETCH(QByteArray, body);
        f->server.on("POST", "/organizations/o1/tags/t2/passport-binding", Scripted::json({{"ok", true}}));
        auto *screen = open();
        Row r = row(screen, 1);
        r.choice->setFocus();
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(r.choice, Qt::Key_Down);
        if (lock)
            QTest::mouseClick(r.lock, Qt::LeftButton);
        // A redraw (a search that keeps the row) shows the same choice.
        QTest::keyClicks(f->find<QLineEdit>("bindingsSearch"), "tag");
        // The redraw may have replaced the widgets, so the pointers from before the search must
        // not be used again.
        r = row(screen, 1);
        QCOMPARE(r.choice->currentIndex(), downs);
        QCOMPARE(r.lock->isChecked(), lock);
        QTest::mouseClick(r.apply, Qt::LeftButton);
        // The tag's name stands between U+2068 and U+2069, which isolate its writing direction
        // from the sentence around it. They are part of the expected text.
        QTRY_COMPARE(f->snack(), "Binding updated for \"\u2068Tag 2\u2069\".");
        QCOMPARE(posts().size(), 1);
        QCOMPARE(posts().first().body, body);
        // The choice stays after the apply.
        QCOMPARE(row(screen, 1).choice->currentIndex(), downs);
        QVERIFY(!row(screen, 1).apply->isBusy());
    }

    // Row 2 is pressed second but answers after 150 ms, row 0 after 300 ms. That leaves a stretch
    // in which one is done and the other must still be busy.
    void appliesRunSideBySide()
    {
        f->server.on("POST", "/organizations/o1/tags/t1/passport-binding", Scripted::json({{"ok", true}}).after(300));
        f->server.on("POST", "/organizations/o1/tags/t3/passport-binding",
                     Scripted::json(403, {{"detail", "Forbidden"}}).after(150));
        auto *screen = open();
        QTest::mouseClick(row(screen, 0).apply, Qt::LeftButton);
        QTest::mouseClick(row(screen, 2).apply, Qt::LeftButton);
        QVERIFY(row(screen, 0).apply->isBusy());
        QVERIFY(row(screen, 2).apply->isBusy());
        QVERIFY(!row(screen, 1).apply->isBusy());
        // A second press on a running row sends nothing more.
        QTest::mouseClick(row(screen, 0).apply, Qt::LeftButton);
        QTRY_VERIFY(!row(screen, 2).apply->isBusy());
        QVERIFY(row(screen, 0).apply->isBusy());
        // A 403 shows this fixed sentence, not the "Forbidden" the server sent as its detail.
        QCOMPARE(f->snack(),
                 "You don't have permission for this action on this server (demo visitors are read-only).");
        QTRY_VERIFY(!row(screen, 0).apply->isBusy());
        QTRY_COMPARE(f->snacks().last(), "Binding updated for \"\u2068Tag 1\u2069\".");
        // Three presses but two requests, since the second press on row 0 came while it was
        // running.
        QCOMPARE(posts().size(), 2);
    }

    void anApplyFromBeforeAReloadKeepsItsHandsOffTheRow()
    {
        // The second apply answers well after the first, however long the
        // reload between them takes.
        auto calls = std::make_shared<int>(0);
        // The handler runs for each request, so the shared counter can give the first apply 500 ms
        // and the second 2000 ms. The lambda holds its own reference to the counter.
        f->server.on("POST", "/organizations/o1/tags/t1/passport-binding", [calls](const RecordedRequest &) {
            return Scripted::json({{"ok", true}}).after(++*calls == 1 ? 500 : 2000);
        });
        auto *screen = open();
        QTest::mouseClick(row(screen, 0).apply, Qt::LeftButton);
        QVERIFY(row(screen, 0).apply->isBusy());
        // "Retry"-like reload: away and back; the running mark is cleared.
        f->selectOrganisation("o2");
        f->selectOrganisation("o1");
        QTRY_VERIFY(!screen->loaded().loading() && !row(screen, 0).apply->isBusy());
        QTest::mouseClick(row(screen, 0).apply, Qt::LeftButton);
        QVERIFY(row(screen, 0).apply->isBusy());
        // The first apply ends: the second still runs and keeps its spinner.
        QTRY_COMPARE(f->snacks().size(), qsizetype(1));
        // The end of an apply may clear only the mark of its own run. Clearing by tag alone would
        // stop the spinner of the second apply here.
        QVERIFY(row(screen, 0).apply->isBusy());
        QTRY_COMPARE(f->snacks().size(), qsizetype(2));
        QVERIFY(!row(screen, 0).apply->isBusy());
        QCOMPARE(posts().size(), 2);
    }

    // Both organisations have a tag with the id "t1", so a choice or lock kept by tag id would
    // turn up on the new organisation's row if the switch did not clear it.
    void anOrganisationSwitchResetsTheRows()
    {
        f->server.on("GET", "/organizations/o2/tags/paginated", Scripted::json(manyTags(2)).after(100));
        f->server.on("GET", "/organizations/o2/passport-templates/", Scripted::json(templates()));
        auto *screen = open();
        Row r = row(screen, 0);
        r.choice->setFocus();
        QTest::keyClick(r.choice, Qt::Key_Down);
        QTest::mouseClick(r.lock, Qt::LeftButton);
        QCOMPARE(screen->choiceOf("t1"), "p1");
        f->selectOrganisation("o2");
        // Two tags against the three of the first organisation make this text proof that the new
        // list has arrived.
        QTRY_COMPARE(f->text("bindingsCount"), "2 tag(s)");
        QVERIFY(!screen->loaded().loading());
        r = row(screen, 0);
        QCOMPARE(r.choice->currentText(), ui::kNoneChoice);
        QVERIFY(!r.lock->isChecked());
        QCOMPARE(screen->choiceOf("t1"), DppBindingsScreen::kNone);
        QVERIFY(!screen->lockedOf("t1"));
    }

    void tabWalksIntoRowsOutOfView()
    {
        auto *screen = open(manyTags(60));
        ui::LiveRows *rows = screen->rows();
        QCOMPARE(rows->verticalScrollBar()->value(), 0);
        // The last row in view, then Tab on to the rows below it.
        int last = 0;
        // The bottom edge of row last + 1 lies at (last + 2) * rowHeight. With rows of 50 and a
        // viewport of 220, row 3 ends at 200 and fits, row 4 ends at 250 and does not, so last
        // stops at 3.
        while (rows->rowWidget(last + 1) && (last + 2) * rows->rowHeight() <= rows->viewport()->height())
            ++last;
        row(screen, last).apply->setFocus(Qt::TabFocusReason);
        // The apply button is the last control of its row, so one Tab has to reach a row that was
        // not wholly in view. The key goes to whatever holds the focus, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(rows->rowWidget(last + 1)->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(rows->verticalScrollBar()->value() > 0); // scrolled to it
        QVERIFY(rows->rowWidget(last + 2)); // and the next one is built
        // Three more Tabs: that row's drop-down, box and button, then the next row.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(rows->rowWidget(last + 2)->isAncestorOf(QApplication::focusWidget()));
        // Back up by Shift+Tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(rows->rowWidget(last + 1)->isAncestorOf(QApplication::focusWidget()));
    }
};

QTEST_MAIN(DppBindingsTest)
#include "tst_dpp_bindings.moc"
