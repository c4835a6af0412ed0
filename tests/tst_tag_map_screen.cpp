// The tag map screen driven as a user would, against the fake server: the
// load and its fit, which tags the map draws (by bounds only once the
// camera has reported), pins and count bubbles, cluster clicks, the zoom
// buttons, box zoom, the side list's scopes, search and rows, the newest
// load winning over an organisation switch, failures, and the looks.

#include "core/background_pool.h"
#include "core/clock.h"
#include "platform/tile_source.h"
#include "screens/tags/tag_map_screen.h"
#include "support/fake_server.h"
#include "support/screen_fixture.h"
#include "support/test_util.h"
#include "support/tile_server.h"
#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QSemaphore>
#include <QThreadPool>
#include <QSignalSpy>
#include <QTimeZone>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>
#include <utility>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Tiles from nowhere: a loopback port that refuses, so nothing leaves the
// machine and the map shows its plain background.
const QString kNoTiles = QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.png");

Json tagJson(const QString &id, const QString &name, double lat, double lon, const char *state = "LOGGING",
             const QString &epc = {})
{
    Json t = {{"id", id.toStdString()},
              {"name", name.toStdString()},
              {"epcid", (epc.isEmpty() ? QStringLiteral("E280") + id.toUpper() : epc).toStdString()},
              {"last_lat", lat},
              {"last_lon", lon}};
    t["state"] = state ? Json(state) : Json();
    return t;
}

// Spread over Europe, two of them 30 m apart in Hamburg.
Json europe()
{
    return Json::array({tagJson("h1", "Hamburg Freezer 1", 53.5500, 9.9900),
                        tagJson("h2", "Hamburg Freezer 2", 53.5502, 9.9903, "ALERT"),
                        tagJson("m1", "Munich Dock", 48.1400, 11.5800, "SLEEP"),
                        tagJson("l1", "Lisbon Truck", 38.7200, -9.1400, nullptr)});
}

Json sameSpot(int n, double lat, double lon)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back(tagJson(QStringLiteral("s%1").arg(i), QStringLiteral("Pallet %1").arg(i), lat, lon));
    return list;
}

