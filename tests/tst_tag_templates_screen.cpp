// The tag templates driven as a user would, against the fake server: the
// grid's columns at the screen's width, what a card shows (threshold
// summary, type badge, prefix), and the template dialog's bodies on the
// wire for a table of creates and edits (key order, nulls, numbers by value,
// a stored type outside the six or none, numbers that do not read).

#include "screens/catalog/tag_templates_screen.h"
#include "screens/catalog/tag_template_dialog.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/accessibility.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Drives the template grid and its dialog through their own widgets and reads the results back
// from geometry, card specs, label texts and recorded requests. init() gives a test a new fixture;
// replies are scripted on f->server before signIn(), so they are in place when the screen loads on
// being shown. stored() is the record the rest varies: templates() numbers copies of it, and the
// expected bodies of the edits are differences from it. A slot ending in _data supplies the rows
// for the slot of the same name, which runs once for each row.
const QByteArray kTemplates = "/organizations/o1/tag-templates/";

// Holds the states an alert flag can arrive in: true, null, false, and alert_on_tamper missing
// altogether. Changing a value here changes what the edit rows of templateBodies_data() compare
// against, and also the card texts and the prefilled "20.0" and "25.5".
Json stored()
{
    return {{"id", "tp1"},
            {"name", "Chilled"},
            {"tag_type", "TEMPERATURE"},
            {"min_threshold", 20.0},
            {"max_threshold", 25.5},
            {"unit", "\u00b0C"},
            {"is_default", true},
            {"auto_discovery_name_prefix", "CHL-"},
            {"alert_on_high_temperature", true},
            {"alert_on_low_temperature", nullptr},
            {"alert_on_low_battery", false}};
}

// Ids and names count from 1 while rows count from 0, so row 1 of the grid is "Template 2". The
// result is a bare array; cardsShowTypeThresholdsAndPrefix() wraps its records in an object under
// "data", and the screen has to read both forms.
Json templates(int n)
{
    Json list = Json::array();
    for (int i = 1; i <= n; ++i) {
        Json t = stored();
        t["id"] = numbered("tp", i);
        t["name"] = numbered("Template ", i);
        list.push_back(t);
    }
    return list;
}

// The old text is selected and deleted before the typing, so an empty text leaves the field empty.
// The rows that expect a null threshold need that. Going key by key sends the text through the
// field's own input handling, which setText() would skip.
void retype(QLineEdit *line, const QString &text)
{
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

// Entries are read by index, so a comparison covers their order as well as their texts.
QStringList entries(ui::Dropdown *d)
{
    QStringList out;
    for (int i = 0; i < d->count(); ++i)
        out << d->itemText(i);
    return out;
}

} // namespace

