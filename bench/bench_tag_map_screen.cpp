// The tag map screen with 120,000 (and 1,000,000) loaded tags: what one
// camera report costs (the tags in view found, clustered, turned into
// markers, the side list's rows changed, laid out, and the rows it shows
// described), as it happens on every step of a pan or zoom, level or
// north-south (where the cluster radius changes with every step); and what
// one letter typed into the side list's search costs. Aim: every report
// under 1 ms at 120,000 tags and under 2 ms at 1,000,000, at every zoom.
// Beside it, the floor of the old way: a plain scan of every tag for the
// same views. Tiles come from nowhere, so only the screen's own work is
// measured.

#include "platform/tile_source.h"
#include "screens/tags/tag_map_screen.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// "prefix" and n: built through QString, as std::string concatenation makes
// GCC 12 warn falsely at -O3.
std::string numbered(const char *prefix, long long n)
{
    return (QString::fromUtf8(prefix) + QString::number(n)).toStdString();
}

constexpr int kTags = 120'000;
constexpr int kBigFleet = 1'000'000;

// 70 % around 40 cities of North America, 30 % anywhere between.
Json continent(int tags)
{
    quint32 x = 0x2545F491u;
    auto u = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x / 4294967296.0;
    };
    std::vector<std::pair<double, double>> cities;
    for (int i = 0; i < 40; ++i)
        cities.emplace_back(25 + 35 * u(), -125 + 60 * u());
    Json list = Json::array();
    for (int i = 0; i < tags; ++i) {
        double lat, lon;
        if (u() < 0.7) {
            const auto [clat, clon] = cities[size_t(std::floor(u() * 40))];
            lat = clat + (u() + u() + u() + u() - 2) * 0.8;
            lon = clon + (u() + u() + u() + u() - 2) * 1.1;
        } else {
            lat = 25 + 35 * u();
            lon = -125 + 60 * u();
        }
        list.push_back({{"id", numbered("t", i)},
                        {"name", numbered("Tag ", i)},
                        {"epcid", numbered("E280", 10000000 + i)},
                        {"state", i % 5 == 0 ? "ALERT" : "LOGGING"},
                        {"last_lat", lat},
                        {"last_lon", lon},
                        {"last_seen_at", "2024-05-01T10:00:00Z"}});
    }
    return list;
}

// One screen with the tags loaded, shared by the benchmarks of one fleet size.
struct Loaded {
    ScreenFixture f;
    TagMapScreen *screen = nullptr;
    int tags = 0;
    bool ok = false;

