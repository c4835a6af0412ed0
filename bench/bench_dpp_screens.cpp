// The passport screens at their sizes: the record list with 5,000 records
// (no limit) painting its first frame after the records arrive, and the
// template bindings with 200 tags and 200 templates, their first paint and
// one keystroke in the search field. Aim: under 16 ms a first paint, under
// 2 ms a keystroke.

#include "screens/passports/dpp_bindings_screen.h"
#include "screens/passports/dpp_records_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace ruvo;
using namespace ruvo::test;

namespace {

Json recordJson(int i)
{
    Json r = {{"id", QStringLiteral("d%1").arg(i)}, {"gs1_sku", QStringLiteral("0401234500%1").arg(1000 + i)}};
    if (i % 3)
        r["product_description"] = QStringLiteral("Insulated crate, batch %1").arg(i);
    if (i % 4)
        r["co2e_kg"] = 0.5 + (i % 170) / 10.0;
    if (i % 5)
        r["repairability_score"] = i % 11;
    return r;
}

QList<DppRecord> records(int n, int salt)
{
    QList<DppRecord> out;
    for (int i = 0; i < n; ++i)
        out.append(DppRecord::fromJson(recordJson(i + salt)));
    return out;
}

DppBindingsScreen::Loaded bindings(int salt)
{
    DppBindingsScreen::Loaded l;
    for (int i = 0; i < 200; ++i) {
        l.tags.append(Tag::fromJson({{"id", QStringLiteral("t%1").arg(i + salt)},
                                     {"name", QStringLiteral("Cold room probe %1").arg(i)},
                                     {"epcid", QStringLiteral("E2801160600002%1").arg(100000 + i)}}));
        l.templates.append(PassportTemplate::fromJson(
            {{"id", QStringLiteral("p%1").arg(i + salt)}, {"name", QStringLiteral("Passport template %1").arg(i)}}));
    }
    return l;
}

// The records arrive and the list paints: rows handed to the model, then
// a full repaint of the screen.
void BM_RecordsFirstPaint(benchmark::State &state)
{
    ScreenFixture f;
    f.serveAccount();
    f.server.on("GET", "/organizations/o1/dpp-records/", Scripted::json(Json::array()));
    f.signIn();
    auto *screen = f.show(new DppRecordsScreen, QSize(1190, 840));
    for (int i = 0; i < 500 && screen->loaded().loading(); ++i)
        QTest::qWait(10);
    const QList<DppRecord> a = records(5000, 0), b = records(5000, 1);
    bool flip = false;
    for (auto _ : state) {
        screen->model()->setRecords(flip ? a : b);
        flip = !flip;
        screen->repaint();
    }
}
BENCHMARK(BM_RecordsFirstPaint)->Unit(benchmark::kMillisecond);

struct Bindings {
    ScreenFixture f;
    DppBindingsScreen *screen = nullptr;
    Bindings()
    {
        f.serveAccount();
        f.server.on("GET", "/organizations/o1/tags/paginated", Scripted::json({{"data", Json::array()}}));
        f.server.on("GET", "/organizations/o1/passport-templates/", Scripted::json(Json::array()));
        f.signIn();
        screen = f.show(new DppBindingsScreen, QSize(1190, 840));
        for (int i = 0; i < 500 && screen->loaded().loading(); ++i)
            QTest::qWait(10);
    }
};

// The tags and templates arrive and the screen paints: the shared template
// list, the rows in view bound, a full repaint.
void BM_BindingsFirstPaint(benchmark::State &state)
{
    Bindings s;
    const DppBindingsScreen::Loaded a = bindings(0), b = bindings(1000);
    bool flip = false;
    for (auto _ : state) {
        s.screen->present(flip ? a : b);
        flip = !flip;
        s.screen->repaint();
    }
}
BENCHMARK(BM_BindingsFirstPaint)->Unit(benchmark::kMillisecond);

// One keystroke in the search field and its repaint: "probe 1" typed over
// "probe " (111 of the 200 tags, then all again), then taken back (two
// keystrokes per round, the time is per keystroke).
void BM_BindingsKeystroke(benchmark::State &state)
{
    Bindings s;
    s.screen->present(bindings(0));
    auto *search = s.f.find<QLineEdit>("bindingsSearch");
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("probe "));
    for (auto _ : state) {
        QTest::keyClick(search, Qt::Key_1);
        s.screen->repaint();
        QTest::keyClick(search, Qt::Key_Backspace);
        s.screen->repaint();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.SetLabel("2 keystrokes per iteration");
}
BENCHMARK(BM_BindingsKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
