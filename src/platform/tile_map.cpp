/*
 * Draws a web-Mercator map with markers in a widget and turns mouse input into camera changes. A
 * new camera goes through setCamera(), which clamps and stores it, and cameraMoved() then requests
 * tiles, schedules a repaint and emits the signal. The loader hands finished images to
 * tileFinished(), which keeps them for a later paintEvent(). Painting advances _useClock first,
 * and the caches of tiles, scaled tiles and marker pictures compare their stamps with it to decide
 * what may be dropped. While the view is hidden it wants no tiles, and a fit waits in _pendingFit.
 */
#include "platform/tile_map.h"

#include "platform/tile_loader.h"
#include "platform/tile_source.h"
#include "theme/app_theme.h"
#include "widgets/icons.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// A tile that failed is not asked for again for this long.
constexpr qint64 kRetryAfterMs = 15'000;
// Zoom steps per wheel notch.
constexpr double kWheelZoomPerNotch = 0.5;

// Milliseconds on a monotonic clock shared by all views, started by the first call. The values in
// _failedAt are only comparable with this clock, and changes of the system time do not affect
// them.
qint64 failureClockMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// NaN passes through std::clamp unchanged, so positions from callers are tested with this before
// they reach setCamera().
bool finite(const GeoPoint &p)
{
    return std::isfinite(p.lat) && std::isfinite(p.lon);
}

// Room around a marker's circle for its glow or shadow.
int markerPad(const MapMarker &m)
{
    // A pin's pad grows with its size (6 for a pin of 30), a bubble's is fixed. The painters, the
    // picture size in markerPixmap() and the culling in paintMarkers() share this value; if they
    // differed, glows would be cut off or markers would vanish early at the view's edge.
    return m.kind == MapMarker::Kind::pin ? int(std::ceil(m.size * 0.2)) : 5;
}

void drawPin(QPainter &p, const MapMarker &m, const QPointF &c)
{
    const double r = m.size / 2;
    const double glow = markerPad(m);
    QRadialGradient g(c, r + glow);
    QColor halo = m.color;
    halo.setAlphaF(0.6);
    // The same colour at alpha 0, so the glow fades out in its own hue instead of shifting towards
    // another colour.
    QColor clear = m.color;
    clear.setAlphaF(0);
    g.setColorAt(0, halo);
    // The halo keeps full strength up to the circle's edge and fades outside it. For a size of 30
    // the stop is 15 / (15 + 6), about 0.71.
    g.setColorAt(r / (r + glow), halo);
    g.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r + glow, r + glow);
    p.setBrush(m.color);
    p.setPen(QPen(Qt::white, 2));
    // The 2 pixel pen straddles the outline, so a radius of r - 1 puts the rim's outer edge
    // exactly at r, the radius markerAt() tests.
    p.drawEllipse(c, r - 1, r - 1);
    const double icon = std::round(m.size * 0.5);
    ui::paintIcon(p, QRectF(c.x() - icon / 2, c.y() - icon / 2, icon, icon), QStringLiteral("memory"),
                  Qt::white, int(icon));
}

// The disc of a bubble: its shadow, the accent fill and the white rim.
void drawBubbleBody(QPainter &p, const MapMarker &m, const QPointF &c)
{
    const double r = m.size / 2;
    const double pad = markerPad(m);
    QRadialGradient g(c + QPointF(0, 2), r + pad);
    g.setColorAt(0, QColor(0, 0, 0, 90));
    g.setColorAt(r / (r + pad), QColor(0, 0, 0, 60));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The shadow sits 2 pixels low, so its radius is 2 smaller to stay inside the picture. A
    // bubble of 40 has r 20 and pad 5: the shadow reaches 2 + 23 = 25 below the centre, just the
    // half side of its picture.
    p.drawEllipse(c + QPointF(0, 2), r + pad - 2, r + pad - 2);
    QColor fill = QColor::fromRgba(brand::accent);
    fill.setAlphaF(0.88);
    p.setBrush(fill);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(c, r - 1, r - 1);
}

