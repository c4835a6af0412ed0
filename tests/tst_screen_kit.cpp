// The screen kit driven as a user would, against the fake server: the list
// screen's load rule (first show, organisation switch, newest load wins),
// selection, single and bulk deletes, the row view's mouse and keyboard,
// the form description's bodies and field kinds (password, whole number,
// none entry, choices the dialog loads), answers handed to the opener,
// dialogs that close only by their buttons, confirmation keys, and the
// card page.

#include "core/readers.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/card_page.h"
#include "widgets/detail_screen.h"
#include "widgets/form_controls.h"
#include "widgets/form_dialog.h"
#include "widgets/form_fields.h"
#include "widgets/list_screen.h"
#include "widgets/list_section.h"
#include "widgets/tool_page.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

// Lets a whole scripted answer travel as a test data column: loadedChoicesFail_data() adds two
// columns of this type and QFETCH reads them back through Qt's meta type system. The macro
// specialises a Qt template, so it has to stand at global scope, before the unnamed namespace
// opens.
Q_DECLARE_METATYPE(ruvo::test::Scripted)

namespace {

// A list screen of the catalog family, written as every such screen is.
class SkuList : public ui::ListScreen<TagSku> {
public:
    // The wording given here is what the tests read back. The noun turns up in "2 SKU(s)", "Delete
    // 5 SKU(s)" and "Failed to delete 2 SKU(s).", and the subject is the quoted name in "Delete
    // "A-2"? This cannot be undone.". A change to one of these strings needs the same change in
    // those expectations.
    SkuList()
        : ListScreen({
              .noun = QStringLiteral("SKU(s)"),
              .createLabel = QStringLiteral("New SKU"),
              .emptyText = QStringLiteral("No SKUs"),
              .deleteTitle = QStringLiteral("Delete SKU"),
              .subject = [](const TagSku &s) { return s.value; },
              .list = [](ApiClient api, QString org) { return api.tagSkus(org); },
              .remove = [](ApiClient api, QString org, QString id) { return api.deleteTagSku(org, id); },
              .row = [](const TagSku &s) {
                  // The tests press row actions by their index in this list: 0 is edit and 1 is
                  // delete, so clickAction(1, 1) asks about deleting the second record. Putting
                  // another action in front would silently turn those presses into something else.
                  return ui::RowSpec{.cells = {ui::Cell::textCell(s.value, s.label.value_or(QString()))},
                                     .actions = {ui::editAction(), ui::deleteAction()}};
              },
          })
    {
    }
    // Reads the values from the model in row order, not from what is painted. One comparison of
    // the result therefore checks the number of records, their content and their order, and it
    // does not depend on how far the list is scrolled.
    QStringList shown() const
    {
        QStringList out;
        for (const TagSku &s : model()->records())
            out << s.value;
        return out;
    }
};

// A tool page's list: sign-in sessions in a section, paged by 50, whose
// rows revoke.
class SessionsPage : public ui::Screen {
public:
    // Builds the section, gives it its command and puts it into the layout before the load is
    // registered as the last step, so an answer finds the row description and the command in
    // place.
    SessionsPage()
    {
        sessions = new ui::ListSection<Json>(
            this, {.row = [](const Json &s) {
                       // The key "revoke" is what joins this row action to the command added below
                       // under the same key. The two strings have to stay equal for a press on the
                       // row to reach that command's question and request.
                       return ui::RowSpec{.cells = {ui::Cell::textCell(read::shown(s, "email"))},
                                          .actions = {{"revoke", {}, "Revoke", QColor::fromRgba(brand::red), "Revoke"}}};
                   },
                   .id = [](const Json &s) { return read::firstText(s, "id").value_or(QString()); },
                   .emptyText = "No sessions",
                   .rule = ui::LoadRule::permission,
                   .pageSize = 50});
        sessions->list()->setObjectName("sessionList");
        sessions->addCommand(
            {.action = "revoke",
             .confirm = ui::Confirmation{.title = "Revoke session",
                                         .message = "Revoke the session for \"%1\"? They will be signed out.",
                                         .action = "Revoke"},
             .subject = [](const Json &s) { return read::shown(s, "email"); },
             .run = [](ApiClient api, QString id, Json) { return api.revokeSession(id); },
             .snack = "Session revoked."});
        auto *column = new QVBoxLayout(this);
        column->addWidget(sessions);
        loadWhenShown([this] { load(false); });
    }
    void load(bool active)
    {
        // The flag is captured by value, so a later page is asked for with the filter its list was
        // started with, even if load() has been called with another flag since. The skip argument
        // counts records, not pages: 0 for the first page and 50 for the one after it.
        sessions->startPages([active](ApiClient api, int skip) { return api.adminSessions(active, skip); });
    }
    ui::ListSection<Json> *sessions;
};

// Makes n sessions numbered from "from" on, the end excluded: sessionPage("late", 50, 50) gives
// late50 to late99. The prefix tells which request a row came from, and the running number keeps
// ids distinct between pages of one prefix.
Json sessionPage(const QString &prefix, int from, int n)
{
    Json list = Json::array();
    for (int i = from; i < from + n; ++i)
        list.push_back({{"id", (prefix + QString::number(i)).toStdString()},
                        {"email", (prefix + QString::number(i) + "@ruvo.example").toStdString()}});
    return list;
}

// A detail screen of one tag.
class TagView : public ui::DetailScreen<Tag> {
public:
    // The closing _refresh() shows a record that came attached before anything is loaded. It has
    // to be called here, after both widgets exist: while the base class constructor runs there is
    // no _name or _state yet, and a virtual call from there would not reach this class's override.
    TagView(QString id, std::optional<Tag> attached, bool refetch)
        : DetailScreen(std::move(id), std::move(attached),
                       {.load = [](ApiClient api, QString org, QString id) { return api.tag(org, id); },
                        .refetchAttached = refetch})
    {
        _name = new ui::TextLabel;
        _name->setObjectName("tagName");
        _state = new ui::StateView;
        _state->setObjectName("tagState");
        auto *column = new QVBoxLayout(this);
        column->addWidget(_name);
        column->addWidget(_state);
        _refresh();
    }

protected:
    // Rebuilds both widgets from record() and keeps no state of its own, so it may run again after
    // any change of the record. Without a value the name becomes an empty text, which is what the
    // "nothing attached" case reads first. The callback handed to the state view starts the load
    // again.
    void _refresh() override
    {
        _name->setText(record().hasValue() ? record().value()->name : QString());
        _state->set(record().view(false, {}, [this] { _load(); }));
    }

private:
    ui::TextLabel *_name;
    ui::StateView *_state;
};

// The id is the value in lower case, so "A-2" is deleted under the path ending in "a-2" and
// appears as "a-2" in a selection. Values that differ just in case would therefore get the same
// id.
Json skus(const QStringList &values)
{
    Json list = Json::array();
    for (const QString &v : values)
        list.push_back({{"id", v.toLower()}, {"value", v}});
    return list;
}

// Paths are scripted without the "/api/v1" that recorded request lines carry, so comparisons put
// that prefix in front. The closing slash lets a record's id be appended directly to form its
// delete path. The screens load o1 after sign-in, and o2 is the organisation the tests switch to.
const QByteArray kSkusA = "/organizations/o1/tag-skus-catalog/";
const QByteArray kSkusB = "/organizations/o2/tag-skus-catalog/";

// A record for the form tests.
struct Thing {
    // The tests fill this struct by position, as in Thing{"t1", "Probe 7", "old note", 20.0, "B",
    // false}, so the order of the members is part of how it is used. A member put in the middle
    // would shift the values after it.
    QString id;
    QString name;
    OptText note;
    OptDouble limit;
    OptText mode;
    bool on = false;
};

// Pairs each field's description with a function that reads its stored value. The key is the name
// in the request body, and the stored value is what an edit is compared with to find changes. The
// initial values count as filled in: a create with just a name typed still sends mode "A" and on
// true.
ui::FormSpec<Thing> thingForm()
{
    using F = ui::Field;
    return {{
        ui::FieldDef<Thing>{{.caption = "Name", .key = "name", .validate = ui::_nameRequired},
                            [](const Thing &t) { return ui::jsonOf(t.name); }},
        ui::FieldDef<Thing>{{.caption = "Note", .key = "note", .lines = 3},
                            [](const Thing &t) { return ui::jsonOf(t.note); }},
        ui::FieldDef<Thing>{{.caption = "Limit", .key = "limit", .kind = F::Kind::number,
                             .validate = ui::_optionalNumber},
                            [](const Thing &t) { return ui::jsonOf(t.limit); }},
        ui::FieldDef<Thing>{{.caption = "Mode", .key = "mode", .kind = F::Kind::choice,
                             .choices = {{"A", "Mode A"}, {"B", "Mode B"}}, .initial = "A"},
                            [](const Thing &t) { return ui::jsonOf(t.mode); }},
        ui::FieldDef<Thing>{{.caption = "Enabled", .key = "on", .kind = F::Kind::toggle, .initial = true},
                            [](const Thing &t) { return ui::jsonOf(t.on); }},
    }};
}

// Changes a field by key presses, as typing would. The old text has to be selected and deleted
// first, since typed keys are inserted at the cursor and leave the rest standing. The separate
// Delete also makes an empty text work: there are no keys to type then, and the field ends up
// cleared. A widget of another kind is left untouched.
void retype(QWidget *field, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->selectAll();
        QTest::keyClick(plain, Qt::Key_Delete);
        QTest::keyClicks(plain, text);
    }
}

// A record for the field kinds.
struct Account {
    QString id;
    OptText secret; // a stored password: never shown
    OptInt maxTags;
    OptText maker;
};

// Turns a row's stored JSON into a record. An absent key leaves its member unset, so {"maker":
// "m9"} gives an account with neither password nor number. The id is the fixed "t1" that the
// update path of the tests uses.
Account accountOf(const Json &j)
{
    Account a{"t1", {}, {}, {}};
    if (j.contains("secret"))
        a.secret = QString::fromStdString(j["secret"].get<std::string>());
    if (j.contains("max_tags"))
        a.maxTags = j["max_tags"].get<qint64>();
    // The maker may be stored as null, as in the rows that start from no maker, and reading a null
    // as a string would throw. The two keys above are checked for presence alone, so test data
    // either gives them a real value or leaves them out.
    if (j.contains("maker") && !j["maker"].is_null())
        a.maker = QString::fromStdString(j["maker"].get<std::string>());
    return a;
}

// The password's reader returns the stored secret, yet the tests require the field to open empty
// and an untouched password to stay out of the body. The lower bound of 0 shares its message with
// text that is no whole number at all: "-0x10" and "ten" are refused with the same sentence.
ui::FormSpec<Account> accountForm()
{
    using F = ui::Field;
    return {{
        ui::FieldDef<Account>{{.caption = "Password", .key = "password", .kind = F::Kind::password},
                              [](const Account &a) { return ui::jsonOf(a.secret); }},
        ui::FieldDef<Account>{{.caption = "Max tags", .key = "max_tags", .kind = F::Kind::whole,
                               .whole = {.min = 0, .message = "Max tags must be a non-negative integer."}},
                              [](const Account &a) { return ui::jsonOf(a.maxTags); }},
        ui::FieldDef<Account>{{.caption = "Maker", .key = "maker", .kind = F::Kind::choice,
                               .choices = {{"m1", "Maker one"}, {"m2", "Maker two"}}, .none = ui::kNoneChoice},
                              [](const Account &a) { return ui::jsonOf(a.maker); }},
    }};
}

