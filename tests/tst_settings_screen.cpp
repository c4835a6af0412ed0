// The account settings page driven as a user would, against the fake server
// over real HTTP: the account and connection rows, the two-step verification
// card's views from each status reply, set-up, enable and disable with every
// outcome, the copies, the recovery codes surviving a failed reload and a
// theme switch, sign-out, and pictures in both themes.

#include "api/http.h"
#include "platform/qr_painter.h"
#include "screens/account/settings_screen.h"
#include "screens/account/two_sv_card.h"
#include "state/app_state.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/confirm_dialog.h"
#include "widgets/snack.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

using View = TwoStepVerificationSection::View;

namespace ruvo {
// Qt Test looks for a toString overload by argument-dependent lookup when a QCOMPARE on a View
// fails, so this must sit in the namespace of the card's class, not in the anonymous one below. Qt
// Test frees the result with delete[], hence the qstrdup copy rather than a pointer to the
// literal.
char *toString(View v)
{
    // Indexed by the enumerator's integer value, so the names must keep the order of the enum, and
    // a new view needs its entry at the same position.
    static const char *names[] = {"loading", "error", "recoveryCodes", "enabled", "invitation", "enrollment"};
    return qstrdup(names[int(v)]);
}
} // namespace ruvo

namespace {

// The text expected for a 403 from any of the card's routes. The rows send details such as
// "Forbidden", "x" or "Bad" with it, and none of those may reach the user.
const QString kPermission = QStringLiteral(
    "You don't have permission for this action on this server (demo visitors are read-only).");
// Carries the same secret as the scripted set-up replies. The tests compare it whole with the text
// held by the QR view.
const QString kUri = QStringLiteral("otpauth://totp/RUVO:ann@example.com?secret=JBFHX9CSUMMI2IFV&issuer=RUVO");

// Matches the whole request line, method and full path, as in "POST /api/v1/2sv/enable". Routes
// are scripted without the "/api/v1" prefix but logged with it, so a line passed here without the
// prefix counts 0.
int countOf(const FakeServer &server, const QByteArray &line)
{
    // The comparison yields a bool, which adds 1 for a match and 0 otherwise.
    int n = 0;
    for (const auto &l : server.lines())
        n += l == line;
    return n;
}

// A scripted answer from a table row: a status and body, -1 a time-out,
// -2 a dropped connection.
Scripted answer(int status, const QByteArray &body)
{
    // The reply comes after 3000 ms while the rows that use it cut the client's limit to 300 ms,
    // so the client gives up long before there is anything to read.
    if (status == -1)
        return Scripted::json({}).after(3000);
    if (status == -2)
        return Scripted::closeConnection();
    // Sent as raw bytes so that a row can give an empty body or a JSON array as well as an object.
    return Scripted::raw(status, body, "application/json");
}

} // namespace

