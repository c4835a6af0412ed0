// The sample platform server's own rules, through real HTTP: one-time codes,
// sign-in, the read-only demo visitor, 401/404/405/422, state that follows
// creates, updates and deletes, seed data the program's models can read,
// the generated organisation of thousands of tags, and the map tiles.

#include "api/api_client.h"
#include "models/models.h"
#include "sample_server.h"
#include "support/test_util.h"
#include "support/transport_access.h"
#include "totp.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QTest>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

using namespace ruvo;
using namespace ruvo::sample;
using namespace ruvo::test;

namespace {

// The code is the HTTP status of a refused call, 200 for any call that succeeded, and 0 for a
// failure that was no answer of the server. Tests can so compare one number whatever happened.
struct Status {
    int code = 0;
    QString message;
};

// The status and message of an ApiException (0 and the kind otherwise).
template <typename T> Status statusOf(QCoro::Task<T> task)
{
    // failureOf runs the task to its end and hands back what it threw, or null. The task's value
    // is dropped, so a test that needs the answer uses runSync instead.
    const std::exception_ptr failure = failureOf(std::move(task));
    try {
        // Rethrowing a null exception_ptr is undefined, so success must pass by this line and
        // reach the return at the end.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return {e.statusCode, e.message};
    } catch (...) {
        // Code 0 is no HTTP status, so a comparison with an expected status such as 403 fails here
        // rather than passing by chance, and the kind of failure is kept in the message.
        return {0, kindOf(failure)};
    }
    return {200, QString()};
}

Json detailOf(const Status &status)
{
    // Text that is not JSON gives a null value instead of an exception, so the caller's is_array()
    // check fails with the message shown.
    try {
        return parseJson(status.message.toUtf8());
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// The tests talk to a server in the same process over loopback HTTP. They reach into its live
// state through _server->state(), both to look behind the interface and to set up situations that
// no request could bring about. A change made there is seen by the next request.
class SampleServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SampleServer> _server;

    // Each call makes a new client for the server that is current at that moment. A client made
    // before the server is replaced keeps the old address.
    ApiClient api(std::optional<QString> token = std::nullopt) const
    {
        return ApiClient(_server->baseUrl(), std::move(token));
    }

    // The password sign-in as the program sends it: a form-encoded POST.
    HttpResponse postForm(const QByteArray &form) const
    {
        // Built by hand so that signInFormProblems can leave out a field or send another grant
        // type, which a call to login() with an e-mail and a password cannot express.
        http::Request request;
        request.method = "POST";
        request.url = TransportAccess::_uri(api(), QStringLiteral("/login/access-token"));
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = form;
        return runSync(http::send(std::move(request), 5000));
    }

    LoginResult signIn(const QString &email, const QString &password) const
    {
        return runSync(api().login(email, password));
    }

    // The challenge token of a sign-in that asks for the second step.
    QString challengeFor(const QString &email, const QString &password) const
    {
        // Empty when the sign-in succeeded at once, so a caller that depends on the second step
        // has to check for that, as twoStepSignIn does.
        const LoginResult r = signIn(email, password);
        return std::holds_alternative<LoginMfaRequired>(r) ? std::get<LoginMfaRequired>(r).mfaToken : QString();
    }

    QString tokenFor(const QString &email, const QString &password) const
    {
        // Empty when the account is asked for a second step. accessAdministration uses this to
        // prove that the operator's enrolment is gone: a token comes back for the password alone.
        const LoginResult r = signIn(email, password);
        return std::holds_alternative<LoginSuccess>(r) ? std::get<LoginSuccess>(r).token : QString();
    }

    QString visitorToken() const { return runSync(api().visitorSession()); }

    // Any raw request, to send bodies the client never would.
    HttpResponse raw(QByteArray method, const QString &path, std::optional<QByteArray> body,
                     std::optional<QString> token) const
    {
        // The path is joined to the server's base address as it stands, so callers write "/api/v1"
        // themselves. That is what lets unknownPaths ask for paths outside the interface.
        http::Request request;
        request.method = std::move(method);
        request.url = QUrl(_server->baseUrl() + path);
        request.headers = TransportAccess::_jsonHeaders(api(std::move(token)));
        request.body = std::move(body);
        return runSync(http::send(std::move(request), 5000));
    }

    // The fixture without its generated tags: making thousands of tags at
    // every start would cost most of this test's time, so only the tests of
    // those tags ask for them (withGeneratedTags).
    static QByteArray handMadeFixture()
    {
        // The static lambda runs once in the process, so the fixture is parsed and written again a
        // single time however many tests start a server from it.
        static const QByteArray text = [] {
            Json fixture = parseJson(SampleState::builtInFixture());
            fixture.erase("generated_tags");
            return toJsonBytes(fixture);
        }();
        return text;
    }
    bool withGeneratedTags()
    {
        // The new server is complete before the assignment destroys the one that init() started.
        // Call this first in a test: clients and tokens made earlier belong to the old server.
        _server = std::make_unique<SampleServer>(SampleState::fromFixture(SampleState::builtInFixture()));
        return _server->listenOnLoopback();
    }

    // Each call signs in again, which opens another session and adds an audit record. A test that
    // counts sessions or looks at the latest event should keep one token.
    QString adminToken() const { return tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin")); }
    ApiClient adminApi() const { return api(adminToken()); }

    // A tag of the server by a member's value (the first; it must exist).
    const Json &tagWhere(const char *key, const QString &value) const
    {
        // The result refers into the live state and is good only while the tags are not added to
        // or removed. Where tags are about to be deleted, copy the id out first, as
        // bulkDeleteTakesTheNamedTags does.
        for (const auto &t : _server->state().collection("tags")) {
            if (jsonString(member(t, key)) == value)
                return t;
        }
        // A missing tag means that the fixture and the test do not agree. qFatal ends the program,
        // which is also why no value needs to be returned here.
        qFatal("no tag with %s %s", key, qPrintable(value));
    }
    const Json &tagNamed(const QString &name) const { return tagWhere("name", name); }
    const Json &tagWithEpc(const QString &epc) const { return tagWhere("epcid", epc); }

    static QString currentCode(const QString &base32)
    {
        // The code belongs to the present 30-second step. If the step turns before the code is
        // checked, totp::verify still takes it, since it allows one step of drift.
        return totp::codeAt(*totp::base32Decode(base32), QDateTime::currentSecsSinceEpoch());
    }

    // A six-digit code that is valid in no step near now.
    static QString wrongCode(const QString &base32)
    {
        const QByteArray key = *totp::base32Decode(base32);
        // Counts up from "000000", padded to six digits, and returns the first code that verify
        // refuses. Just a few codes are valid around one moment, so the loop ends after a few
        // rounds at most.
        for (int n = 0;; ++n) {
            const QString code = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
            if (!totp::verify(key, code, QDateTime::currentSecsSinceEpoch()))
                return code;
        }
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls this before each test function and, for those with a table, before each
        // row. Every row so begins with the seeded state, and what one test creates or deletes
        // cannot reach the next.
        _server = std::make_unique<SampleServer>(SampleState::fromFixture(handMadeFixture()));
        QVERIFY(_server->listenOnLoopback());
    }
    void cleanup() { _server.reset(); }

    // ---- one-time codes ----

    void totpMatchesRfc6238_data()
    {
        // The last row lies beyond the range of 32 bits, so the time is held in 64.
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("code");
        // RFC 6238 appendix B, SHA-1, key "12345678901234567890".
        QTest::newRow("59") << qint64(59) << "94287082";
        QTest::newRow("1111111109") << qint64(1111111109) << "07081804";
        QTest::newRow("1111111111") << qint64(1111111111) << "14050471";
        QTest::newRow("1234567890") << qint64(1234567890) << "89005924";
        QTest::newRow("2000000000") << qint64(2000000000) << "69279037";
        QTest::newRow("20000000000") << qint64(20000000000) << "65353130";
    }
    void totpMatchesRfc6238()
    {
        QFETCH(qint64, time);
        QFETCH(QString, code);
        const QByteArray key("12345678901234567890");
        // The table holds eight digits. The shorter code is the same number cut to its last six,
        // so 94287082 gives "287082", and 07081804 gives "081804" with its leading zero kept.
        QCOMPARE(totp::codeAt(key, time, 8), code);
        // Six digits, as authenticator apps show them: the last six.
        QCOMPARE(totp::codeAt(key, time), code.right(6));
        QVERIFY(totp::verify(key, code.right(6), time));
        // Time 59 is in step 1 (59 / 30). 30 seconds later is step 2, one away and still accepted;
        // 90 seconds later is step 4, three away and refused.
        QVERIFY(totp::verify(key, code.right(6), time + 30)); // one step of drift
        QVERIFY(!totp::verify(key, code.right(6), time + 90));
        QVERIFY(!totp::verify(key, code, time)); // eight digits are not a code here
    }

    void base32()
    {
        const QByteArray key("12345678901234567890");
        // 20 bytes are 160 bits, which fill 32 symbols of five bits exactly, so no padding sign
        // appears.
        QCOMPARE(totp::base32Encode(key), QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"));
        // Secrets are often typed by hand in groups of four, so the decoder has to take small
        // letters and spaces.
        QCOMPARE(totp::base32Decode(u"gezd gnbv gy3t qojq gezd gnbv gy3t qojq"), key);
        QCOMPARE(totp::base32Decode(u"MZXW6==="), QByteArray("foo"));
        QVERIFY(!totp::base32Decode(u"GEZ1"));   // "1" is no base32 symbol
        // Three bytes need five symbols and four bytes need seven. Six symbols would leave a whole
        // symbol over, so the text must have been cut and is refused.
        QVERIFY(!totp::base32Decode(u"GEZDGN")); // no byte count gives 6 symbols
    }

    // ---- sign-in ----

    void passwordSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("admin") << "admin@ruvo.example" << "ruvo-admin" << 200 << "";
        // The address is found in spite of the space before it and the different letter case. The
        // password in the next row gets no such leniency: one space after it makes it wrong.
        QTest::newRow("e-mail in other case") << " Admin@RUVO.example" << "ruvo-admin" << 200 << "";
        QTest::newRow("wrong password") << "admin@ruvo.example" << "ruvo-admin " << 400
                                        << "Incorrect email or password";
        QTest::newRow("unknown account") << "nobody@ruvo.example" << "x" << 400 << "Incorrect email or password";
        // An account that has no password must not be opened by an empty one. It gets the same
        // message as a wrong password or an unknown address, so the answer does not tell these
        // cases apart.
        QTest::newRow("account without password") << "lena.kraus@nordhafen.example" << "" << 400
                                                  << "Incorrect email or password";
        QTest::newRow("inactive") << "former.employee@nordhafen.example" << "ruvo-inactive" << 400
                                  << "Inactive user";
        QTest::newRow("empty fields") << "" << "" << 400 << "Incorrect email or password";
    }
    void passwordSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, detail);
        if (status != 200) {
            const Status s = statusOf(api().login(email, password));
            QCOMPARE(s.code, status);
            QCOMPARE(s.message, detail);
            // Refused sign-ins are audited too.
            const Json &event = _server->state().collection("auth_events").back();
            QCOMPARE(jsonString(event["event_type"]), QStringLiteral("login_failed"));
            QCOMPARE(event["success"], Json(false));
            return;
        }
        const QString token = tokenFor(email, password);
        QVERIFY(token.size() >= 40);
        // The account's stored address comes back, not the one typed, which the row with the other
        // letter case depends on.
        const UserPublic user = runSync(api(token).me());
        QCOMPARE(user.email, QStringLiteral("admin@ruvo.example"));
        QVERIFY(user.isSuperuser);
        // The server's own members (password, secrets) never leave it.
        const Json me = runSync(TransportAccess::_get(api(token), QStringLiteral("/users/me")));
        for (const auto &[key, value] : me.items())
            QVERIFY2(!key.starts_with('_'), key.c_str());
        // Every sign-in is audited.
        QCOMPARE(jsonString(_server->state().collection("auth_events").back()["event_type"]),
                 QStringLiteral("login_success"));
    }

    void passwordWithSpecialCharacters()
    {
        // The form encoding round-trips: the server reads what was typed.
        Json &user = *_server->state().userByEmail(QStringLiteral("viewer@ruvo.example"));
        // Each sign here would change the form if it went out unescaped: "&" starts a new field,
        // "=" splits name and value, "+" reads as a space, "%" begins an escape, and "é" takes two
        // bytes in UTF-8. The password is set directly in the state.
        user["_password"] = "a b&c=d+é%";
        QVERIFY(!tokenFor(QStringLiteral("viewer@ruvo.example"), QStringLiteral("a b&c=d+é%")).isEmpty());
    }

    void twoStepSignIn()
    {
        const QString secret = QStringLiteral("RUVOSAMPLETWOSTEPVERIFICATION234");
        const QString email = QStringLiteral("operator@ruvo.example");
        const QString password = QStringLiteral("ruvo-operator");
        // The password alone gives a challenge token and no session. The challenge has a life of
        // its own, which the rest of the test follows: open after a failure, gone after success,
        // closed after too many failures.
        const QString mfa = challengeFor(email, password);
        QVERIFY(!mfa.isEmpty());

        const auto verify = [&](const QString &token, const QString &code) {
            return api().verify2sv(token, code);
        };
        // 400 means that the code was wrong and the challenge still stands. The 401 further down
        // means that the challenge itself is no longer known.
        const Status wrong = statusOf(verify(mfa, wrongCode(secret)));
        QCOMPARE(wrong.code, 400);
        QCOMPARE(wrong.message, QStringLiteral("Invalid verification code"));
        // A failed code leaves the challenge open.
        const QString token = runSync(verify(mfa, currentCode(secret)));
        QCOMPARE(runSync(api(token).me()).email, email);
        // A used challenge is gone.
        QCOMPARE(statusOf(verify(mfa, currentCode(secret))).code, 401);

        // A recovery code works once.
        const QString recovery = QStringLiteral("7kq2-m4xp");
        QCOMPARE(statusOf(verify(challengeFor(email, password), recovery)).code, 200);
        // A fresh challenge is needed, as the one before was used up by the recovery code.
        const QString again = challengeFor(email, password);
        // The used recovery code is also the first failed attempt on this challenge. The loop
        // below starts at 1 and adds four, which makes five.
        QCOMPARE(statusOf(verify(again, recovery)).code, 400);

        // Five wrong codes close the challenge: the right one no longer helps.
        for (int i = 1; i < 5; ++i)
            QCOMPARE(statusOf(verify(again, wrongCode(secret))).code, 400);
        QCOMPARE(statusOf(verify(again, currentCode(secret))).code, 401);
    }

    void visitorIsReadOnly()
    {
        const QString token = visitorToken();
        QVERIFY(!token.isEmpty());
        QCOMPARE(runSync(api(token).me()).email, QStringLiteral("visitor@demo.ruvo.example"));
        const QList<Organisation> orgs = runSync(api(token).organisations());
        // The visitor sees two of the three seeded organisations.
        QCOMPARE(orgs.size(), 2);
        QCOMPARE(runSync(api(token).twoSvStatus())["enabled"], Json(false));

        const QString orgId = orgs.first().id;
        // The four requests run one after another while this list is built: one on the visitor's
        // own account and three on organisations. They share one check because the refusal must be
        // the same for each.
        for (const Status &s : {statusOf(api(token).twoSvSetup()),
                                statusOf(TransportAccess::_post(api(token), QStringLiteral("/organisations/"), Json{{"name", "X"}})),
                                statusOf(TransportAccess::_put(api(token), QStringLiteral("/organisations/") + orgId,
                                                         Json{{"name", "Renamed"}})),
                                statusOf(TransportAccess::_delete(api(token), QStringLiteral("/organisations/") + orgId))}) {
            QCOMPARE(s.code, 403);
            QCOMPARE(s.message, QStringLiteral("Demo visitors have read-only access"));
        }
        // Looks at the state itself, so a request that was refused but carried out all the same
        // would show.
        QCOMPARE(_server->state().collection("organisations").size(), size_t(3));
    }

    void demoBannerAndClosedDemo()
    {
        const DemoBanner banner = runSync(api().demoBanner());
        QVERIFY(banner.enabled);
        QCOMPARE(banner.purgeIntervalHours, std::optional<int>(4));

        // Switches the demo off behind the interface. The banner and the visitor sign-in must both
        // follow at once, the latter with 404 as if it did not exist.
        _server->state().settings("demo")["enabled"] = false;
        QVERIFY(!runSync(api().demoBanner()).enabled);
        const Status closed = statusOf(api().visitorSession());
        QCOMPARE(closed.code, 404);

        _server->state().settings("demo")["enabled"] = true;
        // With a cap of one, the first visitor takes the only place and the second gets 503. The
        // attempt on the closed demo above opened no session and does not count.
        _server->state().settings("demo")["visitor_cap"] = 1;
        QVERIFY(!visitorToken().isEmpty());
        QCOMPARE(statusOf(api().visitorSession()).code, 503);
    }

    // ---- the rules of the interface ----

    void withoutValidToken_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token"); // "" sends none
        QTest::newRow("me, no token") << QByteArray("GET") << "/api/v1/users/me" << "";
        QTest::newRow("me, unknown token") << QByteArray("GET") << "/api/v1/users/me" << "made-up";
        QTest::newRow("organisations") << QByteArray("GET") << "/api/v1/organisations/" << "";
        QTest::newRow("2sv status") << QByteArray("GET") << "/api/v1/2sv/status" << "made-up";
        QTest::newRow("2sv setup") << QByteArray("POST") << "/api/v1/2sv/setup" << "";
        QTest::newRow("create organisation") << QByteArray("POST") << "/api/v1/organisations/" << "";
    }
    void withoutValidToken()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, token);
        // A POST carries an empty object. For a new organisation that lacks the name and would
        // give 422, so the 401 also proves that the token is checked before the body.
        const HttpResponse r = raw(method, path, method == "GET" ? std::nullopt : std::optional<QByteArray>("{}"),
                                   token.isEmpty() ? std::nullopt : std::optional<QString>(token));
        QCOMPARE(r.status, 401);
        QCOMPARE(parseJson(r.body), (Json{{"detail", "Not authenticated"}}));
        // A 401 has to name the way to sign in, and for this interface that is a bearer token.
        QCOMPARE(r.header("www-authenticate").value_or(""), QByteArray("Bearer"));
    }

    void signedOutSessionStopsWorking()
    {
        const QString token = tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin"));
        QCOMPARE(statusOf(api(token).me()).code, 200);
        // An administrator revoking the session (its audit record) ends it.
        _server->state().collection("sessions").back()["active"] = false;
        QCOMPARE(statusOf(api(token).me()).code, 401);
    }

    void unknownPaths_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown resource") << QByteArray("GET") << "/api/v1/nothing/here" << 404;
        QTest::newRow("outside the interface") << QByteArray("GET") << "/users/me" << 404;
        QTest::newRow("other version") << QByteArray("GET") << "/api/v2/users/me" << 404;
        // The slash at the end is part of the path here: the list of organisations answers with it
        // and not without it.
        QTest::newRow("missing trailing slash") << QByteArray("GET") << "/api/v1/organisations" << 404;
        QTest::newRow("one segment more") << QByteArray("GET") << "/api/v1/users/me/x" << 404;
        // With nothing after the slash this is the path of the list, which exists for GET and
        // POST. So the answer is 405 and not 404.
        QTest::newRow("empty id") << QByteArray("PUT") << "/api/v1/organisations/" << 405;
        QTest::newRow("known path, other method") << QByteArray("PUT") << "/api/v1/2sv/status" << 405;
    }
    void unknownPaths()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // Known or not is decided before the token is looked at.
        for (const std::optional<QString> &token :
             {std::optional<QString>(), std::optional<QString>(tokenFor(QStringLiteral("admin@ruvo.example"),
                                                                        QStringLiteral("ruvo-admin")))}) {
            const HttpResponse r = raw(method, path, std::nullopt, token);
            QCOMPARE(r.status, status);
            QCOMPARE(parseJson(r.body), (Json{{"detail", status == 404 ? "Not Found" : "Method Not Allowed"}}));
        }
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // The place is given as a list that leads into the request, for example ["body","code"]
        // for the member "code" of the body.
        QTest::addColumn<QString>("loc");  // of the first problem, as JSON text
        QTest::addColumn<QString>("type");
        QTest::newRow("code is a number")
            << "/login/2sv-verify" << QByteArray(R"({"mfa_token":"t","code":123456})") << R"(["body","code"])"
            << "string_type";
        QTest::newRow("code missing") << "/login/2sv-verify" << QByteArray(R"({"mfa_token":"t"})")
                                      << R"(["body","code"])" << "missing";
        QTest::newRow("body is not JSON") << "/login/2sv-verify" << QByteArray("code=1") << R"(["body",0])"
                                          << "json_invalid";
        // A body of null counts as no body at all, while a list is a body of the wrong kind; the
        // two rows expect different types for the same place.
        QTest::newRow("body is null") << "/login/2sv-verify" << QByteArray("null") << R"(["body"])" << "missing";
        QTest::newRow("body is a list") << "/login/2sv-verify" << QByteArray("[]") << R"(["body"])"
                                        << "model_attributes_type";
        QTest::newRow("organisation without name") << "/organisations/" << QByteArray(R"({"description":"d"})")
                                                   << R"(["body","name"])" << "missing";
        // Two rules look at the name. An empty one fails the length check. Two blanks pass that
        // check and are refused by the second rule, hence "value_error" in the next row.
        QTest::newRow("organisation with empty name") << "/organisations/" << QByteArray(R"({"name":""})")
                                                      << R"(["body","name"])" << "string_too_short";
        QTest::newRow("organisation with blank name") << "/organisations/" << QByteArray(R"({"name":"  "})")
                                                      << R"(["body","name"])" << "value_error";
        QTest::newRow("description is a number") << "/organisations/" << QByteArray(R"({"name":"N","description":5})")
                                                 << R"(["body","description"])" << "string_type";
        QTest::newRow("enable without code") << "/2sv/enable" << QByteArray("{}") << R"(["body","code"])"
                                             << "missing";
    }
    void badInput()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, loc);
        QFETCH(QString, type);
        const QString token = tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin"));
        // Sent raw: the client never sends a body that is not JSON.
        const HttpResponse r = raw("POST", "/api/v1" + path, body, token);
        // The detail is turned back into text and parsed again by detailOf, so the checks below
        // run on the form an error message would have.
        QCOMPARE(r.status, 422);
        // ...and the client reads the problems as the message of its error.
        const Status s{r.status, QString::fromUtf8(toJsonBytes(parseJson(r.body)["detail"]))};
        const Json detail = detailOf(s);
        QVERIFY2(detail.is_array() && !detail.empty(), qPrintable(s.message));
        // dump() without arguments writes no spaces, so the text can be compared directly with the
        // loc column.
        QCOMPARE(detail[0]["loc"].dump(), loc.toStdString());
        QCOMPARE(jsonString(detail[0]["type"]), type);
        QVERIFY(!jsonString(detail[0]["msg"]).isEmpty());
        // Three of the paths are not about organisations at all, but for the rest this proves that
        // a refused body left no half-made record behind.
        QCOMPARE(_server->state().collection("organisations").size(), size_t(3)); // nothing created
    }

    void signInFormProblems()
    {
        HttpResponse r = postForm("username=admin%40ruvo.example");
        QCOMPARE(r.status, 422);
        QCOMPARE(parseJson(r.body)["detail"][0]["loc"], Json::array({"body", "password"}));
        // Neither the user nor the password exists, yet the answer is 422 and not 400: the form is
        // checked before the credentials.
        r = postForm("username=a&password=b&grant_type=client_credentials");
        QCOMPARE(r.status, 422);
        QCOMPARE(parseJson(r.body)["detail"][0]["loc"], Json::array({"body", "grant_type"}));
        // The problems never echo the password back.
        r = postForm("password=secret%20words");
        QVERIFY(!r.body.contains("secret"));
    }

    // ---- state follows what users do ----

    void createShowsOnNextList()
    {
        const QString token = tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin"));
        const ApiClient admin = api(token);
        // Asks the server anew at each call, so every use below sees the list as it is at that
        // moment.
        const auto names = [&] {
            QStringList out;
            for (const Organisation &o : runSync(admin.organisations()))
                out.append(o.name);
            return out;
        };
        const Json created = runSync(TransportAccess::_post(admin, 
            QStringLiteral("/organisations/"), Json{{"name", "Harbour Test Lab"}, {"description", "Created in a test"}}));
        const Organisation org = Organisation::fromJson(created);
        QVERIFY(!org.id.isEmpty());
        QCOMPARE(org.description, std::optional<QString>(QStringLiteral("Created in a test")));
        // Three seeded organisations and the new one, which comes last because lists keep the
        // order of creation.
        QCOMPARE(names().size(), 4);
        QCOMPARE(names().last(), QStringLiteral("Harbour Test Lab"));

        // Names are compared without regard to letter case, so this one is taken.
        const Status duplicate =
            statusOf(TransportAccess::_post(admin, QStringLiteral("/organisations/"), Json{{"name", "harbour test lab"}}));
        QCOMPARE(duplicate.code, 400);

        // The body names two members and leaves out the description. A member left out must keep
        // its value, unlike one that is sent as null.
        const Json renamed = runSync(
            TransportAccess::_put(admin, QStringLiteral("/organisations/") + org.id, Json{{"name", "Harbour Lab"}, {"dpp_host", nullptr}}));
        QCOMPARE(jsonString(renamed["description"]), QStringLiteral("Created in a test")); // untouched
        QCOMPARE(names().last(), QStringLiteral("Harbour Lab"));

        runSync(TransportAccess::_delete(admin, QStringLiteral("/organisations/") + org.id));
        QCOMPARE(names().size(), 3);
        // Deleting the same organisation again is an error, so a caller can tell that nothing was
        // there to delete.
        QCOMPARE(statusOf(TransportAccess::_delete(admin, QStringLiteral("/organisations/") + org.id)).code, 404);
    }

    void organisationsFollowRoles()
    {
        const QString viewer = tokenFor(QStringLiteral("viewer@ruvo.example"), QStringLiteral("ruvo-viewer"));
        const QList<Organisation> orgs = runSync(api(viewer).organisations());
        // The viewer holds a role in one organisation, and the list is cut down to it instead of
        // being refused.
        QCOMPARE(orgs.size(), 1);
        QCOMPARE(orgs.first().name, QStringLiteral("Alpine Pharma Logistics AG"));
        const Status s = statusOf(TransportAccess::_post(api(viewer), QStringLiteral("/organisations/"), Json{{"name", "Mine"}}));
        QCOMPARE(s.code, 403);
    }

    void enrolmentWithRealCodes()
    {
        const QString token = tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin"));
        const ApiClient admin = api(token);
        QCOMPARE(runSync(admin.twoSvStatus())["enabled"], Json(false));

        const Json setup = runSync(admin.twoSvSetup());
        const QString secret = jsonString(setup["secret"]);
        // 20 bytes is the length of a SHA-1 result, and the same size as the key in the RFC tests
        // above.
        QCOMPARE(totp::base32Decode(secret).value_or(QByteArray()).size(), 20);
        // Strict mode rejects characters that the default mode would quietly repair. The label
        // contains a space, so the server must have escaped it; path() below returns it decoded.
        const QUrl uri(jsonString(setup["otpauth_uri"]), QUrl::StrictMode);
        QVERIFY2(uri.isValid(), qPrintable(uri.errorString()));
        QCOMPARE(uri.scheme(), QStringLiteral("otpauth"));
        QCOMPARE(uri.host(), QStringLiteral("totp"));
        QCOMPARE(uri.path(), QStringLiteral("/RUVO Sample:admin@ruvo.example"));
        const QUrlQuery query(uri);
        QCOMPARE(query.queryItemValue(QStringLiteral("secret")), secret);
        QCOMPARE(query.queryItemValue(QStringLiteral("issuer"), QUrl::FullyDecoded), QStringLiteral("RUVO Sample"));
        QCOMPARE(query.queryItemValue(QStringLiteral("algorithm")), QStringLiteral("SHA1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("digits")), QStringLiteral("6"));
        QCOMPARE(query.queryItemValue(QStringLiteral("period")), QStringLiteral("30"));

        // The setup only proposes a secret. It takes effect when a code made from it comes back,
        // and a wrong code leaves the proposal in place, since the right code for the same secret
        // works next.
        const Status wrong = statusOf(admin.twoSvEnable(wrongCode(secret)));
        QCOMPARE(wrong.code, 400);
        QCOMPARE(wrong.message, QStringLiteral("Invalid verification code"));
        const Json enabled = runSync(admin.twoSvEnable(currentCode(secret)));
        QCOMPARE(enabled["recovery_codes"].size(), size_t(10));
        const Json status = runSync(admin.twoSvStatus());
        QCOMPARE(status["enabled"], Json(true));
        QCOMPARE(status["recovery_codes_remaining"], Json(10));
        // A new setup is refused while the second step is on. Otherwise a signed-in session could
        // swap the secret without showing a code.
        QCOMPARE(statusOf(admin.twoSvSetup()).code, 400);

        // The next sign-in asks for the second step.
        const QString email = QStringLiteral("admin@ruvo.example");
        const QString password = QStringLiteral("ruvo-admin");
        QVERIFY(std::holds_alternative<LoginMfaRequired>(signIn(email, password)));

        // Turning it off needs a code; a recovery code does.
        QCOMPARE(statusOf(admin.twoSvDisable(std::nullopt)).code, 400);
        QCOMPARE(statusOf(admin.twoSvDisable(wrongCode(secret))).code, 400);
        // Any code of the list should do; the fourth is taken so that the test does not lean on
        // the first one being special.
        runSync(admin.twoSvDisable(jsonString(enabled["recovery_codes"][3])));
        QCOMPARE(runSync(admin.twoSvStatus())["enabled"], Json(false));
        QVERIFY(std::holds_alternative<LoginSuccess>(signIn(email, password)));
    }

    void tagsThroughTheOperations()
    {
        const ApiClient admin = api(tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin")));
        const QString org = runSync(admin.organisations()).first().id;
        const Paginated<Tag> page = runSync(admin.tags(org, 10));
        // The page holds ten items while total counts the whole list, which is what the paging in
        // the client works from.
        QCOMPARE(page.items.size(), 10);
        QVERIFY(page.total > 30);
        const QList<MapTag> pins = runSync(admin.tagsMap(org));
        // Some tags have no known place and so no pin, which leaves fewer pins than tags.
        QVERIFY(!pins.isEmpty() && pins.size() < page.total);

        // A logging sensor tag has recent readings, newest first.
        Tag sensor = page.items.first();
        for (const Tag &t : runSync(admin.tags(org, 100)).items) {
            if (t.state == QStringLiteral("LOGGING") && t.readingCount > 0)
                sensor = t;
        }
        const QList<TagReading> readings = runSync(admin.tagReadings(sensor.id, 20));
        QCOMPARE(readings.size(), 20);
        QVERIFY(readings.first().timestamp > readings.last().timestamp);
        QCOMPARE(runSync(admin.tag(org, sensor.id)).readingCount, sensor.readingCount);
        runSync(admin.tagAlerts(sensor.id));
        QVERIFY(runSync(admin.events(org, QString(), 0)).total > 100);
        // The same call with a search text must narrow the result: some events belong to other
        // tags.
        QVERIFY(runSync(admin.events(org, sensor.name, 0)).total < runSync(admin.events(org, QString(), 0)).total);
        runSync(admin.recentActivity(org));

        // Create, edit and delete show on the next load.
        const QString templateId = runSync(admin.tagTemplates(org, 500)).first().id;
        // The thresholds are left out on purpose, so that the check below can show them coming
        // from the template.
        const Tag created = runSync(admin.createTag(
            org, Json{{"name", "Test pallet"}, {"epcid", "E28011700000000000000ABC"},
                      {"tag_template_id", templateId}, {"enabled", true}}));
        QCOMPARE(created.state, std::optional<QString>(QStringLiteral("NEW")));
        QVERIFY(created.minThreshold.has_value()); // from the template
        QCOMPARE(runSync(admin.tags(org, 10)).total, page.total + 1);
        // The same EPC in small letters is still a twin, so the server has to compare without
        // regard to letter case.
        QCOMPARE(statusOf(admin.createTag(org, Json{{"name", "Twin"}, {"epcid", "e28011700000000000000abc"}})).code,
                 400);
        // Nothing sets alertActive directly; it has to follow from the new state.
        runSync(admin.updateTag(org, created.id, Json{{"state", "ALERT"}, {"notes", "checked"}}));
        const Tag edited = runSync(admin.tag(org, created.id));
        QVERIFY(edited.alertActive);
        QCOMPARE(edited.notes, std::optional<QString>(QStringLiteral("checked")));
        runSync(admin.deleteTag(org, created.id));
        QCOMPARE(statusOf(admin.tag(org, created.id)).code, 404);
        runSync(admin.bulkDeleteTags(org, {page.items[0].id, page.items[1].id}));
        // The created tag was added and deleted again, so just the two from the bulk delete are
        // missing from the first total.
        QCOMPARE(runSync(admin.tags(org, 10)).total, page.total - 2);

        // Another organisation's tag is not found through this one.
        const QString other = runSync(admin.organisations()).last().id;
        // The tag exists, and the administrator may see both organisations. It is still 404,
        // because the organisation in the path has to own the tag.
        QCOMPARE(statusOf(admin.tag(other, sensor.id)).code, 404);
    }

    void readersAndCommands()
    {
        const ApiClient admin = api(tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin")));
        const QString org = runSync(admin.organisations()).first().id;
        const Paginated<Reader> readers = runSync(admin.readers(org, 100));
        // This call is not bound to one organisation and counts the readers of the whole server.
        QCOMPARE(runSync(admin.allReaders()).total, 9);
        QList<Reader> online, offline;
        for (const Reader &r : readers.items)
            (r.isOnline() ? online : offline).append(r);
        QVERIFY(!online.isEmpty() && !offline.isEmpty());

        const Json inventory = runSync(admin.readerInventory(org, online.first().id, true));
        QVERIFY(inventory["tags"].is_array());
        runSync(admin.readerStatus(org, online.first().id));
        // The command reached the server but not the device, so the answer is a gateway timeout
        // and not a refusal.
        QCOMPARE(statusOf(admin.readerRestart(org, offline.first().id)).code, 504);
        const QList<Json> log = runSync(admin.readerCommands(org, online.first().id, 0));
        // The status request came after the inventory request, so it has to stand first.
        QCOMPARE(jsonString(log.first()["command_type"]), QStringLiteral("status")); // newest first

        const Reader created = runSync(admin.createReader(
            org, Json{{"name", "Gate 9"}, {"device_model", "Impinj R700"}, {"role", "MONITOR"},
                      {"desired_state", "STANDBY"}, {"mac_address", nullptr}, {"lat", 53.5}, {"lon", 9.9}}));
        // A reader that was just entered has never been in contact, whatever state is desired for
        // it.
        QVERIFY(!created.isOnline());
        QCOMPARE(runSync(admin.readers(org, 100)).total, readers.total + 1);
        // Changing and deleting take the reader's id alone, while reading it back also needs the
        // organisation.
        runSync(admin.updateReader(created.id, Json{{"name", "Gate 10"}}));
        QCOMPARE(runSync(admin.getReader(org, created.id)).name, QStringLiteral("Gate 10"));
        runSync(admin.deleteReader(created.id));
        QCOMPARE(runSync(admin.readers(org, 100)).total, readers.total);

        // The viewer of one organisation neither sees nor commands the other's readers.
        const ApiClient viewer = api(tokenFor(QStringLiteral("viewer@ruvo.example"), QStringLiteral("ruvo-viewer")));
        // An organisation the viewer has no role in answers 404 and not 403, so its existence is
        // not given away. The list over all organisations is not refused but shortened to the
        // viewer's own two readers.
        QCOMPARE(statusOf(viewer.readers(org, 100)).code, 404);
        QCOMPARE(runSync(viewer.allReaders()).total, 2);
    }

    void catalogCreateShowsOnNextList()
    {
        const ApiClient admin = api(tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin")));
        const QString org = runSync(admin.organisations()).first().id;
        const qsizetype templates = runSync(admin.tagTemplates(org, 500)).size();
        const TagTemplate t = runSync(admin.createTagTemplate(
            org, Json{{"name", "Deep frozen"}, {"tag_type", "TEMPERATURE"}, {"min_threshold", -30.0}}));
        QCOMPARE(runSync(admin.tagTemplates(org, 500)).size(), templates + 1);
        // Only the upper limit is sent. The template was created without one, so the value found
        // below can only come from this change.
        runSync(admin.updateTagTemplate(org, t.id, Json{{"max_threshold", -20.0}}));
        QCOMPARE(runSync(admin.tagTemplates(org, 500)).last().maxThreshold, std::optional<double>(-20.0));
        runSync(admin.deleteTagTemplate(org, t.id));
        QCOMPARE(runSync(admin.tagTemplates(org, 500)).size(), templates);

        const TagCategory c = runSync(admin.createTagCategory(org, QStringLiteral("Crates")));
        QCOMPARE(runSync(admin.tagCategories(org)).last().name, QStringLiteral("Crates"));
        runSync(admin.updateTagCategory(org, c.id, QStringLiteral("Crates XL")));
        QCOMPARE(runSync(admin.tagCategories(org)).last().name, QStringLiteral("Crates XL"));

        // A SKU's label set, then cleared by a null.
        const TagSku sku = runSync(admin.createTagSku(org, QStringLiteral("04012345999996"), OptText("Crate")));
        QCOMPARE(sku.label, OptText("Crate"));
        // The two optionals say different things. The outer one tells whether a field is sent at
        // all, the inner one whether it has a value. So the value is left alone here, and the
        // label is sent as null, which clears it.
        runSync(admin.updateTagSku(org, sku.id, std::nullopt, std::optional<OptText>(OptText())));
        const QList<TagSku> listed = runSync(admin.tagSkus(org));
        const auto stored = std::find_if(listed.begin(), listed.end(), [&](const TagSku &s) { return s.id == sku.id; });
        QVERIFY(stored != listed.end());
        // The value was not part of the change and must still be there.
        QCOMPARE(stored->value, "04012345999996");
        QCOMPARE(stored->label, std::nullopt);

        const Manufacturer m = runSync(admin.createManufacturer(org, Json{{"name", "Acme"}, {"phone", nullptr}}));
        QCOMPARE(runSync(admin.manufacturers(org)).last().id, m.id);
        QCOMPARE(statusOf(admin.createManufacturer(org, Json{{"website", "x"}})).code, 422);

        // A read-only viewer cannot change the catalog of its organisation.
        const ApiClient viewer = api(tokenFor(QStringLiteral("viewer@ruvo.example"), QStringLiteral("ruvo-viewer")));
        const QString its = runSync(viewer.organisations()).first().id;
        // The viewer belongs to this organisation, so it gets 403 for writing and can still read
        // the list, unlike the 404 for an organisation that is not its own.
        QCOMPARE(statusOf(viewer.createTagCategory(its, QStringLiteral("Mine"))).code, 403);
        QVERIFY(!runSync(viewer.tagCategories(its)).isEmpty());
    }

    void accessAdministration()
    {
        const QString adminToken = tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin"));
        const ApiClient admin = api(adminToken);
        const qsizetype before = runSync(admin.users()).total;
        const UserPublic created = runSync(admin.createUser(
            Json{{"email", "new.hire@ruvo.example"}, {"password", "first-day"}, {"full_name", "New Hire"}}));
        QCOMPARE(runSync(admin.users()).total, before + 1);
        // A taken address is a conflict with stored data and gives 400, letter case aside. Text
        // that is no address fails the check of the input itself and gives 422.
        QCOMPARE(statusOf(admin.createUser(Json{{"email", "NEW.HIRE@ruvo.example"}, {"password", "x"}})).code, 400);
        QCOMPARE(statusOf(admin.createUser(Json{{"email", "not-an-address"}})).code, 422);
        // The new account signs in, and sees an organisation once it holds a role there.
        const ApiClient hire = api(tokenFor(QStringLiteral("new.hire@ruvo.example"), QStringLiteral("first-day")));
        // An account without a role gets an empty list and not an error.
        QVERIFY(runSync(hire.organisations()).isEmpty());
        // Each role preset the permissions screen offers is one grant on the
        // organisation, read by its resource type, id and permission mask.
        const QString org = runSync(admin.organisations()).first().id;
        const auto grantsOfHire = [&] {
            QList<Json> mine;
            for (const Json &grant : runSync(admin.orgPermissions(org)))
                if (jsonString(grant["user_id"]) == created.id)
                    mine << grant;
            return mine;
        };
        // The masks grow bit by bit: 1 is 0001, 7 is 0111 and 15 is 1111. Each preset replaces the
        // one before, so the grant count stays at one; adding to the old grants would give two and
        // then three.
        for (const auto &[preset, mask] : {std::pair{"readonly", 1}, {"operator", 7}, {"admin", 15}}) {
            runSync(admin.setupUserPermissions(org, created.id, QString::fromLatin1(preset)));
            const QList<Json> mine = grantsOfHire();
            QCOMPARE(mine.size(), 1);
            QCOMPARE(mine[0]["resource_type"], Json("organisation"));
            QCOMPARE(jsonString(mine[0]["resource_id"]), org);
            QCOMPARE(mine[0]["permission"], Json(mask));
            // The client still uses the token from before the roles were set, so roles must be
            // read at each request and not fixed at sign-in.
            QCOMPARE(runSync(hire.organisations()).size(), 1);
            // Only a read-only grant keeps the account from writing.
            QCOMPARE(statusOf(hire.createTagCategory(org, QString::fromLatin1(preset) + " shelf")).code,
                     mask == 1 ? 403 : 200);
        }
        QCOMPARE(statusOf(admin.setupUserPermissions(org, created.id, QStringLiteral("owner"))).code, 422);
        // "viewer" is the name of a seeded account, not of a preset; the read-only preset is
        // called "readonly".
        QCOMPARE(statusOf(admin.setupUserPermissions(org, created.id, QStringLiteral("viewer"))).code, 422);
        QCOMPARE(statusOf(hire.users()).code, 403); // not a superuser

        // A token is shown once at creation, then only by its prefix.
        const Json token = runSync(admin.createApiToken(Json{{"name", "CI"}, {"expires_in_days", 30}}));
        QVERIFY(jsonString(token["token"]).startsWith(QStringLiteral("ruvo_pat_")));
        const QList<Json> tokens = runSync(admin.apiTokens());
        QVERIFY(!tokens.last().contains("token"));
        const QString secret = jsonString(token["token"]);
        // The prefix lets a user recognise a token in the list, so it has to be the true beginning
        // of the secret.
        QVERIFY(secret.startsWith(jsonString(tokens.last()["token_prefix"])));
        bool eightScopes = false;
        for (const Json &listed : tokens) {
            QVERIFY(!QString::fromStdString(listed.dump()).contains(secret)); // never listed again
            const Json &scopes = listed["scopes"];
            // The flag stays set once one token fits. The third scope holds its permission as the
            // text "15" while the first two hold numbers, so the list has to cope with both forms.
            // The size is tested first, which keeps the indexes in range.
            eightScopes = eightScopes
                          || (scopes.size() == 8 && scopes[0]["permission"] == 7 && scopes[1]["permission"] == 14
                              && scopes[2]["permission"] == "15");
        }
        QVERIFY(eightScopes); // the seeded token the list shows six scopes of
        runSync(admin.revokeApiToken(jsonString(token["id"])));
        QCOMPARE(runSync(admin.apiTokens()).size(), tokens.size() - 1);

        // Bans by hand, lifted by address.
        runSync(admin.banIp(Json{{"ip_address", "2001:db8::99"}, {"reason", "test"}}));
        // Its first part is above 255, so this is no address and is refused as bad input. It must
        // not add to the count taken on the next line.
        QCOMPARE(statusOf(admin.banIp(Json{{"ip_address", "999.1.1.1"}})).code, 422);
        const qsizetype bans = runSync(admin.ipBans()).size();
        // The address contains colons and is used to name the ban, so it has to arrive at the
        // server unchanged.
        runSync(admin.unbanIp(QStringLiteral("2001:db8::99")));
        QCOMPARE(runSync(admin.ipBans()).size(), bans - 1);
        QCOMPARE(runSync(admin.updateIpBanSettings(Json{{"attempts_threshold", 3}}))["attempts_threshold"], Json(3));

        // The 2SV policy and an enrolment reset.
        QCOMPARE(runSync(admin.updateTwoSvSettings(true, QStringLiteral("required_all")))["enforcement"], "required_all");
        const QString operatorId = jsonString(_server->state().userByEmail(QStringLiteral("operator@ruvo.example"))->at("id"));
        // Removes the operator's secret. The account then signs in with its password alone, even
        // though the policy was just set to require the second step of everyone: the policy does
        // not lock out an account that is not enrolled yet.
        runSync(admin.resetUserTwoSv(operatorId));
        QVERIFY(!tokenFor(QStringLiteral("operator@ruvo.example"), QStringLiteral("ruvo-operator")).isEmpty());

        // Sign-ins show in the audit; revoking a session ends its token.
        QVERIFY(!runSync(admin.authEvents(0)).isEmpty());
        // Lists active sessions. The count is used again at the end, where exactly one must be
        // missing.
        const QList<Json> active = runSync(admin.adminSessions(true, 0));
        QString hireSession;
        for (const Json &s : active) {
            if (jsonString(s["email"]) == QStringLiteral("new.hire@ruvo.example"))
                hireSession = jsonString(s["id"]);
        }
        QVERIFY(!hireSession.isEmpty());
        runSync(admin.revokeSession(hireSession));
        // Revoking through the interface has the same effect as clearing the flag by hand in
        // signedOutSessionStopsWorking.
        QCOMPARE(statusOf(hire.me()).code, 401);
        QCOMPARE(runSync(admin.adminSessions(true, 0)).size(), active.size() - 1);
    }

    void systemTools()
    {
        const ApiClient admin = api(tokenFor(QStringLiteral("admin@ruvo.example"), QStringLiteral("ruvo-admin")));
        QVERIFY(runSync(admin.healthCheck()));

        // Licences come 100 a page, and there are more than two pages of them.
        auto allLicences = [&admin] {
            QList<Json> all;
            // Asks for the next page at the number of records already held and stops at a page
            // shorter than 100. With 240 licences the pages are 100, 100 and 40. With exactly 300
            // a fourth, empty page would end the loop.
            for (QList<Json> page = runSync(admin.licenses(0));; page = runSync(admin.licenses(int(all.size())))) {
                all.append(page);
                if (page.size() < 100)
                    return all;
            }
        };
        const qsizetype licences = allLicences().size();
        QVERIFY(licences > 200);
        QCOMPARE(runSync(admin.licenses(0)).size(), 100);
        const Json minted = runSync(admin.mintLicense(
            Json{{"device_id", "D-77"}, {"customer_name", "Kühlhaus Nord"}, {"product", "RUVO Professional"},
                 {"is_trial", true}, {"is_activated", true}, {"max_tags", 200}, {"valid_days", 30}}));
        // The beginning of the key follows from the product named in the request.
        QVERIFY(jsonString(minted["key"]).startsWith(QStringLiteral("RUVO-PRO-")));
        QCOMPARE(minted["device_id"], "D-77");
        // The request says both trial and activated, and trial wins.
        QCOMPARE(minted["status"], "trial");
        QCOMPARE(allLicences().size(), licences + 1);
        // A change without "status" keeps it: a new tag limit does not end a trial.
        const Json limited = runSync(admin.updateLicense(jsonString(minted["id"]), Json{{"max_tags", 80}}));
        QCOMPARE(limited["status"], "trial");
        QCOMPARE(limited["max_tags"], 80);
        QCOMPARE(runSync(admin.updateLicense(jsonString(minted["id"]), Json{{"status", "revoked"}}))["status"], "revoked");
        runSync(admin.deleteLicense(jsonString(minted["id"])));
        QCOMPARE(allLicences().size(), licences);

        const QList<Json> pending = runSync(admin.licenseRequests());
        // One seeded request asks for 10.5 tags. The value must come through as it is, neither
        // rounded nor refused, so that the program can be tried against odd data.
        QVERIFY(std::any_of(pending.begin(), pending.end(),
                            [](const Json &r) { return r["requested_max_tags"] == Json(10.5); }));
        // Approving does two things that are checked together: the request leaves the pending list
        // and a licence appears. A second approval is refused, or it would hand out another
        // licence.
        runSync(admin.approveLicenseRequest(jsonString(pending.first()["id"])));
        QCOMPARE(runSync(admin.licenseRequests()).size(), pending.size() - 1);
        QCOMPARE(allLicences().size(), licences + 1);
        QCOMPARE(statusOf(admin.approveLicenseRequest(jsonString(pending.first()["id"]))).code, 400);

        // The demo switch shows on the sign-in page's banner; a purge ends visitor sessions.
        const QString visitor = visitorToken();
        QCOMPARE(runSync(admin.updateDemoSettings(Json{{"purge_interval_hours", 6}}))["purge_interval_hours"], Json(6));
        QCOMPARE(runSync(api().demoBanner()).purgeIntervalHours, std::optional<int>(6));
        // Out of range, so it is refused. The value of 6 set above was accepted and already shows
        // on the banner.
        QCOMPARE(statusOf(admin.updateDemoSettings(Json{{"purge_interval_hours", 500}})).code, 422);
        const qsizetype purges = runSync(admin.demoPurgeLog()).size();
        runSync(admin.demoPurgeNow());
        QCOMPARE(runSync(admin.demoPurgeLog()).size(), purges + 1);
        QCOMPARE(statusOf(api(visitor).me()).code, 401);
        runSync(admin.demoDisable());
        QVERIFY(!runSync(api().demoBanner()).enabled);
        runSync(admin.demoEnable());
        QVERIFY(runSync(api().demoBanner()).enabled);

        // The database browser, without the server's own members.
        QVERIFY(runSync(admin.dataBrowserTables()).contains(QStringLiteral("users")));
        const Json users = runSync(admin.dataBrowserRows(QStringLiteral("users"), 0));
        QVERIFY(!users["rows"].empty());
        QVERIFY(!QString::fromStdString(users.dump()).contains(QStringLiteral("_password")));
        // A name that is no table is answered with 404, so the browser cannot be used to ask for
        // arbitrary names.
        QCOMPARE(statusOf(admin.dataBrowserRows(QStringLiteral("secrets"), 0)).code, 404);
        // Calibrations: three pages for one organisation, floats that stay
        // floats and nested values.
        const QString org
            = jsonString(runSync(admin.dataBrowserRows(QStringLiteral("organisations"), 0))["rows"][0]["id"]);
        // Skipping 100 rows leaves 20, so there are 120 for this organisation and the last page is
        // a short one.
        const Json last = runSync(admin.dataBrowserRows(QStringLiteral("sensor_calibrations"), 100, org));
        QCOMPARE(last["rows"].size(), size_t(20));
        QVERIFY(last["rows"][0]["reference"].is_object());
        const QByteArray wire = toJsonBytes(runSync(admin.dataBrowserRows(QStringLiteral("sensor_calibrations"), 0, org)));
        // Searched in the written bytes, because a parsed 2.0 and a parsed 2 compare as equal. The
        // server must send the decimal point, or the program would show a whole number.
        QVERIFY(wire.contains("\"gain\":2.0"));
    }

    // A backup is a real ZIP of the whole world (the readings only when
    // asked); restoring one the server wrote brings that world back, and
    // anything else is refused.
    void backupRoundTrip()
    {
        const ApiClient admin = adminApi();
        QTemporaryDir dir;
        const QString lean = dir.filePath(QStringLiteral("lean.zip"));
        const QString full = dir.filePath(QStringLiteral("full.zip"));
        // The call returns a size, so a value above zero means that something was written to the
        // file.
        QVERIFY(runSync(admin.exportBackup(false, lean)) > 0);
        QVERIFY(runSync(admin.exportBackup(true, full)) > 0);
        auto bytesOf = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray zip = bytesOf(lean);
        // These four bytes open the first entry of any ZIP file that has one.
        QVERIFY(zip.startsWith("PK\x03\x04"));
        // File names are stored uncompressed in a ZIP, so a plain search in the bytes finds them
        // without unpacking.
        QVERIFY(zip.contains("ruvo_backup.json") && !zip.contains("readings.json"));
        QVERIFY(bytesOf(full).contains("readings.json"));
        QCOMPARE(statusOf(api(visitorToken()).exportBackup(false, dir.filePath(QStringLiteral("x.zip")))).code, 403);

        // Licences come in pages of 100.
        auto licenceCount = [&admin] {
            qsizetype n = 0;
            // Starts at 100 only to enter the loop. Each round fetches a page at offset n and then
            // adds its size, so 240 licences give 100, 200 and 240, and the page of 40 ends it.
            for (qsizetype page = 100; page == 100; n += page)
                page = runSync(admin.licenses(int(n))).size();
            return n;
        };
        const qsizetype licences = licenceCount();
        // Makes the world differ from the backup, so that the restore has something to bring back.
        runSync(admin.deleteLicense(jsonString(runSync(admin.licenses(0)).first()["id"])));
        QCOMPARE(licenceCount(), licences - 1);
        // The backup without readings is enough here, as it holds everything else.
        runSync(admin.restoreBackup(lean));
        QCOMPARE(licenceCount(), licences);
        QVERIFY(runSync(admin.me()).email == QStringLiteral("admin@ruvo.example")); // still signed in

        const QString other = dir.filePath(QStringLiteral("other.zip"));
        QFile out(other);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // A ZIP keeps its directory at the end, so half of the file cannot be opened. It must be
        // refused with 422 as bad input.
        out.write(zip.left(zip.size() / 2));
        out.close();
        QCOMPARE(statusOf(admin.restoreBackup(other)).code, 422);
    }

    // ---- the seed ----

    void seedReadsIntoTheModels()
    {
        // One fixed moment is handed to the fixture and used in the checks below. Reading the
        // clock again would let times close to "now" fall on the wrong side.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QByteArray fixture = SampleState::builtInFixture();
        // Works on the state alone, without HTTP, and with the full fixture including the
        // generated tags.
        SampleState state = SampleState::fromFixture(fixture, now);
        const Json &orgs = state.collection("organisations");
        QCOMPARE(orgs.size(), size_t(3));
        QMap<QString, int> tagsOf;
        QSet<QString> states;
        int withoutBattery = 0, neverSeen = 0, sensorWithLimits = 0, sensorWithoutLimits = 0;
        for (const auto &t : state.collection("tags")) {
            // publicView takes out the server's own members first, so the models read what a
            // client would get.
            const Tag tag = Tag::fromJson(publicView(t)); // throws on a member of the wrong kind
            ++tagsOf[jsonString(t["organisation_id"])];
            states.insert(tag.state.value_or(QStringLiteral("(none)")));
            withoutBattery += tag.batteryStatus ? 0 : 1;
            neverSeen += tag.lastSeenAt ? 0 : 1;
            // Counts just the tags with readings, as a chart is drawn with or without its limit
            // lines for these.
            if (tag.readingCount > 0)
                ++(tag.minThreshold && tag.maxThreshold ? sensorWithLimits : sensorWithoutLimits);
        }
        // One organisation with thousands of tags, one with a few, one with none.
        QCOMPARE(tagsOf.value(jsonString(orgs[0]["id"])), 4500);
        QVERIFY(tagsOf.value(jsonString(orgs[1]["id"])) > 20 && tagsOf.value(jsonString(orgs[1]["id"])) < 100);
        QCOMPARE(tagsOf.value(jsonString(orgs[2]["id"])), 0);
        // Every lifecycle state of the tag form, one outside them and a tag without any.
        for (const char *s : {"NEW", "SLEEP", "STANDBY", "READY", "ARMED", "BAP_MODE", "LOGGING", "FINISHED",
                              "INVALID", "ALERT", "RETIRED", "(none)"})
            QVERIFY2(states.contains(QLatin1String(s)), s);
        QVERIFY(withoutBattery > 0 && neverSeen > 0 && sensorWithLimits > 0 && sensorWithoutLimits > 0);

        // Readers online and offline; one of a model the reader form does not
        // offer, whose clock is ahead (a contact in the future counts as online).
        int online = 0;
        bool unknownModelAhead = false;
        for (const auto &r : state.collection("readers")) {
            const Reader reader = Reader::fromJson(publicView(r));
            online += reader.isOnline() ? 1 : 0;
            // Once one reader meets the four conditions together the flag stays true: a model
            // outside the list, a known last contact, that contact later than now, and still
            // online.
            unknownModelAhead = unknownModelAhead
                                || (!QStringList{"FX7500", "FX9600", "AR"}.contains(reader.deviceModel)
                                    && reader.mqttLastSeen && *reader.mqttLastSeen > now && reader.isOnline());
        }
        QCOMPARE(state.collection("readers").size(), size_t(9));
        QVERIFY(online > 0 && online < 9);
        QVERIFY(unknownModelAhead);

        // Alerts to acknowledge, some without a trigger time.
        int open = 0, untimed = 0;
        for (const auto &a : state.collection("alerts")) {
            const TagAlert alert = TagAlert::fromJson(a);
            open += alert.acknowledgedAt ? 0 : 1;
            untimed += alert.triggeredAt ? 0 : 1;
        }
        QVERIFY(open > 10 && untimed > 3);

        // Events for many pages, whose subtitle (the first of these keys in
        // the data that is not null) comes from each key, from none, or is empty.
        QMap<QString, int> subtitleFrom;
        int ofFirst = 0;
        for (const auto &e : state.collection("events")) {
            const TagEvent event = TagEvent::fromJson(e);
            ofFirst += e["organisation_id"] == orgs[0]["id"] ? 1 : 0;
            // Holds the outcome when none of the three keys has a value and the subtitle falls
            // back to the tag's id.
            QString from = QStringLiteral("tag id");
            for (const char *key : {"tag_name", "name", "epcid"}) {
                // An empty text is not null, so it ends the search. With an empty "tag_name" and a
                // filled "name" the event counts as "empty" and the name is not looked at.
                if (event.data && !member(*event.data, key).is_null()) {
                    from = member(*event.data, key) == "" ? QStringLiteral("empty") : QLatin1String(key);
                    break;
                }
            }
            ++subtitleFrom[from];
        }
        // More than 500 events, which is over ten pages of 50.
        QVERIFY(ofFirst > 10 * 50);
        // A QMap keeps its keys sorted, so the expected list is in alphabetical order. Equal lists
        // mean that each of the five cases occurs and no other does.
        QCOMPARE(subtitleFrom.keys(), (QStringList{"empty", "epcid", "name", "tag id", "tag_name"}));

        for (const auto &u : state.collection("users"))
            UserPublic::fromJson(publicView(u));
        for (const auto &t : state.collection("tag_templates"))
            TagTemplate::fromJson(t);
        for (const auto &p : state.collection("passport_templates"))
            PassportTemplate::fromJson(p);
        for (const auto &d : state.collection("dpp_records"))
            DppRecord::fromJson(d);

        // Readings end when the tag was last seen, so they always lie in the
        // last days (the small organisation's tags, made here, checked whole).
        QVERIFY(state.readingTotal() >= 100000);
        for (const auto &t : state.collection("tags")) {
            if (t["organisation_id"] != orgs[1]["id"])
                continue;
            const QList<Reading> &series = state.readings(jsonString(t["id"]));
            // The stored count has to agree with the series, as the program shows the count
            // without loading the readings.
            QCOMPARE(t["reading_count"].get<qsizetype>(), series.size());
            const QDateTime last = QDateTime::fromString(jsonString(t["last_seen_at"]), Qt::ISODate);
            for (const Reading &r : series)
                QVERIFY(r.msecs <= last.toMSecsSinceEpoch() && r.msecs > last.addDays(-4).toMSecsSinceEpoch());
        }
        // No relative time is left unresolved.
        QVERIFY(!QString::fromStdString(state.collection("users").dump()).contains(QStringLiteral("_ago_min")));

        // The thousands of tags are made at start, not stored: the same
        // records on every start, with times relative to it.
        QVERIFY(parseJson(fixture)["tags"].size() < 100);
        // The same fixture started one day later. Apart from the shifted times the two states must
        // agree, which fails if the generator uses any chance that is not repeatable.
        SampleState later = SampleState::fromFixture(fixture, now.addDays(1));
        const Json &tags = state.collection("tags"), &shifted = later.collection("tags");
        QCOMPARE(shifted.size(), tags.size());
        QCOMPARE(later.collection("events").size(), state.collection("events").size());
        int compared = 0;
        // A step of 97 samples some 47 tags out of more than 4500, from the beginning of the list
        // to its end, and keeps the test fast.
        for (size_t i = 0; i < tags.size(); i += 97) {
            const auto seenAt = [](const Json &tag) {
                return QDateTime::fromString(jsonString(tag["last_seen_at"]), Qt::ISODate);
            };
            const QDateTime seen = seenAt(tags[i]);
            // A copy of the later tag gets its last sighting moved back by a day. After that the
            // two records must be the same text, so any other member that differs is found.
            Json same = shifted[i];
            if (seen.isValid())
                same["last_seen_at"] = SampleState::isoTime(seenAt(same).addDays(-1)).toStdString();
            QCOMPARE(same.dump(), tags[i].dump());
            // A tag that was never seen has no time to shift. It has already been compared as a
            // whole and is left out of the count below.
            if (!seen.isValid())
                continue;
            const QList<Reading> &x = state.readings(jsonString(tags[i]["id"]));
            const QList<Reading> &y = later.readings(jsonString(tags[i]["id"]));
            QCOMPARE(y.size(), x.size());
            for (qsizetype k = 0; k < x.size(); ++k) {
                // 86,400,000 milliseconds are one day. The times move with the start while the
                // measured values stay the same.
                QCOMPARE(y[k].msecs, x[k].msecs + 86'400'000);
                QCOMPARE(y[k].value, x[k].value);
            }
            ++compared;
        }
        // Makes sure that the loop did compare enough tags with a sighting and did not pass
        // because it skipped them.
        QVERIFY(compared > 20);

        // A SKU catalog long enough to scroll, with an entry without a label.
        QMap<QString, int> skusOf;
        int unlabelled = 0;
        for (const auto &s : state.collection("tag_skus")) {
            const TagSku sku = TagSku::fromJson(publicView(s));
            ++skusOf[jsonString(s["organisation_id"])];
            unlabelled += sku.label ? 0 : 1;
        }
        QVERIFY(skusOf.value(jsonString(orgs[1]["id"])) >= 40);
        QVERIFY(unlabelled > 0);
    }

    // ---- the tags and readers screens ----

    // The tag list's "All" asks for 1000 at skip 0, then 1000 at skip 1000;
    // the pages are windows of one order over every tag.
    void bigOrganisationPagesWhole()
    {
        // Must come before the client is made, since it replaces the server that init() started.
        QVERIFY(withGeneratedTags());
        const ApiClient admin = adminApi();
        const QList<Organisation> orgs = runSync(admin.organisations());
        QCOMPARE(orgs.size(), 3);
        const QString big = orgs[0].id;
        QList<Paginated<Tag>> pages;
        QSet<QString> ids;
        // Two full pages and one near the end: 4500 tags less 4400 skipped leave 100.
        for (const int skip : {0, 1000, 4400}) {
            pages.append(runSync(admin.tags(big, 1000, skip)));
            QCOMPARE(pages.last().total, 4500);
            for (const Tag &t : pages.last().items)
                ids.insert(t.id);
        }
        QCOMPARE(pages[1].items.size(), 1000);
        QCOMPARE(pages[2].items.size(), 100); // the short page that ends a load
        // 1000, 1000 and 100 different ids. A smaller number would mean that two pages share a
        // tag.
        QCOMPARE(ids.size(), 2100);
        // Two tags from offset 999 straddle the border between the first pages: one must be the
        // last of page one, the other the first of page two. A gap or an overlap would show here.
        const QList<Tag> seam = runSync(admin.tags(big, 2, 999)).items;
        QCOMPARE(seam.size(), 2);
        QCOMPARE(seam[0].id, pages[0].items.last().id);
        QCOMPARE(seam[1].id, pages[1].items.first().id);
        // Asking past the end is no error: the page is empty and the total is still right.
        const Paginated<Tag> past = runSync(admin.tags(big, 100, 4500));
        QVERIFY(past.items.isEmpty());
        QCOMPARE(past.total, 4500);
        QSet<QString> all;
        for (const auto &t : _server->state().collection("tags"))
            all.insert(jsonString(t["id"]));
        QCOMPARE(all.size(), qsizetype(_server->state().collection("tags").size())); // no id twice

        // The map: every located tag but those at exactly 0, 0, which the
        // client drops; spread over a region, with a dense cluster.
        int located = 0, atZero = 0;
        for (const auto &t : _server->state().collection("tags")) {
            // Leaves out tags of other organisations and those without a place. The latter are not
            // expected among the pins at all, so they must not be counted as located.
            if (t["organisation_id"] != big.toStdString() || t["last_lat"].is_null())
                continue;
            ++located;
            atZero += t["last_lat"] == 0.0 && t["last_lon"] == 0.0 ? 1 : 0;
        }
        QVERIFY(atZero > 0 && located < 4500);
        const QList<MapTag> pins = runSync(admin.tagsMap(big));
        // The exact number proves both halves: no located tag is missing, and the ones at 0, 0 are
        // gone.
        QCOMPARE(pins.size(), located - atZero);
        // Starts with west and east at the opposite ends of the range, so that the first pin sets
        // both.
        double west = 180, east = -180;
        int dense = 0;
        for (const MapTag &p : pins) {
            west = std::min(west, p.lon);
            east = std::max(east, p.lon);
            // Turns degrees into metres: a degree of latitude is about 111,320 m. A degree of
            // longitude shrinks with the cosine of the latitude, here about 0.59, so 0.001 degrees
            // are 111 m northward but only about 66 m eastward.
            const double north = (p.lat - 53.5290) * 111320;
            const double eastward = (p.lon - 9.9280) * 111320 * std::cos(53.529 * std::numbers::pi / 180);
            dense += std::hypot(north, eastward) < 300 ? 1 : 0; // the cold store
        }
        QVERIFY(east - west > 10);
        QVERIFY(dense > 600); // of the 700 placed there, less those never seen

        // The organisation with nothing in it yet.
        const QString empty = orgs[2].id;
        const Paginated<Tag> none = runSync(admin.tags(empty, 100));
        QVERIFY(none.items.isEmpty());
        QCOMPARE(none.total, 0);
        QVERIFY(runSync(admin.tagsMap(empty)).isEmpty());
        QCOMPARE(runSync(admin.readers(empty, 200)).total, 0);
        QCOMPARE(runSync(admin.events(empty, QString(), 0)).total, 0);
        QVERIFY(runSync(admin.recentActivity(empty)).isEmpty());
        QVERIFY(runSync(admin.tagTemplates(empty, 200)).isEmpty());
    }

    // Enough readings for every range chip, newest first, with a silence.
    void readingsForEveryRange()
    {
        const ApiClient admin = adminApi();
        const Json &fridge = tagNamed(QStringLiteral("Vaccine fridge 3"));
        const QString id = jsonString(fridge["id"]);
        const Tag tag = runSync(admin.tag(jsonString(fridge["organisation_id"]), id));
        // More than the largest request below, so that the limit and not the supply decides how
        // many readings come back.
        QVERIFY(tag.readingCount > 4096);
        const QList<TagReading> all = runSync(admin.tagReadings(id, 4096));
        QCOMPARE(all.size(), 4096);
        for (const int limit : {100, 500, 1000}) {
            const QList<TagReading> some = runSync(admin.tagReadings(id, limit));
            QCOMPARE(some.size(), limit);
            // A smaller request must be the beginning of the larger one: for a limit of 100 its
            // last reading is number 99 of the full list. This fails if a limit picks the oldest
            // readings or thins them out.
            QCOMPARE(some.last().timestamp, all[limit - 1].timestamp);
        }
        QList<qint64> gaps;
        int above = 0, below = 0;
        // Measures from each reading to the one before it in the list. With the newest first that
        // is a positive number of seconds, which the check below relies on to prove the order.
        for (qsizetype i = 1; i < all.size(); ++i)
            gaps.append(all[i].timestamp.secsTo(all[i - 1].timestamp));
        for (const TagReading &r : all) {
            // Both limits are read without a check, so the fridge must have them in the fixture.
            // The count on each side shows that the chart has readings to mark above and below.
            above += r.value > *tag.maxThreshold ? 1 : 0;
            below += r.value < *tag.minThreshold ? 1 : 0;
        }
        QVERIFY(std::all_of(gaps.begin(), gaps.end(), [](qint64 g) { return g > 0; })); // newest first
        std::sort(gaps.begin(), gaps.end());
        // The middle value of the sorted gaps. A few long silences do not move it, as they would
        // an average.
        QCOMPARE(gaps[gaps.size() / 2], 120); // every two minutes...
        QVERIFY(gaps.last() >= 5 * 3600);     // ...but for hours of silence
        QVERIFY(all.first().timestamp.secsTo(QDateTime::currentDateTimeUtc()) < 5 * 60);
        QVERIFY(above > 5 && below > 5);
        // The newest reading is above the limit, so the alert is a present one and not just
        // history.
        QVERIFY(all.first().value > *tag.maxThreshold); // in alert now

        // A tag with readings and no thresholds; the dashboard's detections.
        const Json &probe = tagNamed(QStringLiteral("Office ambient probe"));
        QVERIFY(probe["min_threshold"].is_null() && probe["max_threshold"].is_null());
        QVERIFY(runSync(admin.tagReadings(jsonString(probe["id"]), 100)).size() == 100);
        const QList<RecentActivity> recent = runSync(admin.recentActivity(jsonString(fridge["organisation_id"])));
        QCOMPARE(recent.size(), 10);
        QVERIFY(recent.first().timestamp >= recent.last().timestamp);
    }

    // One request for the whole selection; only that organisation's tags go,
    // with their readings, alerts and events.
    void bulkDeleteTakesTheNamedTags()
    {
        const ApiClient admin = adminApi();
        const QList<Organisation> orgs = runSync(admin.organisations());
        const QString big = orgs[0].id, small = orgs[1].id;
        // The fixture without generated tags is small enough for one page of 1000 to hold the
        // whole organisation. The totals at the end depend on that.
        const Paginated<Tag> before = runSync(admin.tags(big, 1000));
        QStringList ids; // all but two
        for (const Tag &t : before.items.mid(0, before.items.size() - 2))
            ids.append(t.id);
        // A tag of the other organisation, with events that must stay.
        const auto eventsOf = [&](const QString &tagId) {
            // Reads the live collection at each call, so the same lambda gives the count before
            // and after the deletion.
            const Json &events = _server->state().collection("events");
            return std::count_if(events.begin(), events.end(), [&](const Json &e) { return jsonString(e["tag_id"]) == tagId; });
        };
        // Looks for a tag that has events. With none, an unchanged count afterwards would prove
        // nothing, which is why the count is checked to be above zero.
        Tag elsewhere = runSync(admin.tags(small, 1)).items.first();
        for (const Tag &t : runSync(admin.tags(small, 100)).items) {
            if (eventsOf(t.id) > 0)
                elsewhere = t;
        }
        const auto elsewhereEvents = eventsOf(elsewhere.id);
        QVERIFY(elsewhereEvents > 0);
        // The id is copied out here, as the tag's record is gone after the deletion.
        const QString fridge = jsonString(tagNamed(QStringLiteral("Vaccine fridge 3"))["id"]);
        QVERIFY(ids.contains(fridge));
        QStringList named = ids;
        // Adds an id that belongs to another organisation and one that does not exist. Neither may
        // be touched, and neither may make the whole request fail.
        named << elsewhere.id << QStringLiteral("no-such-tag");

        // A viewer may not; a body that is no list of ids is refused.
        const ApiClient viewer = api(tokenFor(QStringLiteral("viewer@ruvo.example"), QStringLiteral("ruvo-viewer")));
        QCOMPARE(statusOf(viewer.bulkDeleteTags(small, {elsewhere.id})).code, 403);
        // An object with a list inside is not itself a list of ids, so it is refused before
        // anything is deleted.
        QCOMPARE(raw("POST", "/api/v1/organizations/" + big + "/tags/bulk-delete", QByteArray(R"({"ids":[]})"),
                     adminToken())
                     .status,
                 422);
        // Neither refused request may have removed anything.
        QCOMPARE(runSync(admin.tags(big, 1)).total, before.total);

        runSync(admin.bulkDeleteTags(big, named));
        const Paginated<Tag> left = runSync(admin.tags(big, 1000));
        QCOMPARE(left.total, 2);
        // The two tags that were not named are left, in the order they had before.
        QCOMPARE(left.items[0].id, before.items[before.items.size() - 2].id);
        QCOMPARE(left.items[1].id, before.items.last().id);
        QCOMPARE(runSync(admin.tag(small, elsewhere.id)).id, elsewhere.id);
        QCOMPARE(eventsOf(elsewhere.id), elsewhereEvents);
        QCOMPARE(statusOf(admin.tag(big, fridge)).code, 404);
        QCOMPARE(statusOf(admin.tagReadings(fridge, 10)).code, 404);
        for (const char *collection : {"alerts", "events"}) {
            // Checked in the state of the whole server, so a record left behind would be found
            // even if no request could show it any more.
            for (const auto &r : _server->state().collection(collection))
                QVERIFY(!ids.contains(jsonString(r["tag_id"])));
        }
        // Other events of the organisation stay, so the deletion did not simply clear them all.
        QVERIFY(runSync(admin.events(big, QString(), 0)).total > 0);
    }

    // Acknowledging names the tag: every open alert of it is acknowledged.
    void acknowledgeMarksTheTagsAlerts()
    {
        const ApiClient admin = adminApi();
        const QString fridge = jsonString(tagNamed(QStringLiteral("Vaccine fridge 3"))["id"]);
        // Kept as the picture before the change. The checks at the end go through both lists side
        // by side.
        const QList<TagAlert> before = runSync(admin.tagAlerts(fridge));
        const auto open = [](const QList<TagAlert> &alerts) {
            return std::count_if(alerts.begin(), alerts.end(), [](const TagAlert &a) { return !a.acknowledgedAt; });
        };
        QVERIFY(open(before) >= 3);
        QVERIFY(!before.last().triggeredAt); // those without a trigger time come last
        // Another tag's open alerts stay open.
        QString other;
        // Finds some other tag with an open alert; the last one met is used. It is the control
        // that shows the acknowledgement stays with its own tag.
        for (const auto &a : _server->state().collection("alerts")) {
            if (jsonString(a["tag_id"]) != fridge && a["acknowledged_at"].is_null())
                other = jsonString(a["tag_id"]);
        }
        const qsizetype otherOpen = open(runSync(admin.tagAlerts(other)));
        QVERIFY(otherOpen > 0);

        QCOMPARE(statusOf(api(visitorToken()).acknowledgeAlert(fridge)).code, 403);
        // The refused request must have left the alerts as they were.
        QCOMPARE(open(runSync(admin.tagAlerts(fridge))), open(before));

        runSync(admin.acknowledgeAlert(fridge));
        const QList<TagAlert> after = runSync(admin.tagAlerts(fridge));
        QCOMPARE(after.size(), before.size());
        QCOMPARE(open(after), 0);
        // The same alerts must come back in the same order. Those already acknowledged keep their
        // first time, the others get the present one, and acknowledging does not touch resolvedAt,
        // as it is not the same as solving the problem.
        for (qsizetype i = 0; i < after.size(); ++i) {
            QCOMPARE(after[i].id, before[i].id);
            if (before[i].acknowledgedAt)
                QCOMPARE(after[i].acknowledgedAt, before[i].acknowledgedAt); // kept
            else
                QVERIFY(after[i].acknowledgedAt->secsTo(QDateTime::currentDateTime()) < 60);
            QCOMPARE(after[i].resolvedAt, before[i].resolvedAt);
        }
        QCOMPARE(open(runSync(admin.tagAlerts(other))), otherOpen);
    }

    // The first dock gate's command log is long enough to page by 50, with
    // every status in lower case, results of every kind, and older records
    // named by "command" and "timestamp" on its last page.
    void dockGateHistoryPages()
    {
        const ApiClient admin = adminApi();
        const QString org = runSync(admin.organisations()).first().id;
        QString gate;
        for (const Reader &r : runSync(admin.readers(org, 200)).items)
            if (r.name == QLatin1String("Dock gate 1"))
                gate = r.id;
        QList<Json> log;
        QList<qsizetype> pages;
        // The first condition lets the loop begin, and the second goes on while pages are full. It
        // ends at the first page with fewer than 50 records, which is also the one with the
        // oldest.
        for (int skip = 0; pages.isEmpty() || pages.last() == 50; skip += 50) {
            const QList<Json> page = runSync(admin.readerCommands(org, gate, skip));
            pages.append(page.size());
            log.append(page);
        }
        QVERIFY(log.size() > 100);
        QCOMPARE(pages.mid(0, 2), (QList<qsizetype>{50, 50}));
        QSet<QString> statuses, results;
        for (const Json &c : log) {
            statuses.insert(jsonString(c["status"]));
            // type_name() gives the kind of a JSON value as text, so the set shows that results
            // may be plain text, an object or null.
            results.insert(QString::fromLatin1(c["result"].type_name()));
        }
        // Compared as whole sets, so an unexpected status or one in another letter case fails as
        // well as a missing one.
        QCOMPARE(statuses, (QSet<QString>{"completed", "failed", "timeout", "running", "pending"}));
        QCOMPARE(results, (QSet<QString>{"string", "object", "null"}));
        QVERIFY(log.last().contains("command") && log.last().contains("timestamp"));
        // The older records use the other pair of names instead of the present one, not in
        // addition to it, so a reader of the log must try both.
        QVERIFY(!log.last().contains("command_type") && !log.last().contains("created_at"));
    }

    // Reboot, status, config and inventory report and change the reader.
    void readerCommandsFollowTheReader()
    {
        const ApiClient admin = adminApi();
        const QString org = runSync(admin.organisations()).first().id;
        QMap<QString, Reader> byName;
        for (const Reader &r : runSync(admin.readers(org, 200)).items)
            byName.insert(r.name, r);
        const Reader room = byName.value(QStringLiteral("Cold room A"));
        QVERIFY(room.isOnline());
        // The two states must differ at the start, or the checks after the reboot could not show
        // that it made the reader take on the desired one.
        QVERIFY(room.observedState != room.desiredState);
        // More than 86,400 seconds is over a day. After the reboot the same figure must be below a
        // minute.
        QVERIFY(runSync(admin.readerStatus(org, room.id))["uptime_seconds"].get<qint64>() > 86400);

        const Json accepted = runSync(admin.readerRestart(org, room.id));
        QCOMPARE(jsonString(accepted["status"]), QStringLiteral("accepted"));
        const Json status = runSync(admin.readerStatus(org, room.id));
        QVERIFY(status["uptime_seconds"].get<qint64>() < 60);
        QCOMPARE(jsonString(status["observed_state"]), room.desiredState);
        QCOMPARE(runSync(admin.getReader(org, room.id)).observedState, room.desiredState);
        QStringList log;
        for (const Json &c : runSync(admin.readerCommands(org, room.id, 0)))
            log.append(jsonString(c["command_type"]) + QLatin1Char(' ') + jsonString(c["status"]));
        // Newest first: the status after the reboot, the reboot, and the status before it.
        // getReader and the command list are not commands and leave no entry.
        QCOMPARE(log.mid(0, 3), (QStringList{"status completed", "reboot completed", "status completed"}));

        // An offline reader does not answer, and nothing about it changes.
        const Reader hall = byName.value(QStringLiteral("Freezer hall"));
        QVERIFY(!hall.isOnline());
        QCOMPARE(statusOf(admin.readerRestart(org, hall.id)).code, 504);
        // A command that got no answer is still recorded, with "timeout" as its status.
        QCOMPARE(jsonString(runSync(admin.readerCommands(org, hall.id, 0)).first()["status"]), QStringLiteral("timeout"));
        QCOMPARE(runSync(admin.getReader(org, hall.id)).observedState, hall.observedState);

        // The reader whose clock is ahead answers; its inventory lists the
        // tags it saw, which count as seen now; the config follows an edit.
        const Reader yard = byName.value(QStringLiteral("Yard gate"));
        // Worked out from the state before the inventory runs. Afterwards the times would have
        // changed, since the inventory marks its tags as just seen.
        QSet<QString> inField;
        for (const auto &t : _server->state().collection("tags")) {
            const QDateTime at = QDateTime::fromString(jsonString(t["last_seen_at"]), Qt::ISODate);
            // A tag counts as in the field if this reader was the last to see it and did so within
            // six hours.
            if (jsonString(t["last_seen_by_reader_id"]) == yard.id && at.secsTo(QDateTime::currentDateTime()) < 6 * 3600)
                inField.insert(jsonString(t["epcid"]));
        }
        QVERIFY(!inField.isEmpty());
        const Json inventory = runSync(admin.readerInventory(org, yard.id, true));
        QCOMPARE(inventory["count"], Json(inField.size()));
        QSet<QString> listed;
        for (const Json &row : inventory["tags"])
            listed.insert(jsonString(row["epc"]));
        // Compares the tags themselves, because an equal count could hide a wrong tag in place of
        // a right one.
        QCOMPARE(listed, inField);
        QVERIFY(inventory["tags"][0]["epc"].is_string() && inventory["tags"][0].contains("temperature"));
        // The inventory names a tag by its EPC, while the request needs the id, so it is looked up
        // in the state.
        const Tag seen = runSync(admin.tag(org, jsonString(tagWithEpc(jsonString(inventory["tags"][0]["epc"]))["id"])));
        QVERIFY(seen.lastSeenAt->secsTo(QDateTime::currentDateTime()) < 60);
        // The last argument decides whether the rows carry a temperature: here the member is
        // absent altogether and not just null.
        QVERIFY(!runSync(admin.readerInventory(org, yard.id, false))["tags"][0].contains("temperature"));
        runSync(admin.updateReader(yard.id, Json{{"name", "Yard gate"}, {"device_model", "Impinj R700"},
                                                 {"role", "MONITOR"}, {"desired_state", "STANDBY"},
                                                 {"mac_address", nullptr}, {"lat", 53.5}, {"lon", 9.9}}));
        const Json config = runSync(admin.readerConfig(org, yard.id));
        QCOMPARE(jsonString(config["role"]), QStringLiteral("MONITOR"));
        QCOMPARE(jsonString(config["desired_state"]), QStringLiteral("STANDBY"));
    }

    void tiles_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("the world") << QByteArray("GET") << "/tiles/0/0/0.png" << 200;
        // Zoom z has 2^z tiles on each side. At zoom 19 that is 524,288, so 524,287 is the last
        // valid number in both directions.
        QTest::newRow("deepest corner") << QByteArray("GET") << "/tiles/19/524287/524287.png" << 200;
        // Zoom 2 has four columns, numbered 0 to 3, so 4 is the first one outside.
        QTest::newRow("x beyond the zoom") << QByteArray("GET") << "/tiles/2/4/0.png" << 404;
        QTest::newRow("zoom too deep") << QByteArray("GET") << "/tiles/20/0/0.png" << 404;
        QTest::newRow("not a number") << QByteArray("GET") << "/tiles/3/a/1.png" << 404;
        // Many number parsers take "+1" as 1, so the server must accept digits alone.
        QTest::newRow("signed") << QByteArray("GET") << "/tiles/3/+1/1.png" << 404;
        QTest::newRow("no extension") << QByteArray("GET") << "/tiles/3/1/1" << 404;
        QTest::newRow("one level more") << QByteArray("GET") << "/tiles/3/1/1/1.png" << 404;
        QTest::newRow("written to") << QByteArray("POST") << "/tiles/3/1/1.png" << 405;
    }
    // Plain tiles for the map, without a token, cached by their headers.
    void tiles()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // Used twice with the same method and path, so that the two answers differ just by the
        // header that is added.
        const auto fetch = [&](const http::Headers &headers) {
            http::Request request;
            request.method = method;
            request.url = QUrl(_server->baseUrl() + path);
            request.headers = headers;
            request.headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("ruvo-test")));
            return runSync(http::send(std::move(request), 5000));
        };
        const HttpResponse r = fetch({});
        QCOMPARE(r.status, status);
        if (status != 200)
            return;
        QCOMPARE(r.header("content-type"), std::optional<QByteArray>("image/png"));
        // 604,800 seconds are seven days.
        QVERIFY(r.header("cache-control").value_or(QByteArray()).contains("max-age=604800"));
        const QImage tile = QImage::fromData(r.body, "PNG");
        QCOMPARE(tile.size(), QSize(256, 256));
        QVERIFY(qGray(tile.pixel(100, 100)) > 220);                       // a light fill...
        // Column 0 lies on the edge of the tile, where the grid line is, so it must be darker than
        // a point in the middle.
        QVERIFY(qGray(tile.pixel(0, 100)) < qGray(tile.pixel(100, 100))); // ...with a faint grid
        // The tag of a cached copy is answered with 304 and no body.
        const HttpResponse again = fetch({{"If-None-Match", *r.header("etag")}});
        QCOMPARE(again.status, 304);
        QVERIFY(again.body.isEmpty());
    }

    void uploads_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("the logo") << QByteArray("GET") << "/api/v1/uploads/logo.png" << 200;
        QTest::newRow("another file") << QByteArray("GET") << "/api/v1/uploads/other.png" << 404;
        QTest::newRow("written to") << QByteArray("PUT") << "/api/v1/uploads/logo.png" << 405;
    }
    // The public logo that one organisation's logo_url names, without a token.
    void uploads()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        http::Request request;
        request.method = method;
        request.url = QUrl(_server->baseUrl() + path);
        const HttpResponse r = runSync(http::send(std::move(request), 5000));
        QCOMPARE(r.status, status);
        if (status != 200)
            return;
        QCOMPARE(r.header("content-type"), std::optional<QByteArray>("image/png"));
        QVERIFY(!QImage::fromData(r.body, "PNG").isNull());
        const QList<Organisation> orgs = runSync(adminApi().organisations());
        // The organisation stores the address as the bare path, with no host, so it can be
        // compared directly with the path that was requested.
        QVERIFY(std::any_of(orgs.begin(), orgs.end(),
                            [&](const Organisation &o) { return o.logoUrl == std::optional<QString>(path); }));
    }

    void executableStartsAndAnswers()
    {
        QProcess process;
        // Port 0 lets the system choose a free one, so the test does not clash with a server
        // already running. The real address then has to be read from the output.
        process.start(QStringLiteral(RUVO_SAMPLE_SERVER_EXE), {QStringLiteral("--port"), QStringLiteral("0"),
                                                              QStringLiteral("--quiet")});
        QVERIFY(process.waitForStarted());
        QString base;
        // Must fit a whole line, so other output that happens to mention an address is not taken
        // for it.
        const QRegularExpression listening(QStringLiteral("^listening on (http://127\\.0\\.0\\.1:\\d+)$"));
        QString printed;
        // Ends when the address is known, or when no further output comes in time or the program
        // has ended. In the latter case base stays empty and the check below shows what was
        // printed.
        while (base.isEmpty() && process.waitForReadyRead(10000)) {
            // Reads whole lines only, as a piece of output may end in the middle of one. It goes
            // on after the address is found, so that lines which came along with it are kept for
            // the checks on the accounts.
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                printed += line + QLatin1Char('\n');
                const auto m = listening.match(line);
                if (m.hasMatch())
                    base = m.captured(1);
            }
        }
        QVERIFY2(!base.isEmpty(), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("admin@ruvo.example")));
        QVERIFY(printed.contains(QStringLiteral("ruvo-operator")));
        QCOMPARE(runSync(ApiClient(base).serverVersion()), std::optional<QString>(QStringLiteral("1.8.2")));
        process.terminate();
        // A polite request to end is not heeded by every kind of process on every platform, so the
        // process is killed if it does not end in time. Otherwise it would outlive the test.
        QVERIFY(process.waitForFinished(5000) || (process.kill(), process.waitForFinished(5000)));

        // --code prints the codes an authenticator shows for the sample secret.
        QProcess codes;
        codes.start(QStringLiteral(RUVO_SAMPLE_SERVER_EXE), {QStringLiteral("--code")});
        QVERIFY(codes.waitForFinished(10000));
        QCOMPARE(codes.exitCode(), 0);
        const QString text = QString::fromUtf8(codes.readAllStandardOutput());
        const auto m = QRegularExpression(QStringLiteral("operator@ruvo\\.example  (\\d{6})")).match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        // The code was printed a moment ago and its step may have turned since; verify allows one
        // step of drift, so that does not fail the test.
        QVERIFY(totp::verify(*totp::base32Decode(u"RUVOSAMPLETWOSTEPVERIFICATION234"), m.captured(1),
                             QDateTime::currentSecsSinceEpoch()));
    }
};

// No window is needed: QImage works without a GUI application, so the test also runs where there
// is no display.
QTEST_GUILESS_MAIN(SampleServerTest)
#include "tst_sample_server.moc"
