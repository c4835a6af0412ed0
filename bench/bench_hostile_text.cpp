// Screens whose server texts are each a megabyte long, over real HTTP
// against the in-process fake server: once loaded, one paint of the whole
// screen (every row, card and title in view laid out and drawn). Four
// texts, each hard on text layout in its own way: words, one unbroken word,
// zero-width spaces (a break chance at every character) and right-to-left
// words; six screens: the tag categories and the users and organisations
// lists, the tag template grid, the tag detail and the passport templates
// (whose colours are hostile too). Aim: under 16 ms, one frame, for every
// one.
//
// BM_HostilePaint/<text>/<screen>: text 0 words, 1 unbroken, 2 zero-width
// spaces, 3 right-to-left, 4 the floor: short names, the same screens and
// steps; screen 0 categories, 1 users, 2 organisations, 3 templates, 4 tag
// detail, 5 passport templates.

#include "screens/admin/organisations_screen.h"
#include "screens/catalog/tag_categories_screen.h"
#include "screens/tags/tag_detail_screen.h"
#include "screens/catalog/tag_templates_screen.h"
#include "screens/passports/dpp_templates_screen.h"
#include "screens/admin/users_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "widget_bench_main.h"
#include "widgets/record_list.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <benchmark/benchmark.h>
#include <functional>

using namespace ruvo;
using namespace ruvo::test;

namespace {

constexpr int kRecords = 20; // a screenful and more
const char *const kTextNames[] = {"words", "unbroken", "zero-width spaces", "right-to-left", "short (floor)"};
const char *const kScreenNames[] = {"categories", "users",      "organisations",
                                    "templates",  "tag detail", "passport templates"};

std::string hostile(int which, int salt)
{
    const qsizetype megabyte = qsizetype(1) << 20;
    QString text;
    switch (which) {
    case 0: text = QStringLiteral("word ").repeated(megabyte / 5); break;
    case 1: text = QString(megabyte, u'w'); break;
    case 2: text = QString(megabyte, QChar(0x200B)); break;
    case 3: text = QStringLiteral("\u05E9\u05DC\u05D5\u05DD ").repeated(megabyte / 5); break;
    default: text = QStringLiteral(" Acme sensor"); break;
    }
    // Each record's own: no layout cache serves one text twice.
    return (QString::number(salt) + text).toStdString();
}

// The screen's list on the server, every text of it hostile.
void serve(FakeServer &server, int text, int screen)
{
    Json list = Json::array();
    for (int i = 0; i < kRecords; ++i) {
        const std::string id = numbered("id", i);
        switch (screen) {
        case 0:
            list.push_back({{"id", id}, {"organisation_id", "o1"}, {"name", hostile(text, i)}, {"is_default", i == 0}});
            break;
        case 1:
            list.push_back({{"id", id},
                            {"email", hostile(text, i)},
                            {"full_name", hostile(text, i + 100)},
                            {"is_active", true},
                            {"is_superuser", i == 0}});
            break;
        case 2:
            list.push_back({{"id", id}, {"name", hostile(text, i)}, {"description", hostile(text, i + 100)}});
            break;
        case 3:
            list.push_back({{"id", id},
                            {"organisation_id", "o1"},
                            {"name", hostile(text, i)},
                            {"tag_type", hostile(text, i + 100)},
                            {"auto_discovery_name_prefix", hostile(text, i + 200)}});
            break;
        case 5:
            list.push_back({{"id", id},
                            {"organisation_id", "o1"},
                            {"name", hostile(text, i)},
                            {"primary_color", hostile(text, i + 100)},
                            {"accent_color", "#" + hostile(text, i + 200)},
                            {"is_default", i == 0}});
            break;
        default: break;
        }
    }
    switch (screen) {
    case 0: server.on("GET", "/organizations/o1/tag-categories/", Scripted::json(list)); break;
    case 1: server.on("GET", "/users/", Scripted::json({{"data", list}, {"count", kRecords}})); break;
    case 2: server.on("GET", "/organisations/", Scripted::json(list)); break;
    case 3: server.on("GET", "/organizations/o1/tag-templates/", Scripted::json(list)); break;
    case 5: server.on("GET", "/organizations/o1/passport-templates/", Scripted::json(list)); break;
    default:
        server.on("GET", "/organizations/o1/tags/t1",
                  Scripted::json({{"id", "t1"},
                                  {"name", hostile(text, 1)},
                                  {"epcid", hostile(text, 2)},
                                  {"last_seen_by_reader_name", hostile(text, 3)},
                                  {"tag_type", hostile(text, 4)}}));
        server.on("GET", "/tags/t1/readings", Scripted::json(Json::array()));
        server.on("GET", "/tags/t1/alerts", Scripted::json(Json::array()));
        server.on("GET", "/organizations/o1/tags/t1/events", Scripted::json(Json::array()));
        break;
    }
}

QWidget *make(int screen)
{
    switch (screen) {
    case 0: return new TagCategoriesScreen;
    case 1: return new UsersScreen;
    case 2: return new OrganisationsScreen;
    case 3: return new TagTemplatesScreen;
    case 5: return new PassportTemplatesScreen;
    default: return new TagDetailScreen(QStringLiteral("t1"), std::nullopt);
    }
}

// Loaded: the list has its rows (or the detail its record).
bool loaded(ScreenFixture &f, int screen)
{
    if (screen == 4)
        return static_cast<TagDetailScreen *>(f.screen())->record().hasValue();
    const auto *list = f.screen()->findChild<QAbstractItemView *>();
    return list && list->model() && list->model()->rowCount() == kRecords;
}

void BM_HostilePaint(benchmark::State &state)
{
    const int text = int(state.range(0));
    const int screen = int(state.range(1));
    ScreenFixture f;
    f.serveAccount();
    serve(f.server, text, screen);
    f.signIn();
    f.show(make(screen), QSize(1440, 900));
    QDeadlineTimer deadline(120'000);
    while (!loaded(f, screen) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!loaded(f, screen)) {
        state.SkipWithError("the screen did not load");
        return;
    }
    QApplication::sendPostedEvents();
    f.screen()->repaint(); // the first paint, glyphs cached
    for (auto _ : state)
        f.screen()->repaint();
    state.SetLabel(std::string(kTextNames[text]) + " / " + kScreenNames[screen]);
}
BENCHMARK(BM_HostilePaint)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return ruvo::bench::runWidgetBenchmarks(argc, argv);
}
