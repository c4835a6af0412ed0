#pragma once
// The slippy map: raster tiles in web-Mercator, a marker layer of pins and
// count bubbles, the attribution, a camera that moves, fits and reports,
// and mouse gestures (drag to pan, wheel and double-click to zoom) that can
// be switched off.
//
//   auto *map = new TileMapView;
//   map->moveTo({45.5017, -73.5673}, 4);
//   connect(map, &TileMapView::cameraChanged, this, [](const MapCamera &c) { ... });
//   map->setMarkers({MapMarker::pin(point, color, "Freezer 3\nE2801160"),
//                    MapMarker::bubble(center, 12, 40)});
//   connect(map, &TileMapView::markerClicked, this, [](int index) { ... });
//
// Tiles come from the tile source (platform/tile_source.h) nearest the
// centre first; tiles that leave the view are cancelled; tiles of other
// levels stay drawn, scaled, until the current level covers them. Without
// any tile the map shows its markers on the palette's fill colour.

#include "platform/geo.h"
#include "platform/web_mercator.h"
#include "widgets/tooltip_guard.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

namespace ruvo {

namespace tilemap {
class TileLoader;
}

// One marker, drawn centred on its position.
struct MapMarker {
    enum class Kind { pin, bubble };

    GeoPoint position;
    Kind kind = Kind::pin;
    double size = 30;  // side of a pin, diameter of a bubble (logical pixels)
    QColor color;      // a pin's fill
    int count = 0;     // a bubble's number
    QString tooltip;   // plain text; none when empty

    // A circle in `color` with a white rim, a glow of its colour and a
    // white chip icon.
    static MapMarker pin(const GeoPoint &at, const QColor &color, const QString &tooltip = {},
                         double size = 30);
    // An accent circle with a white rim and a soft shadow, showing count.
    static MapMarker bubble(const GeoPoint &at, int count, double diameter);
};

// A layer over the whole map that takes the pointer while it is shown: a
// crosshair cursor, drags reported in map coordinates, and a painter the
// owner draws with (a zoom box, say). Children added to the map after it
// stay above it.
class MapDragOverlay : public QWidget {
    Q_OBJECT
public:
    explicit MapDragOverlay(QWidget *parent = nullptr);
    void setPainter(std::function<void(QPainter &)> paint);

Q_SIGNALS:
    void dragStarted(QPointF position);
    void dragMoved(QPointF position);
    void dragEnded();
    // The drag was broken off (the overlay was hidden or lost the mouse).
    void dragCancelled();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    std::function<void(QPainter &)> _paint;
    bool _dragging = false;
};

class TileMapView : public QWidget, public ui::ToolTipSource {
    Q_OBJECT
public:
    static constexpr double kDefaultMinZoom = 0;
    static constexpr double kDefaultMaxZoom = 19;

    // Starts at the given camera without reporting it.
    explicit TileMapView(const GeoPoint &initialCenter = {}, double initialZoom = 2,
                         QWidget *parent = nullptr);
    ~TileMapView() override;

    // The camera: centre, zoom and the current size of the view.
    MapCamera camera() const;
    GeoBounds visibleBounds() const { return camera().visibleBounds(); }
    GeoPoint pointToLatLng(const QPointF &point) const { return camera().toGeo(point); }
    QPointF latLngToPoint(const GeoPoint &p) const { return camera().toScreen(p); }

    // Moves to a position and zoom (zoom held to the zoom range). Every
    // move and fit reports the camera, even one that lands where it was.
    void moveTo(const GeoPoint &center, double zoom);
    // Shows the bounds with `margin` pixels free on every side; bounds of
    // one position end there at the maximum zoom. While the view is not
    // shown (not laid out) the fit waits until it is.
    void fitBounds(const GeoBounds &bounds, double margin);
    void fitPoints(const QList<GeoPoint> &points, double margin);
    // The current zoom is held to the new range (reported when it moves).
    void setZoomRange(double minZoom, double maxZoom);
    double minZoom() const { return _minZoom; }
    double maxZoom() const { return _maxZoom; }

