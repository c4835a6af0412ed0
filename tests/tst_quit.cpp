// Quitting while the tag map's reply is still being read. The program's
// end runs in a child process (this program, started again) that reads the
// map from the fake server, whose reply is large and lacks its last byte,
// which the server holds back: main returns while the reader is megabytes
// behind and the reply is not over. The reader must be stopped and waited
// for before the exit handlers free what it uses (under the sanitizers a
// reader still going shows as a use after free), and the end must not wait
// for the rest of the reply.

#include "api/api_client.h"
#include "api/http.h"
#include "support/fake_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

const char kQuitWhileReading[] = "--quit-while-the-map-is-read";

// A map reply of that many located tags, each seen at a quarter hour of
// its own, without its closing "]".
QByteArray mapReplyWithoutItsEnd(int tags)
{
    QByteArray out = "[";
    const QDateTime first(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < tags; ++i) {
        if (i > 0)
            out += ',';
        out += "{\"id\":\"t" + QByteArray::number(i) + "\",\"name\":\"Pallet " + QByteArray::number(i)
            + "\",\"epcid\":\"E280" + QByteArray::number(100000000 + i) + "\",\"state\":\"LOGGING\",\"last_lat\":"
            + QByteArray::number(47.0 + (i % 1000) * 0.005, 'f', 4) + ",\"last_lon\":"
            + QByteArray::number(8.0 + (i / 1000) * 0.01, 'f', 4) + ",\"last_seen_at\":\""
            + first.addSecs(qint64(i) * 900).toString(Qt::ISODate).toLatin1() + "\"}";
    }
    return out;
}

// The child's part: 0 when main returned while the map's reply was read;
// what the end of the program does after that shows in how the process
// ends. The read is the map's own, of a client that nothing cancels before
// the end: its reader has megabytes in hand as the program ends.
int quitWhileTheMapIsRead(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The reply goes into the reader's pipe as fast as it arrives, so the
    // reader is far behind when main returns.
    http::limits().readerLagBytes = size_t(1) << 30;
    FakeServer server;
    const QByteArray part = mapReplyWithoutItsEnd(60'000);
    server.on("GET", "/organizations/o1/tags/map",
              Scripted::raw(200, part, "application/json")
                  .withHeader("Content-Length", QByteArray::number(part.size() + 1))
                  .stalled());
    QCoro::Task<QList<MapTag>> reading = ApiClient(server.baseUrl(), QStringLiteral("tok")).tagsMap("o1");
    if (!server.waitForRequests(1, 30'000)) {
        qWarning("the map was not asked for");
        return 2;
    }
    // All of the reply but its last byte has left the server.
    const bool sent = QTest::qWaitFor(
        [&] {
            bool open = false;
            for (QTcpSocket *socket : server.findChildren<QTcpSocket *>()) {
                if (socket->state() != QAbstractSocket::ConnectedState)
                    continue;
                open = true;
                if (socket->bytesToWrite() > 0)
                    return false;
            }
            return open;
        },
        60'000);
    if (!sent) {
        qWarning("the map's reply did not go out");
        return 3;
    }
    if (reading.isReady()) {
        qWarning("the map's reply was read to its end");
        return 4;
    }
    return 0;
}

} // namespace

class QuitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quitWhileTheMapIsRead()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kQuitWhileReading)});
        QVERIFY(child.waitForStarted());
        // However long a sanitized build takes to get there; a quit that
        // waits for the rest of the reply never ends.
        QVERIFY2(child.waitForFinished(240'000), "the program did not end");
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, errors.constData());
        QVERIFY2(child.exitCode() == 0, errors.constData());
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kQuitWhileReading) == 0)
        return quitWhileTheMapIsRead(argc, argv);
    QCoreApplication app(argc, argv);
    QuitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit.moc"
