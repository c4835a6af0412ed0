// The backup screen driven as a user would, against the fake server and a
// private HOME: where the file goes and who may read it, that an existing
// backup is never replaced without asking (the file a link leads to named)
// nor lost to a failed download or a full disk, the failure texts, the
// restore's checks before anything is sent, one restore at a time, and an
// export or restore that goes on when the user leaves the screen, switches
// organisation or signs out, with nothing of it shown in the next session.

#include "screens/system/backup_screen.h"
#include "screens/system/system_administration_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#endif

Q_DECLARE_METATYPE(ruvo::test::Scripted)

using namespace ruvo;
using namespace ruvo::test;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A relay on real TCP in front of the fake server that holds back one
// exchange: of the request whose head begins with `heldLine` it passes only
// `allowed` bytes of the held direction (the request's body for an upload,
// the answer for a download) until release(), so the sender waits with the
// rest; it counts the body bytes the client sent and the answer's bytes it
// passed on, and notes when the client closed that connection. Everything
// else passes as it comes.
class HoldingRelay : public QObject {
public:
    enum class Held { upload, download };
    HoldingRelay(quint16 upstream, QByteArray heldLine, qint64 allowed, Held held = Held::upload)
        : _upstream(upstream), _heldLine(std::move(heldLine)), _allowed(allowed), _direction(held)
    {
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = _server.nextPendingConnection())
                accept(client);
        });
        _server.listen(QHostAddress::LocalHost);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }

    qint64 bodyBytes = 0;   // of the held request, sent by the client
    qint64 length = -1;     // the held request's Content-Length
    qint64 answerBytes = 0; // of its answer, passed on to the client
    bool closed = false;  // the client closed the held connection

    // Passes the rest of the held exchange as it comes.
    void release()
    {
        _released = true;
        if (_held)
            _direction == Held::upload ? pumpUp() : pumpDown();
    }

private:
    void accept(QTcpSocket *client)
    {
        client->setParent(this);
        auto *up = new QTcpSocket(this);
        // Unread bytes stop at this, then the kernel's buffers fill and the
        // sender waits.
        (_direction == Held::upload ? client : up)->setReadBufferSize(64 * 1024);
        up->connectToHost(QHostAddress::LocalHost, _upstream);
        up->waitForConnected(5000);
        auto head = std::make_shared<QByteArray>();
        QObject::connect(up, &QTcpSocket::readyRead, client, [this, up, client] {
            if (client == _held && _direction == Held::download) {
                pumpDown();
                return;
            }
            client->write(up->readAll());
        });
        QObject::connect(up, &QTcpSocket::disconnected, client, [this, up, client] {
            if (client == _held && _direction == Held::download && !_released)
                return; // the rest goes on release
            client->write(up->readAll());
            client->disconnectFromHost();
        });
        QObject::connect(client, &QTcpSocket::readyRead, this, [this, client, up, head] {
            if (client == _held && _direction == Held::upload) {
                pumpUp();
                return;
            }
            const QByteArray bytes = client->readAll();
            up->write(bytes);
            if (_held || head->contains("\r\n\r\n"))
                return;
            head->append(bytes);
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0 || !head->startsWith(_heldLine))
                return;
            _held = client;
            _heldUp = up;
            const QByteArray lower = head->left(end).toLower();
            const qsizetype at = lower.indexOf("content-length:");
            if (at >= 0)
                length = lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            bodyBytes = head->size() - (end + 4);
            if (_direction == Held::upload)
                pumpUp();
        });
        QObject::connect(client, &QTcpSocket::disconnected, this, [this, client, up] {
            if (client == _held) {
                bodyBytes += client->bytesAvailable();
                up->write(client->readAll());
                closed = true;
            }
            up->disconnectFromHost();
        });
    }
    // Up to `allowed` bytes before release(), then all there is.
    qint64 room(qint64 passed, qint64 available) const
    {
        return std::min(available, _released ? available : std::max<qint64>(0, _allowed - passed));
    }
    void pumpUp()
    {
        const QByteArray bytes = _held->read(room(bodyBytes, _held->bytesAvailable()));
        bodyBytes += bytes.size();
        _heldUp->write(bytes);
    }
    void pumpDown()
    {
        const QByteArray bytes = _heldUp->read(room(answerBytes, _heldUp->bytesAvailable()));
        answerBytes += bytes.size();
        _held->write(bytes);
        if (_released && _heldUp->state() != QAbstractSocket::ConnectedState && !_heldUp->bytesAvailable())
            _held->disconnectFromHost();
    }

    QTcpServer _server;
    quint16 _upstream;
    QByteArray _heldLine;
    qint64 _allowed;
    Held _direction;
    bool _released = false;
    QPointer<QTcpSocket> _held;
    QPointer<QTcpSocket> _heldUp;
};

} // namespace

class BackupScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    void click(const QString &name) { QTest::mouseClick(f->find(name), Qt::LeftButton); }
    // A question would be open by now: it opens as the button is pressed.
    bool confirmationOpen() const
    {
        for (auto *dialog : f->screen()->findChildren<ui::ConfirmDialog *>())
            if (dialog->isVisible())
                return true;
        return false;
    }
    static QByteArray zip(qsizetype size, char fill = 'z') { return "PK\x03\x04" + QByteArray(size, fill); }
    // The mode as an octal text ("600"), from the owner, group and other bits.
    static QString mode(const QString &path)
    {
        const QFileDevice::Permissions p = QFileInfo(path).permissions();
        const auto digit = [p](QFileDevice::Permission r, QFileDevice::Permission w, QFileDevice::Permission x) {
            return QString::number((p & r ? 4 : 0) + (p & w ? 2 : 0) + (p & x ? 1 : 0));
        };
        return digit(QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner)
            + digit(QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup)
            + digit(QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther);
    }
    // Signs in again on the same session state, as the next user would.
    void signInAgain(const QString &baseUrl)
    {
        f->server.on("POST", "/login/access-token",
                     Scripted::json({{"access_token", "fresh"}, {"token_type", "bearer"}}));
        runSync(f->state()->login(QStringLiteral("ann@example.com"), QStringLiteral("pw"), baseUrl));
        QCOMPARE(f->state()->status(), AuthStatus::signedIn);
    }
    // The file the server received with the restore: the one part between
    // its head and the closing boundary.
    QByteArray uploadedFile() const
    {
        for (const RecordedRequest &request : f->server.requests()) {
            if (!request.line().startsWith("POST /api/v1/admin/backup/restore"))
                continue;
            const qsizetype start = request.body.indexOf("\r\n\r\n");
            const qsizetype end = request.body.lastIndexOf("\r\n--");
            return start < 0 || end < start ? QByteArray() : request.body.mid(start + 4, end - start - 4);
        }
        return {};
    }
    // Starts an export and waits for the request to arrive.
    void startExport()
    {
        const qsizetype before = f->server.requests().size();
        click("exportButton");
        QVERIFY(f->server.waitForRequests(int(before) + 1));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        f->signIn();
    }
    void cleanup() { f.reset(); }

    void pathFollowsHome()
    {
        const QString home = qEnvironmentVariable("HOME");
        QCOMPARE(BackupScreen::_backupPath(),
                 home + "/Library/Containers/com.ruvo.dashboard/Data/Documents/ruvo_backup.zip");
        for (const char *unset : {"unset", "empty"}) {
            if (QByteArray(unset) == "unset")
                qunsetenv("HOME");
            else
                qputenv("HOME", "");
            const QString path = BackupScreen::_backupPath();
            QCOMPARE(path, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               + "/RUVO Dashboard/ruvo_backup.zip");
            QVERIFY(!path.startsWith(QLatin1String("/Library")));
        }
        qputenv("HOME", home.toUtf8());
    }

    // The first export writes without a question; a second asks before it
    // downloads anything: "Cancel" keeps the first file and its box, a
    // download that breaks off keeps the file too.
    void secondExportAsks()
    {
        const QString path = BackupScreen::_backupPath();
        QByteArray first(200 * 1024, 'a');
        first.prepend("PK\x03\x04");
        f->server.enqueue(Scripted::raw(200, first, "application/zip"));
        f->show(new BackupScreen);
        QTest::mouseClick(f->find<QCheckBox>("includeReadings"), Qt::LeftButton);
        click("exportButton");
        QTRY_VERIFY(f->visible("savedBox"));
        QCOMPARE(f->text("savedPath"), path);
        QCOMPARE(f->server.last().line(), QByteArray("GET /api/v1/admin/backup/export?include_readings=true"));
        QVERIFY(readAll(path) == first);

        click("exportButton");
        QString title;
        QVERIFY(f->answerConfirmation(false, &title));
        QCOMPARE(title, QStringLiteral("Replace backup"));
        QVERIFY(!f->server.waitForRequests(int(f->server.requests().size()) + 1, 300));
        QVERIFY(f->visible("savedBox"));

        // Broken off half-way: the earlier backup is still whole.
        f->server.enqueue(Scripted::raw(200, "PK\x03\x04 partial", "application/zip")
                              .withHeader("Content-Length", "500000"));
        click("exportButton");
        QVERIFY(f->answerConfirmation(true));
        QTRY_VERIFY(f->find<ui::Button>("exportButton")->isBusy());
        QVERIFY(!f->visible("savedBox")); // cleared as the export starts
        QVERIFY(!f->find<QCheckBox>("includeReadings")->isEnabled());
        QTRY_VERIFY(f->snack().startsWith(QLatin1String("The connection to the server broke off")));
        QVERIFY(!f->visible("savedBox"));
        QVERIFY(f->find<ui::Button>("exportButton")->isEnabled());
        QVERIFY(readAll(path) == first);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"ruvo_backup.zip"});
    }

    void exportFailures_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::addColumn<QString>("snack");
        QTest::newRow("403") << Scripted::json(403, {{"detail", "Forbidden"}}) << ui::kPermissionText;
        QTest::newRow("404") << Scripted::json(404, {{"detail", "Not Found"}}) << ui::kNotAvailableText;
        QTest::newRow("500 not json") << Scripted::raw(500, "<html>oops</html>", "text/html")
                                      << "Request failed (500)";
    }

    void exportFailures()
    {
        QFETCH(Scripted, reply);
        QFETCH(QString, snack);
        f->server.enqueue(reply);
        f->show(new BackupScreen);
        click("exportButton");
        QTRY_COMPARE(f->snack(), snack);
        QCOMPARE(f->server.last().query, QByteArray("include_readings=false"));
        QVERIFY(!QFile::exists(BackupScreen::_backupPath()));
        QVERIFY(!f->visible("savedBox"));
    }

    void restore_data()
    {
        QTest::addColumn<QString>("typed"); // "<file>" stands for an existing file
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("sent");
        QTest::newRow("blank: no dialog") << "   " << false << false << "Enter the absolute path of a backup file."
                                          << false;
        QTest::newRow("missing: asked, then not found")
            << "  /nowhere/ruvo_backup.zip " << true << true << "File not found: /nowhere/ruvo_backup.zip" << false;
        QTest::newRow("a folder is no file") << "<dir>" << true << true << "File not found: <dir>" << false;
        QTest::newRow("cancelled") << "<file>" << true << false << "" << false;
        QTest::newRow("restored") << "<file>" << true << true << "Database restored." << true;
    }

    void restore()
    {
        QFETCH(QString, typed);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        QFETCH(QString, snack);
        QFETCH(bool, sent);
        QTemporaryDir dir;
        const QString file = dir.filePath("b.zip");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("PK\x03\x04zip");
        }
        typed.replace("<file>", file).replace("<dir>", dir.path());
        snack.replace("<dir>", dir.path());
        f->server.on("POST", "/admin/backup/restore", Scripted::json({{"restored", true}}));
        f->show(new BackupScreen);
        QTest::keyClicks(f->find<QLineEdit>("restorePath"), typed);
        click("restoreButton");
        QCOMPARE(confirmationOpen(), asked);
        if (asked) {
            QString title;
            QVERIFY(f->answerConfirmation(yes, &title));
            QCOMPARE(title, QStringLiteral("Restore database"));
        }
        if (!snack.isEmpty())
            QTRY_COMPARE(f->snack(), snack);
        if (sent) {
            QCOMPARE(countLines(f->screenRequests(), "POST /api/v1/admin/backup/restore"), 1);
            QVERIFY(f->server.last().body.contains("PK\x03\x04zip"));
        } else {
            QVERIFY(!f->server.waitForRequests(int(f->server.requests().size()) + 1, 300));
            if (!asked)
                QVERIFY(!confirmationOpen());
        }
        QCOMPARE(f->find<QLineEdit>("restorePath")->text(), typed); // kept as typed
    }

