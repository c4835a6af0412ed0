// 300 loads answering together: the longest stand-still of the UI thread
// (a 1 ms clock on it) from the 300 requests made until the last answer
// was read, aim 8 ms. Each answer is a tag's 100 readings (about
// 9 KB), read on the UI thread as small replies are. The server runs in a
// child process and holds every answer for the same short while, so they
// come in together. The floor: the same clock over an idle stretch as
// long, in the same run.

#include "api/api_client.h"
#include "served_elsewhere.h"
#include "support/fake_server.h"
#include "ui_gap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace ruvo;

namespace {

constexpr int kLoads = 300;
constexpr int kHoldMs = 300;

void routes(test::FakeServer &server)
{
    Json readings = Json::array();
    for (int i = 0; i < 100; ++i)
        readings.push_back({{"value", 5 + 1.5 * std::sin(i / 7.0)},
                            {"timestamp", QDateTime(QDate(2025, 3, 6), QTime(12, 0), Qt::UTC)
                                              .addSecs(60 * i)
                                              .toString(Qt::ISODate)
                                              .toStdString()}});
    server.on("GET", "/tags/t1/readings", test::Scripted::json(readings).after(kHoldMs));
}

struct Burst {
    double longestGapMs = 0;
    qint64 totalMs = 0;
    int answered = 0;
};

Burst burst(const ApiClient &api)
{
    Burst out;
    auto one = [&api, &out]() -> QCoro::Task<void> {
        try {
            const QList<TagReading> readings = co_await api.tagReadings(QStringLiteral("t1"), 100);
            if (readings.size() == 100)
                ++out.answered;
        } catch (...) {
        }
    };
    bench::UiGapWatch gap(1);
    QElapsedTimer clock;
    clock.start();
    std::vector<QCoro::Task<void>> running;
    running.reserve(kLoads);
    for (int i = 0; i < kLoads; ++i)
        running.push_back(one());
    // From here: the requests go out and the answers come in (making 300
    // requests is a turn of its own, not the answers').
    gap.start();
    QDeadlineTimer deadline(60'000);
    while (out.answered < kLoads && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    out.longestGapMs = gap.stop();
    out.totalMs = clock.elapsed();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (bench::isServerProcess(argc, argv))
        return bench::serve(routes);
    bench::ServerProcess server(argv[0]);
    if (server.baseUrl().isEmpty()) {
        std::fprintf(stderr, "the server process did not start\n");
        return 1;
    }
    const ApiClient api(server.baseUrl(), QStringLiteral("bench"));
    burst(api); // warm-up
    const Burst run = burst(api);
    bench::UiGapWatch gap(1);
    gap.start();
    QDeadlineTimer idle(run.totalMs);
    while (!idle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double floorMs = gap.stop();
    std::printf("%d loads answering together (%d answered): UI thread blocked at most %.1f ms, aim 8 ms "
                "(whole burst %lld ms; floor, idle as long: %.1f ms)\n",
                kLoads, run.answered, run.longestGapMs, static_cast<long long>(run.totalMs), floorMs);
    return run.answered == kLoads ? 0 : 1;
}
