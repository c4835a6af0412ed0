// The system information screen against the fake server over real HTTP:
// the health check's answers as the badge shows them, "Re-check", and the
// session rows following each notification without a new check.

#include "api/http.h"
#include "screens/system/admin_system_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/list_controls.h"
#include "widgets/vision_widgets.h"

#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Drives the real screen against a scripted HTTP server and reads the result back from its widgets
// by object name. A test scripts the account and the health answer first, then signs in and shows
// the screen, because showing it is what sends the first check. The health badge depends on that
// answer, while the other rows come from the signed-in session and can be read at once. Request
// lines recorded by the server show how many checks really went out.
const QByteArray kHealth = "GET /api/v1/utils/health-check/";

// Each exact match adds 1, so a request with another method or a query string would not be
// counted.
int healthChecks(const ScreenFixture &f)
{
    int n = 0;
    for (const QByteArray &line : f.screenRequests())
        n += line == kHealth;
    return n;
}

} // namespace

class AdminSystemScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;

    ui::StatusBadge *badge() const { return f->find<ui::StatusBadge>(QStringLiteral("healthBadge")); }
    ui::IconAction *recheck() const { return f->find<ui::IconAction>(QStringLiteral("recheckButton")); }
    QString row(const char *name) const { return f->text(QString::fromLatin1(name)); }