// Each row gets its own fixture from init(). A typical test scripts the replies, signs in, opens
// the page, acts through widgets found by object name, and then checks both what is shown and what
// the server received. The helpers that use Qt Test macros return void, because a failing macro
// leaves the function with a bare return.
class SettingsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    // Set by open(), so card() and screen() may only be used after it. pictures() opens the page
    // twice, and the pointer then refers to the second one.
    SettingsScreen *_page = nullptr;

    void serveAccount(const Json &user = {}) { f->serveAccount(user); }
    // A session signed in with token "tok" (or signed out without one).
    void startSession(bool signedIn = true)
    {
        // The state is compared straight after the call, so signing in or out has to be complete
        // when the fixture returns.
        f->signIn(signedIn);
        QCOMPARE(f->state()->status(), signedIn ? AuthStatus::signedIn : AuthStatus::signedOut);
    }
    void open() { _page = f->show(new SettingsScreen, QSize(1100, 1000)); }
    SettingsScreen *screen() const { return _page; }

    // Signed in, the status answered with `status`, the card settled.
    void openWithStatus(const Json &status)
    {
        // The replies are scripted before the page opens because the card asks for its status as
        // soon as it is shown.
        serveAccount();
        f->server.on("GET", "/2sv/status", Scripted::json(status));
        startSession();
        open();
        // Accepts whichever view follows loading, so the same helper serves enabled and disabled
        // accounts. Once it passes, the opening request has been answered and a test can take a
        // request count as its baseline.
        QTRY_VERIFY(card()->view() != View::loading);
    }

    TwoStepVerificationSection *card() { return _page->twoStepVerification(); }
    // Looks a widget up by object name. Give T when the test needs members of the concrete type,
    // such as isBusy() of ui::Button; plain clicks and visibility checks work with the QWidget
    // default.
    template <typename T = QWidget> T *w(const char *name) { return f->find<T>(QString::fromLatin1(name)); }
    QString text(const char *name) { return f->text(QString::fromLatin1(name)); }
    QString snack() { return f->snack(); }
    // Reads the codes from the labels inside the container, one label per code in child order. Any
    // other label placed in that container would show up as an extra code, and the container has
    // to exist even when the reply held no codes.
    QStringList codeLines()
    {
        QStringList out;
        for (auto *l : w("recoveryCodeLines")->findChildren<QLabel *>())
            out.append(l->text());
        return out;
    }

    // Goes through the real set-up button rather than forcing the view, so on return the card
    // holds the secret and URI from the scripted reply and the code field is ready for typing.
    void openEnrollment()
    {
        openWithStatus({{"enabled", false}});
        f->server.on("POST", "/2sv/setup", Scripted::json({{"secret", "JBFHX9CSUMMI2IFV"}, {"otpauth_uri", kUri}}));
        QTest::mouseClick(w("setupButton"), Qt::LeftButton);
        QTRY_COMPARE(card()->view(), View::enrollment);
    }

    // Answers the confirmation that the card opens.
    void answerConfirmation(bool yes) { QVERIFY(f->answerConfirmation(yes)); }