// The count over a bubble's disc, in bold white.
void drawBubbleCount(QPainter &p, const MapMarker &m, const QPointF &c)
{
    const double r = m.size / 2;
    const QString text = QString::number(m.count);
    // A bubble of 40 starts at 14 pixels and leaves 32 for the text. The loop stops at 8 pixels
    // even if the number is still wider than that.
    QFont font = appFont(std::max(9, int(std::round(m.size * 0.36))), 700);
    // Long counts shrink to stay inside the circle.
    while (font.pixelSize() > 8 && QFontMetricsF(font).horizontalAdvance(text) > m.size - 8)
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(c.x() - r, c.y() - r, m.size, m.size), Qt::AlignCenter, text);
}

// The columns and rows of the tiles of side s that the view shows, its
// top-left corner at world pixel o. A tile that shows less than a
// millionth of a pixel (only touches the edge) is out.
struct TileSpan {
    // Both ends are inclusive. A first index above its last means that nothing is in view, and
    // loops over the span then do not run.
    int x0, x1, y0, y1;
};
// With s = 256, o.x = 256 and a view 512 wide, the columns are 1 to 2: column 0 and column 3
// merely touch the edges and the sliver keeps them out.
TileSpan tileSpan(const QPointF &o, double s, int last, const QSizeF &view)
{
    constexpr double sliver = 1e-6;
    auto lo = [&](double v) {
        // Clamped while still a double, since converting an out-of-range double to int is
        // undefined. The limit is last + 1, not last, so a view wholly beyond the world's far edge
        // gives an empty span.
        return int(std::clamp(std::floor((v + sliver) / s), 0.0, double(last) + 1));
    };
    auto hi = [&](double v) {
        // The lower limit of -1 does the same for a view wholly before the world's near edge: 0 to
        // -1 is empty.
        return int(std::clamp(std::ceil((v - sliver) / s) - 1, -1.0, double(last)));
    };
    return {lo(o.x()), hi(o.x() + view.width()), lo(o.y()), hi(o.y() + view.height())};
}

} // namespace

// ---- markers ---------------------------------------------------------------

MapMarker MapMarker::pin(const GeoPoint &at, const QColor &color, const QString &tooltip, double size)
{
    MapMarker m;
    m.position = at;
    m.kind = Kind::pin;
    m.size = size;
    m.color = color;
    m.tooltip = tooltip;
    return m;
}

// Colour and tooltip stay unset: the disc is painted in the accent colour, and an empty tooltip
// shows none.
MapMarker MapMarker::bubble(const GeoPoint &at, int count, double diameter)
{
    MapMarker m;
    m.position = at;
    m.kind = Kind::bubble;
    m.size = diameter;
    m.count = count;
    return m;
}

// ---- drag overlay ----------------------------------------------------------

MapDragOverlay::MapDragOverlay(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mapDragOverlay"));
    setCursor(Qt::CrossCursor);
}

// An empty function is allowed and leaves the overlay blank. The function is kept and called on
// each repaint, so whatever it captures must outlive the overlay or be replaced here first.
void MapDragOverlay::setPainter(std::function<void(QPainter &)> paint)
{
    _paint = std::move(paint);
    update();
}

void MapDragOverlay::paintEvent(QPaintEvent *)
{
    if (!_paint)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    _paint(p);
}

// Starts a drag that ends in either dragEnded or dragCancelled. _dragging is what pairs them:
// moves, releases and hides without a started drag emit nothing.
void MapDragOverlay::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || _dragging)
        return;
    _dragging = true;
    Q_EMIT dragStarted(e->position());
}

void MapDragOverlay::mouseMoveEvent(QMouseEvent *e)
{
    if (_dragging)
        Q_EMIT dragMoved(e->position());
}

void MapDragOverlay::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !_dragging)
        return;
    // Cleared before the signal, so a slot that hides the overlay in response does not also
    // trigger dragCancelled from hideEvent().
    _dragging = false;
    Q_EMIT dragEnded();
}

void MapDragOverlay::hideEvent(QHideEvent *)
{
    if (!_dragging)
        return;
    _dragging = false;
    Q_EMIT dragCancelled();
}

// ---- the map ---------------------------------------------------------------

