// The API explorer showing a 5 MB reply: from "Send" to the indented text
// set in the response box and the window painted, with the server (account
// and the reply) in a child process so only the program's own work counts.
// Also the longest time the UI thread went without returning to its event
// loop meanwhile: the parse, the indenting and the freeing of the JSON run
// on worker threads, the text and the paint on the UI thread, the text in
// pieces. For comparison, the request alone through ApiClient, and the
// floor: the same steps for a reply of a few bytes. Aims: shown under
// 300 ms; no stall over 16 ms (one frame).

#include "screens/system/api_explorer_screen.h"
#include "served_elsewhere.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "ui_gap.h"
#include "widgets/text_view.h"
#include "widgets/vision_widgets.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ruvo;
using namespace ruvo::test;

namespace {

QByteArray fiveMegabytes()
{
    Json rows = Json::array();
    for (int i = 0; i < 40'000; ++i)
        rows.push_back({{"id", i}, {"epc", numbered("E28011700000020F0A5C", i)}, {"rssi", -40.5},
                        {"antenna", i % 4}, {"seen", true}});
    return toJsonBytes(Json{{"reader_id", "r1"}, {"data", rows}});
}

void routes(FakeServer &server)
{
    server.on("GET", "/users/me",
              Scripted::json({{"id", "u1"}, {"email", "ann@example.com"}, {"is_superuser", true}, {"is_active", true}}));
    server.on("GET", "/utils/version", Scripted::json({{"version", "2.4.1"}}));
    server.on("GET", "/organisations/", Scripted::json(Json::array({{{"id", "o1"}, {"name", "Acme"}}})));
    server.on("GET", "/big", Scripted::raw(200, fiveMegabytes(), "application/json"));
    server.on("GET", "/small", Scripted::raw(200, "{\"ok\":true}", "application/json"));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (bench::isServerProcess(argc, argv)) {
        QCoreApplication app(argc, argv);
        return bench::serve(routes);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::ServerProcess server(argv[0]);
    if (server.baseUrl().isEmpty()) {
        std::fprintf(stderr, "the server process did not start\n");
        return 1;
    }
    ScreenFixture f;
    f.signIn(true, server.baseUrl());
    auto *screen = f.show(new ApiExplorerScreen, QSize(1200, 800));
    auto *path = f.find<QLineEdit>(QStringLiteral("pathField"));
    auto *send = f.find<ui::Button>(QStringLiteral("sendButton"));
    auto *view = f.find<ui::TextView>(QStringLiteral("responseText"));
    QApplication::processEvents();

    bench::UiGapWatch stall; // every turn of the event loop

    constexpr int kRuns = 7;
    struct Runs {
        std::vector<double> totals, stalls;
    };
    qsizetype chars = 0;
    // "Send" to the reply shown whole and painted, kRuns times.
    const auto measure = [&](const QString &to, Runs &out) {
        path->setText(to);
        QApplication::processEvents();
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer clock;
            clock.start();
            stall.start();
            QTest::mouseClick(send, Qt::LeftButton);
            QDeadlineTimer deadline(60'000);
            while ((send->isBusy() || !view->isFilled()) && !deadline.hasExpired())
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            QApplication::sendPostedEvents(); // the layout of the new text
            screen->window()->repaint();
            const double total = double(clock.nsecsElapsed()) / 1e6;
            const double longest = stall.stop();
            if (send->isBusy() || view->text().isEmpty())
                return false;
            chars = view->text().size();
            out.totals.push_back(total);
            out.stalls.push_back(longest);
        }
        return true;
    };
    Runs small, big;
    if (!measure(QStringLiteral("/small"), small) || !measure(QStringLiteral("/big"), big)) {
        std::fprintf(stderr, "the reply did not arrive\n");
        return 1;
    }
    std::vector<double> &totals = big.totals, &stalls = big.stalls;
    // The request alone, without the page: what the showing adds is the rest.
    std::vector<double> requests;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        const RawResponse raw = runSync(ApiClient(server.baseUrl(), QStringLiteral("tok")).rawRequest(
            QStringLiteral("GET"), QStringLiteral("/big")));
        requests.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (raw.statusCode != 200)
            return 1;
    }
    std::printf("API explorer, a 5 MB reply (%lld characters indented), %d runs:\n", static_cast<long long>(chars),
                kRuns);
    std::printf("  Send to shown and painted: median %.1f ms, best %.1f ms, worst %.1f ms (aim 300; floor, a "
                "11-byte reply: median %.1f ms)\n",
                median(totals), *std::min_element(totals.begin(), totals.end()),
                *std::max_element(totals.begin(), totals.end()), median(small.totals));
    std::printf("  the request alone:         median %.1f ms (received, decoded, parsed)\n", median(requests));
    std::printf("  longest UI-thread stall:   median %.1f ms, worst %.1f ms (aim 16; floor, a 11-byte reply: "
                "median %.1f ms, worst %.1f ms)\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()), median(small.stalls),
                *std::max_element(small.stalls.begin(), small.stalls.end()));
    return 0;
}
