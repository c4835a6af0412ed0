// How long the UI thread is busy when the text view gets a large answer,
// as the reader detail's "Result" card and the API explorer show it, in a
// 900 x 600 window. Each iteration is timed from setText to the first
// frame painted (the first pieces in); then the event loop runs until the
// whole shown text is in, painting after each turn, as a window would.
// Counters, medians over the iterations: longest_turn_ms (the longest turn
// of the event loop, painting included, from setText on: the stall a user
// feels; aim 16), filled_ms (setText to all of it in and painted).
//
// BM_TextViewShow/0: a 5 MB reply written with ui::_pretty (many short lines).
// BM_TextViewShow/1: a 1 MB status text on one line.
// BM_TextViewShow/2: 1 MB of text with a zero-width space every third
//   character (every character a place to break a line).
// BM_TextViewShow/3: the floor: a three-line answer, the same steps.
// BM_TextViewPaint/<text>: once the whole shown text is in, one paint of
//   the view's lines in view (its editor's viewport), scrolled to the
//   middle of its lines sideways; the same texts, /3 the floor.
// BM_Pretty: ui::_pretty of the 5 MB reply alone.
// BM_WrappedLabel: for comparison, a word-wrapped label (what the result
//   card used before) with 20 KB of the zero-width-space text; a 1 MB text
//   took minutes there.

#include "widgets/text_view.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

const Json &fiveMegabyteReply()
{
    static const Json reply = [] {
        Json rows = Json::array();
        // About 5 MB once indented.
        for (int i = 0; i < 40'000; ++i)
            rows.push_back({{"id", i}, {"epc", test::numbered("E28011700000020F0A5C", i)}, {"rssi", -40.5},
                            {"antenna", i % 4}, {"seen", true}});
        return Json{{"reader_id", "r1"}, {"data", rows}};
    }();
    return reply;
}

QString textFor(int which)
{
    switch (which) {
    case 0: return ui::_pretty(fiveMegabyteReply());
    case 1: return QString(1 << 20, QLatin1Char('s'));
    case 2: return QStringLiteral("ab\u200B").repeated(350'000);
    default: return QStringLiteral("{\n  \"ok\": true\n}");
    }
}

// The 900 x 600 window every case runs in, the widget in a column: on
// top with the rest of the height empty, or taking all of it.
struct BenchWindow {
    explicit BenchWindow(QWidget *content, bool onTop = true)
    {
        window.resize(900, 600);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(content);
        if (onTop)
            column->addStretch(1);
        window.show();
    }
    QWidget window;
};

void BM_TextViewShow(benchmark::State &state)
{
    const QString text = textFor(int(state.range(0)));
    auto *view = new ui::TextView;
    BenchWindow shown(view);
    QWidget &window = shown.window;
    QApplication::processEvents();
    std::vector<double> longestTurns, filledTimes;
    const bool trace = qEnvironmentVariableIsSet("RUVO_TRACE_TURNS");
    for (auto _ : state) {
        QElapsedTimer all, turn;
        all.start();
        turn.start();
        view->setText(text);
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.grab());
        state.PauseTiming();
        qint64 longestTurn = turn.nsecsElapsed();
        if (trace)
            std::fprintf(stderr, "first %.1f ms\n", double(longestTurn) / 1e6);
        while (!view->isFilled()) {
            turn.restart();
            QApplication::processEvents();
            benchmark::DoNotOptimize(window.grab());
            longestTurn = std::max(longestTurn, turn.nsecsElapsed());
            if (trace)
                std::fprintf(stderr, "turn %.1f ms\n", double(turn.nsecsElapsed()) / 1e6);
        }
        longestTurns.push_back(double(longestTurn) / 1e6);
        filledTimes.push_back(double(all.nsecsElapsed()) / 1e6);
        view->setText(QString());
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["chars"] = double(text.size());
    state.counters["longest_turn_ms"] = median(longestTurns);
    state.counters["filled_ms"] = median(filledTimes);
}
BENCHMARK(BM_TextViewShow)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_TextViewPaint(benchmark::State &state)
{
    const QString text = textFor(int(state.range(0)));
    auto *view = new ui::TextView;
    BenchWindow shown(view);
    view->setText(text);
    while (!view->isFilled())
        QApplication::processEvents();
    QApplication::processEvents();
    QScrollBar *across = view->editor()->horizontalScrollBar();
    across->setValue(across->maximum() / 2);
    QWidget *lines = view->editor()->viewport();
    lines->repaint();
    for (auto _ : state)
        lines->repaint();
}
BENCHMARK(BM_TextViewPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Pretty(benchmark::State &state)
{
    const Json &reply = fiveMegabyteReply();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::_pretty(reply));
}
BENCHMARK(BM_Pretty)->Unit(benchmark::kMillisecond);

void BM_WrappedLabel(benchmark::State &state)
{
    const QString text = QStringLiteral("ab\u200B").repeated(7'000);
    auto *label = new QLabel;
    label->setWordWrap(true);
    BenchWindow shown(label, /*onTop=*/false);
    QWidget &window = shown.window;
    QApplication::processEvents();
    for (auto _ : state) {
        label->setText(text);
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.grab());
        state.PauseTiming();
        label->setText(QString());
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WrappedLabel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