    explicit Loaded(int count) : tags(count)
    {
        tilemap::setTileSourceForTesting(QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png"), "com.ruvo.bench/1");
        f.serveAccount();
        f.server.on("GET", "/organizations/o1/tags/map", Scripted::json(continent(tags)));
        f.signIn();
        screen = f.show(new TagMapScreen, QSize(1144, 788));
        QDeadlineTimer deadline(120'000);
        while (!(screen->cameraReady() && screen->tags().size() == tags) && !deadline.hasExpired())
            QTest::qWait(20);
        ok = screen->tags().size() == tags;
    }
};

std::unique_ptr<Loaded> gPage; // ends before the application does

Loaded &loaded(int tags)
{
    if (!gPage || gPage->tags != tags) {
        gPage.reset(); // one fleet held at a time
        gPage = std::make_unique<Loaded>(tags);
    }
    return *gPage;
}

enum Pan { level = 0, selected = 1, northSouth = 2 };

// The step of a pan: 3 pixels east, or north.
GeoPoint stepFrom(TileMapView *map, Pan pan)
{
    const QPointF middle(map->width() / 2.0, map->height() / 2.0);
    return map->camera().toGeo(middle + (pan == northSouth ? QPointF(0, -3) : QPointF(3, 0)));
}

// What follows a report before the next frame: the list's layout and the
// rows it paints described.
void settleList(TagMapScreen *screen)
{
    ui::RecordList *list = screen->list();
    list->doItemsLayout();
    const QModelIndex top = list->indexAt(QPoint(8, 8));
    if (!top.isValid())
        return;
    const int last = std::min(screen->listModel()->rowCount() - 1,
                              top.row() + list->viewport()->height() / list->rowHeight() + 1);
    for (int row = top.row(); row <= last; ++row)
        benchmark::DoNotOptimize(screen->listModel()->rowSpec(row));
}

// A camera report at a zoom, the camera stepping a few pixels between two
// centres like a pan does.
void BM_CameraReport(benchmark::State &state)
{
    Loaded &page = loaded(int(state.range(2)));
    if (!page.ok) {
        state.SkipWithError("the tags did not load");
        return;
    }
    const double zoom = double(state.range(0));
    const Pan pan = Pan(state.range(1));
    TileMapView *map = page.screen->map();
    const GeoPoint center{40.0, -95.0};
    map->moveTo(center, zoom);
    if (pan == selected && !page.screen->clusters().isEmpty()) {
        // The biggest cluster in view selected: the list keeps its rows.
        qsizetype best = 0;
        for (qsizetype i = 1; i < page.screen->clusters().size(); ++i)
            if (page.screen->clusters()[i].members.size() > page.screen->clusters()[best].members.size())
                best = i;
        const QPointF at = map->latLngToPoint(map->markers()[best].position);
        QTest::mouseClick(map, Qt::LeftButton, {}, at.toPoint());
        map->moveTo(center, zoom);
    }
    const GeoPoint a = stepFrom(map, pan);
    bool flip = false;
    for (auto _ : state) {
        map->moveTo(flip ? center : a, zoom);
        settleList(page.screen);
        flip = !flip;
    }
    state.counters["in view"] = double(page.screen->listModel()->rowCount());
    state.counters["markers"] = double(map->markers().size());
    const char *how = pan == selected ? ", level pan, a cluster selected" : pan == northSouth ? ", north-south pan" : ", level pan";
    state.SetLabel(QStringLiteral("%1 tags, zoom %2%3, aim %4 ms")
                       .arg(page.tags)
                       .arg(zoom)
                       .arg(QLatin1String(how))
                       .arg(page.tags > kTags ? 2 : 1)
                       .toStdString());
    // Back to no selection.
    if (pan == selected)
        QTest::mouseClick(page.f.find<QAbstractButton>(QStringLiteral("resetFilterButton")), Qt::LeftButton);
}

// The floor of the old way for the same views: every tag looked at once,
// only to count those in view.
void BM_PlainScan(benchmark::State &state)
{
    Loaded &page = loaded(int(state.range(1)));
    if (!page.ok) {
        state.SkipWithError("the tags did not load");
        return;
    }
    const double zoom = double(state.range(0));
    TileMapView *map = page.screen->map();
    const GeoPoint center{40.0, -95.0};
    map->moveTo(center, zoom);
    const GeoBounds view = map->visibleBounds();
    std::vector<GeoPoint> points;
    for (const MapTag &t : page.screen->tags())
        points.push_back({t.lat, t.lon});
    qsizetype inView = 0;
    for (auto _ : state) {
        inView = 0;
        for (const GeoPoint &p : points)
            inView += view.contains(p) ? 1 : 0;
        benchmark::DoNotOptimize(inView);
    }
    state.counters["in view"] = double(inView);
    state.SetLabel(QStringLiteral("%1 tags, zoom %2, a scan of every tag").arg(page.tags).arg(zoom).toStdString());
}

// One letter typed into the search, and taken back, over every tag in view.
void BM_SearchLetter(benchmark::State &state)
{
    Loaded &page = loaded(kTags);
    if (!page.ok) {
        state.SkipWithError("the tags did not load");
        return;
    }
    page.screen->map()->moveTo({40.0, -95.0}, 3);
    auto *field = page.f.find<QLineEdit>(QStringLiteral("searchField"));
    field->setText(QStringLiteral("tag 1")); // the lower-cased texts are made once
    bool flip = false;
    for (auto _ : state) {
        field->setText(flip ? QStringLiteral("tag 1") : QStringLiteral("tag 12"));
        flip = !flip;
    }
    state.counters["rows"] = double(page.screen->listModel()->rowCount());
    field->clear();
}

// One fleet after the other (each is loaded once).
BENCHMARK(BM_CameraReport)
    ->ArgsProduct({{3, 4, 5, 6, 8, 12}, {level, northSouth}, {kTags}})
    ->Args({5, selected, kTags})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScan)->ArgsProduct({{3, 4, 5, 6, 8, 12}, {kTags}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraReport)->ArgsProduct({{3, 4, 5, 6, 8, 12}, {level, northSouth}, {kBigFleet}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScan)->ArgsProduct({{3, 4, 5, 6, 8, 12}, {kBigFleet}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gPage.reset();
    return 0;
}
