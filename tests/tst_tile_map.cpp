// The tile map: web-Mercator math, the camera (bounds, conversions, fit),
// gestures and marker clicks on the real widget, the drag overlay, and the
// tile requests against a loopback tile server: nearest the centre first,
// cancelled when they leave the view, served from the disk cache on a
// second view, and markers drawn when no tile can be had.

#include "platform/tile_loader.h"
#include "platform/tile_map.h"
#include "platform/tile_source.h"
#include "screens/tags/tag_clustering.h"
#include "support/test_util.h"
#include "support/tile_server.h"
#include "theme/app_theme.h"

#include <QBuffer>
#include <QNetworkDiskCache>
#include <QProcess>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QSignalSpy>
#include <QTest>
#include <QSet>
#include <memory>

using namespace ruvo;
using namespace ruvo::test;

// Drives a real TileMapView through mouse events, camera calls and tile requests, then judges it
// by its signals, its grabbed pixels and what a local TileServer saw. The usual path is to set a
// tile source, show a map of known size, wait until no tile is pending, then compare pixels or
// request counts. Map sizes are multiples of the 256-pixel tile in most tile tests, so the
// expected number of requests can be counted by hand. The tile source, the theme, the disk cache
// and the default TLS configuration are shared by the whole process, so the source has to be set
// before the map is shown.
Q_DECLARE_METATYPE(ruvo::GeoPoint)
Q_DECLARE_METATYPE(ruvo::GeoBounds)
Q_DECLARE_METATYPE(ruvo::ThemeMode)

namespace {

// Handed over with each tile source, and compared in tilesNearestCentreFirst with the User-Agent
// that arrived at the server.
constexpr QByteArrayView kAgent = "com.ruvo.test/7.1";

// Builds a map and returns it once its window is exposed. The size is set before show(), so the
// first tiles asked for already belong to the wanted view. A window that is not exposed in time
// gives a warning only, and the caller's own checks then decide.
std::unique_ptr<TileMapView> showMap(QSize size, GeoPoint center, double zoom)
{
    auto map = std::make_unique<TileMapView>(center, zoom);
    map->resize(size);
    map->show();
    if (!QTest::qWaitForWindowExposed(map.get()))
        qWarning("map window not exposed");
    return map;
}

// The geographic centre of a tile.
GeoPoint tileCenter(const TileId &t)
{
    // Half a tile is added to the column and row, and the world pixel is turned back into degrees
    // at the tile's own zoom. A map centred here with a side of 768 shows the tile in the middle
    // and one full tile on each side.
    return mercator::unproject(QPointF((t.x + 0.5) * 256, (t.y + 0.5) * 256), t.z);
}

// Compares red, green and blue one by one and leaves alpha out. The tolerance absorbs rounding
// from scaling and blending, so callers pass a larger one where more of that happens.
bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString hex(QColor c)
{
    return c.name(QColor::HexArgb);
}

// Distances are compared in whole tile steps: squared distance of the
// tile's grid position from the centre tile.
int ring(const TileId &t, const TileId &middle)
{
    // Taking no root keeps the order of distances and stays in whole numbers: a side neighbour
    // gives 1, a corner neighbour 2, a tile two columns away 4.
    return (t.x - middle.x) * (t.x - middle.x) + (t.y - middle.y) * (t.y - middle.y);
}

// Spins until the map has no tile on the wire or waiting.
bool settle(const TileMapView &map, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (map.pendingTileCount() > 0 && !deadline.hasExpired())
        QTest::qWait(5);
    // A further 20 ms of events lets late work run before the count is read once more. Work that
    // began in that time makes the result false.
    QTest::qWait(20);
    return map.pendingTileCount() == 0;
}

// A port where nothing listens.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port. The number has to be read before
    // close(), because a closed server reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the test of the same name, which then runs once for each row, with cleanup() after every row.
class TileMapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void projection_data();
    void projection();
    void tileLevel_data();
    void tileLevel();
    void cameraView_data();
    void cameraView();
    void fit_data();
    void fit();
    void moveAndFitReport();

    void gestures_data();
    void gestures();
    void markerClicks();
    void dragOverlay();

    void tilesNearestCentreFirst();
    void tilesLeavingViewAreCancelled();
    void otherLevelsKeptUntilCovered_data();
    void otherLevelsKeptUntilCovered();
    void secondView_data();
    void secondView();
    void tilesOverVerifiedTls_data();
    void tilesOverVerifiedTls();
    void markersWithoutTiles_data();
    void markersWithoutTiles();
    void hostileTiles_data();
    void hostileTiles();
    void grabs_data();
    void grabs();
};

// Runs once, before the first test, and sets the shared state that the later pixel checks start
// from.
void TileMapTest::initTestCase()
{
    // The disk cache goes to a test folder, emptied for every run.
    QStandardPaths::setTestModeEnabled(true);
    // Test mode comes first because it changes only the paths QStandardPaths gives out afterwards.
    // Without the clearing, tiles kept by an earlier run could answer requests that the tests
    // expect to count at the server.
    tilemap::diskCache()->clear();
    // The background checks read vc().fill at the moment of comparing, so the mode has to be
    // settled before a map is drawn.
    ThemeController::instance().setMode(ThemeMode::light, false);
}

// Runs after each data row, also after a failed one, so the address of a server that has gone away
// does not carry over to the next row.
void TileMapTest::cleanup()
{
    tilemap::setTileSourceForTesting({}, {});
}

// ---- math -------------------------------------------------------------------