// The contrast ratio of two opaque colours, as WCAG defines it.
double contrast(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList rowIds(const TagMapScreen *s)
{
    QStringList ids;
    for (int i = 0; i < s->listModel()->rowCount(); ++i)
        ids << s->listModel()->rowId(i);
    return ids;
}

// The tags drawn, cluster by cluster ("h1+h2", "m1").
QStringList drawn(const TagMapScreen *s)
{
    QStringList out;
    for (const Cluster &c : s->clusters()) {
        QStringList ids;
        for (const MapTag &t : c.members)
            ids << t.id;
        out << ids.join(u'+');
    }
    return out;
}

int drawnCount(const TagMapScreen *s)
{
    int n = 0;
    for (const Cluster &c : s->clusters())
        n += int(c.members.size());
    return n;
}

// Holds every thread of the background pool (where a load's tags are indexed
// and clustered) until opened, so a test decides when that work may run.
class PoolGate {
public:
    PoolGate() : _threads(backgroundPool()->maxThreadCount()), _held(_threads)
    {
        for (int i = 0; i < _threads; ++i)
            backgroundPool()->start([this] {
                _started.release();
                _open.acquire();
            });
        _holding = _started.tryAcquire(_held, 10000);
    }
    ~PoolGate()
    {
        open();
        backgroundPool()->waitForDone();
    }
    bool holding() const { return _holding; }
    void open()
    {
        if (std::exchange(_held, 0) > 0)
            _open.release(_threads);
    }

private:
    const int _threads;
    int _held;
    bool _holding = false;
    QSemaphore _started;
    QSemaphore _open;
};

// The map page of one test: the session, the organisation's tags and the
// screen in a window of the size of the shell's content area.
struct MapPage {
    ScreenFixture f;
    TagMapScreen *screen = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit MapPage(Json tags, QSize size = QSize(1100, 700), int delayMs = 0, Json organisations = {})
    {
        f.serveAccount({}, std::move(organisations));
        f.server.on("GET", "/organizations/o1/tags/map", std::move(Scripted::json(tags)).after(delayMs));
        f.signIn();
        screen = f.show(new TagMapScreen, size);
        tester = std::make_unique<QAbstractItemModelTester>(screen->listModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    TileMapView *map() const { return screen->map(); }
    QString counter() const { return f.text("listCounter"); }
    QString scope() const { return f.find<ui::StatusBadge>("scopeBadge")->label(); }
    bool resetShown() const { return f.visible("resetFilterButton"); }
    // What stands in for the map and the list (spinner, error), and for the
    // rows ("No tags").
    ui::StateView *content() const { return f.find<ui::ContentStack>("tagMapBody")->stateView(); }
    ui::StateView::Shown shown() const
    {
        return f.find<ui::ContentStack>("tagMapBody")->showsContent() ? ui::StateView::Shown::nothing
                                                                     : content()->shown();
    }
    QString errorText() const { return content()->findChild<QLabel *>("stateErrorText")->text(); }
    bool noTagsShown() const
    {
        ui::ContentStack *body = f.find<ui::ContentStack>("tagListBody");
        return !body->showsContent() && body->stateView()->shown() == ui::StateView::Shown::empty &&
               body->stateView()->findChild<QLabel *>("stateEmpty")->text() == "No tags";
    }
    // Waits for the load and for the fit that follows it.
    bool loaded(int count)
    {
        const QString want = QString::number(count) + QStringLiteral(" located tag") +
                             (count == 1 ? QString() : QStringLiteral("s"));
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            if (f.visible("locatedCount") && f.text("locatedCount") == want && (count == 0 || screen->cameraReady()))
                return true;
            QTest::qWait(5);
        }
        return false;
    }
    void click(const QString &name) { QTest::mouseClick(f.find<QAbstractButton>(name), Qt::LeftButton); }
    // Clicks the marker of the cluster holding the tag.
    bool clickMarkerOf(const QString &id)
    {
        const QList<Cluster> &clusters = screen->clusters();
        for (qsizetype i = 0; i < clusters.size(); ++i) {
            for (const MapTag &t : clusters[i].members) {
                if (t.id != id)
                    continue;
                const QPointF at = map()->latLngToPoint(map()->markers()[i].position);
                QTest::mouseClick(map(), Qt::LeftButton, {}, at.toPoint());
                return true;
            }
        }
        return false;
    }
    // Clicks a row of the side list, or one of its actions.
    void clickRow(int row, int action = -1)
    {
        ui::RecordList *list = screen->list();
        const ui::RowGeometry g = list->rowGeometry(row);
        const QPoint at = action >= 0 ? g.actions[size_t(action)].center() : g.cells[0].center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // Drags on the box overlay from a to b, in map coordinates.
    void drag(QPoint a, QPoint b)
    {
        QWidget *overlay = map()->dragOverlay();
        QTest::mousePress(overlay, Qt::LeftButton, {}, a);
        const QPoint mid = (a + b) / 2;
        QMouseEvent move1(QEvent::MouseMove, QPointF(mid), overlay->mapToGlobal(QPointF(mid)), Qt::NoButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(overlay, &move1);
        QMouseEvent move2(QEvent::MouseMove, QPointF(b), overlay->mapToGlobal(QPointF(b)), Qt::NoButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(overlay, &move2);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, b);
    }
    // Every position lies inside the map with at least `margin` pixels
    // around it (less a pixel for rounding).
    bool allInside(const QList<GeoPoint> &points, double margin) const
    {
        const QSizeF size = map()->size();
        for (const GeoPoint &p : points) {
            const QPointF s = map()->latLngToPoint(p);
            if (s.x() < margin - 1 || s.y() < margin - 1 || s.x() > size.width() - margin + 1 ||
                s.y() > size.height() - margin + 1)
                return false;
        }
        return true;
    }
};

} // namespace

class TagMapScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void firstLoad_data();
    void firstLoad();
    void drawsOnlyTagsInViewOnceTheCameraReported();
    void clusterClick_data();
    void clusterClick();
    void clusterOfApartMembersFitsThem();
    void pinAndOpenDetailsReplaceTheLocation();
    void zoomButtons();
    void boxZoom_data();
    void boxZoom();
    void search_data();
    void search();
    void rowFliesToTheTag();
    void panKeepsTheListsPlace();
    void relativeTimes_data();
    void relativeTimes();
    void rowShowsNameEpcSeenAndState();
    void newestLoadWins();
    void reloadWhileTheLoadBeforeIsStillBuilt();
    void closeWhileTheTagsAreBuilt();
    void levelPanKeepsClustersANewLoadReplacesThem();
    void failureAndNoOrganisation();
    void looks_data();
    void looks();
};

void TagMapScreenTest::initTestCase()
{
    tilemap::setTileSourceForTesting(kNoTiles, "com.ruvo.dashboard.test/1");
}

void TagMapScreenTest::cleanupTestCase()
{
    tilemap::setTileSourceForTesting({}, {});
    clock::setNowForTesting(std::nullopt);
}

void TagMapScreenTest::firstLoad_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QStringList>("markers"); // "pin 30" or "bubble <n> <diameter>"
    QTest::addColumn<QString>("scope");

    QTest::newRow("none located") << "none" << 0 << 4.0 << "439 km" << QStringList{} << "all";
    QTest::newRow("one tag") << "one" << 1 << 13.0 << "857 m" << QStringList{"pin 30"} << "in view";
    QTest::newRow("ten at one spot") << "ten" << 10 << 19.0 << "19 m" << QStringList{"bubble 10 40"} << "in view";
    QTest::newRow("a hundred at one spot") << "hundred" << 100 << 19.0 << "19 m" << QStringList{"bubble 100 46"}
                                           << "in view";
}

void TagMapScreenTest::firstLoad()
{
    QFETCH(QString, which);
    QFETCH(int, count);
    QFETCH(double, zoom);
    QFETCH(QString, resolution);
    QFETCH(QStringList, markers);
    QFETCH(QString, scope);

    Json tags = Json::array();
    if (which == "one")
        tags.push_back(tagJson("t1", "Montreal Cooler", 45.5017, -73.5673));
    else if (which == "ten")
        tags = sameSpot(10, 0.0001, 0.0001); // near the equator: 19 m at zoom 19
    else if (which == "hundred")
        tags = sameSpot(100, 0.0001, 0.0001);
    // A record without a position is not located.
    tags.push_back({{"id", "x"}, {"name", "Nowhere"}, {"last_lat", nullptr}, {"last_lon", nullptr}});

    MapPage page(tags);
    QVERIFY(page.loaded(count));
    QCOMPARE(page.f.screenRequests(), QList<QByteArray>{"GET /api/v1/organizations/o1/tags/map?limit=120000"});
    QCOMPARE(page.map()->camera().zoom, zoom);
    if (count == 0)
        QCOMPARE(page.map()->camera().center, TagMapScreen::kInitialCenter);
    QCOMPARE(page.f.text("resolutionText"), "Cluster resolution: " + resolution);
    QCOMPARE(page.f.visible("noTagsOnMap"), count == 0);
    QCOMPARE(page.f.text("noTagsOnMap"), "No tags have a known location");

    QStringList shown;
    for (const MapMarker &m : page.map()->markers())
        shown << (m.kind == MapMarker::Kind::pin ? QStringLiteral("pin %1").arg(m.size)
                                                 : QStringLiteral("bubble %1 %2").arg(m.count).arg(m.size));
    QCOMPARE(shown, markers);

    QCOMPARE(page.counter(), QStringLiteral("%1 of %1 tags").arg(count));
    QCOMPARE(page.scope(), scope);
    QCOMPARE(page.noTagsShown(), count == 0);
    QVERIFY(!page.resetShown());
}

void TagMapScreenTest::drawsOnlyTagsInViewOnceTheCameraReported()
{
    // The answer comes while the screen is hidden (another page on top):
    // the map cannot report its camera, so every tag is drawn and listed,
    // clustered by the initial camera's radius.
    MapPage page(europe(), QSize(1100, 700), 300);
    QTRY_VERIFY(page.f.server.waitForRequests(1));
    page.screen->hide();
    QTRY_COMPARE(page.f.text("locatedCount"), "4 located tags");
    QVERIFY(!page.screen->cameraReady());
    QCOMPARE(drawnCount(page.screen), 4);
    QCOMPARE(page.f.text("resolutionText"), "Cluster resolution: 439 km");
    QCOMPARE(page.scope(), "all");
    QCOMPARE(page.counter(), "4 of 4 tags");

    // Shown again, the fit runs and reports: all four lie in view.
    page.screen->show();
    QTRY_VERIFY(page.screen->cameraReady());
    QCOMPARE(drawnCount(page.screen), 4);
    QCOMPARE(page.scope(), "in view");
    QVERIFY(page.allInside({{53.55, 9.99}, {53.5502, 9.9903}, {48.14, 11.58}, {38.72, -9.14}}, 48));

    // Close to Hamburg only the two freezers are in view, for the markers
    // and for the list; the card keeps counting every loaded tag.
    page.map()->moveTo({53.5501, 9.99}, 15);
    QCOMPARE(drawnCount(page.screen), 2);
    QCOMPARE(rowIds(page.screen), (QStringList{"h1", "h2"}));
    QCOMPARE(page.counter(), "2 of 4 tags");
    QCOMPARE(page.f.text("locatedCount"), "4 located tags");
    QCOMPARE(page.f.text("resolutionText"),
             "Cluster resolution: " + fmtRadius(clusterRadiusKm(15, page.map()->camera().center.lat)));

    // A resize shows more of the world: the set in view follows.
    page.map()->moveTo({46.5, 10.0}, 5);
    QCOMPARE(rowIds(page.screen), (QStringList{"h1", "h2", "m1"}));
    page.f.screen()->resize(1600, 700);
    QTRY_COMPARE(rowIds(page.screen), (QStringList{"h1", "h2", "m1", "l1"}));
}

void TagMapScreenTest::clusterClick_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::newRow("at 19 stays 19, still a bubble") << 19.0 << 19.0;
    QTest::newRow("18.5 to 19") << 18.5 << 19.0;
    QTest::newRow("14 to 16") << 14.0 << 16.0;
    QTest::newRow("0.5 to 2.5") << 0.5 << 2.5;
}