private slots:
    // Qt Test calls this before each test function and each data row, so every row of health()
    // starts with a new fixture and counts its requests from zero.
    void init()
    {
        f = std::make_unique<ScreenFixture>();
    }
    void cleanup()
    {
        f.reset();
        // Runs even when a test stops at a failed check, so the short time-out set in health()
        // cannot reach the next test.
        http::timeouts() = http::Timeouts{};
    }

    // Checking until the first answer, then the badge; the rows from the
    // session.
    void opening()
    {
        f->serveAccount();
        // The 150 ms delay keeps the check pending while the "Checking…" state is compared below
        // without waiting.
        f->server.on("GET", "/utils/health-check/", Scripted::json(true).after(150));
        f->signIn();
        f->show(new AdminSystemScreen);
        QCOMPARE(row("healthLine"), "Checking\u2026");
        QVERIFY(f->visible(QStringLiteral("healthSpinner")));
        QVERIFY(!badge()->isVisible());
        QVERIFY(!recheck()->isEnabled());
        QTRY_COMPARE(row("healthLine"), "Backend is reachable and healthy.");
        QCOMPARE(badge()->label(), "HEALTHY");
        QVERIFY(badge()->isVisible());
        QVERIFY(!f->visible(QStringLiteral("healthSpinner")));
        QVERIFY(recheck()->isEnabled());
        QCOMPARE(healthChecks(*f), 1);
        QCOMPARE(f->server.last().header("Authorization"), std::optional<QByteArray>("Bearer tok"));

        QCOMPARE(row("serverValue"), f->server.baseUrl());
        QCOMPARE(row("organisationValue"), "Acme");
        QCOMPARE(row("organisationCountValue"), "2");
        QCOMPARE(row("signedInValue"), "ann@example.com");
        QCOMPARE(row("roleValue"), "Superuser");
        QCOMPARE(row("appValue"), "RUVO Dashboard");
        QCOMPARE(row("versionValue"), "1.1.0");
        QCOMPARE(row("platformValue"), "Windows x86-64");
    }

    void health_data()
    {
        QTest::addColumn<int>("status"); // -1 a time-out, -2 a dropped connection
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("badge");
        QTest::newRow("empty 2xx") << 200 << QByteArray() << "HEALTHY";
        QTest::newRow("204") << 204 << QByteArray() << "HEALTHY";
        QTest::newRow("true") << 200 << QByteArray("true") << "HEALTHY";
        QTest::newRow("500") << 500 << QByteArray("{\"detail\":\"down\"}") << "UNREACHABLE";
        QTest::newRow("404") << 404 << QByteArray("{}") << "UNREACHABLE";
        // A 2xx status is not enough: a body that is present must also parse.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>ok") << "UNREACHABLE";
        QTest::newRow("time-out") << -1 << QByteArray() << "UNREACHABLE";
        QTest::newRow("dropped") << -2 << QByteArray() << "UNREACHABLE";
    }
    void health()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, badge);
        f->serveAccount();
        // Set before the screen is shown, so its first check already runs with it and the stalled
        // row ends well within the wait for the badge.
        if (status == -1)
            http::timeouts().standardMs = 300;
        // The negative codes are picked off first and never reach raw(). The "<html>ok" row still
        // goes out as application/json, so only its body is wrong.
        Scripted answer = status == -1   ? Scripted::stall()
                          : status == -2 ? Scripted::closeConnection()
                                         : Scripted::raw(status, body, body.isEmpty() ? QByteArray() : "application/json");
        f->server.on("GET", "/utils/health-check/", answer);
        f->signIn();
        f->show(new AdminSystemScreen);
        // "this->" is needed because QFETCH declares a local string that hides the badge() method.
        // The badge stays hidden during a check, so its showing marks the answer.
        QTRY_VERIFY(this->badge()->isVisible());
        QCOMPARE(this->badge()->label(), badge);
        QCOMPARE(row("healthLine"), badge == "HEALTHY" ? QStringLiteral("Backend is reachable and healthy.")
                                                       : QStringLiteral("Backend did not respond to the health check."));
        // A failed check is reported on the page alone, with no snack and, by the count below, no
        // retry.
        QCOMPARE(f->snack(), QString());
        QCOMPARE(healthChecks(*f), 1);
    }

    // "Re-check" asks once more; an organisation switch redraws the rows
    // at once and asks nothing.
    void recheckAndSwitch()
    {
        f->serveAccount();
        f->server.on("GET", "/utils/health-check/", Scripted::raw(503, "{}", "application/json"));
        f->signIn();
        f->show(new AdminSystemScreen);
        QTRY_COMPARE(badge()->label(), "UNREACHABLE");

        // Replaces the 503 only after it has been shown, so the second check gets the new answer.
        f->server.on("GET", "/utils/health-check/", Scripted::json(true).after(100));
        QTest::mouseClick(recheck(), Qt::LeftButton);
        QCOMPARE(row("healthLine"), "Checking\u2026");
        QVERIFY(!recheck()->isEnabled());
        QTest::mouseClick(recheck(), Qt::LeftButton); // disabled: no second check
        QTRY_COMPARE(badge()->label(), "HEALTHY");
        // One check from opening plus one from the first click.
        QCOMPARE(healthChecks(*f), 2);

        // Counts requests of every kind, so the switch may not fetch anything at all.
        const qsizetype before = f->server.requests().size();
        f->selectOrganisation(QStringLiteral("o2"));
        QCOMPARE(row("organisationValue"), "Beta");
        QCOMPARE(badge()->label(), "HEALTHY");
        QVERIFY(recheck()->isEnabled());
        QCOMPARE(f->server.requests().size(), before);
    }

    // A user is signed in here, but without superuser rights and with an empty organisation list,
    // which gives the dash, "0" and "Member".
    void withoutOrganisationsOrUser()
    {
        f->serveAccount({{"id", "u2"}, {"email", "bo@example.com"}, {"is_superuser", false}}, Json::array());
        f->server.on("GET", "/utils/health-check/", Scripted::json(true));
        f->signIn();
        f->show(new AdminSystemScreen);
        QCOMPARE(row("organisationValue"), "\u2014");
        QCOMPARE(row("organisationCountValue"), "0");
        QCOMPARE(row("roleValue"), "Member");
        QTRY_COMPARE(badge()->label(), "HEALTHY");
        for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            ThemeController::instance().setMode(mode, false);
            grabToPng(f->screen(), QStringLiteral("system-%1").arg(mode == ThemeMode::dark ? "dark" : "light"));
        }
        // The loop ends on dark, so the narrow picture is taken in the dark theme.
        f->show(new AdminSystemScreen, QSize(420, 800));
        grabToPng(f->screen(), QStringLiteral("system-narrow"));
    }
};

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(AdminSystemScreenTest)
#include "tst_admin_system_screen.moc"
