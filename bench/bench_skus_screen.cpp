// The SKU catalog with 500 SKUs (the most one load brings), over real HTTP
// against the in-process fake server: the first paint (the screen built and
// shown, the list loaded, decoded, handed to the rows and painted) and a
// reload while 100 SKUs are selected, of which the answer no longer lists
// 50 (decoded, the selection pruned, the rows rebuilt and painted).
// Aim: under 16 ms each, one frame.

#include "screens/catalog/tag_skus_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace ruvo;
using namespace ruvo::test;

namespace {

const QByteArray kSkus = "/organizations/o1/tag-skus-catalog/";

// 500 SKUs as the server writes them; `without` leaves out the first n.
QByteArray skusReply(int without = 0)
{
    Json list = Json::array();
    for (int i = without; i < 500; ++i) {
        Json s = {{"id", QStringLiteral("sku-%1").arg(i)},
                  {"organisation_id", "o1"},
                  {"value", QStringLiteral("0401234500%1").arg(1000 + i)},
                  {"is_default", i == 0},
                  {"enabled", true}};
        if (i % 7)
            s["label"] = QStringLiteral("Insulated shipper %1 \u2013 cold chain").arg(i);
        list.push_back(s);
    }
    return QByteArray::fromStdString(list.dump());
}

void waitLoaded(TagSkusScreen *screen)
{
    while (screen->loaded().loading())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void BM_FirstPaint(benchmark::State &state)
{
    ScreenFixture f;
    f.serveAccount();
    f.server.on("GET", kSkus, Scripted::raw(200, skusReply(), "application/json"));
    f.signIn();
    for (auto _ : state) {
        auto *screen = f.show(new TagSkusScreen, QSize(1100, 760));
        waitLoaded(screen);
        screen->repaint();
        state.PauseTiming();
        if (screen->skus().size() != 500)
            state.SkipWithError("the list did not load");
        f.close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel("500 SKUs: built, loaded over HTTP, rows and first paint in 1100x760");
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_ReloadPrunesSelection(benchmark::State &state)
{
    ScreenFixture f;
    f.serveAccount();
    const QByteArray whole = skusReply(), fewer = skusReply(50);
    bool pruned = false;
    f.server.on("GET", kSkus, [&](const RecordedRequest &) {
        return Scripted::raw(200, pruned ? fewer : whole, "application/json");
    });
    f.signIn();
    auto *screen = f.show(new TagSkusScreen, QSize(1100, 760));
    waitLoaded(screen);
    for (auto _ : state) {
        state.PauseTiming();
        // The whole list back, then 100 SKUs picked (the first 50 of them
        // gone from the next answer).
        pruned = false;
        screen->_load();
        waitLoaded(screen);
        screen->endSelection();
        QTest::mouseClick(f.find("selectButton"), Qt::LeftButton);
        for (int i = 0; i < 100; ++i)
            screen->toggleSelected(QStringLiteral("sku-%1").arg(i * 2));
        pruned = true;
        state.ResumeTiming();
        screen->_load();
        waitLoaded(screen);
        screen->repaint();
        state.PauseTiming();
        if (screen->selection().size() != 75 || screen->skus().size() != 450)
            state.SkipWithError("the selection was not pruned");
        state.ResumeTiming();
    }
    state.SetLabel("500 SKUs over HTTP, 100 selected, 25 of them pruned, rows and paint");
}
BENCHMARK(BM_ReloadPrunesSelection)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
