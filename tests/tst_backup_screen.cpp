// The backup screen driven as a user would, against the fake server and a
// private HOME: where the file goes, that an existing backup is never
// replaced without asking nor lost to a failed download, the failure
// texts, and the restore's checks before anything is sent.

#include "screens/backup_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ruvo::test::Scripted)

using namespace ruvo;
using namespace ruvo::test;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class BackupScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenFixture> f;
    void click(const QString &name) { QTest::mouseClick(f->find(name), Qt::LeftButton); }
    // A question would be open by now: it opens as the button is pressed.
    bool confirmationOpen() const { return f->screen()->findChild<ui::ConfirmDialog *>() != nullptr; }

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