TileMapView::TileMapView(const GeoPoint &initialCenter, double initialZoom, QWidget *parent)
    : QWidget(parent)
{
    // Promises Qt that paintEvent() covers the whole widget, so Qt does not erase the background
    // first. That is why paintEvent() begins by filling the full rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    _overlay = new MapDragOverlay(this);
    _overlay->hide();
    _loader = new tilemap::TileLoader(this);
    _loader->onFinished = [this](const TileId &t, const QImage &img) { tileFinished(t, img); };
    // setCamera() alone, without cameraMoved(): nothing is requested or emitted during
    // construction, and showEvent() asks for the first tiles.
    setCamera(finite(initialCenter) ? initialCenter : GeoPoint{},
              std::isfinite(initialZoom) ? initialZoom : 2);
}

TileMapView::~TileMapView() = default;

MapCamera TileMapView::camera() const
{
    return {_center, _zoom, QSizeF(size())};
}

// Stores the camera without a repaint or a signal; callers that change what is seen follow it with
// cameraMoved(). Arguments must not be NaN, and _minZoom must not exceed _maxZoom, which
// setZoomRange() ensures.
void TileMapView::setCamera(const GeoPoint &center, double zoom)
{
    _center = {std::clamp(center.lat, -mercator::kMaxLatitude, mercator::kMaxLatitude),
               std::clamp(center.lon, -180.0, 180.0)};
    _zoom = std::clamp(zoom, _minZoom, _maxZoom);
}

// The signal comes last, when the tile requests and the repaint already match the new camera, so a
// slot may move the camera again.
void TileMapView::cameraMoved()
{
    requestTiles();
    update();
    Q_EMIT cameraChanged(camera());
}

void TileMapView::moveTo(const GeoPoint &center, double zoom)
{
    if (!finite(center) || !std::isfinite(zoom))
        return;
    // An explicit move replaces a fit that is still waiting; otherwise showing the view would jump
    // away from the position given here.
    _pendingFit.reset();
    setCamera(center, zoom);
    cameraMoved();
}

// Non-finite input is ignored and leaves an earlier waiting fit in place. A second fit made while
// hidden replaces the first.
void TileMapView::fitBounds(const GeoBounds &bounds, double margin)
{
    if (!std::isfinite(bounds.north) || !std::isfinite(bounds.south) || !std::isfinite(bounds.east) ||
        !std::isfinite(bounds.west) || !std::isfinite(margin))
        return;
    if (!isVisible() || width() <= 0 || height() <= 0) {
        // Not laid out yet: its size is not the one it will show.
        _pendingFit = {bounds, margin};
        return;
    }
    _pendingFit.reset();
    const MapCamera c = fitCamera(bounds, QSizeF(size()), margin, _minZoom, _maxZoom);
    setCamera(c.center, c.zoom);
    cameraMoved();
}

void TileMapView::fitPoints(const QList<GeoPoint> &points, double margin)
{
    if (points.isEmpty())
        return;
    fitBounds(GeoBounds::around(points, [](const GeoPoint &p) { return p; }), margin);
}

void TileMapView::setZoomRange(double minZoom, double maxZoom)
{
    if (!std::isfinite(minZoom) || !std::isfinite(maxZoom) || minZoom > maxZoom)
        return;
    _minZoom = minZoom;
    _maxZoom = maxZoom;
    const double before = _zoom;
    setCamera(_center, _zoom);
    // Reports only if the clamp changed the zoom: a zoom of 12 under a new range of 0 to 10
    // becomes 10 and is reported, a zoom of 8 stays silent.
    if (_zoom != before)
        cameraMoved();
}

// Zooms while keeping the geographic position under the point where it is on screen, unless
// setCamera() has to clamp the new centre.
void TileMapView::zoomAround(const QPointF &point, double zoom)
{
    const MapCamera before = camera();
    const GeoPoint anchor = before.toGeo(point);
    const double z = std::clamp(zoom, _minZoom, _maxZoom);
    // At a zoom limit nothing moves, so further wheel steps cause no requests and no
    // cameraChanged.
    if (z == _zoom)
        return;
    const QPointF fromCenter = point - QPointF(width() / 2.0, height() / 2.0);
    // The new centre is the anchor's world pixel at the new zoom less its offset from the middle.
    // One zoom level in, an anchor at x = 500 with the centre at 400 moves to 1000; the centre
    // becomes 900 and the anchor stays 100 pixels to its right.
    setCamera(mercator::unproject(mercator::project(anchor, z) - fromCenter, z), z);
    cameraMoved();
}

