// The licences screen driven as a user would, against the fake server:
// paging by 100 with "Load more", reloads back to the first page, a record's
// identity and the delete question, status colours, the four dialogs (their
// checks in order, the bodies on the wire, staying open while saving), and
// the decisions on requests with the reloads that follow them.

#include "screens/system/license_dialogs.h"
#include "screens/system/licenses_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "typed_text.h"
#include "widgets/confirm_dialog.h"
#include "widgets/list_controls.h"
#include "widgets/looks.h"
#include "widgets/server_text.h"
#include "widgets/tab_view.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The trailing slash is part of the licence path and is absent from the request path, and both are
// given without the "/api/v1" prefix that the recorded requests carry. Tests that compare a
// recorded path therefore add the prefix, while listRequests() cuts it off.
const QByteArray kLicences = "/licenses/";
const QByteArray kRequests = "/licenses/requests";

// The id and the key both come from n, so a test can name a record by its number: licence(3) has
// the id "L3" and the key "RUVO-PRO-1003", which is the text the delete question must quote. The
// null expiry is the case that the list shows as "expires never".
Json licence(int n)
{
    return {{"id", QStringLiteral("L%1").arg(n).toStdString()},
            {"key", QStringLiteral("RUVO-PRO-%1").arg(1000 + n).toStdString()},
            {"customer_name", "Customer " + std::to_string(n)},
            {"product", "RuvoDroid"},
            {"status", "active"},
            {"max_tags", 50},
            {"expires_at", nullptr}};
}

// Numbering starts at 0, so in an unsorted answer the row index, the array index and the number in
// the id agree. The delete test relies on this when it erases element 3 for "/licenses/L3" and
// clicks row 3.
Json licences(int n)
{
    Json all = Json::array();
    for (int i = 0; i < n; ++i)
        all.push_back(licence(i));
    return all;
}

// The tag limit is passed as Json, not int, so that a fraction such as 10.5 reaches the screen
// unrounded. A null leaves the key out of the record altogether instead of sending a null value.
Json request(const char *id, const char *name, const char *email, Json maxTags)
{
    Json r = {{"id", id}, {"name", name}, {"email", email}, {"product", "RuvoDroid"},
              {"mac_address", "00:16:25:A1:0F:3C"}, {"status", "pending"}};
    // The key is "requested_max_tags", unlike the "max_tags" of a licence. The approve dialog
    // prefills its "max_tags" field from it, which is how an untouched approval of 500 comes to
    // send {"max_tags":500}.
    if (!maxTags.is_null())
        r["requested_max_tags"] = maxTags;
    return r;
}

} // namespace

