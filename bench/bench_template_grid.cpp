// The tag template grid with 200 cards: the first paint (model filled, the
// grid laid out in a 1392 x 760 list area and painted once), and a relayout
// across the 4-column breakpoint (1280 <-> 1279 px wide: 4 <-> 3 columns,
// repainted). Aim: under 16 ms and under 8 ms.

#include "screens/catalog/tag_templates_screen.h"
#include "theme/app_theme.h"
#include "widgets/record_grid.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

// The optional fields run on cycles of 5 and 4, so cards with and without thresholds or a prefix
// mix in every combination, repeating every 20 cards. Of 200 cards, 40 have no thresholds, 50 have
// no prefix and 10 have neither.
QList<TagTemplate> templates(int n)
{
    static const char *types[] = {"TEMPERATURE", "TEMPERATURE_DATALOGGER", "SENSOR_TAG", "HUMIDITY", "GENERIC", "NFC"};
    QList<TagTemplate> out;
    for (int i = 0; i < n; ++i) {
        TagTemplate t;
        t.id = QStringLiteral("tp%1").arg(i);
        t.name = QStringLiteral("Cold chain %1 \u2014 pharmacy north").arg(i);
        t.tagType = QString::fromLatin1(types[i % 6]);
        if (i % 5) {
            // The minimum runs from -25.5 to -19.5 and the maximum from 8 to 10, so the range is
            // never inverted: card 13 gets -19.5 to 9.
            t.minThreshold = -25.5 + i % 7;
            t.maxThreshold = 8.0 + i % 3;
            t.unit = QStringLiteral("\u00b0C");
        }
        if (i % 4)
            t.autoDiscoveryNamePrefix = QStringLiteral("CHL-%1-").arg(i);
        t.isDefault = i == 0;
        out << t;
    }
    return out;
}

// The row describer returns an empty spec; the content comes from the screen's own _card, so the
// bench measures the cards that screen describes.
ui::RecordListModel<TagTemplate> *model()
{
    auto *m = new ui::RecordListModel<TagTemplate>([](const TagTemplate &) { return ui::RowSpec{}; });
    m->setCardDescribe(&TagTemplatesScreen::_card);
    return m;
}

// With no margins, the column gives its one grid the full 1392 x 760.
struct Host {
    QWidget widget;
    QVBoxLayout *column;
    Host()
    {
        ThemeController::instance().setMode(ThemeMode::dark, false);
        column = new QVBoxLayout(&widget);
        column->setContentsMargins(0, 0, 0, 0);
        widget.resize(1392, 760);
        widget.show();
    }
};

void BM_TemplateGridFirstPaint(benchmark::State &state)
{
    Host host;
    const QList<TagTemplate> list = templates(200);
    {
        // Fonts, icons and glyphs cached once, as after the app's first screen.
        auto *m = model();
        m->setRecords(list);
        auto *grid = new ui::RecordGrid(m);
        host.column->addWidget(grid);
        grid->show();
        host.column->activate();
        QCoreApplication::processEvents();
        grid->viewport()->repaint();
        delete grid;
    }
    for (auto _ : state) {
        auto *m = model();
        auto *grid = new ui::RecordGrid(m);
        host.column->addWidget(grid);
        m->setRecords(list);
        grid->show();
        // No event loop runs inside the timed part, so activate() applies the layout at once and
        // repaint() paints before returning. Without them both would wait for events and escape
        // the clock.
        host.column->activate();
        grid->viewport()->repaint();
        // Deleting the grid also takes it out of the column, so each round lays out a single grid;
        // the cost of that stays untimed.
        state.PauseTiming();
        delete grid;
        state.ResumeTiming();
    }
    state.SetLabel("200 templates: model, layout and first paint in 1392x760");
}
BENCHMARK(BM_TemplateGridFirstPaint)->Unit(benchmark::kMillisecond);

void BM_TemplateGridBreakpoint(benchmark::State &state)
{
    Host host;
    auto *m = model();
    m->setRecords(templates(200));
    auto *grid = new ui::RecordGrid(m);
    host.column->addWidget(grid);
    grid->show();
    // The pending events settle the layout before the scroll bar's width is measured below.
    QCoreApplication::processEvents();
    // The viewport straddles 1280 px: one more pixel for the scroll bar.
    const int bar = grid->width() - grid->viewport()->width();
    bool wide = false;
    for (auto _ : state) {
        // Flipped before use, so the widths run 1280, 1279, 1280, and every round after the first
        // crosses the breakpoint.
        wide = !wide;
        host.widget.resize((wide ? 1280 : 1279) + bar, 760);
        host.column->activate();
        grid->viewport()->repaint();
        if (grid->columns() != (wide ? 4 : 3))
            state.SkipWithError("the grid did not cross the breakpoint");
    }
    state.SetLabel("200 templates: 4 <-> 3 columns, relayout and repaint");
}
BENCHMARK(BM_TemplateGridBreakpoint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
