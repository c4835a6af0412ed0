// "Load more" on a long list: a page of 50 rows appended to a list that
// holds n rows (inserted, not reset), laid out and painted, against
// replacing the whole list with the same rows. Aim: an append under 2 ms
// whatever n, and never slower than the reset.

#include "theme/app_theme.h"
#include "widgets/list_controls.h"
#include "widgets/record_list.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

struct Row {
    QString id;
    QString email;
};

QList<Row> rows(int from, int n)
{
    QList<Row> out;
    for (int i = from; i < from + n; ++i)
        out << Row{QString::number(i), QStringLiteral("user%1@ruvo.example").arg(i)};
    return out;
}

ui::RowSpec describe(const Row &r)
{
    return ui::RowSpec{.cells = {ui::Cell::textCell(r.email, r.id)},
                       .actions = {{QStringLiteral("revoke"), {}, QStringLiteral("Revoke"),
                                    QColor::fromRgba(brand::red), QStringLiteral("Revoke")}}};
}

// A list of n rows in a 1100 x 700 window, scrolled to its end where the
// "Load more" footer is.
struct Fixture {
    QWidget host;
    ui::RecordListModel<Row> *model = new ui::RecordListModel<Row>(&describe, [](const Row &r) { return r.id; });
    ui::RecordList *list = new ui::RecordList(model);

    explicit Fixture(int n)
    {
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(list);
        list->setFooter(new ui::LoadMoreButton([] {}));
        host.resize(1100, 700);
        host.show();
        model->setRecords(rows(0, n));
        QCoreApplication::processEvents();
    }
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        list->viewport()->repaint();
    }
};

void BM_AppendPage(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    const int n = int(state.range(0));
    Fixture f(n);
    const QList<Row> page = rows(n, 50);
    for (auto _ : state) {
        state.PauseTiming();
        f.model->setRecords(rows(0, n));
        f.settle();
        state.ResumeTiming();
        f.model->appendRecords(page);
        f.settle();
    }
    state.SetLabel("50 rows appended, laid out and painted");
}
BENCHMARK(BM_AppendPage)->Arg(50)->Arg(500)->Arg(1950)->Unit(benchmark::kMillisecond);

void BM_ResetWithPage(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    const int n = int(state.range(0));
    Fixture f(n);
    const QList<Row> all = rows(0, n + 50);
    for (auto _ : state) {
        state.PauseTiming();
        f.model->setRecords(rows(0, n));
        f.settle();
        state.ResumeTiming();
        f.model->setRecords(all);
        f.settle();
    }
    state.SetLabel("the same rows by a reset, for comparison");
}
BENCHMARK(BM_ResetWithPage)->Arg(50)->Arg(500)->Arg(1950)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
