#pragma once
// Web-Mercator math of the tile map: world pixels at a zoom (256-pixel
// tiles, zoom 0 = one tile for the whole world), the tiles of a zoom, and
// the camera as a value: centre, zoom and viewport size, with the visible
// bounds, screen/geographic conversions and the fit onto bounds.

#include "platform/geo.h"

#include <QHashFunctions>
#include <QPointF>
#include <QSizeF>

namespace ruvo {

namespace mercator {

inline constexpr double kTileSize = 256;
// The latitude where the square world ends (the projection's limit).
inline constexpr double kMaxLatitude = 85.05112877980659;

// The world's width (and height) in pixels at a zoom.
double worldSize(double zoom);
// A point in world pixels at a zoom (latitude held to the projection's
// limit), and back (longitude held to -180..180).
QPointF project(const GeoPoint &p, double zoom);
// The same at zoom 0 of a world of side 1: project() is this times
// worldSize(zoom), to the last bit.
QPointF unitPoint(const GeoPoint &p);
GeoPoint unproject(const QPointF &world, double zoom);

} // namespace mercator

// One raster tile: zoom level and column/row.
struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;

    TileId parent() const { return {z - 1, x >> 1, y >> 1}; }
    bool isValid() const;
    bool operator==(const TileId &) const = default;
};
inline size_t qHash(const TileId &t, size_t seed = 0)
{
    return qHashMulti(seed, t.z, t.x, t.y);
}

// The tiles shown at a camera zoom on a display of a pixel ratio: the
// level fetched, and the logical size each of its tiles is drawn at. A
// display above ratio 1 gets the tiles of the next level at half the size
// (native levels up to 18 instead of 19), so they stay sharp.
struct TileLevel {
    int z = 0;
    double tileSize = mercator::kTileSize;
};
inline constexpr int kMaxTileLevel = 19;
TileLevel tileLevelFor(double zoom, double devicePixelRatio);

// The camera of a map view: what it looks at and through how big a window.
struct MapCamera {
    GeoPoint center;
    double zoom = 0;
    QSizeF size; // the view in logical pixels

    // World pixel (at this zoom) of the view's top-left corner.
    QPointF origin() const;
    // A geographic point to a point of the view, and back.
    QPointF toScreen(const GeoPoint &p) const;
    GeoPoint toGeo(const QPointF &screen) const;
    // What the view shows: its corners turned into positions, longitudes
    // held to -180..180.
    GeoBounds visibleBounds() const;

    bool operator==(const MapCamera &) const = default;
};

// The centre and zoom that show `bounds` inside `size` with `margin` pixels
// free on every side, the zoom held to minZoom..maxZoom. Bounds without
// size (one position) get maxZoom.
MapCamera fitCamera(const GeoBounds &bounds, const QSizeF &size, double margin, double minZoom,
                    double maxZoom);

} // namespace ruvo
