// The SKU catalog driven as a user would, against the fake server: what a
// bulk delete sends and says, what an organisation switch and a theme
// switch load, a late answer for the organisation left behind, confirmations
// and dialogs that are cancelled, the bytes of every create and edit
// (an emptied label as null), and refusals in the dialog's red line.

#include "screens/catalog/tag_skus_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/confirm_dialog.h"
#include "widgets/form_dialog.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

// QTest keeps the cells of a data table as meta-types, and the "detail" column of
// refusalsInTheRedLine holds a Json, so the type is made known here. The macro has to stand
// outside any namespace, hence its place above the helpers.
Q_DECLARE_METATYPE(ruvo::Json)

namespace {

// Paths as the server's handlers are registered: no "/api/v1" in front and no query behind. The
// recorded request lines have both, so the comparisons below build "GET /api/v1" + path +
// "?limit=500". The trailing slash matters, because an id is appended directly for DELETE and PUT.
const QByteArray kSkusA = "/organizations/o1/tag-skus-catalog/";
const QByteArray kSkusB = "/organizations/o2/tag-skus-catalog/";

// SKUs "<value>" with the id "<value>" lower-cased; "value|label" gives a label.
Json skus(const QStringList &values)
{
    // Starts as an array, so that an empty list of values still gives a JSON array.
    Json list = Json::array();
    for (const QString &v : values) {
        // "A/1|Milk" gives value "A/1", id "a/1" and label "Milk". The label is everything after
        // the first bar, so it may contain further bars.
        const QString value = v.section('|', 0, 0);
        Json sku = {{"id", value.toLower()}, {"value", value}};
        // The test is for the bar, not for text behind it: "X|" gives a label that is the empty
        // string, "X" gives no label key at all. rowsShowValueLabelAndDefault needs both forms.
        if (v.contains('|'))
            sku["label"] = v.section('|', 1);
        list.push_back(sku);
    }
    return list;
}

// The visible top-level dialog of that type, waiting for it to open.
template <typename D> D *openDialog()
{
    // Polls for up to five seconds and then gives null, so callers check the result with QVERIFY
    // before they use it. Hidden dialogs of the same type are passed over.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
                return d;
        // Runs the event loop between two looks; without it a dialog opened by a queued event
        // would never appear.
        QTest::qWait(10);
    }
    return nullptr;
}

// Replaces a field's text by key events, so that whatever reacts to typing runs as it would for a
// user. The selection is deleted by a key of its own because the new text may be empty ("value="),
// and typing nothing would leave the old text standing. A failed QVERIFY in here ends this helper,
// not the test that called it.
void retype(QWidget *field, const QString &text)
{
    auto *line = qobject_cast<QLineEdit *>(field);
    QVERIFY(line);
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

// The DELETE lines' last path segments, in the order they were sent.
QList<QByteArray> deletedIds(const QList<QByteArray> &lines)
{
    // "DELETE /api/v1/organizations/o1/tag-skus-catalog/s-5" gives "s-5". Other methods are
    // skipped, so the loads around the deletes do not disturb the comparison.
    QList<QByteArray> out;
    for (const QByteArray &l : lines)
        if (l.startsWith("DELETE"))
            out << l.mid(l.lastIndexOf('/') + 1);
    return out;
}

} // namespace

// Each test follows one path: script the server's answers, sign in, open the screen, wait for the
// rows, act through clicks and keys, then compare the recorded requests with what is on show.
// Answers are scripted before signIn() and open(), because opening the screen already loads the
// list. QTRY_ macros wait for something that depends on an answer; a plain QCOMPARE or QVERIFY
// right after an action demands that the effect is there at once.
class SkusScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> f;

    // Opens the screen with a model tester attached, which turns inconsistent model signals or
    // indexes into test failures during any test that uses it. The tester is a child of the screen
    // and goes with it.
    TagSkusScreen *open(QSize size = QSize(1100, 760))
    {
        auto *screen = f->show(new TagSkusScreen, size);
        new QAbstractItemModelTester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, screen);
        return screen;
    }
    ui::RecordList *list() { return f->find<ui::RecordList>("recordList"); }
    // Reads the values from the model's records, in model order. The tests poll this to learn that
    // a load has arrived.
    QStringList shown(TagSkusScreen *screen)
    {
        QStringList out;
        for (const TagSku &s : screen->model()->records())
            out << s.value;
        return out;
    }