    // Drag, wheel and double-click; marker clicks stay on.
    void setGesturesEnabled(bool on) { _gestures = on; }
    bool gesturesEnabled() const { return _gestures; }

    // Drawn in list order (the last on top).
    void setMarkers(QList<MapMarker> markers);
    const QList<MapMarker> &markers() const { return _markers; }
    // The topmost marker under a point of the view, or -1.
    int markerAt(const QPointF &point) const;
    // The tooltip of the topmost marker under a point of the view.
    ui::ToolTipAt toolTipAt(const QPoint &pos) const override;

    // Hidden until the owner shows it.
    MapDragOverlay *dragOverlay() const { return _overlay; }
    // Where the attribution is drawn (bottom-right corner), so controls
    // laid over the map can keep clear of it.
    QRect attributionRect() const;

    // Tiles on the wire and waiting (for tests).
    qsizetype pendingTileCount() const;

    QSize sizeHint() const override { return {640, 480}; }

Q_SIGNALS:
    // After every change of the camera by a gesture, a move or a fit.
    void cameraChanged(const ruvo::MapCamera &camera);
    // A resize keeps centre and zoom but shows more or less: the new camera.
    void viewResized(const ruvo::MapCamera &camera);
    void markerClicked(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;

private:
    struct StoredTile {
        QImage image;
        quint64 used = 0;
    };

    void setCamera(const GeoPoint &center, double zoom);
    void zoomAround(const QPointF &point, double zoom);
    void cameraMoved();
    void requestTiles();
    void tileFinished(const TileId &tile, const QImage &image);
    void evictTiles(qsizetype keep);
    double pixelRatio() const;
    const StoredTile *storedTile(const TileId &tile);
    void paintTiles(QPainter &p, const MapCamera &cam);
    // Draws `source` of a stored tile into `target`: as it is when the
    // sizes match, else scaled once for that size and kept while frames
    // draw it (between two zoom levels every tile is scaled, and while
    // tiles land the ones standing in for them are).
    void drawTile(QPainter &p, const QRect &target, const TileId &from, const QImage &image, const QRectF &source);
    void paintMarkers(QPainter &p, const MapCamera &cam);
    void paintAttribution(QPainter &p);
    const QPixmap &markerPixmap(const MapMarker &m, qreal dpr);

    GeoPoint _center;
    double _zoom = 4;
    double _minZoom = kDefaultMinZoom;
    double _maxZoom = kDefaultMaxZoom;
    std::optional<std::pair<GeoBounds, double>> _pendingFit;
    bool _gestures = true;

    QList<MapMarker> _markers;
    // Each marker's picture, drawn once per look (kind, size, colour or
    // count) and kept while frames use it; a bubble's disc and rim, drawn
    // once per size, under every count of that size.
    struct MarkerPicture {
        QPixmap pixmap;
        quint64 used = 0; // the frame that last drew it
    };
    QHash<quint64, MarkerPicture> _markerPictures;
    QHash<quint64, QImage> _bubbleBodies;

    tilemap::TileLoader *_loader = nullptr;
    QHash<TileId, StoredTile> _tiles;
    struct ScaledKey {
        TileId from;
        QRectF source;
        QSize pixels; // the scaled image's size in device pixels
        bool operator==(const ScaledKey &) const = default;
        friend size_t qHash(const ScaledKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.from, k.source.x(), k.source.y(), k.source.width(), k.pixels.width(),
                              k.pixels.height());
        }
    };
    QHash<ScaledKey, StoredTile> _scaled;
    QHash<TileId, qint64> _failedAt; // ms since start of the failure clock
    quint64 _useClock = 0;
    qsizetype _visibleTileCount = 0;
    int _requestedLevel = -1;

    // Mouse state of a press on the map.
    std::optional<QPointF> _pressAt;
    QPointF _lastDrag;
    bool _panning = false;
    int _pressedMarker = -1;

    MapDragOverlay *_overlay = nullptr;
};

} // namespace ruvo
