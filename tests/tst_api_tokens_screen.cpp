// The API token screen driven as a user would, against the fake server:
// the permission label of every spelling of a mask, what a row shows (six
// of eight scopes, the prefix alone, "never"), the load rule with 404,
// revoking, the creation dialog's checks and the bytes it sends ("Read-
// Write" is 7), and the once-only display that only "Close" ends.

#include "screens/system/api_tokens_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/looks.h"
#include "widgets/text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The permission is taken as Json rather than as a number, so a case can pass it as text, as the
// "session" entry below does with "15".
Json scope(const char *type, Json permission) { return {{"resource_type", type}, {"permission", std::move(permission)}}; }

// The order matters to the first case of rows(): the first six entries are the ones its row shows,
// so "organisation" and "tag_template" have to stay last. The masks among the first six cover
// single letters, the WRITE and FULL words and a permission given as text.
Json eightScopes()
{
    return Json::array({scope("tag", 1), scope("reader", 3), scope("user", 7), scope("item", 14),
                        scope("session", "15"), scope("tag_event", 9), scope("organisation", 2),
                        scope("tag_template", 4)});
}

// A complete entry as the list answer carries it. The times are in UTC while the screen shows
// local time, and the null expiry is what reads as "expires never". Callers that don't care about
// scopes get a single "tag" with mask 1.
Json token(const QString &id, Json scopes = Json::array({scope("tag", 1)}))
{
    return {{"id", id},
            {"name", "Token " + id},
            {"token_prefix", "ruvo_pat_" + id},
            {"scopes", std::move(scopes)},
            {"created_at", "2026-03-07T10:15:00Z"},
            {"expires_at", nullptr},
            {"last_used_at", "2026-03-07T12:01:30Z"}};
}

// Replaces the content of a field through key events where it can, so the field reacts as it does
// to a user. An empty text counts as ASCII and types nothing, which leaves the field cleared.
void retype(QLineEdit *line, const QString &text)
{
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // keyClicks works from key codes of plain characters, so the emoji and the Unicode blanks of
    // dialogChecks_data() could not be typed with it. One unit from 0x80 up sends the whole text
    // through insert(), which puts it in as one edit.
    if (ascii)
        QTest::keyClicks(line, text);
    else
        line->insert(text); // what an input method types
}

// Picks an entry by the keyboard, as a user does on a closed drop-down.
void choose(ui::Dropdown *drop, const QString &text)
{
    // findText gives -1 for an unknown entry. The check must come before the loop below: no row
    // has the index -1, so the loop would press Up without end. A failed QVERIFY2 leaves this
    // helper alone; the calling test is marked as failed but runs on.
    const int target = drop->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    drop->setFocus();
    // The index is read again before each press, so the loop goes down or up from wherever the
    // drop-down stands and ends on the target.
    while (drop->currentIndex() != target)
        QTest::keyClick(drop, drop->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

} // namespace

// QTest runs each private slot as a test, once per row where a function with the suffix _data
// exists. Around every such run init() and cleanup() build and drop the fixture, so routes,
// recorded requests and the screen never pass from one case to the next.
class ApiTokensScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    // Showing the screen sends the first list request, so the tests register their answers and
    // sign in before calling this.
    ApiTokensScreen *open() { return f->show(new ApiTokensScreen); }
    ui::RecordList *list() { return f->find<ui::RecordList>("tokenList"); }
    // Looks for a visible descendant of the screen every 10 ms for up to five seconds. With an
    // empty name the type alone decides. On a timeout it returns null, so callers have to check
    // the result before using it.
    template <typename T> T *waitFor(const QString &name = {})
    {
        T *found = nullptr;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            // The loop doesn't stop at a hit: if several widgets match, the last one in child
            // order wins. Hidden ones are passed over, since a closed dialog may still exist until
            // it is deleted.
            for (T *d : f->screen()->findChildren<T *>())
                if (d->isVisible() && (name.isEmpty() || d->objectName() == name))
                    found = d;
            if (found)
                return found;
            // qWait runs the event loop. A plain sleep would block the replies and the deferred
            // work that bring the widget up.
            QTest::qWait(10);
        }
        return nullptr;
    }
    // The dialog need not exist when the click returns, so it is waited for. The result is null if
    // none appears in time.
    CreateTokenDialog *openCreate()
    {
        QTest::mouseClick(f->find("newTokenButton"), Qt::LeftButton);
        return waitFor<CreateTokenDialog>();
    }
    // Gives null when the control under that key is no line edit; the tests use it for "name" and
    // "expires_in_days" alone.
    QLineEdit *field(ui::FormDialog *d, const char *key) { return qobject_cast<QLineEdit *>(d->control(key)); }

