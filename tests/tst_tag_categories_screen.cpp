// The tag categories driven as a user would, against the fake server: the
// inline create (trimmed, one at a time, text typed meanwhile kept, a
// refusal in the snack bar), the rename dialog's rules on the wire, select
// mode's hold on the field, a row tap that opens nothing, the rows' look.

#include "screens/catalog/tag_categories_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "typed_text.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

// Makes Scripted usable as a test data column, so a row of createFromTheField can carry the
// server's whole answer and QFETCH can take it back out. It has to stand outside the namespaces
// and before the first addColumn<Scripted>.
Q_DECLARE_METATYPE(ruvo::test::Scripted)

namespace {

// Relative to the API root: the recorded request lines carry "/api/v1" in front of it. The closing
// slash matters, because rename() appends the bare id to form the PUT path.
const QByteArray kCategories = "/organizations/o1/tag-categories/";

Json category(const QString &id, const QString &name, bool isDefault = false)
{
    return {{"id", id}, {"organisation_id", "o1"}, {"name", name}, {"is_default", isDefault}};
}

// The default category gives the badge, and the blanks around " Vans " give the rename case where
// an untouched name still counts as a change. Several tests wait for exactly three rows, so adding
// or dropping an entry here means changing those waits and the row numbers in rename_data too.
Json categories()
{
    return Json::array({category("c1", "Pallets", true), category("c2", "Cold boxes"), category("c3", " Vans ")});
}

// The dialog is a top-level window, so it is looked for among the application's windows and not
// inside the screen. The visibility check passes over one that is hidden but not yet deleted. Null
// means none is open, which callers use both to poll for the dialog and to assert that it stayed
// away.
RenameCategoryDialog *openRename()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<RenameCategoryDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

class TagCategoriesScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    // These look the widget up again at each call and keep no pointer, so they go on working after
    // looks() has shown a new screen.
    ui::RecordList *list() { return f->find<ui::RecordList>("recordList"); }
    QLineEdit *field() { return f->find<QLineEdit>("newCategoryName"); }
    ui::Button *add() { return f->find<ui::Button>("createButton"); }
    // Call it after signIn() and after scripting the answers the test needs, since showing the
    // screen sends the list request.
    TagCategoriesScreen *open()
    {
        auto *screen = f->show(new TagCategoriesScreen);
        // The QTRY macros return without a value when they fail, so they cannot stand in a
        // function that returns a pointer. The wait's result is dropped here, and a list that did
        // not load shows up in the caller's own checks.
        [[maybe_unused]] const bool listed = QTest::qWaitFor([this] { return list()->model()->rowCount() == 3; });
        return screen;
    }
    // Filters by method alone, whatever the path, and keeps the order of arrival. A count of 0 or
    // 1 therefore also rules out stray requests of that method to other addresses.
    QList<RecordedRequest> sent(const QByteArray &method) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : f->server.requests())
            if (r.method == method)
                out << r;
        return out;
    }

