// How long the UI thread stands still while a big reply is fetched over
// real HTTP and read: the longest gap between the ticks of a 1 ms timer on
// that thread.
// - The map's reply (120,000 records, about 25 MB) read into MapTag:
//   ApiClient::tagsMap decodes the body and reads the records on a worker
//   thread; for comparison the same exchange decoded and read on the UI
//   thread. And the same reply deflated on the wire: the reader inflates it
//   as it arrives, on its thread.
// - A small deflated body that inflates to a 100 MB array (a hostile
//   server) asked for as readings: the operation decodes, fails to read
//   and frees the tree on a worker; for comparison the tree decoded on a
//   worker but read and freed on the UI thread.
// Aim: no gap over 8 ms; the floor, the same clock over an idle stretch
// of the event loop, in the same run. The records a call returns are freed after the
// watch stops and timed apart: a screen keeps them, and freeing 120,000 of
// them is a stall of its own, not part of reading the reply.
// The fake server runs in a child process, so only the client's work shows.

#include "api/api_client.h"
#include "map_reply.h"
#include "served_elsewhere.h"
#include "support/fake_server.h"
#include "support/test_util.h"
#include "ui_gap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

using namespace ruvo;
using ruvo::bench::mapReply;

namespace {

struct Run {
    qint64 longestGapMs = 0;
    qint64 totalMs = 0;
    qsizetype tags = 0;
    // The records freed on the UI thread once the call is done (a screen
    // keeps them; freeing a map's list is a cost of its own).
    qint64 freeMs = 0;
};

QCoro::Task<QList<MapTag>> allOnTheUiThread(ApiClient api)
{
    http::Request request;
    request.method = "GET";
    request.url = QUrl(api.baseUrl() + QStringLiteral("/api/v1/organizations/o1/tags/map?limit=120000"));
    request.headers = {{"Accept", "application/json"}};
    const HttpResponse response = co_await http::send(std::move(request), 30'000);
    const Json value = reply::decode(response);
    QList<MapTag> out;
    for (const Json &item : reply::list(value)) {
        if (auto tag = MapTag::fromJson(item))
            out.append(std::move(*tag));
    }
    co_return out;
}

// The tree comes back to the UI thread, which reads it and frees it.
QCoro::Task<QList<TagReading>> readOnTheUiThread(ApiClient api)
{
    http::Request request;
    request.method = "GET";
    request.url = QUrl(api.baseUrl() + QStringLiteral("/api/v1/tags/t1/readings?skip=0&limit=4096"));
    request.headers = {{"Accept", "application/json"}};
    HttpResponse response = co_await http::send(std::move(request), 30'000);
    const Json value = co_await http::decode(std::move(response));
    co_return reply::listOf<TagReading>(value);
}

template <typename F> Run measure(F call)
{
    Run run;
    QElapsedTimer clock;
    bench::UiGapWatch gap(1);
    clock.start();
    gap.start();
    try {
        auto records = test::runSync(call());
        run.longestGapMs = qint64(gap.stop());
        run.totalMs = clock.elapsed();
        run.tags = records.size();
        QElapsedTimer freeing;
        freeing.start();
        records = {};
        run.freeMs = freeing.elapsed();
    } catch (const std::exception &) {
        run.longestGapMs = qint64(gap.stop());
        run.totalMs = clock.elapsed();
        run.tags = -1; // the hostile reply fails, as it should
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray body = mapReply(120'000);
    // 100 MB of "[0,0,0,...]" deflated to about 100 KB.
    QByteArray array;
    array.reserve(100'000'001);
    array.append('[');
    while (array.size() < 100'000'000 - 2)
        array.append("0,");
    array.append("0]");
    const QByteArray deflated = qCompress(array, 9).mid(4); // a zlib stream without Qt's length prefix
    const qsizetype inflated = array.size();
    array = {};
    const QByteArray deflatedMap = qCompress(body, 6).mid(4);
    if (bench::isServerProcess(argc, argv)) {
        return bench::serve([&](test::FakeServer &server) {
            server.on("GET", "/organizations/o1/tags/map", test::Scripted::raw(200, body, "application/json"));
            server.on("GET", "/organizations/o2/tags/map",
                      test::Scripted::raw(200, deflatedMap, "application/json").withHeader("Content-Encoding", "deflate"));
            server.on("GET", "/tags/t1/readings",
                      test::Scripted::raw(200, deflated, "application/json").withHeader("Content-Encoding", "deflate"));
        });
    }
    bench::ServerProcess server(argv[0]);
    if (server.baseUrl().isEmpty()) {
        std::fprintf(stderr, "the server process did not start\n");
        return 1;
    }
    const ApiClient api(server.baseUrl(), QStringLiteral("bench"));
    const auto viaClient = [&] { return api.tagsMap(QStringLiteral("o1")); };
    const auto inline_ = [&] { return allOnTheUiThread(api); };
    measure(viaClient); // warm-up

    const Run worker = measure(viaClient);
    const Run uiThread = measure(inline_);
    const Run deflatedRun = measure([&] { return api.tagsMap(QStringLiteral("o2")); });

    std::printf("map reply of %.1f MB, %lld tags\n", double(body.size()) / 1e6, static_cast<long long>(worker.tags));
    std::printf("  tagsMap, read on a worker thread: UI thread blocked at most %lld ms, aim 8 ms (whole call %lld ms; "
                "the list freed afterwards on the UI thread: %lld ms)\n",
                static_cast<long long>(worker.longestGapMs), static_cast<long long>(worker.totalMs),
                static_cast<long long>(worker.freeMs));
    std::printf("  the same, read on the UI thread: UI thread blocked at most %lld ms (whole call %lld ms)\n",
                static_cast<long long>(uiThread.longestGapMs), static_cast<long long>(uiThread.totalMs));
    std::printf("  the same deflated to %.1f MB, inflated by the reader: UI thread blocked at most %lld ms, aim 8 ms "
                "(whole call %lld ms)\n",
                double(deflatedMap.size()) / 1e6, static_cast<long long>(deflatedRun.longestGapMs),
                static_cast<long long>(deflatedRun.totalMs));

    const auto bombViaClient = [&] { return api.tagReadings(QStringLiteral("t1"), 4096); };
    const auto bombInline = [&] { return readOnTheUiThread(api); };
    const Run bomb = measure(bombViaClient);
    const Run bombUi = measure(bombInline);
    std::printf("deflated reply of %.0f KB inflating to %.0f MB, read as readings (it fails)\n",
                double(deflated.size()) / 1e3, double(inflated) / 1e6);
    std::printf("  tagReadings, read and freed on a worker thread: UI thread blocked at most %lld ms, aim 8 ms "
                "(whole call %lld ms)\n",
                static_cast<long long>(bomb.longestGapMs), static_cast<long long>(bomb.totalMs));
    std::printf("  the same, read and freed on the UI thread: UI thread blocked at most %lld ms (whole call %lld ms)\n",
                static_cast<long long>(bombUi.longestGapMs), static_cast<long long>(bombUi.totalMs));
    // The floor: the same clock over an idle stretch of the event loop.
    bench::UiGapWatch idleGap(1);
    idleGap.start();
    QEventLoop idle;
    QTimer::singleShot(3000, &idle, &QEventLoop::quit);
    idle.exec();
    std::printf("floor, the event loop idle for 3 s: UI thread blocked at most %.1f ms\n", idleGap.stop());
    return worker.tags == 120'000 && uiThread.tags == 120'000 && deflatedRun.tags == 120'000 && bomb.tags == -1 &&
                   bombUi.tags == -1
               ? 0
               : 1;
}