void TileMapView::setMarkers(QList<MapMarker> markers)
{
    _markers = std::move(markers);
    _markerUnits.clear();
    _markerUnits.reserve(_markers.size());
    // Projects each position once, independent of zoom; painting and hit testing then just
    // multiply by the world's side. The two lists must keep the same length and order, as both are
    // read with one index.
    for (const MapMarker &m : std::as_const(_markers))
        _markerUnits.append(mercator::unitPoint(m.position));
    // Tells paintEvent() that its prepared marker layer shows an old list.
    ++_markersSerial;
    // The index referred to the old list. Replacing markers during a press therefore cancels the
    // click instead of reporting a different marker.
    _pressedMarker = -1;
    update();
}

int TileMapView::markerAt(const QPointF &point) const
{
    const MapCamera cam = camera();
    const double side = mercator::worldSize(cam.zoom);
    const QPointF origin = cam.origin();
    // Backwards, because later markers are painted over earlier ones and the topmost should win.
    for (qsizetype i = _markers.size() - 1; i >= 0; --i) {
        const MapMarker &m = _markers[i];
        const QPointF d = QPointF(_markerUnits[i].x() * side, _markerUnits[i].y() * side) - origin - point;
        const double r = m.size / 2;
        // Compares squares to avoid a root. The glow or shadow lies outside r and does not count
        // as a hit.
        if (d.x() * d.x() + d.y() * d.y() <= r * r)
            return int(i);
    }
    return -1;
}

// A tile being decoded is counted too, so zero means that no further result is expected from the
// loader.
qsizetype TileMapView::pendingTileCount() const
{
    return _loader->inFlightCount() + _loader->queuedCount() + _loader->decodingCount();
}

double TileMapView::pixelRatio() const
{
    return devicePixelRatioF();
}

// ---- tiles -----------------------------------------------------------------

void TileMapView::requestTiles()
{
    if (!isVisible() || width() <= 0 || height() <= 0) {
        // An empty list also cancels what is loading, so a view that cannot be seen uses no
        // network.
        _loader->want({});
        return;
    }
    const MapCamera cam = camera();
    const TileLevel level = tileLevelFor(cam.zoom, pixelRatio());
    _requestedLevel = level.z;
    const double s = level.tileSize;
    const QPointF o = cam.origin();
    const int last = (1 << level.z) - 1;
    const auto [x0, x1, y0, y1] = tileSpan(o, s, last, QSizeF(size()));

    struct Want {
        // The squared distance from the view's middle to the tile's middle; it is used for
        // ordering alone, where the root would change nothing.
        double distance;
        TileId tile;
    };
    std::vector<Want> wants;
    const QPointF middle = o + QPointF(width() / 2.0, height() / 2.0);
    const qint64 now = failureClockMs();
    qsizetype visible = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            ++visible;
            const TileId t{level.z, x, y};
            // Tiles still loading are not in _tiles and so are listed again. That is needed:
            // want() aborts whatever is missing from the list.
            if (_tiles.contains(t))
                continue;
            const auto failed = _failedAt.constFind(t);
            // A failed tile stays out of the list for 15 seconds; the first request made after
            // that includes it again if it is in view.
            if (failed != _failedAt.cend() && now - *failed < kRetryAfterMs)
                continue;
            const QPointF d = QPointF((x + 0.5) * s, (y + 0.5) * s) - middle;
            wants.push_back({d.x() * d.x() + d.y() * d.y(), t});
        }
    }
    // Counts the stored and the failed tiles as well, since the cache limits are multiples of what
    // one view shows.
    _visibleTileCount = visible;
    // Nearest the centre first; equal distances in row order.
    std::stable_sort(wants.begin(), wants.end(),
                     [](const Want &a, const Want &b) { return a.distance < b.distance; });
    QList<TileId> order;
    order.reserve(qsizetype(wants.size()));
    for (const Want &w : wants)
        order.append(w.tile);
    _loader->want(order);
}