void TagMapScreenTest::clusterClick()
{
    QFETCH(double, before);
    QFETCH(double, after);

    MapPage page(sameSpot(10, 53.55, 9.99));
    QVERIFY(page.loaded(10));
    QCOMPARE(page.map()->camera().zoom, 19.0); // the fit of one position
    // The spot off the middle of the map.
    page.map()->moveTo({53.55, 9.99}, before);
    page.map()->moveTo(page.map()->camera().toGeo(QPointF(page.map()->width() / 2.0 + 120, page.map()->height() / 2.0 + 80)),
                       before);
    QVERIFY(page.clickMarkerOf("s0"));

    QCOMPARE(page.map()->camera().zoom, after);
    QVERIFY(qAbs(page.map()->camera().center.lat - 53.55) < 1e-9);
    QVERIFY(qAbs(page.map()->camera().center.lon - 9.99) < 1e-9);
    QCOMPARE(page.screen->clusterFilter()->size(), 10);
    QCOMPARE(page.scope(), "in selection");
    QCOMPARE(rowIds(page.screen), (QStringList{"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"}));
    QCOMPARE(page.counter(), "10 of 10 tags");
    QVERIFY(page.resetShown());
    // The ten still make one bubble of 40 at their spot.
    QCOMPARE(page.map()->markers().size(), 1);
    QCOMPARE(page.map()->markers()[0].kind, MapMarker::Kind::bubble);
    QCOMPARE(page.map()->markers()[0].size, 40.0);

    // The selection outlives camera moves; "Reset filter" ends it.
    page.click("zoomOutButton");
    QCOMPARE(page.scope(), "in selection");
    page.click("resetFilterButton");
    QCOMPARE(page.scope(), "in view");
    QVERIFY(!page.resetShown());
    QVERIFY(!page.screen->clusterFilter());
}

