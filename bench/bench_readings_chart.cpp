// The readings chart on the tag detail card (1000 px wide, the chart 956 by
// 280): a full repaint of the chart for 4,096 readings (straight lines),
// 500 (curves) and 200 (curves and dots), the model the card rebuilds on
// every redraw, and a hover move (marker and tooltip over the kept chart).
// Aim: under 4 ms per repaint and per hover. The floor, in the same run:
// the same chart repainted from scratch with nothing in its model (the
// widget's own repaint, its kept picture filled and drawn).

#include "screens/tags/readings_chart.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

using namespace ruvo;

namespace {

QList<TagReading> makeReadings(int n)
{
    QList<TagReading> out;
    out.reserve(n);
    const QDateTime start(QDate(2025, 3, 7), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        double v = 5 + 1.8 * std::sin(i / 37.0) + 0.4 * std::sin(i / 3.1);
        if (i % 400 > 360)
            v += 3.5; // stretches above high
        if (i % 700 > 680)
            v -= 4.5; // and below low
        out.append({v, start.addSecs(60 * i)});
    }
    return out;
}

struct Fixture {
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    ReadingsCard *card = new ReadingsCard;
    explicit Fixture(int n)
    {
        page->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(page.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(card);
        column->addStretch(1);
        Tag tag;
        tag.minThreshold = 2.0;
        tag.maxThreshold = 8.0;
        tag.unit = QStringLiteral("\u00B0C");
        card->setTag(tag);
        card->setReadings(makeReadings(n));
        page->resize(1000, 700);
        page->show();
        QCoreApplication::processEvents();
    }
    chart::LineChart *chart() const { return card->chartView(); }
};

const char *labelFor(int n)
{
    return n > 500 ? "straight lines" : n > 200 ? "curves" : "curves and dots";
}

// The chart drawn from scratch: a new model, then the repaint.
void BM_ChartRepaint(benchmark::State &state)
{
    const int n = int(state.range(0));
    Fixture f(n);
    const chart::Model model = f.chart()->model();
    for (auto _ : state) {
        f.chart()->setModel(model);
        f.chart()->repaint();
    }
    state.SetLabel(labelFor(n));
}
BENCHMARK(BM_ChartRepaint)->Arg(4096)->Arg(500)->Arg(200)->Unit(benchmark::kMillisecond);

// The floor: the same chart, an empty model set anew before each repaint.
void BM_ChartRepaintFloor(benchmark::State &state)
{
    Fixture f(4096);
    const chart::Model empty;
    for (auto _ : state) {
        f.chart()->setModel(empty);
        f.chart()->repaint();
    }
    state.SetLabel("floor: nothing drawn");
}
BENCHMARK(BM_ChartRepaintFloor)->Unit(benchmark::kMillisecond);

// What a redraw of the card rebuilds for the chart: the three point lists,
// the value range and the series.
void BM_ChartModel(benchmark::State &state)
{
    const auto list = makeReadings(int(state.range(0)));
    readings::ChartInput in;
    in.readings = &list;
    in.thresholds = {2.0, 8.0};
    in.window = readings::windowOf(int(list.size()), std::nullopt, std::nullopt);
    in.unit = QStringLiteral("\u00B0C");
    for (auto _ : state)
        benchmark::DoNotOptimize(readings::chartModel(in));
}
BENCHMARK(BM_ChartModel)->Arg(4096)->Unit(benchmark::kMicrosecond);

// A hover move to another reading: pick, marker, tooltip, repaint.
void BM_Hover(benchmark::State &state)
{
    const int n = int(state.range(0));
    Fixture f(n);
    chart::LineChart *c = f.chart();
    c->repaint(); // the chart itself is kept from here on
    int step = 0;
    for (auto _ : state) {
        const QPointF at(100 + (step++ % 2) * 400, 140);
        QMouseEvent move(QEvent::MouseMove, at, c->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c, &move);
        c->repaint();
    }
    if (c->tooltipLines().isEmpty())
        state.SkipWithError("no tooltip shown");
    state.SetLabel(labelFor(n));
}
BENCHMARK(BM_Hover)->Arg(4096)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
