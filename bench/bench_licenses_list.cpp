// The licence list after 20 pages of "Load more": 2,000 records held, with
// the rows as the licences screen describes them (monospace key, badge,
// three lines, "Edit" and "Delete"). Appending the 21st page of 100 (rows
// inserted, laid out and painted), and one repaint per wheel step while
// scrolling through them. Aim: an append under 5 ms, a scroll repaint under
// 8 ms.

#include "screens/system/licenses_screen.h"
#include "theme/app_theme.h"
#include "widgets/list_controls.h"
#include "widgets/record_list.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

QList<Json> records(int from, int n)
{
    static const char *statuses[] = {"active", "trial", "expired", "revoked", "Active"};
    QList<Json> out;
    for (int i = from; i < from + n; ++i) {
        const std::string number = QString::number(i).toStdString();
        Json r = {{"id", "L" + number},
                  {"key", "RUVO-PRO-" + number + "-QX7K"},
                  {"customer_name", "Cold Harbour Foods " + number},
                  {"customer_email", "licence" + number + "@customer.example"},
                  {"product", "RUVO Professional"},
                  {"status", statuses[i % 5]},
                  {"max_tags", 250 + i},
                  {"expires_at", i % 4 ? Json("2026-03-05T12:00:00Z") : Json()}};
        out << r;
    }
    return out;
}

struct Fixture {
    QWidget host;
    ui::RecordListModel<Json> *model =
        new ui::RecordListModel<Json>(&LicensesScreen::_licenseRow, &LicensesScreen::_licenseId);
    ui::RecordList *list = new ui::RecordList(model);

    Fixture()
    {
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        list->setRowHeight(80);
        list->setRowPadding(4);
        column->addWidget(list);
        list->setFooter(new ui::LoadMoreButton([] {}));
        host.resize(1100, 700);
        host.show();
        // 20 pages, appended as "Load more" appends them.
        for (int page = 0; page < 20; ++page)
            model->appendRecords(records(page * 100, 100));
        settle();
    }
    QImage frame{QSize(1100, 700), QImage::Format_ARGB32_Premultiplied};
    // Lays out what is pending and paints the rows in view (rendered, so
    // the paint really runs on the offscreen platform).
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        paint();
    }
    void paint() { list->viewport()->render(&frame); }
};

void BM_AppendPage(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    Fixture f;
    const QList<Json> held = f.model->records();
    const QList<Json> page = records(2000, 100);
    f.list->verticalScrollBar()->setValue(f.list->verticalScrollBar()->maximum());
    for (auto _ : state) {
        state.PauseTiming();
        // The model alone holds its rows, as behind the paged loader.
        QList<Json> own = held;
        own.detach();
        f.model->setRecords(std::move(own));
        f.list->verticalScrollBar()->setValue(f.list->verticalScrollBar()->maximum());
        f.settle();
        state.ResumeTiming();
        f.model->appendRecords(page);
        f.settle();
    }
    state.SetLabel("page 21 of 100 appended to 2,000, laid out and painted");
}
BENCHMARK(BM_AppendPage)->Unit(benchmark::kMillisecond);

void BM_ScrollRepaint(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    Fixture f;
    QScrollBar *bar = f.list->verticalScrollBar();
    bar->setValue(0);
    for (auto _ : state) {
        int next = bar->value() + 120; // one wheel step
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        f.paint();
    }
    state.SetLabel("one wheel step through 2,000 rows, repainted");
}
BENCHMARK(BM_ScrollRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