void TagMapScreenTest::clusterOfApartMembersFitsThem()
{
    // Three tags a few kilometres apart cluster at the continent's zoom; a
    // click fits the camera to them with 48 pixels free, and the list shows
    // exactly them in load order whatever the camera shows later.
    Json tags = Json::array({tagJson("a", "North", 53.58, 9.99), tagJson("lis", "Lisbon", 38.72, -9.14),
                             tagJson("b", "West", 53.55, 9.93), tagJson("c", "East", 53.53, 10.05),
                             tagJson("mad", "Madrid", 40.41, -3.70)});
    MapPage page(tags);
    QVERIFY(page.loaded(5));
    QVERIFY(drawn(page.screen).contains("a+b+c"));
    QVERIFY(page.clickMarkerOf("a"));
    const QList<GeoPoint> members{{53.58, 9.99}, {53.55, 9.93}, {53.53, 10.05}};
    QVERIFY(page.allInside(members, 48));
    QVERIFY(!page.allInside(members, 52)); // tight: the margin is 48, not more
    QCOMPARE(rowIds(page.screen), (QStringList{"a", "b", "c"}));
    page.map()->moveTo({38.72, -9.14}, 10);
    QCOMPARE(rowIds(page.screen), (QStringList{"a", "b", "c"}));
    QCOMPARE(page.scope(), "in selection");
    // A new load clears the selection.
    page.f.server.on("GET", "/organizations/o2/tags/map", Scripted::json(tags));
    page.f.selectOrganisation("o2");
    QVERIFY(page.loaded(5));
    QVERIFY(!page.screen->clusterFilter());
    QCOMPARE(page.scope(), "in view");
}

void TagMapScreenTest::pinAndOpenDetailsReplaceTheLocation()
{
    MapPage page(europe());
    QVERIFY(page.loaded(4));
    page.map()->moveTo({38.72, -9.14}, 12);
    QCOMPARE(drawn(page.screen), QStringList{"l1"});
    QCOMPARE(page.map()->markers()[0].kind, MapMarker::Kind::pin);
    QCOMPARE(page.map()->markers()[0].tooltip, "Lisbon Truck\nE280L1");
    QVERIFY(page.clickMarkerOf("l1"));
    QCOMPARE(page.f.navigator.log, QStringList{"go /tags/l1"});

    // "Open details" on a row, not the row itself.
    page.map()->moveTo({48.14, 11.58}, 12);
    QCOMPARE(rowIds(page.screen), QStringList{"m1"});
    // A sleeping tag's pin is in the palette's secondary text colour, which
    // follows a theme change.
    QVERIFY(VisionColors::darkPalette().textSecondary != VisionColors::lightPalette().textSecondary);
    QCOMPARE(page.map()->markers()[0].color, VisionColors::darkPalette().textSecondary);
    ThemeController::instance().setMode(ThemeMode::light, false);
    QCOMPARE(page.map()->markers()[0].color, VisionColors::lightPalette().textSecondary);
    page.clickRow(0, 0);
    QCOMPARE(page.f.navigator.log, (QStringList{"go /tags/l1", "go /tags/m1"}));
    QCOMPARE(page.screen->list()->recordModel()->rowSpec(0).actions[0].tooltip, "Open details");
}

void TagMapScreenTest::zoomButtons()
{
    MapPage page(sameSpot(2, 53.55, 9.99)); // the fit ends at 19
    QVERIFY(page.loaded(2));
    QCOMPARE(page.map()->camera().zoom, 19.0);
    page.click("zoomInButton");
    QCOMPARE(page.map()->camera().zoom, 19.0);
    page.click("zoomOutButton");
    page.click("zoomOutButton");
    QCOMPARE(page.map()->camera().zoom, 17.0);
    QCOMPARE(page.f.text("resolutionText"),
             "Cluster resolution: " + fmtRadius(clusterRadiusKm(17, page.map()->camera().center.lat)));
    page.click("zoomInButton");
    QCOMPARE(page.map()->camera().zoom, 18.0);
    QCOMPARE(page.map()->camera().center, (GeoPoint{53.55, 9.99}));

    // The buttons keep clear of the attribution in the corner.
    const QRect attribution = page.map()->attributionRect();
    for (const char *name : {"zoomInButton", "zoomOutButton", "boxZoomButton"}) {
        QWidget *b = page.f.find(name);
        QVERIFY2(!QRect(b->pos(), b->size()).intersects(attribution), name);
        QCOMPARE(b->size(), QSize(38, 38));
        QCOMPARE(b->x() + b->width(), page.map()->width() - 16);
    }
    QCOMPARE(page.f.find("zoomOutButton")->y() - page.f.find("zoomInButton")->geometry().bottom() - 1, 8);
    QCOMPARE(page.f.find("boxZoomButton")->y(), 16);
    QCOMPARE(page.f.find("resolutionCard")->pos(), QPoint(16, 16));
}

