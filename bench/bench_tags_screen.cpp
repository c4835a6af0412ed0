// The tag list with a window of 2,000 loaded tags: the filter and sort of
// one keystroke on their own, a keystroke in the search field as the user
// types it (filter, sort, the rows handed to the list, footer and chips),
// and the first paint of the screen after the rows arrive. Aim: under 1 ms
// per keystroke, under 16 ms for the first paint.

#include "screens/tags/tags_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "widget_bench_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>
#include <benchmark/benchmark.h>
#include <memory>

using namespace ruvo;
using namespace ruvo::test;

namespace {

const char *kStates[] = {"LOGGING", "ALERT", "SLEEP", "NEW", "FINISHED", "READY", "ARMED"};

Json tagJson(int i)
{
    Json t = {{"id", QStringLiteral("t%1").arg(i)},
              {"name", QStringLiteral("Cold room probe %1").arg((i * 7919) % 2000)},
              {"epcid", QStringLiteral("E28011606000020%1").arg(100000 + i)},
              {"state", kStates[i % 7]},
              {"reading_count", (i * 131) % 5000},
              {"alert_active", i % 9 == 0}};
    if (i % 5)
        t["battery_status"] = 2500 + (i * 37) % 1200;
    if (i % 6)
        t["last_seen_at"] = QStringLiteral("2024-03-0%1T1%2:07:00Z").arg(1 + i % 9).arg(i % 10);
    return t;
}

QList<Tag> makeTags(int n)
{
    QList<Tag> out;
    for (int i = 0; i < n; ++i)
        out.append(Tag::fromJson(tagJson(i)));
    return out;
}

// The screen signed in against the fake server, "All" loaded: 2,000 tags.
struct Screen {
    ScreenFixture f;
    TagsScreen *screen = nullptr;
    QLineEdit *search = nullptr;

    Screen()
    {
        f.serveAccount();
        // 4,500 tags on the server; the window holds the first 2,000.
        f.server.on("GET", "/organizations/o1/tags/paginated", [](const RecordedRequest &r) {
            const QUrlQuery q(QString::fromLatin1(r.query));
            const int skip = q.queryItemValue(QStringLiteral("skip")).toInt();
            const int limit = q.queryItemValue(QStringLiteral("limit")).toInt();
            Json data = Json::array();
            for (int i = skip; i < skip + limit && i < 4500; ++i)
                data.push_back(tagJson(i));
            return Scripted::json({{"data", data}, {"count", 4500}});
        });
        f.signIn();
        screen = f.show(new TagsScreen, QSize(1190, 840));
        QTest::qWait(1); // the first show starts the load of 100
        waitLoaded();
        QTest::mouseClick(f.find("showChip:All"), Qt::LeftButton);
        waitLoaded();
        search = f.find<QLineEdit>("tagSearch");
    }
    void waitLoaded()
    {
        for (int i = 0; i < 500 && screen->loaded().loading(); ++i)
            QTest::qWait(10);
    }
};

// The filter and the sort of one keystroke alone (the window's search
// keys at hand, as the screen keeps them), for each sort column, with a
// search that keeps about half of the window.
void BM_FilterAndSort(benchmark::State &state)
{
    const QList<Tag> tags = makeTags(2000);
    const TagsScreen::SearchKeys keys = TagsScreen::searchKeys(tags);
    const auto col = TagsScreen::SortCol(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TagsScreen::filterAndSort(tags, keys, std::nullopt, QStringLiteral("probe 1"), col, false));
    state.SetLabel(TagsScreen::columnLabel(col).toStdString());
}
BENCHMARK(BM_FilterAndSort)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// One keystroke in the search field, sorted by name: a letter typed, then
// taken back (two keystrokes per round, the time is per keystroke).
void BM_Keystroke(benchmark::State &state)
{
    Screen s;
    if (s.screen->records().size() != 2000) {
        state.SkipWithError("the window did not load");
        return;
    }
    s.screen->_onSort(TagsScreen::SortCol::name);
    s.search->setFocus();
    QTest::keyClicks(s.search, QStringLiteral("probe"));
    for (auto _ : state) {
        QTest::keyClick(s.search, Qt::Key_1);
        QTest::keyClick(s.search, Qt::Key_Backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.SetLabel("2 keystrokes per iteration");
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

// The rows arrive and the screen paints its first frame: the window handed
// to the list (filter, sort by last seen, model), then a full repaint.
void BM_FirstPaint(benchmark::State &state)
{
    Screen s;
    if (s.screen->records().size() != 2000) {
        state.SkipWithError("the window did not load");
        return;
    }
    s.screen->_onSort(TagsScreen::SortCol::lastSeen);
    bool flip = false;
    for (auto _ : state) {
        // A different sort each round, so the rows are really rebuilt.
        s.screen->_onSort(flip ? TagsScreen::SortCol::lastSeen : TagsScreen::SortCol::battery);
        flip = !flip;
        s.screen->repaint();
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