private Q_SLOTS:
    // QTest calls this before each test function and each data row, and cleanup() after it, so
    // scripted answers, recorded requests and snacks do not carry over from one row to the next.
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    // ---- the list ----

    void bulkDeleteOutcomes_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // per SKU, in the order they are picked
        QTest::addColumn<QString>("snack");
        QTest::newRow("two of five fail") << QList<int>{204, 500, 204, 500, 204} << "Failed to delete 2 SKU(s).";
        // One 403 outweighs the count: both deletes fail here, yet the permission text is expected
        // and not "Failed to delete 2 SKU(s)."
        QTest::newRow("a refusal among failures") << QList<int>{500, 403} << ui::kPermissionText;
        QTest::newRow("all deleted") << QList<int>{204, 204, 204} << "";
    }
    void bulkDeleteOutcomes()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QString, snack);
        const QStringList values{"S-1", "S-2", "S-3", "S-4", "S-5", "S-6"};
        // The first GET lists six SKUs and each later one S-6 alone, whatever was really deleted.
        // Rows that vanish after a refused delete therefore prove that the list came from the
        // server again and was not edited locally.
        int loads = 0;
        f->server.on("GET", kSkusA, [&](const RecordedRequest &) {
            // The reload after the deletes lists what is left.
            return Scripted::json(skus(++loads == 1 ? values : QStringList{"S-6"}));
        });
        // Picked bottom-up from the fifth: S-5, S-4, ...
        QList<QByteArray> picked;
        for (int i = 0; i < statuses.size(); ++i) {
            // With three statuses i runs 0, 1, 2 and picks S-5, S-4, S-3. Picking against the list
            // order tells "in the order picked" from "in the order listed". A row may hold at most
            // five statuses, or the index falls below zero.
            const QByteArray id = values[4 - i].toLower().toUtf8();
            picked << id;
            f->server.on("DELETE", kSkusA + id,
                         statuses[i] == 204 ? Scripted::empty(204).after(10)
                                            : Scripted::json(statuses[i], {{"detail", "Nope"}}));
        }
        f->signIn();
        TagSkusScreen *screen = open();
        QTRY_COMPARE(shown(screen).size(), 6);
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        for (int i = 0; i < statuses.size(); ++i)
            clickCheck(list(), 4 - i);
        const QString k = QString::number(statuses.size());
        QCOMPARE(f->text("selectedCount"), k + " selected");
        QTest::mouseClick(f->find("bulkDeleteButton"), Qt::LeftButton);
        QString title, message;
        QVERIFY(f->answerConfirmation(true, &title, &message));
        QCOMPARE(title, "Delete " + k + " SKU(s)");
        QCOMPARE(message, "Delete the " + k + " selected SKU(s)? This cannot be undone.");
        // Waiting for the reloaded list comes first: it is the last step of the run, so the
        // request counts below are final.
        QTRY_COMPARE(shown(screen), QStringList({"S-6"}));
        // One request per SKU, in the order they were picked, going on after
        // failures, then one reload; select mode is over.
        QCOMPARE(deletedIds(f->screenRequests()), picked);
        QCOMPARE(countLines(f->screenRequests(), "GET"), 2);
        QCOMPARE(f->screenRequests().last(), "GET /api/v1" + kSkusA + "?limit=500");
        QCOMPARE(f->snack(), snack);
        // Counting the snacks as well catches one snack per failed SKU, which the text of the
        // latest snack would not show.
        QCOMPARE(f->snacks().size(), snack.isEmpty() ? 0 : 1);
        QVERIFY(!screen->selectMode());
        QVERIFY(screen->selection().isEmpty());
        QVERIFY(!f->visible("bulkDeleteButton"));
        QVERIFY(f->visible("selectButton"));
        QCOMPARE(f->text("listCount"), "1 SKU(s)");
    }

    void organisationSwitchReloadsThemeSwitchDoesNot()
    {
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1", "A-2", "A-3"})));
        f->server.on("GET", kSkusB, Scripted::json(skus({"B-1"})));
        f->signIn();
        TagSkusScreen *screen = open();
        QTRY_COMPARE(shown(screen), QStringList({"A-1", "A-2", "A-3"}));
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        clickCheck(list(), 1);
        QCOMPARE(f->text("selectedCount"), "1 selected");
        // A theme switch notifies, but the organisation stays: no load, the
        // selection stays.
        runSync(f->state()->toggleTheme());
        QCOMPARE(f->text("selectedCount"), "1 selected");
        // The organisation switch: select mode ends at once, so no id of the
        // first organisation can be sent with the second one's path.
        f->selectOrganisation("o2");
        // Checked without waiting: the selection must be gone when the switch returns, not only
        // when the second list arrives.
        QVERIFY(!screen->selectMode());
        QVERIFY(screen->selection().isEmpty());
        QTRY_COMPARE(shown(screen), QStringList({"B-1"}));
        // The full list of requests is compared, so a load caused by the theme switch would show
        // up as a third line.
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kSkusA + "?limit=500",
                                                          "GET /api/v1" + kSkusB + "?limit=500"}));
        QCOMPARE(f->text("listCount"), "1 SKU(s)");
    }

    void aLateAnswerOfThePreviousOrganisationIsIgnored()
    {
        // The first organisation's answer is sent before the second's, yet
        // after the switch: it must never show.
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1", "A-2"})).after(200));
        // The two delays belong together. The first answer is due 200 ms after its request, the
        // second 500 ms after a later one, so the stale answer arrives while the screen still
        // waits. With a shorter delay here the test could end before the stale answer came.
        f->server.on("GET", kSkusB, Scripted::json(skus({"B-1"})).after(500));
        f->signIn();
        TagSkusScreen *screen = open();
        QStringList everShown;
        // Notes the rows at every model reset. The final state alone would not reveal the first
        // organisation's rows appearing briefly and then being replaced.
        connect(screen->model(), &QAbstractItemModel::modelReset, this,
                [&] { everShown << shown(screen).join(','); });
        // The first load must have reached the server before the switch; otherwise there would be
        // no late answer to ignore.
        QVERIFY(f->server.waitForRequests(int(f->server.requests().size()) + 1));
        f->selectOrganisation("o2");
        QTRY_COMPARE(shown(screen), QStringList({"B-1"}));
        QVERIFY2(!everShown.join(';').contains("A-"), qPrintable(everShown.join(';')));
        QCOMPARE(f->text("listCount"), "1 SKU(s)");
    }

    void rowsShowValueLabelAndDefault()
    {
        // Three cases in one list: a label, no label key, and a label that is the empty string.
        Json list = skus({"04012345000017|Insulated box", "04012345000024", "04012345000031|"});
        list[0]["is_default"] = true;
        f->server.on("GET", kSkusA, Scripted::json(list));
        f->signIn();
        TagSkusScreen *screen = open();
        QTRY_COMPARE(shown(screen).size(), 3);
        const ui::RowSpec first = screen->model()->rowSpec(0);
        // The second cell is the badge; the label has no cell of its own but is the secondary text
        // of the first. The size_t is there because QCOMPARE wants the same type on both sides.
        QCOMPARE(first.cells.size(), size_t(2));
        QCOMPARE(first.cells[0].secondary, "Insulated box");
        QCOMPARE(first.cells[1].text, "DEFAULT");
        // No label, or an empty one: the value alone, no badge.
        for (int row : {1, 2}) {
            const ui::RowSpec rowShown = screen->model()->rowSpec(row);
            QCOMPARE(rowShown.cells.size(), size_t(1));
            QVERIFY(rowShown.cells[0].secondary.isEmpty());
        }
        // Assistive technology reads the value, the label and the badge.
        const QString spoken = screen->model()->data(screen->model()->index(0), Qt::AccessibleTextRole).toString();
        QVERIFY2(spoken.contains("04012345000017") && spoken.contains("Insulated box") && spoken.contains("DEFAULT"),
                 qPrintable(spoken));
    }

    void emptyCatalog()
    {
        f->server.on("GET", kSkusA, Scripted::json(Json::array()));
        f->signIn();
        open();
        QTRY_COMPARE(f->text("stateEmpty"), "No SKUs");
        QCOMPARE(f->text("listCount"), "0 SKU(s)");
        // With no rows there is nothing to select, but creating the first SKU must stay possible.
        QVERIFY(!f->visible("selectButton"));
        QVERIFY(f->visible("createButton"));
    }

    void cancelOrEscapeSendsNothing_data()
    {
        QTest::addColumn<QString>("what"); // single, bulk, create, edit
        QTest::addColumn<bool>("escape");
        // Four dialogs, each closed in two ways, make eight rows.
        for (const char *what : {"single", "bulk", "create", "edit"}) {
            QTest::addRow("%s, Cancel", what) << what << false;
            QTest::addRow("%s, Escape", what) << what << true;
        }
    }
    void cancelOrEscapeSendsNothing()
    {
        QFETCH(QString, what);
        QFETCH(bool, escape);
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1|Milk", "A-2"})));
        f->signIn();
        TagSkusScreen *screen = open();
        QTRY_COMPARE(shown(screen).size(), 2);
        QWidget *dialog = nullptr;
        QAbstractButton *cancel = nullptr;
        if (what == "single" || what == "bulk") {
            if (what == "single") {
                // Action 1 of a row asks for confirmation to delete; action 0, used in skuBodies,
                // opens the edit dialog, as a click on the row itself does below.
                clickAction(list(), 0, 1);
            } else {
                QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
                clickCheck(list(), 1);
                QTest::mouseClick(f->find("bulkDeleteButton"), Qt::LeftButton);
            }
            auto *confirm = openDialog<ui::ConfirmDialog>();
            QVERIFY(confirm);
            dialog = confirm;
            cancel = confirm->noButton();
        } else {
            if (what == "create")
                QTest::mouseClick(f->find("createButton"), Qt::LeftButton);
            else
                clickItem(list(), 0);
            auto *form = openDialog<ui::FormDialog>();
            QVERIFY(form);
            QCOMPARE(form->findChild<QLabel *>("formTitle")->text(), what == "create" ? "New SKU" : "Edit SKU");
            // The field is changed first, so that the test covers dropping typed text and not just
            // closing an untouched form.
            retype(form->control("value"), "CHANGED");
            dialog = form;
            cancel = form->cancelButton();
        }
        // The dialog may be destroyed as it closes. The guarded pointer then turns null, and the
        // wait below accepts either a destroyed or a hidden dialog.
        QPointer<QWidget> gone(dialog);
        // The key goes to the widget with the focus, as a real key press would, and to the dialog
        // itself when nothing in it has the focus.
        if (escape)
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!gone || !gone->isVisible());
        // The one list load, nothing else; a bulk selection stays as it was.
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kSkusA + "?limit=500"}));
        // Cancelling the bulk confirmation leaves select mode on with its one SKU picked, so the
        // user can go on from there. The other three never entered select mode.
        QCOMPARE(screen->selectMode(), what == "bulk");
        QCOMPARE(screen->selection().size(), what == "bulk" ? 1 : 0);
        QCOMPARE(f->snack(), QString());
    }

    // ---- the dialog ----

    void skuBodies_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QStringList>("typed"); // "value=…", "label=…"
        QTest::addColumn<QByteArray>("line");   // the request line ("" when nothing is sent)
        QTest::addColumn<QByteArray>("body");
        const QByteArray post = "POST /api/v1" + kSkusA;
        // The id "a/1" contains a slash, which must be sent as %2F to remain a single path
        // segment.
        const QByteArray put = "PUT /api/v1" + kSkusA + "a%2F1";
        QTest::newRow("create, trimmed")
            << false << QStringList{"value=  0401  ", "label= Milk "} << post
            << QByteArray(R"({"organisation_id":"o1","value":"0401","label":"Milk"})");
        // A blank label is left out of a create, while the edit case "label emptied" sends null:
        // there a stored label has to be cleared, and a missing key would mean unchanged.
        QTest::newRow("create without label") << false << QStringList{"value=0401", "label=   "} << post
                                              << QByteArray(R"({"organisation_id":"o1","value":"0401"})");
        QTest::newRow("create, blank value") << false << QStringList{"value=   ", "label=Milk"} << QByteArray()
                                             << QByteArray();
        // An edit sends only the fields that differ, and with none changed the PUT still goes out
        // with an empty object.
        QTest::newRow("edit untouched") << true << QStringList{} << put << QByteArray("{}");
        // Blanks are trimmed before the comparison: " A/1 " becomes "A/1", equals the stored value
        // and is not sent.
        QTest::newRow("edit, same value with blanks") << true << QStringList{"value= A/1 "} << put << QByteArray("{}");
        QTest::newRow("edit value only") << true << QStringList{"value=A/2"} << put << QByteArray(R"({"value":"A/2"})");
        QTest::newRow("edit label only") << true << QStringList{"label=Oat milk"} << put
                                         << QByteArray(R"({"label":"Oat milk"})");
        QTest::newRow("edit, label emptied") << true << QStringList{"label=  "} << put
                                             << QByteArray(R"({"label":null})");
        QTest::newRow("edit both") << true << QStringList{"value=A/2", "label=Oat"} << put
                                   << QByteArray(R"({"value":"A/2","label":"Oat"})");
        QTest::newRow("edit, value emptied") << true << QStringList{"value="} << QByteArray() << QByteArray();
    }
    void skuBodies()
    {
        QFETCH(bool, edit);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, body);
        f->server.on("GET", kSkusA, Scripted::json(skus({"A/1|Milk"})));
        f->server.on("POST", kSkusA, Scripted::json(201, {{"id", "new"}, {"value", "0401"}}));
        f->server.on("PUT", kSkusA + "a%2F1", Scripted::json({{"id", "a/1"}, {"value", "A/2"}}));
        f->signIn();
        TagSkusScreen *screen = open();
        QTRY_COMPARE(shown(screen).size(), 1);
        if (edit)
            clickAction(list(), 0, 0);
        else
            QTest::mouseClick(f->find("createButton"), Qt::LeftButton);
        auto *dialog = openDialog<ui::FormDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->submitButton()->text(), edit ? "Save changes" : "Create SKU");
        // An edit starts from the row's stored texts, a create from empty fields. The "untouched"
        // row relies on this.
        QCOMPARE(qobject_cast<QLineEdit *>(dialog->control("value"))->text(), edit ? "A/1" : "");
        QCOMPARE(qobject_cast<QLineEdit *>(dialog->control("label"))->text(), edit ? "Milk" : "");
        // "label=Oat milk" is split at the first equals sign into the control's name and its new
        // text. Fields not named keep what the dialog put in them.
        for (const QString &t : typed)
            retype(dialog->control(t.section('=', 0, 0).toStdString()), t.section('=', 1));
        QPointer<ui::FormDialog> alive(dialog);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        if (line.isEmpty()) {
            // No waiting here: the blank value is refused in the dialog itself, and the only
            // request remains the first list load.
            QCOMPARE(shownFieldErrors(dialog), QStringList({"Value is required"}));
            QVERIFY(dialog->isVisible());
            QCOMPARE(f->screenRequests().size(), 1);
            return;
        }
        // Saved: the dialog closes and the list reloads.
        QTRY_VERIFY(!alive);
        // The reload starts after the save was answered, so the requests are counted only once the
        // second GET is in: list, save, list.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
        const QList<QByteArray> requests = f->screenRequests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[1], line);
        // The body is taken from the server's own record, counted from the end: the reload is
        // last, so the save is at size - 2. The comparison is by bytes, so the order of the keys
        // counts too.
        QCOMPARE(f->server.requests()[f->server.requests().size() - 2].body, body);
    }

    void refusalsInTheRedLine_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("detail");
        QTest::addColumn<QString>("shown");
        // The same detail goes into two rows: a 403 hides it behind the fixed permission text, a
        // 409 shows it as it came.
        const Json exists = "SKU value already exists";
        QTest::newRow("403") << 403 << exists << ui::kPermissionText;
        QTest::newRow("409") << 409 << exists << "SKU value already exists";
        // A refused form's list of errors reads as their messages.
        const Json errors = Json::array(
            {{{"type", "string_pattern_mismatch"}, {"loc", Json::array({"body", "value"})},
              {"msg", "String should match pattern '^[0-9]+$'"}, {"input", "0401x"}},
             {{"type", "missing"}, {"loc", Json::array({"body", "label"})}, {"msg", "Field required"}}});
        QTest::newRow("422 error list") << 422 << errors
                                        << "String should match pattern '^[0-9]+$'; Field required";
    }
    void refusalsInTheRedLine()
    {
        QFETCH(int, status);
        QFETCH(Json, detail);
        QFETCH(QString, shown);
        f->server.on("GET", kSkusA, Scripted::json(Json::array()));
        // The delay keeps the save under way long enough for the busy state to be checked right
        // after the click.
        f->server.on("POST", kSkusA, Scripted::json(status, {{"detail", detail}}).after(150));
        f->signIn();
        open();
        QTRY_VERIFY(f->visible("createButton"));
        QTest::mouseClick(f->find("createButton"), Qt::LeftButton);
        auto *dialog = openDialog<ui::FormDialog>();
        QVERIFY(dialog);
        retype(dialog->control("value"), "0401");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // While it runs: both buttons off, the spinner in the save button.
        QVERIFY(dialog->busy());
        QVERIFY(!dialog->submitButton()->isEnabled());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        // Waits for the refusal to arrive; the checks after it rely on the dialog having left its
        // busy state by then.
        QTRY_COMPARE(dialog->findChild<QLabel *>("formError")->text(), shown);
        QVERIFY(dialog->findChild<QLabel *>("formError")->isVisible());
        QVERIFY(dialog->submitButton()->isEnabled());
        QVERIFY(dialog->cancelButton()->isEnabled());
        // What was typed survives the refusal, so the user can correct it and save again.
        QCOMPARE(qobject_cast<QLineEdit *>(dialog->control("value"))->text(), "0401");
        grabToPng(dialog, QStringLiteral("sku-dialog-%1").arg(status));
        // No reload behind an open dialog.
        QCOMPARE(countLines(f->screenRequests(), "GET"), 1);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }

    void dialogWithoutOrganisationSendsNothing()
    {
        // Called again after init(), this time with an empty array of organisations, so the
        // account that signs in has none.
        f->serveAccount({}, Json::array());
        f->signIn();
        open();
        QTRY_COMPARE(f->text("stateErrorText"), ui::kNoOrganisationText);
        QTest::mouseClick(f->find("createButton"), Qt::LeftButton);
        auto *dialog = openDialog<ui::FormDialog>();
        QVERIFY(dialog);
        retype(dialog->control("value"), "0401");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // Compared at once, since no answer is involved: the dialog refuses before sending and
        // never turns busy.
        QCOMPARE(dialog->findChild<QLabel *>("formError")->text(), ui::kNoOrganisationText);
        QVERIFY(!dialog->busy());
        // Not even the list load went out, as its path needs an organisation id.
        QVERIFY(f->screenRequests().isEmpty());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    }
};

// Supplies main() with the QApplication that widgets need. The moc output is included below it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(SkusScreenTest)
#include "tst_skus_screen.moc"