// Each test gets its own fixture from init(), so routes, recorded requests and the screen do not
// carry over from one test or data row to the next. The usual order is to script the routes, sign
// in, open the screen, and then wait for the row count before touching a row, since the lists fill
// asynchronously.
class LicensesScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // Opening starts the loads of both lists, whichever tab is in front. Routes must therefore be
    // scripted before this call, and two list requests are already on record when a test begins to
    // act.
    LicensesScreen *open(QSize size = QSize(1200, 800)) { return f->show(new LicensesScreen, size); }
    ui::RecordList *licenceList() { return f->find<ui::RecordList>("licenceList"); }
    ui::RecordList *requestList() { return f->find<ui::RecordList>("requestList"); }
    void click(const QString &name) { QTest::mouseClick(f->find(name), Qt::LeftButton); }
    // Looked up anew on each call rather than kept, since the screen belongs to the fixture and is
    // replaced between tests. loadMore() gives the clickable part inside this widget, while
    // moreShown() asks about the whole of it.
    ui::LoadMoreButton *more() { return f->screen()->findChild<ui::LoadMoreButton *>(); }
    QWidget *loadMore() { return more()->button(); }
    bool moreShown() { return more()->isVisible(); }
    // Index 1 is the requests tab. Rows there have to be brought to the front before they are
    // clicked, but their data is loaded already, so nothing needs to be awaited on account of the
    // switch.
    void showRequests()
    {
        auto *tabs = f->find<ui::TabView>("licenceTabs");
        tabs->setCurrentIndex(1);
    }
    // The open dialog of that type, once it shows.
    template <typename D> D *dialog()
    {
        // The dialog is polled for up to five seconds, because a click may open it with a delay.
        // Hidden ones are passed over, so a closed dialog that still exists as a child is not
        // taken for the open one. If several are visible the last in child order wins.
        D *found = nullptr;
        auto shown = [this, &found] {
            for (D *d : f->screen()->findChildren<D *>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        };
        // QVERIFY cannot be used here, as it expands to a plain return and this function has to
        // return a pointer. qFatal ends the whole run instead, which spares the callers a null
        // check.
        if (!QTest::qWaitFor(shown, 5000))
            qFatal("no dialog opened");
        return found;
    }
    // The result is null when the control under that key is not a one-line field. The reason of a
    // rejection is such a case: it is a multi-line editor, and decisions() handles it separately.
    static QLineEdit *line(ui::FormDialog *d, const char *key) { return qobject_cast<QLineEdit *>(d->control(key)); }
    // The old text is removed with real key presses, so the field reacts as it would to a user.
    // With an empty text the typing adds nothing and the field is left empty, which is how the
    // data rows express "emptied", as in "max_tags=".
    static void retype(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        typeText(field, text);
    }
    static QString errorLine(ui::FormDialog *d) { return d->findChild<QLabel *>("formError")->text(); }
    // The request lines of the licences and the requests, in wire order.
    QList<QByteArray> listRequests() const
    {
        // The prefix test matches both lists, because "/licenses/" and "/licenses/requests" begin
        // alike; changes sent by POST, PATCH or DELETE are not counted. "GET
        // /api/v1/licenses/?skip=0&limit=100" becomes "/licenses/?skip=0&limit=100". A freshly
        // opened screen gives two entries, so the tests expect three after one reload.
        QList<QByteArray> out;
        for (const QByteArray &l : f->screenRequests())
            if (l.startsWith("GET /api/v1/licenses"))
                out << l.mid(int(strlen("GET /api/v1")));
        return out;
    }
    // The first match is returned, so this suits tests that send one such change. The placeholder
    // "(none)" tells a request that was not sent from one sent with an empty body. Matching by the
    // end of the path lets callers leave out the prefix and, for a decision, the request id.
    QByteArray bodyOf(const QByteArray &method, const QByteArray &pathEnd) const
    {
        for (const RecordedRequest &r : f->server.requests())
            if (r.method == method && r.path.endsWith(pathEnd))
                return r.body;
        return "(none)";
    }

private Q_SLOTS:
    // Dates are shown in local time, so the zone is fixed before any test runs. The expected texts
    // depend on it: 2025-03-06T03:00:00Z is 22:00 on March 5 in New York, and the row must read
    // "Mar 5, 2025".
    void initTestCase() { qputenv("TZ", "America/New_York"); }
    void init()
    {
        // The empty request list is a default for the tests that deal with licences alone, since
        // the screen asks for both lists on opening. A test that needs requests sets the same
        // route again, and the later answer replaces this one.
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        f->server.on("GET", kRequests, Scripted::json(Json::array()));
    }
    void cleanup() { f.reset(); }

    void bothTabsLoadOnceTogether()
    {
        f->server.on("GET", kLicences, Scripted::json(licences(3)));
        f->server.on("GET", kRequests, Scripted::json(Json::array({request("R1", "Sofia", "s@x.example", 500)})));
        f->signIn();
        open();
        QTRY_COMPARE(licenceList()->model()->rowCount(), 3);
        QTRY_COMPARE(requestList()->model()->rowCount(), 1);
        // The order matters as well as the count: licences are asked for first, then the pending
        // requests. Comparing the full list also proves that neither load was sent twice.
        QCOMPARE(listRequests(), (QList<QByteArray>{"/licenses/?skip=0&limit=100",
                                                    "/licenses/requests?status_filter=pending"}));
        // The tester checks the model for consistency at once and again on each change it signals,
        // and reports a violation as a failure of this test. It is created after the rows have
        // arrived, so it examines a filled model.
        QAbstractItemModelTester tester(licenceList()->model());
        showRequests();
        f->find<ui::TabView>("licenceTabs")->setCurrentIndex(0);
        // A wrongly triggered load would reach the server a moment after the tab switch. Without
        // this pause the count below would be taken too early and would pass even if the switch
        // had started one.
        QTest::qWait(50);
        QCOMPARE(listRequests().size(), 2); // a tab switch loads nothing
        QVERIFY(f->find("mintButton")->isVisible());
    }

    // A page of 100 rows is taken as a sign that more may follow, and a shorter one as the end.
    // With 100 held, the first page is full, so the button is offered; the next page comes back
    // empty, the rows stay at 100 and the button goes. With 250 held, the second page is full
    // again and the button stays.
    void paging_data()
    {
        QTest::addColumn<int>("held");      // on the server
        QTest::addColumn<bool>("offered");  // after the first page
        QTest::addColumn<int>("after");     // rows after one "Load more"
        QTest::addColumn<bool>("stillOffered");
        QTest::newRow("100 then 50") << 150 << true << 150 << false;
        QTest::newRow("exactly 100: an empty next page") << 100 << true << 100 << false;
        QTest::newRow("200: a full second page offers more") << 250 << true << 200 << true;
        QTest::newRow("99: no more") << 99 << false << 99 << false;
    }
    void paging()
    {
        QFETCH(int, held);
        QFETCH(bool, offered);
        QFETCH(int, after);
        QFETCH(bool, stillOffered);
        f->server.on("GET", kLicences, pagesOf(std::make_shared<Json>(licences(held)), false));
        f->signIn();
        open();
        // The first page is capped at 100 rows: 150 held gives 100, and 99 held gives 99. In the
        // latter case there is nothing to press, so the test ends after checking that the button
        // is hidden.
        QTRY_COMPARE(licenceList()->model()->rowCount(), std::min(held, 100));
        QCOMPARE(moreShown(), offered);
        if (!offered)
            return;
        QTest::mouseClick(loadMore(), Qt::LeftButton);
        // The two opening loads plus this page make three. The wait is on the request, then on the
        // end of loading, and not on the row count: for the empty second page the count is 100
        // before and after, so waiting for it would succeed before the answer had come.
        QTRY_COMPARE(listRequests().size(), 3);
        QCOMPARE(listRequests().last(), "/licenses/?skip=100&limit=100");
        QTRY_VERIFY(!more()->loading());
        QCOMPARE(licenceList()->model()->rowCount(), after);
        QCOMPARE(moreShown(), stillOffered);
    }

    void aDeleteReloadsTheFirstPage()
    {
        // The licences are shared between the page route and the delete handler, so a deletion
        // changes what later pages return. After the handler has run, 249 are left, and the
        // reloaded first page is still a full one.
        auto all = std::make_shared<Json>(licences(250));
        f->server.on("GET", kLicences, pagesOf(all, false, 150));
        f->server.on("DELETE", "/licenses/L3", [all](const RecordedRequest &) {
            all->erase(all->begin() + 3);
            return Scripted::json({{"message", "deleted"}});
        });
        f->signIn();
        open();
        QTRY_COMPARE(licenceList()->model()->rowCount(), 100);
        // Two presses are needed to hold all 250: the second page brings the list to 200 and the
        // last one adds 50. Each round waits for its rows before the next press, as the button
        // belongs to one load at a time.
        for (int rows : {200, 250}) {
            QTest::mouseClick(loadMore(), Qt::LeftButton);
            QTRY_COMPARE(licenceList()->model()->rowCount(), rows);
        }
        // Skipping the two opening requests leaves those of the button alone. The offset grows by
        // the rows already held, 100 and then 200, while the limit stays at 100.
        QCOMPARE(listRequests().mid(2), (QList<QByteArray>{"/licenses/?skip=100&limit=100", "/licenses/?skip=200&limit=100"}));
        // Loading has happened at the bottom of the list, so row 3 has to be brought back into
        // view before its button can be clicked. In the call that follows the first number is the
        // row and the second the action: 0 is edit and 1 is delete on a licence.
        licenceList()->scrollToTop();
        clickAction(licenceList(), 3, 1);
        QString title, message;
        QVERIFY(f->answerConfirmation(true, &title, &message));
        QCOMPARE(title, "Delete license");
        QCOMPARE(message, "Delete the license \"RUVO-PRO-1003\"? This cannot be undone.");
        QTRY_COMPARE(f->snack(), "License deleted.");
        // The list again from its first page only.
        QTRY_COMPARE(listRequests().size(), 5);
        // The count of five (two on opening, two further pages, one reload) shows that the reload
        // was asked for, not that its answer has been dealt with. Without this wait the next line
        // could still see the 250 old rows instead of the 100 of the first page.
        QVERIFY(f->server.waitUntilHandled("GET /api/v1/licenses/"));
        QCOMPARE(licenceList()->model()->rowCount(), 100);
        QCOMPARE(listRequests().last(), "/licenses/?skip=0&limit=100");
        QVERIFY(moreShown());
    }

    // While a delete runs only its action spins; the row's other actions
    // are off (a click on Edit does nothing) and do not spin.
    void onlyTheRunningActionSpins()
    {
        // The delete is left stalled so that the row stays busy through all the checks. The busy
        // state is keyed by record id and action name, not by row index, which is why the id is
        // read from the model before the click.
        f->server.on("GET", kLicences, Scripted::json(licences(3)));
        f->server.on("DELETE", "/licenses/L1", Scripted::stall());
        f->signIn();
        auto *screen = open();
        QTRY_COMPARE(licenceList()->model()->rowCount(), 3);
        const QString id = licenceList()->recordModel()->rowId(1);
        clickAction(licenceList(), 1, 1);
        QVERIFY(f->answerConfirmation(true));
        QTRY_COMPARE(countLines(f->screenRequests(), "DELETE"), 1);
        ui::BusyRows *busy = screen->licenceBusy();
        QVERIFY(busy->contains(id));
        QVERIFY(busy->spins(id, "delete"));
        QVERIFY(!busy->spins(id, "edit"));
        // The spy is created after the delete was clicked, so that click is not counted and zero
        // means that the click on edit was swallowed. The search for a dialog of any type then
        // shows that no edit dialog appeared in spite of it.
        QSignalSpy triggered(licenceList(), &ui::RecordList::actionTriggered);
        clickAction(licenceList(), 1, 0);
        QCOMPARE(triggered.count(), 0);
        QVERIFY(!f->screen()->findChild<QDialog *>());
        // Another row stays usable and shows no spinner.
        const QString other = licenceList()->recordModel()->rowId(0);
        QVERIFY(!busy->spins(other, "edit") && !busy->spins(other, "delete"));
    }

    // Two separate fallbacks are covered. The address uses the id and, failing that, the key; the
    // question names the key, then the customer, then the id. A record with the id 7 and no key is
    // thus asked about as "Acme" but deleted at "/licenses/7". A key of "K/2" is percent-encoded
    // to "K%2F2", so its slash does not split the path.
    void identityAndTheDeleteQuestion_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("question"); // empty: nothing is asked
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("id and key") << QByteArray(R"({"id":"L1","key":"K-1","customer_name":"Acme"})")
                                    << "Delete the license \"K-1\"? This cannot be undone." << QByteArray("/licenses/L1");
        QTest::newRow("key only") << QByteArray(R"({"key":"K/2","customer_name":"Acme"})")
                                  << "Delete the license \"K/2\"? This cannot be undone." << QByteArray("/licenses/K%2F2");
        QTest::newRow("no key: the customer") << QByteArray(R"({"id":7,"customer_name":"Acme"})")
                                              << "Delete the license \"Acme\"? This cannot be undone." << QByteArray("/licenses/7");
        QTest::newRow("neither: the id") << QByteArray(R"({"id":"L9","key":null})")
                                         << "Delete the license \"L9\"? This cannot be undone." << QByteArray("/licenses/L9");
        QTest::newRow("no id, no key: nothing") << QByteArray(R"({"customer_name":"Acme"})") << QString() << QByteArray();
    }
    void identityAndTheDeleteQuestion()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, question);
        QFETCH(QByteArray, path);
        f->server.on("GET", kLicences, Scripted::json(Json::array({Json::parse(record.toStdString())})));
        // The path of the delete differs from row to row, so its answer is queued instead of being
        // tied to a route.
        f->server.enqueue(Scripted::json({{"message", "ok"}}));
        f->signIn();
        open();
        QTRY_COMPARE(licenceList()->model()->rowCount(), 1);
        clickAction(licenceList(), 0, 1);
        // With neither id nor key there is no address to delete, so the click must end without a
        // question and without a reload. The count of two stands for the opening loads.
        if (question.isEmpty()) {
            QVERIFY(!f->screen()->findChild<ui::ConfirmDialog *>());
            QCOMPARE(listRequests().size(), 2);
            return;
        }
        QString message;
        QVERIFY(f->answerConfirmation(true, nullptr, &message));
        QCOMPARE(message, question);
        QTRY_COMPARE(f->snack(), "License deleted.");
        // The whole path is compared, prefix included, so the encoded form itself is checked:
        // "K/2" must arrive as "/api/v1/licenses/K%2F2". On a failure the expected path is
        // printed.
        bool sent = false;
        for (const RecordedRequest &r : f->server.requests())
            sent = sent || (r.method == "DELETE" && r.path == "/api/v1" + path);
        QVERIFY2(sent, path.constData());
    }

    // The status decides the colour without regard to case, while the badge shows it in capitals;
    // an unknown or missing status is muted. A missing value is shown as a dash, except the
    // expiry, which reads "never". An expiry that is no date, such as "soon", is shown as it
    // stands. The e-mail address stands in for the customer when there is no name, and is left out
    // when there is one.
    void rows_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        // This colour belongs to the current theme, unlike the fixed brand colours below. It is
        // read while the data rows are built, so the theme must not change between here and the
        // comparison in rows().
        const QRgb muted = vc().textMuted.rgba();
        QTest::newRow("active") << QByteArray(R"({"status":"active","max_tags":50,"expires_at":null})") << "ACTIVE"
                                << brand::green << "\u2014 \u00B7 \u2014" << "max tags 50 \u00B7 expires never";
        QTest::newRow("Trial in any case") << QByteArray(R"({"status":"TrIaL","customer_email":"e@x","product":"P"})")
                                           << "TRIAL" << brand::orange << "e@x \u00B7 P" << "max tags \u2014 \u00B7 expires never";
        QTest::newRow("revoked") << QByteArray(R"({"status":"Revoked","expires_at":"soon"})") << "REVOKED" << brand::red
                                 << "\u2014 \u00B7 \u2014" << "max tags \u2014 \u00B7 expires soon";
        QTest::newRow("expired, a date in local time")
            << QByteArray(R"({"status":"expired","customer_name":"Acme","customer_email":"e@x","expires_at":"2025-03-06T03:00:00Z"})")
            << "EXPIRED" << brand::red << "Acme \u00B7 \u2014" << "max tags \u2014 \u00B7 expires Mar 5, 2025";
        QTest::newRow("unknown") << QByteArray(R"({"status":"suspended","max_tags":7.5})") << "SUSPENDED" << muted
                                 << "\u2014 \u00B7 \u2014" << "max tags 7.5 \u00B7 expires never";
        QTest::newRow("missing") << QByteArray(R"({"key":"K"})") << "\u2014" << muted << "\u2014 \u00B7 \u2014"
                                 << "max tags \u2014 \u00B7 expires never";
    }
    void rows()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, badge);
        QFETCH(QRgb, colour);
        QFETCH(QString, second);
        QFETCH(QString, third);
        Json r = Json::parse(record.toStdString());
        // The records in the table carry no id, to keep each to the values it is about. It is
        // added here so that the row has an identity like a real one.
        r["id"] = "L1";
        f->server.on("GET", kLicences, Scripted::json(Json::array({r})));
        f->signIn();
        open();
        QTRY_COMPARE(licenceList()->model()->rowCount(), 1);
        // The expected texts are checked on the description the model hands to the list, not on
        // painted pixels, so the test does not depend on fonts or on where a text is cut short.
        const ui::RowSpec rowShown = licenceList()->recordModel()->rowSpec(0);
        QCOMPARE(rowShown.cells.at(0).secondary, second);
        QCOMPARE(rowShown.cells.at(0).third, third);
        // The status right after the key, on its line.
        QCOMPARE(rowShown.cells.at(0).trailing, badge);
        QCOMPARE(rowShown.cells.at(0).trailingBadge->rgba(), colour);
    }

    // "Active" and "revoked" are sent even when unchanged, whereas "trial" and "expired" are
    // states the dialog shows but does not send back; they give way once another entry is picked.
    // Empty numbers are left out. Bodies are compared byte by byte, so the order status,
    // extend_days, max_tags counts too. The last row pins the number reading: "0x10" is 16, and
    // "010" is 10, not octal 8.
    void editBody_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("pick");    // "" leaves the status
        QTest::addColumn<QString>("maxTags"); // "=" leaves the field
        QTest::addColumn<QString>("extend");
        QTest::addColumn<QString>("shown");   // the drop-down's entry
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("active, unchanged: 50 again")
            << QByteArray(R"({"id":"L1","status":"active","max_tags":50})") << "" << "=" << "" << "Active"
            << QByteArray(R"({"status":"active","max_tags":50})");
        QTest::newRow("trial untouched: no status")
            << QByteArray(R"({"id":"L1","status":"trial","max_tags":50})") << "" << "80" << "" << "Trial"
            << QByteArray(R"({"max_tags":80})");
        QTest::newRow("Expired untouched: no status")
            << QByteArray(R"({"id":"L1","status":"Expired","max_tags":50})") << "" << "=" << "30" << "Expired"
            << QByteArray(R"({"extend_days":30,"max_tags":50})");
        QTest::newRow("expired, Active picked")
            << QByteArray(R"({"id":"L1","status":"expired"})") << "active" << "=" << "" << "Expired"
            << QByteArray(R"({"status":"active"})");
        QTest::newRow("revoked kept, emptied tag limit: no key")
            << QByteArray(R"({"id":"L1","status":"revoked","max_tags":50})") << "" << "" << "" << "Revoked"
            << QByteArray(R"({"status":"revoked"})");
        QTest::newRow("a tag limit stored as 50.0, untouched: the 50 it shows")
            << QByteArray(R"({"id":"L1","status":"active","max_tags":50.0})") << "" << "=" << "" << "Active"
            << QByteArray(R"({"status":"active","max_tags":50})");
        // A limit stored as a text of a whole number goes again as that number.
        QTest::newRow("a tag limit stored as the text 50, untouched: 50")
            << QByteArray(R"({"id":"L1","status":"active","max_tags":"50"})") << "" << "=" << "" << "Active"
            << QByteArray(R"({"status":"active","max_tags":50})");
        QTest::newRow("a tag limit stored as a text with blanks around, untouched: 60")
            << QByteArray("{\"id\":\"L1\",\"status\":\"active\",\"max_tags\":\" 60\\u00a0\"}") << "" << "=" << ""
            << "Active" << QByteArray(R"({"status":"active","max_tags":60})");
        QTest::newRow("no status: active; hexadecimal and leading zeros")
            << QByteArray(R"({"key":"K1"})") << "revoked" << "0x10" << "010" << "Active"
            << QByteArray(R"({"status":"revoked","extend_days":10,"max_tags":16})");
    }
    void editBody()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, pick);
        QFETCH(QString, maxTags);
        QFETCH(QString, extend);
        QFETCH(QString, shown);
        QFETCH(QByteArray, body);
        // The record is parsed from text rather than built in code so that 50, 50.0 and "50" stay
        // distinct on their way to the dialog. The same record is queued as the answer to the
        // save.
        const Json r = Json::parse(record.toStdString());
        f->server.on("GET", kLicences, Scripted::json(Json::array({r})));
        f->server.enqueue(Scripted::json(r));
        f->signIn();
        open();
        QTRY_COMPARE(licenceList()->model()->rowCount(), 1);
        clickAction(licenceList(), 0, 0);
        auto *edit = dialog<EditLicenseDialog>();
        auto *status = qobject_cast<ui::Dropdown *>(edit->control("status"));
        QCOMPARE(status->currentText(), shown);
        // The entry is found by its stored value, such as "active", while the check above compares
        // the visible text, such as "Active". The column "pick" therefore holds the value and
        // "shown" the label.
        if (!pick.isEmpty())
            status->setCurrentIndex(status->findData(pick));
        // Two cases have to be told apart here: "=" leaves the prefilled number alone, and an
        // empty text clears it. For the row with "" the field is emptied and max_tags disappears
        // from the body.
        if (maxTags != "=")
            retype(line(edit, "max_tags"), maxTags);
        QTest::keyClicks(line(edit, "extend_days"), extend);
        QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
        // The reload follows a successful save, so once it is seen the PATCH is on record and its
        // body can be read without a further wait.
        QTRY_COMPARE(listRequests().size(), 3); // the reload after the save
        // A record without an id is addressed by its key, the same fallback as for a delete, so
        // {"key":"K1"} is saved at "/licenses/K1".
        const QByteArray id = r.contains("id") ? "L1" : "K1";
        QCOMPARE(bodyOf("PATCH", "/licenses/" + id), body);
    }

    // One error is reported at a time, and the rows with two wrong entries pin the order: device,
    // tag limit, days for mint; extend days, then tag limit for edit; tag limit, then days for
    // approve. Zero is a valid tag limit but not a valid number of days. "1e3" is refused although
    // it stands for a whole number, because exponent notation is not accepted.
    void dialogChecks_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("entries"); // key=value, in order
        QTest::addColumn<QString>("error");
        const QString device = "Device ID is required.";
        const QString maxTags = "Max tags must be a non-negative integer.";
        const QString valid = "Valid days must be a positive integer.";
        QTest::newRow("mint: blank device before the tag limit") << "mint" << QStringList{"device_id=   ", "max_tags=-1"} << device;
        // Each of these blanks lies outside ASCII, so a check that strips plain spaces alone would
        // let the device through. The field gets two of them, and the code point goes into the
        // row's name so that a failure shows which one it was.
        for (const char16_t blank : {u'\u00a0', u'\u2007', u'\u3000'})
            QTest::addRow("mint: a device of U+%04X alone is blank", unsigned(blank))
                << "mint" << QStringList{"device_id=" + QString(2, QChar{blank})} << device;
        QTest::newRow("mint: tag limit -1") << "mint" << QStringList{"device_id=D", "max_tags=-1"} << maxTags;
        QTest::newRow("mint: 1.5 fails") << "mint" << QStringList{"device_id=D", "max_tags=1.5"} << maxTags;
        QTest::newRow("mint: tag limit before days") << "mint" << QStringList{"device_id=D", "max_tags=1e3", "valid_days=0"} << maxTags;
        QTest::newRow("mint: 0 days") << "mint" << QStringList{"device_id=D", "max_tags=0", "valid_days=0"} << valid;
        QTest::newRow("edit: extend 0 before the tag limit") << "edit" << QStringList{"extend_days=0", "max_tags=-1"}
                                                             << "Extend days must be a positive integer.";
        QTest::newRow("edit: tag limit") << "edit" << QStringList{"extend_days=1", "max_tags=x"} << maxTags;
        // A stored limit that is no whole number is refused untouched too,
        // as typed it would be ("edit:" then the stored value).
        QTest::newRow("edit: a stored text that is no number") << "edit:\"lots\"" << QStringList{} << maxTags;
        QTest::newRow("edit: a stored fraction") << "edit:7.5" << QStringList{} << maxTags;
        QTest::newRow("approve: 10.5 as prefilled") << "approve" << QStringList{} << maxTags;
        QTest::newRow("approve: both wrong, tag limit first") << "approve" << QStringList{"max_tags=-3", "valid_days=0"} << maxTags;
        QTest::newRow("approve: 0 days") << "approve" << QStringList{"max_tags=10", "valid_days=0"} << valid;
    }
    void dialogChecks()
    {
        QFETCH(QString, dialog);
        QFETCH(QStringList, entries);
        QFETCH(QString, error);
        f->signIn();
        // A plain widget stands in for the screen as the dialog's parent. No list is loaded, so
        // the later check that the count of requests is 0 speaks for the dialog alone.
        auto *host = f->show(new QWidget);
        ui::FormDialog *d = nullptr;
        if (dialog == "mint")
            d = new MintLicenseDialog(host);
        else if (dialog.startsWith("edit"))
            d = new EditLicenseDialog(host, {{"id", "L1"},
                                             {"status", "active"},
                                             {"max_tags", dialog.startsWith("edit:")
                                                              ? Json::parse(dialog.mid(5).toStdString())
                                                              : Json(5)}});
        else
            d = new ApproveRequestDialog(host, request("R1", "Sofia", "s@x", 10.5));
        // open() returns at once, unlike exec(), which would block here until the dialog was
        // closed.
        d->open();
        QTRY_VERIFY(d->isVisible());
        if (dialog == "approve")
            QCOMPARE(line(d, "max_tags")->text(), "10.5");
        // The entry is split at its first "=": what stands before it is the control's key and all
        // the rest is the text. An entry such as "max_tags=-1" thus types "-1", and one that ends
        // in "=" empties the field. The order of the list is the order of typing.
        for (const QString &e : entries)
            retype(line(d, e.section('=', 0, 0).toLatin1().constData()), e.section('=', 1));
        QTest::mouseClick(d->submitButton(), Qt::LeftButton);
        // No wait is needed, since the checks run within the click and nothing is sent. The dialog
        // must stay open and not busy, so that the entry can be corrected.
        QCOMPARE(errorLine(d), error);
        QVERIFY(d->isVisible());
        QVERIFY(!d->busy());
        // Only the red line tells: no text under the fields, no snack.
        for (QLabel *l : d->findChildren<QLabel *>())
            if (l->objectName() != "formError" && l->isVisible())
                QVERIFY2(l->text() != error, qPrintable(l->objectName()));
        QCOMPARE(f->snack(), QString());
        QCOMPARE(f->screenRequests().size(), 0);
        delete d;
    }

    // The expected bodies fix which keys are sent and in what order. Empty texts and numbers are
    // left out, while the three switches are sent even when untouched, with only "is_activated"
    // starting as true. The third row types its fields in reverse to show that the typing order
    // has no influence, and its tag limit of 0 must be sent, not mistaken for an empty field.
    void mintBody_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("switches"); // flipped
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("only a device: the product and the three switches")
            << QStringList{"device_id=  D1  "} << QStringList{}
            << QByteArray(R"({"device_id":"D1","product":"RuvoDroid","is_trial":false,"is_activated":true,"is_subscription":false})");
        QTest::newRow("emptied product left out")
            << QStringList{"device_id=D1", "product="} << QStringList{}
            << QByteArray(R"({"device_id":"D1","is_trial":false,"is_activated":true,"is_subscription":false})");
        QTest::newRow("everything, in the server's order")
            << QStringList{"valid_days=30", "max_tags=0", "mac_address=00:11", "product=P", "customer_email=e@x",
                           "customer_name=Acme", "device_id=D1"}
            << QStringList{"is_trial", "is_activated", "is_subscription"}
            << QByteArray(R"({"device_id":"D1","customer_name":"Acme","customer_email":"e@x","product":"P","mac_address":"00:11","is_trial":true,"is_activated":false,"is_subscription":true,"max_tags":0,"valid_days":30})");
        // Every Unicode blank at the ends goes, from the device and the
        // optional texts alike; an optional text of blanks alone is left out.
        for (const char16_t blank : {u'\u00a0', u'\u2007', u'\u3000'}) {
            // The inner braces are needed: with round brackets in their place this line would
            // declare a function named b instead of a string.
            const QString b(QChar{blank});
            QTest::addRow("U+%04X at the ends", unsigned(blank))
                << QStringList{"device_id=" + b + "D1" + b, "customer_name=" + b + b, "mac_address=" + b + "00:11" + b,
                               "max_tags=" + b + "7" + b}
                << QStringList{}
                << QByteArray(R"({"device_id":"D1","product":"RuvoDroid","mac_address":"00:11","is_trial":false,"is_activated":true,"is_subscription":false,"max_tags":7})");
        }
    }
    void mintBody()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, switches);
        QFETCH(QByteArray, body);
        f->server.on("GET", kLicences, Scripted::json(Json::array()));
        // The new licence is posted to the same path the list is read from, so the two routes
        // differ by method alone. The mint reloads the list, which is answered by the empty array
        // again.
        f->server.on("POST", kLicences, Scripted::json({{"id", "new"}}));
        f->signIn();
        open();
        auto *empty = f->find<ui::ContentStack>("licenceBody")->findChild<QLabel *>("stateEmpty");
        QTRY_VERIFY(empty->isVisible());
        QCOMPARE(empty->text(), "No licenses");
        click("mintButton");
        auto *mint = dialog<MintLicenseDialog>();
        QCOMPARE(line(mint, "product")->text(), "RuvoDroid");
        // The dialog places the focus in the device field by itself, shortly after it opens.
        // Waiting for that first keeps a late change of focus from falling into the typing below.
        QTRY_VERIFY(line(mint, "device_id")->hasFocus());
        for (const QString &e : entries)
            retype(line(mint, e.section('=', 0, 0).toLatin1().constData()), e.section('=', 1));
        // A switch is flipped by a click, not set to a value. Clicking "is_activated" therefore
        // turns it from true to false, whereas the other two become true.
        for (const QString &s : switches)
            QTest::mouseClick(mint->control(s.toStdString()), Qt::LeftButton);
        QTest::mouseClick(mint->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(listRequests().size(), 3); // the list reloads after the mint
        QCOMPARE(bodyOf("POST", "/licenses/"), body);
    }

    // In a small window and a large one the mint dialog keeps "Cancel" and
    // "Mint" inside the window, before and after an error; the fields
    // scroll above them, and the dialog is its own width (content 440,
    // insets 24), narrower when the window is.
    void mintActionsStayInView_data()
    {
        // The three windows cover a low one, a large one and one too narrow for the dialog. In the
        // first two the full width of 440 + 2 * 24 = 488 fits; at 460 the margin of 48 leaves 460
        // - 48 = 412.
        QTest::addColumn<QSize>("window");
        QTest::newRow("960x600") << QSize(960, 600);
        QTest::newRow("1440x900") << QSize(1440, 900);
        QTest::newRow("a window narrower than the dialog") << QSize(460, 600);
    }
    void mintActionsStayInView()
    {
        QFETCH(QSize, window);
        f->server.on("GET", kLicences, Scripted::json(Json::array()));
        f->signIn();
        LicensesScreen *screen = open(window);
        click("mintButton");
        auto *mint = dialog<MintLicenseDialog>();
        QCOMPARE(mint->width(), std::min(488, window.width() - 48));
        // The same checks serve before and after the error. A failing QVERIFY2 in here leaves the
        // lambda alone and the test goes on, although the failure is recorded; the text passed in
        // tells which of the two moments it was.
        auto inView = [screen, mint](const char *what) {
            // Layout changes are posted as events and applied later. They are delivered here
            // first, so that the rectangles read below belong to the finished layout and not to
            // the one before the red line appeared.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            // Window, dialog and buttons are all turned into global coordinates, because each
            // widget measures its position from its own parent and the rectangles could not be
            // compared otherwise.
            const QRect shown(screen->window()->mapToGlobal(QPoint(0, 0)), screen->window()->size());
            QVERIFY2(shown.contains(mint->frameGeometry()), what);
            for (QWidget *button : {static_cast<QWidget *>(mint->cancelButton()), static_cast<QWidget *>(mint->submitButton())}) {
                QVERIFY2(button->isVisible(), what);
                const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
                QVERIFY2(shown.contains(at), what);
                QVERIFY2(mint->geometry().contains(at), what);
            }
            // The fields below the fold are reached by scrolling the form.
            auto *scroll = mint->findChild<QScrollArea *>("formScroll");
            // The form must keep at least the height its fields ask for and scroll when the room
            // is short. A smaller height would mean that the layout had squeezed the fields
            // together to make the buttons fit.
            QVERIFY2(scroll->widget()->height() >= scroll->widget()->sizeHint().height(), what);
        };
        inView("before an error");
        QTest::mouseClick(mint->submitButton(), Qt::LeftButton); // no device: the red line
        QTRY_COMPARE(errorLine(mint), "Device ID is required.");
        inView("after an error");
        auto *scroll = mint->findChild<QScrollArea *>("formScroll");
        auto *red = mint->findChild<QLabel *>("formError");
        // The red line above the buttons, and the field it is about in
        // view with it, above it.
        QVERIFY(red->isVisible());
        // isVisible() is true even for a widget that is scrolled or clipped out of sight. A
        // non-empty visible region shows that part of the label can really be seen, and the next
        // line that its whole rectangle lies within the dialog.
        QVERIFY(!red->visibleRegion().isEmpty());
        QVERIFY(mint->rect().contains(QRect(red->mapTo(mint, QPoint(0, 0)), red->size())));
        QWidget *device = mint->control("device_id");
        // The form may scroll after the error has been shown, so the position is polled. It is
        // measured against the viewport, the part of the form in sight, and the whole field has to
        // lie inside it.
        QTRY_VERIFY(scroll->viewport()->rect().contains(
            QRect(device->mapTo(scroll->viewport(), QPoint(0, 0)), device->size())));
        QVERIFY(device->mapTo(mint, QPoint(0, 0)).y() < red->mapTo(mint, QPoint(0, 0)).y());
        grabToPng(mint, QStringLiteral("licence-mint-error-%1").arg(window.height()));
        QTest::keyClick(mint, Qt::Key_Escape);
        // The dialog must be gone as an object, not merely hidden, once it is dismissed.
        QTRY_VERIFY(!screen->findChild<MintLicenseDialog *>());
    }

    void aDialogHoldsWhileSavingAndKeepsItsEntriesOnFailure()
    {
        f->server.on("GET", kLicences, Scripted::json(Json::array({licence(1)})));
        // The refusal comes after 300 ms, which leaves time to look at the dialog while the save
        // is under way. An immediate answer could end the busy state before the checks below had
        // run.
        f->server.on("PATCH", "/licenses/L1", Scripted::json(403, {{"detail", "Forbidden"}}).after(300));
        f->signIn();
        open();
        QTRY_COMPARE(licenceList()->model()->rowCount(), 1);
        clickAction(licenceList(), 0, 0);
        auto *edit = dialog<EditLicenseDialog>();
        retype(line(edit, "max_tags"), "75");
        QTest::mouseClick(edit->submitButton(), Qt::LeftButton);
        QVERIFY(edit->busy());
        QVERIFY(!edit->cancelButton()->isEnabled());
        // Both ways out are tried, the key and a direct call of reject(), and neither may close
        // the dialog while the answer is pending. Otherwise a refusal would have no place to be
        // shown and the entries would be lost.
        QTest::keyClick(edit, Qt::Key_Escape);
        edit->reject();
        QVERIFY(edit->isVisible());
        QTRY_VERIFY(!edit->busy());
        // The fixed permission text is shown for the 403, not the "Forbidden" of the answer. It
        // appears inside the dialog alone, which is why the snack is checked to be empty further
        // down.
        QCOMPARE(errorLine(edit), ui::kPermissionText);
        QVERIFY(edit->submitButton()->isEnabled());
        QVERIFY(edit->cancelButton()->isEnabled());
        QCOMPARE(line(edit, "max_tags")->text(), "75");
        QCOMPARE(f->snack(), QString());
        QCOMPARE(listRequests().size(), 2); // nothing reloaded
        QTest::mouseClick(edit->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!f->screen()->findChild<EditLicenseDialog *>());
    }

    // An approval reloads the requests and then the licences, as it may add a licence; a rejection
    // reloads the requests alone. Blank entries are left out, down to an empty object, so
    // approving with the prefilled 500 sends that number but an emptied field sends {}. "0x20" is
    // read as 32 and " 30 " as 30.
    void decisions_data()
    {
        QTest::addColumn<QString>("decision");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QList<QByteArray>>("reloads");
        const QList<QByteArray> both{"/licenses/requests?status_filter=pending", "/licenses/?skip=0&limit=100"};
        const QList<QByteArray> requestsOnly{"/licenses/requests?status_filter=pending"};
        QTest::newRow("approve untouched: the requested limit")
            << "approve" << QStringList{} << QByteArray(R"({"max_tags":500})") << "Request approved." << both;
        QTest::newRow("approve emptied: {}")
            << "approve" << QStringList{"max_tags="} << QByteArray("{}") << "Request approved." << both;
        QTest::newRow("approve with days")
            << "approve" << QStringList{"max_tags=0x20", "valid_days= 30 "} << QByteArray(R"({"max_tags":32,"valid_days":30})")
            << "Request approved." << both;
        QTest::newRow("reject blank: {}")
            << "reject" << QStringList{"reason=   "} << QByteArray("{}") << "Request rejected." << requestsOnly;
        QTest::newRow("reject trimmed")
            << "reject" << QStringList{"reason=  Too many tags  "} << QByteArray(R"({"reason":"Too many tags"})")
            << "Request rejected." << requestsOnly;
        // Every Unicode blank at the ends goes, as in a one-line field.
        QTest::newRow("reject of no-break and ideographic blanks: {}")
            << "reject" << QStringList{"reason=\u00a0\u00a0\n\u3000"} << QByteArray("{}") << "Request rejected."
            << requestsOnly;
        // Trimming stops at the ends: the ideographic blank in front and the newline and no-break
        // space behind go, but the no-break space between "many" and "tags" stays in the body.
        QTest::newRow("reject trimmed of Unicode blanks")
            << "reject" << QStringList{"reason=\u3000Too many\u00a0tags\n\u00a0"}
            << QByteArray("{\"reason\":\"Too many\u00a0tags\"}") << "Request rejected." << requestsOnly;
    }
    void decisions()
    {
        QFETCH(QString, decision);
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, body);
        QFETCH(QString, snack);
        QFETCH(QList<QByteArray>, reloads);
        // The delayed answers give each reload a noticeable length. Reloads are thus still running
        // after the snack has appeared, and the test has to wait for the row to become free before
        // it counts them.
        f->server.on("GET", kLicences, Scripted::json(Json::array({licence(1)})).after(150));
        f->server.on("GET", kRequests,
                     Scripted::json(Json::array({request("R1", "Sofia", "s@x.example", 500)})).after(150));
        f->server.on("POST", "/licenses/requests/R1/" + decision.toLatin1(), Scripted::json({{"ok", true}}));
        f->signIn();
        auto *screen = open();
        showRequests();
        QTRY_COMPARE(requestList()->model()->rowCount(), 1);
        QTRY_VERIFY(!screen->licenses()->loading());
        // This count is taken after both lists have finished loading, so what comes after it in
        // the record was caused by the decision alone. Taken earlier, it could miss an opening
        // load, which would then pass for a reload.
        const int before = int(listRequests().size());
        clickAction(requestList(), 0, decision == "approve" ? 0 : 1);
        // The cast brings one branch to the common base type; the other pointer then converts by
        // itself. Without it the two branches would have unrelated types and the expression would
        // not compile.
        ui::FormDialog *d = decision == "approve" ? static_cast<ui::FormDialog *>(dialog<ApproveRequestDialog>())
                                                  : dialog<RejectRequestDialog>();
        auto *sentence = d->findChild<QLabel *>("dialogSentence");
        // The sentence is built by a function because it is needed twice: with the direction
        // isolates around the name for the label, and without them for the accessible name.
        const auto said = [&decision](const QString &name) {
            return decision == "approve"
                       ? "Approve the license request from \"" + name
                             + "\"? Leave the overrides blank to use the requested values."
                       : "Reject the license request from \"" + name + "\"?";
        };
        // The name isolated on screen; a reader hears the words alone.
        QCOMPARE(sentence->text(), said(ui::isolated("Sofia")));
        QCOMPARE(QAccessible::queryAccessibleInterface(sentence)->text(QAccessible::Name), said("Sofia"));
        for (const QString &e : entries) {
            // The reason is typed into a multi-line editor, where a newline is part of the text,
            // and the other entries into one-line fields. The editor starts empty, so it needs no
            // clearing, but it is given the focus before typing.
            QWidget *c = d->control(e.section('=', 0, 0).toStdString());
            if (auto *plain = qobject_cast<QPlainTextEdit *>(c)) {
                plain->setFocus();
                typeText(plain, e.section('=', 1));
            } else {
                retype(qobject_cast<QLineEdit *>(c), e.section('=', 1));
            }
        }
        QTest::mouseClick(d->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(f->snack(), snack);
        QCOMPARE(bodyOf("POST", "/" + decision.toLatin1()), body);
        // The reloads, one after the other (the row is free once they ended).
        QTRY_VERIFY(screen->requestBusy()->isEmpty());
        // Equality with the whole remainder also rules out surplus loads: a rejection that
        // reloaded the licences too would fail here.
        QCOMPARE(listRequests().mid(before), reloads);
    }

    void aCancelledOrFailedDecision()
    {
        f->server.on("GET", kLicences, Scripted::json(Json::array()));
        // The second request has an empty id, so there is no address to send a decision to. It
        // still appears as a row, which makes it possible to click its buttons.
        f->server.on("GET", kRequests,
                     Scripted::json(Json::array({request("R1", "Sofia", "s@x", 5), request("", "No id", "n@x", 5)})));
        f->server.on("POST", "/licenses/requests/R1/approve", Scripted::json(403, {{"detail", "Forbidden"}}));
        f->signIn();
        auto *screen = open();
        showRequests();
        QTRY_COMPARE(requestList()->model()->rowCount(), 2);
        // Without an id neither button opens anything.
        clickAction(requestList(), 1, 0);
        clickAction(requestList(), 1, 1);
        QVERIFY(!screen->findChild<ApproveRequestDialog *>());
        QVERIFY(!screen->findChild<RejectRequestDialog *>());
        // Cancel sends nothing.
        clickAction(requestList(), 0, 1);
        // dialog() has waited for the dialog to appear, so it can be used in place. The wait below
        // for its removal matters, because the next step opens another dialog on the same screen.
        QTest::mouseClick(dialog<RejectRequestDialog>()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->findChild<RejectRequestDialog *>());
        // A failure: the permission text, no reload, the buttons back.
        clickAction(requestList(), 0, 0);
        QTest::mouseClick(dialog<ApproveRequestDialog>()->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(f->snack(), ui::kPermissionText);
        // The busy mark must be gone after a failure as well, or the row could not be decided
        // again. It is checked right after the snack, since no reload follows that could hold it.
        QVERIFY(screen->requestBusy()->isEmpty());
        QCOMPARE(listRequests().size(), 2);
        // One POST in total confirms that the cancelled rejection and the clicks on the row
        // without an id sent nothing, and that the refused approval was not repeated.
        QCOMPARE(countLines(f->server.lines(), "POST"), 1);
    }

    // While a decision runs its row shows one spinner in place of both
    // buttons and takes no click; the other rows keep theirs; once the
    // reload has settled both buttons are back.
    void aDecidingRowShowsOneSpinner()
    {
        f->server.on("GET", kLicences, Scripted::json(Json::array()));
        f->server.on("GET", kRequests, Scripted::json(Json::array({request("R1", "Sofia Lindqvist", "s@x.example", 5),
                                                                  request("R2", "Pieter", "p@x.example", 10)})));
        // The answer takes a full second, so the row stays in its deciding state while the
        // geometry, the clicks and the two pictures below are dealt with.
        f->server.on("POST", "/licenses/requests/R1/reject", Scripted::json({{"ok", true}}).after(1000));
        f->signIn();
        auto *screen = open(QSize(1000, 600));
        showRequests();
        ui::RecordList *list = requestList();
        QTRY_COMPARE(list->model()->rowCount(), 2);
        // The button rectangles are kept from the idle row, because the busy row has none to ask
        // for. They serve later as the places to click and to measure the spinner against.
        const ui::RowGeometry idle = list->rowGeometry(0);
        QCOMPARE(idle.actions.size(), 2u);
        clickAction(list, 0, 1);
        QTest::mouseClick(dialog<RejectRequestDialog>()->submitButton(), Qt::LeftButton);
        QVERIFY(f->server.waitForRequests(int(f->server.requests().size()) + 1));
        QCOMPARE(f->server.last().method, "POST");

        const ui::RowGeometry busy = list->rowGeometry(0);
        QVERIFY(busy.actions.empty());
        QCOMPARE(busy.spinner.size(), QSize(16, 16));
        // The spinner has to lie between the left edge of the first button and the right edge of
        // the second, that is, within the space both took up, so the row does not shift when its
        // state changes.
        QVERIFY(busy.spinner.right() < idle.actions[1].right() && busy.spinner.left() > idle.actions[0].left());
        // Nothing in the row answers: where the buttons were, the row
        // itself, the pointer over it.
        QSignalSpy actions(list, &ui::RecordList::actionTriggered);
        QSignalSpy activated(list, &ui::RecordList::rowActivated);
        // Both old button places are tried. The arrow cursor shows that the place no longer
        // presents itself as clickable, and the click that follows feeds the two spies, which must
        // stay at zero.
        for (const QRect &where : idle.actions) {
            QTest::mouseMove(list->viewport(), where.center());
            QCOMPARE(list->viewport()->cursor().shape(), Qt::ArrowCursor);
            clickItem(list, 0, where.center());
        }
        clickItem(list, 0, busy.cells.at(0).center());
        QCOMPARE(actions.size(), 0);
        QCOMPARE(activated.size(), 0);
        // An alpha of 0 means that no hover colour is painted, even though the pointer has just
        // been moved over the row.
        QCOMPARE(list->rowBackground(0).alpha(), 0);
        QVERIFY(!screen->findChild<ApproveRequestDialog *>());
        QCOMPARE(list->rowGeometry(1).actions.size(), 2u);
        for (const bool dark : {false, true}) {
            ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light, false);
            grabToPng(screen, dark ? "licenses-request-deciding-dark" : "licenses-request-deciding-light");
        }

        // The snack comes first and the reload after it, so each is waited for in turn. The route
        // still returns both requests, which is why R1 is back in row 0 with its two buttons and
        // can be opened again below.
        QTRY_COMPARE(f->snack(), "Request rejected.");
        QVERIFY(f->server.waitUntilHandled("GET /api/v1/licenses/requests"));
        QTRY_COMPARE(list->rowGeometry(0).actions.size(), 2u);
        QVERIFY(list->rowGeometry(0).spinner.isNull());
        clickAction(list, 0, 0);
        QVERIFY(dialog<ApproveRequestDialog>());
    }

    // The title is the name, else the e-mail address, else a dash. The address is added to the
    // second line only when the title does not already show it. A missing status reads "PENDING",
    // and a fractional limit is shown as sent.
    void requestRows_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        QTest::addColumn<QString>("badge");
        QTest::newRow("name and e-mail") << QByteArray(R"({"id":"1","name":"Sofia","email":"s@x","product":"P","mac_address":"M","requested_max_tags":10.5})")
                                         << "Sofia" << "P \u00B7 M \u00B7 s@x" << "requested max tags 10.5" << "PENDING";
        QTest::newRow("e-mail only, not repeated") << QByteArray(R"({"id":"1","email":"s@x","status":"approved"})")
                                                   << "s@x" << "\u2014 \u00B7 \u2014" << "requested max tags \u2014" << "APPROVED";
        QTest::newRow("nobody") << QByteArray(R"({"id":"1"})") << "\u2014" << "\u2014 \u00B7 \u2014"
                                << "requested max tags \u2014" << "PENDING";
    }
    void requestRows()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, second);
        QFETCH(QString, third);
        QFETCH(QString, badge);
        f->server.on("GET", kLicences, Scripted::json(Json::array()));
        f->server.on("GET", kRequests, Scripted::json(Json::array({Json::parse(record.toStdString())})));
        f->signIn();
        open();
        showRequests();
        QTRY_COMPARE(requestList()->model()->rowCount(), 1);
        const ui::RowSpec rowShown = requestList()->recordModel()->rowSpec(0);
        QCOMPARE(rowShown.cells.at(0).text, title);
        QCOMPARE(rowShown.cells.at(0).secondary, second);
        QCOMPARE(rowShown.cells.at(0).third, third);
        QCOMPARE(rowShown.cells.at(0).trailing, badge);
        // The badge has the same orange for each of these rows, the approved one included; unlike
        // a licence, its colour does not follow the status.
        QCOMPARE(rowShown.cells.at(0).trailingBadge->rgba(), brand::orange);
        // "Approve" is filled with the approval green, "Reject" outlined.
        QCOMPARE(rowShown.actions.at(0).label, "Approve");
        QVERIFY(rowShown.actions.at(0).filled);
        QCOMPARE(rowShown.actions.at(0).color->rgba(), brand::approveGreen);
        QVERIFY(!rowShown.actions.at(1).filled);
    }

    void loadFailures()
    {
        // Each tab has its own failure and its own text: 404 reads as not available and 403 as
        // lacking permission. Differing codes prove that one list's error is not shown for the
        // other.
        f->server.on("GET", kLicences, Scripted::json(404, {{"detail", "Not Found"}}));
        f->server.on("GET", kRequests, Scripted::json(403, {{"detail", "Forbidden"}}));
        f->signIn();
        open();
        auto *licenceBody = f->find<ui::ContentStack>("licenceBody");
        auto *requestBody = f->find<ui::ContentStack>("requestBody");
        QTRY_COMPARE(licenceBody->findChild<QLabel *>("stateErrorText")->text(), ui::kNotAvailableText);
        QTRY_COMPARE(requestBody->findChild<QLabel *>("stateErrorText")->text(), ui::kPermissionText);
        QVERIFY(licenceBody->findChild<QWidget *>("stateRetry")->isVisible());
        // The route is replaced before the retry is pressed, so the second attempt succeeds. The
        // rows must then take the place of the error without the screen being opened again.
        f->server.on("GET", kLicences, Scripted::json(Json::array({licence(1)})));
        QTest::mouseClick(licenceBody->findChild<QWidget *>("stateRetry"), Qt::LeftButton);
        QTRY_COMPARE(licenceList()->model()->rowCount(), 1);
    }

    void byKeyboardOnly()
    {
        // Two licences are needed so that Down has somewhere to go. The delete route is present
        // although the question is declined: a request sent by mistake would be answered normally
        // and then be caught by the count.
        f->server.on("GET", kLicences, Scripted::json(Json::array({licence(1), licence(2)})));
        f->server.on("DELETE", "/licenses/L2", Scripted::json({{"message", "ok"}}));
        f->signIn();
        auto *screen = open();
        QTRY_COMPARE(licenceList()->model()->rowCount(), 2);
        // Tab: the back arrow, "Mint license", the tab bar, then the rows.
        f->find("backButton")->setFocus();
        // Each key goes to whichever widget has the focus at that moment, so the steps build on
        // one another and a wrong stop in the chain shows at the next comparison.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->find("mintButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(qobject_cast<ui::TabBar *>(QApplication::focusWidget()));
        // Right selects "Requests", Left goes back; neither loads.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(f->find<ui::TabView>("licenceTabs")->currentIndex(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(f->find<ui::TabView>("licenceTabs")->currentIndex(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), licenceList());
        // Down to the second row, Delete asks; Escape answers no.
        QTest::keyClick(licenceList(), Qt::Key_Down);
        QTest::keyClick(licenceList(), Qt::Key_Delete);
        // The dialog has to exist and be visible before it can take a key. The existence test
        // comes first, since the second lookup would otherwise be called on a null pointer.
        QTRY_VERIFY(screen->findChild<ui::ConfirmDialog *>() && screen->findChild<ui::ConfirmDialog *>()->isVisible());
        QTest::keyClick(screen->findChild<ui::ConfirmDialog *>(), Qt::Key_Escape);
        QTRY_VERIFY(!screen->findChild<ui::ConfirmDialog *>());
        QCOMPARE(countLines(f->server.lines(), "DELETE"), 0);
        // The mint dialog by keys: Enter on the button opens it, Escape closes it.
        f->find("mintButton")->setFocus();
        QTest::keyClick(f->find("mintButton"), Qt::Key_Space);
        auto *mint = dialog<MintLicenseDialog>();
        QTRY_VERIFY(line(mint, "device_id")->hasFocus());
        // A device is entered first so that the dialog holds something that could be minted.
        // Escape must still discard it, which the count of zero POST requests confirms.
        QTest::keyClicks(line(mint, "device_id"), "D1");
        QTest::keyClick(mint, Qt::Key_Escape);
        QTRY_VERIFY(!screen->findChild<MintLicenseDialog *>());
        QCOMPARE(countLines(f->server.lines(), "POST"), 0);
    }

    void looks()
    {
        // The six rows cover the badge states in one picture: 0 and 5 stay active, 1 is on trial,
        // 2 revoked, 3 expired with a date, and 4 has no status at all.
        Json all = licences(6);
        all[1]["status"] = "trial";
        all[2]["status"] = "revoked";
        all[3]["status"] = "expired";
        all[3]["expires_at"] = "2025-03-05T12:00:00Z";
        all[4].erase("status");
        f->server.on("GET", kLicences, Scripted::json(all));
        f->server.on("GET", kRequests, Scripted::json(Json::array({request("R1", "Sofia Lindqvist", "sofia@x.example", 500),
                                                                  request("R2", "Pieter", "p@x.example", 10.5)})));
        f->signIn();
        // The theme is set before the screen is opened, so each round builds its widgets under the
        // theme it shows. The pictures are for the eye; apart from the waits for the rows and
        // dialogs nothing is compared.
        for (const bool dark : {false, true}) {
            ThemeController::instance().setMode(dark ? ThemeMode::dark : ThemeMode::light, false);
            const QString theme = dark ? "dark" : "light";
            auto *screen = open(QSize(1100, 700));
            QTRY_COMPARE(licenceList()->model()->rowCount(), 6);
            // Both lists are awaited before the first picture, although one is in front, because
            // the later pictures show the other tab.
            QTRY_COMPARE(requestList()->model()->rowCount(), 2);
            grabToPng(screen, "licenses-" + theme);
            showRequests();
            grabToPng(screen, "licenses-requests-" + theme);
            screen->resize(720, 600);
            QApplication::processEvents();
            grabToPng(screen, "licenses-requests-narrow-" + theme);
            screen->resize(1100, 700);
            // The four dialogs, each as it opens.
            auto look = [&](ui::FormDialog *d, const QString &name) {
                d->open();
                QTRY_VERIFY(d->isVisible());
                QApplication::processEvents();
                grabToPng(d, name + "-" + theme);
                d->reject();
                delete d;
            };
            look(new MintLicenseDialog(screen), "licence-mint");
            auto *edit = new EditLicenseDialog(screen, all[1]);
            look(edit, "licence-edit-trial");
            auto *approve = new ApproveRequestDialog(screen, request("R2", "Pieter", "p@x.example", 10.5));
            // This dialog is opened and submitted before it is handed over, because the picture is
            // meant to show the refusal. The prefilled 10.5 is no whole number, so the click
            // produces the red line and sends nothing.
            approve->open();
            QTRY_VERIFY(approve->isVisible());
            QTest::mouseClick(approve->submitButton(), Qt::LeftButton);
            look(approve, "licence-approve-refused");
            look(new RejectRequestDialog(screen, request("R1", "Sofia Lindqvist", "s@x", 5)), "licence-reject");
            // The screen is closed at the end of the round, so that the lookups by name in the
            // next one find the widgets of the new screen.
            f->close();
        }
        // The theme controller is shared by the whole process and outlives the fixture, so
        // cleanup() does not reset it. Light is put back here for whatever runs afterwards.
        ThemeController::instance().setMode(ThemeMode::light, false);
    }
};

// This form of the main function creates a full QApplication, which the widgets need. The include
// after it brings in the generated meta-object code, required because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_MAIN(LicensesScreenTest)
#include "tst_licenses_screen.moc"
