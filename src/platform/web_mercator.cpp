/*
 * Converts between latitude/longitude and world pixels, and builds tile levels and cameras on top
 * of that. Positions pass through unitPoint() and are scaled by worldSize(); the camera then
 * subtracts origin() to reach view pixels, and toGeo() runs the same path backwards. Nothing here
 * keeps state, so a camera's results depend on its own fields and the arguments.
 */
#include "platform/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {
namespace {
}

namespace mercator {

double worldSize(double zoom)
{
    return kTileSize * std::exp2(zoom);
}

QPointF unitPoint(const GeoPoint &p)
{
    const double lat = std::clamp(p.lat, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180;
    // y runs from 0 at the northern limit to 1 at the southern, with the equator at 0.5. The clamp
    // above keeps the tangent and 1/cos finite at the poles.
    return {(p.lon + 180) / 360, (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / std::numbers::pi) / 2};
}

QPointF project(const GeoPoint &p, double zoom)
{
    const double size = worldSize(zoom);
    const QPointF u = unitPoint(p);
    return {u.x() * size, u.y() * size};
}

GeoPoint unproject(const QPointF &world, double zoom)
{
    const double size = worldSize(zoom);
    const double lon = world.x() / size * 360 - 180;
    const double n = std::numbers::pi * (1 - 2 * world.y() / size);
    const double lat = std::atan(std::sinh(n)) * 180 / std::numbers::pi;
    return {lat, std::clamp(lon, -180.0, 180.0)};
}

} // namespace mercator

bool TileId::isValid() const
{
    if (z < 0 || z > 30)
        return false;
    // The cap at 30 keeps this shift inside an int. Zoom 2 gives n = 4, so columns and rows 0 to
    // 3.
    const int n = 1 << z;
    return x >= 0 && y >= 0 && x < n && y < n;
}

TileLevel tileLevelFor(double zoom, double devicePixelRatio)
{
    const bool dense = devicePixelRatio > 1;
    const int top = dense ? kMaxTileLevel - 1 : kMaxTileLevel;
    const double rounded = std::isfinite(zoom) ? std::round(zoom) : 0;
    // Zoom 10.4 at ratio 2 rounds to 10 and fetches level 11, each tile drawn about 169 pixels
    // wide.
    const int z = int(std::clamp(rounded, 0.0, double(top))) + (dense ? 1 : 0);
    return {z, mercator::kTileSize * std::exp2(zoom - z)};
}

QPointF MapCamera::origin() const
{
    return mercator::project(center, zoom) - QPointF(size.width() / 2, size.height() / 2);
}

QPointF MapCamera::toScreen(const GeoPoint &p) const
{
    return mercator::project(p, zoom) - origin();
}

GeoPoint MapCamera::toGeo(const QPointF &screen) const
{
    return mercator::unproject(screen + origin(), zoom);
}

GeoBounds MapCamera::visibleBounds() const
{
    const GeoPoint nw = toGeo(QPointF(0, 0));
    const GeoPoint se = toGeo(QPointF(size.width(), size.height()));
    return {nw.lat, se.lat, se.lon, nw.lon};
}

MapCamera fitCamera(const GeoBounds &bounds, const QSizeF &size, double margin, double minZoom,
                    double maxZoom)
{
    // Measured at zoom 0; every zoom step doubles the world.
    const QPointF nw = mercator::project({bounds.north, bounds.west}, 0);
    const QPointF se = mercator::project({bounds.south, bounds.east}, 0);
    const double dx = std::abs(se.x() - nw.x());
    const double dy = std::abs(se.y() - nw.y());
    const double w = std::max(1.0, size.width() - 2 * margin);
    const double h = std::max(1.0, size.height() - 2 * margin);
    double zoom = maxZoom;
    if (dx > 0 || dy > 0) {
        // An axis without extent gives infinity, so the other decides. If the smaller ratio is 16,
        // zoom is log2(16) = 4 before clamping.
        const double scale = std::min(dx > 0 ? w / dx : INFINITY, dy > 0 ? h / dy : INFINITY);
        zoom = std::clamp(std::log2(scale), minZoom, maxZoom);
    }
    MapCamera c;
    c.zoom = zoom;
    c.size = size;
    // One position stays exactly that position.
    c.center = bounds.isPoint() ? GeoPoint{bounds.north, bounds.east} : mercator::unproject((nw + se) / 2, 0);
    return c;
}

} // namespace ruvo