#ifdef Q_OS_UNIX
    // A full database dump is its owner's alone, and so are the folders
    // made for it; an earlier backup that others could read is replaced by
    // one they cannot.
    void onlyItsOwnerReadsTheBackup()
    {
        const QString path = BackupScreen::_backupPath();
        // The folders on the way, and the modes of those already there (HOME,
        // and the settings' own "Library").
        QStringList folders;
        for (QString folder = QFileInfo(path).path(); folder != "/"; folder = QFileInfo(folder).path())
            folders << folder;
        QHash<QString, QString> before;
        for (const QString &folder : folders)
            if (QFileInfo(folder).isDir())
                before.insert(folder, mode(folder));
        QVERIFY(!before.contains(QFileInfo(path).path()));
        f->server.on("GET", "/admin/backup/export", Scripted::raw(200, zip(1000), "application/zip"));
        f->show(new BackupScreen);
        click("exportButton");
        QTRY_VERIFY(f->visible("savedBox"));
        QCOMPARE(mode(path), QStringLiteral("600"));
        for (const QString &folder : folders)
            QCOMPARE(mode(folder), before.value(folder, QStringLiteral("700")));

        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
        const qsizetype sent = f->server.requests().size();
        click("exportButton");
        QVERIFY(f->answerConfirmation(true));
        QVERIFY(f->server.waitForRequests(int(sent) + 1));
        QTRY_VERIFY(f->visible("savedBox"));
        QCOMPARE(mode(path), QStringLiteral("600"));
    }

    // With the backup path a link to another file, the question names that
    // file, and it is the one replaced (the link stays).
    void throughALinkNamesTheFileReplaced()
    {
        const QString path = BackupScreen::_backupPath();
        QTemporaryDir elsewhere;
        const QString notes = elsewhere.filePath("notes.txt");
        {
            QFile out(notes);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("9 bytes!\n");
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QFile::link(notes, path));
        const QByteArray backup = zip(5000);
        f->server.on("GET", "/admin/backup/export", Scripted::raw(200, backup, "application/zip"));
        f->show(new BackupScreen);
        click("exportButton");
        QTRY_VERIFY(confirmationOpen());
        grabToPng(f->screen()->findChild<ui::ConfirmDialog *>(), QStringLiteral("backup-replace-through-a-link"));
        QString message;
        QVERIFY(f->answerConfirmation(true, nullptr, &message));
        QCOMPARE(message, "The backup path \"" + path + "\" is a link to \"" + notes
                              + "\". Replace that file with a new backup?");
        QTRY_VERIFY(f->visible("savedBox"));
        QVERIFY(readAll(notes) == backup);
        QCOMPARE(QFileInfo(path).symLinkTarget(), notes);
    }

    // A disk that fills up during the download: the message names the
    // system's reason, the earlier backup stays and no part is left. (A
    // file size limit cuts the write short as a full disk does.)
    void aShortWriteNamesItsReason()
    {
        const QString path = BackupScreen::_backupPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("PK earlier");
        }
        f->server.on("GET", "/admin/backup/export", Scripted::raw(200, zip(400 * 1024), "application/zip"));
        f->show(new BackupScreen);

        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit limited = saved;
        limited.rlim_cur = 100'000; // not a multiple of any write's size
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        });
        click("exportButton");
        QVERIFY(f->answerConfirmation(true));
        QTRY_COMPARE(f->snack(), "The download could not be written to disk: "
                                     + QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(readAll(path) == "PK earlier");
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ruvo_backup.zip"});
    }