void TileMapView::tileFinished(const TileId &tile, const QImage &image)
{
    if (image.isNull()) {
        const qint64 now = failureClockMs();
        // Entries past the retry time no longer block anything, so they are cleared out once the
        // table is large.
        if (_failedAt.size() > 1024)
            _failedAt.removeIf([now](const auto &it) { return now - it.value() >= kRetryAfterMs; });
        _failedAt.insert(tile, now);
        return;
    }
    _failedAt.remove(tile);
    // Stamped with the current frame although not drawn yet, so the eviction on the next line
    // cannot remove the tile that just arrived.
    _tiles.insert(tile, {image, _useClock});
    // Room for about three views, at least 128 tiles: 30 visible tiles keep 128, 60 keep 180.
    evictTiles(std::max<qsizetype>(128, 3 * _visibleTileCount));
    update();
}

void TileMapView::evictTiles(qsizetype keep)
{
    if (_tiles.size() <= keep)
        return;
    // Least recently drawn first; the ones drawn in the last frame stay.
    QList<std::pair<quint64, TileId>> byUse;
    byUse.reserve(_tiles.size());
    for (auto it = _tiles.cbegin(); it != _tiles.cend(); ++it)
        byUse.append({it->used, it.key()});
    std::sort(byUse.begin(), byUse.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[used, tile] : byUse) {
        // The list is sorted by age, so the first tile from the current or previous frame ends the
        // loop. The limit may be exceeded for that reason: dropping tiles in view would make them
        // load again at once.
        if (_tiles.size() <= keep || used + 1 >= _useClock)
            break;
        _tiles.remove(tile);
    }
}

// Looks a tile up and marks it as used in this frame, which protects it from evictTiles(). The
// pointer is into the hash and is valid until _tiles is next modified.
const TileMapView::StoredTile *TileMapView::storedTile(const TileId &tile)
{
    const auto it = _tiles.find(tile);
    if (it == _tiles.end())
        return nullptr;
    it->used = _useClock;
    return &*it;
}

void TileMapView::paintTiles(QPainter &p, const MapCamera &cam)
{
    const TileLevel level = tileLevelFor(cam.zoom, pixelRatio());
    // The level also depends on the pixel ratio, which can change without a camera move, as when
    // the window goes to another screen. The request is queued so that it runs after this paint
    // and not inside it.
    if (level.z != _requestedLevel)
        QMetaObject::invokeMethod(this, [this] { requestTiles(); }, Qt::QueuedConnection);
    const double s = level.tileSize;
    const QPointF o = cam.origin();
    const int last = (1 << level.z) - 1;
    const auto [x0, x1, y0, y1] = tileSpan(o, s, last, QSizeF(size()));
    // Edges rounded the same way for neighbours: no seams between tiles.
    auto edge = [](double v) { return int(std::lround(v)); };
    // Rounds both edges and takes the difference, rather than rounding the width. With s = 200.4
    // and origin 0, tile 0 covers 0 to 200 and tile 1 covers 200 to 401: widths of 200 and 201,
    // with no gap or overlap.
    auto rectOf = [&](double left, double top, double side) {
        const int l = edge(left - o.x()), t = edge(top - o.y());
        return QRect(l, t, edge(left + side - o.x()) - l, edge(top + side - o.y()) - t);
    };

    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const QRect target = rectOf(x * s, y * s, s);
            const TileId id{level.z, x, y};
            if (const StoredTile *t = storedTile(id)) {
                drawTile(p, target, id, t->image, QRectF(t->image.rect()));
                continue;
            }
            // Not here yet: a coarser tile that holds it, scaled up...
            for (int up = 1; up <= level.z; ++up) {
                // Halving both indices gives the parent. Tile (5, 3) one level up is (2, 1); with
                // a 256 pixel image part is 128, and the source starts at ((5 - 4) * 128, (3 - 2)
                // * 128), the lower right quarter.
                const TileId a{level.z - up, x >> up, y >> up};
                if (const StoredTile *t = storedTile(a)) {
                    const double part = double(t->image.width()) / (1 << up);
                    const QRectF source((x - (a.x << up)) * part, (y - (a.y << up)) * part, part,
                                        double(t->image.height()) / (1 << up));
                    drawTile(p, target, a, t->image, source);
                    break;
                }
            }
            // ...and finer tiles it holds, when zooming out.
            if (level.z < 30) {
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        const TileId fine{level.z + 1, 2 * x + dx, 2 * y + dy};
                        if (const StoredTile *t = storedTile(fine))
                            drawTile(p, rectOf((2 * x + dx) * s / 2, (2 * y + dy) * s / 2, s / 2), fine, t->image,
                                     QRectF(t->image.rect()));
                    }
                }
            }
        }
    }
    // Scaled pictures no frame drew lately go once there are more of them
    // than a few views' worth.
    if (_scaled.size() > std::max<qsizetype>(64, 3 * _visibleTileCount)) {
        const quint64 now = _useClock;
        _scaled.removeIf([now](const auto &e) { return e.value().used + 1 < now; });
    }
}

