// The access token in the real system credential store (the Secret Service
// here): stored, read back, deleted, and never written to "config.json".
// Needs a reachable, unlocked store, as scripts/test provides; without one
// the tests are skipped.

#include "api/credential_store.h"
#include "api/storage.h"
#include "support/test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ruvo;
using ruvo::test::runSync;

namespace {

// A service name of the tests' own, so a developer's real entry is never
// touched.
const QString kService = QStringLiteral("ruvo_dashboard_tests");
const QString kKey = QStringLiteral("access_token");

} // namespace

class KeychainTest : public QObject {
    Q_OBJECT

    QByteArray _savedHome;

private Q_SLOTS:
    void initTestCase()
    {
        _savedHome = qgetenv("HOME");
        KeychainCredentialStore store(kService);
        const QString probe = QStringLiteral("probe");
        if (!runSync(store.write(probe, probe)))
            QSKIP("No system credential store reachable (run the tests through scripts/test "
                  "for a Secret Service in a private D-Bus session)");
        QVERIFY(runSync(store.remove(probe)));
    }

    void cleanupTestCase() { qputenv("HOME", _savedHome); }

    void storesReadsAndDeletes()
    {
        KeychainCredentialStore store(kService);
        const QString token = QStringLiteral("tok-\u00e9\u4e2d-%1").arg(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(runSync(store.write(kKey, token)));
        QCOMPARE(runSync(store.read(kKey)), token);

        // A second store object sees the same entry: it is kept by the
        // system, not by us.
        KeychainCredentialStore other(kService);
        QCOMPARE(runSync(other.read(kKey)), token);

        QVERIFY(runSync(store.remove(kKey)));
        QCOMPARE(runSync(store.read(kKey)), std::nullopt);
        QVERIFY(runSync(store.remove(kKey))); // already gone is fine
    }

    // Through the settings store: the token survives a new run (a new store
    // object) yet never appears in the file.
    void tokenStaysOutOfTheFile()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        const QString token = QStringLiteral("kc-token-%1").arg(QDateTime::currentMSecsSinceEpoch());

        {
            AppStorage storage(std::make_shared<KeychainCredentialStore>(kService));
            runSync(storage.setString(QStringLiteral("base_url"), QStringLiteral("https://h")));
            runSync(storage.setString(kKey, token));
            runSync(storage.setString(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        }
        QFile file(home.path() + QStringLiteral("/Library/Application Support/ruvo_dashboard/config.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, QByteArray("{\"base_url\":\"https://h\",\"theme_mode\":\"dark\"}"));
        QVERIFY(!bytes.contains(token.toUtf8()));

        AppStorage nextRun(std::make_shared<KeychainCredentialStore>(kService));
        QCOMPARE(runSync(nextRun.getString(kKey)), token);
        runSync(nextRun.setString(kKey, std::nullopt));
        QCOMPARE(runSync(nextRun.getString(kKey)), std::nullopt);
        QCOMPARE(runSync(KeychainCredentialStore(kService).read(kKey)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(KeychainTest)
#include "tst_keychain.moc"