void TileMapTest::projection_data()
{
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QPointF>("world"); // exact world pixel, or (0, 0) to check the tile
    QTest::addColumn<QPoint>("tile");
    QTest::newRow("null island") << 0.0 << 0.0 << 0 << QPointF(128, 128) << QPoint();
    // The world is a square of 256 pixels at zoom 0, and the limiting latitude is where Mercator
    // reaches its upper edge. The 1e-12 is zero within the tolerance used, yet keeps the point
    // from counting as null.
    QTest::newRow("top-left corner") << mercator::kMaxLatitude << -180.0 << 0 << QPointF(1e-12, 1e-12)
                                     << QPoint();
    // At zoom 1 the world is 512 pixels wide, so the far corner lands on 512, 512.
    QTest::newRow("bottom-right corner") << -mercator::kMaxLatitude << 180.0 << 1 << QPointF(512, 512)
                                         << QPoint();
    // Longitude 0 is the middle of a 1024-pixel world, and 89.9 degrees gives the same top edge as
    // the limit. This row cannot come back to its own latitude, so projection() leaves out the
    // return trip.
    QTest::newRow("beyond the limit: held to the top") << 89.9 << 0.0 << 2 << QPointF(512, 1e-12) << QPoint();
    // Tile numbers as every slippy-map server numbers them.
    QTest::newRow("Montreal z10") << 45.5017 << -73.5673 << 10 << QPointF() << QPoint(302, 366);
    // The column follows from the longitude: (-0.1278 + 180) / 360 * 4096 is about 2046.5, so tile
    // 2046.
    QTest::newRow("London z12") << 51.5074 << -0.1278 << 12 << QPointF() << QPoint(2046, 1362);
    QTest::newRow("Sydney z8") << -33.8688 << 151.2093 << 8 << QPointF() << QPoint(235, 153);
}