void TagMapScreenTest::boxZoom_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("zooms");
    QTest::newRow("a drag under 12 px does nothing") << QPoint(300, 300) << QPoint(307, 309) << false;
    QTest::newRow("a box fits with 20 px") << QPoint(420, 260) << QPoint(260, 380) << true;
}

void TagMapScreenTest::boxZoom()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, zooms);

    MapPage page(europe());
    QVERIFY(page.loaded(4));
    QVERIFY(page.clickMarkerOf("h1")); // a selection that the box leaves alone
    page.map()->moveTo({47, 3}, 5);
    const QStringList selected = rowIds(page.screen);

    page.click("boxZoomButton");
    QVERIFY(page.screen->boxMode());
    QVERIFY(page.f.find<QAbstractButton>("boxZoomButton")->isChecked());
    QVERIFY(page.map()->dragOverlay()->isVisible());
    QCOMPARE(page.map()->dragOverlay()->cursor().shape(), Qt::CrossCursor);
    QVERIFY(!page.map()->gesturesEnabled());
    // The zoom buttons still work, and box mode stays armed.
    page.click("zoomInButton");
    QCOMPARE(page.map()->camera().zoom, 6.0);
    QVERIFY(page.screen->boxMode());

    const MapCamera before = page.map()->camera();
    const GeoPoint a = before.toGeo(from);
    const GeoPoint b = before.toGeo(to);
    QSignalSpy moves(page.map(), &TileMapView::cameraChanged);
    page.drag(from, to);

    QVERIFY(!page.screen->boxMode());
    QVERIFY(!page.f.find<QAbstractButton>("boxZoomButton")->isChecked());
    QVERIFY(!page.map()->dragOverlay()->isVisible());
    QVERIFY(page.map()->gesturesEnabled());
    if (zooms) {
        QCOMPARE(moves.size(), 1);
        QVERIFY(page.map()->camera().zoom > before.zoom + 1);
        QVERIFY(page.allInside({a, b}, 20));
        QVERIFY(!page.allInside({a, b}, 24));
    } else {
        QCOMPARE(moves.size(), 0);
        QCOMPARE(page.map()->camera(), before);
    }
    QCOMPARE(rowIds(page.screen), selected);
    QCOMPARE(page.scope(), "in selection");

    // The button also disarms it without a drag.
    page.click("boxZoomButton");
    page.click("boxZoomButton");
    QVERIFY(!page.screen->boxMode());
}

void TagMapScreenTest::search_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("reset");
    QTest::newRow("only spaces filter nothing") << "   " << QStringList{"n1", "n2", "e1", "e2", "x"} << false;
    QTest::newRow("trimmed, any case, name or EPC") << "  ABC " << QStringList{"n1", "n2", "e1", "e2"} << true;
    QTest::newRow("nothing found") << "zzz" << QStringList{} << true;
}

void TagMapScreenTest::search()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    QFETCH(bool, reset);

    Json tags = Json::array({tagJson("n1", "Crate abc-1", 50, 8), tagJson("n2", "CRATE ABC-2", 50.01, 8),
                             tagJson("e1", "Box", 50.02, 8, "NEW", "E2ABC0001"),
                             tagJson("e2", "Bin", 50.03, 8, "NEW", "e2abc0002"),
                             tagJson("x", "Ab C", 50.04, 8, "NEW", "E2AB0C")});
    MapPage page(tags);
    QVERIFY(page.loaded(5));
    auto *field = page.f.find<QLineEdit>("searchField");
    QCOMPARE(field->placeholderText(), QStringLiteral("Search name or EPC\u2026"));
    QTest::keyClicks(field, typed);
    QCOMPARE(rowIds(page.screen), rows);
    QCOMPARE(page.counter(), QStringLiteral("%1 of 5 tags").arg(rows.size()));
    QCOMPARE(page.resetShown(), reset);
    QCOMPARE(page.noTagsShown(), rows.isEmpty());
    // The markers keep their own rule.
    QCOMPARE(drawnCount(page.screen), 5);

    // The text stays across loads; "Reset filter" clears it.
    page.f.server.on("GET", "/organizations/o2/tags/map", Scripted::json(tags));
    page.f.selectOrganisation("o2");
    QVERIFY(page.loaded(5));
    QCOMPARE(field->text(), typed);
    QCOMPARE(rowIds(page.screen), rows);
    if (reset) {
        page.click("resetFilterButton");
        QCOMPARE(field->text(), QString());
        QCOMPARE(rowIds(page.screen).size(), 5);
        QVERIFY(!page.resetShown());
    }
}

void TagMapScreenTest::rowFliesToTheTag()
{
    MapPage page(europe());
    QVERIFY(page.loaded(4));
    QTest::keyClicks(page.f.find<QLineEdit>("searchField"), "freezer");
    QVERIFY(page.clickMarkerOf("h1"));
    QCOMPARE(rowIds(page.screen), (QStringList{"h1", "h2"}));
    page.clickRow(1);
    QCOMPARE(page.map()->camera().center, (GeoPoint{53.5502, 9.9903}));
    QCOMPARE(page.map()->camera().zoom, 16.0);
    // Scope and search stay as they were.
    QCOMPARE(page.scope(), "in selection");
    QCOMPARE(page.f.find<QLineEdit>("searchField")->text(), "freezer");
    QCOMPARE(rowIds(page.screen), (QStringList{"h1", "h2"}));
    QVERIFY(page.f.navigator.log.isEmpty());
}