void TileMapView::drawTile(QPainter &p, const QRect &target, const TileId &from, const QImage &image,
                           const QRectF &source)
{
    if (target.isEmpty())
        return;
    const qreal dpr = pixelRatio();
    const QSize pixels(int(std::lround(target.width() * dpr)), int(std::lround(target.height() * dpr)));
    // Source pixels and device pixels match one to one, so no scaled copy is made or stored.
    if (QSizeF(pixels) == source.size()) {
        p.drawImage(QRectF(target), image, source);
        return;
    }
    // The target's position is not part of the key, so panning at one zoom reuses the scaled
    // copies; a tile whose rounded size differs by a pixel gets its own.
    const ScaledKey key{from, source, pixels};
    auto it = _scaled.find(key);
    if (it == _scaled.end()) {
        // Scaled as the map's own painter would: the same smooth filter
        // over the same part, into a picture of the target's size.
        QImage scaled(pixels, image.format());
        scaled.fill(Qt::transparent);
        {
            QPainter sp(&scaled);
            sp.setRenderHint(QPainter::SmoothPixmapTransform);
            sp.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image, source);
        }
        // Set after the painter above is done: with the ratio in place earlier, that painter would
        // have worked in logical units and not in the device pixels used for its target.
        scaled.setDevicePixelRatio(dpr);
        it = _scaled.insert(key, {std::move(scaled), _useClock});
    }
    it->used = _useClock;
    p.drawImage(target.topLeft(), it->image);
}

// ---- markers and attribution ----------------------------------------------

const QPixmap &TileMapView::markerPixmap(const MapMarker &m, qreal dpr)
{
    // An exact key: kind, size in half pixels, pixel ratio in 16ths, and the
    // colour or the count.
    const bool pin = m.kind == MapMarker::Kind::pin;
    const quint64 sizeKey = quint64(std::clamp(std::lround(m.size * 2), 1L, 2047L));
    // The clamps keep each part inside its bits: 11 for the size from bit 40, 8 for the ratio from
    // bit 32, and the value below. Size 30 at ratio 1.5 gives 60 and 24. Wider values would spill
    // into a neighbour and mix up pictures.
    const quint64 dprKey = quint64(std::clamp(std::lround(dpr * 16), 1L, 255L));
    const quint64 value = pin ? quint64(m.color.rgba()) : quint64(quint32(m.count));
    const quint64 key = (pin ? 1ull << 63 : 0) | sizeKey << 40 | dprKey << 32 | value;
    auto it = _markerPictures.find(key);
    if (it != _markerPictures.end()) {
        it->used = _useClock;
        return it->pixmap;
    }
    // Past a few thousand looks, those no frame drew lately go; the ones
    // this frame draws stay (a whole fleet's counts never all fit).
    if (_markerPictures.size() > 4096) {
        const quint64 now = _useClock;
        _markerPictures.removeIf([now](const auto &e) { return e.value().used + 1 < now; });
    }
    // Room on both sides for the glow or shadow. A pin of 30 has a side of 30 + 2 * 6 = 42, which
    // is 63 device pixels at ratio 1.5.
    const int pad = markerPad(m);
    const double side = sizeKey / 2.0 + 2 * pad;
    const QSize pixels(int(std::ceil(side * dpr)), int(std::ceil(side * dpr)));
    MapMarker shape = m;
    // Drawn at the size the key stands for, not the exact one, so the shared picture does not
    // depend on which marker asked for it first.
    shape.size = sizeKey / 2.0;
    const QPointF c(side / 2, side / 2);
    QImage img;
    if (pin) {
        img = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        drawPin(p, shape, c);
    } else {
        // The disc once per size and pixel ratio, the count drawn over a copy.
        const quint64 bodyKey = sizeKey << 8 | dprKey;
        auto body = _bubbleBodies.find(bodyKey);
        if (body == _bubbleBodies.end()) {
            QImage disc(pixels, QImage::Format_ARGB32_Premultiplied);
            disc.setDevicePixelRatio(dpr);
            disc.fill(Qt::transparent);
            QPainter p(&disc);
            p.setRenderHint(QPainter::Antialiasing);
            drawBubbleBody(p, shape, c);
            // Ends painting before the image is shared with the hash; the local painter would
            // otherwise still be active on it.
            p.end();
            body = _bubbleBodies.insert(bodyKey, disc);
        }
        // A real copy, so the count is not painted onto the disc that other counts reuse.
        img = body->copy();
        img.setDevicePixelRatio(dpr);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        drawBubbleCount(p, shape, c);
    }
    // The reference is into the hash, and a later insert may move its entries; use it before the
    // next call, as paintMarkers() does.
    return _markerPictures.insert(key, {QPixmap::fromImage(std::move(img)), _useClock})->pixmap;
}

