// The local settings store on disk: where the file lies, what it holds byte
// for byte, how broken files and failed writes are survived, and that the
// access token never reaches the file.

#include "api/storage.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace ruvo;
using ruvo::test::runSync;

namespace {

// JSON texts are written with single quotes here to stay readable.
QByteArray q(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

const QString kFolder = QStringLiteral("/Library/Application Support/ruvo_dashboard");

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

std::optional<QString> get(AppStorage &store, const char *key)
{
    return runSync(store.getString(QString::fromUtf8(key)));
}

void set(AppStorage &store, const char *key, std::optional<QString> value)
{
    runSync(store.setString(QString::fromUtf8(key), std::move(value)));
}

} // namespace

class StorageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _home;
    std::shared_ptr<MemoryCredentialStore> _credentials;
    std::unique_ptr<AppStorage> _store;
    QByteArray _savedHome;
    QByteArray _savedTmp;

    QString configPath() const { return _home->path() + kFolder + QStringLiteral("/config.json"); }

private Q_SLOTS:
    void initTestCase()
    {
        _savedHome = qgetenv("HOME");
        _savedTmp = qgetenv("TMPDIR");
    }

    // A fresh HOME, credential store and (not yet loaded) settings store per
    // test.
    void init()
    {
        _home = std::make_unique<QTemporaryDir>();
        QVERIFY(_home->isValid());
        qputenv("HOME", _home->path().toUtf8());
        _credentials = std::make_shared<MemoryCredentialStore>();
        _store = std::make_unique<AppStorage>(_credentials);
    }

    void cleanup()
    {
        _store.reset();
        qputenv("HOME", _savedHome);
        if (_savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", _savedTmp);
    }

    void folderIsCreatedWithItsParents()
    {
        QVERIFY(!QFileInfo::exists(_home->path() + QStringLiteral("/Library")));
        QCOMPARE(get(*_store, "base_url"), std::nullopt);
        QVERIFY(QFileInfo(_home->path() + kFolder).isDir());
        QVERIFY(!QFileInfo::exists(configPath())); // reading creates no file

        set(*_store, "base_url", QStringLiteral("https://a.example"));
        QCOMPARE(readBytes(configPath()), q("{'base_url':'https://a.example'}"));
    }

    void withoutHomeTheTemporaryFolderStandsIn()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        qputenv("TMPDIR", tmp.path().toUtf8());
        qunsetenv("HOME");

        set(*_store, "theme_mode", QStringLiteral("light"));
        QCOMPARE(readBytes(tmp.path() + kFolder + QStringLiteral("/config.json")),
                 q("{'theme_mode':'light'}"));
    }

    // What a file on disk reads as.
    void readsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<QString>>("baseUrl");
        QTest::addColumn<std::optional<QString>>("theme");