private Q_SLOTS:
    // Qt Test calls this before every data row, not just once per test function, so scripted
    // replies and the request log do not carry over between rows.
    void init() { f = std::make_unique<ScreenFixture>(); }
    void cleanup()
    {
        // The fixture goes first, then the pointer to the page it was showing is cleared so that
        // it does not dangle into the next row.
        f.reset();
        _page = nullptr;
    }

    // ---- account and connection ----

    void accountRows_data()
    {
        QTest::addColumn<Json>("user");
        QTest::addColumn<QStringList>("rows"); // name, email, role, status
        QTest::newRow("superuser") << Json{{"id", "u1"}, {"email", "ann@example.com"}, {"full_name", "Ann Lee"},
                                           {"is_superuser", true}, {"is_active", true}}
                                   << QStringList{"Ann Lee", "ann@example.com", "Superuser", "Active"};
        // A name of only spaces counts as missing and the email takes its place, which is why the
        // address is expected twice.
        QTest::newRow("blank name, inactive member")
            << Json{{"id", "u2"}, {"email", "bob@example.com"}, {"full_name", "  "}, {"is_superuser", false},
                    {"is_active", false}}
            << QStringList{"bob@example.com", "bob@example.com", "Member", "Inactive"};
    }
    void accountRows()
    {
        QFETCH(Json, user);
        QFETCH(QStringList, rows);
        serveAccount(user);
        f->server.on("GET", "/2sv/status", Scripted::json({{"enabled", false}}));
        startSession();
        open();
        // Compared without waiting: the rows have to be filled from the session while the page
        // opens, not by a later request.
        QCOMPARE((QStringList{text("nameValue"), text("emailValue"), text("roleValue"), text("statusValue")}), rows);
        QCOMPARE(text("serverValue"), f->server.baseUrl());
        QCOMPARE(text("organisationValue"), QStringLiteral("Acme"));
        QCOMPARE(text("organisationCountValue"), QStringLiteral("2"));
        // The rows follow the session: another organisation selected.
        runSync(f->state()->selectOrganisation(f->state()->organisations().at(1)));
        // The page is not reopened in between, so the label must have followed the change in the
        // state.
        QCOMPARE(text("organisationValue"), QStringLiteral("Beta"));
    }

    void noUser()
    {
        f->server.on("GET", "/2sv/status", Scripted::json(401, {{"detail", "Not authenticated"}}));
        startSession(false);
        open();
        // Without a user, name and email show a dash, while role and status fall to the same words
        // as for false flags: "Member" and "Inactive".
        QCOMPARE((QStringList{text("nameValue"), text("emailValue"), text("roleValue"), text("statusValue")}),
                 (QStringList{"\u2014", "\u2014", "Member", "Inactive"}));
        QCOMPARE(text("organisationValue"), QStringLiteral("\u2014"));
        QCOMPARE(text("organisationCountValue"), QStringLiteral("0"));
    }

    void signOut()
    {
        openWithStatus({{"enabled", false}});
        // Taken after the status load has settled, so a late opening request cannot change the
        // count compared below.
        const int before = f->server.requests().size();
        QTest::mouseClick(w("signOutButton"), Qt::LeftButton);
        QTRY_COMPARE(f->state()->status(), AuthStatus::signedOut);
        // Signing out must also drop the stored token, not just change the status in memory.
        QCOMPARE(f->credentials().peek(QStringLiteral("access_token")), std::nullopt);
        QCOMPARE(f->server.requests().size(), before); // the server is not told
    }

    // ---- the status load ----

    void statusViews_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<View>("view");
        // "*" stands for any non-empty error, used where the exact wording is not fixed.
        // Invitation rows leave it empty and it is not checked for them.
        QTest::addColumn<QString>("shown"); // the count line or the error text
        QTest::newRow("enabled, 7 left") << 200 << QByteArray(R"({"enabled":true,"recovery_codes_remaining":7})")
                                         << View::enabled << "7 recovery codes remaining";
        QTest::newRow("enabled, 1 left") << 200 << QByteArray(R"({"enabled":true,"recovery_codes_remaining":1})")
                                         << View::enabled << "1 recovery codes remaining";
        // A missing count reads as 0 and does not turn the reply into an error.
        QTest::newRow("enabled, count absent") << 200 << QByteArray(R"({"enabled":true})") << View::enabled
                                               << "0 recovery codes remaining";
        // Only the JSON boolean true means enabled. The text "true", the number 1 and a missing
        // key all lead to the invitation.
        QTest::newRow("enabled as text") << 200 << QByteArray(R"({"enabled":"true"})") << View::invitation << "";
        QTest::newRow("enabled as 1") << 200 << QByteArray(R"({"enabled":1})") << View::invitation << "";
        QTest::newRow("no enabled key") << 200 << QByteArray("{}") << View::invitation << "";
        QTest::newRow("false") << 200 << QByteArray(R"({"enabled":false})") << View::invitation << "";
        QTest::newRow("403") << 403 << QByteArray(R"({"detail":"Forbidden"})") << View::error << kPermission;
        // Unlike a 403, a 401 on this route shows the server's own detail.
        QTest::newRow("401: message") << 401 << QByteArray(R"({"detail":"Not authenticated"})") << View::error
                                      << "Not authenticated";
        // With no detail to show, the message is built from the status code.
        QTest::newRow("500 without detail") << 500 << QByteArray() << View::error << "Request failed (500)";
        // Valid JSON with status 200 is still an error when it is not an object.
        QTest::newRow("array") << 200 << QByteArray("[]") << View::error << "*";
        QTest::newRow("time-out") << -1 << QByteArray() << View::error << "The server did not answer in time";
        QTest::newRow("dropped") << -2 << QByteArray() << View::error << "*";
    }
    void statusViews()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(View, view);
        QFETCH(QString, shown);
        serveAccount();
        f->server.on("GET", "/2sv/status", answer(status, body));
        startSession();
        if (status == -1) // only the time-out row waits for the short limit; the others must not race it
            http::timeouts().standardMs = 300;
        open();
        // Checked before any waiting, so the card must start in its loading view rather than
        // switch to it later.
        QCOMPARE(card()->view(), View::loading);
        // Allows 3000 ms, which leaves ample room for the 300 ms limit of the time-out row.
        QTRY_VERIFY_WITH_TIMEOUT(card()->view() != View::loading, 3000);
        QCOMPARE(card()->view(), view);
        // Relies on the status request being the last one sent, so a page that asks for something
        // else afterwards would break this check.
        const auto sent = f->server.requests().last();
        QCOMPARE(sent.line(), QByteArray("GET /api/v1/2sv/status"));
        // "tok" is the token that startSession() signs in with.
        QCOMPARE(sent.header("authorization"), std::optional<QByteArray>("Bearer tok"));

        if (view == View::enabled) {
            QVERIFY(w("twoSvEnabled")->isVisible());
            QCOMPARE(text("codesRemaining"), shown);
        } else if (view == View::invitation) {
            QVERIFY(w("twoSvInvitation")->isVisible());
            QVERIFY(!w("twoSvEnabled")->isVisible());
        } else {
            // Reached by the error rows alone, since the two other expected views are handled
            // above.
            const QString error = w<QLabel>("stateErrorText")->text();
            if (shown == u"*")
                QVERIFY(!error.isEmpty());
            else
                QCOMPARE(error, shown);
            // "Retry" loads again.
            f->server.on("GET", "/2sv/status", Scripted::json({{"enabled", true}}));
            // The route was scripted anew just before, so the retry gets the enabled reply
            // whatever failure the row began with.
            QTest::mouseClick(w("stateRetry"), Qt::LeftButton);
            QTRY_COMPARE(card()->view(), View::enabled);
        }
    }

    // ---- set-up ----

    void setup_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("snack"); // "" for success
        // The raw literal stops inside the open quote of otpauth_uri; the URI and the closing
        // quote and brace are then appended. This works unescaped because kUri has no quotes or
        // backslashes.
        QTest::newRow("success") << 200
                                 << QByteArray(R"({"secret":"JBSWY3DPEHPK3PXP","otpauth_uri":")") + kUri.toUtf8() + "\"}"
                                 << "";
        QTest::newRow("400: message") << 400 << QByteArray(R"({"detail":"Already enabled"})") << "Already enabled";
        QTest::newRow("403") << 403 << QByteArray(R"({"detail":"x"})") << kPermission;
        QTest::newRow("500 without detail") << 500 << QByteArray() << "Request failed (500)";
        QTest::newRow("time-out") << -1 << QByteArray() << "The server did not answer in time";
    }
    void setup()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, snack);
        openWithStatus({{"enabled", false}});
        // Shortened after openWithStatus(), so the opening load still runs under the normal limit.
        if (status == -1) // only the time-out row waits for the short limit; the others must not race it
            http::timeouts().standardMs = 300;
        f->server.on("POST", "/2sv/setup", answer(status, body));
        QTest::mouseClick(w("setupButton"), Qt::LeftButton);
        // Read right after the click, so the button has to turn busy within the click handler
        // itself.
        QVERIFY(w<ui::Button>("setupButton")->isBusy());
        // The end of the busy state marks the end of the request for success and failure alike,
        // which lets one wait serve every row.
        QTRY_VERIFY_WITH_TIMEOUT(!w<ui::Button>("setupButton")->isBusy(), 3000);

        const auto sent = f->server.requests().last();
        QCOMPARE(sent.line(), QByteArray("POST /api/v1/2sv/setup"));
        // A request without arguments still has a JSON body, the literal null, and the matching
        // content type.
        QCOMPARE(sent.body, QByteArray("null"));
        QCOMPARE(sent.header("content-type"), std::optional<QByteArray>("application/json"));
        if (snack.isEmpty()) {
            QCOMPARE(card()->view(), View::enrollment);
            QCOMPARE(w<QrCodeView>("qrCode")->text(), kUri);
            QVERIFY(!w<QrCodeView>("qrCode")->matrix().isNull());
            QCOMPARE(text("secretText"), QStringLiteral("JBFHX9CSUMMI2IFV"));
            QVERIFY(w<QLineEdit>("enableCodeField")->text().isEmpty());
        } else {
            QCOMPARE(card()->view(), View::invitation);
            // The fetched column named snack hides the member function, hence this->.
            QCOMPARE(this->snack(), snack);
            // A failed set-up must leave the button usable for another try.
            QVERIFY(w<QAbstractButton>("setupButton")->isEnabled());
        }
    }

    void setupReplyWithoutKeys()
    {
        openWithStatus({{"enabled", false}});
        // The secret is a number and the URI is missing. A 200 reply still opens the enrolment
        // view with whatever can be shown.
        f->server.on("POST", "/2sv/setup", Scripted::json({{"secret", 12345}}));
        QTest::mouseClick(w("setupButton"), Qt::LeftButton);
        QTRY_COMPARE(card()->view(), View::enrollment);
        QCOMPARE(text("secretText"), QStringLiteral("12345")); // a number in decimal
        QVERIFY(w<QrCodeView>("qrCode")->matrix().isNull());   // no URI: the tile without a code
    }

    // ---- enable ----

    void enable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("snack"); // "" for success
        QTest::addColumn<QStringList>("codes");
        // The third code is a JSON number and is expected as its decimal text, next to the two
        // strings.
        QTest::newRow("success") << 200 << QByteArray(R"({"recovery_codes":["aaaa-1111","bbbb-2222",33334444]})")
                                 << "" << QStringList{"aaaa-1111", "bbbb-2222", "33334444"};
        // A reply without codes still counts as enabled: the codes view opens with an empty list.
        QTest::newRow("success without codes") << 200 << QByteArray("{}") << "" << QStringList{};
        // For 400 and 401 a fixed text replaces the server's "Bad code". The 409 row below shows
        // that other statuses keep the server's detail.
        QTest::newRow("400") << 400 << QByteArray(R"({"detail":"Bad code"})") << "Invalid verification code"
                             << QStringList{};
        QTest::newRow("401") << 401 << QByteArray(R"({"detail":"Bad code"})") << "Invalid verification code"
                             << QStringList{};
        QTest::newRow("403") << 403 << QByteArray(R"({"detail":"x"})") << kPermission << QStringList{};
        QTest::newRow("409: message") << 409 << QByteArray(R"({"detail":"No enrolment started"})")
                                      << "No enrolment started" << QStringList{};
        QTest::newRow("time-out") << -1 << QByteArray() << "The server did not answer in time" << QStringList{};
    }
    void enable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, snack);
        QFETCH(QStringList, codes);
        openEnrollment();
        if (status == -1) // only the time-out row waits for the short limit; the others must not race it
            http::timeouts().standardMs = 300;
        f->server.on("POST", "/2sv/enable", answer(status, body));
        // Scripted before submitting, because a successful enable is followed by a status reload
        // that would otherwise get the old "not enabled" reply.
        f->server.on("GET", "/2sv/status", Scripted::json({{"enabled", true}, {"recovery_codes_remaining", 3}}));
        // The spaces make eight characters. The request must carry the trimmed "654321", while a
        // failure must leave the field exactly as typed, so the field may not cut its input at
        // six.
        QTest::keyClicks(w<QLineEdit>("enableCodeField"), QStringLiteral(" 654321 "));
        QTest::keyClick(w<QLineEdit>("enableCodeField"), Qt::Key_Return);
        QVERIFY(w<ui::Button>("enableButton")->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!w<ui::Button>("enableButton")->isBusy(), 3000);

        QCOMPARE(countOf(f->server, "POST /api/v1/2sv/enable"), 1);
        // Searches the whole log rather than taking the last request, since the status reload
        // comes after the enable on success.
        for (const auto &r : f->server.requests())
            if (r.line() == "POST /api/v1/2sv/enable")
                QCOMPARE(r.json(), Json({{"code", "654321"}}));
        if (snack.isEmpty()) {
            // The codes, and behind them the reloaded status.
            QTRY_COMPARE(f->server.lines().last(), QByteArray("GET /api/v1/2sv/status"));
            QCOMPARE(card()->view(), View::recoveryCodes);
            // A logged request does not mean that its reply has reached the card, so this gives
            // the reply time to arrive before the view is checked again.
            QTest::qWait(50);
            QCOMPARE(card()->view(), View::recoveryCodes); // also once the status says enabled
            QCOMPARE(codeLines(), codes);
            QVERIFY(w("copyAllButton")->isVisible());
            QTest::mouseClick(w("copyAllButton"), Qt::LeftButton);
            // One code per line without a trailing newline. In the row without codes the clipboard
            // ends up with empty text, and the confirmation is still shown.
            QCOMPARE(QGuiApplication::clipboard()->text(), codes.join(u'\n'));
            QCOMPARE(this->snack(), QStringLiteral("Recovery codes copied to clipboard."));
        } else {
            // After a failure the view, the typed code and the QR code all stay, so the user can
            // correct the code without starting a new enrolment.
            QCOMPARE(this->snack(), snack);
            QCOMPARE(card()->view(), View::enrollment);
            QCOMPARE(w<QLineEdit>("enableCodeField")->text(), QStringLiteral(" 654321 "));
            QCOMPARE(w<QrCodeView>("qrCode")->text(), kUri);
        }
    }

    void emptyEnableCodeAsksFirst()
    {
        openEnrollment();
        const int before = f->server.requests().size();
        // Two spaces trim to nothing, so this counts as an empty code.
        QTest::keyClicks(w<QLineEdit>("enableCodeField"), QStringLiteral("  "));
        QTest::mouseClick(w("enableButton"), Qt::LeftButton);
        QCOMPARE(snack(), QStringLiteral("Enter the 6-digit code from your authenticator app."));
        // Gives a request sent by mistake time to reach the server, as the unchanged count below
        // would prove little if read at once.
        QTest::qWait(100);
        QCOMPARE(f->server.requests().size(), before);
        QCOMPARE(card()->view(), View::enrollment);
    }

    void oneEnableAtATime()
    {
        openEnrollment();
        // The 500 ms delay keeps the first request pending while the second Return and the click
        // arrive; those two must be ignored.
        f->server.on("POST", "/2sv/enable", Scripted::json({{"recovery_codes", {"x"}}}).after(500));
        QTest::keyClicks(w<QLineEdit>("enableCodeField"), QStringLiteral("123456"));
        QTest::keyClick(w<QLineEdit>("enableCodeField"), Qt::Key_Return);
        QTest::keyClick(w<QLineEdit>("enableCodeField"), Qt::Key_Return);
        QTest::mouseClick(w("enableButton"), Qt::LeftButton);
        QTRY_COMPARE(card()->view(), View::recoveryCodes);
        QCOMPARE(countOf(f->server, "POST /api/v1/2sv/enable"), 1);
    }

    // One-time codes are never hidden: not by a reload that fails after the
    // enable, not by a theme or organisation switch.
    void codesStayShown()
    {
        openEnrollment();
        f->server.on("POST", "/2sv/enable", Scripted::json({{"recovery_codes", {"c1", "c2"}}}));
        // The enable succeeds but the reload that follows it fails, which on its own would put the
        // card in its error view.
        f->server.on("GET", "/2sv/status", Scripted::json(500, {{"detail", "Database down"}}));
        QTest::keyClicks(w<QLineEdit>("enableCodeField"), QStringLiteral("123456"));
        QTest::mouseClick(w("enableButton"), Qt::LeftButton);
        QTRY_COMPARE(f->server.lines().last(), QByteArray("GET /api/v1/2sv/status"));
        // Waits until the server has dealt with the reload, not merely logged it, before looking
        // at the card.
        QVERIFY(f->server.waitUntilHandled("GET /api/v1/2sv/status"));
        QCOMPARE(card()->view(), View::recoveryCodes);
        QVERIFY(w("recoveryCodesCard")->isVisible());
        QVERIFY(!w("twoSvState")->isVisible());

        // The pointer is compared after both switches: the card must be the same object, since a
        // rebuilt one would have lost codes that came only in the enable reply.
        TwoStepVerificationSection *before = card();
        runSync(f->state()->toggleTheme());
        QCOMPARE(ThemeController::instance().mode(), ThemeMode::light);
        runSync(f->state()->selectOrganisation(f->state()->organisations().at(1)));
        QCOMPARE(card(), before);
        QCOMPARE(card()->view(), View::recoveryCodes);
        QCOMPARE(codeLines(), (QStringList{"c1", "c2"}));
        // One request from opening the page and one after the enable make 2; a reload caused by
        // the theme or organisation switch would make it 3.
        QCOMPARE(countOf(f->server, "GET /api/v1/2sv/status"), 2); // no reload on a notification
    }

    // An open enrolment survives a theme switch too.
    void enrolmentSurvivesThemeSwitch()
    {
        openEnrollment();
        // A half-typed code shows that the field's content is kept, not just the view.
        QTest::keyClicks(w<QLineEdit>("enableCodeField"), QStringLiteral("12"));
        runSync(f->state()->toggleTheme());
        QCOMPARE(card()->view(), View::enrollment);
        QCOMPARE(w<QLineEdit>("enableCodeField")->text(), QStringLiteral("12"));
        QCOMPARE(w<QrCodeView>("qrCode")->text(), kUri);
    }

    void copySecret()
    {
        openEnrollment();
        QTest::mouseClick(w("copySecretButton"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("JBFHX9CSUMMI2IFV"));
        QCOMPARE(snack(), QStringLiteral("Secret copied to clipboard."));
        QCOMPARE(w("copySecretButton")->toolTip(), QStringLiteral("Copy secret"));
    }

    // ---- disable ----

    void disable_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("snack");
        QTest::newRow("success") << " 123456 " << 200 << QByteArray("{}") << "Two-step verification disabled.";
        // Disabling is possible without a code: blanks are sent as null, and an empty 200 body
        // counts as success.
        QTest::newRow("empty code: null") << "  " << 200 << QByteArray() << "Two-step verification disabled.";
        QTest::newRow("400") << "111111" << 400 << QByteArray(R"({"detail":"Bad"})") << "Invalid verification code";
        QTest::newRow("401") << "111111" << 401 << QByteArray(R"({"detail":"Bad"})") << "Invalid verification code";
        QTest::newRow("403") << "111111" << 403 << QByteArray(R"({"detail":"Bad"})") << kPermission;
        // A status other than 400, 401 or 403 passes the server's detail through.
        QTest::newRow("422: message") << "111111" << 422 << QByteArray(R"({"detail":"Code required by policy"})")
                                      << "Code required by policy";
        QTest::newRow("dropped") << "111111" << -2 << QByteArray() << "*";
    }
    void disable()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, snack);
        openWithStatus({{"enabled", true}, {"recovery_codes_remaining", 5}});
        f->server.on("POST", "/2sv/disable", answer(status, body));
        // Success is recognised by its message, so the success rows must use exactly this text.
        const bool ok = snack == u"Two-step verification disabled.";
        // The card goes back to the invitation only if the status after disabling says so. Failure
        // rows keep the enabled reply.
        if (ok)
            f->server.on("GET", "/2sv/status", Scripted::json({{"enabled", false}}));
        QTest::keyClicks(w<QLineEdit>("disableCodeField"), typed);
        QTest::keyClick(w<QLineEdit>("disableCodeField"), Qt::Key_Return); // does nothing
        QTest::qWait(50);
        // Disabling goes through the button and its confirmation; Return in the field must not
        // open the dialog. The pause before this covers a dialog that opens late.
        QVERIFY(!card()->findChild<ui::ConfirmDialog *>());
        QTest::mouseClick(w("disableButton"), Qt::LeftButton);
        answerConfirmation(true);
        // (a dropped connection may be tried once more by the network stack)
        QTRY_VERIFY(countOf(f->server, "POST /api/v1/2sv/disable") >= 1);
        QTRY_VERIFY(!w<ui::Button>("disableButton")->isBusy());

        // Checks each copy of the request, as the dropped row may have sent more than one.
        for (const auto &r : f->server.requests())
            if (r.line() == "POST /api/v1/2sv/disable") {
                const QString code = typed.trimmed();
                // A blank field must send an explicit null, not an empty string or a missing key.
                // " 123456 " is sent as "123456".
                QCOMPARE(r.json(), code.isEmpty() ? Json({{"code", nullptr}}) : Json({{"code", code}}));
            }
        if (ok) {
            QTRY_COMPARE(card()->view(), View::invitation);
            // The used code must not be waiting in the field if verification is enabled again.
            QVERIFY(w<QLineEdit>("disableCodeField")->text().isEmpty());
            QCOMPARE(this->snack(), snack);
        } else {
            QCOMPARE(card()->view(), View::enabled);
            // Compared with the raw text, spaces included: a failure does not touch what was
            // typed.
            QCOMPARE(w<QLineEdit>("disableCodeField")->text(), typed);
            if (snack == u"*")
                QVERIFY(!this->snack().isEmpty());
            else
                QCOMPARE(this->snack(), snack);
        }
    }

    void disableCancelled()
    {
        openWithStatus({{"enabled", true}});
        const int before = f->server.requests().size();
        QTest::keyClicks(w<QLineEdit>("disableCodeField"), QStringLiteral("123456"));
        QTest::mouseClick(w("disableButton"), Qt::LeftButton);
        auto *dialog = card()->findChild<ui::ConfirmDialog *>();
        // The lookup is repeated until the dialog exists, and the assignment keeps the pointer for
        // the check below. The extra parentheses mark the assignment inside the condition as
        // intended.
        QTRY_VERIFY((dialog = card()->findChild<ui::ConfirmDialog *>()));
        QCOMPARE(dialog->yesButton()->text(), QStringLiteral("Disable"));
        answerConfirmation(false);
        QTest::qWait(100);
        // Cancelling sends nothing and, as the next checks show, keeps the typed code and the
        // view.
        QCOMPARE(f->server.requests().size(), before);
        QCOMPARE(w<QLineEdit>("disableCodeField")->text(), QStringLiteral("123456"));
        QCOMPARE(card()->view(), View::enabled);
    }

    // ---- how it looks ----

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    // One run walks the card through invitation, enrolment, codes and enabled, saving a picture of
    // each. The theme is part of the file name, so the two rows do not overwrite each other.
    void pictures()
    {
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        openWithStatus({{"enabled", false}});
        // The session starts in the dark theme, so only the light row has to toggle.
        if (!dark)
            runSync(f->state()->toggleTheme());
        grabToPng(screen(), QStringLiteral("settings_invitation_") + theme);
        f->server.on("POST", "/2sv/setup", Scripted::json({{"secret", "JBFHX9CSUMMI2IFV"}, {"otpauth_uri", kUri}}));
        QTest::mouseClick(w("setupButton"), Qt::LeftButton);
        QTRY_COMPARE(card()->view(), View::enrollment);
        grabToPng(screen(), QStringLiteral("settings_enrollment_") + theme);
        f->server.on("POST", "/2sv/enable",
                    Scripted::json({{"recovery_codes", {"7f3a-91c2", "b04e-5d18", "c9d2-0a7f", "e115-6b3c"}}}));
        // Serves two loads: the reload after the enable and the first load of the reopened page.
        f->server.on("GET", "/2sv/status", Scripted::json({{"enabled", true}, {"recovery_codes_remaining", 4}}));
        QTest::keyClicks(w<QLineEdit>("enableCodeField"), QStringLiteral("123456"));
        QTest::mouseClick(w("enableButton"), Qt::LeftButton);
        QTRY_COMPARE(card()->view(), View::recoveryCodes);
        grabToPng(screen(), QStringLiteral("settings_codes_") + theme);
        // Coming back to the page: the enabled view, without the codes.
        f->close();
        // The codes came with the enable reply, and the status reply holds just their number, so
        // the new page can show "4 remaining" but not the codes themselves.
        open();
        QTRY_COMPARE(card()->view(), View::enabled);
        grabToPng(screen(), QStringLiteral("settings_enabled_") + theme);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SettingsScreenTest)
#include "tst_settings_screen.moc"