void TileMapView::paintMarkers(QPainter &p, const MapCamera &cam)
{
    const qreal dpr = pixelRatio();
    const QRectF area = QRectF(rect());
    // As cam.toScreen(), to the last bit: the projection made once per
    // marker, the camera's origin once per frame.
    const double side = mercator::worldSize(cam.zoom);
    const QPointF origin = cam.origin();
    for (qsizetype i = 0; i < _markers.size(); ++i) {
        const MapMarker &m = _markers[i];
        const QPointF at = QPointF(_markerUnits[i].x() * side, _markerUnits[i].y() * side) - origin;
        const double reach = m.size / 2 + markerPad(m);
        // Reach includes the glow, so a marker just outside the view still shows its edge. Written
        // as a negated test so that a NaN position, for which all comparisons are false, is
        // skipped too.
        if (!(at.x() + reach >= area.left() && at.x() - reach <= area.right() &&
              at.y() + reach >= area.top() && at.y() - reach <= area.bottom()))
            continue;
        const QPixmap &pm = markerPixmap(m, dpr);
        const double half = pm.width() / pm.devicePixelRatio() / 2;
        // Whole logical positions keep the picture from being resampled between pixels, which
        // would blur the icon and digits.
        p.drawPixmap(QPointF(std::round(at.x() - half), std::round(at.y() - half)), pm);
    }
}

QRect TileMapView::attributionRect() const
{
    const QFontMetrics fm(appFont(11));
    const QSize box(fm.horizontalAdvance(tilemap::attribution()) + 12, fm.height() + 6);
    // The 12 and 6 added to the text leave 6 pixels at the sides and 3 above and below.
    // paintAttribution() fills this same rectangle, so its font must stay the one measured here.
    return QRect(width() - box.width(), height() - box.height(), box.width(), box.height());
}

void TileMapView::paintAttribution(QPainter &p)
{
    const VisionColors &c = vc();
    const QFont font = appFont(11);
    const QString text = tilemap::attribution();
    const QRect r = attributionRect();
    QColor back = c.surface;
    back.setAlphaF(0.85);
    p.fillRect(r, back);
    p.setFont(font);
    p.setPen(c.textSecondary);
    p.drawText(r, Qt::AlignCenter, text);
}