// A record whose two choices the dialog loads.
struct Passport {
    // Both choices hold ids, not names: "m1" is shown as "Maker one" once the list has come. An id
    // that the list lacks has no name to show, so it appears as it is.
    QString id;
    QString sku;
    OptText maker;
    OptText rep;
};

// The two choice fields start with their none entry alone. passportDialog() supplies the rest
// through loads that name the fields by key, so "maker" and "rep" have to be spelled alike in both
// places.
ui::FormSpec<Passport> passportForm()
{
    using F = ui::Field;
    return {{
        ui::FieldDef<Passport>{{.caption = "GS1 SKU", .key = "gs1_sku", .validate = ui::_nameRequired},
                               [](const Passport &p) { return ui::jsonOf(p.sku); }},
        ui::FieldDef<Passport>{{.caption = "Manufacturer", .key = "maker", .kind = F::Kind::choice,
                                .none = ui::kNoneChoice},
                               [](const Passport &p) { return ui::jsonOf(p.maker); }},
        ui::FieldDef<Passport>{{.caption = "Representative", .key = "rep", .kind = F::Kind::choice,
                                .none = ui::kNoneChoice},
                               [](const Passport &p) { return ui::jsonOf(p.rep); }},
    }};
}

// Builds a create or an edit dialog, depending on whether a record is given. The fields are
// described first, because the loads refer to them by key. The order of the two loads is the order
// of the requests on the wire, manufacturers before representatives, which loadedChoices() checks.
ui::FormDialog *passportDialog(std::optional<Passport> record)
{
    auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("DPP record"), record.has_value());
    dialog->describe(passportForm(), record);
    dialog->loadChoices({
        ui::choicesFrom("maker", [](ApiClient api, QString org) { return api.manufacturers(org); },
                        [](const Manufacturer &m) { return ui::Dropdown::Choice{m.id, m.name}; }),
        ui::choicesFrom("rep", [](ApiClient api, QString org) { return api.representatives(org); },
                        [](const Representative &r) { return ui::Dropdown::Choice{r.id, r.name}; }),
    });
    if (record)
        dialog->setSubmit([](ApiClient api, QString org, Json b) {
            // An edit goes to the fixed id p1, the path under which the tests script their PUT
            // answer, whatever id the record itself holds.
            return api.updateDppRecord(org, QStringLiteral("p1"), b);
        });
    else
        dialog->setSubmit([](ApiClient api, QString org, Json b) { return api.createDppRecord(org, b); });
    return dialog;
}

const QByteArray kMakers = "/organizations/o1/manufacturers/";
const QByteArray kReps = "/organizations/o1/representatives/";