private Q_SLOTS:
    // The list answer is scripted before any screen exists, because the screen asks for it as soon
    // as it is shown. POST and PUT are left to the tests that need them.
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        f->server.on("GET", kCategories, Scripted::json(categories()));
    }
    // Without this, the next init() would build its new fixture while the old one still lived, as
    // the assignment destroys the old object last. Qt Test runs cleanup() after a failed test as
    // well.
    void cleanup() { f.reset(); }

    void rowsAndToolbar()
    {
        f->signIn();
        auto *screen = open();
        QCOMPARE(list()->model()->rowCount(), 3);
        // Checks the model's consistency now and at later changes, and reports a breach as a
        // failure of this test.
        QAbstractItemModelTester tester(list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!f->visible("listCount")); // no count
        QVERIFY(f->visible("newCategoryName"));
        QCOMPARE(field()->placeholderText(), "New category name\u2026");
        QCOMPARE(add()->text(), "Add");
        // The field takes the free width of the toolbar.
        QVERIFY(field()->width() > screen->width() / 2);
        const ui::RowSpec first = list()->recordModel()->rowSpec(0);
        QCOMPARE(first.cells.at(0).text, "Pallets");
        QCOMPARE(first.cells.at(1).text, "DEFAULT");
        // A category that is not the default still has its badge cell, of kind empty, so the cell
        // positions are the same in both sorts of row.
        QCOMPARE(list()->recordModel()->rowSpec(1).cells.at(1).kind, ui::Cell::Kind::empty);
        QCOMPARE(first.actions.size(), size_t(2));
        QCOMPARE(first.actions.at(0).tooltip, "Rename");
        QCOMPARE(first.actions.at(1).tooltip, "Delete");
        // Compares the whole list, so a second load or a changed query fails here as well as a
        // missing one.
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kCategories + "?limit=500"}));
    }

    void createFromTheField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QByteArray>("body"); // empty: nothing sent
        QTest::addColumn<QString>("left");    // the field afterwards
        QTest::addColumn<QString>("snack");
        const Scripted ok = Scripted::json(201, category("c9", "Crates"));
        // Even the blank rows carry a success answer: a POST sent by mistake would be served
        // normally and then show up in the count. The blanks themselves stay in the field.
        QTest::newRow("blank") << "   " << true << ok << QByteArray() << "   " << "";
        QTest::newRow("trimmed, by Add") << "  Crates " << false << ok
                                         << QByteArray(R"({"organisation_id":"o1","name":"Crates"})") << "" << "";
        QTest::newRow("by Enter") << "Crates" << true << ok
                                  << QByteArray(R"({"organisation_id":"o1","name":"Crates"})") << "" << "";
        // For a 403 the server's own "no" is replaced by the fixed permission text, while the 409
        // below shows its detail word for word. Both leave "Crates" in the field, ready for
        // another try.
        QTest::newRow("refused") << "Crates" << false << Scripted::json(403, {{"detail", "no"}})
                                 << QByteArray(R"({"organisation_id":"o1","name":"Crates"})") << "Crates"
                                 << ui::kPermissionText;
        QTest::newRow("server message") << "Crates" << true << Scripted::json(409, {{"detail", "Name taken"}})
                                        << QByteArray(R"({"organisation_id":"o1","name":"Crates"})") << "Crates"
                                        << "Name taken";
        // Every Unicode blank at the ends goes; one inside stays.
        for (const char16_t blank : {u'\u00a0', u'\u2007', u'\u3000'}) {
            const QString b(QChar{blank});
            QTest::addRow("U+%04X alone is blank", unsigned(blank)) << b + b << true << ok << QByteArray() << b + b << "";
            QTest::addRow("U+%04X at the ends", unsigned(blank))
                << b + "Cold" + b + "crates" + b << false << ok
                << "{\"organisation_id\":\"o1\",\"name\":\"Cold" + b.toUtf8() + "crates\"}" << "" << "";
        }
    }
    void createFromTheField()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(Scripted, answer);
        QFETCH(QByteArray, body);
        QFETCH(QString, left);
        QFETCH(QString, snack);
        f->server.on("POST", kCategories, answer);
        f->signIn();
        auto *screen = open();
        typeText(field(), typed);
        if (byEnter)
            QTest::keyClick(field(), Qt::Key_Return);
        else
            QTest::mouseClick(add(), Qt::LeftButton);
        // No wait is needed before these checks: a create starts within the key press or click
        // itself, as oneCreateAtATime() also relies on.
        if (body.isEmpty()) {
            QVERIFY(!screen->creating());
            QCOMPARE(sent("POST").size(), 0);
            QCOMPARE(field()->text(), left);
            return;
        }
        // The field and the snack bar are settled once the answer has been handled, so this wait
        // comes before the checks on them.
        QTRY_VERIFY(!screen->creating());
        QCOMPARE(sent("POST").size(), 1);
        QCOMPARE(sent("POST").first().body, body);
        QCOMPARE(field()->text(), left);
        QCOMPARE(f->snack(), snack);
        // A success reloads; a failure does not.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), snack.isEmpty() ? 2 : 1);
    }

    // While a create runs neither Enter nor "Add" starts another, and text
    // typed meanwhile is kept when the answer arrives.
    void oneCreateAtATime_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("left");
        QTest::newRow("nothing typed meanwhile: cleared") << "" << "";
        // The name sent is "Crates", but by the time the answer arrives the field reads "Crates
        // and lids", so clearing it would lose text that was not saved.
        QTest::newRow("typed meanwhile: kept") << " and lids" << "Crates and lids";
    }
    void oneCreateAtATime()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, left);
        // The delayed answer holds the create open while the checks and the second attempts below
        // run. With an immediate answer they could meet a create that had already ended.
        f->server.on("POST", kCategories, Scripted::json(201, category("c9", "Crates")).after(600));
        f->signIn();
        auto *screen = open();
        QTest::keyClicks(field(), "Crates");
        QTest::keyClick(field(), Qt::Key_Return);
        QVERIFY(screen->creating());
        QVERIFY(add()->isBusy());
        QVERIFY(!add()->isEnabled());
        QVERIFY(field()->isEnabled()); // still editable
        // Both ways of starting a create are tried while the field still holds a valid name, so a
        // blank field cannot be the reason that just one POST is counted.
        QTest::keyClick(field(), Qt::Key_Return);
        QTest::mouseClick(add(), Qt::LeftButton);
        QTest::keyClicks(field(), meanwhile);
        QTRY_VERIFY(!screen->creating());
        QCOMPARE(sent("POST").size(), 1);
        QCOMPARE(field()->text(), left);
        QVERIFY(!add()->isBusy());
        QVERIFY(add()->isEnabled());
    }

    void rename_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed"); // "=" leaves the field as it opened
        QTest::addColumn<QString>("how");   // "enter", "save", "cancel", "escape"
        QTest::addColumn<QByteArray>("body"); // empty: nothing sent
        // The trimmed input is compared with the stored name as it stands. "Pallets" against
        // "Pallets" sends nothing, and neither does an input that is empty after trimming.
        QTest::newRow("the same name") << 0 << "Pallets" << "save" << QByteArray();
        QTest::newRow("untouched") << 0 << "=" << "enter" << QByteArray();
        QTest::newRow("empty") << 0 << "" << "save" << QByteArray();
        QTest::newRow("blank") << 0 << "   " << "enter" << QByteArray();
        // The comparison respects letter case, so "pallets" differs from "Pallets" and is sent.
        QTest::newRow("only the letter case") << 0 << "pallets" << "enter" << QByteArray(R"({"name":"pallets"})");
        QTest::newRow("trimmed") << 1 << "  Crates  " << "save" << QByteArray(R"({"name":"Crates"})");
        // The stored name is " Vans "; trimming the untouched field gives "Vans", which differs
        // from it, so saving sends the cleaned name.
        QTest::newRow("a stored name with blanks, untouched") << 2 << "=" << "save" << QByteArray(R"({"name":"Vans"})");
        QTest::newRow("cancelled") << 1 << "Crates" << "cancel" << QByteArray();
        QTest::newRow("escape") << 1 << "Crates" << "escape" << QByteArray();
        // A rename to blanks alone sends nothing, whichever blanks.
        for (const char16_t blank : {u'\u00a0', u'\u2007', u'\u3000'}) {
            const QString b(QChar{blank});
            QTest::addRow("U+%04X alone is blank", unsigned(blank)) << 0 << b + b << "save" << QByteArray();
            QTest::addRow("U+%04X at the ends", unsigned(blank))
                << 1 << b + "Cold" + b + "crates" + b << "enter"
                << "{\"name\":\"Cold" + b.toUtf8() + "crates\"}";
        }
    }
    void rename()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QByteArray, body);
        // Maps the row to its id in the order of categories(). The answer's own values match no
        // row and need not, since the list is loaded again after a rename.
        f->server.on("PUT", kCategories + (row == 0 ? "c1" : row == 1 ? "c2" : "c3"),
                     Scripted::json(category("c", "x")));
        f->signIn();
        open();
        clickAction(list(), row, 0);
        RenameCategoryDialog *dialog = nullptr;
        // The assignment sits inside the polled expression, so each try searches afresh and the
        // pointer kept is the one from the try that succeeded.
        QTRY_VERIFY((dialog = openRename()));
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(), "Rename category");
        QCOMPARE(dialog->field()->placeholderText(), "Category name");
        QTRY_COMPARE(QApplication::focusWidget(), dialog->field());
        QCOMPARE(dialog->field()->text(), list()->recordModel()->rowSpec(row).cells.at(0).text);
        // The field opens filled with the current name, so it is emptied first. For the "empty"
        // row nothing is typed afterwards and the field stays empty.
        if (typed != "=") {
            dialog->field()->selectAll();
            QTest::keyClick(dialog->field(), Qt::Key_Delete);
            typeText(dialog->field(), typed);
        }
        // Turns null when the dialog is deleted, so the wait below proves that it is gone and not
        // merely hidden. The plain pointer must not be used after that wait.
        QPointer<RenameCategoryDialog> alive(dialog);
        if (how == "enter")
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        else if (how == "escape")
            QTest::keyClick(dialog->field(), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<ui::Button *>(how == "save" ? "saveButton" : "cancelButton"),
                              Qt::LeftButton);
        QTRY_VERIFY(!alive);
        // Asks for one request more than those recorded so far and expects that wait to run out.
        // Checking the PUT count straight away could pass merely because a request had not arrived
        // yet.
        if (body.isEmpty()) {
            // A rename would be on its way by now.
            QVERIFY(!f->server.waitForRequests(int(f->server.requests().size()) + 1, 300));
            QCOMPARE(sent("PUT").size(), 0);
            QCOMPARE(countLines(f->screenRequests(), "GET"), 1);
            return;
        }
        QTRY_COMPARE(sent("PUT").size(), 1);
        QCOMPARE(sent("PUT").first().body, body);
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2); // reloaded
    }

    void selectModeHoldsTheField()
    {
        f->signIn();
        auto *screen = open();
        // Outside select mode a row tap does nothing: no dialog, no request, no move.
        clickItem(list(), 1);
        // Lets queued events run, so a dialog opened with a delay would be there for the next
        // check to find.
        QCoreApplication::processEvents();
        QVERIFY(!openRename());
        QVERIFY(screen->selection().isEmpty());
        QCOMPARE(f->navigator.log, QStringList());
        QCOMPARE(f->screenRequests().size(), 1);

        // The label icon leads a row; in select mode the check box stands in its place.
        const ui::RowGeometry before = list()->rowGeometry(1);
        QVERIFY(before.lead.isValid());
        QTest::keyClicks(field(), "Crates");
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        const ui::RowGeometry selecting = list()->rowGeometry(1);
        QVERIFY(!selecting.lead.isValid());
        // The check box must span the icon's left edge: a box from 10 to 28 passes for an icon
        // starting at 14, one starting at 20 would not.
        QVERIFY(selecting.check.left() <= before.lead.left() && selecting.check.right() >= before.lead.left());
        QVERIFY(!field()->isEnabled());
        QVERIFY(!add()->isVisible());
        // The field still holds "Crates", a name that would be accepted, so it is the disabled
        // state that is tested here. The POST count at the end confirms it.
        QTest::keyClick(field(), Qt::Key_Return); // a disabled field starts nothing
        clickItem(list(), 1);
        clickItem(list(), 2);
        QCOMPARE(screen->selection().ids(), QStringList({"c2", "c3"}));
        QCOMPARE(f->text("selectedCount"), "2 selected");
        grabToPng(screen, "categories-select-dark");
        // Leaving select mode gives back the field with the text typed before it, so a
        // half-written name survives the detour.
        QTest::mouseClick(f->find("cancelSelectButton"), Qt::LeftButton);
        QVERIFY(field()->isEnabled());
        QVERIFY(add()->isVisible());
        QCOMPARE(field()->text(), "Crates");
        QCOMPARE(sent("POST").size(), 0);
    }

    // One pass by keyboard only: the field, Select, Add and the rows in Tab
    // order; Enter creates; a row's rename by keys, Escape closes it.
    void keyboardOnly()
    {
        f->server.on("POST", kCategories, Scripted::json(201, category("c9", "Crates")));
        f->signIn();
        open();
        field()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field(), "Crates");
        QTest::keyClick(field(), Qt::Key_Return);
        QTRY_COMPARE(sent("POST").size(), 1);
        QTRY_COMPARE(field()->text(), "");
        // Waits for the reload's request to be recorded; its rows may still be on their way, hence
        // the further wait below.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
        // The reload's answer shown: a list still loading is no Tab stop.
        QTRY_VERIFY(list()->isVisibleTo(f->screen()) && list()->model()->rowCount() == 3);
        QStringList order;
        QWidget *at = field();
        for (int i = 0; i < 3; ++i) {
            // Each Tab goes to the widget that has the focus at that moment, so the walk follows
            // the real focus chain from the field onwards.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            at = QApplication::focusWidget();
            order << (at ? at->objectName() : QString());
        }
        QCOMPARE(order, QStringList({"selectButton", "createButton", "recordList"}));
        // On the rows: Enter on a row opens nothing; the row's actions by keys.
        QTest::keyClick(list(), Qt::Key_Home);
        QTest::keyClick(list(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!openRename());
        grabToPng(f->screen(), "categories-keyboard-dark");
        QTest::keyClick(list(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        // Return without an arrow key takes the menu entry that is already current, and the dialog
        // that follows shows it to be Rename.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        RenameCategoryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openRename()));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->field());
        QCOMPARE(dialog->field()->text(), "Pallets");
        QPointer<RenameCategoryDialog> alive(dialog);
        QTest::keyClick(dialog->field(), Qt::Key_Escape);
        QTRY_VERIFY(!alive);
        QCOMPARE(sent("PUT").size(), 0);
    }

    // Saves pictures for looking at and compares none of them; the checks merely make sure the
    // rows and the dialog are there before each grab.
    void looks()
    {
        f->signIn();
        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            ThemeController::instance().setMode(mode, false);
            const QString theme = mode == ThemeMode::dark ? "dark" : "light";
            for (const QSize size : {QSize(1200, 700), QSize(560, 700)}) {
                f->show(new TagCategoriesScreen, size);
                QTRY_COMPARE(list()->model()->rowCount(), 3);
                QCoreApplication::processEvents();
                grabToPng(f->screen(), "categories-" + QString::number(size.width()) + "-" + theme);
            }
            // The dialog is opened once per theme, over the narrow screen that the size loop
            // showed last.
            clickAction(list(), 0, 0);
            RenameCategoryDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = openRename()));
            grabToPng(dialog, "categories-rename-" + theme);
            QPointer<RenameCategoryDialog> alive(dialog);
            // The dialog has to be gone before the next theme, or openRename() could find this one
            // again.
            QTest::keyClick(dialog->field(), Qt::Key_Escape);
            QTRY_VERIFY(!alive);
        }
        // The theme controller is shared by the whole process and init() does not reset it, so the
        // dark mode is put back by hand.
        ThemeController::instance().setMode(ThemeMode::dark, false);
    }
};

// Widgets need a full QApplication, so the variant without a GUI would not do here.
QTEST_MAIN(TagCategoriesScreenTest)
#include "tst_tag_categories_screen.moc"
