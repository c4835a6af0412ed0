// The reader grid with 200 cards: the first layout (model filled, the grid
// laid out in a 1392 x 760 list area and painted once) and a resize
// between the wide and the narrow window (2 and 4 columns, repainted).
// Aim: each under 16 ms, one frame.

#include "screens/readers/readers_screen.h"
#include "theme/app_theme.h"
#include "widgets/record_grid.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

using namespace ruvo;

namespace {

// Times a card grid of 200 made-up readers on a visible host window. One benchmark builds a new
// model and grid on every pass, after a throwaway grid has been painted; the other keeps a single
// grid and changes only the window size. Both force layout and paint by direct calls in the timed
// loop instead of waiting for the event loop.
QList<Reader> readers(int n)
{
    QList<Reader> out;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < n; ++i) {
        Reader r;
        r.id = QStringLiteral("r%1").arg(i);
        r.name = QStringLiteral("Dock door %1 \u2014 cold store north").arg(i);
        r.deviceModel = i % 3 ? QStringLiteral("FX9600") : QStringLiteral("FX7500");
        r.role = QStringLiteral("INVENTORY");
        r.macAddress = QStringLiteral("00:11:22:33:%1:%2").arg(i / 100, 2, 10, QLatin1Char('0')).arg(i % 100, 2, 10, QLatin1Char('0'));
        // Every fourth reader, from 0 on, keeps an unset time; the others lie 0 to 8 minutes back,
        // so reader 10 was seen 1 minute ago.
        if (i % 4)
            r.mqttLastSeen = now.addSecs(-60 * (i % 9));
        out << r;
    }
    return out;
}

ui::RecordListModel<Reader> *model()
{
    auto *m = new ui::RecordListModel<Reader>(&ReadersScreen::_row);
    m->setCardDescribe(&ReadersScreen::_card);
    return m;
}

// The host must already have its layout, which is used unchecked. One-time costs of a first paint
// fall here, before the timed loop.
void warmCaches(QWidget &host, const QList<Reader> &list)
{
    auto *m = model();
    m->setRecords(list);
    auto *grid = new ui::RecordGrid(m, &host);
    host.layout()->addWidget(grid);
    grid->show();
    host.layout()->activate();
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    delete grid;
}

void BM_ReaderGridFirstLayout(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    host.resize(1392, 760);
    host.show();
    const QList<Reader> list = readers(200);
    warmCaches(host, list);
    for (auto _ : state) {
        auto *m = model();
        auto *grid = new ui::RecordGrid(m);
        column->addWidget(grid);
        // Filled after the grid is attached, so the grid's response to the new records is timed
        // too.
        m->setRecords(list);
        grid->show();
        column->activate();
        grid->viewport()->repaint();
        // Deleting the grid also takes it out of the column, so the next pass again starts with an
        // empty host; that teardown is not timed.
        state.PauseTiming();
        delete grid;
        state.ResumeTiming();
    }
    state.SetLabel("200 cards: model, layout and first paint in 1392x760");
}
BENCHMARK(BM_ReaderGridFirstLayout)->Unit(benchmark::kMillisecond);

void BM_ReaderGridResize(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    host.resize(1392, 760);
    host.show();
    auto *m = model();
    m->setRecords(readers(200));
    auto *grid = new ui::RecordGrid(m);
    column->addWidget(grid);
    grid->show();
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    bool wide = true;
    for (auto _ : state) {
        // The first pass shrinks to 912x552 and the next grows back, so the reported time averages
        // both directions.
        wide = !wide;
        host.resize(wide ? QSize(1392, 760) : QSize(912, 552));
        column->activate();
        grid->viewport()->repaint();
    }
    state.SetLabel("200 cards: 4 <-> 2 columns, relayout and repaint");
}
BENCHMARK(BM_ReaderGridResize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
