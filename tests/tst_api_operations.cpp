// Every REST operation on the wire: one row per operation with the request
// it must send and the result it must make of a scripted reply, through
// real HTTP against the fake server. Expected values come from the
// operation tables, not from the client code.

#include "api/api_client.h"
#include "api_wire_support.h"
#include "support/fake_server.h"
#include "support/test_util.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <vector>

Q_DECLARE_METATYPE(ruvo::test::Scripted)

using namespace ruvo;
using namespace ruvo::test;

namespace {

using Call = std::function<QString(const ApiClient &)>;

struct WireCase {
    const char *name;
    Call call;
    QByteArray method;
    QByteArray path;
    QByteArray query;       // without "?", empty for none
    QByteArray body;        // exact bytes; empty for none
    QByteArray contentType; // exact value; empty when the header must be absent
    Scripted reply;
    QString expected;       // summary of the result (api_wire_support.h)
    bool bare = false;      // no Accept and no Authorization either
};

const QByteArray kJson = "application/json";

std::vector<WireCase> sessionCases()
{
    return {
        {"login", [](const ApiClient &a) { return run(a.login("ann@example.com", "pw")); },
         "POST", "/api/v1/login/access-token", "",
         "username=ann%40example.com&password=pw&grant_type=password",
         "application/x-www-form-urlencoded",
         Scripted::json({{"access_token", "T1"}, {"token_type", "bearer"}}), "success T1", true},
        {"verify2sv", [](const ApiClient &a) { return run(a.verify2sv("M1", "123456")); },
         "POST", "/api/v1/login/2sv-verify", "", R"({"mfa_token":"M1","code":"123456"})", kJson,
         Scripted::json({{"access_token", "T2"}}), "T2"},
        {"visitorSession", [](const ApiClient &a) { return run(a.visitorSession()); },
         "POST", "/api/v1/demo/visitor-session", "", "", "",
         Scripted::json({{"access_token", "V1"}}), "V1"},
        {"demoBanner", [](const ApiClient &a) { return run(a.demoBanner()); },
         "GET", "/api/v1/demo/banner", "", "", "",
         Scripted::json({{"enabled", true}, {"purge_interval_hours", 24.0}}), "banner true 24"},
        {"me", [](const ApiClient &a) { return run(a.me()); },
         "GET", "/api/v1/users/me", "", "", "",
         Scripted::json({{"id", "u1"}, {"email", "ann@example.com"}}), "user u1 ann@example.com"},
        {"serverVersion", [](const ApiClient &a) { return run(a.serverVersion()); },
         "GET", "/api/v1/utils/version", "", "", "", Scripted::json({{"version", "1.4.2"}}), "1.4.2"},
        {"organisations", [](const ApiClient &a) { return run(a.organisations()); },
         "GET", "/api/v1/organisations/", "", "", "",
         Scripted::json({{"data", {{{"id", "o1"}, {"name", "Acme"}}, {{"id", 7}, {"name", "Beta"}}}}}),
         "[o1 Acme, 7 Beta]"},
        {"twoSvStatus", [](const ApiClient &a) { return run(a.twoSvStatus()); },
         "GET", "/api/v1/2sv/status", "", "", "",
         Scripted::json({{"enabled", true}, {"recovery_codes_remaining", 8}}),
         R"({"enabled":true,"recovery_codes_remaining":8})"},
        {"twoSvSetup", [](const ApiClient &a) { return run(a.twoSvSetup()); },
         "POST", "/api/v1/2sv/setup", "", "null", kJson,
         Scripted::json({{"secret", "S"}, {"otpauth_uri", "otpauth://totp/x"}}),
         R"({"secret":"S","otpauth_uri":"otpauth://totp/x"})"},
        {"twoSvEnable", [](const ApiClient &a) { return run(a.twoSvEnable("654321")); },
         "POST", "/api/v1/2sv/enable", "", R"({"code":"654321"})", kJson,
         Scripted::json({{"recovery_codes", {"a", "b"}}}), R"({"recovery_codes":["a","b"]})"},
        {"twoSvDisable", [](const ApiClient &a) { return run(a.twoSvDisable()); },
         "POST", "/api/v1/2sv/disable", "", R"({"code":null})", kJson, Scripted::empty(204), "done"},
    };
}

const std::vector<WireCase> &allCases()
{
    static const std::vector<WireCase> cases = [] {
        std::vector<WireCase> all;
        for (auto part : {sessionCases()})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }();
    return cases;
}

// A port on this host where nothing listens.
QString deadBaseUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

class ApiOperationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wire_data()
    {
        QTest::addColumn<int>("index");
        const auto &cases = allCases();
        for (int i = 0; i < int(cases.size()); ++i)
            QTest::newRow(cases[size_t(i)].name) << i;
    }

    void wire()
    {
        QFETCH(int, index);
        const WireCase &c = allCases()[size_t(index)];
        FakeServer server;
        server.enqueue(c.reply);
        const ApiClient api(server.baseUrl(), QStringLiteral("tok"));

        QCOMPARE(c.call(api), c.expected);

        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest r = server.last();
        QCOMPARE(r.method, c.method);
        QCOMPARE(r.path, c.path);
        QCOMPARE(r.query, c.query);
        QCOMPARE(r.body, c.body);
        QCOMPARE(r.header("Content-Type").value_or(QByteArray()), c.contentType);
        QCOMPARE(r.header("Accept"), c.bare ? std::nullopt : std::optional<QByteArray>(kJson));
        QCOMPARE(r.header("Authorization"),
                 c.bare ? std::nullopt : std::optional<QByteArray>("Bearer tok"));
    }

    // Every operation is in the table once.
    void tableIsComplete()
    {
        QSet<QByteArray> names;
        for (const auto &c : allCases())
            names.insert(c.name);
        QCOMPARE(names.size(), qsizetype(allCases().size()));
    }

    // ---- sign-in ----

    void loginFormEncoding()
    {
        FakeServer server;
        server.enqueue(Scripted::json({{"access_token", "T"}}));
        const QString password = QStringLiteral("a b&c=d+é");
        QCOMPARE(run(ApiClient(server.baseUrl()).login("x y@z", password)), QStringLiteral("success T"));
        QCOMPARE(server.last().body,
                 QByteArray("username=x+y%40z&password=a+b%26c%3Dd%2B%C3%A9&grant_type=password"));
        // What a form parser makes of it is the password as typed.
        QUrlQuery parsed(QString::fromUtf8(server.last().body).replace(u'+', u' '));
        QCOMPARE(parsed.queryItemValue("password", QUrl::FullyDecoded), password);
        QCOMPARE(parsed.queryItemValue("username", QUrl::FullyDecoded), QStringLiteral("x y@z"));
    }

    void loginOutcome_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mfa") << QByteArray(R"({"mfa_required":true,"mfa_token":"M"})") << "mfa M";
        QTest::newRow("mfa numeric token") << QByteArray(R"({"mfa_required":true,"mfa_token":42})") << "mfa 42";
        QTest::newRow("mfa without token")
            << QByteArray(R"({"mfa_required":true,"mfa_token":null,"access_token":"T"})") << "success T";
        QTest::newRow("mfa_required as text")
            << QByteArray(R"({"mfa_required":"true","mfa_token":"M","access_token":"T"})") << "success T";
        QTest::newRow("mfa_required false")
            << QByteArray(R"({"mfa_required":false,"mfa_token":"M","access_token":"T"})") << "success T";
        QTest::newRow("numeric access token") << QByteArray(R"({"access_token":12345})") << "success 12345";
        QTest::newRow("no access token") << QByteArray(R"({"token_type":"bearer"})") << "error type";
        QTest::newRow("null access token") << QByteArray(R"({"access_token":null})") << "error type";
        QTest::newRow("mfa without any token") << QByteArray(R"({"mfa_required":true})") << "error type";
        QTest::newRow("not an object") << QByteArray(R"(["T"])") << "error type";
    }