// A row gives either an exact world pixel or a tile number. The tile is compared when the pixel is
// null and the tile is not; all other rows are held to the pixel within 1e-6.
void TileMapTest::projection()
{
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(int, zoom);
    QFETCH(QPointF, world);
    QFETCH(QPoint, tile);
    const QPointF p = mercator::project({lat, lon}, zoom);
    if (!world.isNull() || tile.isNull())
        QVERIFY2(qAbs(p.x() - world.x()) < 1e-6 && qAbs(p.y() - world.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
    else
        QCOMPARE(QPoint(int(p.x() / 256), int(p.y() / 256)), tile);
    // Latitudes inside the limit have to survive the trip to pixels and back. One beyond it was
    // held to the edge, and the original value is lost.
    if (qAbs(lat) <= mercator::kMaxLatitude) {
        const GeoPoint back = mercator::unproject(p, zoom);
        QVERIFY(qAbs(back.lat - lat) < 1e-9 && qAbs(back.lon - lon) < 1e-9);
    }
}

// The expected size is the side at which a tile of the chosen level is drawn, in logical pixels.
// It makes up for the gap between the wanted zoom and the whole-numbered level.
void TileMapTest::tileLevel_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("tileSize");
    QTest::newRow("zoom 4") << 4.0 << 1.0 << 4 << 256.0;
    // Level 4 is stretched by 2^0.4 to about 338 pixels. The next row goes the other way: level 5
    // is shrunk by 2^-0.4 to about 194.
    QTest::newRow("zoom 4.4 rounds down") << 4.4 << 1.0 << 4 << 256 * std::exp2(0.4);
    QTest::newRow("zoom 4.6 rounds up") << 4.6 << 1.0 << 5 << 256 * std::exp2(-0.4);
    QTest::newRow("zoom 19") << 19.0 << 1.0 << 19 << 256.0;
    // At ratio 2 a 128-pixel square covers 256 device pixels, so a tile one level deeper is shown
    // at its native sharpness. The row at ratio 1.25 makes the same step up.
    QTest::newRow("dense: next level at 128") << 4.0 << 2.0 << 5 << 128.0;
    QTest::newRow("dense at ratio 1.25") << 7.0 << 1.25 << 8 << 128.0;
    QTest::newRow("dense zoom 0") << 0.0 << 2.0 << 1 << 128.0;
    QTest::newRow("dense zoom 18") << 18.0 << 2.0 << 19 << 128.0;
    // Level 19 is the deepest used, so a dense screen at zoom 19 has no finer level to turn to and
    // draws the same tiles at 256.
    QTest::newRow("dense: native up to 18 only") << 19.0 << 2.0 << 19 << 256.0;
}

void TileMapTest::tileLevel()
{
    QFETCH(double, zoom);
    QFETCH(double, dpr);
    QFETCH(int, level);
    QFETCH(double, tileSize);
    const TileLevel l = tileLevelFor(zoom, dpr);
    QCOMPARE(l.z, level);
    QVERIFY(qAbs(l.tileSize - tileSize) < 1e-9);
}

void TileMapTest::cameraView_data()
{
    QTest::addColumn<GeoPoint>("center");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<GeoBounds>("bounds");
    const double top = mercator::kMaxLatitude;
    // The world is 512 pixels wide at zoom 1, so a view of that size shows exactly all of it.
    QTest::newRow("the world at zoom 1") << GeoPoint{0, 0} << 1.0 << QSizeF(512, 512)
                                         << GeoBounds{top, -top, 180, -180};
    // At zoom 2 the world is 1024 pixels wide, so 256 pixels span 90 degrees of longitude, 45 to
    // each side. Latitude is not linear: 128 pixels from the equator is a Mercator height of pi/4,
    // which gives 40.98 degrees.
    QTest::newRow("a quarter turn at zoom 2") << GeoPoint{0, 0} << 2.0 << QSizeF(256, 256)
                                              << GeoBounds{40.979898069620, -40.979898069620, 45, -45};
    // Wider than the world: longitudes held to the antimeridian.
    QTest::newRow("wider than the world") << GeoPoint{0, 0} << 0.0 << QSizeF(1024, 256)
                                          << GeoBounds{top, -top, 180, -180};
    // The world is 2048 pixels wide at zoom 3. The view's 512 pixels span 90 degrees around
    // longitude 90, and its height takes in the world from top to bottom.
    QTest::newRow("off centre") << GeoPoint{0, 90} << 3.0 << QSizeF(512, 2048)
                                << GeoBounds{top, -top, 135, 45};
}

// Checks the camera as a plain value first, with no widget involved, and then that a shown widget
// of the same centre, zoom and size gives the same answers.
void TileMapTest::cameraView()
{
    QFETCH(GeoPoint, center);
    QFETCH(double, zoom);
    QFETCH(QSizeF, size);
    QFETCH(GeoBounds, bounds);
    const MapCamera cam{center, zoom, size};
    const GeoBounds b = cam.visibleBounds();
    const double eps = 1e-6;
    QVERIFY2(qAbs(b.north - bounds.north) < eps && qAbs(b.south - bounds.south) < eps &&
                 qAbs(b.east - bounds.east) < eps && qAbs(b.west - bounds.west) < eps,
             qPrintable(QStringLiteral("N %1 S %2 E %3 W %4").arg(b.north).arg(b.south).arg(b.east).arg(b.west)));
    // The middle of the view is the centre; points inside the world go and
    // come back.
    const GeoPoint mid = cam.toGeo(QPointF(size.width() / 2, size.height() / 2));
    QVERIFY(qAbs(mid.lat - center.lat) < 1e-9 && qAbs(mid.lon - center.lon) < 1e-9);
    for (const QPointF p : {QPointF(10, 20), QPointF(size.width() / 3, size.height() - 5)}) {
        const QPointF back = cam.toScreen(cam.toGeo(p));
        // The trip back is required only when the view ends before the antimeridian on both sides.
        // In a wider view a pixel can lie outside the world, where there is no place to return to.
        if (b.west > -180 && b.east < 180)
            QVERIFY2((back - p).manhattanLength() < 1e-6, qPrintable(QString::number(back.x())));
    }

    // The widget gives the same camera.
    auto map = showMap(size.toSize(), center, zoom);
    QCOMPARE(map->visibleBounds(), b);
    QCOMPARE(map->pointToLatLng(QPointF(7, 9)), cam.toGeo(QPointF(7, 9)));
}

void TileMapTest::fit_data()
{
    QTest::addColumn<QList<GeoPoint>>("points");
    QTest::addColumn<double>("margin");
    QTest::addColumn<double>("zoom"); // expected when held to a limit; -1: fitted
    QTest::newRow("Montreal to Toronto, 48")
        << QList<GeoPoint>{{45.5017, -73.5673}, {43.6532, -79.3832}, {44.2, -76.5}} << 48.0 << -1.0;
    QTest::newRow("tall: Oslo to Rome, 20") << QList<GeoPoint>{{59.91, 10.75}, {41.90, 12.50}} << 20.0 << -1.0;
    QTest::newRow("one position: maximum zoom") << QList<GeoPoint>{{45.5, -73.5}, {45.5, -73.5}} << 48.0 << 19.0;
    QTest::newRow("a few metres: held to 19") << QList<GeoPoint>{{45.5, -73.5}, {45.50001, -73.50001}} << 48.0
                                              << 19.0;
    // After the margins 704 by 504 pixels are left. The box is nearly square on the map, so the
    // height decides, and the zoom comes out just under 1.
    QTest::newRow("the whole world") << QList<GeoPoint>{{85, -180}, {-85, 180}} << 48.0 << -1.0;
}

// Covers two kinds of result: a zoom held at the maximum, where the centre is checked, and a free
// fit, where the projected points have to fill the space between the margins.
void TileMapTest::fit()
{
    QFETCH(QList<GeoPoint>, points);
    QFETCH(double, margin);
    QFETCH(double, zoom);
    const QSize size(800, 600);
    // Fitted before the view has a size: it waits for it.
    auto map = std::make_unique<TileMapView>(GeoPoint{10, 10}, 3);
    QSignalSpy reports(map.get(), &TileMapView::cameraChanged);
    map->fitPoints(points, margin);
    // A fit without a view size has no zoom to report yet. The single report has to come once the
    // widget is sized and shown, not one for the request and another for the resize.
    QCOMPARE(reports.size(), 0);
    map->resize(size);
    map->show();
    QVERIFY(QTest::qWaitForWindowExposed(map.get()));
    QCOMPARE(reports.size(), 1);
    const MapCamera cam = map->camera();
    QCOMPARE(qvariant_cast<MapCamera>(reports.first().first()), cam);

    if (zoom >= 0) {
        QCOMPARE(cam.zoom, zoom);
        if (zoom == 19) {
            // Held at 19, the box no longer reaches the margins, so its centre is what is left to
            // check.
            const GeoPoint c = GeoBounds::around(points, [](GeoPoint p) { return p; }).center();
            QVERIFY(qAbs(cam.center.lat - c.lat) < 1e-9 && qAbs(cam.center.lon - c.lon) < 1e-9);
        }
        return;
    }
    // Every point inside the margins, and the box touching them on one axis.
    double left = 1e9, right = -1e9, topY = 1e9, bottom = -1e9;
    for (const GeoPoint &p : points) {
        const QPointF s = cam.toScreen(p);
        left = std::min(left, s.x());
        right = std::max(right, s.x());
        topY = std::min(topY, s.y());
        bottom = std::max(bottom, s.y());
    }
    const double eps = 1e-6;
    QVERIFY(left >= margin - eps && right <= size.width() - margin + eps);
    QVERIFY(topY >= margin - eps && bottom <= size.height() - margin + eps);
    // A fit is tight when the box meets both margins of one axis. The other axis may have room to
    // spare, because one zoom serves both; without this check a far too small zoom would pass as
    // well.
    const bool touchesX = qAbs(left - margin) < 1e-6 && qAbs(right - (size.width() - margin)) < eps;
    const bool touchesY = qAbs(topY - margin) < 1e-6 && qAbs(bottom - (size.height() - margin)) < eps;
    QVERIFY2(touchesX || touchesY, qPrintable(QStringLiteral("%1 %2 %3 %4").arg(left).arg(right).arg(topY).arg(bottom)));
}

// Keeps a running count of camera reports through the whole test. A call added or moved here
// shifts every count after it.
void TileMapTest::moveAndFitReport()
{
    auto map = showMap({400, 300}, {45.5017, -73.5673}, 4);
    QSignalSpy reports(map.get(), &TileMapView::cameraChanged);
    // The map already stands at this place and zoom, so neither call changes anything, and both
    // still have to report.
    map->moveTo({45.5017, -73.5673}, 4);
    map->moveTo({45.5017, -73.5673}, 4); // the same place reports again
    QCOMPARE(reports.size(), 2);
    map->moveTo({10, 20}, 25);
    QCOMPARE(map->camera().zoom, 19.0); // never above 19
    map->moveTo({10, 20}, -3);
    QCOMPARE(map->camera().zoom, 0.0);
    // A centre or zoom that is not finite is dropped whole: the count stays at 4 and the centre
    // stays where the last valid move left it.
    map->moveTo({qQNaN(), 20}, 5); // ignored
    map->moveTo({10, 20}, qInf());
    QCOMPARE(reports.size(), 4);
    QCOMPARE(map->camera().center, (GeoPoint{10, 20}));

    // Fits and moves stay inside the zoom range.
    map->setZoomRange(3, 12);
    QCOMPARE(map->camera().zoom, 3.0); // was 0: moved up, and reported
    QCOMPARE(reports.size(), 5);
    // The box would need a zoom close to 0 to fit into 300 pixels of height, so the lower end of
    // the range wins. The single point below would go to the maximum and stops at 12 instead.
    map->fitPoints({{85, -180}, {-85, 180}}, 20);
    QCOMPARE(map->camera().zoom, 3.0);
    map->fitPoints({{45.5, -73.5}}, 20);
    QCOMPARE(map->camera().zoom, 12.0);
    QCOMPARE(map->camera().center, (GeoPoint{45.5, -73.5}));
    map->moveTo({10, 20}, 4);
    // The two fits and this move add one report each to the five before, even where the zoom was
    // held.
    QCOMPARE(reports.size(), 8);

    // A resize keeps centre and zoom and reports the new view separately.
    QSignalSpy resized(map.get(), &TileMapView::viewResized);
    map->resize(600, 300);
    QTRY_COMPARE(resized.size(), 1);
    QCOMPARE(reports.size(), 8);
    QCOMPARE(qvariant_cast<MapCamera>(resized.first().first()).size, QSizeF(600, 300));
}

// ---- gestures ---------------------------------------------------------------

void TileMapTest::gestures_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("enabled");
    for (const char *g : {"drag", "wheel", "double-click"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, on").arg(g))) << QString::fromLatin1(g) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, off").arg(g))) << QString::fromLatin1(g) << false;
    }
}