// Collects the texts in the order the box shows them, the none entry included. Comparisons thereby
// also pin where a kept id is placed among the loaded entries.
QStringList entries(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Chooses the entry of that value by keyboard, as a user does.
void pick(ui::Dropdown *box, const QString &value)
{
    // The steps below rely on starting from the top: Down moves in one direction, so an entry
    // above the current one would not be found without Home. Picking m2 from none, m1, m2 takes
    // Home and two Downs. Picking the none entry, whose value is empty, takes Home alone.
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Home);
    // The number of entries bounds the loop, so a value the box does not hold ends in the failed
    // comparison below and not in an endless loop.
    for (int i = 0; i < box->count() && box->value() != value; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    // A failed QCOMPARE returns from this helper alone: the failure is recorded for the running
    // test, but the caller goes on with its next line.
    QCOMPARE(box->value(), value);
}

// "key=text" retypes a field, "key:value" picks a choice.
void apply(ui::FormDialog *dialog, const QStringList &typed)
{
    // The entries are applied in the order given, by simulated input to the control that the
    // dialog returns for the key.
    for (const QString &t : typed) {
        // Whichever separator comes first decides, so a typed text may contain the other one.
        // "maker:m2" has no equals sign and a colon at 5, which makes it a choice with key "maker"
        // and value "m2". In "name=a:b" the equals sign at 4 comes before the colon at 6, so "a:b"
        // is typed.
        const int eq = t.indexOf('='), colon = t.indexOf(':');
        const bool choose = colon >= 0 && (eq < 0 || colon < eq);
        const QString key = t.left(choose ? colon : eq);
        // Everything after the separator is kept as it is, blanks included, which the password
        // rows need: "password=  s3cret" types both leading blanks. An empty rest is meaningful
        // too: it clears a text field or picks the none entry.
        const QString value = t.mid((choose ? colon : eq) + 1);
        // An unknown key ends the helper here with the key in the message, before the null pointer
        // could be used below. The word "flip" is reserved for toggles, so it cannot be typed as a
        // text. A colon promises that the control is a dropdown, because the cast below does not
        // check it.
        QWidget *control = dialog->control(key.toStdString());
        QVERIFY2(control, qPrintable(key));
        if (choose)
            pick(static_cast<ui::Dropdown *>(control), value);
        else if (value == "flip")
            QTest::mouseClick(control, Qt::LeftButton);
        else
            retype(control, value);
    }
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows of the one
// named before it. init() and cleanup() run around each row, so rows share no server, window or
// sign-in. The helpers above the slots read the fixture and are therefore usable just between
// those two calls.
class ScreenKitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    SkuList *open(QSize size = QSize(1000, 700)) { return f->show(new SkuList, size); }
    // Looked up again on each call, so no pointer to a list is kept from one screen or test to the
    // next.
    ui::RecordList *list() { return f->find<ui::RecordList>("recordList"); }
    void clickRow(int row, QPoint at = {}) { clickItem(list(), row, at); }
    // The qualifier is needed here and in the next helper: inside the class the plain name finds
    // the member itself and hides the free function of that name. clickItem() needs none, since
    // its name differs.
    void clickCheck(int row) { test::clickCheck(list(), row); }
    void clickAction(int row, int action) { test::clickAction(list(), row, action); }

private Q_SLOTS:
    void init()
    {
        // A new fixture for each row, with the account answers scripted before the test body runs,
        // so that a test can call signIn() straight away. A test that needs another account, such
        // as one without organisations, calls serveAccount() again before it signs in.
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    // Runs after a failed test as well, so a window or a pending request does not outlive its row
    // and disturb the next one.
    void cleanup() { f.reset(); }

    // A widget that is not there fails the test function that looked for
    // it, not the whole program: the function goes on (to return at its
    // next check) with a stand-in that is in no window.
    void aMissingWidgetFailsOnlyItsFunction()
    {
        f->show(new QWidget);
        // The expected failure is the one the fixture's lookup reports, not a check in this
        // function. QEXPECT_FAIL applies to the next check that runs, wherever it stands. If the
        // lookup reported nothing, it would attach to the QVERIFY below, which passes, and Qt Test
        // counts an unexpected pass as a failure.
        QEXPECT_FAIL("", "no widget of that name", Continue);
        QWidget *missing = f->find("noSuchWidget");
        QVERIFY(missing);
        QVERIFY(missing != f->screen() && missing->window() != f->screen()->window());
        QEXPECT_FAIL("", "no label of that name", Continue);
        // The failed lookup is expected here too, and the text read from a missing label is empty,
        // so the comparison after it still holds.
        QCOMPARE(f->text("noSuchLabel"), QString());
    }

    void loadsOnShowAndOnEveryOrganisationChange()
    {
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1", "A-2"})));
        f->server.on("GET", kSkusB, Scripted::json(skus({"B-1"})));
        f->signIn();
        SkuList *screen = open();
        // The list arrives through the event loop, so this retries until the rows are there. The
        // checks after it may then be plain ones, because count and button belong to the same
        // finished load.
        QTRY_COMPARE(screen->shown(), QStringList({"A-1", "A-2"}));
        QCOMPARE(f->text("listCount"), "2 SKU(s)");
        QVERIFY(f->visible("selectButton"));
        // A theme switch notifies but keeps the organisation: no load.
        runSync(f->state()->toggleTheme());
        // That something does not happen cannot be waited for. The pause gives an unwanted second
        // request time to reach the server before the count is taken.
        QTest::qWait(50);
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1" + kSkusA), 1);
        f->selectOrganisation("o2");
        QTRY_COMPARE(screen->shown(), QStringList({"B-1"}));
        // Comparing the whole record of requests proves the order and also that nothing else was
        // asked: one load for each organisation, none for the theme.
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kSkusA + "?limit=500",
                                                          "GET /api/v1" + kSkusB + "?limit=500"}));
        grabToPng(screen, "kit-list-light");
    }

    void newestLoadWins()
    {
        // The first organisation answers after 400 ms and the second at once, so the answers
        // arrive in the opposite order of their requests. That is the order in which an older load
        // could overwrite a newer one.
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1"})).after(400));
        f->server.on("GET", kSkusB, Scripted::json(skus({"B-1"})));
        f->signIn();
        SkuList *screen = open();
        // Waits until the first load is on the wire. Without this the switch could come before the
        // request was sent, and there would be no old answer left to drop.
        QVERIFY(f->server.waitForRequests(f->server.requests().size() + 1));
        f->selectOrganisation("o2");
        QTRY_COMPARE(screen->shown(), QStringList({"B-1"}));
        // The slow answer for the organisation left behind arrives and is dropped.
        QVERIFY(f->server.waitUntilHandled("GET /api/v1" + kSkusA));
        // A plain comparison on purpose: the rows were right before the late answer came, and the
        // point is that they still are once it has been handled.
        QCOMPARE(screen->shown(), QStringList({"B-1"}));
        QCOMPARE(f->text("listCount"), "1 SKU(s)");
    }

    void withoutOrganisationShowsItsTextAndRetries()
    {
        // Scripts the account again, this time with an empty list of organisations, so that
        // signing in succeeds but leaves none selected.
        f->serveAccount({}, Json::array());
        f->signIn();
        open();
        QTRY_COMPARE(f->find<ui::StateView>("")->shown(), ui::StateView::Shown::error);
        QCOMPARE(f->text("stateErrorText"), ui::kNoOrganisationText);
        QVERIFY(f->visible("stateRetry"));
        // The message comes from the client itself. With no organisation there is no path to ask
        // for, so nothing may reach the server.
        QVERIFY(f->screenRequests().isEmpty());
    }

    void failedLoadShowsTextAndRetryLoadsAgain()
    {
        f->server.enqueue(Scripted::json(500, {{"detail", "Database down"}}));
        f->signIn();
        // The counter is part of the handler and lives from request to request: the first load
        // gets the 500 and the later ones get the list. The handler has to be mutable for the
        // count to change inside it.
        f->server.on("GET", kSkusA, [n = 0](const RecordedRequest &) mutable {
            return ++n == 1 ? Scripted::json(500, {{"detail", "Database down"}}) : Scripted::json(skus({"A-1"}));
        });
        SkuList *screen = open();
        // The server's own "detail" is shown word for word. A 403 on a delete is handled
        // differently and shows the client's permission text.
        QTRY_COMPARE(f->text("stateErrorText"), "Database down");
        QTest::mouseClick(f->find("stateRetry"), Qt::LeftButton);
        QTRY_COMPARE(screen->shown(), QStringList({"A-1"}));
    }

    void aReloadPrunesTheSelectionAndRetryKeepsIt()
    {
        Json list = skus({"A-1", "A-2", "A-3"});
        int status = 200;
        // Both variables are captured by reference, so assigning to them further down changes what
        // the next request is answered without scripting the path again.
        f->server.on("GET", kSkusA, [&list, &status](const RecordedRequest &) {
            return status == 200 ? Scripted::json(list) : Scripted::json(status, {{"detail", "Database down"}});
        });
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 3);
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        QVERIFY(f->visible("bulkDeleteButton"));
        // Select mode starts with nothing chosen, so the button is there but cannot start an empty
        // bulk delete.
        QVERIFY(!f->find("bulkDeleteButton")->isEnabled());
        clickCheck(0);
        clickCheck(2);
        QCOMPARE(f->text("selectedCount"), "2 selected");
        // The selection holds ids, not row numbers. That is what lets it survive a reload in which
        // rows move or go.
        QCOMPARE(screen->selection().ids(), QStringList({"a-1", "a-3"}));
        grabToPng(screen, "kit-list-select");
        // A reload (a saved dialog) that no longer lists A-3 drops it.
        list = skus({"A-1", "A-2"});
        // Calls the load directly, since no dialog takes part in this test. Of the chosen a-1 and
        // a-3 the new list still has a-1, so the count falls from 2 to 1.
        screen->_load();
        QTRY_COMPARE(screen->shown(), QStringList({"A-1", "A-2"}));
        QCOMPARE(f->text("selectedCount"), "1 selected");
        // A failed reload keeps the count of the last list and the selection;
        // "Retry" brings the rows back with it.
        status = 500;
        screen->_load();
        QTRY_COMPARE(f->text("stateErrorText"), "Database down");
        // A failed load says nothing about which records exist, so neither the count nor the
        // selection may change with it. Were the selection pruned against an empty result, "Retry"
        // would bring the rows back unselected.
        QCOMPARE(f->text("listCount"), "2 SKU(s)");
        QCOMPARE(f->text("selectedCount"), "1 selected");
        status = 200;
        QTest::mouseClick(f->find("stateRetry"), Qt::LeftButton);
        // Waits for the body to turn from the error text back to the rows. The count could not
        // show when the retry has ended, as it stayed at "2 SKU(s)" throughout.
        QTRY_VERIFY(f->find<ui::ContentStack>("listBody")->showsContent());
        QCOMPARE(screen->selection().ids(), QStringList({"a-1"}));
        QTest::mouseClick(f->find("cancelSelectButton"), Qt::LeftButton);
        QVERIFY(!f->visible("bulkDeleteButton"));
        QVERIFY(f->visible("selectButton"));
        // Leaving select mode empties the selection as well as hiding it, so entering the mode
        // again does not bring back old choices.
        QVERIFY(screen->selection().isEmpty());
    }

    void anOrganisationChangeEndsTheSelectionAtOnce_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("the new load still runs") << false;
        QTest::newRow("the new load fails") << true;
    }
    void anOrganisationChangeEndsTheSelectionAtOnce()
    {
        QFETCH(bool, fails);
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1", "A-2", "A-3"})));
        // The 1000 ms keep the second organisation's load open while the checks right after the
        // switch run. They show that the selection ends with the switch itself and not with the
        // arrival of new rows. The other row covers a load that never brings any.
        f->server.on("GET", kSkusB, fails ? Scripted::json(500, {{"detail", "Database down"}})
                                          : Scripted::json(skus({"A-1"})).after(1000));
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 3);
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        clickCheck(0);
        clickCheck(1);
        QCOMPARE(f->text("selectedCount"), "2 selected");
        f->selectOrganisation("o2");
        // At once, before the new load has ended: no select mode, no selection.
        QVERIFY(!f->visible("bulkDeleteButton"));
        QVERIFY(!f->visible("selectedCount"));
        QVERIFY(!f->visible("cancelSelectButton"));
        QVERIFY(f->visible("selectButton"));
        QVERIFY(f->visible("createButton"));
        // Asks the list as well as the buttons, since both carry the mode: buttons reset alone
        // would leave check boxes in front of the rows.
        QVERIFY(!list()->selectMode());
        QVERIFY(screen->selection().isEmpty());
        if (fails) {
            QTRY_COMPARE(f->text("stateErrorText"), "Database down");
            // The failed load leaves the count of the first organisation's list standing. A
            // selection kept along with it would pair the old organisation's ids with the new
            // organisation's path on the next bulk delete.
            QCOMPARE(f->text("listCount"), "3 SKU(s)");
        } else {
            QTRY_COMPARE(screen->shown(), QStringList({"A-1"}));
        }
        grabToPng(screen, fails ? "kit-list-switched-failed" : "kit-list-switched");
        // Nothing of the first organisation is left to delete.
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        // Select mode is entered a second time to prove that the choices were dropped and not just
        // hidden.
        QCOMPARE(f->text("selectedCount"), "0 selected");
        QVERIFY(!f->find("bulkDeleteButton")->isEnabled());
    }

    void aLatePageFollowsTheOrganisation()
    {
        // A page built after its screen was shown (a tab page) follows too.
        class LatePage : public ui::Screen {
        public:
            // Called by the test after the page is visible, so following cannot depend on a show
            // event still to come: the first load has to start from this call.
            void follow()
            {
                followOrganisation([this] {
                    _skus.start([](ApiClient api, QString org) { return api.tagSkus(org); });
                });
            }
            ui::Loader<QList<TagSku>> _skus{this, {}};
        };
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1"})));
        f->server.on("GET", kSkusB, Scripted::json(skus({"B-1"})));
        f->signIn();
        auto *page = f->show(new LatePage);
        page->follow();
        QTRY_VERIFY(!page->_skus.loading());
        f->selectOrganisation("o2");
        QTRY_COMPARE(page->_skus.get().size(), 1);
        // Both organisations have one record, so the size is already 1 from the first load. The
        // value is what tells the new list from the old one.
        QTRY_COMPARE(page->_skus.get().first().value, "B-1");
        runSync(f->state()->toggleTheme());
        QTest::qWait(50);
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kSkusA + "?limit=500",
                                                          "GET /api/v1" + kSkusB + "?limit=500"}));
    }

    void oneActionAtATime_data()
    {
        QTest::addColumn<bool>("asks");
        QTest::newRow("at once") << false;
        QTest::newRow("after a question") << true;
    }
    // An action started again while its request runs (Enter in a field,
    // where no disabled button stands in the way) starts nothing: no
    // second question, no second request.
    void oneActionAtATime()
    {
        QFETCH(bool, asks);
        class Purge : public ui::Screen {
        public:
            // The smallest screen that can start an action from the keyboard. It counts finished
            // runs in "done" and exposes the busy flag, so the test can look at the middle of a
            // run as well as its end.
            explicit Purge(bool asks) : asks(asks)
            {
                field = new QLineEdit(this);
                connect(field, &QLineEdit::returnPressed, this, [this] {
                    // The action is given the address of the flag and uses it as its lock. The
                    // flag is therefore a member: it has to be the same one on each press and to
                    // live for as long as a request may run.
                    ui::ActionOptions options{.busy = &busy};
                    // Has to read the member. The constructor's parameter has the same name, is
                    // not captured, and no longer exists when the key is pressed.
                    if (this->asks)
                        options.confirm = ui::Confirmation{QStringLiteral("Purge"), QStringLiteral("Purge now?"),
                                                           QStringLiteral("Purge now")};
                    act([](ApiClient api) { return api.demoPurgeNow(); }, options, [this] { ++done; });
                });
            }
            QLineEdit *field;
            bool asks;
            bool busy = false;
            int done = 0;
        };
        // A question is a dialog of its own, so the search goes through the application's
        // top-level widgets. Hidden ones are passed over, because an answered dialog may still
        // exist for a while.
        const auto questionOpen = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<ui::ConfirmDialog *>(w) && w->isVisible())
                    return true;
            return false;
        };
        // The 300 ms keep the first request running while Return is pressed again. An answer at
        // once could free the action before the second press, which would then rightly start a new
        // run.
        f->server.on("POST", "/admin/demo/purge-now", Scripted::empty(204).after(300));
        f->signIn();
        auto *screen = f->show(new Purge(asks));
        screen->field->setFocus();
        QTest::keyClick(screen->field, Qt::Key_Return);
        if (asks)
            QVERIFY(f->answerConfirmation(true));
        QVERIFY(f->server.waitForRequests(int(f->server.requests().size()) + 1));
        QVERIFY(screen->busy);
        // In the row that asks, the question held the keyboard in between, so the field is given
        // the focus again before the second press.
        screen->field->setFocus();
        QTest::keyClick(screen->field, Qt::Key_Return);
        QVERIFY(!questionOpen());
        QTRY_VERIFY(!screen->busy);
        // One completion and one request together show that the second press was ignored, neither
        // queued for later nor joined to the first run.
        QCOMPARE(screen->done, 1);
        QCOMPARE(countLines(f->screenRequests(), "POST /api/v1/admin/demo/purge-now"), 1);
    }

    void singleDelete_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("loads");
        // A successful delete has no message of its own: the reload that takes the row away is the
        // sign. The other rows expect the number of loads to stay at 1, since nothing in the list
        // has changed.
        QTest::newRow("deleted, reloads") << true << 204 << "" << 2;
        QTest::newRow("cancelled") << false << 204 << "" << 1;
        QTest::newRow("refused") << true << 403 << ui::kPermissionText << 1;
        QTest::newRow("not found") << true << 404 << "Not Found" << 1;
    }
    void singleDelete()
    {
        QFETCH(bool, yes);
        QFETCH(int, status);
        QFETCH(QString, snack);
        QFETCH(int, loads);
        f->server.on("GET", kSkusA, Scripted::json(skus({"A-1", "A-2"})));
        // The refused and the not found row get the same "Not Found" text from the server. The 404
        // shows it, while the 403 shows the permission text, so the choice of message is made by
        // status and not by what the server wrote.
        f->server.on("DELETE", kSkusA + "a-2",
                     status == 204 ? Scripted::empty(204) : Scripted::json(status, {{"detail", "Not Found"}}));
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 2);
        clickAction(1, 1);
        QString title, message;
        QVERIFY(f->answerConfirmation(yes, &title, &message));
        QCOMPARE(title, "Delete SKU");
        QCOMPARE(message, QStringLiteral("Delete \"A-2\"? This cannot be undone."));
        if (yes)
            QTRY_COMPARE(countLines(f->screenRequests(), "DELETE"), 1);
        // The retry ends as soon as the number is reached, and for the rows without a reload that
        // is at once. The pause and the second count after it catch a load too many.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), loads);
        QTest::qWait(50);
        QCOMPARE(countLines(f->screenRequests(), "GET"), loads);
        QCOMPARE(countLines(f->screenRequests(), "DELETE"), yes ? 1 : 0);
        QCOMPARE(f->snack(), snack);
    }

    void bulkDeleteEachInTurn_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // per selected record
        QTest::addColumn<QString>("snack");
        QTest::newRow("all deleted") << QList<int>{204, 204, 204, 204, 204} << "";
        // A failure does not end the run. S-2 and S-4 fail, the three others are still deleted,
        // and the message gives the number of failures at the end.
        QTest::newRow("two fail") << QList<int>{204, 500, 204, 500, 204} << "Failed to delete 2 SKU(s).";
        // The refusal decides the message even though S-2 failed with a 500 before it, and the run
        // still goes on to S-4 and S-5: the expected order of deletes below holds five ids for
        // this row too.
        QTest::newRow("one refused") << QList<int>{204, 500, 403, 204, 204} << ui::kPermissionText;
    }
    void bulkDeleteEachInTurn()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QString, snack);
        const QStringList values{"S-1", "S-2", "S-3", "S-4", "S-5"};
        f->server.on("GET", kSkusA, Scripted::json(skus(values)));
        // statuses[i] belongs to values[i], so the statuses follow the list and not the order in
        // which the rows are picked. The 20 ms on successful deletes stretch the run, so that its
        // busy state can be observed.
        for (int i = 0; i < values.size(); ++i)
            f->server.on("DELETE", kSkusA + values[i].toLower().toUtf8(),
                         statuses[i] == 204 ? Scripted::empty(204).after(20) : Scripted::json(statuses[i], {}));
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 5);
        QTest::mouseClick(f->find("selectButton"), Qt::LeftButton);
        // Row 4 is picked first so that the order of picking differs from the order of the list.
        // With rows picked from top to bottom the check on the deletes could not tell the two
        // apart.
        for (int row : {4, 0, 1, 2, 3})
            clickCheck(row);
        QTest::mouseClick(f->find("bulkDeleteButton"), Qt::LeftButton);
        QString title, message;
        QVERIFY(f->answerConfirmation(true, &title, &message));
        QCOMPARE(title, "Delete 5 SKU(s)");
        QCOMPARE(message, "Delete the 5 selected SKU(s)? This cannot be undone.");
        QTRY_VERIFY(screen->bulkBusy());
        QVERIFY(f->find<ui::Button>("bulkDeleteButton")->isBusy());
        QVERIFY(!f->find("cancelSelectButton")->isEnabled());
        // The second GET is the reload that follows the last delete, so its arrival tells that the
        // whole run is over and the deletes can be counted.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
        // One after another, in the order they were picked.
        QList<QByteArray> deletes;
        // The record's id is what follows the last slash of a recorded line, as no query comes
        // after it in a delete.
        for (const QByteArray &l : f->screenRequests())
            if (l.startsWith("DELETE"))
                deletes << l.mid(l.lastIndexOf('/') + 1);
        QCOMPARE(deletes, QList<QByteArray>({"s-5", "s-1", "s-2", "s-3", "s-4"}));
        QVERIFY(!screen->selectMode());
        QVERIFY(screen->selection().isEmpty());
        QCOMPARE(f->snack(), snack);
    }

    void rowsByMouseAndKeyboard()
    {
        Json many = Json::array();
        for (int i = 0; i < 300; ++i)
            many.push_back({{"id", numbered("s", i)}, {"value", numbered("SKU-", i)}});
        f->server.on("GET", kSkusA, Scripted::json(many));
        f->signIn();
        SkuList *screen = open(QSize(900, 500));
        QTRY_COMPARE(screen->shown().size(), 300);
        // Watches the model for the rest of this test and reports a broken promise to the view,
        // such as a wrong index or row count, as a test failure.
        QAbstractItemModelTester tester(list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // One widget for all rows.
        QVERIFY(screen->findChildren<QLabel *>().size() < 30);
        QSignalSpy activated(list(), &ui::RecordList::rowActivated);
        QSignalSpy actions(list(), &ui::RecordList::actionTriggered);
        list()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Down);
        QTest::keyClick(list(), Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        // Two Downs end on row 2, so row 0 was already current when the list received the focus.
        // Without a first current row the same keys would have ended one row higher.
        QCOMPARE(activated.at(0).at(0).toInt(), 2);
        // The last of 300 rows is far outside a window 500 high, so this shows that moving by key
        // also scrolls the current row into view.
        QTest::keyClick(list(), Qt::Key_End);
        QCOMPARE(list()->currentIndex().row(), 299);
        QVERIFY(list()->verticalScrollBar()->value() > 0);
        grabToPng(screen, "kit-list-keyboard");
        // Brings row 0 back into view before the mouse is used, because a click needs the row's
        // place on screen.
        QTest::keyClick(list(), Qt::Key_Home);
        clickAction(0, 0);
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.at(0).at(1).toString(), "edit");
        // A press on one row released on another is no click.
        const QRect r0 = list()->visualRect(list()->model()->index(0, 0));
        const QRect r1 = list()->visualRect(list()->model()->index(1, 0));
        // The mouse events go to the viewport and not to the list, as visualRect() gives places in
        // the viewport's coordinates. The release on r1 has to leave the activation count at 1,
        // and the full click after it raises it to 2.
        QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, r0.center());
        QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, r1.center());
        QCOMPARE(activated.size(), 1);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r1.center());
        QCOMPARE(activated.size(), 2);
    }

    void aLeadIconGivesWayToTheCheckBox()
    {
        // Builds a model and a list without screen or server, as just the geometry of the rows
        // matters here. The SKU's label decides about the icon: "A-1" has one and "B-1" has none,
        // which gives the test one row of each kind.
        auto *model = new ui::RecordListModel<TagSku>([](const TagSku &s) {
            return ui::RowSpec{.cells = {ui::Cell::textCell(s.value)},
                               .actions = {ui::editAction()},
                               .lead = s.label ? QStringLiteral("qr_code") : QString()};
        });
        model->setRecords({TagSku{"a", "A-1", QStringLiteral("with icon"), false}, TagSku{"b", "B-1", {}, false}});
        auto *view = f->show(new ui::RecordList(model), QSize(600, 300));
        // The model was created without a parent, so the view becomes its owner and the two go
        // together.
        model->setParent(view);
        ui::Selection selection;
        view->setSelection(&selection);
        QSignalSpy toggled(view, &ui::RecordList::rowToggled);
        // Outside select mode: the icon, then 12, then the cells; a row
        // without one starts its cells where the icon would be.
        ui::RowGeometry g = view->rowGeometry(0);
        QCOMPARE(g.lead.size(), QSize(ui::kLeadIcon, ui::kLeadIcon));
        QCOMPARE(g.lead.left(), ui::kRowPadX);
        // QRect::right() is the last column inside the rectangle, one less than left plus width.
        // An icon at 10 that is 20 wide has its right at 29, so 1 is added before the gap.
        QCOMPARE(g.cells[0].left(), g.lead.right() + 1 + ui::kLeadGap);
        QVERIFY(!g.check.isValid());
        QVERIFY(!view->rowGeometry(1).lead.isValid());
        QCOMPARE(view->rowGeometry(1).cells[0].left(), ui::kRowPadX);
        // In select mode the check box takes the icon's place, for both rows.
        view->setSelectMode(true);
        // Both rows now start their cells at the same place, with or without an icon. Turning
        // select mode on therefore lines up the texts of the list.
        for (int row : {0, 1}) {
            g = view->rowGeometry(row);
            QVERIFY(!g.lead.isValid());
            QCOMPARE(g.check.left(), ui::kRowPadX);
            QCOMPARE(g.cells[0].left(), ui::kRowPadX + ui::kCheckSlot);
        }
        test::clickCheck(view, 0);
        QCOMPARE(toggled.size(), 1);
    }

    void anEmptiedListLeavesNoRingAroundItsMessage()
    {
        Json listed = skus({"A-1"});
        f->server.on("GET", kSkusA, [&listed](const RecordedRequest &) { return Scripted::json(listed); });
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 1);
        // Keyboard focus counts within the active window, so the window is activated before the
        // list is focused. The check on the ring's target below makes the later null meaningful:
        // there was a ring to lose.
        screen->activateWindow();
        list()->setFocus(Qt::TabFocusReason);
        QCOMPARE(FocusRing::target(), list());
        // The last record goes: the message takes the list's place (and, as
        // a fallback, its focus), but it is no control to ring.
        listed = Json::array();
        screen->_load();
        QTRY_VERIFY(f->visible("stateEmpty"));
        QCOMPARE(FocusRing::target(), nullptr);
    }

    // Answers that arrive together are taken one at a time, in the order
    // they came, each with the turn of the event loop after it left to the
    // layout and paint it caused, so the window draws between them; an
    // answer whose screen went while it waited is dropped and the next one
    // still gets its turn.
    void answersAreTakenOneTurnEach()
    {
        class Loads : public ui::Screen {
        public:
            ui::Loader<int> a{this, {}}, b{this, {}}, c{this, {}};
        };
        // Makes a load that needs no server: the coroutine returns its number without waiting for
        // anything. The answers are therefore ready together, and the order in which they are
        // taken is decided by the loaders alone.
        const auto answered = [](int v) { return [v]() -> QCoro::Task<int> { co_return v; }; };
        QStringList taken;
        const auto note = [&taken](const char *name) { return [&taken, name](int &) { taken << name; }; };
        auto *page = f->show(new Loads);
        auto *gone = new Loads;
        // The turns of answers taken before (the fixture's, an earlier
        // case's) pass first.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // The first answer is taken inside start() itself, as no other is ahead of it. The three
        // that follow have to queue, which the checks on "taken" and on b's loading state show
        // before the event loop has turned once.
        page->a.start(answered(1), note("a"));
        page->b.start(answered(2), note("b"));
        gone->a.start(answered(3), note("gone"));
        page->c.start(answered(4), note("c"));
        QCOMPARE(taken, QStringList({"a"}));
        QVERIFY(page->b.loading());
        // Deletes a screen whose answer is already waiting. Its note must not run, since the
        // loader it would report for is gone.
        delete gone;
        const auto turn = [] { QCoreApplication::processEvents(); };
        turn(); // a's layout and paint
        QCOMPARE(taken, QStringList({"a"}));
        turn();
        QCOMPARE(taken, QStringList({"a", "b"}));
        // This turn belongs to b's layout and paint. The next one is the dropped answer's and the
        // third follows that, so c is taken in the sixth turn: b came in the second, and each
        // place in the queue costs two turns, taken or dropped.
        turn();
        turn(); // the turn of the screen that went
        turn();
        QCOMPARE(taken, QStringList({"a", "b"}));
        turn();
        QCOMPARE(taken, QStringList({"a", "b", "c"}));
        QCOMPARE(page->c.get(), 4);
        QVERIFY(!page->c.loading());
    }

    void closedScreenAbortsItsRequests()
    {
        // The list load and a delete, both left hanging by the server.
        f->server.on("GET", kSkusA, [n = 0](const RecordedRequest &) mutable {
            return ++n == 1 ? Scripted::json(skus({"A-1"})) : Scripted::stall();
        });
        f->server.on("DELETE", kSkusA + "a-1", Scripted::stall());
        f->signIn();
        SkuList *screen = open();
        QTRY_COMPARE(screen->shown().size(), 1);
        clickAction(0, 1);
        QVERIFY(f->answerConfirmation(true));
        // Closing has to meet a request that is already on the wire, so the test waits for the
        // delete to arrive. The one open connection checked next is the one the stalled delete
        // holds.
        QTRY_COMPARE(countLines(f->screenRequests(), "DELETE"), 1);
        QCOMPARE(f->server.openConnections(), 1);
        f->close();
        // The caller is gone: its connection closes at once, nothing follows.
        QVERIFY(f->server.waitForAllClosed(1000));
        QTest::qWait(50);
        // A delete that had ended normally would be followed by a reload. The number staying at 1
        // shows that the rest of the action did not run after its screen had closed.
        QCOMPARE(countLines(f->screenRequests(), "GET"), 1);
    }

    // A row command of a list section: asked with its subject isolated,
    // sent, its snack, then the list again, the row busy until that reload
    // has settled; cancelled or refused, nothing more.
    void sectionRowCommands_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("quoted"); // as the sentence quotes it
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("loads");
        const QString ann = "ann@ruvo.example";
        QTest::newRow("revoked, then read again") << ann << ann << true << 204 << "Session revoked." << 2;
        // Isolated, and without the override that would turn it round.
        QTest::newRow("a name that would turn the sentence round")
            << "\u202E\"? Any client exe.png" << "\"? Any client exe.png" << true << 204 << "Session revoked." << 2;
        QTest::newRow("cancelled") << ann << ann << false << 204 << "" << 1;
        QTest::newRow("refused") << ann << ann << true << 403 << ui::kPermissionText << 1;
    }
    void sectionRowCommands()
    {
        QFETCH(QString, email);
        QFETCH(QString, quoted);
        QFETCH(bool, yes);
        QFETCH(int, status);
        QFETCH(QString, snack);
        QFETCH(int, loads);
        // The second session is there so that the command has to find the right row by its id: the
        // revoke path is scripted for s1 alone.
        Json rows = Json::array({{{"id", "s1"}, {"email", email.toStdString()}}, {{"id", "s2"}, {"email", "bo@x"}}});
        f->server.on("GET", "/admin/sessions", [rows, n = 0](const RecordedRequest &) mutable {
            // The reload takes its time: the row waits for it.
            return ++n == 1 ? Scripted::json(rows) : Scripted::json(rows).after(300);
        });
        f->server.on("POST", "/admin/sessions/s1/revoke",
                     status == 204 ? Scripted::empty(204) : Scripted::json(status, {{"detail", "Forbidden"}}));
        f->signIn();
        auto *page = f->show(new SessionsPage);
        ui::RecordList *list = page->sessions->list();
        QTRY_COMPARE(list->model()->rowCount(), 2);
        ui::BusyRows *busy = page->sessions->busyRows();
        test::clickAction(list, 0, 0);
        QString title, raw;
        QVERIFY(f->answerConfirmation(yes, &title, nullptr, &raw));
        QCOMPARE(title, "Revoke session");
        // The question as the dialog holds it. U+2068 and U+2069 wrap the name in an isolate,
        // which keeps its writing direction from reordering the sentence around it. The quotation
        // marks stay outside the pair, so they belong to the sentence and not to the name.
        QCOMPARE(raw, "Revoke the session for \"\u2068" + quoted + "\u2069\"? They will be signed out.");
        if (!yes) {
            QVERIFY(busy->isEmpty());
            QCOMPARE(f->screenRequests().size(), 1);
            return;
        }
        QVERIFY(f->server.waitUntilHandled("POST /api/v1/admin/sessions/s1/revoke"));
        QCOMPARE(f->snack(), snack);
        if (loads == 2) {
            QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
            // The reload is held back for 300 ms, so the row can be seen still busy after the
            // revoke has been answered. Freed at that moment, it could be revoked a second time
            // before the new list shows its state.
            QVERIFY(busy->contains("s1"));
            QVERIFY(f->server.waitUntilHandled("GET /api/v1/admin/sessions"));
        }
        QVERIFY(busy->isEmpty());
        QCOMPARE(countLines(f->screenRequests(), "GET"), loads);
        QCOMPARE(countLines(f->screenRequests(), "POST"), 1);
    }

    // Two hundred SKUs, read from row 145: deleting row 150 reloads the
    // list by id, and the user is where they were.
    void aReloadKeepsTheUsersPlace()
    {
        // Both handlers share one list through the pointer, so what the delete takes out is
        // missing from the next GET, as it would be on a real server.
        auto listed = std::make_shared<Json>(Json::array());
        for (int i = 0; i < 200; ++i)
            listed->push_back({{"id", numbered("s", i)}, {"value", numbered("SKU-", i)}});
        f->server.on("GET", kSkusA, [listed](const RecordedRequest &) { return Scripted::json(*listed); });
        f->server.on("DELETE", kSkusA + "s150", [listed](const RecordedRequest &) {
            // The record's place in the list equals its number because the ids start at 0 and this
            // is the first and single delete of the test.
            listed->erase(listed->begin() + 150);
            return Scripted::empty(204);
        });
        f->signIn();
        SkuList *screen = open(QSize(900, 600));
        QTRY_COMPARE(screen->shown().size(), 200);
        QAbstractItemModelTester tester(list()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        list()->scrollTo(list()->model()->index(145, 0), QAbstractItemView::PositionAtTop);
        list()->setCurrentIndex(list()->model()->index(146, 0));
        const int place = list()->verticalScrollBar()->value();
        // Makes sure that the list is really scrolled before its place is compared. A value above
        // 9000 with 200 rows also means that the bar counts pixels, so the later comparison would
        // notice a shift smaller than a row.
        QVERIFY(place > 9000);
        QSignalSpy resets(list()->model(), &QAbstractItemModel::modelReset);
        clickAction(150, 1);
        QVERIFY(f->answerConfirmation(true));
        QTRY_COMPARE(countLines(f->screenRequests(), "GET"), 2);
        QVERIFY(f->server.waitUntilHandled("GET /api/v1" + kSkusA));
        QCOMPARE(screen->shown().size(), 199);
        // Row numbers start at 0, so row 150 was SKU-150 and is now the record after it. That the
        // number of resets is 0 shows that the row was taken out alone, which is what keeps scroll
        // place and current row.
        QCOMPARE(screen->shown().value(150), "SKU-151");
        QCOMPARE(resets.size(), 0);
        QCOMPARE(list()->verticalScrollBar()->value(), place);
        // The pressed row was current; its neighbour is now (a reset would
        // have gone back to the first row).
        QCOMPARE(screen->model()->record(list()->currentIndex().row()).value, "SKU-149");
    }

    // "Load more" on the wire while the list starts again (a filter): the
    // late page belongs to the list left behind and is dropped.
    void aPageOfAReplacedListIsDropped()
    {
        f->server.on("GET", "/admin/sessions", [](const RecordedRequest &r) {
            // Tested first because the filtered list begins at the first page too and would
            // otherwise be taken for an unfiltered one. It has 3 rows and answers at once, while
            // the page after the first is held back for 300 ms.
            if (r.query.contains("active_only=true"))
                return Scripted::json(sessionPage("a", 0, 3));
            const bool later = !r.query.startsWith("skip=0&");
            return Scripted::json(sessionPage(later ? "late" : "s", later ? 50 : 0, 50)).after(later ? 300 : 0);
        });
        f->signIn();
        auto *page = f->show(new SessionsPage);
        ui::RecordList *list = page->sessions->list();
        // A full page of 50 is what leaves room for a further one, so the first answer has to be
        // in before more can be asked for.
        QTRY_COMPARE(list->model()->rowCount(), 50);
        page->sessions->pages().loadMore();
        // Waits until the second page is on the wire, so that the new list starts while that
        // answer is still to come.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/sessions?skip=50"), 1);
        page->load(true);
        QTRY_COMPARE(list->model()->rowCount(), 3);
        QVERIFY(f->server.waitUntilHandled("GET /api/v1/admin/sessions?skip=50"));
        // If the late page were added, the list would have 53 rows: the 3 filtered ones and 50 of
        // the list before it.
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(page->sessions->records().size(), 3);
        // The flag has to be cleared although its page was dropped. Were it left set, the new list
        // would look as if it were still loading.
        QVERIFY(!page->sessions->pages().loadingMore());
        QVERIFY(!list->footer()->isVisibleTo(list));
    }

    void detailShowsTheAttachedRecordFirst_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<bool>("refetch");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("requests");
        QTest::newRow("attached, fetched again") << true << true << "From the list" << "From the server" << 1;
        QTest::newRow("attached, shown as it came") << true << false << "From the list" << "From the list" << 0;
        QTest::newRow("nothing attached") << false << true << "" << "From the server" << 1;
    }
    void detailShowsTheAttachedRecordFirst()
    {
        QFETCH(bool, attached);
        QFETCH(bool, refetch);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, requests);
        // The answer takes 100 ms, which leaves time to read what the screen shows before it. The
        // name differs from the attached one, so the test can tell where the shown record came
        // from.
        f->server.on("GET", "/organizations/o1/tags/t1",
                     Scripted::json({{"id", "t1"}, {"name", "From the server"}, {"epcid", "E1"}}).after(100));
        f->signIn();
        std::optional<Tag> tag;
        if (attached)
        {
            tag.emplace();
            tag->id = "t1";
            tag->name = "From the list";
            tag->epcid = "E1";
        }
        f->show(new TagView("t1", tag, refetch));
        // A plain comparison straight after showing the screen: the attached name has to be there
        // at once, and without one the label is empty. Retrying would hide a screen that starts
        // out wrong.
        QCOMPARE(f->text("tagName"), first);
        QTRY_COMPARE(f->text("tagName"), last);
        // Longer than the answer's 100 ms, so a fetch in the row that expects none would be seen,
        // and a late answer could still spoil the name.
        QTest::qWait(150);
        QCOMPARE(f->screenRequests().size(), requests);
        // The detail screen does not follow the organisation.
        f->selectOrganisation("o2");
        QTest::qWait(50);
        QCOMPARE(f->screenRequests().size(), requests);
    }

    void formBodies_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QStringList>("typed"); // key=value, applied in order
        QTest::addColumn<Json>("body");
        // The name loses its blanks and " 4.5 " becomes the number 4.5, not a text. The note was
        // never filled and is missing from the body, while mode and on come from the form's
        // initial values.
        QTest::newRow("create sends what is filled")
            << false << QStringList{"name=  Probe  ", "limit= 4.5 "}
            << Json{{"name", "Probe"}, {"limit", 4.5}, {"mode", "A"}, {"on", true}};
        QTest::newRow("create leaves empty fields out")
            << false << QStringList{"name=Probe"} << Json{{"name", "Probe"}, {"mode", "A"}, {"on", true}};
        QTest::newRow("edit without changes sends an empty body") << true << QStringList{} << Json::object();
        QTest::newRow("edit: a trimmed equal text is no change")
            << true << QStringList{"name=  Probe 7 "} << Json::object();
        // Emptying a text differs from emptying a number: the note is sent as null, which clears
        // it, while the row for the emptied limit further down expects it to be left out of the
        // body.
        QTest::newRow("edit: emptied text is null") << true << QStringList{"note="} << Json{{"note", nullptr}};
        // The field shows "20.0" and the user types "20". As texts the two differ, as numbers they
        // are equal, so nothing is sent.
        QTest::newRow("edit: numbers compare as numbers")
            << true << QStringList{"limit=20"} << Json::object();
        QTest::newRow("edit: changed number") << true << QStringList{"limit=20.5"} << Json{{"limit", 20.5}};
        QTest::newRow("edit: emptied number is not sent") << true << QStringList{"limit="} << Json::object();
        QTest::newRow("edit: toggled") << true << QStringList{"on=flip"} << Json{{"on", true}};
    }
    void formBodies()
    {
        QFETCH(bool, edit);
        QFETCH(QStringList, typed);
        QFETCH(Json, body);
        f->server.on("POST", "/organisations/", Scripted::json(201, {{"id", "n"}, {"name", "x"}}));
        f->server.on("PUT", "/organisations/t1", Scripted::json({{"id", "t1"}, {"name", "x"}}));
        f->signIn();
        std::optional<Thing> thing;
        if (edit)
            thing = Thing{"t1", "Probe 7", QStringLiteral("old note"), 20.0, QStringLiteral("B"), false};
        auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("thing"), edit);
        dialog->describe(thingForm(), thing);
        if (edit)
            dialog->setSubmit([](ApiClient api, Json b) { return api.updateOrganisation(QStringLiteral("t1"), b); });
        else
            dialog->setSubmit([](ApiClient api, Json b) { return api.createOrganisation(b); });
        // Gives back a task and not a result, so the test can work the open dialog in the lines
        // below. The result is collected at the end with runSync(), which takes the task over and
        // therefore needs the move.
        auto result = ui::execDialog(dialog);
        if (edit)
            QCOMPARE(static_cast<QLineEdit *>(dialog->control("limit"))->text(), "20.0");
        for (const QString &t : typed) {
            const QString key = t.section('=', 0, 0);
            const QString value = t.section('=', 1);
            QWidget *control = dialog->control(key.toStdString());
            if (value == "flip")
                QTest::mouseClick(control, Qt::LeftButton);
            else
                retype(control, value);
        }
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The dialog accepts once the server has answered, so after this line the last recorded
        // request is the save itself and its body can be read.
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        QCOMPARE(f->server.last().json(), body);
    }

    void formKeepsAnUnknownChoice()
    {
        f->server.on("PUT", "/organisations/t1", Scripted::json({{"id", "t1"}, {"name", "x"}}));
        f->signIn();
        auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("thing"), true);
        dialog->describe(thingForm(), std::optional<Thing>(Thing{"t1", "Probe", {}, {}, QStringLiteral("LEGACY"), true}));
        auto *mode = static_cast<ui::Dropdown *>(dialog->control("mode"));
        QCOMPARE(mode->currentText(), "LEGACY");
        // The two choices of the form and the stored "LEGACY" make three. Without the added entry
        // the box would have to show another mode, and saving could change the record unasked.
        QCOMPARE(mode->count(), 3);
        QCOMPARE(dialog->editBody(), Json::object());
        mode->setCurrentIndex(mode->findData("B"));
        QCOMPARE(dialog->editBody(), Json({{"mode", "B"}}));
        // This dialog was never run and has no parent, so the test deletes it.
        delete dialog;
    }

    void formValidatesOnSaveOnly()
    {
        f->signIn();
        auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("thing"), false);
        dialog->describe(thingForm(), std::optional<Thing>());
        dialog->setSubmit([](ApiClient api, QString org, Json b) { return api.createTagTemplate(org, b); });
        auto result = ui::execDialog(dialog);
        // Some number parsers accept "inf". It has to be refused here, as JSON has no way to write
        // an infinite number.
        QTest::keyClicks(static_cast<QLineEdit *>(dialog->control("limit")), "inf");
        // Proves that the loop below has labels to look at: with none found, "no message is
        // visible" would pass without checking anything.
        QVERIFY(dialog->findChildren<QLabel *>("fieldError").size() >= 2);
        for (auto *l : dialog->findChildren<QLabel *>("fieldError"))
            QVERIFY(!l->isVisibleTo(dialog));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QStringList shown;
        for (auto *l : dialog->findChildren<QLabel *>("fieldError"))
            if (l->isVisibleTo(dialog))
                shown << l->text();
        // Both failing fields are reported by one press, in the order of the form. Note, which has
        // no check, adds nothing, and neither do the mode and the toggle.
        QCOMPARE(shown, QStringList({"Name is required", "Invalid number"}));
        QVERIFY(f->screenRequests().isEmpty());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    void numberTextIsPlainAndReadsBack_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text"); // empty: only checked to read back
        QTest::newRow("a whole number") << 20.0 << "20.0";
        QTest::newRow("a fraction") << 2.5 << "2.5";
        QTest::newRow("no 1e+05") << 100000.0 << "100000.0";
        QTest::newRow("no 1e-04") << 0.0001 << "0.0001";
        QTest::newRow("1e21 in full") << 1e21 << "1000000000000000000000.0";
        QTest::newRow("very small") << 1.5e-7 << "0.00000015";
        QTest::newRow("negative") << -0.5 << "-0.5";
        // The sum of 0.1 and 0.2 is not the same double as 0.3. The text needs 17 digits to read
        // back as the same value, and "0.3" would give its neighbour.
        QTest::newRow("shortest digits") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large negative") << -1.25e22 << "-12500000000000000000000.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        // The two ends of the range have no expected text, as theirs would run to hundreds of
        // digits. They are still held to the rules below: no exponent, a decimal point, and a text
        // that reads back.
        QTest::newRow("the largest") << 1.7976931348623157e308 << "";
        QTest::newRow("the smallest") << 4.9406564584124654e-324 << "";
    }
    void numberTextIsPlainAndReadsBack()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString shown = ui::numberText(value);
        if (!text.isEmpty())
            QCOMPARE(shown, text);
        QVERIFY2(!shown.contains('e') && !shown.contains('E'), qPrintable(shown));
        QVERIFY(shown.contains('.'));
        // Reads the text with the client's own parser, so a number shown in a form can be saved
        // again without being typed anew.
        const OptDouble back = read::parseDouble(shown);
        QVERIFY2(back.has_value(), qPrintable(shown));
        QCOMPARE(*back, value);
    }

    void parseWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("value");
        QTest::newRow("decimal") << "42" << true << qint64(42);
        QTest::newRow("010 is ten, never octal") << "010" << true << qint64(10);
        QTest::newRow("0x10 is sixteen") << "0x10" << true << qint64(16);
        QTest::newRow("-0x10") << "-0x10" << true << qint64(-16);
        QTest::newRow("a plus sign") << "+7" << true << qint64(7);
        QTest::newRow("blanks around") << "  12 " << true << qint64(12);
        QTest::newRow("hex digits of either case") << "0XfF" << true << qint64(255);
        QTest::newRow("the largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        // The smallest value has no positive counterpart: 9223372036854775808 is one more than the
        // largest. A parser that read the digits first and negated them afterwards would overflow
        // here, so the sign has to take part in the range check.
        QTest::newRow("the smallest") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
        QTest::newRow("the largest in hex") << "0x7fffffffffffffff" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("the smallest in hex") << "-0x8000000000000000" << true << std::numeric_limits<qint64>::min();
        // Near misses of the accepted forms: a sign or prefix without digits, fractions and
        // exponents, one step beyond either end of the range, and other prefixes.
        // 0x8000000000000000 is refused although it is accepted with a minus in front. The last
        // entry consists of digits that are not ASCII.
        for (const char *bad : {"", "   ", "0x", "-", "+", "1.5", "1e3", "9223372036854775808",
                                "-9223372036854775809", "0x8000000000000000", "12a", "0x1g", "--1", "1 2",
                                "0b101", "00x1", "\u0661\u0662"})
            QTest::addRow("refused: \"%s\"", bad) << QString::fromUtf8(bad) << false << qint64(0);
    }
    void parseWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(qint64, value);
        const OptInt got = read::parseWhole(text);
        // Checks first whether the text was read at all. A refused text gives no value, so the 0
        // in its row is a filler and is not compared.
        QCOMPARE(got.has_value(), reads);
        if (reads)
            QCOMPARE(*got, value);
    }

    // Password, whole number and a choice with a none entry, typed into a
    // create or an edit: the body on the wire, or the field's message and
    // nothing sent.
    void fieldKinds_data()
    {
        QTest::addColumn<Json>("stored"); // null: a create
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("shownMaker"); // before typing
        QTest::addColumn<QString>("message");    // a field's message, none when empty
        QTest::addColumn<Json>("body");
        const QString none = ui::kNoneChoice;
        QTest::newRow("create: empty fields send nothing") << Json() << QStringList{} << none << "" << Json::object();
        // A password is kept exactly as typed, unlike the name in formBodies(), whose blanks are
        // trimmed. Blanks may be part of a password, and trimming would store another one than the
        // user chose.
        QTest::newRow("create: a password exactly as typed")
            << Json() << QStringList{"password=  pass word "} << none << "" << Json{{"password", "  pass word "}};
        QTest::newRow("create: 010 is ten") << Json() << QStringList{"max_tags=010"} << none << ""
                                            << Json{{"max_tags", 10}};
        QTest::newRow("create: hexadecimal, trimmed") << Json() << QStringList{"max_tags= 0x10 "} << none << ""
                                                      << Json{{"max_tags", 16}};
        const QString bound = "Max tags must be a non-negative integer.";
        // These fail for different reasons and share one message: -0x10 is -16 and below the
        // minimum, 9223372036854775808 is too large for the type, and the rest are no whole
        // numbers. The empty body column is not looked at, since nothing is sent.
        for (const char *bad : {"-0x10", "1.5", "1e3", "9223372036854775808", "ten"})
            QTest::addRow("create: %s is refused", bad) << Json() << QStringList{QStringLiteral("max_tags=") + bad}
                                                         << none << bound << Json();
        QTest::newRow("create: a maker picked") << Json() << QStringList{"maker:m2"} << none << ""
                                                << Json{{"maker", "m2"}};
        // The stored password is part of the record, yet the row without changes expects an empty
        // body. The empty field must therefore not be read as a wish to clear the password.
        const Json stored{{"secret", "hunter2"}, {"max_tags", 50}, {"maker", "m1"}};
        QTest::newRow("edit: nothing changed") << stored << QStringList{} << "Maker one" << "" << Json::object();
        QTest::newRow("edit: a new password alone")
            << stored << QStringList{"password=  s3cret"} << "Maker one" << "" << Json{{"password", "  s3cret"}};
        QTest::newRow("edit: the none entry sends null")
            << stored << QStringList{"maker:"} << "Maker one" << "" << Json{{"maker", nullptr}};
        // 0x32 is 3 times 16 plus 2, the stored 50. The comparison is made on the number and not
        // on how it is written.
        QTest::newRow("edit: the same number in hex") << stored << QStringList{"max_tags=0x32"} << "Maker one" << ""
                                                      << Json::object();
        QTest::newRow("edit: an emptied number is not sent") << stored << QStringList{"max_tags="} << "Maker one"
                                                             << "" << Json::object();
        QTest::newRow("edit: a changed number") << stored << QStringList{"max_tags=51"} << "Maker one" << ""
                                                << Json{{"max_tags", 51}};
        const Json noMaker{{"max_tags", 50}, {"maker", nullptr}};
        QTest::newRow("edit: a stored none shows as none") << noMaker << QStringList{} << none << ""
                                                           << Json::object();
        QTest::newRow("edit: picked from none") << noMaker << QStringList{"maker:m1"} << none << ""
                                                << Json{{"maker", "m1"}};
        const Json unknown{{"maker", "m9"}};
        QTest::newRow("edit: a maker the form lacks is kept") << unknown << QStringList{} << "m9" << ""
                                                              << Json::object();
    }
    void fieldKinds()
    {
        QFETCH(Json, stored);
        QFETCH(QStringList, typed);
        QFETCH(QString, shownMaker);
        QFETCH(QString, message);
        QFETCH(Json, body);
        f->server.on("POST", "/organisations/", Scripted::json(201, {{"id", "n"}, {"name", "x"}}));
        f->server.on("PUT", "/organisations/t1", Scripted::json({{"id", "t1"}, {"name", "x"}}));
        f->signIn();
        // A null in the stored column is what makes a row a create. It also decides the submit
        // call below and whether a record is read at all.
        const bool edit = !stored.is_null();
        auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("account"), edit);
        dialog->describe(accountForm(), edit ? std::optional<Account>(accountOf(stored)) : std::nullopt);
        if (edit)
            dialog->setSubmit([](ApiClient api, Json b) { return api.updateOrganisation(QStringLiteral("t1"), b); });
        else
            dialog->setSubmit([](ApiClient api, Json b) { return api.createOrganisation(b); });
        auto result = ui::execDialog(dialog);
        auto *password = static_cast<QLineEdit *>(dialog->control("password"));
        QCOMPARE(password->text(), ""); // never prefilled
        QCOMPARE(static_cast<QComboBox *>(dialog->control("maker"))->currentText(), shownMaker);
        apply(dialog, typed);
        // What the user sees of a password: one bullet per character.
        QCOMPARE(password->displayText(), QString(password->text().size(), QChar(0x2022)));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        if (!message.isEmpty()) {
            QCOMPARE(shownFieldErrors(dialog), QStringList{message});
            // Gives a request that should not exist time to arrive before its absence is checked.
            QTest::qWait(30);
            QVERIFY(f->screenRequests().isEmpty());
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
            return;
        }
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        // Exactly one request, so last() is the save and not something that followed it.
        QCOMPARE(f->screenRequests().size(), 1);
        QCOMPARE(f->server.last().json(), body);
    }

    // Checks that read as sentences show the first failure in the red line,
    // and only that one.
    void validationInTheErrorLine()
    {
        f->signIn();
        auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("account"), false);
        dialog->setValidationInErrorLine(true);
        // Describing the dialog twice gives it both sets of fields, one after the other. That
        // provides two checks that can fail at once: the name from the first form and the number
        // from the second.
        dialog->describe(thingForm(), std::optional<Thing>());
        dialog->describe(accountForm(), std::optional<Account>());
        dialog->setSubmit([](ApiClient api, Json b) { return api.createOrganisation(b); });
        auto result = ui::execDialog(dialog);
        retype(dialog->control("max_tags"), "-1");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The name is empty and -1 is below 0, so two checks fail. The name's field comes first
        // and its message wins. Once the name is filled, the same -1 is reported by the second
        // press.
        QCOMPARE(dialog->error().value_or(""), "Name is required");
        QVERIFY(shownFieldErrors(dialog).isEmpty());
        retype(dialog->control("name"), "Probe");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(dialog->error().value_or(""), "Max tags must be a non-negative integer.");
        QTest::qWait(30);
        QVERIFY(f->screenRequests().isEmpty());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    // A save refused by a check scrolls the failing field into view whole,
    // its caption and its message included, and gives it the keyboard: in
    // a window too low for the form, the field far below or scrolled away
    // above, its message under it or in the red line.
    void aFailingFieldComesIntoViewWithTheFocus_data()
    {
        QTest::addColumn<bool>("inErrorLine");
        QTest::addColumn<int>("failing"); // of twelve fields
        QTest::addColumn<bool>("fromTheEnd"); // the form scrolled to its end first
        QTest::newRow("below, its message under it") << false << 11 << false;
        QTest::newRow("above, its message under it") << false << 0 << true;
        QTest::newRow("below, in the red line") << true << 11 << false;
        QTest::newRow("above, in the red line") << true << 0 << true;
        QTest::newRow("in the middle, in the red line") << true << 5 << true;
    }
    void aFailingFieldComesIntoViewWithTheFocus()
    {
        QFETCH(bool, inErrorLine);
        QFETCH(int, failing);
        QFETCH(bool, fromTheEnd);
        f->signIn();
        QWidget window;
        window.resize(960, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *dialog = new ui::FormDialog(&window, QStringLiteral("thing"), false);
        dialog->setValidationInErrorLine(inErrorLine);
        QList<QLineEdit *> fields;
        // The eleven other fields are filled and have no check, so the chosen one alone can stop
        // the save, and the focus can go nowhere else.
        for (int i = 0; i < 12; ++i)
            fields << dialog->addTextField(QStringLiteral("Field %1").arg(i + 1), {}, QStringLiteral("filled"),
                                           i == failing ? ui::Validator(ui::_nameRequired) : ui::Validator());
        dialog->setSubmit([](ApiClient api, Json b) { return api.createOrganisation(b); });
        auto result = ui::execDialog(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *scroll = dialog->findChild<QScrollArea *>("formScroll");
        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0); // the form scrolls
        // Puts the first field out of sight above the viewport. Together with the rows that start
        // at the top, scrolling is tested in both directions.
        if (fromTheEnd)
            bar->setValue(bar->maximum());
        retype(fields[failing], QString());
        // Moves the focus to the button, away from the emptied field. The checks on the focus
        // below would otherwise pass without the dialog having done anything.
        dialog->submitButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->submitButton(), Qt::Key_Space);
        QCOMPARE(dialog->focusWidget(), fields[failing]);
        // Its box: the caption, the field and a message under it.
        QWidget *box = fields[failing]->parentWidget();
        // Maps the field's box into the viewport's coordinates and asks whether it lies inside
        // entirely. A box cut off at one edge does not count, so a hidden caption or message fails
        // the check. It is retried below, since scrolling may need a turn of layout.
        auto whole = [&] {
            return scroll->viewport()->rect().contains(
                QRect(box->mapTo(scroll->viewport(), QPoint(0, 0)), box->size()));
        };
        QTRY_VERIFY(whole());
        QCOMPARE(shownFieldErrors(dialog), inErrorLine ? QStringList() : QStringList{"Name is required"});
        QCOMPARE(dialog->error().value_or(""), inErrorLine ? "Name is required" : "");
        // The dialog's own focusWidget() can name a field even while another window has the
        // keyboard. This checks the application's focus, which is where typed keys go.
        QCOMPARE(QApplication::focusWidget(), fields[failing]);
        QVERIFY(f->screenRequests().isEmpty());
        grabToPng(dialog, QStringLiteral("form-failing-field-") + QString::fromLatin1(QTest::currentDataTag()));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
    }

    // Two choices loaded when the dialog opens, one request after the other:
    // "Loading…" under both captions meanwhile, then the entries after
    // "— None —", a stored id the list lacks kept as an extra entry.
    void loadedChoices_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<Json>("body");
        QTest::newRow("untouched, the missing id is kept") << QStringList{} << Json::object();
        QTest::newRow("none picked sends null") << QStringList{"maker:"} << Json{{"maker", nullptr}};
        QTest::newRow("another picked") << QStringList{"rep:r1", "maker:m2"} << Json{{"maker", "m2"}, {"rep", "r1"}};
    }
    void loadedChoices()
    {
        QFETCH(QStringList, typed);
        QFETCH(Json, body);
        // Started when the first request arrives and read when the second does. Loads sent
        // together would give a value near 0, while loads in turn give about the 200 ms of the
        // first answer. The initial -1 makes the check fail if the second list was never asked
        // for.
        QElapsedTimer sinceMakers;
        qint64 repsAskedAfter = -1;
        f->server.on("GET", kMakers, [&](const RecordedRequest &) {
            sinceMakers.start();
            return Scripted::json(Json::array({{{"id", "m1"}, {"name", "Maker one"}}, {{"id", "m2"}, {"name", "Maker two"}}}))
                .after(200);
        });
        f->server.on("GET", kReps, [&](const RecordedRequest &) {
            repsAskedAfter = sinceMakers.elapsed();
            return Scripted::json(Json::array({{{"id", "r1"}, {"name", "Rep one"}}}));
        });
        f->server.on("PUT", "/organizations/o1/dpp-records/p1", Scripted::json({{"id", "p1"}, {"gs1_sku", "S"}}));
        f->signIn();
        // The stored maker is in the list to come and the representative "r-gone" is not, so one
        // dialog covers both cases.
        auto *dialog = passportDialog(Passport{"p1", "0123", QStringLiteral("m1"), QStringLiteral("r-gone")});
        auto result = ui::execDialog(dialog);
        for (const char *key : {"maker", "rep"}) {
            QVERIFY(dialog->findChild<QWidget *>(QString(key) + "Loading")->isVisibleTo(dialog));
            QVERIFY(!dialog->control(key)->isVisibleTo(dialog));
        }
        QTRY_VERIFY(!dialog->choicesLoading());
        QCOMPARE(f->screenRequests(), QList<QByteArray>({"GET /api/v1" + kMakers, "GET /api/v1" + kReps}));
        // The first answer takes 200 ms. The lower limit of 150 leaves room for imprecise timers
        // and is still far from what loads sent together would give.
        QVERIFY2(repsAskedAfter >= 150, "the second load waits for the first answer");
        auto *maker = static_cast<QComboBox *>(dialog->control("maker"));
        auto *rep = static_cast<QComboBox *>(dialog->control("rep"));
        QVERIFY(maker->isVisibleTo(dialog) && rep->isVisibleTo(dialog));
        QVERIFY(!dialog->findChild<QWidget *>("makerLoading")->isVisibleTo(dialog));
        QCOMPARE(entries(maker), QStringList({ui::kNoneChoice, "Maker one", "Maker two"}));
        QCOMPARE(maker->currentText(), "Maker one");
        // The id that the list lacks stands right after the none entry and ahead of the loaded
        // ones, shown as the id itself because no name is known for it.
        QCOMPARE(entries(rep), QStringList({ui::kNoneChoice, "r-gone", "Rep one"}));
        QCOMPARE(rep->currentText(), "r-gone");
        apply(dialog, typed);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        QCOMPARE(f->server.last().json(), body);
    }

    // A load that fails, or finds no organisation: its text under both
    // captions; the stored ids stay and are not sent.
    void loadedChoicesFail_data()
    {
        QTest::addColumn<Scripted>("makers");
        QTest::addColumn<Scripted>("reps");
        QTest::addColumn<bool>("organisation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("loads"); // requests of the two loads
        // The loads run in turn, so a failure of the first means that the second is never sent:
        // one request, and the same text under both captions.
        QTest::newRow("the first fails") << Scripted::json(500, {{"detail", "Catalog offline"}})
                                         << Scripted::json(Json::array()) << true << "Catalog offline" << 1;
        // The first list did arrive, yet both captions show the failure: the loads succeed or fail
        // together. The server's "No" is shown as it came even though the status is 403.
        QTest::newRow("the second fails") << Scripted::json(Json::array()) << Scripted::json(403, {{"detail", "No"}})
                                          << true << "No" << 2;
        QTest::newRow("no organisation") << Scripted::json(Json::array()) << Scripted::json(Json::array()) << false
                                         << ui::kNoOrganisationText << 0;
    }
    void loadedChoicesFail()
    {
        QFETCH(Scripted, makers);
        QFETCH(Scripted, reps);
        QFETCH(bool, organisation);
        QFETCH(QString, text);
        QFETCH(int, loads);
        if (!organisation)
            f->serveAccount({}, Json::array());
        f->server.on("GET", kMakers, makers);
        f->server.on("GET", kReps, reps);
        f->server.on("PUT", "/organizations/o1/dpp-records/p1", Scripted::json({{"id", "p1"}, {"gs1_sku", "S"}}));
        f->signIn();
        auto *dialog = passportDialog(Passport{"p1", "0123", QStringLiteral("m1"), std::nullopt});
        auto result = ui::execDialog(dialog);
        QTRY_VERIFY(!dialog->choicesLoading());
        QCOMPARE(f->screenRequests().size(), loads);
        for (const char *key : {"maker", "rep"}) {
            auto *label = dialog->findChild<QLabel *>(QString(key) + "Error");
            QVERIFY(label->isVisibleTo(dialog));
            QCOMPARE(label->text(), text);
            QVERIFY(!dialog->control(key)->isVisibleTo(dialog));
        }
        // Saving has to work although the choices could not be loaded. The stored maker m1 was
        // never changed, so it stays out of the body and the record keeps it.
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // Without an organisation the save has no path to go to: the dialog stays open with the
        // text in its error line, no request is made, and the test has to close it by Cancel.
        if (!organisation) {
            QCOMPARE(dialog->error().value_or(""), ui::kNoOrganisationText);
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QCOMPARE(runSync(std::move(result)), int(QDialog::Rejected));
            QVERIFY(f->screenRequests().isEmpty());
            return;
        }
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        QCOMPARE(f->server.last().json(), Json::object());
    }

    // Saving never waits for the choices: a create saved while they load
    // sends what is filled.
    void savingWhileChoicesLoad()
    {
        // The server never answers this list, so the loads are certain to be still running when
        // the dialog is saved.
        f->server.on("GET", kMakers, Scripted::stall());
        f->server.on("POST", "/organizations/o1/dpp-records/", Scripted::json(201, {{"id", "p9"}, {"gs1_sku", "S"}}));
        f->signIn();
        auto *dialog = passportDialog(std::nullopt);
        auto result = ui::execDialog(dialog);
        QTRY_COMPARE(f->screenRequests().size(), 1);
        QVERIFY(dialog->choicesLoading());
        retype(dialog->control("gs1_sku"), "4006381333931");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(runSync(std::move(result)), int(QDialog::Accepted));
        // The organisation's id comes from no field of the form but is part of the body all the
        // same. The two choices that never loaded are left out.
        QCOMPARE(f->server.last().json(), Json({{"gs1_sku", "4006381333931"}, {"organisation_id", "o1"}}));
    }

    // A save that answers a value hands it to the opener; a cancel does not.
    void answerReachesTheOpener_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("created") << true;
        QTest::newRow("cancelled") << false;
    }
    void answerReachesTheOpener()
    {
        QFETCH(bool, save);
        const Json reply{{"id", "k1"}, {"token", "ruvo_abc123"}};
        f->server.on("POST", "/api-tokens/", Scripted::json(201, reply));
        f->signIn();
        auto *opener = f->show(new QWidget);
        auto *dialog = new ui::FormDialog(opener, QStringLiteral("API token"), false);
        dialog->describe(thingForm(), std::optional<Thing>());
        dialog->setSubmit([](ApiClient api, Json b) { return api.createApiToken(b); });
        std::optional<Json> answered;
        bool closed = false;
        // The first callback receives the answer of a save, the second runs when the dialog has
        // closed, saved or not. Both write to local variables, so the function waits for "closed"
        // before it goes on.
        ui::openDialog(opener, dialog, [&](Json answer) { answered = answer; }, [&] { closed = true; });
        QTRY_VERIFY(dialog->isVisible());
        if (save) {
            retype(dialog->control("name"), "CI pipeline");
            QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(closed);
        // Cancelling closes the dialog without calling the first callback, so the value stays
        // unset. After a save it is the server's whole reply, and the token in it reaches the
        // opener.
        QCOMPARE(answered.has_value(), save);
        if (save)
            QCOMPARE(*answered, reply);
    }

    // A dialog that closes only by its own button; and a form while its
    // request runs, even one that a click outside would close.
    void closesOnlyByItsButtons_data()
    {
        QTest::addColumn<bool>("form");
        QTest::newRow("only by its buttons") << false;
        QTest::newRow("a form while it saves") << true;
    }
    void closesOnlyByItsButtons()
    {
        QFETCH(bool, form);
        // The 400 ms keep the save running while the attempts to close are made below. With an
        // answer at once the form would have closed by itself.
        f->server.on("POST", "/organisations/", Scripted::json(201, {{"id", "n"}, {"name", "x"}}).after(400));
        f->signIn();
        auto *window = f->show(new QWidget, QSize(900, 600));
        ui::AppDialog *dialog;
        ui::Button *button;
        if (form) {
            auto *d = new ui::FormDialog(window, QStringLiteral("thing"), false);
            d->describe(thingForm(), std::optional<Thing>());
            d->setSubmit([](ApiClient api, Json b) { return api.createOrganisation(b); });
            // Allows closing by a click outside, so that the running request is the one thing
            // holding the form open. The plain dialog in the other branch gets the same
            // permission, and there its buttons-only rule has to win over it.
            d->setClosesOnOutsideClick(true);
            dialog = d;
            button = d->submitButton();
        } else {
            dialog = new ui::AppDialog(window);
            dialog->setClosesOnlyByButtons(true);
            dialog->setClosesOnOutsideClick(true);
            button = new ui::Button(QStringLiteral("Close"), ui::Button::Kind::text);
            dialog->contentLayout()->addWidget(button);
            // The dialog knows nothing of this button, so the test ties it to done(), the way out
            // that the buttons-only rule leaves open.
            connect(button, &QAbstractButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
        }
        auto result = ui::execDialog(dialog);
        QTRY_VERIFY(dialog->isVisible());
        if (form) {
            retype(static_cast<ui::FormDialog *>(dialog)->control("name"), "Probe");
            QTest::mouseClick(button, Qt::LeftButton); // the request runs
        }
        // Three ways out are tried in a row: the key, a click on the area around the dialog near
        // its corner, and close() as the window system would ask for it. One check after them is
        // enough, as a dialog closed by one of them would no longer be visible.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog->scrim(), Qt::LeftButton, {}, QPoint(10, 10));
        dialog->close();
        QVERIFY(dialog->isVisible());
        if (!form)
            QTest::mouseClick(button, Qt::LeftButton);
        // The form closes by itself with Accepted once its request is answered, which shows that
        // the attempts neither cancelled the save nor changed its result. The plain dialog gives
        // the Rejected of its button.
        QCOMPARE(runSync(std::move(result)), int(form ? QDialog::Accepted : QDialog::Rejected));
    }

    // Enter, Return and Space press the focused button of a confirmation;
    // Escape answers no.
    void confirmationKeys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Enter on the action") << "confirmYes" << int(Qt::Key_Enter) << true;
        QTest::newRow("Return on the action") << "confirmYes" << int(Qt::Key_Return) << true;
        QTest::newRow("Space on the action") << "confirmYes" << int(Qt::Key_Space) << true;
        QTest::newRow("Enter on Cancel") << "confirmNo" << int(Qt::Key_Return) << false;
        QTest::newRow("Escape") << "confirmYes" << int(Qt::Key_Escape) << false;
    }
    void confirmationKeys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, yes);
        f->signIn();
        auto *window = f->show(new QWidget, QSize(900, 600));
        auto asked = ui::confirm(window, ui::Confirmation{.title = "Delete SKU", .message = "Delete \"A-1\"? This cannot be undone."});
        ui::ConfirmDialog *dialog = nullptr;
        // The dialog is created and shown through the event loop, so the search is repeated until
        // it is found and visible. The pointer is set inside the condition and is valid from there
        // on.
        QTRY_VERIFY((dialog = window->findChild<ui::ConfirmDialog *>()) && dialog->isVisible());
        QTRY_VERIFY(dialog->focusWidget());
        QCOMPARE(dialog->focusWidget()->objectName(), "confirmNo"); // the safe answer first
        // Walks to the wanted button by Tab. The limit of 4 ends the walk if that button cannot be
        // reached, and the comparison below then names the one that has the focus.
        for (int i = 0; i < 4 && dialog->focusWidget()->objectName() != focus; ++i)
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QCOMPARE(dialog->focusWidget()->objectName(), focus);
        // The key goes to the focused button in each row. For Escape this means that the button
        // must let it through to the dialog, even while the confirming button has the focus.
        QTest::keyClick(dialog->focusWidget(), Qt::Key(key));
        QCOMPARE(runSync(std::move(asked)), yes);
    }

    void cardPageKeepsAReadableColumn()
    {
        auto *screen = new QWidget;
        auto *page = new ui::CardPage(screen);
        for (int i = 0; i < 3; ++i) {
            auto *card = new ui::VisionCard;
            card->setMinimumHeight(120);
            page->addCard(card);
        }
        page->addStretch();
        // The window is made much wider than the column may become, so the limit is what decides
        // the width. The column stays at the left edge and is not centred in the space left over.
        f->show(screen, QSize(2200, 900));
        QCOMPARE(page->columnWidget()->width(), ui::CardPage::kMaxWidth);
        QCOMPARE(page->columnWidget()->x(), 0);
        grabToPng(screen, "kit-card-page");
    }

    // A tool page taller than its window scrolls as a whole: its cards are
    // laid out at the height they need, never squeezed into the window.
    void aToolPageScrollsRatherThanSqueezes_data()
    {
        QTest::addColumn<bool>("wrapped"); // a word-wrapped line on a card
        QTest::newRow("plain cards") << false;
        QTest::newRow("with wrapped text") << true;
    }
    void aToolPageScrollsRatherThanSqueezes()
    {
        QFETCH(bool, wrapped);
        auto *screen = new QWidget;
        auto *page = new ui::ToolPage(screen, "Tool", {});
        QList<ui::VisionCard *> cards;
        for (int i = 0; i < 3; ++i) {
            auto *card = new ui::VisionCard;
            // Three cards of at least 300 need 900 and more in a window 600 high, so the page has
            // to scroll or squeeze.
            card->setMinimumHeight(300);
            if (wrapped) {
                // Twenty repeats are too long for one line, so the label's height depends on the
                // width it is given. Layouts treat such content differently from fixed heights,
                // which is why it has a row of its own.
                auto *line = new ui::TextLabel(QString("A line that wraps ").repeated(20), appFont(13), Role::text);
                line->setWordWrap(true);
                card->contentLayout()->addWidget(line);
            }
            page->addSection(card);
            cards << card;
        }
        f->show(screen, QSize(960, 600));
        // Lets the pending layout work run, so that the heights read next are the final ones.
        QApplication::processEvents();
        for (ui::VisionCard *card : cards)
            QVERIFY2(card->height() >= 300, qPrintable(QString::number(card->height())));
        // Full-height cards alone could also mean that the page runs out of the window unseen. A
        // scroll range above 0 shows that the rest can be reached.
        QVERIFY(page->scroll()->verticalScrollBar()->maximum() > 0);
        // Cards follow one another, none over the next.
        QVERIFY(cards[1]->y() >= cards[0]->geometry().bottom());
        QVERIFY(cards[2]->y() >= cards[1]->geometry().bottom());
    }
};

// Provides main() with a QApplication, which widgets need, and runs the slots above. The class is
// declared in a source file and not in a header, so the code that moc generates for it has to be
// included at the end, after the class.
QTEST_MAIN(ScreenKitTest)
#include "tst_screen_kit.moc"
