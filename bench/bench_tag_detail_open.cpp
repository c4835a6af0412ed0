// How long the UI thread stands still while a tag's detail opens: from the
// screen shown with nothing attached (as the map opens it) to the tag, its
// readings, alerts and events loaded and painted. The figure is the longest
// gap between the ticks of a 1 ms timer on the UI thread; aim: under 16 ms
// (a frame). The floor, measured the same way in the same run: a page of
// cards with as many labels opened and painted. The server runs in a child
// process, so only the program's own work counts.

#include "screens/tags/tag_detail_screen.h"
#include "served_elsewhere.h"
#include "support/screen_fixture.h"
#include "ui_gap.h"
#include "widgets/card_page.h"
#include "widgets/vision_widgets.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace ruvo;
using namespace ruvo::test;

namespace {

constexpr int kOpens = 12;

// Texts built through QString: std::string concatenation makes GCC 12 warn
// falsely at -O3.
Json words(int n, const char *word)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::fromLatin1(word);
    return out.join(u' ').toStdString();
}

std::string text(const QString &s)
{
    return s.toStdString();
}

void routes(FakeServer &server)
{
    server.on("GET", "/users/me",
              Scripted::json({{"id", "u1"}, {"email", "ann@example.com"}, {"is_superuser", true}, {"is_active", true}}));
    server.on("GET", "/utils/version", Scripted::json({{"version", "2.4.1"}}));
    server.on("GET", "/organisations/", Scripted::json(Json::array({{{"id", "o1"}, {"name", "Acme"}}})));
    // Every fact and asset row filled, the notes a paragraph long.
    server.on("GET", "/organizations/o1/tags/t1",
              Scripted::json({{"id", "t1"}, {"name", "Vaccine fridge 3"}, {"epcid", "E280-1160-6000-0209"},
                              {"tag_type", "TEMPERATURE"}, {"state", "ALERT"}, {"unit", "\u00B0C"},
                              {"battery_status", 3012}, {"min_threshold", 2.0}, {"max_threshold", 8.0},
                              {"reading_count", 5421}, {"last_seen_at", "2025-03-07T13:05:00Z"},
                              {"last_seen_by_reader_name", "Dock door 2"}, {"chip_type", "EM4325"},
                              {"sku", "0950-1100"}, {"category", "Cold chain"},
                              {"description", words(40, "vaccine")}, {"serial_number", "SN-20931"},
                              {"location_building", "North hall"}, {"location_floor", "2"},
                              {"location_zone", "Cold store B"}, {"location_room", "B-214"},
                              {"assigned_to", "Pharmacy"}, {"acquisition_date", "2023-06-01"},
                              {"asset_value", 1250.0}, {"asset_status", "in service"},
                              {"notes", words(120, "checked")}}));
    Json readings = Json::array();
    for (int i = 2000; i-- > 0;)
        readings.push_back({{"value", 5 + 1.5 * std::sin(i / 7.0)},
                            {"timestamp", QDateTime(QDate(2025, 3, 6), QTime(12, 0), Qt::UTC)
                                              .addSecs(60 * i)
                                              .toString(Qt::ISODate)
                                              .toStdString()}});
    server.on("GET", "/tags/t1/readings", Scripted::json(readings));
    Json alerts = Json::array();
    for (int i = 0; i < 12; ++i)
        alerts.push_back({{"id", text(QStringLiteral("a%1").arg(i))}, {"alert_type", "TEMP_HIGH"},
                          {"triggered_at", text(QStringLiteral("2025-03-07T1%1:05:00Z").arg(i % 10))},
                          {"resolved_at", i % 3 ? Json("2025-03-07T14:10:00Z") : Json()},
                          {"acknowledged_at", nullptr}, {"trigger_value", 9.3}, {"threshold_value", 8.0},
                          {"severity", "warning"}});
    server.on("GET", "/tags/t1/alerts", Scripted::json(alerts));
    Json events = Json::array();
    for (int i = 0; i < 50; ++i)
        events.push_back({{"tag_id", "t1"}, {"event", "READ"}, {"lat", 52.52}, {"lon", 13.405},
                          {"timestamp", text(QStringLiteral("2025-03-07T12:%1:00Z").arg(10 + i % 50))}});
    server.on("GET", "/organizations/o1/tags/t1/events", Scripted::json(events));
}

// The longest stand-still of the UI thread while `open` shows a page and
// `done` becomes true, then one more paint.
template <typename Open, typename Done> qint64 longestGap(Open open, Done done)
{
    bench::UiGapWatch gap(1);
    gap.start();
    open();
    QDeadlineTimer deadline(30'000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    QDeadlineTimer settle(100); // the paints and layouts that follow
    while (!settle.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    const auto longest = qint64(gap.stop());
    return done() ? longest : -1;
}

void print(const char *what, std::vector<qint64> gaps)
{
    std::sort(gaps.begin(), gaps.end());
    std::printf("  %s: longest UI-thread gap per open, median %lld ms, worst %lld ms (aim: under 16 ms)\n", what,
                static_cast<long long>(gaps[gaps.size() / 2]), static_cast<long long>(gaps.back()));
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
    f.selectOrganisation(QStringLiteral("o1"));
    QApplication::processEvents();

    std::vector<qint64> detail;
    std::vector<qint64> floor;
    for (int i = 0; i <= kOpens; ++i) {
        TagDetailScreen *screen = nullptr;
        const qint64 gap = longestGap(
            [&] { screen = f.show(new TagDetailScreen(QStringLiteral("t1"), std::nullopt), QSize(1144, 788)); },
            [&] {
                return screen->record().hasValue() && !screen->alerts().isEmpty() && !screen->events().isEmpty() &&
                       !screen->chartCard()->readingsList().isEmpty();
            });
        if (gap < 0) {
            std::fprintf(stderr, "the detail did not load\n");
            return 1;
        }
        if (i > 0) // the first open warms fonts and icons up
            detail.push_back(gap);
        f.close();

        // The floor: a page of seven cards holding as many labels, opened
        // and painted.
        const qint64 plain = longestGap(
            [&] {
                auto *host = new QWidget;
                auto *page = new ui::CardPage(host, QWIDGETSIZE_MAX);
                for (int c = 0; c < 7; ++c) {
                    auto *card = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
                    for (int l = 0; l < 12; ++l)
                        card->contentLayout()->addWidget(new ui::TextLabel(QStringLiteral("Label %1").arg(l)));
                    page->addCard(card);
                }
                f.show(host, QSize(1144, 788));
            },
            [] { return true; });
        if (i > 0)
            floor.push_back(plain);
        f.close();
    }
    std::printf("tag detail opened %d times (the tag, 2,000 readings, 12 alerts, 50 events)\n", kOpens);
    print("the detail screen", detail);
    print("floor: a page of cards and labels", floor);
    return 0;
}
