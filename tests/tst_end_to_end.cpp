// The real program against the sample server: started with a token already
// in the credential store, it restores the session and reaches the
// signed-in shell.

#include "api/api_client.h"
#include "api/credential_store.h"
#include "sample_server.h"
#include "support/test_util.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;
using namespace ruvo::sample;

class EndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startWithStoredTokenReachesTheShell()
    {
        // The program keeps its token in the system credential store; only the
        // private keyring of scripts/test may be written here.
        KeychainCredentialStore store(QStringLiteral("ruvo_dashboard"));
        if (qEnvironmentVariableIsEmpty("RUVO_BUILD_DIR") || !runSync(store.write("e2e-probe", "x")))
            QSKIP("Needs the private keyring of scripts/test");
        runSync(store.remove("e2e-probe"));

        SampleServer server(SampleState::fromFixture(SampleState::builtInFixture()));
        QVERIFY(server.listenOnLoopback());
        QList<QByteArray> answered;
        server.onAnswered = [&](const QByteArray &line) { answered << line; };
        const auto signIn = runSync(ApiClient(server.baseUrl()).login("admin@ruvo.example", "ruvo-admin"));
        const auto *success = std::get_if<LoginSuccess>(&signIn);
        QVERIFY(success);
        QVERIFY(runSync(store.write("access_token", success->token)));
        answered.clear();

        QTemporaryDir home;
        const QString folder = home.path() + "/Library/Application Support/ruvo_dashboard";
        QVERIFY(QDir().mkpath(folder));
        QFile config(folder + "/config.json");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(toJsonBytes({{"base_url", server.baseUrl()}, {"theme_mode", "light"}}));
        config.close();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(RUVO_DASHBOARD_EXE), {});
        QVERIFY(program.waitForStarted());

        QTRY_VERIFY_WITH_TIMEOUT(answered.size() >= 3, 20000);
        QTest::qWait(300); // anything else the start asks for
        QCOMPARE(answered.value(0), QByteArray("GET /api/v1/users/me -> 200"));
        QCOMPARE(answered.value(1), QByteArray("GET /api/v1/utils/version -> 200"));
        QCOMPARE(answered.value(2), QByteArray("GET /api/v1/organisations/ -> 200"));
        QCOMPARE(program.state(), QProcess::Running);

        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
        runSync(store.remove("access_token"));
        // The token stayed in the credential store, never in the file.
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(!config.readAll().contains(success->token.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
