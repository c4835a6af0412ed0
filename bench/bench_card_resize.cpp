// A window of cards being resized, as a user drags its corner: every step
// is a new size for every card and its shadow.
//
// BM_ResizeRepaint: one step: the resize to a size not seen before (400
// sizes from 1000 x 640 to 1798 x 1039, both looks), the layout, and the
// first paint at that size. It should stay under 8 ms. Counters: peak_MB, how far the resident memory grew over
// the 400 sizes (it should stay under 64 MB), and back_MB, the growth left
// after the window went back to 1440 x 900.
// BM_RepaintSettled: for comparison, a repaint at one size (all cached).
//
// BM_CardBackground: one big card's box (fill and border) drawn straight
// into a widget-like image, as a card seen at a new size is: 1100 x 900
// (the alerts card with its rows) and 1100 x 3500 (the log card with 100
// rows), each look. A card of one colour should stay within three times
// its floor, BM_CardBackgroundFloor: the same pixels covered by one plain
// fill of the card's colour. The highlighted look (a gradient) is drawn as
// one path, about ten times its floor; its cards are small and kept.

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <unistd.h>

using namespace ruvo;

namespace {

constexpr int kSizes = 400;

// Resident memory in MB, from /proc/self/statm.
double residentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A detail screen's worth of cards: two columns of six cards with a title,
// a few lines and a badge, and a wide card across the top.
std::unique_ptr<QWidget> buildWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto *grid = new QGridLayout(window.get());
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(16);
    auto *top = new ui::VisionCard(new ui::TextLabel(QStringLiteral("Overview"), type::titleMedium(), Role::textStrong),
                                   QMargins(22, 22, 22, 22), true);
    grid->addWidget(top, 0, 0, 1, 2);
    for (int i = 0; i < 6; ++i) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new ui::TextLabel(QStringLiteral("Card %1").arg(i), type::titleMedium(), Role::textStrong));
        for (int line = 0; line < 3; ++line)
            column->addWidget(new ui::TextLabel(QStringLiteral("Line %1 of card %2").arg(line).arg(i),
                                                type::bodyMedium(), Role::text));
        column->addWidget(new ui::StatusBadge(QStringLiteral("ONLINE"), ui::Tint::rgba(brand::green)));
        column->addStretch();
        grid->addWidget(new ui::VisionCard(body, QMargins(22, 22, 22, 22), i % 2 == 0), 1 + i / 2, i % 2);
    }
    window->resize(1440, 900);
    window->show();
    QCoreApplication::processEvents();
    window->repaint();
    return window;
}

QSize sizeAt(int i) { return QSize(1000 + 2 * (i % kSizes), 640 + (i % kSizes) * 2 / 3); }

void BM_ResizeRepaint(benchmark::State &state)
{
    auto &theme = ThemeController::instance();
    theme.setMode(state.range(0) ? ThemeMode::dark : ThemeMode::light, false);
    auto window = buildWindow();
    const double before = residentMB();
    double peak = before;
    auto *card = window->findChild<ui::VisionCard *>();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents(); // what the last step left queued
        peak = std::max(peak, residentMB());
        const QSize before = card->size();
        state.ResumeTiming();
        window->resize(sizeAt(i++));
        // The layout moves and resizes the cards, then the first paint at
        // the new size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window->repaint();
        state.PauseTiming();
        if (card->size() == before)
            state.SkipWithError("the cards did not change size");
        state.ResumeTiming();
    }
    window->resize(1440, 900);
    QCoreApplication::processEvents();
    window->repaint();
    state.counters["peak_MB"] = peak - before;
    state.counters["back_MB"] = residentMB() - before;
    state.SetLabel(state.range(0) ? "dark" : "light");
}
BENCHMARK(BM_ResizeRepaint)->Arg(0)->Arg(1)->Iterations(kSizes)->Unit(benchmark::kMillisecond);

void BM_RepaintSettled(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    auto window = buildWindow();
    window->repaint();
    for (auto _ : state)
        window->repaint();
}
BENCHMARK(BM_RepaintSettled)->Unit(benchmark::kMillisecond);

// The card looks by number: 0 light, 1 dark, 2 dark highlighted (gradient).
CardDecoration lookAt(int64_t i)
{
    return glassCardDecoration(i == 0 ? VisionColors::lightPalette() : VisionColors::darkPalette(), i == 2);
}

const char *lookName(int64_t i) { return i == 0 ? "light" : i == 1 ? "dark" : "dark highlighted"; }

void BM_CardBackground(benchmark::State &state)
{
    const CardDecoration look = lookAt(state.range(2));
    QImage target(int(state.range(0)), int(state.range(1)), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    for (auto _ : state) {
        QPainter p(&target);
        look.paint(p, QRectF(target.rect()));
    }
    state.SetLabel(lookName(state.range(2)));
}

void BM_CardBackgroundFloor(benchmark::State &state)
{
    const CardDecoration look = lookAt(state.range(2));
    const QColor colour = look.fill ? *look.fill : look.gradientColor0;
    QImage target(int(state.range(0)), int(state.range(1)), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    for (auto _ : state) {
        QPainter p(&target);
        p.fillRect(target.rect(), colour);
    }
    state.SetLabel(lookName(state.range(2)));
}

void cardSizes(benchmark::internal::Benchmark *b)
{
    for (int look = 0; look < 3; ++look) {
        b->Args({1100, 900, look});
        b->Args({1100, 3500, look});
    }
    b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_CardBackground)->Apply(cardSizes);
BENCHMARK(BM_CardBackgroundFloor)->Apply(cardSizes);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
