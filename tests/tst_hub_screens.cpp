// The four hubs as a user meets them: their headings, their tiles in the
// order of their tables at every width (columns by the available width), a
// tile's tap replacing the location, and the one back arrow (the system
// administration hub's, to the administration hub).

#include "screens/admin/admin_screen.h"
#include "screens/catalog/catalog_screen.h"
#include "screens/passports/dpp_screen.h"
#include "screens/system/system_administration_screen.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QMap>
#include <QTest>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// One row of the table both tests run on: how to build a hub screen, how to reach its grid, and
// the text, order and routes expected of it. Expected values are spelled out here rather than read
// from the screens, so a changed tile must be changed here too.
struct Hub {
    const char *name;
    std::function<ui::Screen *()> make;
    std::function<ui::HubGrid *(QWidget *)> grid;
    QString title;
    QString subtitle;
    QStringList titles;
    // Parallel to `titles`: headingsTapsAndBack() takes routes[i] for tile i, so both lists need
    // the same length and order.
    QStringList routes;
    // Empty means that no back button may be visible; otherwise it is the route the button goes
    // to.
    std::optional<QString> back;
};

// The cast is unchecked, so S must be the very type that `make` builds in the same row of the
// table.
template <typename S> std::function<ui::HubGrid *(QWidget *)> gridOf()
{
    return [](QWidget *w) { return static_cast<S *>(w)->grid(); };
}

// Built on the first call and kept until the program ends, so the references that hubNamed() hands
// out stay valid.
const std::vector<Hub> &hubs()
{
    static const std::vector<Hub> all = {
        {"catalog", [] { return new CatalogScreen; }, gridOf<CatalogScreen>(), "Taxonomy & catalog",
         "Manage tag templates, categories and SKUs, and review the tag type and state reference.",
         {"Templates", "Categories", "SKUs", "Tag Types", "Tag States"},
         {"/catalog/templates", "/catalog/categories", "/catalog/skus", "/catalog/types", "/catalog/states"},
         std::nullopt},
        {"dpp", [] { return new DppScreen; }, gridOf<DppScreen>(), "Digital Product Passport",
         "Manage manufacturers, representatives, DPP records, passport templates and tag bindings.",
         {"Manufacturers", "Representatives", "DPP Records", "Passport Templates", "Tag Bindings"},
         {"/admin/dpp/manufacturers", "/admin/dpp/representatives", "/admin/dpp/records", "/admin/dpp/templates",
          "/admin/dpp/bindings"},
         std::nullopt},
        {"admin", [] { return new AdminScreen; }, gridOf<AdminScreen>(), "Administration",
         "Manage organisations, user accounts and access permissions.",
         {"Organisations", "Users", "Readers", "Tags", "System Administration", "Digital Product Passport"},
         // "Tags" is the catalog hub, not the tag list.
         {"/admin/organisations", "/admin/users", "/readers", "/catalog", "/admin/system-administration",
          "/admin/dpp"},
         std::nullopt},
        {"system", [] { return new SystemAdministrationScreen; }, gridOf<SystemAdministrationScreen>(),
         "System Administration",
         "Database, backup, audit, branding, demo mode, IP bans, licenses and developer tooling.",
         {"Database", "API Explorer", "API Tokens", "Backup", "Audit", "Branding", "Demo Mode", "IP Bans",
          "Two-Step Verification", "Licenses", "System Info", "Debug"},
         {"/admin/data-browser", "/admin/api-explorer", "/admin/api-tokens", "/admin/backup", "/admin/audit",
          "/admin/branding", "/admin/demo", "/admin/ip-bans", "/admin/2sv", "/admin/licenses", "/admin/system",
          "/admin/debug"},
         QStringLiteral("/admin")},
    };
    return all;
}

// Test rows carry only the hub's name, and the test looks the entry up again here. qFatal() ends
// the program, so the end of the function is not reached without a return.
const Hub &hubNamed(const QString &name)
{
    for (const Hub &h : hubs())
        if (name == QLatin1String(h.name))
            return h;
    qFatal("no hub %s", qPrintable(name));
}

// Handling one event can post another, as a resize posts a layout request, so a single pass may
// leave the geometry half done.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The tiles' titles row by row, as they lie on screen.
QList<QStringList> rowsOf(ui::HubGrid *grid)
{
    // Keyed by y, then by x: a QMap iterates in ascending key order, so rows come out top to
    // bottom and titles left to right, whatever the tile's index. Tiles of one row must share the
    // same y exactly. Two tiles at the same point would leave one title, and the comparison with
    // the table would fail.
    QMap<int, QMap<int, QString>> rows;
    for (int i = 0; i < grid->count(); ++i)
        rows[grid->tileAt(i)->y()][grid->tileAt(i)->x()] = grid->tileAt(i)->entry().title;
    QList<QStringList> out;
    for (const auto &row : rows)
        out << row.values();
    return out;
}

} // namespace

class HubScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScreenFixture> f;

    // Shows the hub so that its grid is `gridWidth` wide (tall enough for
    // every row: a scroll bar would take from the width).
    ui::HubGrid *showWithGrid(const Hub &hub, int gridWidth)
    {
        // The first size is only a guess, needed to have a laid out screen to measure.
        QWidget *screen = f->show(hub.make(), QSize(gridWidth + 200, 2400));
        settle();
        ui::HubGrid *grid = hub.grid(screen);
        // What the screen takes beside the grid. With a 1200 wide screen and a 1152 wide grid this
        // is 48, so a grid of 1000 needs a screen of 1048, plus whatever the window adds around
        // the screen.
        const int margins = screen->width() - grid->width();
        screen->window()->resize(gridWidth + margins + (screen->window()->width() - screen->width()),
                                 screen->window()->height());
        settle();
        return grid;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ScreenFixture>();
        f->serveAccount();
        f->signIn();
    }
    void cleanup() { f.reset(); }

    void columnsFollowTheAvailableWidth_data()
    {
        QTest::addColumn<QString>("hub");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Pairs of grid width and expected columns, on both sides of each step: 639 and 640, 959
        // and 960. 2000 shows that the count stops at three.
        const QList<QPair<int, int>> widths{{300, 1}, {639, 1}, {640, 2}, {959, 2}, {960, 3}, {2000, 3}};
        for (const Hub &h : hubs())
            for (const auto &[width, columns] : widths)
                QTest::addRow("%s at %d", h.name, width) << QString::fromLatin1(h.name) << width << columns;
    }
    void columnsFollowTheAvailableWidth()
    {
        QFETCH(QString, hub);
        QFETCH(int, width);
        QFETCH(int, columns);
        const Hub &h = hubNamed(hub);
        ui::HubGrid *grid = showWithGrid(h, width);
        // The rest of the test means nothing at another width, so the resizing is checked first.
        QCOMPARE(grid->width(), width);
        const QList<QStringList> rows = rowsOf(grid);
        // The table's order, filling rows from the left; only the last row short.
        QStringList order;
        for (const QStringList &row : rows)
            order << row;
        QCOMPARE(order, h.titles);
        // The last row holds what is left: five titles in three columns give rows of 3 and 5 - 1 *
        // 3 = 2, while twelve titles fill a fourth row with 12 - 3 * 3 = 3.
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(rows[r].size(), r + 1 < rows.size() ? columns : int(h.titles.size()) - r * columns);
        // Gaps of 16 lie between columns, and the division rounds down: 640 gives (640 - 16) / 2 =
        // 312, 960 gives (960 - 32) / 3 = 309 with one pixel over. A single column takes the full
        // width.
        const int tileW = (width - (columns - 1) * 16) / columns;
        for (int i = 0; i < grid->count(); ++i)
            QCOMPARE(grid->tileAt(i)->size(), QSize(tileW, 150));
        if (width == 960 || width == 639)
            grabToPng(f->screen()->window(), QStringLiteral("hub-%1-%2").arg(hub).arg(width));
    }

    void headingsTapsAndBack_data()
    {
        QTest::addColumn<QString>("hub");
        for (const Hub &h : hubs())
            QTest::newRow(h.name) << QString::fromLatin1(h.name);
    }
    void headingsTapsAndBack()
    {
        QFETCH(QString, hub);
        const Hub &h = hubNamed(hub);
        ui::HubGrid *grid = showWithGrid(h, 1000);
        QCOMPARE(f->text("pageTitle"), h.title);
        QCOMPARE(f->text("hubSubtitle"), h.subtitle);
        // Every tile replaces the location with its route: nothing is pushed.
        QStringList expected;
        for (int i = 0; i < grid->count(); ++i) {
            QTest::mouseClick(grid->tileAt(i), Qt::LeftButton, {}, QPoint(30, 30));
            expected << "go " + h.routes[i];
        }
        // The whole log is compared, so an extra entry or one of another kind fails as well as a
        // wrong route.
        QCOMPARE(f->navigator.log, expected);
        // Only the system administration hub has a back arrow: with no page
        // below, it goes to the administration hub.
        auto *back = f->tryFind<QAbstractButton>("backButton");
        // A button that exists but is hidden counts as no back arrow.
        QCOMPARE(back != nullptr && back->isVisible(), h.back.has_value());
        if (back && h.back) {
            // Drops the entries of the tile taps, so that the log holds the back arrow's alone.
            f->navigator.log.clear();
            QTest::mouseClick(back, Qt::LeftButton);
            QCOMPARE(f->navigator.log, QStringList({"go " + *h.back}));
        }
    }
};

QTEST_MAIN(HubScreensTest)
#include "tst_hub_screens.moc"
