// Clustering 120,000 located tags at the zooms the tag map uses, for three
// layouts: spread over a continent (cities and countryside), all at one
// position, and every tag in a cell of its own. What the screen does on
// every camera report: the clusters of the view (1280 x 800 around the
// layout's middle, or a city of the continent) from the position index,
// built once per load; aim under 1 ms. What it does once per load,
// before the map has reported its camera: every tag one by one (part of
// the first open, no frame aim).
// And one full repaint of a 1280 x 800 map with tiles and 2,000 markers:
// aim under 8 ms, beside the floor of the same repaint without markers.
//
// The points come from a generator that bench/supercluster/bench.js
// repeats exactly (xorshift32, additions and products only), so the same
// points run through the web's supercluster there for comparison.

#include "platform/tile_map.h"
#include "platform/tile_source.h"
#include "platform/web_mercator.h"
#include "screens/tags/tag_clustering.h"
#include "screens/tags/tag_positions.h"
#include "support/tile_server.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace ruvo;

namespace {

constexpr int kTags = 120'000;
constexpr double kCenterLat = 45.0; // the camera's latitude for the radius

class Points {
public:
    explicit Points(quint32 seed) : _x(seed) {}
    double u()
    {
        _x ^= _x << 13;
        _x ^= _x >> 17;
        _x ^= _x << 5;
        return _x / 4294967296.0;
    }

private:
    quint32 _x;
};

MapTag tagAt(int i, double lat, double lon)
{
    MapTag t;
    t.id = QString::number(i);
    t.name = QStringLiteral("Tag %1").arg(i);
    t.epcid = QStringLiteral("E280%1").arg(i, 8, 10, QLatin1Char('0'));
    t.lat = lat;
    t.lon = lon;
    return t;
}

// 70 % around 40 cities of North America, 30 % anywhere between.
QList<MapTag> continent()
{
    Points rng(0x2545F491u);
    struct City {
        double lat, lon;
    };
    QList<City> cities;
    for (int i = 0; i < 40; ++i) {
        const double lat = 25 + 35 * rng.u();
        const double lon = -125 + 60 * rng.u();
        cities.append({lat, lon});
    }
    QList<MapTag> tags;
    tags.reserve(kTags);
    for (int i = 0; i < kTags; ++i) {
        if (rng.u() < 0.7) {
            const City c = cities[int(std::floor(rng.u() * 40))];
            double a = rng.u();
            a += rng.u();
            a += rng.u();
            a += rng.u();
            double b = rng.u();
            b += rng.u();
            b += rng.u();
            b += rng.u();
            tags.append(tagAt(i, c.lat + (a - 2) * 0.8, c.lon + (b - 2) * 1.1));
        } else {
            const double lat = 25 + 35 * rng.u();
            const double lon = -125 + 60 * rng.u();
            tags.append(tagAt(i, lat, lon));
        }
    }
    return tags;
}

QList<MapTag> oneCell()
{
    QList<MapTag> tags;
    tags.reserve(kTags);
    for (int i = 0; i < kTags; ++i)
        tags.append(tagAt(i, 45.5017, -73.5673));
    return tags;
}

// A 400 x 300 grid spaced 1.5 cells apart at the zoom: no two in a cell.
QList<MapTag> distinctCells(double zoom)
{
    const double r = clusterRadiusKm(zoom, kCenterLat);
    const double cellLat = r / 111;
    const double topLat = 30 + 300 * 1.5 * cellLat;
    const double widest = r / (111 * std::cos(topLat * 3.14159265358979323846 / 180));
    QList<MapTag> tags;
    tags.reserve(kTags);
    for (int row = 0; row < 300; ++row) {
        for (int col = 0; col < 400; ++col)
            tags.append(tagAt(int(tags.size()), 30 + (row + 0.5) * 1.5 * cellLat,
                              -120 + (col + 0.5) * 1.5 * widest));
    }
    return tags;
}

const char *layoutName(int layout)
{
    return layout == 0 ? "continent" : layout == 1 ? "one cell" : "distinct cells";
}

QList<MapTag> layoutTags(int layout, double zoom)
{
    return layout == 0 ? continent() : layout == 1 ? oneCell() : distinctCells(zoom);
}

// Once per load, before the camera is known: all tags, one by one.
void BM_Cluster(benchmark::State &state)
{
    const int layout = int(state.range(0));
    const double zoom = double(state.range(1));
    const QList<MapTag> tags = layoutTags(layout, zoom);
    const double r = clusterRadiusKm(zoom, kCenterLat);
    qsizetype clusters = 0;
    for (auto _ : state) {
        const QList<Cluster> out = clusterByRadius(tags, r);
        clusters = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    if (layout == 2 && clusters != kTags)
        state.SkipWithError("the grid put two tags in one cell");
    state.counters["clusters"] = double(clusters);
    state.SetLabel(QStringLiteral("%1, zoom %2, radius %3, every tag (once per load)").arg(QLatin1String(layoutName(layout)))
                       .arg(zoom).arg(fmtRadius(r)).toStdString());
}
BENCHMARK(BM_Cluster)
    ->ArgsProduct({{0, 1}, {4, 8, 13, 16, 19}})
    ->ArgsProduct({{2}, {10, 13, 16, 19}})
    ->Unit(benchmark::kMillisecond);

// Every camera report: the view's clusters from the index.
void BM_ClusterView(benchmark::State &state)
{
    const int layout = int(state.range(0));
    const double zoom = double(state.range(1));
    const QList<MapTag> tags = layoutTags(layout, zoom);
    const TagPositionIndex index(tags);
    const GeoBounds box = GeoBounds::around(tags, [](const MapTag &t) { return GeoPoint{t.lat, t.lon}; });
    // The continent's middle is open country: its view is a city's (the
    // first tag's), so close in there is still something to cluster.
    const GeoPoint middle = layout == 0 ? GeoPoint{tags.first().lat, tags.first().lon} : box.center();
    const MapCamera camera{middle, zoom, QSizeF(1280, 800)};
    const GeoBounds view = camera.visibleBounds();
    const double r = clusterRadiusKm(zoom, camera.center.lat);
    qsizetype clusters = 0;
    qsizetype inView = 0;
    for (auto _ : state) {
        const QList<Cluster> out = clusterInView(index, view, r);
        clusters = out.size();
        inView = clusteredCount(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["clusters"] = double(clusters);
    state.counters["in view"] = double(inView);
    state.SetLabel(QStringLiteral("%1, zoom %2, radius %3, the view (every report), aim 1 ms")
                       .arg(QLatin1String(layoutName(layout)))
                       .arg(zoom)
                       .arg(fmtRadius(r))
                       .toStdString());
}
BENCHMARK(BM_ClusterView)
    ->ArgsProduct({{0, 1}, {4, 8, 13, 16, 19}})
    ->ArgsProduct({{2}, {10, 13, 16, 19}})
    ->Unit(benchmark::kMillisecond);

// 1,400 pins in three state colours and 600 count bubbles over the view.
QList<MapMarker> markersOver(const MapCamera &cam, int countOffset)
{
    Points rng(0x9E3779B9u);
    const QList<QColor> states{QColor(0x4A, 0xDE, 0x80), QColor(0xFB, 0x92, 0x3C), QColor(0xF8, 0x71, 0x71)};
    QList<MapMarker> markers;
    for (int i = 0; i < 2000; ++i) {
        const GeoPoint at = cam.toGeo(QPointF(rng.u() * cam.size.width(), rng.u() * cam.size.height()));
        if (i % 10 < 7) {
            markers << MapMarker::pin(at, states[i % 3], QStringLiteral("Tag %1").arg(i));
        } else {
            const int n = 2 + (i * 7 + countOffset) % 997;
            markers << MapMarker::bubble(at, n, n < 10 ? 34 : n < 100 ? 40 : 46);
        }
    }
    return markers;
}

// 0: markers kept, 1: new bubble counts every frame, 2: no markers (the
// floor: tiles and attribution only), 3: between two zoom levels (every
// tile drawn scaled), 4: one level in while its tiles are on their way
// (the level before stands in for them, scaled).
void BM_MapRepaint(benchmark::State &state)
{
    const int look = int(state.range(0));
    const bool freshCounts = look == 1;
    const bool noMarkers = look == 2;
    test::TileServer server;
    tilemap::setTileSourceForTesting(server.urlTemplate(), "com.ruvo.bench/1");
    TileMapView map({45.5017, -73.5673}, 10);
    map.resize(1280, 800);
    map.show();
    QDeadlineTimer deadline(10'000);
    while ((server.hits().isEmpty() || map.pendingTileCount() > 0) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (look == 3) {
        map.moveTo({45.5017, -73.5673}, 10.5);
        QDeadlineTimer more(10'000);
        while (map.pendingTileCount() > 0 && !more.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } else if (look == 4) {
        server.holding = true;
        map.moveTo({45.5017, -73.5673}, 11);
    }
    map.setMarkers(noMarkers ? QList<MapMarker>() : markersOver(map.camera(), 0));
    map.repaint();
    int round = 0;
    for (auto _ : state) {
        if (freshCounts) {
            // After a recluster most counts are new: their pictures too.
            state.PauseTiming();
            map.setMarkers(markersOver(map.camera(), ++round * 1000));
            state.ResumeTiming();
        }
        map.repaint();
    }
    state.counters["tiles"] = double(server.hits().size());
    const char *labels[] = {"1280x800, tiles + 2000 markers, aim 8 ms",
                            "1280x800, tiles + 2000 markers, new bubble counts every frame, aim 8 ms",
                            "1280x800, tiles only (floor)",
                            "1280x800, zoom 10.5: tiles scaled + 2000 markers, aim 8 ms",
                            "1280x800, zoom 11 while its tiles come: the level before scaled + 2000 markers, aim 8 ms"};
    state.SetLabel(labels[look]);
    server.holding = false;
    server.releaseAll();
    tilemap::setTileSourceForTesting({}, {});
}
BENCHMARK(BM_MapRepaint)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Tiles are cached under a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
