// The sign-in audit with 2,000 events held, and the backup download.
//
// - BM_AuditAppendPage: a page of 50 events appended to the 1,950 held,
//   laid out and painted, with the audit's own rows. Aim: under 5 ms.
// - BM_AuditScrollRepaint: one wheel step of scrolling and the repaint of
//   the rows in view. Aim: under 8 ms.
// - BM_ExportMemory: a 1 GB backup downloaded to disk; the label gives the
//   growth of the process's peak memory. Aim: a few MB (the body goes to
//   disk as it arrives, never whole into memory).

#include "api/api_client.h"
#include "api/http.h"
#include "screens/system/admin_audit_screen.h"
#include "support/fake_server.h"
#include "support/test_util.h"
#include "theme/app_theme.h"
#include "widgets/list_controls.h"
#include "widgets/record_list.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

using namespace ruvo;

namespace {

QList<Json> events(int from, int n)
{
    QList<Json> out;
    static const char *kinds[] = {"login_success", "login_failed", "2sv_verified", "auth.token.refresh"};
    for (int i = from; i < from + n; ++i)
        out << Json{{"id", test::numbered("event-", i)},
                    {"event_type", kinds[i % 4]},
                    {"email", test::numbered("user", i) + "@ruvo.example"},
                    {"ip_address", "192.0.2.44"},
                    {"success", i % 4 != 1},
                    {"created_at", "2026-03-05T13:07:09Z"}};
    return out;
}

QString idOf(const Json &e) { return read::firstText(e, "id").value_or(QString()); }

struct Fixture {
    QWidget host;
    ui::RecordListModel<Json> *model = new ui::RecordListModel<Json>(&AdminAuditScreen::_eventRow, idOf);
    ui::RecordList *list = new ui::RecordList(model);

    explicit Fixture(int n)
    {
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(list);
        list->setRowsActivatable(false);
        list->setRowHeight(62);
        list->setFooter(new ui::LoadMoreButton([] {}));
        host.resize(1100, 700);
        host.show();
        model->setRecords(events(0, n));
        QCoreApplication::processEvents();
    }
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        list->viewport()->repaint();
    }
};

void BM_AuditAppendPage(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::dark, false);
    Fixture f(1950);
    const QList<Json> page = events(1950, 50);
    for (auto _ : state) {
        state.PauseTiming();
        f.model->setRecords(events(0, 1950));
        f.list->verticalScrollBar()->setValue(f.list->verticalScrollBar()->maximum());
        f.settle();
        state.ResumeTiming();
        f.model->appendRecords(page);
        f.settle();
    }
    state.SetLabel("50 events appended to 1,950, laid out and painted");
}
BENCHMARK(BM_AuditAppendPage)->Unit(benchmark::kMillisecond);

void BM_AuditScrollRepaint(benchmark::State &state)
{
    ThemeController::instance().setMode(ThemeMode::light, false);
    Fixture f(2000);
    QScrollBar *bar = f.list->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // Down and back up through the 2,000 rows, a wheel step at a time.
        const int value = (step++ * 72) % std::max(1, bar->maximum());
        bar->setValue(value);
        f.settle();
    }
    state.SetLabel("one 72 px scroll step over 2,000 events, repainted");
}
BENCHMARK(BM_AuditScrollRepaint)->Unit(benchmark::kMillisecond);

// The peak resident memory in kB (VmHWM).
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void BM_ExportMemory(benchmark::State &state)
{
    const qint64 bytes = qint64(state.range(0)) << 20;
    test::FakeServer server;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ruvo_backup.zip"));
    qint64 growthKb = 0;
    qint64 written = 0;
    http::timeouts().longMs = 600'000;
    for (auto _ : state) {
        server.enqueue(test::Scripted::flood(bytes));
        const qint64 before = peakKb();
        written = test::runSync(ApiClient(server.baseUrl()).exportBackup(false, path));
        growthKb = peakKb() - before;
    }
    state.counters["MB"] = double(written) / (1 << 20);
    state.counters["peak_growth_MB"] = double(growthKb) / 1024;
    state.SetLabel("backup streamed to disk");
}
BENCHMARK(BM_ExportMemory)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