    void loginOutcome()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        FakeServer server;
        server.enqueue(Scripted::raw(200, reply, "application/json"));
        QCOMPARE(run(ApiClient(server.baseUrl()).login("u", "p")), expected);
    }

    void loginRejected()
    {
        FakeServer server;
        server.enqueue(Scripted::json(400, {{"detail", "Incorrect email or password"}}));
        QCOMPARE(run(ApiClient(server.baseUrl()).login("u", "p")),
                 QStringLiteral("api 400 Incorrect email or password"));
    }

    // verify2sv and visitorSession read their token as login does.
    void tokenReplies_data()
    {
        QTest::addColumn<bool>("visitor");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        for (bool visitor : {false, true}) {
            const char *who = visitor ? "visitor " : "verify ";
            QTest::addRow("%snumeric", who) << visitor << QByteArray(R"({"access_token":7})") << "7";
            QTest::addRow("%smissing", who) << visitor << QByteArray(R"({})") << "error type";
            QTest::addRow("%snull", who) << visitor << QByteArray(R"({"access_token":null})") << "error type";
            QTest::addRow("%sarray", who) << visitor << QByteArray(R"([])") << "error type";
        }
    }

    void tokenReplies()
    {
        QFETCH(bool, visitor);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        FakeServer server;
        server.enqueue(Scripted::raw(200, reply, "application/json"));
        const ApiClient api(server.baseUrl());
        QCOMPARE(visitor ? run(api.visitorSession()) : run(api.verify2sv("M", "1")), expected);
    }

    void verifyRejected()
    {
        FakeServer server;
        server.enqueue(Scripted::json(401, {{"detail", "Invalid code"}}));
        QCOMPARE(run(ApiClient(server.baseUrl()).verify2sv("M", "000000")),
                 QStringLiteral("api 401 Invalid code"));
    }

    void tokenlessClientSendsNoAuthorization()
    {
        FakeServer server;
        server.enqueue(Scripted::json({{"access_token", "V"}}));
        server.enqueue(Scripted::json({{"enabled", false}}));
        const ApiClient api(server.baseUrl());
        QCOMPARE(run(api.visitorSession()), QStringLiteral("V"));
        QCOMPARE(run(api.demoBanner()), QStringLiteral("banner false none"));
        for (const auto &r : server.requests()) {
            QVERIFY(!r.hasHeader("Authorization"));
            QVERIFY(!r.hasHeader("Content-Type"));
        }
    }

    // ---- the operations that never fail ----

    void demoBannerDefaults_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::newRow("404") << Scripted::json(404, {{"detail", "Not Found"}});
        QTest::newRow("array") << Scripted::json(Json::array({1, 2}));
        QTest::newRow("purge hours as text") << Scripted::json({{"enabled", true}, {"purge_interval_hours", "24"}});
        QTest::newRow("html") << Scripted::raw(200, "<html>", "text/html");
        QTest::newRow("empty") << Scripted::empty();
        QTest::newRow("dropped") << Scripted::closeConnection();
    }

    void demoBannerDefaults()
    {
        QFETCH(Scripted, reply);
        FakeServer server;
        server.enqueue(reply);
        QCOMPARE(run(ApiClient(server.baseUrl()).demoBanner()), QStringLiteral("banner false none"));
    }

    void serverVersionNone_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::newRow("number") << Scripted::json({{"version", 2}});
        QTest::newRow("null") << Scripted::json({{"version", nullptr}});
        QTest::newRow("array") << Scripted::json(Json::array({"1.0"}));
        QTest::newRow("500") << Scripted::json(500, {{"version", "1.0"}});
        QTest::newRow("html") << Scripted::raw(200, "<html>", "text/html");
    }

    void serverVersionNone()
    {
        QFETCH(Scripted, reply);
        FakeServer server;
        server.enqueue(reply);
        QCOMPARE(run(ApiClient(server.baseUrl(), QStringLiteral("t")).serverVersion()), QStringLiteral("none"));
    }

    void neverFailingWithoutServer()
    {
        const ApiClient api(deadBaseUrl());
        QCOMPARE(run(api.demoBanner()), QStringLiteral("banner false none"));
        QCOMPARE(run(api.serverVersion()), QStringLiteral("none"));
        QCOMPARE(run(api.me()), QStringLiteral("error transport"));
    }
};

QTEST_GUILESS_MAIN(ApiOperationsTest)
#include "tst_api_operations.moc"