        using S = std::optional<QString>;
        QTest::newRow("texts") << q("{'theme_mode':'light','base_url':'http://h:1'}")
                               << S(QStringLiteral("http://h:1")) << S(QStringLiteral("light"));
        QTest::newRow("empty text kept") << q("{'base_url':''}") << S(QString(""))
                                         << S();
        QTest::newRow("non-ASCII") << QByteArray("{\"base_url\":\"http://h\xc3\xa9.example\"}")
                                   << S(QStringLiteral("http://h\u00e9.example")) << S();
        QTest::newRow("number") << q("{'base_url':42,'theme_mode':'dark'}") << S()
                                << S(QStringLiteral("dark"));
        QTest::newRow("null") << q("{'base_url':null}") << S() << S();
        QTest::newRow("bool") << q("{'base_url':true}") << S() << S();
        QTest::newRow("list value") << q("{'base_url':['x']}") << S() << S();
        QTest::newRow("object value") << q("{'base_url':{'a':'b'}}") << S() << S();
        QTest::newRow("list file") << q("['base_url','x']") << S() << S();
        QTest::newRow("string file") << q("'x'") << S() << S();
        QTest::newRow("empty file") << QByteArray() << S() << S();
        QTest::newRow("not JSON") << q("{'base_url':'x'") << S() << S();
        QTest::newRow("bad UTF-8") << QByteArray("{\"base_url\":\"\xff\"}") << S() << S();
    }

    void readsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<QString>, baseUrl);
        QFETCH(std::optional<QString>, theme);
        writeBytes(configPath(), content);
        QCOMPARE(get(*_store, "base_url"), baseUrl);
        QCOMPARE(get(*_store, "theme_mode"), theme);
        QCOMPARE(get(*_store, "missing"), std::nullopt);
    }

    // A broken file is replaced by a proper object holding only the new key.
    void brokenFileIsReplacedOnTheNextChange_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("list") << q("[1,2]");
        QTest::newRow("not JSON") << QByteArray("{{");
        QTest::newRow("empty") << QByteArray();
    }

    void brokenFileIsReplacedOnTheNextChange()
    {
        QFETCH(QByteArray, content);
        writeBytes(configPath(), content);
        set(*_store, "current_org_id", QStringLiteral("o1"));
        QCOMPARE(readBytes(configPath()), q("{'current_org_id':'o1'}"));
    }

    // Keys keep the file's order, a new key goes last, an update keeps its
    // place, a removal drops it; unknown keys and values of other kinds are
    // written back as they were.
    void fileFollowsTheMapInOrder()
    {
        writeBytes(configPath(),
                   q("{ 'zeta': {'n': [1, 2.5, null]}, 'base_url': 7, 'theme_mode' : 'dark' }"));
        set(*_store, "current_org_id", QStringLiteral("o1"));
        QCOMPARE(readBytes(configPath()),
                 q("{'zeta':{'n':[1,2.5,null]},'base_url':7,'theme_mode':'dark','current_org_id':'o1'}"));

        set(*_store, "base_url", QStringLiteral("https://x.example/\u00fc \"q\""));
        QCOMPARE(readBytes(configPath()),
                 QByteArray("{\"zeta\":{\"n\":[1,2.5,null]},\"base_url\":\"https://x.example/\xc3\xbc \\\"q\\\"\","
                            "\"theme_mode\":\"dark\",\"current_org_id\":\"o1\"}"));

        set(*_store, "theme_mode", std::nullopt);
        QCOMPARE(readBytes(configPath()),
                 QByteArray("{\"zeta\":{\"n\":[1,2.5,null]},\"base_url\":\"https://x.example/\xc3\xbc \\\"q\\\"\","
                            "\"current_org_id\":\"o1\"}"));
        QCOMPARE(get(*_store, "theme_mode"), std::nullopt);
        QCOMPARE(get(*_store, "base_url"), QStringLiteral("https://x.example/\u00fc \"q\""));
    }

    // Removing a missing key changes nothing in the content, but the file is
    // still written (here: the blanks of a hand-edited file disappear).
    void removingMissingKeyStillRewrites()
    {
        writeBytes(configPath(), q("{ 'base_url' : 'b' }"));
        set(*_store, "current_org_id", std::nullopt);
        QCOMPARE(readBytes(configPath()), q("{'base_url':'b'}"));
    }

    // The file is read once per run; afterwards the map is the truth.
    void fileIsReadOnce()
    {
        writeBytes(configPath(), q("{'base_url':'first'}"));
        QCOMPARE(get(*_store, "base_url"), QStringLiteral("first"));
        writeBytes(configPath(), q("{'base_url':'second','other':'x'}"));
        QCOMPARE(get(*_store, "base_url"), QStringLiteral("first"));
        set(*_store, "theme_mode", QStringLiteral("dark"));
        QCOMPARE(readBytes(configPath()), q("{'base_url':'first','theme_mode':'dark'}"));
    }

    // A file that cannot be read (here a folder in its place) is an empty
    // store; writes that cannot land are ignored and the change holds in
    // memory.
    void unreadableAndUnwritableFile()
    {
        QVERIFY(QDir().mkpath(configPath()));
        QCOMPARE(get(*_store, "base_url"), std::nullopt);
        set(*_store, "base_url", QStringLiteral("kept"));
        QCOMPARE(get(*_store, "base_url"), QStringLiteral("kept"));
        QVERIFY(QFileInfo(configPath()).isDir());
    }

    // A FIFO in the file's place is never opened (that would wait for a
    // writer forever, with no window shown): it reads as an unreadable file,
    // and the next change puts a proper file in its place.
    void fifoReadsAsUnreadable()
    {
#ifdef Q_OS_UNIX
        QDir().mkpath(QFileInfo(configPath()).path());
        const QByteArray path = QFile::encodeName(configPath());
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        // Should the store open it after all, this writer answers, so the
        // test fails on the value read instead of hanging.
        std::atomic<bool> done{false};
        std::thread writer([&] {
            while (!done) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    const char text[] = "{\"base_url\":\"read from the fifo\"}";
                    [[maybe_unused]] const auto n = ::write(fd, text, sizeof text - 1);
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const std::optional<QString> read = get(*_store, "base_url");
        done = true;
        writer.join();
        QCOMPARE(read, std::nullopt);
        set(*_store, "base_url", QStringLiteral("b"));
        QVERIFY(QFileInfo(configPath()).isFile());
        QCOMPARE(readBytes(configPath()), q("{'base_url':'b'}"));
#else
        QSKIP("No FIFOs on this platform");
#endif
    }

    // A file far larger than any settings file is not read whole.
    void hugeFileReadsAsUnreadable()
    {
        writeBytes(configPath(), "{\"base_url\":\"b\",\"pad\":\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}");
        QCOMPARE(get(*_store, "base_url"), std::nullopt);
    }

    // A folder that cannot be created (a file where it should be): an empty
    // store that keeps its changes in memory.
    void folderCannotBeCreated()
    {
        writeBytes(_home->path() + QStringLiteral("/Library/Application Support"), "x");
        QCOMPARE(get(*_store, "base_url"), std::nullopt);
        set(*_store, "base_url", QStringLiteral("kept"));
        QCOMPARE(get(*_store, "base_url"), QStringLiteral("kept"));
    }

    // The token lives in the credential store only.
    void tokenNeverReachesTheFile()
    {
        writeBytes(configPath(), q("{'base_url':'b'}"));
        set(*_store, "access_token", QStringLiteral("secret-token"));
        QCOMPARE(_credentials->peek(QStringLiteral("access_token")), QStringLiteral("secret-token"));
        QCOMPARE(readBytes(configPath()), q("{'base_url':'b'}"));
        QCOMPARE(get(*_store, "access_token"), QStringLiteral("secret-token"));

        set(*_store, "base_url", QStringLiteral("c"));
        QVERIFY(!readBytes(configPath()).contains("secret-token"));

        set(*_store, "access_token", std::nullopt);
        QCOMPARE(_credentials->peek(QStringLiteral("access_token")), std::nullopt);
        QCOMPARE(get(*_store, "access_token"), std::nullopt);
        QCOMPARE(readBytes(configPath()), q("{'base_url':'c'}"));
    }

    // A credential store that fails keeps no token, and the token is not
    // kept anywhere else either.
    void failingCredentialStoreKeepsNoToken()
    {
        _credentials->setFailing(true);
        set(*_store, "access_token", QStringLiteral("secret-token"));
        QCOMPARE(get(*_store, "access_token"), std::nullopt);
        set(*_store, "base_url", QStringLiteral("b"));
        QCOMPARE(readBytes(configPath()), q("{'base_url':'b'}"));
        set(*_store, "access_token", std::nullopt); // a failed delete is ignored
    }

    // A token left in the file by an earlier version moves to the credential
    // store, and the file is rewritten without it at once.
    void tokenInFileIsMoved()
    {
        writeBytes(configPath(), q("{'base_url':'b','access_token':'old-token','theme_mode':'light'}"));
        QCOMPARE(get(*_store, "base_url"), QStringLiteral("b"));
        QCOMPARE(_credentials->peek(QStringLiteral("access_token")), QStringLiteral("old-token"));
        QCOMPARE(readBytes(configPath()), q("{'base_url':'b','theme_mode':'light'}"));
        QCOMPARE(get(*_store, "access_token"), QStringLiteral("old-token"));
    }

    // Even when the credential store refuses it, the clear-text copy goes.
    void tokenInFileIsRemovedWhenTheStoreFails()
    {
        _credentials->setFailing(true);
        writeBytes(configPath(), q("{'access_token':'old-token','base_url':'b'}"));
        QCOMPARE(get(*_store, "access_token"), std::nullopt);
        QCOMPARE(readBytes(configPath()), q("{'base_url':'b'}"));
    }

    // A token entry of another kind is no token, and it leaves the file too.
    void tokenOfAnotherKindInFile()
    {
        writeBytes(configPath(), q("{'access_token':12345}"));
        QCOMPARE(get(*_store, "access_token"), std::nullopt);
        QCOMPARE(readBytes(configPath()), q("{}"));
    }
};

QTEST_GUILESS_MAIN(StorageTest)
#include "tst_storage.moc"