// Runs each gesture with gestures on and off. The common rule is that the place under the pointer
// is noted before the gesture and looked up again with the camera after it.
void TileMapTest::gestures()
{
    QFETCH(QString, gesture);
    QFETCH(bool, enabled);
    // With a refused port no tile arrives, and the camera is all that matters here.
    tilemap::setTileSourceForTesting(QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(closedPort()),
                                     kAgent.toByteArray());
    auto map = showMap({600, 400}, {45.5017, -73.5673}, 6);
    map->setGesturesEnabled(enabled);
    QWindow *window = map->windowHandle();
    const MapCamera before = map->camera();
    QSignalSpy reports(map.get(), &TileMapView::cameraChanged);
    const QPoint from(200, 150), to(320, 260);
    const GeoPoint grabbed = before.toGeo(from);

    if (gesture == u"drag") {
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(window, from + (to - from) * i / 4);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    } else if (gesture == u"wheel") {
        // Qt counts 120 units for one notch of a common wheel, so 240 is two notches. The expected
        // change from zoom 6 to 7 makes each notch half a level.
        QWheelEvent wheel(QPointF(from), QPointF(map->mapToGlobal(from)), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(map.get(), &wheel);
    } else {
        QTest::mouseDClick(window, Qt::LeftButton, {}, from);
    }

    const MapCamera after = map->camera();
    if (!enabled) {
        QCOMPARE(after, before);
        QCOMPARE(reports.size(), 0);
        return;
    }
    QVERIFY(!reports.isEmpty());
    QCOMPARE(qvariant_cast<MapCamera>(reports.last().first()), after);
    // The place under the pointer stays under it.
    const QPoint where = gesture == u"drag" ? to : from;
    const QPointF now = after.toScreen(grabbed);
    QVERIFY2((now - QPointF(where)).manhattanLength() < 1e-6,
             qPrintable(QStringLiteral("%1, %2").arg(now.x()).arg(now.y())));
    const double expectedZoom = gesture == u"drag" ? 6 : gesture == u"wheel" ? 7 : 7;
    QCOMPARE(after.zoom, expectedZoom);
}

void TileMapTest::markerClicks()
{
    tilemap::setTileSourceForTesting(QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(closedPort()),
                                     kAgent.toByteArray());
    auto map = showMap({600, 400}, {45.5017, -73.5673}, 10);
    const MapCamera cam = map->camera();
    // The markers are chosen in screen pixels and turned into positions, so the clicks below can
    // be given in pixels. The second and third lie 10 pixels apart and overlap.
    const GeoPoint a = cam.toGeo({150, 200}), b = cam.toGeo({400, 200}), c = cam.toGeo({410, 205});
    map->setMarkers({MapMarker::pin(a, QColor(0x4A, 0xDE, 0x80), QStringLiteral("Freezer")),
                     MapMarker::bubble(b, 12, 40), MapMarker::pin(c, QColor(0xF8, 0x71, 0x71))});
    QSignalSpy clicks(map.get(), &TileMapView::markerClicked);
    QWindow *window = map->windowHandle();

    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(158, 195)); // inside the first pin
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(395, 195)); // the bubble alone
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(408, 203)); // the pin drawn over it
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(300, 50));  // nothing there
    QCOMPARE(clicks.size(), 3);
    // The signal carries the marker's index in the list given to setMarkers. Where two overlap the
    // later one wins, as it is also drawn on top.
    QCOMPARE(clicks[0].first().toInt(), 0);
    QCOMPARE(clicks[1].first().toInt(), 1);
    QCOMPARE(clicks[2].first().toInt(), 2);

    // Gestures off: markers still answer.
    map->setGesturesEnabled(false);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(150, 200));
    QCOMPARE(clicks.size(), 4);

    // A drag that starts on a marker pans and clicks nothing.
    map->setGesturesEnabled(true);
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(150, 200));
    QTest::mouseMove(window, QPoint(180, 220));
    QTest::mouseMove(window, QPoint(220, 240));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(220, 240));
    QCOMPARE(clicks.size(), 4);
    QVERIFY(map->camera().center != cam.center);
    // The marker moved with the map by the same 70 and 40 pixels as the pointer, so it is found
    // again under the point of release.
    QCOMPARE(map->markerAt(QPointF(220, 240)), 0);
}

