// Memory of a backup restore: uploads a 200 MB file with restoreBackup to
// a local server that throws the body away as it arrives, and reports how
// far the process's peak resident memory (VmHWM) rose meanwhile. A restore
// that read the file whole would raise it by at least the file's size.
//
// Linux only: it reads /proc/self/status and resets the peak through
// /proc/self/clear_refs.

#include "api/api_client.h"
#include "peak_memory.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>

using namespace ruvo;
using ruvo::bench::resetPeak;
using ruvo::bench::statusKb;

namespace {

constexpr qint64 kFileBytes = 200LL * 1024 * 1024;

// Reads each request's headers, counts its body bytes without keeping them
// and answers once Content-Length bytes have arrived.
class DiscardingServer : public QTcpServer {
public:
    DiscardingServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    qint64 lastBodyBytes = 0;

private:
    struct Conn {
        QByteArray head;
        bool inBody = false;
        qint64 expected = 0;
        qint64 received = 0;
    };

    void serve(QTcpSocket *socket)
    {
        auto *conn = new Conn;
        connect(socket, &QObject::destroyed, [conn] { delete conn; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, conn] {
            while (socket->bytesAvailable() > 0) {
                if (!conn->inBody) {
                    conn->head += socket->read(4096);
                    const qsizetype end = conn->head.indexOf("\r\n\r\n");
                    if (end < 0)
                        continue;
                    for (const QByteArray &line : conn->head.left(end).split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            conn->expected = line.mid(15).trimmed().toLongLong();
                    }
                    conn->received = conn->head.size() - (end + 4);
                    conn->head.clear();
                    conn->inBody = true;
                } else {
                    conn->received += socket->skip(socket->bytesAvailable());
                }
            }
            if (conn->inBody && conn->received >= conn->expected) {
                lastBodyBytes = conn->received;
                const QByteArray body = R"({"restored":true})";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
                conn->inBody = false;
            }
        });
    }
};

bool writeFile(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1024 * 1024, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 31) ^ (i >> 8));
    for (qint64 written = 0; written < size; written += chunk.size()) {
        if (f.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written)) < 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("warmup.zip"));
    const QString big = dir.filePath(QStringLiteral("backup.zip"));
    if (!writeFile(small, 64 * 1024) || !writeFile(big, kFileBytes)) {
        std::fprintf(stderr, "cannot write the test files in %s\n", qPrintable(dir.path()));
        return 2;
    }

    DiscardingServer server;
    const ApiClient api(server.baseUrl(), QStringLiteral("bench"));
    // Warm up the network stack so its one-time allocations are not counted.
    test::runSync(api.restoreBackup(small));

    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak through /proc/self/clear_refs\n");
        return 2;
    }
    const qint64 before = statusKb("VmHWM");
    QElapsedTimer clock;
    clock.start();
    const Json reply = test::runSync(api.restoreBackup(big));
    const qint64 ms = clock.elapsed();
    const qint64 after = statusKb("VmHWM");

    const double fileMb = double(kFileBytes) / (1024 * 1024);
    const double growthMb = double(after - before) / 1024;
    std::printf("restoreBackup of %.0f MB: server received %lld bytes, reply %s\n", fileMb,
                static_cast<long long>(server.lastBodyBytes), toJsonBytes(reply).constData());
    std::printf("  time %lld ms (%.0f MB/s)\n", static_cast<long long>(ms), fileMb * 1000.0 / double(std::max<qint64>(ms, 1)));
    std::printf("  peak resident memory (VmHWM) %.1f MB -> %.1f MB: grew by %.1f MB = %lld kB (%.2f%% of the file)\n",
                double(before) / 1024, double(after) / 1024, growthMb, static_cast<long long>(after - before), 100.0 * growthMb / fileMb);

    // The meter itself: holding the file whole must show as its size.
    resetPeak();
    const qint64 controlBefore = statusKb("VmHWM");
    qint64 controlBytes = 0;
    {
        QFile f(big);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray whole = f.readAll();
            controlBytes = whole.size();
        }
    }
    const double controlMb = double(statusKb("VmHWM") - controlBefore) / 1024;
    std::printf("  control, the file read whole (%lld bytes): VmHWM grew by %.1f MB\n",
                static_cast<long long>(controlBytes), controlMb);

    // Streaming holds a few buffers, not the file.
    const bool streamed = server.lastBodyBytes > kFileBytes && growthMb < fileMb / 10 && controlMb > fileMb * 0.9;
    std::printf("  %s\n", streamed ? "streamed: OK" : "NOT STREAMED");
    return streamed ? 0 : 1;
}
