// The database browser's table holding 5,000 raw rows of 30 columns, in a
// window of the default size, as the screen shows it (its card and table).
//
// - BM_BrowserFirstPaint: the rows handed to the table (columns fitted on
//   the first rows), laid out and the rows in view painted. Aim: under 16 ms.
// - BM_BrowserAppendPage: a page of 50 rows appended to the 4,950 held,
//   with the view at the bottom, laid out and painted. Aim: under 5 ms.
// - BM_BrowserSideScroll: one 120 px step sideways and the repaint of the
//   cells and headings in view. Aim: under 8 ms.

#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/json_table.h"
#include "widgets/vision_widgets.h"
#include "widget_bench_main.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

constexpr int kColumns = 30;

QStringList columnNames()
{
    QStringList names;
    for (int c = 0; c < kColumns; ++c)
        names << QString::fromStdString(test::numbered("column_", c));
    return names;
}

// Rows like a real table's: ids, texts, whole and fractional numbers,
// flags, nulls, a nested object and a list.
QList<Json> rows(int from, int n)
{
    const QStringList names = columnNames();
    QList<Json> out;
    out.reserve(n);
    for (int i = from; i < from + n; ++i) {
        Json row = Json::object();
        for (int c = 0; c < kColumns; ++c) {
            const std::string key = names.at(c).toStdString();
            switch (c % 6) {
            case 0: row[key] = test::numbered("3f9a0c1e-8b7d-4e21-a5c4-", 100000000000LL + i); break;
            case 1: row[key] = test::numbered("Cold room sensor ", i) + " at the north loading dock"; break;
            case 2: row[key] = i * 7 + c; break;
            case 3: row[key] = (i % 3 == 0) ? Json(2.0) : Json(i * 0.25); break;
            case 4: row[key] = (i % 4 == 0) ? Json(nullptr) : Json(i % 2 == 0); break;
            default: row[key] = Json{{"unit", "kg"}, {"value", 4.5}, {"points", {1, nullptr, 2.0}}}; break;
            }
        }
        out << std::move(row);
    }
    return out;
}

struct Fixture {
    QWidget host;
    ui::JsonTableModel *model = new ui::JsonTableModel;
    ui::JsonTable *table = new ui::JsonTable(model);

    Fixture()
    {
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(new ui::VisionCard(table, QMargins(12, 12, 12, 12)));
        host.resize(1200, 800);
        host.show();
        model->setColumns(columnNames());
        QCoreApplication::processEvents();
    }
    // One frame: the posted layouts run, then one repaint, which also
    // paints everything else marked dirty (the headings, the scroll bars).
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        table->viewport()->repaint();
    }
};

void BM_BrowserFirstPaint(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    Fixture f;
    const QList<Json> all = rows(0, 5000);
    for (auto _ : state) {
        state.PauseTiming();
        f.model->setRecords({});
        f.settle();
        state.ResumeTiming();
        f.model->setRecords(all);
        f.settle();
    }
    state.SetLabel("5,000 rows of 30 columns shown, columns fitted, painted");
}
BENCHMARK(BM_BrowserFirstPaint)->Unit(benchmark::kMillisecond);

void BM_BrowserAppendPage(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::light, false);
    Fixture f;
    const QList<Json> held = rows(0, 4950);
    const QList<Json> page = rows(4950, 50);
    for (auto _ : state) {
        state.PauseTiming();
        // The model holds its rows alone, as it does under the screen's
        // paged loader (which lets go of its share before appending).
        QList<Json> own = held;
        own.detach();
        f.model->setRecords(std::move(own));
        f.table->verticalScrollBar()->setValue(f.table->verticalScrollBar()->maximum());
        f.settle();
        state.ResumeTiming();
        f.model->appendRecords(page);
        f.settle();
    }
    state.SetLabel("50 rows appended to 4,950, laid out and painted");
}
BENCHMARK(BM_BrowserAppendPage)->Unit(benchmark::kMillisecond);

void BM_BrowserSideScroll(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    Fixture f;
    f.model->setRecords(rows(0, 5000));
    f.table->verticalScrollBar()->setValue(f.table->verticalScrollBar()->maximum() / 2);
    f.settle();
    QScrollBar *bar = f.table->horizontalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 120) % std::max(1, bar->maximum()));
        f.settle();
    }
    state.SetLabel("one 120 px step sideways over 30 columns, repainted");
}
BENCHMARK(BM_BrowserSideScroll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