// While the overlay is shown it takes the mouse in place of the map: drags become its own signals
// in widget pixels, and the camera has to stay still.
void TileMapTest::dragOverlay()
{
    tilemap::setTileSourceForTesting(QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(closedPort()),
                                     kAgent.toByteArray());
    auto map = showMap({600, 400}, {45.5017, -73.5673}, 8);
    auto *button = new QPushButton(QStringLiteral("+"), map.get()); // added later: above the overlay
    button->setGeometry(540, 340, 38, 38);
    button->show();
    QSignalSpy buttonClicks(button, &QPushButton::clicked);
    MapDragOverlay *overlay = map->dragOverlay();
    QVERIFY(!overlay->isVisible());

    QSignalSpy started(overlay, &MapDragOverlay::dragStarted);
    QSignalSpy moved(overlay, &MapDragOverlay::dragMoved);
    QSignalSpy ended(overlay, &MapDragOverlay::dragEnded);
    QSignalSpy cancelled(overlay, &MapDragOverlay::dragCancelled);
    QSignalSpy reports(map.get(), &TileMapView::cameraChanged);
    overlay->show();
    map->setGesturesEnabled(false);
    QCOMPARE(overlay->geometry(), map->rect());
    QCOMPARE(overlay->cursor().shape(), Qt::CrossCursor);
    const MapCamera before = map->camera();

    QWindow *window = map->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, 80));
    QTest::mouseMove(window, QPoint(200, 150));
    QTest::mouseMove(window, QPoint(300, 220));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 220));
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().first().toPointF(), QPointF(100, 80));
    QVERIFY(moved.size() >= 2);
    QCOMPARE(moved.last().first().toPointF(), QPointF(300, 220));
    QCOMPARE(ended.size(), 1);
    // Neither the camera nor the report count may change, otherwise the area being dragged out
    // would slide along with the map.
    QCOMPARE(map->camera(), before);
    QCOMPARE(reports.size(), 0);

    // The buttons above still work while the overlay is shown.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(559, 359));
    QCOMPARE(buttonClicks.size(), 1);
    QCOMPARE(started.size(), 1);

    // Hidden in the middle of a drag: broken off, not ended.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, 80));
    overlay->hide();
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(ended.size(), 1);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(100, 80));
}

// ---- tiles ------------------------------------------------------------------

void TileMapTest::tilesNearestCentreFirst()
{
    TileServer server;
    // Answers are held back until released, which freezes the loader with its first requests on
    // the wire and makes the limit and the order visible.
    server.holding = true;
    tilemap::setTileSourceForTesting(server.urlTemplate(), kAgent.toByteArray());
    // 5 x 5 tiles of zoom 3, centred on the middle of tile 3/3/3.
    const TileId middle{3, 3, 3};
    auto map = showMap({1280, 1280}, tileCenter(middle), 3);

    // Six on the wire at once: the centre, its four sides, one corner.
    QVERIFY(server.waitForHits(6));
    // Waiting for six proves there are at least six. The extra 50 ms gives a seventh time to show
    // up before the count is compared.
    QTest::qWait(50);
    QCOMPARE(server.hits().size(), 6);
    QList<int> rings;
    for (const TileId &t : server.hitTiles())
        rings << ring(t, middle);
    // Requests sent together may arrive in any order, so the distances are sorted before they are
    // compared.
    std::sort(rings.begin(), rings.end());
    QCOMPARE(rings, (QList<int>{0, 1, 1, 1, 1, 2}));
    // Then one more for every answer, never nearer than one already asked.
    for (qsizetype n = 7; n <= 25; ++n) {
        QVERIFY(server.releaseNext());
        QVERIFY2(server.waitForHits(n), qPrintable(QString::number(n)));
        QVERIFY(ring(server.hitTiles().last(), middle) >= ring(server.hitTiles()[n - 2], middle) ||
                n == 7);
    }
    server.releaseAll();
    QVERIFY(settle(*map));
    QTest::qWait(50);
    // Exactly 25 requests with 25 different tiles, checked below, means none was left out and none
    // asked for twice.
    QCOMPARE(server.hits().size(), 25);

    QSet<TileId> distinct;
    for (const TileServer::Hit &h : server.hits()) {
        distinct.insert(h.tile);
        QCOMPARE(h.userAgent, kAgent.toByteArray());
        QCOMPARE(h.path, QStringLiteral("/tiles/%1/%2/%3.png").arg(h.tile.z).arg(h.tile.x).arg(h.tile.y).toUtf8());
        QVERIFY(qAbs(h.tile.x - 3) <= 2 && qAbs(h.tile.y - 3) <= 2 && h.tile.z == 3);
    }
    QCOMPARE(distinct.size(), 25);

    // Every tile drawn where it belongs.
    const QImage shot = map->grab().toImage();
    for (const TileId &t : std::as_const(distinct)) {
        // The colour is read a quarter of the way into the tile, clear of its border and of the
        // label in its middle.
        const QPoint at = map->latLngToPoint(mercator::unproject(QPointF((t.x + 0.25) * 256, (t.y + 0.25) * 256), 3))
                              .toPoint();
        QVERIFY2(near(shot.pixelColor(at), TileServer::colorOf(t), 2),
                 qPrintable(QStringLiteral("%1/%2: %3").arg(t.x).arg(t.y).arg(hex(shot.pixelColor(at)))));
    }
}

void TileMapTest::tilesLeavingViewAreCancelled()
{
    TileServer server;
    server.holding = true;
    tilemap::setTileSourceForTesting(server.urlTemplate(), kAgent.toByteArray());
    auto map = showMap({1280, 1280}, tileCenter({3, 3, 3}), 3);
    QVERIFY(server.waitForHits(6));
    // The count covers both kinds of pending tile: six on the wire and 19 waiting.
    QCOMPARE(map->pendingTileCount(), 25);

    // Somewhere else entirely: the six on the wire are hung up, the 19
    // waiting never asked for, and the new view's tiles come instead.
    map->moveTo(tileCenter({7, 100, 40}), 7);
    // The server learns of a hang-up only when the event loop runs, so the check is repeated until
    // all six are seen.
    QTRY_COMPARE(server.cancelled().size(), 6);
    QVERIFY(server.waitForHits(12));
    // Holding ends before the release, so requests arriving afterwards are answered at once. In
    // the other order, one coming in between would stay held and settle() would run out of time.
    server.holding = false;
    server.releaseAll();
    QVERIFY(settle(*map));
    qsizetype old = 0;
    for (const TileId &t : server.hitTiles()) {
        if (t.z == 3)
            ++old;
        else
            QVERIFY(t.z == 7 && qAbs(t.x - 100) <= 2 && qAbs(t.y - 40) <= 2);
    }
    QCOMPARE(old, 6);
    QCOMPARE(server.hits().size(), 6 + 25);
    const QList<TileId> asked = server.hitTiles();
    // Compared as sets, because connections may close in another order than the requests came. The
    // first six asked are the old view's, so no tile of the new view was hung up by mistake.
    QCOMPARE(QSet<TileId>(server.cancelled().begin(), server.cancelled().end()),
             QSet<TileId>(asked.begin(), asked.begin() + 6));
}

