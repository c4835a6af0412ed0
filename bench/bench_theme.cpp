// The theme change over a window of 500 shared widgets (cards with labels,
// figure cards, badges, icon tiles), in the app's default 1280 x 800 window
// (the widgets in a scroll area) and with all 500 visible in 2400 x 1500.
//
// BM_ThemeFrame: one frame of the 200 ms change as the app runs it (the
// blended palette, the cross-fade moved on, the whole window repainted).
// It should stay under 8 ms.
// BM_ThemeChangeEnds: the work done once per change: picturing the window
// as shown, the palette handed to every widget, one rendering in the new
// look at the start, and the one real repaint at the end.
// BM_ThemeRepaintEverything: for comparison, a frame that repaints every
// widget in a blended palette (what each frame cost before the cross-fade).

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

using namespace ruvo;

namespace {

// The windows measured: the app's default 1280 x 800 window with the 500
// widgets in a scroll area, as a long screen holds them; all 500 on a
// 2400 x 1500 window at once (25 x 20 cells, the cards squeezed to fit);
// and all 500 at their natural sizes in 20 columns, where the window grows
// to 2400 x 3410 (taller than any screen: the worst case in pixels).
enum class Case { scrolled = 0, large = 1, tall = 2 };

QSize expectedSize(Case c)
{
    switch (c) {
    case Case::scrolled: return QSize(1280, 800);
    case Case::large: return QSize(2400, 1500);
    case Case::tall: break;
    }
    return QSize();
}

std::unique_ptr<QWidget> buildWindow(Case which)
{
    const bool scrolled = which == Case::scrolled;
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto *content = scrolled ? new QWidget : window.get();
    auto *grid = new QGridLayout(content);
    grid->setSpacing(12);
    const int columns = scrolled ? 10 : which == Case::large ? 25 : 20;
    for (int i = 0; i < 500; ++i) {
        QWidget *w = nullptr;
        switch (i % 5) {
        case 0:
        case 1:
            w = new ui::VisionCard(new ui::TextLabel(QStringLiteral("Card %1").arg(i), type::bodyMedium(), Role::text),
                               QMargins(12, 12, 12, 12), i % 2 == 0);
            break;
        case 2:
            w = new ui::StatCard(QStringLiteral("Tags"), QString::number(i), QStringLiteral("in alert"),
                             QStringLiteral("memory"));
            break;
        case 3:
            w = new ui::StatusBadge(QStringLiteral("ONLINE"), ui::Tint::rgba(brand::green));
            break;
        default:
            w = new ui::IconBox(QStringLiteral("settings"), 36);
            break;
        }
        if (which == Case::large && i % 5 < 3)
            w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        grid->addWidget(w, i / columns, i % columns);
    }
    if (scrolled) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(scroll);
        window->resize(1280, 800);
    } else {
        window->resize(2400, 1500);
    }
    window->show();
    return window;
}

std::string label(Case c, const char *what)
{
    switch (c) {
    case Case::scrolled: return std::string("500 widgets in a 1280x800 window (scrolling), ") + what;
    case Case::large: return std::string("500 widgets all visible in 2400x1500, ") + what;
    case Case::tall: break;
    }
    return std::string("500 widgets at natural size, 2400x3410, ") + what;
}

// A first round fills the shadow and icon caches of both looks.
void warmUp(ThemeController &theme, QWidget *window)
{
    theme.setMode(ThemeMode::light, false);
    window->repaint();
    theme.setMode(ThemeMode::dark, false);
    window->repaint();
}

void BM_ThemeFrame(benchmark::State &state)
{
    auto &theme = ThemeController::instance();
    theme.setMode(ThemeMode::dark, false);
    const Case which = Case(state.range(0));
    auto window = buildWindow(which);
    QCoreApplication::processEvents();
    warmUp(theme, window.get());
    theme.setMode(ThemeMode::light); // starts the change (its timer is not served here)
    if (theme.fadingWindows() != 1)
        state.SkipWithError("the change does not cross-fade the window");
    const VisionColors &from = VisionColors::darkPalette();
    const VisionColors &to = VisionColors::lightPalette();
    int frame = 0;
    for (auto _ : state) {
        // A 200 ms change at 60 Hz has 12 frames; walk through them.
        const double t = double(frame++ % 13) / 12.0;
        theme.applyFrame(from, to, t);
        window->repaint();
    }
    theme.finishChange();
    if (expectedSize(which).isValid() && window->size() != expectedSize(which))
        state.SkipWithError("the window is not of the size measured");
    theme.setMode(ThemeMode::dark, false);
    state.SetLabel(label(which, "one frame of the change"));
}
BENCHMARK(BM_ThemeFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ThemeChangeEnds(benchmark::State &state)
{
    auto &theme = ThemeController::instance();
    theme.setMode(ThemeMode::dark, false);
    const Case which = Case(state.range(0));
    auto window = buildWindow(which);
    QCoreApplication::processEvents();
    warmUp(theme, window.get());
    bool dark = true;
    for (auto _ : state) {
        dark = !dark;
        theme.setMode(dark ? ThemeMode::dark : ThemeMode::light); // the start
        theme.finishChange();                                      // the end
        window->repaint();
    }
    theme.setMode(ThemeMode::dark, false);
    state.SetLabel(label(which, "start and end of one change"));
}
BENCHMARK(BM_ThemeChangeEnds)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ThemeRepaintEverything(benchmark::State &state)
{
    auto &theme = ThemeController::instance();
    theme.setMode(ThemeMode::dark, false);
    const Case which = Case(state.range(0));
    auto window = buildWindow(which);
    QCoreApplication::processEvents();
    warmUp(theme, window.get());
    const VisionColors &from = VisionColors::darkPalette();
    const VisionColors &to = VisionColors::lightPalette();
    int frame = 0;
    for (auto _ : state) {
        const double t = double(frame++ % 13) / 12.0;
        theme.applyFrame(from, to, t); // no change running: the palette goes to every widget
        window->repaint();
    }
    theme.setMode(ThemeMode::dark, false);
    state.SetLabel(label(which, "palette to every widget + full repaint"));
}
BENCHMARK(BM_ThemeRepaintEverything)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ThemePaletteOnly(benchmark::State &state)
{
    auto &theme = ThemeController::instance();
    theme.setMode(ThemeMode::dark, false);
    auto window = buildWindow(Case::scrolled);
    QCoreApplication::processEvents();
    const VisionColors &from = VisionColors::darkPalette();
    const VisionColors &to = VisionColors::lightPalette();
    int frame = 0;
    for (auto _ : state) {
        const double t = double(frame++ % 13) / 12.0;
        theme.applyFrame(from, to, t);
    }
    state.SetLabel("500 widgets, the palette handed to every widget (once per change), no painting");
}
BENCHMARK(BM_ThemePaletteOnly)->Unit(benchmark::kMillisecond);

void BM_GlassCardDecoration(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(glassCardDecoration(true));
}
BENCHMARK(BM_GlassCardDecoration);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
