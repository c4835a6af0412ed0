// One frame of the theme change over a window of 500 shared widgets (cards
// with labels, figure cards, badges, icon tiles): blend the palettes, hand
// the palette to every widget and repaint the whole window. A frame of the
// 200 ms change should stay well under 8 ms.

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <memory>

using namespace ruvo;

namespace {

// scrolled: the app's default 1280 x 800 window with the 500 widgets in a
// scroll area, as a long screen holds them; otherwise all 500 on a
// 2400 x 1500 window at once.
std::unique_ptr<QWidget> buildWindow(bool scrolled)
{
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto *content = scrolled ? new QWidget : window.get();
    auto *grid = new QGridLayout(content);
    grid->setSpacing(12);
    const int columns = scrolled ? 10 : 20;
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

void BM_ThemeFrame(benchmark::State &state)
{
    auto &theme = ThemeController::instance();
    theme.setMode(ThemeMode::dark, false);
    const bool scrolled = state.range(0) != 0;
    auto window = buildWindow(scrolled);
    QCoreApplication::processEvents();
    // A first round fills the shadow and icon caches of both looks.
    theme.applyFrame(VisionColors::lightPalette(), VisionColors::lightPalette(), 0);
    window->repaint();
    theme.applyFrame(VisionColors::darkPalette(), VisionColors::darkPalette(), 0);
    window->repaint();
    const VisionColors &from = VisionColors::darkPalette();
    const VisionColors &to = VisionColors::lightPalette();
    int frame = 0;
    for (auto _ : state) {
        // A 200 ms change at 60 Hz has 12 frames; walk through them.
        const double t = double(frame++ % 13) / 12.0;
        theme.applyFrame(from, to, t);
        window->repaint();
    }
    state.SetLabel(scrolled ? "500 widgets in a 1280x800 window (scrolling), palette + repaint"
                            : "500 widgets all visible in 2400x1500, palette + repaint");
}
BENCHMARK(BM_ThemeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ThemePaletteOnly(benchmark::State &state)
{
    auto &theme = ThemeController::instance();
    theme.setMode(ThemeMode::dark, false);
    auto window = buildWindow(true);
    QCoreApplication::processEvents();
    const VisionColors &from = VisionColors::darkPalette();
    const VisionColors &to = VisionColors::lightPalette();
    int frame = 0;
    for (auto _ : state) {
        const double t = double(frame++ % 13) / 12.0;
        theme.applyFrame(from, to, t);
    }
    state.SetLabel("500 widgets, palette propagation without painting");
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
