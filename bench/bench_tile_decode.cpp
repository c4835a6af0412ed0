// How long the UI thread stands still while a map view fills with tiles
// from the loopback tile server: the longest gap between the ticks of a
// 1 ms timer on that thread, from the first request until no tile is
// pending. The tiles are noisy 1024 x 1024 PNGs (the largest a tile may
// be, and slow to decode), so the decode dominates; the tile loader
// decodes them on a worker thread. For comparison, the time one such tile
// takes to decode on the calling thread, which is what the window stood
// still for per tile before.

#include "platform/tile_loader.h"
#include "platform/tile_map.h"
#include "platform/tile_source.h"
#include "support/tile_server.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkDiskCache>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

using namespace ruvo;

namespace {

QByteArray noisyPng(int side, quint32 seed)
{
    QImage img(side, side, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = 0xFF000000u | (rng.generate() & 0x00FFFFFFu);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG", 90);
    return png;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    tilemap::diskCache()->clear();

    const QByteArray png = noisyPng(tilemap::TileLoader::kMaxTilePixels, 7);
    QElapsedTimer decodeClock;
    decodeClock.start();
    const QImage once = tilemap::TileLoader::decodeTile(png);
    const qint64 oneDecodeMs = decodeClock.elapsed();

    test::TileServer server;
    server.cacheControl = "no-store";
    server.bodyFor = [png](const TileId &) -> std::optional<QByteArray> { return png; };
    tilemap::setTileSourceForTesting(server.urlTemplate(), "com.ruvo.bench/1");
    TileMapView map({45.5017, -73.5673}, 6);
    map.resize(1280, 800);

    qint64 longestGapMs = 0;
    QElapsedTimer sinceTick, whole;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    whole.start();
    sinceTick.start();
    ticker.start();
    map.show();
    QDeadlineTimer deadline(60'000);
    while ((server.hits().isEmpty() || map.pendingTileCount() > 0) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
    ticker.stop();

    std::printf("%lld tiles of %dx%d (%.0f KB each), 1280x800 map\n", static_cast<long long>(server.hits().size()),
                tilemap::TileLoader::kMaxTilePixels, tilemap::TileLoader::kMaxTilePixels, double(png.size()) / 1e3);
    std::printf("  decoded on a worker thread: UI thread blocked at most %lld ms (all tiles in %lld ms)\n",
                static_cast<long long>(longestGapMs), static_cast<long long>(whole.elapsed()));
    std::printf("  one tile decoded on the UI thread takes %lld ms\n", static_cast<long long>(oneDecodeMs));
    tilemap::setTileSourceForTesting({}, {});
    return once.isNull() || map.pendingTileCount() > 0 ? 1 : 0;
}