void TileMapView::paintEvent(QPaintEvent *)
{
    // First, so that everything drawn below is stamped with this frame's number; the clean-up
    // tests keep entries from this frame and the one before.
    ++_useClock;
    QPainter p(this);
    p.fillRect(rect(), vc().fill);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const MapCamera cam = camera();
    paintTiles(p, cam);
    // The frame before showed the same markers over the same camera: they
    // are drawn as one picture, made for the second such frame and kept.
    const Painted now{cam, _markersSerial, pixelRatio()};
    if (_painted == now && !_markers.isEmpty()) {
        if (_markerLayer.isNull()) {
            _markerLayer = QImage((QSizeF(size()) * now.pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
            _markerLayer.setDevicePixelRatio(now.pixelRatio);
            _markerLayer.fill(Qt::transparent);
            QPainter layer(&_markerLayer);
            layer.setRenderHint(QPainter::SmoothPixmapTransform);
            paintMarkers(layer, cam);
        }
        p.drawImage(QPointF(0, 0), _markerLayer);
    } else {
        // Frees the view-sized image as soon as camera, markers or pixel ratio change. During a
        // pan each frame takes this branch and builds no layer.
        _markerLayer = QImage();
        paintMarkers(p, cam);
    }
    _painted = now;
    paintAttribution(p);
}

// ---- events ----------------------------------------------------------------

void TileMapView::resizeEvent(QResizeEvent *)
{
    _overlay->setGeometry(rect());
    if (width() <= 0 || height() <= 0)
        return;
    if (!isVisible())
        return;
    if (_pendingFit) {
        // A copy, not a reference: fitBounds() resets _pendingFit, which would destroy the values
        // while they are in use.
        const auto [bounds, margin] = *_pendingFit;
        fitBounds(bounds, margin);
        // The fit has already requested tiles and emitted cameraChanged with the new size, so
        // viewResized is not sent as well.
        return;
    }
    requestTiles();
    Q_EMIT viewResized(camera());
}

void TileMapView::showEvent(QShowEvent *)
{
    if (_pendingFit) {
        const auto [bounds, margin] = *_pendingFit;
        fitBounds(bounds, margin);
        // Still set when the view is shown without a size; the fit then waits for resizeEvent().
        if (!_pendingFit)
            return;
    }
    requestTiles();
}

// Stops loading but keeps the stored tiles, so a view shown again can draw them at once.
void TileMapView::hideEvent(QHideEvent *)
{
    _loader->want({});
}

void TileMapView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    _pressAt = e->position();
    _lastDrag = e->position();
    _panning = false;
    // Remembered for the release, which reports a click if the same marker is under the pointer
    // then.
    _pressedMarker = markerAt(e->position());
}

void TileMapView::mouseMoveEvent(QMouseEvent *e)
{
    if (!_pressAt || !(e->buttons() & Qt::LeftButton) || !_gestures)
        return;
    if (!_panning) {
        // Small movements during a press still count as a click. Passing the distance once makes
        // it a pan until the release, even if the pointer returns.
        if ((e->position() - *_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        _panning = true;
        _pressedMarker = -1;
    }
    // _lastDrag is still the press position on the first step, so the distance spent on reaching
    // the threshold is included and the map does not lag behind the pointer.
    const QPointF delta = e->position() - _lastDrag;
    _lastDrag = e->position();
    // Subtracted, because the map follows the pointer: dragging right by 10 moves the centre 10
    // world pixels left.
    const QPointF world = mercator::project(_center, _zoom) - delta;
    setCamera(mercator::unproject(world, _zoom), _zoom);
    cameraMoved();
}

void TileMapView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !_pressAt)
        return;
    // Copied and reset before the signal, so a slot that replaces the markers or opens a dialog
    // finds no press in progress.
    const int pressed = _pressedMarker;
    const bool click = !_panning;
    _pressAt.reset();
    _panning = false;
    _pressedMarker = -1;
    if (click && pressed >= 0 && markerAt(e->position()) == pressed)
        Q_EMIT markerClicked(pressed);
}

void TileMapView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The second press of a double-click on a marker is a click again.
    if (markerAt(e->position()) >= 0) {
        mousePressEvent(e);
        return;
    }
    // No press is recorded here, so the release that follows does nothing and moving with the
    // button still held does not pan.
    if (_gestures)
        zoomAround(e->position(), _zoom + 1);
}

void TileMapView::wheelEvent(QWheelEvent *e)
{
    if (!_gestures) {
        // Lets the event go on to the parent, so a page holding the map can scroll while gestures
        // are off.
        e->ignore();
        return;
    }
    double notches = e->angleDelta().y() / 120.0;
    // Some devices report pixels alone. One notch of 120 zooms by 0.5, a delta of 30 by 0.125; a
    // purely horizontal scroll is accepted without zooming.
    if (notches == 0)
        notches = e->pixelDelta().y() / 120.0;
    if (notches != 0)
        zoomAround(e->position(), _zoom + notches * kWheelZoomPerNotch);
    e->accept();
}

ui::ToolTipAt TileMapView::toolTipAt(const QPoint &pos) const
{
    const int i = markerAt(pos);
    return {i >= 0 ? _markers[i].tooltip : QString()};
}

} // namespace ruvo

#include "moc_tile_map.cpp"
