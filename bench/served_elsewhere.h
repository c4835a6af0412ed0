#pragma once
// A fake platform server in a child process of the benchmark (the same
// executable, started with "--serve"), so that a measurement of the UI
// thread sees only the client's work, not the server's writing of a 25 MB
// reply on that same thread.
//
//   int main(int argc, char **argv) {
//       QCoreApplication app(argc, argv);
//       if (bench::isServerProcess(argc, argv)) return bench::serve(mapRoutes);
//       bench::ServerProcess server(argv[0]);   // started, listening
//       ApiClient api(server.baseUrl(), "bench");

#include "support/fake_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <cstdio>
#include <cstring>
#include <functional>

namespace ruvo::bench {

inline bool isServerProcess(int argc, char **argv)
{
    return argc > 1 && std::strcmp(argv[1], "--serve") == 0;
}

// The child: sets up the routes, prints its address on one line, serves
// until its parent closes its input.
inline int serve(const std::function<void(test::FakeServer &)> &routes)
{
    test::FakeServer server;
    routes(server);
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

class ServerProcess {
public:
    explicit ServerProcess(const char *program)
    {
        _process.setProgram(QString::fromLocal8Bit(program));
        _process.setArguments({QStringLiteral("--serve")});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        if (_process.waitForStarted(10'000)) {
            while (!_process.canReadLine() && _process.waitForReadyRead(30'000)) {
            }
            _baseUrl = QString::fromUtf8(_process.readLine()).trimmed();
        }
    }
    ~ServerProcess()
    {
        _process.kill();
        _process.waitForFinished(5'000);
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Empty when the child did not start.
    QString baseUrl() const { return _baseUrl; }

private:
    QProcess _process;
    QString _baseUrl;
};

} // namespace ruvo::bench