// A pan changes the rows in place: the model is never reset, and the tag
// at the top of a scrolled list stays there while it is in view.
void TagMapScreenTest::panKeepsTheListsPlace()
{
    // 20 rows of 20 tags, south to north in list order.
    Json tags = Json::array();
    for (int i = 0; i < 400; ++i)
        tags.push_back(tagJson(QStringLiteral("g%1").arg(i), QStringLiteral("Grid %1").arg(i), 50 + (i / 20) * 0.01,
                               8 + (i % 20) * 0.01));
    MapPage page(tags);
    QVERIFY(page.loaded(400));
    TileMapView *map = page.map();
    map->moveTo({50.1, 8.1}, 10);
    QCOMPARE(page.counter(), "400 of 400 tags");
    QSignalSpy resets(page.screen->listModel(), &QAbstractItemModel::modelReset);
    ui::RecordList *list = page.screen->list();
    list->scrollTo(page.screen->listModel()->index(300), QAbstractItemView::PositionAtTop);
    QCOMPARE(page.screen->listModel()->rowId(list->indexAt(QPoint(8, 8)).row()), "g300");

    // North until the view's south edge lies between the tenth and the
    // eleventh row: the first ten rows leave the view.
    const GeoBounds before = map->visibleBounds();
    map->moveTo({map->camera().center.lat + 50.095 - before.south, 8.1}, 10);
    QCOMPARE(page.counter(), "200 of 400 tags");
    QStringList north;
    for (int i = 200; i < 400; ++i)
        north << QStringLiteral("g%1").arg(i);
    QCOMPARE(rowIds(page.screen), north);
    QCOMPARE(page.screen->listModel()->rowId(list->indexAt(QPoint(8, 8)).row()), "g300");
    QCOMPARE(resets.count(), 0);
}

void TagMapScreenTest::relativeTimes_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("future") << qint64(-3600) << "just now";
    QTest::newRow("30 s") << qint64(30) << "just now";
    QTest::newRow("1 min") << qint64(60) << "1m ago";
    QTest::newRow("59 min 59 s") << qint64(59 * 60 + 59) << "59m ago";
    QTest::newRow("60 min") << qint64(3600) << "1h ago";
    QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23h ago";
    QTest::newRow("24 h") << qint64(24 * 3600) << "1d ago";
    QTest::newRow("47 h 59 min") << qint64(47 * 3600 + 59 * 60) << "1d ago";
    QTest::newRow("10 days") << qint64(10 * 86400) << "10d ago";
}

void TagMapScreenTest::relativeTimes()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);

    // "Now" just after the change to summer time in Berlin: the hour that
    // does not exist on the wall clock still counts as an hour.
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime now(QDate(2024, 3, 31), QTime(3, 30), berlin);
    QCOMPARE(relativeTime(now.addSecs(-secondsAgo), now), text);
}

void TagMapScreenTest::rowShowsNameEpcSeenAndState()
{
    // From the server's UTC time, across the change to summer time.
    const QDateTime now(QDate(2024, 3, 31), QTime(3, 30), QTimeZone("Europe/Berlin"));
    clock::setNowForTesting(now);
    Json seen = tagJson("t1", "Cooler", 52.5, 13.4);
    seen["last_seen_at"] = "2024-03-31T00:25:00Z"; // 01:25 winter time, 65 minutes back
    Json unseen = tagJson("t2", "Spare", 52.6, 13.4, nullptr);
    MapPage page(Json::array({seen, unseen}));
    QVERIFY(page.loaded(2));
    ui::RowSpec look = page.screen->listModel()->rowSpec(0);
    QCOMPARE(look.cells[0].text, "Cooler");
    QCOMPARE(look.cells[0].secondary, "E280T1");
    QCOMPARE(look.cells[0].third, "Seen 1h ago");
    QCOMPARE(look.cells[1].text, "LOGGING");
    look = page.screen->listModel()->rowSpec(1);
    QCOMPARE(look.cells[0].third, QString());
    QCOMPARE(look.cells.size(), size_t(1)); // no state, no badge
    clock::setNowForTesting(std::nullopt);
}

void TagMapScreenTest::newestLoadWins()
{
    // Acme's 120,000-tag answer is slow; the switch to Beta answers first.
    // Acme's late answer must never show.
    MapPage page(europe(), QSize(1100, 700), 600);
    QTRY_COMPARE(page.f.screenRequests().size(), 1);
    Json beta = Json::array({tagJson("b1", "Beta One", 59.33, 18.06), tagJson("b2", "Beta Two", 60.17, 24.94)});
    page.f.server.on("GET", "/organizations/o2/tags/map", Scripted::json(beta));
    QTest::qWait(50);
    QCOMPARE(page.shown(), ui::StateView::Shown::loading);
    page.f.selectOrganisation("o2");
    QVERIFY(page.loaded(2));
    // Acme's answer has come and gone.
    QVERIFY(page.f.server.waitUntilHandled("GET /api/v1/organizations/o1/tags/map"));
    QCOMPARE(page.f.text("locatedCount"), "2 located tags");
    QCOMPARE(rowIds(page.screen), (QStringList{"b1", "b2"}));
    QCOMPARE(drawnCount(page.screen), 2);
    QCOMPARE(page.f.screenRequests(), (QList<QByteArray>{"GET /api/v1/organizations/o1/tags/map?limit=120000",
                                                         "GET /api/v1/organizations/o2/tags/map?limit=120000"}));
    // A switch to a list without located tags leaves the camera where it is.
    const MapCamera camera = page.map()->camera();
    page.f.server.on("GET", "/organizations/o1/tags/map", Scripted::json(Json::array()));
    page.f.selectOrganisation("o1");
    QVERIFY(page.loaded(0));
    QTest::qWait(20);
    QCOMPARE(page.map()->camera(), camera);
    QVERIFY(page.f.visible("noTagsOnMap"));
}