// Qt calls init() and cleanup() around each data row too, not just around each test function.
// Requests recorded in one row are therefore never counted in the next, and a reply scripted in
// one row is gone in the next.
class TagTemplatesScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    ui::RecordGrid *grid() { return f->find<ui::RecordGrid>("recordGrid"); }
    // The record views (a row list or a card grid) a reader reaches from
    // the window down.
    static QList<QObject *> reached(QWidget *window)
    {
        QList<QObject *> views;
        // A std::function rather than auto, because the lambda calls itself through the captured
        // name. The capture by reference is fine as long as the walk ends before reached()
        // returns, which it does.
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
            // child() may return null for a child without an interface, and the depth limit ends
            // the walk even if the tree led back into itself.
            if (!node || depth > 40)
                return;
            // An interface need not stand for a QObject. object() is then null, the cast gives
            // null as well, and the walk simply goes on to the children.
            if (qobject_cast<QAbstractItemView *>(node->object())) {
                views << node->object();
                return; // its children are its items
            }
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(window), 0);
        return views;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    void cleanup() { f.reset(); }

    // The grid takes the screen's whole width: floor(W / 320) columns, 1 to
    // 4. The screen itself is shown where its toolbar fits (not at 200) and
    // the window fits the offscreen display (not at 2560).
    void gridColumnsAtTheScreensWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("onScreen");
        // The rows sit on the edges of the rule. 200 / 320 gives 0, raised to 1; 1279 / 320 gives
        // 3 after rounding down; 1280 / 320 gives exactly 4; 2560 / 320 gives 8, capped at 4.
        QTest::newRow("200") << 200 << 1 << false;
        QTest::newRow("1279") << 1279 << 3 << true;
        QTest::newRow("1280") << 1280 << 4 << true;
        QTest::newRow("2560") << 2560 << 4 << false;
    }
    void gridColumnsAtTheScreensWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(bool, onScreen);
        // The column rule is checked as a plain function for each row, so the two widths that
        // cannot be shown are still covered before the early return.
        QCOMPARE(ui::RecordGrid::columnsFor(width), columns);
        if (!onScreen)
            return;
        f->server.on("GET", kTemplates, Scripted::json(templates(3)));
        f->signIn();
        f->show(new TagTemplatesScreen, QSize(width, 900));
        QTRY_COMPARE(f->text("listCount"), "3 template(s)");
        // The tester checks the model when it is attached and again on the model's signals for as
        // long as it lives, and reports a broken rule as a failure of this test.
        QAbstractItemModelTester tester(grid()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Qt hides a scroll bar whose range became empty on its next turn.
        QTRY_COMPARE(grid()->viewport()->width(), width);
        QCOMPARE(grid()->columns(), columns);
        const QRect first = grid()->cardGeometry(0).card;
        QCOMPARE(first.height(), 184);
        // The gaps of 16 lie between cards, so there is one fewer than there are columns. At 1279
        // that is (1279 - 32) / 3 = 415 after rounding down; at 1280 it is (1280 - 48) / 4 = 308.
        QCOMPARE(first.width(), (width - (columns - 1) * 16) / columns);
        // The whole list of requests is compared, so a second load caused by laying out or
        // resizing the grid would fail here.
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kTemplates + "?skip=0&limit=200"}));
    }

    void thresholdSummary_data()
    {
        QTest::addColumn<Json>("min");
        QTest::addColumn<Json>("max");
        QTest::addColumn<Json>("unit");
        QTest::addColumn<QString>("summary");
        // A unit alone does not count as a threshold, so it is left out of the text too.
        QTest::newRow("none") << Json() << Json() << Json("\u00b0C") << "No thresholds";
        // One value is an integer and the other a float in the JSON; both must come out with a
        // fraction, so a server that writes 2 and one that writes 2.0 look the same on the card.
        QTest::newRow("whole numbers keep a fraction") << Json(2) << Json(8.0) << Json() << "2.0 \u2026 8.0";
        QTest::newRow("only a maximum") << Json() << Json(8) << Json() << "\u2014 \u2026 8.0";
        QTest::newRow("only a minimum, with unit") << Json(-25.5) << Json() << Json("\u00b0C")
                                                   << "-25.5 \u2026 \u2014 \u00b0C";
        // 0.1 must not grow the extra digits of its binary value, and 1e21 must be written out as
        // a 1 with 21 zeros, where common number formatting would switch to an exponent.
        QTest::newRow("shortest digits, no exponent") << Json(0.1) << Json(1e21) << Json("%RH")
                                                      << "0.1 \u2026 1000000000000000000000.0 %RH";
        QTest::newRow("an empty unit is none") << Json(2.5) << Json(3) << Json("") << "2.5 \u2026 3.0";
    }
    void thresholdSummary()
    {
        QFETCH(Json, min);
        QFETCH(Json, max);
        QFETCH(Json, unit);
        QFETCH(QString, summary);
        // A missing value is sent as an explicit null here. The record named "Bare" in
        // cardsShowTypeThresholdsAndPrefix() covers the other case, where the keys are not there
        // at all.
        Json t = {{"id", "a"}, {"name", "A"}, {"min_threshold", min}, {"max_threshold", max}, {"unit", unit}};
        QCOMPARE(TagTemplatesScreen::_thresholds(TagTemplate::fromJson(t)), summary);
    }

    // What the cards show, straight from the server's records.
    void cardsShowTypeThresholdsAndPrefix()
    {
        // No type, thresholds or default flag, and a prefix that is an empty string. The card must
        // treat that prefix as none, just as it treats the null prefix of the third record.
        Json bare = {{"id", "b"}, {"name", "Bare"}, {"auto_discovery_name_prefix", ""}};
        // A type code outside the known six has to reach the badge as it was stored, not be
        // dropped or replaced by the dash that marks a missing type.
        Json foreign = stored();
        foreign["id"] = "c";
        foreign["tag_type"] = "BLE_BEACON";
        foreign["is_default"] = false;
        foreign["auto_discovery_name_prefix"] = nullptr;
        f->server.on("GET", kTemplates, Scripted::json({{"data", Json::array({stored(), bare, foreign})}}));
        f->signIn();
        f->show(new TagTemplatesScreen);
        QTRY_COMPARE(f->text("listCount"), "3 template(s)");
        auto cardAt = [this](int row) { return grid()->recordModel()->cardSpec(row); };
        auto lines = [&](int row) {
            QStringList out;
            for (const ui::CardLine &l : cardAt(row).lines)
                out << l.text;
            return out;
        };
        QCOMPARE(cardAt(0).badge, "TEMPERATURE");
        QCOMPARE(cardAt(0).subtitle, "Default");
        QCOMPARE(lines(0), QStringList({"20.0 \u2026 25.5 \u00b0C", "Prefix: CHL-"}));
        QCOMPARE(cardAt(1).badge, "\u2014");
        QCOMPARE(cardAt(1).subtitle, "");
        QCOMPARE(lines(1), QStringList({"No thresholds", "No auto-discovery prefix"}));
        QCOMPARE(cardAt(2).badge, "BLE_BEACON");
        QCOMPARE(lines(2).last(), "No auto-discovery prefix");
        QCOMPARE(grid()->cardGeometry(0).actions.size(), size_t(2));
        // The badge whole at the card's right end, however long its code;
        // the name takes what is left, up to the badge.
        for (int row = 0; row < 3; ++row) {
            const ui::RecordGrid::CardGeometry g = grid()->cardGeometry(row);
            QCOMPARE(g.badge.width(), ui::badgeWidth(cardAt(row).badge));
            QVERIFY(g.title.right() < g.badge.left());
        }
        // Select mode: check boxes, no actions, a tap toggles.
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        // The same card had two actions a moment ago, so this shows that the geometry is worked
        // out again when select mode starts.
        QVERIFY(grid()->cardGeometry(0).actions.empty());
        clickItem(grid(), 1);
        QCOMPARE(f->text("selectedCount"), "1 selected");
        QVERIFY(!f->visible("createButton"));
    }

    // The dialog's drop-down: the six codes, a stored type the six lack (or
    // none) shown as an extra entry and chosen.
    void typeEntries_data()
    {
        QTest::addColumn<Json>("type"); // "create": a new template
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("chosen");
        // Taken from the application instead of written out, so the rows test the order of the
        // entries and the place of the extra one, which comes first.
        const QStringList six = read::_tagTypeCodes();
        QTest::newRow("create") << Json("create") << six << "TEMPERATURE";
        QTest::newRow("one of the six") << Json("NFC") << six << "NFC";
        QTest::newRow("outside the six") << Json("BLE_BEACON") << QStringList{"BLE_BEACON"} + six << "BLE_BEACON";
        QTest::newRow("none") << Json() << QStringList{ui::kNoneChoice} + six << ui::kNoneChoice;
    }
    void typeEntries()
    {
        QFETCH(Json, type);
        QFETCH(QStringList, shown);
        QFETCH(QString, chosen);
        f->signIn();
        // An empty optional makes the dialog a create. The string "create" marks that case, since
        // a null type is already in use for a stored template without a type.
        std::optional<TagTemplate> t;
        if (type != Json("create")) {
            Json j = stored();
            j["tag_type"] = type;
            t = TagTemplate::fromJson(j);
        }
        TagTemplateFormDialog dialog(nullptr, t);
        auto *d = qobject_cast<ui::Dropdown *>(dialog.control("tag_type"));
        QVERIFY(d);
        QCOMPARE(entries(d), shown);
        QCOMPARE(d->currentText(), chosen);
    }

    // The bodies on the wire: a create's keys in order with the four alert
    // keys always; an edit only what changed, numbers by value, an emptied
    // threshold or prefix as null; numbers that do not read stop the save.
    void templateBodies_data()
    {
        QTest::addColumn<Json>("stored"); // null: a create
        QTest::addColumn<QStringList>("typed"); // key=value in order; "key=flip" flips a switch
        QTest::addColumn<QByteArray>("body");   // empty: nothing sent
        QTest::addColumn<QStringList>("errors");
        const Json t = stored();
        // The maximum is typed before the minimum, yet the body has the minimum first: the order
        // comes from the dialog, not from the typing. The name loses its outer spaces, and the
        // prefix, never filled in, has no key, while switches that are off are still written.
        QTest::newRow("new")
            << Json() << QStringList{"name= Cold ", "max_threshold=8", "min_threshold=2", "alert_on_tamper=flip"}
            << QByteArray(R"({"name":"Cold","tag_type":"TEMPERATURE","min_threshold":2.0,"max_threshold":8.0,)"
                          R"("alert_on_high_temperature":false,"alert_on_low_temperature":false,)"
                          R"("alert_on_low_battery":false,"alert_on_tamper":true,"organisation_id":"o1"})")
            << QStringList{};
        // A minimum above the maximum is sent as typed; the dialog does not compare the two. The
        // prefix loses its outer spaces and takes its place between the thresholds and the alert
        // keys.
        QTest::newRow("new with a prefix and a type, minimum above maximum")
            << Json() << QStringList{"name=Hum", "tag_type=HUMIDITY", "min_threshold=90", "max_threshold=10",
                                     "auto_discovery_name_prefix= H- "}
            << QByteArray(R"({"name":"Hum","tag_type":"HUMIDITY","min_threshold":90.0,"max_threshold":10.0,)"
                          R"("auto_discovery_name_prefix":"H-","alert_on_high_temperature":false,)"
                          R"("alert_on_low_temperature":false,"alert_on_low_battery":false,)"
                          R"("alert_on_tamper":false,"organisation_id":"o1"})")
            << QStringList{};
        // Saving without a change still sends a PUT, with an empty object as its body.
        QTest::newRow("untouched edit") << t << QStringList{} << QByteArray("{}") << QStringList{};
        // The field starts as "20.0" and ends as "20". The texts differ but the numbers are equal,
        // so the key stays out of the body.
        QTest::newRow("20 over 20.0") << t << QStringList{"min_threshold=20"} << QByteArray("{}") << QStringList{};
        QTest::newRow("emptied minimum is null")
            << t << QStringList{"min_threshold="} << QByteArray(R"({"min_threshold":null})") << QStringList{};
        // Two spaces count as empty after trimming, and since a prefix was stored, clearing it
        // must be sent as null and not as an empty string.
        QTest::newRow("emptied prefix is null") << t << QStringList{"auto_discovery_name_prefix=  "}
                                                << QByteArray(R"({"auto_discovery_name_prefix":null})")
                                                << QStringList{};
        QTest::newRow("-5") << t << QStringList{"min_threshold=-5"} << QByteArray(R"({"min_threshold":-5.0})")
                            << QStringList{};
        QTest::newRow("2.5") << t << QStringList{"max_threshold= 2.5"} << QByteArray(R"({"max_threshold":2.5})")
                             << QStringList{};
        QTest::newRow("a switch stored as none is off")
            << t << QStringList{"alert_on_low_battery=flip"} << QByteArray(R"({"alert_on_low_battery":true})")
            << QStringList{};
        // The switch is flipped first and the type picked last, but the keys follow the order of a
        // create's body. The flag was stored as true, so one flip sends false.
        QTest::newRow("keys in the body's order")
            << t << QStringList{"alert_on_high_temperature=flip", "name=Cool", "tag_type=NFC"}
            << QByteArray(R"({"name":"Cool","tag_type":"NFC","alert_on_high_temperature":false})") << QStringList{};
        Json foreign = t;
        foreign["tag_type"] = "BLE_BEACON";
        // The drop-down carries the unknown code as an entry of its own. Without it the dialog
        // would have to choose one of the six, and a save meant to change something else would
        // overwrite the type.
        QTest::newRow("unknown type untouched") << foreign << QStringList{} << QByteArray("{}") << QStringList{};
        QTest::newRow("unknown type, one of the six picked")
            << foreign << QStringList{"tag_type=TEMPERATURE"} << QByteArray(R"({"tag_type":"TEMPERATURE"})")
            << QStringList{};
        Json untyped = t;
        untyped["tag_type"] = nullptr;
        QTest::newRow("no type untouched") << untyped << QStringList{} << QByteArray("{}") << QStringList{};
        QTest::newRow("no type, one of the six picked")
            << untyped << QStringList{"tag_type=GENERIC"} << QByteArray(R"({"tag_type":"GENERIC"})")
            << QStringList{};
        // 1e999 is well formed but too large for a double. It must stop at the field, because JSON
        // has no way to write infinity.
        QTest::newRow("1e999") << t << QStringList{"min_threshold=1e999"} << QByteArray()
                               << QStringList{"Invalid number"};
        // Both fields are reported at once, one error each, so the save does not stop at the first
        // bad number.
        QTest::newRow("nan and inf") << t << QStringList{"min_threshold=nan", "max_threshold=inf"} << QByteArray()
                                     << QStringList{"Invalid number", "Invalid number"};
        // The name is filled in first, so the number's error is the one expected. A comma is not
        // read as a decimal separator.
        QTest::newRow("a comma") << Json() << QStringList{"name=X", "max_threshold=4,5"} << QByteArray()
                                 << QStringList{"Invalid number"};
    }
    void templateBodies()
    {
        QFETCH(Json, stored);
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, errors);
        // The leading :: is needed because QFETCH declares a local variable that is also named
        // stored and hides the function. The replies are the same for each row; what counts is the
        // request.
        f->server.on("POST", kTemplates, Scripted::json(201, ::stored()));
        f->server.on("PUT", kTemplates + "tp1", Scripted::json(::stored()));
        f->signIn();
        const bool edit = !stored.is_null();
        auto *dialog = new TagTemplateFormDialog(nullptr, edit ? std::optional(TagTemplate::fromJson(stored))
                                                            : std::nullopt);
        // execDialog() hands back a result to be waited for, so the test can type and click while
        // the dialog is open. runSync() collects the result further down.
        auto result = ui::execDialog(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("formTitle")->text(), edit ? "Edit template" : "New template");
        QCOMPARE(dialog->submitButton()->text(), edit ? "Save changes" : "Create template");
        if (edit) {
            // The edit rows change no more than tag_type of the stored record, so these two
            // prefilled texts hold for each of them.
            QCOMPARE(qobject_cast<QLineEdit *>(dialog->control("min_threshold"))->text(), "20.0");
            QCOMPARE(qobject_cast<QLineEdit *>(dialog->control("max_threshold"))->text(), "25.5");
        }
        for (const QString &entry : typed) {
            const QString key = entry.section('=', 0, 0);
            // Takes everything after the first equals sign without trimming, so " Cold " reaches
            // the field with its spaces and "min_threshold=" gives an empty text.
            const QString value = entry.section('=', 1);
            QWidget *c = dialog->control(key.toStdString());
            QVERIFY2(c, qPrintable(key));
            if (value == "flip")
                QTest::mouseClick(c, Qt::LeftButton);
            else if (auto *d = qobject_cast<ui::Dropdown *>(c))
                d->setCurrentIndex(d->findData(value));
            else
                retype(qobject_cast<QLineEdit *>(c), value);
        }
        // Counted after the dialog is open, so that the difference is what the click on the submit
        // button sent.
        const qsizetype before = f->server.requests().size();
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        if (body.isEmpty()) {
            QCOMPARE(shownFieldErrors(dialog), errors);
            QVERIFY(!dialog->busy());
            QCOMPARE(f->server.requests().size(), before);
            // A refused save leaves the dialog open. It has to be cancelled here, or runSync()
            // would wait for a result that does not come.
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
            return;
        }
        // Waiting for the result comes first: once the dialog has been accepted its request has
        // been recorded, and the count and the last request can be read without a race.
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        QCOMPARE(f->server.requests().size(), before + 1);
        const RecordedRequest sent = f->server.last();
        QCOMPARE(sent.method, QByteArray(edit ? "PUT" : "POST"));
        QCOMPARE(sent.body, body);
    }

    // One pass by keyboard only: Tab reaches "Select", "New template" and
    // the grid; Enter on a card opens its dialog, Escape closes it unsaved.
    void keyboardOnly()
    {
        f->server.on("GET", kTemplates, Scripted::json(templates(3)));
        f->signIn();
        f->show(new TagTemplatesScreen);
        QTRY_COMPARE(f->text("listCount"), "3 template(s)");
        f->find("selectButton")->setFocus(Qt::TabFocusReason);
        // Keys go to whatever has the focus, not to a widget named here, so a wrong tab order
        // shows up in the next comparison.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), "createButton");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid());
        // One step right from the first card leads to the second, which is why the dialog below
        // must show "Template 2".
        QTest::keyClick(grid(), Qt::Key_Right);
        QTest::keyClick(grid(), Qt::Key_Return);
        TagTemplateFormDialog *dialog = nullptr;
        // The extra parentheses mark the assignment as intended: the macro evaluates the
        // expression again and again until the dialog exists, and the last value stays in the
        // variable.
        QTRY_VERIFY((dialog = f->screen()->findChild<TagTemplateFormDialog *>()));
        QCOMPARE(qobject_cast<QLineEdit *>(dialog->control("name"))->text(), "Template 2");
        QTRY_COMPARE(QApplication::focusWidget(), dialog->control("name"));
        // A QPointer turns null when its object is destroyed, so the wait below proves that the
        // dialog is gone and not merely hidden.
        QPointer<TagTemplateFormDialog> alive(dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!alive);
        QCOMPARE(countLines(f->screenRequests(), "PUT"), 0);
    }

    // Of the grid and the table of the same templates only the view shown
    // is in the accessibility tree, and only it tells of a tick: a reader
    // meets the templates once and hears each Space once.
    void onlyTheShownViewIsInTheAccessibilityTree()
    {
        f->server.on("GET", kTemplates, Scripted::json(templates(3)));
        f->signIn();
        auto *screen = f->show(new TagTemplatesScreen);
        QTRY_COMPARE(f->text("listCount"), "3 template(s)");
        auto *table = f->find<ui::RecordList>("recordList");
        QVERIFY(table);
        // Comparing the whole list catches both mistakes: the shown view missing from the tree,
        // and the hidden one still in it.
        QCOMPARE(reached(screen->window()), (QList<QObject *>{grid()}));
        screen->setView(ui::ListView::table);
        QCOMPARE(reached(screen->window()), (QList<QObject *>{table}));
        screen->setView(ui::ListView::cards);
        QCOMPARE(reached(screen->window()), (QList<QObject *>{grid()}));

        int told = 0;
        // Installed before select mode starts, so entering the mode and moving to the second card
        // must not raise a StateChanged event either; the one expected comes from Space.
        ui::setAccessibilityListener([&told](QAccessibleEvent &event) {
            if (event.type() == QAccessible::StateChanged)
                ++told;
        });
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        grid()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid(), Qt::Key_Right);
        QTest::keyClick(grid(), Qt::Key_Space);
        // The listener holds a reference to a local variable. It is removed before the comparisons
        // because a failing QCOMPARE returns at once and would leave it behind with that reference
        // dangling.
        ui::setAccessibilityListener({});
        QCOMPARE(f->text("selectedCount"), "1 selected");
        QCOMPARE(told, 1);
    }

    // Writes pictures for a person to look at; apart from the count nothing is compared. The
    // changed records add a card without type and minimum, one without a prefix, and a name that
    // has to be cut short.
    void looks()
    {
        Json list = templates(7);
        list[1]["tag_type"] = nullptr;
        list[1]["min_threshold"] = nullptr;
        list[1]["is_default"] = false;
        list[2]["auto_discovery_name_prefix"] = nullptr;
        list[2]["name"] = "A template with a name far too long for one line of its card";
        f->server.on("GET", kTemplates, Scripted::json(list));
        f->signIn();
        for (ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
            ThemeController::instance().setMode(mode, false);
            const QString theme = mode == ThemeMode::dark ? "dark" : "light";
            // The two widths give the extremes of the column rule: 1400 / 320 gives 4 columns and
            // 560 / 320 gives 1.
            for (const QSize size : {QSize(1400, 800), QSize(560, 800)}) {
                f->show(new TagTemplatesScreen, size);
                QTRY_COMPARE(f->text("listCount"), "7 template(s)");
                QCoreApplication::processEvents();
                grabToPng(f->screen(), "templates-" + QString::number(size.width()) + "-" + theme);
            }
            auto *dialog = new TagTemplateFormDialog(nullptr, TagTemplate::fromJson(list[1]));
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            grabToPng(dialog, "template-dialog-" + theme);
            // The dialog was made without a parent, so nothing else here deletes it before the
            // next theme builds its own.
            delete dialog;
        }
    }
};

QTEST_MAIN(TagTemplatesScreenTest)
#include "tst_tag_templates_screen.moc"
