// The whole first open of the tag map for a 120,000-tag fleet: from showing
// the screen to the tags loaded, fitted and drawn, and how far the peak
// resident memory rose meanwhile. The server (account and the 25 MB map
// reply) runs in a child process, so only the program's own work counts;
// tiles come from nowhere. Then one camera report at a city zoom, where a
// pan step should cost the tags near the view only.
// Then a reload (another organisation with as many tags) and the close of
// the screen, each by the longest stand-still of the UI thread (a 1 ms
// clock on it): the first open and the reload aim at 16 ms (the tags'
// index and first clusters are built on a worker with the reply, and the
// list shown before is freed on one), the close at 8 ms. The floor is the
// same clock over an idle stretch of the same length as the reload.
//
// Linux only for the memory figure (see peak_memory.h).

#include "map_reply.h"
#include "peak_memory.h"
#include "platform/tile_source.h"
#include "screens/tags/tag_map_screen.h"
#include "served_elsewhere.h"
#include "support/screen_fixture.h"
#include "ui_gap.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

using namespace ruvo;
using namespace ruvo::test;

namespace {

constexpr int kTags = 120'000;

void routes(FakeServer &server)
{
    server.on("GET", "/users/me",
              Scripted::json({{"id", "u1"}, {"email", "ann@example.com"}, {"is_superuser", true}, {"is_active", true}}));
    server.on("GET", "/utils/version", Scripted::json({{"version", "2.4.1"}}));
    server.on("GET", "/organisations/",
              Scripted::json(Json::array({{{"id", "o1"}, {"name", "Acme"}}, {{"id", "o2"}, {"name", "Beta"}}})));
    const QByteArray reply = bench::mapReply(kTags);
    server.on("GET", "/organizations/o1/tags/map", Scripted::raw(200, reply, "application/json"));
    server.on("GET", "/organizations/o2/tags/map", Scripted::raw(200, reply, "application/json"));
}

} // namespace

int main(int argc, char **argv)
{
    if (bench::isServerProcess(argc, argv)) {
        QCoreApplication app(argc, argv);
        return bench::serve(routes);
    }
    QApplication app(argc, argv);
    bench::ServerProcess server(argv[0]);
    if (server.baseUrl().isEmpty()) {
        std::fprintf(stderr, "the server process did not start\n");
        return 1;
    }
    tilemap::setTileSourceForTesting(QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"), "com.ruvo.bench/1");
    ScreenFixture f;
    f.signIn(true, server.baseUrl());
    f.selectOrganisation(QStringLiteral("o1"));
    QApplication::processEvents();

    const bool peakReset = bench::resetPeak();
    const qint64 before = bench::statusKb("VmHWM");
    bench::UiGapWatch openGap(1);
    QElapsedTimer clock;
    clock.start();
    openGap.start();
    auto *screen = f.show(new TagMapScreen, QSize(1144, 788));
    QDeadlineTimer deadline(120'000);
    qint64 loadedMs = -1;
    while (!(screen->cameraReady() && screen->tags().size() == kTags && !screen->clusters().isEmpty()) &&
           !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (loadedMs < 0 && screen->tags().size() == kTags)
            loadedMs = clock.elapsed();
    }
    QApplication::processEvents(); // the paint of the markers
    const double openGapMs = openGap.stop();
    const qint64 openMs = clock.elapsed();
    const qint64 after = bench::statusKb("VmHWM");
    if (screen->tags().size() != kTags) {
        std::fprintf(stderr, "the tags did not load\n");
        return 1;
    }
    std::printf("first open of the tag map with %d tags: %lld ms (the tags read and held after %lld ms)\n", kTags,
                static_cast<long long>(openMs), static_cast<long long>(loadedMs));
    std::printf("  UI thread blocked at most %.1f ms, aim 16 ms (the request, the 25 MB reply, the tags taken in, "
                "fitted and drawn)\n",
                openGapMs);
    if (peakReset && before >= 0 && after >= 0)
        std::printf("  peak resident memory grew by %.1f MB\n", double(after - before) / 1024);

    // Camera reports at a city zoom, stepping a few pixels like a pan.
    TileMapView *map = screen->map();
    const GeoPoint center{52.6, 4.8};
    for (double zoom : {8.0, 12.0}) {
        map->moveTo(center, zoom);
        const GeoPoint a = map->camera().toGeo(QPointF(map->width() / 2.0 + 3, map->height() / 2.0));
        constexpr int kSteps = 200;
        QElapsedTimer steps;
        steps.start();
        for (int i = 0; i < kSteps; ++i)
            map->moveTo(i % 2 ? center : a, zoom);
        std::printf("  camera report at zoom %.0f (%d tags in view): %.3f ms\n", zoom,
                    screen->listModel()->rowCount(), double(steps.nsecsElapsed()) / 1e6 / kSteps);
    }

    // A reload: the other organisation's tags replace the ones shown.
    // (By its address: a copy here would keep it from being freed.)
    const MapTag *shownBefore = screen->tags().constData();
    bench::UiGapWatch gap(1);
    QElapsedTimer reloadClock;
    reloadClock.start();
    gap.start();
    f.selectOrganisation(QStringLiteral("o2"));
    QDeadlineTimer reloadDeadline(120'000);
    while (!(screen->tags().size() == kTags && screen->tags().constData() != shownBefore && screen->cameraReady()) &&
           !reloadDeadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    // The turns after it, where what was shown before is let go of.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    const double reloadGap = gap.stop();
    const qint64 reloadMs = reloadClock.elapsed();
    // The floor: the same clock over an idle stretch as long.
    gap.start();
    QDeadlineTimer idle(reloadMs);
    while (!idle.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    const double floorGap = gap.stop();
    std::printf("  reload with %d other tags: UI thread blocked at most %.1f ms, aim 16 ms (whole reload %lld ms; "
                "floor, idle as long: %.1f ms)\n",
                kTags, reloadGap, static_cast<long long>(reloadMs), floorGap);

    // The close: the screen goes, with its 120,000 tags.
    gap.start();
    f.close();
    QDeadlineTimer closing(300);
    while (!closing.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    std::printf("  close: UI thread blocked at most %.1f ms, aim 8 ms\n", gap.stop());
    return 0;
}