#endif

    // A folder where the backup goes is no backup to ask about: the export
    // fails at once with its text, and nothing is asked for.
    void aFolderFailsAtOnce()
    {
        const QString path = BackupScreen::_backupPath();
        QVERIFY(QDir().mkpath(path));
        f->show(new BackupScreen);
        click("exportButton");
        QVERIFY(!confirmationOpen());
        QCOMPARE(f->snack(), "\"" + path + "\" is a folder, not a file");
        QVERIFY(f->find<ui::Button>("exportButton")->isEnabled());
        QVERIFY(f->screenRequests().isEmpty());
    }

    // Enter in the path field while a restore runs opens no second
    // question and sends no second upload.
    void oneRestoreAtATime()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("b.zip");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(zip(100));
        }
        f->server.on("POST", "/admin/backup/restore", Scripted::json({{"restored", true}}).after(300));
        f->show(new BackupScreen);
        auto *field = f->find<QLineEdit>("restorePath");
        QTest::keyClicks(field, file);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(f->answerConfirmation(true));
        QVERIFY(f->server.waitForRequests(int(f->server.requests().size()) + 1));
        QVERIFY(f->find<ui::Button>("restoreButton")->isBusy());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!confirmationOpen());
        QTRY_VERIFY(!f->find<ui::Button>("restoreButton")->isBusy());
        QCOMPARE(f->snacks(), QStringList{"Database restored."});
        QCOMPARE(countLines(f->screenRequests(), "POST /api/v1/admin/backup/restore"), 1);
    }

    void leavingLetsItFinish_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::addColumn<QString>("message");
        QTest::newRow("export") << true << "Backup saved.";
        QTest::newRow("restore") << false << "Database restored.";
    }

    // An export or restore on its way when the user goes to another screen
    // completes: the whole file is written, or the whole file sent, and the
    // end shows on the screen then shown.
    void leavingLetsItFinish()
    {
        QFETCH(bool, exporting);
        QFETCH(QString, message);
        const QByteArray bytes = zip(4 << 20, 'b');
        QTemporaryDir dir;
        const QString upload = dir.filePath("b.zip");
        {
            QFile out(upload);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        f->server.on("GET", "/admin/backup/export", Scripted::raw(200, bytes, "application/zip").after(300));
        f->server.on("POST", "/admin/backup/restore", Scripted::json({{"restored", true}}).after(300));
        f->show(new BackupScreen);
        if (exporting) {
            startExport();
        } else {
            QTest::keyClicks(f->find<QLineEdit>("restorePath"), upload);
            click("restoreButton");
            QVERIFY(f->answerConfirmation(true));
            QVERIFY(f->server.waitForRequests(int(f->server.requests().size()) + 1));
        }
        f->show(new SystemAdministrationScreen);
        QTRY_COMPARE(f->snack(), message);
        if (exporting)
            QVERIFY(readAll(BackupScreen::_backupPath()) == bytes);
        else
            QVERIFY(f->server.last().body.contains(bytes));

        // Back on the screen, nothing runs and no box is left from before.
        f->show(new BackupScreen);
        QVERIFY(!f->find<ui::Button>("exportButton")->isBusy() && !f->find<ui::Button>("restoreButton")->isBusy());
        QVERIFY(!f->visible("savedBox"));
    }

    // Shown again while its export still runs, the screen shows it running
    // and then its box.
    void backWhileItRuns()
    {
        f->server.on("GET", "/admin/backup/export", Scripted::raw(200, zip(100), "application/zip").after(300));
        f->show(new BackupScreen);
        startExport();
        f->show(new SystemAdministrationScreen);
        f->show(new BackupScreen);
        QVERIFY(f->find<ui::Button>("exportButton")->isBusy());
        click("exportButton"); // a second export is not started
        QTRY_VERIFY(f->visible("savedBox"));
        QCOMPARE(f->snacks(), QStringList());
        QCOMPARE(countLines(f->screenRequests(), "GET /api/v1/admin/backup/export"), 1);
    }

    // A sign-out during an export lets it complete: the whole file lands
    // on disk, the earlier backup replaced only then, and nothing of it
    // shows in the next session (nor may that session start another export
    // over the file while this one still writes it).
    void signOutLetsAnExportFinish()
    {
        const QString path = BackupScreen::_backupPath();
        const QString folder = QFileInfo(path).path();
        QVERIFY(QDir().mkpath(folder));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("PK earlier");
        }
        const QByteArray bytes = zip(3 << 20, 'e');
        f->server.on("GET", "/admin/backup/export", Scripted::raw(200, bytes, "application/zip"));
        HoldingRelay relay(f->server.port(), "GET /api/v1/admin/backup/export", 256 * 1024,
                           HoldingRelay::Held::download);
        f->signIn(true, relay.baseUrl());
        QSignalSpy ended(f->state(), &AppState::backupEnded);
        f->show(new BackupScreen);
        auto *button = f->find<ui::Button>("exportButton");
        click("exportButton");
        QVERIFY(f->answerConfirmation(true));
        QTRY_VERIFY(relay.answerBytes >= 256 * 1024); // a part has reached the app

        runSync(f->state()->logout());
        signInAgain(relay.baseUrl());
        QVERIFY(button->isBusy());
        QVERIFY(readAll(path) == "PK earlier");
        relay.release();
        QTRY_VERIFY(!button->isBusy());
        QVERIFY(readAll(path) == bytes);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"ruvo_backup.zip"});
        QVERIFY(!f->visible("savedBox"));
        QCOMPARE(f->snacks(), QStringList());
        QCOMPARE(ended.count(), 0);
    }

    void signOutLetsARestoreFinish_data()
    {
        QTest::addColumn<QString>("then"); // what the user does while the upload is on its way
        QTest::newRow("signs out") << "sign-out";
        QTest::newRow("signs out, its message waiting its turn") << "sign-out after it";
        QTest::newRow("switches organisation") << "switch";
    }

    // A restore on its way when the user signs out completes: the whole
    // file reaches the server, and its "Database restored." shows in no
    // later session, also when it was still waiting in the message bar at
    // the sign-out. A switch of organisation leaves it as it is (a backup
    // is server-wide): its end shows.
    void signOutLetsARestoreFinish()
    {
        QFETCH(QString, then);
        HoldingRelay relay(f->server.port(), "POST /api/v1/admin/backup/restore", 256 * 1024);
        f->signIn(true, relay.baseUrl());
        QTemporaryDir dir;
        const QString file = dir.filePath("b.zip");
        const QByteArray bytes = zip(6 << 20, 'r');
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        f->server.on("POST", "/admin/backup/restore", Scripted::json({{"restored", true}}));
        QSignalSpy ended(f->state(), &AppState::backupEnded);
        f->show(new BackupScreen);
        auto *button = f->find<ui::Button>("restoreButton");
        const QString enterPath = QStringLiteral("Enter the absolute path of a backup file.");
        if (then == "sign-out after it")
            click("restoreButton"); // a message before the restore's own
        QTest::keyClicks(f->find<QLineEdit>("restorePath"), file);
        click("restoreButton");
        QVERIFY(f->answerConfirmation(true));
        QTRY_VERIFY(relay.bodyBytes >= 256 * 1024); // under way, held back
        QVERIFY(button->isBusy());

        if (then == "switch") {
            f->selectOrganisation("o2");
            relay.release();
            QTRY_COMPARE(f->snack(), QStringLiteral("Database restored."));
        } else if (then == "sign-out after it") {
            relay.release();
            QTRY_VERIFY(!button->isBusy());
            QCOMPARE(f->snacks(), (QStringList{enterPath, QStringLiteral("Database restored.")}));
            runSync(f->state()->logout());
            signInAgain(relay.baseUrl());
        } else {
            runSync(f->state()->logout());
            signInAgain(relay.baseUrl());
            QVERIFY(button->isBusy());
            relay.release();
            QTRY_VERIFY(!button->isBusy());
        }
        QCOMPARE(countLines(f->server.lines(), "POST /api/v1/admin/backup/restore"), 1);
        QVERIFY(uploadedFile() == bytes);
        if (then == "switch")
            return;
        QCOMPARE(ended.count(), then == "sign-out" ? 0 : 1);
        QCOMPARE(f->snacks(), QStringList());
    }

    // Export and restore are independent: both run at once.
    void bothAtOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("b.zip");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("PK");
        }
        f->server.on("GET", "/admin/backup/export", Scripted::raw(200, "PK", "application/zip").after(400));
        f->server.on("POST", "/admin/backup/restore", Scripted::json({{"restored", true}}).after(400));
        f->show(new BackupScreen);
        click("exportButton");
        QTest::keyClicks(f->find<QLineEdit>("restorePath"), file);
        click("restoreButton");
        QVERIFY(f->answerConfirmation(true));
        QTRY_VERIFY(f->find<ui::Button>("restoreButton")->isBusy());
        QVERIFY(f->find<ui::Button>("exportButton")->isBusy());
        QTRY_VERIFY(f->visible("savedBox"));
        QTRY_VERIFY(!f->find<ui::Button>("restoreButton")->isBusy());
        QVERIFY(f->snacks().contains(QStringLiteral("Database restored.")));
    }
};

QTEST_MAIN(BackupScreenTest)
#include "tst_backup_screen.moc"