// The switch to Beta comes while Acme's answer has arrived but its tags
// are still waiting to be indexed and clustered: only Beta's tags ever
// show, whichever of the two is built first.
void TagMapScreenTest::reloadWhileTheLoadBeforeIsStillBuilt()
{
    auto gate = std::make_unique<PoolGate>();
    QVERIFY(gate->holding());
    MapPage page(europe());
    QVERIFY(page.f.server.waitUntilDelivered("GET /api/v1/organizations/o1/tags/map"));
    QCOMPARE(page.shown(), ui::StateView::Shown::loading);
    Json beta = Json::array({tagJson("b1", "Beta One", 59.33, 18.06), tagJson("b2", "Beta Two", 60.17, 24.94)});
    page.f.server.on("GET", "/organizations/o2/tags/map", Scripted::json(beta));
    page.f.selectOrganisation("o2");
    QVERIFY(page.f.server.waitUntilDelivered("GET /api/v1/organizations/o2/tags/map"));
    QCOMPARE(page.shown(), ui::StateView::Shown::loading);
    QList<QStringList> listed;
    const QObject watching; // goes before `listed` does
    connect(page.screen->listModel(), &QAbstractItemModel::modelReset, &watching,
            [&] { listed << rowIds(page.screen); });

    gate->open();
    QVERIFY(page.loaded(2));
    QVERIFY(page.f.server.waitUntilHandled("GET /api/v1/organizations/o1/tags/map"));
    QVERIFY(page.f.server.waitUntilHandled("GET /api/v1/organizations/o2/tags/map"));
    QCOMPARE(page.f.text("locatedCount"), "2 located tags");
    QCOMPARE(rowIds(page.screen), (QStringList{"b1", "b2"}));
    QCOMPARE(drawn(page.screen), (QStringList{"b1", "b2"}));
    for (const QStringList &ids : std::as_const(listed))
        QVERIFY2(!ids.contains("h1"), qPrintable(ids.join(u',')));
}

// The screen goes while its tags are being built: the build ends on its
// worker, its answer is dropped, and what it built is freed.
void TagMapScreenTest::closeWhileTheTagsAreBuilt()
{
    auto gate = std::make_unique<PoolGate>();
    QVERIFY(gate->holding());
    MapPage page(sameSpot(500, 48.14, 11.58));
    QVERIFY(page.f.server.waitUntilDelivered("GET /api/v1/organizations/o1/tags/map"));
    QCOMPARE(page.shown(), ui::StateView::Shown::loading);
    page.tester.reset();
    page.f.close();
    gate->open();
    QVERIFY(page.f.server.waitUntilHandled("GET /api/v1/organizations/o1/tags/map"));
    gate.reset(); // every job of the pool has ended
    // A screen opened afterwards loads as usual.
    page.screen = page.f.show(new TagMapScreen, QSize(1100, 700));
    QVERIFY(page.loaded(500));
    QCOMPARE(drawnCount(page.screen), 500);
}

// Zoomed out, a level pan keeps every tag in view and the radius as it
// was: the clusters stay. Tags of a new load at the very same places are
// drawn as themselves, not as the clusters of the tags before.
void TagMapScreenTest::levelPanKeepsClustersANewLoadReplacesThem()
{
    MapPage page(europe());
    QVERIFY(page.loaded(4));
    page.map()->moveTo({47.0, 2.0}, 4);
    const QStringList before = drawn(page.screen);
    QCOMPARE(drawnCount(page.screen), 4);
    TileMapView *map = page.map();
    const GeoPoint east = map->camera().toGeo(QPointF(map->width() / 2.0 + 3, map->height() / 2.0));
    map->moveTo(east, 4);
    QCOMPARE(drawn(page.screen), before);
    QCOMPARE(map->markers().size(), before.size());

    Json renamed = europe();
    for (Json &t : renamed)
        t["id"] = (QStringLiteral("n") + QString::fromStdString(t["id"].get<std::string>())).toStdString();
    page.f.server.on("GET", "/organizations/o2/tags/map", Scripted::json(renamed));
    page.f.selectOrganisation("o2");
    QVERIFY(page.loaded(4));
    map->moveTo(east, 4);
    QStringList expected = before;
    for (QString &cluster : expected)
        cluster = QStringLiteral("n") + cluster.replace(u'+', QStringLiteral("+n"));
    QCOMPARE(drawn(page.screen), expected);
}