void TileMapTest::otherLevelsKeptUntilCovered_data()
{
    QTest::addColumn<int>("fromZoom");
    QTest::addColumn<int>("toZoom");
    QTest::newRow("zoom in: the coarser tiles scaled up") << 3 << 4;
    QTest::newRow("zoom out: the finer tiles scaled down") << 5 << 4;
}

// Loads one level in full, changes the zoom while the server holds its answers, and checks a grid
// of pixels against the old level's colours. Then the answers are let go and the new level has to
// take over.
void TileMapTest::otherLevelsKeptUntilCovered()
{
    QFETCH(int, fromZoom);
    QFETCH(int, toZoom);
    TileServer server;
    tilemap::setTileSourceForTesting(server.urlTemplate(), kAgent.toByteArray());
    const GeoPoint center = tileCenter({4, 7, 6});
    auto map = showMap({768, 768}, center, fromZoom);
    QVERIFY(server.waitForHits(9));
    QVERIFY(settle(*map));
    const MapCamera before = map->camera();

    // The new level's tiles are held back: until they come, the old ones
    // show, scaled, wherever they reach.
    server.holding = true;
    map->moveTo(center, toZoom);
    QVERIFY(server.waitForHits(9 + 6));
    const MapCamera now = map->camera();
    const QImage shot = map->grab().toImage();
    int probes = 0;
    // A step of 37 does not divide 256, so the probes fall at differing places within the tiles
    // instead of repeating the same few.
    for (int y = 20; y < 768; y += 37) {
        for (int x = 20; x < 768; x += 37) {
            const GeoPoint g = now.toGeo(QPointF(x, y));
            // Zooming in, the whole new view lies inside the old one. Zooming out by one level,
            // the old view fills just the middle 384 pixels, and probes outside it have no old
            // tile to compare with.
            const QPointF old = before.toScreen(g);
            if (old.x() < 0 || old.y() < 0 || old.x() >= 768 || old.y() >= 768)
                continue; // the old view did not reach here
            // Away from the old tile's border and its label.
            const QPointF w = mercator::project(g, fromZoom) / 256;
            // The fractions tell how far into the old tile the probe lies, from 0 to 1 on both
            // axes. Bands near the edges and around the middle are skipped.
            const double fx = w.x() - std::floor(w.x()), fy = w.y() - std::floor(w.y());
            auto clear = [](double f) { return (f > 0.1 && f < 0.35) || (f > 0.65 && f < 0.9); };
            if (!clear(fx) || !clear(fy))
                continue;
            const TileId was{fromZoom, int(std::floor(w.x())), int(std::floor(w.y()))};
            QVERIFY2(near(shot.pixelColor(x, y), TileServer::colorOf(was), 3),
                     qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(hex(shot.pixelColor(x, y)))));
            ++probes;
        }
    }
    // Guards against passing for nothing: if the filters above dropped nearly every point, the
    // loop would have checked too little.
    QVERIFY(probes > 20);

    // Covered: the new level shows.
    server.holding = false;
    server.releaseAll();
    QVERIFY(settle(*map));
    const QPoint probe = now.toScreen(mercator::unproject(QPointF(7.25 * 256, 6.25 * 256), 4)).toPoint();
    QVERIFY(near(map->grab().toImage().pixelColor(probe), TileServer::colorOf({4, 7, 6}), 2));
}

void TileMapTest::secondView_data()
{
    QTest::addColumn<QByteArray>("cacheControl");
    QTest::addColumn<int>("secondRequests");
    QTest::newRow("fresh for a day: from the cache") << QByteArray("max-age=86400") << 0;
    QTest::newRow("no-store: asked again") << QByteArray("no-store") << 9;
}

// Opens the same view twice and counts the requests. The two rows differ only in the Cache-Control
// header the server sends, so that header alone decides between 9 and 18.
void TileMapTest::secondView()
{
    QFETCH(QByteArray, cacheControl);
    QFETCH(int, secondRequests);
    TileServer server;
    server.cacheControl = cacheControl;
    tilemap::setTileSourceForTesting(server.urlTemplate(), kAgent.toByteArray());
    const TileId middle{5, 9, 11};
    {
        auto first = showMap({768, 768}, tileCenter(middle), 5);
        QVERIFY(server.waitForHits(9));
        QVERIFY(settle(*first));
    }
    QCOMPARE(server.hits().size(), 9);

    auto second = showMap({768, 768}, tileCenter(middle), 5);
    const QPoint probe = second->latLngToPoint(
        mercator::unproject(QPointF((middle.x + 0.25) * 256, (middle.y + 0.25) * 256), 5)).toPoint();
    // Tiles arrive later even from the disk cache, so the grab is repeated until the colour
    // appears or the time is up.
    QTRY_VERIFY(near(second->grab().toImage().pixelColor(probe), TileServer::colorOf(middle), 2));
    QVERIFY(settle(*second));
    QTest::qWait(50);
    QCOMPARE(server.hits().size(), 9 + secondRequests);
}

void TileMapTest::tilesOverVerifiedTls_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("certificate trusted: tiles shown") << true;
    QTest::newRow("certificate not trusted: refused") << false;
}