private Q_SLOTS:
    // Runs once before the first test. The expected times in rows_data() depend on it: on March 7
    // Berlin is still on winter time, one hour ahead of UTC, so 10:15Z shows as 11:15.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    // The account is served with its defaults here, which include an organisation "o1": that id
    // turns up in the body createShowsTheTokenOnce() compares. A test that needs another account
    // calls serveAccount again before signing in.
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
    }
    // QTest calls this after a failed case too, so a dialog left open by an early return goes away
    // with the fixture.
    void cleanup() { f.reset(); }

    // The letters stand for the bits 1 (R), 2 (C), 4 (U) and 8 (D), and the label joins those that
    // are set: 13 is 1 + 4 + 8 and gives "RUD". 14 and 15 have words of their own, and a mask that
    // grants nothing or can't be read gives a dash.
    void permissionLabel_data()
    {
        QTest::addColumn<Json>("mask");
        QTest::addColumn<QString>("label");
        QTest::newRow("1") << Json(1) << "R";
        QTest::newRow("3") << Json(3) << "RC";
        QTest::newRow("7") << Json(7) << "RCU";
        QTest::newRow("9") << Json(9) << "RD";
        QTest::newRow("13") << Json(13) << "RUD";
        QTest::newRow("14") << Json(14) << "WRITE";
        QTest::newRow("15") << Json(15) << "FULL";
        // 16 has none of the four low bits set and still reads "FULL", so large values have to be
        // told by their size and not by testing bits.
        QTest::newRow("16") << Json(16) << "FULL";
        QTest::newRow("31") << Json(31) << "FULL";
        QTest::newRow("text 15") << Json("15") << "FULL";
        QTest::newRow("text 6") << Json("6") << "CU";
        QTest::newRow("text 0x0F is no decimal") << Json("0x0F") << "\u2014";
        // Thirty digits fit no 64-bit integer. The text must still count as a very large mask and
        // not as an unreadable one.
        QTest::newRow("text of 30 digits") << Json("999999999999999999999999999999") << "FULL";
        QTest::newRow("0") << Json(0) << "\u2014";
        QTest::newRow("abc") << Json("abc") << "\u2014";
        QTest::newRow("missing") << Json() << "\u2014";
        // The fraction is dropped, not rounded: 6.9 becomes 6, which is 2 + 4 and so "CU".
        // Rounding would give 7 and "RCU".
        QTest::newRow("6.9 truncated") << Json(6.9) << "CU";
        // A double this large has no integer value to convert to, and in C++ such a conversion is
        // undefined, so the range has to be settled while it is still a double.
        QTest::newRow("1e300") << Json(1e300) << "FULL";
        // In two's complement -1 has every bit set, so a bit test without a check of the sign
        // would show a negative mask as granting everything.
        QTest::newRow("-1 grants nothing") << Json(-1) << "\u2014";
        QTest::newRow("text -1") << Json("-1") << "\u2014";
        // A boolean is not taken as the number 1, which would read "R".
        QTest::newRow("true") << Json(true) << "\u2014";
    }
    void permissionLabel()
    {
        QFETCH(Json, mask);
        QFETCH(QString, label);
        QCOMPARE(ui::_permissionLabel(mask), label);
    }

    // Each case gives one entry of the list answer and the four texts of its row. Missing values
    // and values of the wrong type must give a readable row and not an exception.
    void rows_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QStringList>("shown"); // name, trailing, scopes, times
        Json bare{{"id", "t2"}, {"name", "Bare"}};
        QTest::newRow("eight scopes show six")
            << token("t1", eightScopes())
            << QStringList{"Token t1", "ruvo_pat_t1\u2026", "tag:R, reader:RC, user:RCU, item:WRITE, session:FULL, tag_event:RD",
                           "created Mar 7, 2026 11:15 \u00b7 expires never \u00b7 last used Mar 7, 2026 13:01"};
        QTest::newRow("no prefix, no times, no scopes")
            << bare << QStringList{"Bare", "", "No scopes", "created \u2014 \u00b7 expires never \u00b7 last used never"};
        // Shows how unknown parts degrade: a scope that is plain text appears as it stands, one
        // without a type gets a dash before its label (8 is "D"), and a time that can't be parsed
        // is shown raw. A missing creation time is a dash, while a missing expiry or last use
        // reads "never".
        Json odd{{"id", 5}, {"scopes", Json::array({"raw", {{"permission", 8}}})}, {"expires_at", "soon"}};
        QTest::newRow("no name, odd scopes, an unreadable time")
            << odd << QStringList{"\u2014", "", "raw, \u2014:D", "created \u2014 \u00b7 expires soon \u00b7 last used never"};
        QTest::newRow("scopes not a list") << Json{{"id", "t3"}, {"name", "X"}, {"scopes", "tag"}}
                                           << QStringList{"X", "", "No scopes",
                                                          "created \u2014 \u00b7 expires never \u00b7 last used never"};
    }
    // _tokenRow is static and needs neither the screen nor a request, so this test calls it
    // directly on the JSON.
    void rows()
    {
        QFETCH(Json, json);
        QFETCH(QStringList, shown);
        const ui::RowSpec row = ApiTokensScreen::_tokenRow(json);
        QCOMPARE(row.cells.size(), size_t(1));
        const ui::Cell &c = row.cells.front();
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE((QStringList{c.text, c.trailing, c.secondary, c.third}), shown);
        QCOMPARE(row.actions.size(), size_t(1));
        QCOMPARE(row.actions.front().label, "Revoke");
    }

    void notAvailableWithRetry()
    {
        f->server.on("GET", "/api-tokens/", Scripted::json(404, {{"detail", "Not Found"}}));
        f->signIn();
        open();
        QTRY_COMPARE(f->text("stateErrorText"), ui::kNotAvailableText);
        // Registering the same method and path again replaces the 404, so the click on retry meets
        // a list.
        f->server.on("GET", "/api-tokens/", Scripted::json(Json::array({token("t1")})));
        QTest::mouseClick(f->find("stateRetry"), Qt::LeftButton);
        QTRY_COMPARE(list()->model()->rowCount(), 1);
        // Two requests in total: the first load and the one click. A screen that retried by itself
        // after the 404 would show up here as more.
        QCOMPARE(f->screenRequests(), (QList<QByteArray>{"GET /api/v1/api-tokens/", "GET /api/v1/api-tokens/"}));
    }

    void revoke()
    {
        // The list comes wrapped in "data" here and as a bare array in the other tests; both forms
        // have to load.
        f->server.on("GET", "/api-tokens/",
                     Scripted::json({{"data", Json::array({token("t1"), Json{{"name", "No id"}}})}}));
        // The 150 ms hold the answer back long enough for the busy row to be seen below. With an
        // immediate answer that state could be over before it is looked at.
        f->server.on("DELETE", "/api-tokens/t1", Scripted::json({{"detail", "Token revoked"}}).after(150));
        f->signIn();
        open();
        QTRY_COMPARE(list()->model()->rowCount(), 2);
        // Without an id nothing names the token: no question, no request.
        clickAction(list(), 1, 0);
        // Gives a question that opens late the time to appear, since its absence proves nothing
        // directly after the click.
        QTest::qWait(50);
        QVERIFY(!f->screen()->findChild<ui::ConfirmDialog *>());
        clickAction(list(), 0, 0);
        QString title, message;
        QVERIFY(f->answerConfirmation(true, &title, &message));
        QCOMPARE(title, "Revoke token");
        QCOMPARE(message, "Revoke the API token \"Token t1\"? Any client using it will stop working.");
        QTRY_VERIFY(list()->busyRows()->contains("t1"));
        QTRY_COMPARE(f->snack(), "Token revoked.");
        // A successful revoke reads the list again instead of taking the row out locally. The fake
        // server still lists t1 afterwards, so the end shows in the busy mark and not in the row
        // count.
        QTRY_COMPARE(f->screenRequests(), (QList<QByteArray>{"GET /api/v1/api-tokens/", "DELETE /api/v1/api-tokens/t1",
                                                           "GET /api/v1/api-tokens/"}));
        // The row stays busy until the list read again is in: the request
        // reaching the server is not yet its answer handled.
        QTRY_VERIFY(!list()->busyRows()->contains("t1"));
    }

    // The second serveAccount replaces the organisations from init() with an empty list. A token
    // is created for an organisation, so the click must end in the message and not in a dialog.
    void newTokenWithoutOrganisation()
    {
        f->serveAccount({}, Json::array());
        f->server.on("GET", "/api-tokens/", Scripted::json(Json::array()));
        f->signIn();
        open();
        QTRY_COMPARE(f->text("stateEmpty"), "No API tokens");
        QTest::mouseClick(f->find("newTokenButton"), Qt::LeftButton);
        QTRY_COMPARE(f->snack(), ui::kNoOrganisationText);
        QVERIFY(!f->screen()->findChild<CreateTokenDialog *>());
        // The one request is the list load.
        QCOMPARE(f->screenRequests().size(), 1);
    }

    // Checks in order; the first failure alone shows and nothing is sent.
    void dialogChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("error"); // empty: sent
        QTest::addColumn<QString>("sent");  // the name sent
        const QString name = "Name is required (1\u2013100 characters).";
        const QString days = "Expiry must be between 1 and 3650 days.";
        QTest::newRow("blank name") << "   " << "90" << name << "";
        // Both fields are wrong here, which fixes the order of the checks: the name comes first.
        QTest::newRow("both wrong: the name") << "" << "0" << name << "";
        // 103 units are typed, 2 + 100 + 1. The limit applies after trimming, so the name passes
        // and goes out without the blanks.
        QTest::newRow("100 units after trimming") << "  " + QString(100, 'n') + " " << "90" << "" << QString(100, 'n');
        QTest::newRow("101 units") << QString(101, 'n') << "90" << name << "";
        // This emoji lies outside the basic plane and takes two UTF-16 units, so 50 of them make
        // exactly 100. The limit counts units of the QString and not visible characters.
        QTest::newRow("50 emoji are 100 units") << QString("\U0001F511").repeated(50) << "90" << ""
                                                << QString("\U0001F511").repeated(50);
        QTest::newRow("51 emoji are 102 units") << QString("\U0001F511").repeated(51) << "90" << name << "";
        QTest::newRow("0 days") << "CI" << "0" << days << "";
        QTest::newRow("3651 days") << "CI" << "3651" << days << "";
        QTest::newRow("-5 days") << "CI" << "-5" << days << "";
        QTest::newRow("abc days") << "CI" << "abc" << days << "";
        // The days are read as decimal digits; the 0x form must not pass as 16.
        QTest::newRow("hexadecimal days") << "CI" << "0x10" << days << "";
        QTest::newRow("3650 days") << "CI" << "3650" << "" << "CI";
        QTest::newRow("7 with blanks") << "CI" << " 7 " << "" << "CI";
        // Every Unicode blank at the ends goes, for the check and the name
        // sent alike; one inside stays.
        for (const char16_t blank : {u'\u00a0', u'\u2007', u'\u3000'}) {
            const QString b(QChar{blank});
            // addRow formats like printf, and %X expects an unsigned int, hence the cast of the
            // char16_t.
            QTest::addRow("U+%04X alone is blank", unsigned(blank)) << b + b << "90" << name << "";
            QTest::addRow("U+%04X at the ends", unsigned(blank)) << b + "CI" + b + "bot" + b << "90" << ""
                                                                   << "CI" + b + "bot";
            // 102 units are entered and 100 remain, so the length check must use the same trimmed
            // text as the request.
            QTest::addRow("U+%04X: 100 units inside them", unsigned(blank))
                << b + QString(100, 'n') + b << "90" << "" << QString(100, 'n');
        }
    }
    // Runs one of two paths: with no expected error it waits for the POST and compares the name in
    // it; otherwise it checks the message, that nothing was sent, and that a cancel leaves the
    // list alone.
    void dialogChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, days);
        QFETCH(QString, error);
        QFETCH(QString, sent);
        f->server.on("GET", "/api-tokens/", Scripted::json(Json::array()));
        f->server.on("POST", "/api-tokens/", Scripted::json(201, {{"id", "n"}}));
        f->signIn();
        open();
        CreateTokenDialog *dialog = openCreate();
        QVERIFY(dialog);
        // The dialog puts the focus on the name itself; waiting for that also makes sure it is
        // ready before keys are sent.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->control("name"));
        QCOMPARE(field(dialog, "expires_in_days")->text(), "90");
        retype(field(dialog, "name"), name);
        retype(field(dialog, "expires_in_days"), days);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        if (error.isEmpty()) {
            QTRY_COMPARE(countLines(f->screenRequests(), "POST /api/v1/api-tokens/"), 1);
            for (const RecordedRequest &r : f->server.requests())
                if (r.method == "POST")
                    QCOMPARE(jsonString(r.json()["name"]), sent);
            return;
        }
        // Compared without waiting, as the checks run within the click and need no answer from the
        // server.
        QCOMPARE(dialog->error(), error);
        // Leaves time for a request sent by mistake to reach the fake server; counting at once
        // could miss it.
        QTest::qWait(30);
        QCOMPARE(countLines(f->screenRequests(), "POST"), 0);
        QCOMPARE(field(dialog, "name")->text(), name); // kept as entered
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // findChild sees hidden widgets too, so this waits until the dialog is deleted and not
        // merely closed.
        QTRY_VERIFY(!f->screen()->findChild<CreateTokenDialog *>());
        QTest::qWait(30);
        QCOMPARE(f->screenRequests().size(), 1); // a cancel reloads nothing
    }

    // The bytes of the create and what follows: the secret shows once, in a
    // display that neither Escape nor a click outside ends, and the list
    // then shows only its prefix.
    void createShowsTheTokenOnce()
    {
        f->server.on("GET", "/api-tokens/", Scripted::json(Json::array()));
        // The 200 ms keep the request running while the busy state of the dialog is checked below.
        f->server.on("POST", "/api-tokens/",
                     Scripted::json(201, {{"id", "n1"}, {"token", "ruvo_pat_SECRET123"}, {"token_prefix", "ruvo_pat_SEC"}})
                         .after(200));
        f->signIn();
        ApiTokensScreen *screen = open();
        CreateTokenDialog *dialog = openCreate();
        QVERIFY(dialog);
        retype(field(dialog, "name"), " CI pipeline ");
        // An expiry of blanks alone is valid and means no expiry: the body below carries null for
        // it, not 0 and not the preset 90.
        retype(field(dialog, "expires_in_days"), "  ");
        QTest::mouseClick(dialog->findChild<QWidget *>("addScope"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>("addScope"), Qt::LeftButton);
        // The dialog starts with one scope row and the two clicks add two more. The drop-downs are
        // collected after all three exist, because the indexes below address them by row.
        QTRY_COMPARE(dialog->findChildren<ui::Dropdown *>("scopePermission").size(), 3);
        auto types = dialog->findChildren<ui::Dropdown *>("scopeType");
        auto perms = dialog->findChildren<ui::Dropdown *>("scopePermission");
        // Row 0 stays untouched and so shows the defaults in the body, "tag" with 1. Row 2 keeps
        // its type and changes the permission alone, which sends "tag" a second time; the two
        // entries are not merged.
        choose(types[1], "reader");
        choose(perms[1], "Read-Write");
        choose(perms[2], "Full");
        grabToPng(dialog, "token-dialog-dark");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(dialog->busy());
        // Nothing closes it while the request runs; its fields stay usable.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QVERIFY(field(dialog, "name")->isEnabled());
        QVERIFY(dialog->findChild<QWidget *>("addScope")->isEnabled());
        QVERIFY(!dialog->cancelButton()->isEnabled());

        auto *display = waitFor<QDialog>("tokenDialog");
        QVERIFY(display);
        QCOMPARE(f->server.requests().last(1).isEmpty(), false);
        // The POST is still the newest request while the secret is on display, since the reload
        // waits for "Close".
        const RecordedRequest post = f->server.requests()[f->server.requests().size() - 1];
        QCOMPARE(post.line(), "POST /api/v1/api-tokens/");
        // Compared as bytes, so the order of the keys, the absence of spaces and numbers without
        // quotes are all part of what is checked.
        QCOMPARE(post.body, QByteArray(R"({"name":"CI pipeline","organisation_id":"o1","expires_in_days":null,)"
                                       R"("scopes":[{"resource_type":"tag","permission":1},)"
                                       R"({"resource_type":"reader","permission":7},)"
                                       R"({"resource_type":"tag","permission":15}]})"));
        QCOMPARE(display->findChild<ui::TextView *>("tokenText")->text(), "ruvo_pat_SECRET123");
        QTest::keyClick(display, Qt::Key_Escape);
        auto *aui = qobject_cast<ui::AppDialog *>(display);
        QVERIFY(aui && aui->scrim());
        // The point near the corner of the scrim stands for a click beside the dialog.
        QTest::mouseClick(aui->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(30);
        QVERIFY(display->isVisible());
        QCOMPARE(countLines(f->screenRequests(), "GET"), 1); // no reload while it shows
        QTest::mouseClick(display->findChild<QWidget *>("tokenCopy"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), "ruvo_pat_SECRET123");
        QTRY_COMPARE(f->snack(), "Token copied to clipboard.");
        QVERIFY(display->isVisible());
        grabToPng(display, "token-display-dark");
        QTest::mouseClick(display->findChild<QWidget *>("tokenClose"), Qt::LeftButton);
        // "Close" is what triggers the second load of the list.
        QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/api-tokens/"), 2);
        // Nothing of the screen holds the secret any more.
        QGuiApplication::clipboard()->clear();
        // findChildren returns hidden labels as well, so a secret kept in one that is out of sight
        // would be found too.
        for (QLabel *l : screen->findChildren<QLabel *>())
            QVERIFY(!l->text().contains("SECRET"));
    }

    // The once-only display shows a long token whole: its lines hold the
    // whole advance of the text, none is hidden, and "Copy" copies exactly
    // what was issued.
    void aLongTokenShowsWhole_data()
    {
        // The lengths add up as 9 + 10 * 4 + 3 = 52 and 9 + 6 * 8 + 7 = 64. The hyphens inside are
        // places where a text layout may break a line, which makes the lines uneven.
        QTest::addColumn<QString>("secret");
        QTest::newRow("52 characters") << "ruvo_pat_" + QString("Ab3-").repeated(10) + "x9Y";
        QTest::newRow("64 characters") << "ruvo_pat_" + QString("k7P-Q2w_").repeated(6) + "Zr8-Lm3";
    }
    void aLongTokenShowsWhole()
    {
        QFETCH(QString, secret);
        QVERIFY(secret.size() == 52 || secret.size() == 64);
        f->server.on("GET", "/api-tokens/", Scripted::json(Json::array()));
        f->server.on("POST", "/api-tokens/", Scripted::json(201, {{"id", "n1"}, {"token", secret.toStdString()}}));
        f->signIn();
        open();
        CreateTokenDialog *dialog = openCreate();
        QVERIFY(dialog);
        retype(field(dialog, "name"), "CI");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        auto *display = waitFor<QDialog>("tokenDialog");
        QVERIFY(display);
        // Layout requests are posted and not handled at once. Delivering them here settles the
        // sizes before the geometry is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *box = display->findChild<ui::TextView *>("tokenText");
        QCOMPARE(box->text(), secret);
        QTextEdit *editor = box->editor();
        QCOMPARE(editor->toPlainText(), secret); // selectable as one text, nothing cut or broken into
        const QFontMetrics fm(editor->font());
        const int lines = box->shownLines();
        // The lines together must offer at least the width of the text: three lines of 200 px hold
        // no more than 600 px. This alone doesn't prove a fit, as a line may end early at a break,
        // so the lines are also measured one by one below.
        QVERIFY2(lines * editor->viewport()->width() >= fm.horizontalAdvance(secret),
                 qPrintable(QStringLiteral("%1 lines of %2 px for %3 px").arg(lines).arg(editor->viewport()->width())
                                .arg(fm.horizontalAdvance(secret))));
        QVERIFY2(editor->viewport()->height() >= lines * fm.lineSpacing(),
                 qPrintable(QStringLiteral("%1 px for %2 lines").arg(editor->viewport()->height()).arg(lines)));
        // A maximum of 0 means there is nothing to scroll to, so no line is hidden below the edge.
        QCOMPARE(editor->verticalScrollBar()->maximum(), 0);
        QVERIFY(!editor->horizontalScrollBar()->isVisible());
        // Each line of the token as the editor laid it out fits the width.
        const QTextBlock block = editor->document()->firstBlock();
        // The token is a single paragraph, so the lines of its first block are all its lines, and
        // their number has to agree with what the box reports.
        QCOMPARE(block.layout()->lineCount(), lines);
        for (int i = 0; i < block.layout()->lineCount(); ++i)
            QVERIFY(block.layout()->lineAt(i).naturalTextWidth() <= editor->viewport()->width());
        // The box lies inside the dialog.
        QVERIFY(display->rect().contains(QRect(box->mapTo(display, QPoint(0, 0)), box->size())));
        grabToPng(display, "token-display-" + QString::number(secret.size()));
        QTest::mouseClick(display->findChild<QWidget *>("tokenCopy"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), secret);
        QTest::mouseClick(display->findChild<QWidget *>("tokenClose"), Qt::LeftButton);
        QTRY_VERIFY(!f->screen()->findChild<QDialog *>("tokenDialog"));
        // The clipboard belongs to the application and outlives the fixture; left filled, it could
        // make a later copy check pass on an old value.
        QGuiApplication::clipboard()->clear();
    }

    // The server reports success but sends no "token". There is nothing to display, yet the token
    // exists, so the list must be read again without waiting for a "Close".
    void aReplyWithoutTokenStillReloads()
    {
        f->server.on("GET", "/api-tokens/", Scripted::json(Json::array()));
        f->server.on("POST", "/api-tokens/", Scripted::json(201, {{"id", "n1"}}));
        f->signIn();
        open();
        CreateTokenDialog *dialog = openCreate();
        QVERIFY(dialog);
        retype(field(dialog, "name"), "CI");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(countLines(f->screenRequests(), "GET /api/v1/api-tokens/"), 2);
        QVERIFY(!f->screen()->findChild<QDialog *>("tokenDialog"));
        // The newest request is the reload and not the POST, so the expiry isn't found in it; the
        // loop below looks through all requests for it.
        QCOMPARE(f->server.requests().back().body.contains("\"expires_in_days\":90"), false);
        const QList<RecordedRequest> all = f->server.requests();
        bool sent90 = false;
        // The comma after 90 is part of the pattern, so 900 would not match, and neither would the
        // number in quotes.
        for (const RecordedRequest &r : all)
            sent90 = sent90 || (r.method == "POST" && r.body.contains("\"expires_in_days\":90,"));
        QVERIFY(sent90);
    }

    // At least one scope row has to remain: the button is disabled with one row, enabled on both
    // with two, and disabled again once one is removed.
    void removeButtonNeedsTwoRows()
    {
        f->server.on("GET", "/api-tokens/", Scripted::json(Json::array()));
        f->server.on("POST", "/api-tokens/", Scripted::json(403, {{"detail", "Forbidden"}}));
        f->signIn();
        open();
        CreateTokenDialog *dialog = openCreate();
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QWidget *>("removeScope")->isEnabled());
        QTest::mouseClick(dialog->findChild<QWidget *>("addScope"), Qt::LeftButton);
        QTRY_COMPARE(dialog->findChildren<QWidget *>("removeScope").size(), 2);
        for (QWidget *r : dialog->findChildren<QWidget *>("removeScope"))
            QVERIFY(r->isEnabled());
        QTest::mouseClick(dialog->findChildren<QWidget *>("removeScope").first(), Qt::LeftButton);
        // The list of scopes and the widgets are waited for separately, as a removed row may stay
        // a child of the dialog until it is deleted.
        QTRY_COMPARE(dialog->scopes().size(), size_t(1));
        QTRY_COMPARE(dialog->findChildren<QWidget *>("removeScope").size(), 1);
        QVERIFY(!dialog->findChild<QWidget *>("removeScope")->isEnabled());
        // A refusal keeps the dialog, its entries and both buttons.
        retype(field(dialog, "name"), "CI");
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The 403 comes up as the general permission text and not as the "Forbidden" of the reply.
        QTRY_COMPARE(dialog->error(), ui::kPermissionText);
        QVERIFY(dialog->cancelButton()->isEnabled());
        QVERIFY(dialog->submitButton()->isEnabled());
        QCOMPARE(field(dialog, "name")->text(), "CI");
    }
};

// Builds a main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(ApiTokensScreenTest)
#include "tst_api_tokens_screen.moc"