void TagMapScreenTest::failureAndNoOrganisation()
{
    {
        MapPage page(Json::array(), QSize(1100, 700), 0, Json::array());
        QTRY_COMPARE(page.shown(), ui::StateView::Shown::error);
        QCOMPARE(page.errorText(), "No organisation selected.");
        QVERIFY(page.content()->findChild<QWidget *>("stateRetry")->isVisibleTo(page.screen));
        QVERIFY(!page.f.visible("tagMap"));
        QVERIFY(page.f.screenRequests().isEmpty());
    }
    Json broken = {{"detail", "Map service unavailable"}};
    MapPage page(europe());
    QVERIFY(page.loaded(4));
    page.f.server.on("GET", "/organizations/o2/tags/map", Scripted::json(503, broken));
    page.f.selectOrganisation("o2");
    QTRY_COMPARE(page.shown(), ui::StateView::Shown::error);
    QCOMPARE(page.errorText(), "Map service unavailable");
    QVERIFY(!page.f.visible("tagMap"));
    QVERIFY(!page.f.visible("tagListCard"));
    page.f.server.on("GET", "/organizations/o2/tags/map", Scripted::json(Json::array({europe()[0]})));
    QTest::mouseClick(page.content()->findChild<QAbstractButton *>("stateRetry"), Qt::LeftButton);
    QVERIFY(page.loaded(1));
    QVERIFY(page.f.visible("tagMap"));
    QCOMPARE(rowIds(page.screen), QStringList{"h1"});
}

void TagMapScreenTest::looks_data()
{
    QTest::addColumn<ThemeMode>("mode");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("tiles");
    // The shell's content area at 1440 x 900 and at 960 x 600.
    QTest::newRow("dark-wide") << ThemeMode::dark << QSize(1144, 788) << true;
    QTest::newRow("light-wide") << ThemeMode::light << QSize(1144, 788) << true;
    QTest::newRow("dark-narrow-no-tiles") << ThemeMode::dark << QSize(664, 488) << false;
    QTest::newRow("light-narrow-no-tiles") << ThemeMode::light << QSize(664, 488) << false;
}

void TagMapScreenTest::looks()
{
    QFETCH(ThemeMode, mode);
    QFETCH(QSize, size);
    QFETCH(bool, tiles);

    TileServer server;
    if (tiles)
        tilemap::setTileSourceForTesting(server.urlTemplate(), "com.ruvo.dashboard.test/1");
    // A dense cluster near Hamburg and tags spread over Germany.
    Json list = Json::array();
    for (int i = 0; i < 140; ++i)
        list.push_back(tagJson(QStringLiteral("d%1").arg(i), QStringLiteral("Reefer %1").arg(i),
                               53.55 + (i % 12) * 0.002, 9.99 + (i / 12) * 0.003,
                               i % 7 == 0 ? "ALERT" : "LOGGING"));
    const double spread[][2] = {{52.52, 13.40}, {48.14, 11.58}, {50.94, 6.96}, {50.11, 8.68}, {51.34, 12.37},
                                {49.45, 11.08}, {48.78, 9.18}, {51.05, 13.74}, {47.99, 7.85}, {54.32, 10.13}};
    int i = 0;
    for (const auto &p : spread) {
        Json t = tagJson(QStringLiteral("p%1").arg(i), QStringLiteral("Trailer %1").arg(i), p[0], p[1],
                         i % 3 == 0 ? "SLEEP" : "ARMED");
        t["last_seen_at"] = QDateTime::currentDateTimeUtc().addSecs(-600 * (i + 1)).toString(Qt::ISODate).toStdString();
        list.push_back(t);
        ++i;
    }
    MapPage page(list, size);
    ThemeController::instance().setMode(mode, false);
    QVERIFY(page.loaded(150));
    if (tiles)
        QTRY_VERIFY_WITH_TIMEOUT(page.map()->pendingTileCount() == 0, 5000);
    QTest::qWait(50);
    const QString suffix = QTest::currentDataTag();
    grabToPng(page.screen, "tag-map-" + suffix);

    // The resolution card's texts read over the map in both looks: what
    // lies under them (beside the glyphs) against their colour.
    QWidget *card = page.f.find("resolutionCard");
    for (const char *name : {"resolutionText", "locatedCount"}) {
        auto *text = page.f.find<ui::TextLabel>(name);
        const QImage shot = page.screen->grab().toImage();
        const QPoint under = text->mapTo(page.screen, QPoint(text->width() - 1, text->height() / 2));
        QVERIFY(card->geometry().contains(card->parentWidget()->mapFrom(page.screen, under)));
        const QColor ink = text->palette().color(text->foregroundRole());
        const double ratio = contrast(ink, shot.pixelColor(under));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(name).arg(ratio)));
    }

    // A selected cluster and its list.
    QVERIFY(page.clickMarkerOf("d0"));
    if (tiles)
        QTRY_VERIFY_WITH_TIMEOUT(page.map()->pendingTileCount() == 0, 5000);
    QTest::qWait(50);
    grabToPng(page.screen, "tag-map-selection-" + suffix);

    // Box zoom in the middle of a drag.
    page.click("boxZoomButton");
    QWidget *overlay = page.map()->dragOverlay();
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(120, 140));
    QMouseEvent move(QEvent::MouseMove, QPointF(320, 300), overlay->mapToGlobal(QPointF(320, 300)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(overlay, &move);
    grabToPng(page.screen, "tag-map-box-" + suffix);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(320, 300));
    tilemap::setTileSourceForTesting(kNoTiles, "com.ruvo.dashboard.test/1");
}

QTEST_MAIN(TagMapScreenTest)
#include "tst_tag_map_screen.moc"