// Makes a fresh self-signed certificate and serves tiles over TLS with it, once with the
// certificate added to the trusted ones and once without.
void TileMapTest::tilesOverVerifiedTls()
{
    QFETCH(bool, trusted);
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        QSKIP("openssl is needed to make a test certificate");
    QTemporaryDir dir;
    QProcess make;
    // The address is put into subjectAltName because the certificate has to match the host in the
    // URL, which is an IP address here. With -nodes the key is written unencrypted, so QSslKey can
    // read it without a passphrase.
    make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                         QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                         QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                         QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem"))});
    QVERIFY(make.waitForFinished(30'000) && make.exitCode() == 0);
    QFile certFile(dir.filePath(QStringLiteral("cert.pem"))), keyFile(dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate cert(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    QVERIFY(!cert.isNull() && !key.isNull());

    // The default configuration belongs to the whole process, so the original is kept to be put
    // back after the tiles have loaded.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    if (trusted) {
        QSslConfiguration config = original;
        // Added to the authorities already there, not put in their place, and set as default
        // before the map sends its first request.
        config.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(config);
    }
    TileServer server(cert, key);
    tilemap::setTileSourceForTesting(server.urlTemplate(), kAgent.toByteArray());
    const TileId middle{5, 9, 11};
    auto map = showMap({768, 768}, tileCenter(middle), 5);
    QVERIFY(settle(*map, 10'000));
    // Restored ahead of the comparisons below, since a failing one returns from the function at
    // once.
    QSslConfiguration::setDefaultConfiguration(original);

    const QPoint probe = map->latLngToPoint(
        mercator::unproject(QPointF((middle.x + 0.25) * 256, (middle.y + 0.25) * 256), 5)).toPoint();
    const QColor seen = map->grab().toImage().pixelColor(probe);
    if (trusted) {
        QCOMPARE(server.hits().size(), 9);
        QVERIFY2(near(seen, TileServer::colorOf(middle), 2), qPrintable(hex(seen)));
    } else {
        // The handshake fails: no request is ever made, the map stays plain.
        QCOMPARE(server.hits().size(), 0);
        QVERIFY2(near(seen, vc().fill, 1), qPrintable(hex(seen)));
    }
}

void TileMapTest::markersWithoutTiles_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("no tile server reachable") << false;
    QTest::newRow("tiles that are no pictures") << true;
}

void TileMapTest::markersWithoutTiles()
{
    QFETCH(bool, serverUp);
    TileServer server;
    const TileId good{6, 20, 22};
    // The body for all tiles but one begins with the PNG signature and then breaks off into
    // rubbish, so it passes for a picture until it is decoded. The single good tile shows that one
    // bad neighbour does not spoil the rest.
    server.bodyFor = [good](const TileId &t) -> std::optional<QByteArray> {
        return t == good ? TileServer::picture(t) : QByteArray("\x89PNG\r\n\x1a\n garbage");
    };
    const QString source = serverUp ? server.urlTemplate()
                                    : QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png").arg(closedPort());
    tilemap::setTileSourceForTesting(source, kAgent.toByteArray());

    auto map = showMap({768, 768}, tileCenter(good), 6);
    const MapCamera cam = map->camera();
    const QColor pinColor(0x4A, 0xDE, 0x80);
    map->setMarkers({MapMarker::pin(cam.toGeo({100, 100}), pinColor, QStringLiteral("A")),
                     MapMarker::bubble(cam.toGeo({600, 120}), 42, 40)});
    if (serverUp)
        QVERIFY(server.waitForHits(9));
    QVERIFY(settle(*map));

    const QImage shot = map->grab().toImage();
    const QColor fill = vc().fill;
    // The pin and the bubble on the plain background.
    QVERIFY2(near(shot.pixelColor(100, 110), pinColor, 2), qPrintable(hex(shot.pixelColor(100, 110))));
    const QColor bubble = shot.pixelColor(600, 133);
    const QColor accent = QColor::fromRgba(brand::accent);
    // The first half allows a wide tolerance around the accent colour. The second makes sure that
    // this tolerance does not also let the bare background through.
    QVERIFY2(near(bubble, accent, 30) && !near(bubble, fill, 30), qPrintable(hex(bubble)));
    QVERIFY2(near(shot.pixelColor(300, 600), fill, 1), qPrintable(hex(shot.pixelColor(300, 600))));
    // The one good tile still shows.
    const QPoint probe = map->latLngToPoint(
        mercator::unproject(QPointF((good.x + 0.25) * 256, (good.y + 0.25) * 256), 6)).toPoint();
    // Expected to equal serverUp: with the port closed even the good tile has to be missing.
    QCOMPARE(near(shot.pixelColor(probe), TileServer::colorOf(good), 2), serverUp);
    // Failed tiles are not asked for again on every move.
    const qsizetype asked = server.hits().size();
    map->moveTo(cam.center, 6);
    map->moveTo(cam.center, 6);
    // With the port closed the server's count is zero in any case, so there it is the pending
    // count that shows nothing was queued again.
    QCOMPARE(map->pendingTileCount(), 0);
    QCOMPARE(server.hits().size(), asked);
}

// A tile server is not trusted with memory: a body past the ceiling (with
// or without a length) is given up as it arrives, a picture larger than
// 1024 a side is refused from its header; either leaves the tile empty.
void TileMapTest::hostileTiles_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("padding"); // bytes after the picture's end
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<bool>("drawn");
    const int mb = 1024 * 1024;
    // The largest side still accepted. The row of 1025 by 256 is over by one pixel on one side
    // only, so each side has to be checked, not the area.
    QTest::newRow("1024 x 1024") << QSize(1024, 1024) << 0 << true << true;
    QTest::newRow("4000 x 4000") << QSize(4000, 4000) << 0 << true << false;
    QTest::newRow("1025 x 256") << QSize(1025, 256) << 0 << true << false;
    // The 3 MB and 5 MB rows lie on either side of the ceiling. The same is tried without a
    // length, where the size shows only as the bytes come in.
    QTest::newRow("3 MB body") << QSize(256, 256) << 3 * mb << true << true;
    QTest::newRow("5 MB body") << QSize(256, 256) << 5 * mb << true << false;
    QTest::newRow("3 MB body without a length") << QSize(256, 256) << 3 * mb << false << true;
    QTest::newRow("16 MB body without a length") << QSize(256, 256) << 16 * mb << false << false;
}

void TileMapTest::hostileTiles()
{
    QFETCH(QSize, picture);
    QFETCH(int, padding);
    QFETCH(bool, withLength);
    QFETCH(bool, drawn);
    const TileId tile{6, 20, 22};
    QImage img(picture, QImage::Format_RGB32);
    // Filled with the colour the server would give this tile, so the check below works as in the
    // other tests whatever the picture's size.
    img.fill(TileServer::colorOf(tile));
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    // The picture stays valid however long the body gets, so a refusal can come only from the
    // number of bytes and not from a failed decode.
    body.append(QByteArray(padding, '\0')); // a decoder stops at the picture's end
    TileServer server;
    server.withoutLength = !withLength;
    server.bodyFor = [tile, body](const TileId &t) -> std::optional<QByteArray> {
        return t == tile ? std::optional(body) : std::nullopt;
    };
    tilemap::setTileSourceForTesting(server.urlTemplate(), kAgent.toByteArray());

    auto map = showMap({768, 768}, tileCenter(tile), 6);
    // The server serves big bodies from this thread: give it time.
    QVERIFY(server.waitForHits(9, 20000));
    QVERIFY(settle(*map, 20000));
    const QImage shot = map->grab().toImage();
    const QPoint probe = map->latLngToPoint(
        mercator::unproject(QPointF((tile.x + 0.25) * 256, (tile.y + 0.25) * 256), 6)).toPoint();
    // Comparing the match with the expected flag covers both outcomes in one line. For a refused
    // tile the next check adds that the background shows there, not some partial picture.
    QVERIFY2(near(shot.pixelColor(probe), TileServer::colorOf(tile), 2) == drawn, qPrintable(hex(shot.pixelColor(probe))));
    if (!drawn)
        QVERIFY2(near(shot.pixelColor(probe), vc().fill, 1), qPrintable(hex(shot.pixelColor(probe))));
}

void TileMapTest::grabs_data()
{
    QTest::addColumn<ThemeMode>("mode");
    QTest::addColumn<bool>("tiles");
    QTest::newRow("light") << ThemeMode::light << true;
    QTest::newRow("dark") << ThemeMode::dark << true;
    QTest::newRow("light, no tiles") << ThemeMode::light << false;
    QTest::newRow("dark, no tiles") << ThemeMode::dark << false;
}

// Draws a realistic tag map in both themes, with and without tiles, and saves a picture of each.
// It then checks the attribution corner and that a repeated frame matches the first.
void TileMapTest::grabs()
{
    QFETCH(ThemeMode, mode);
    QFETCH(bool, tiles);
    ThemeController::instance().setMode(mode, false);
    TileServer server;
    tilemap::setTileSourceForTesting(
        tiles ? server.urlTemplate() : QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(closedPort()),
        kAgent.toByteArray());

    // Tags around Montreal: a dense cluster, a scatter and a few alone,
    // clustered as the tag map does and drawn as its markers.
    QList<MapTag> tags;
    auto add = [&](double lat, double lon) {
        MapTag t;
        // The id is the tag's position in the list, taken before it is appended. The pin colours
        // below rely on it being a number.
        t.id = QString::number(tags.size());
        t.name = QStringLiteral("Tag %1").arg(tags.size());
        t.lat = lat;
        t.lon = lon;
        tags.append(t);
    };
    for (int i = 0; i < 140; ++i)
        add(45.50 + (i % 12) * 0.0008, -73.57 + (i / 12) * 0.0009);
    // Multiplying and taking the remainder scatters the tags without a random source, so every run
    // draws the same picture. For i = 2 the steps are 24 and 46, which gives 45.494 and -73.444.
    for (int i = 0; i < 60; ++i)
        add(45.35 + (i * 37 % 50) * 0.006, -73.95 + (i * 53 % 60) * 0.011);
    add(45.62, -73.30);
    add(45.40, -73.25);
    auto map = showMap({900, 560}, {45.50, -73.60}, 10);
    const MapCamera cam = map->camera();
    // The clustering radius is in kilometres and depends on zoom and latitude, so it is worked out
    // from the camera actually shown.
    const double r = clusterRadiusKm(cam.zoom, cam.center.lat);
    const QList<QColor> states{QColor(0x4A, 0xDE, 0x80), QColor(0xFB, 0x92, 0x3C), QColor(0xF8, 0x71, 0x71)};
    QList<MapMarker> markers;
    for (const Cluster &c : clusterByRadius(tags, r)) {
        const qsizetype n = c.members.size();
        // A lone tag becomes a pin whose colour follows from its id: tag 200 takes the third one,
        // as 200 % 3 is 2. Larger groups become bubbles in three sizes, with steps at 10 and 100
        // members.
        if (n == 1)
            markers << MapMarker::pin(c.center(), states[c.members.first().id.toInt() % 3], c.members.first().name);
        else
            markers << MapMarker::bubble(c.center(), int(n), n < 10 ? 34 : n < 100 ? 40 : 46);
    }
    map->setMarkers(markers);
    if (tiles)
        QVERIFY(server.waitForHits(12));
    QVERIFY(settle(*map));
    const QString name = QStringLiteral("tile_map_%1%2")
                             .arg(mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                  tiles ? QString() : QStringLiteral("_no_tiles"));
    grabToPng(map.get(), name);
    // Bottom-right: the attribution box, the surface colour over the map.
    const QImage shot = map->grab().toImage();
    const QPoint corner(map->width() - 2, map->height() - 2);
    // The view's origin plus the corner gives a world pixel, and whole division by 256 gives the
    // tile beneath. Here that is about 77926 and 94061, so tile 10/304/367.
    const TileId under{10, int(map->camera().origin().x() + corner.x()) / 256,
                       int(map->camera().origin().y() + corner.y()) / 256};
    const QColor below = tiles ? TileServer::colorOf(under) : vc().fill;
    const QColor s = vc().surface;
    // The box covers with 85 percent of the surface colour and lets 15 percent of what lies below
    // through, worked out per channel. Without tiles the part below is the plain background.
    const QColor expected = QColor::fromRgbF(0.85 * s.redF() + 0.15 * below.redF(),
                                             0.85 * s.greenF() + 0.15 * below.greenF(),
                                             0.85 * s.blueF() + 0.15 * below.blueF());
    QVERIFY2(near(shot.pixelColor(corner), expected, 3), qPrintable(hex(shot.pixelColor(corner))));
    // A still frame (markers drawn from the picture kept of them) looks as
    // the first frame of the same markers, drawn one by one.
    map->setMarkers(markers);
    const QImage first = map->grab().toImage();
    const QImage still = map->grab().toImage();
    QCOMPARE(still.size(), first.size());
    int worst = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = still.pixel(x, y);
            worst = std::max({worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
        }
    // The largest difference in any channel of any pixel decides. One step is allowed for rounding
    // when the kept picture is blended over the map.
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("a channel off by %1").arg(worst)));
    // The theme outlives this test's map, so the light mode set in initTestCase is put back.
    ThemeController::instance().setMode(ThemeMode::light, false);
}

// Starts a QApplication, which the widgets need, and runs the slots above. The moc file is
// included because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TileMapTest)
#include "tst_tile_map.moc"
