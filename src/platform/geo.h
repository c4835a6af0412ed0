#pragma once
// Geographic points and bounds in degrees, shared by the tile map and the
// code that feeds it.

namespace ruvo {

struct GeoPoint {
    double lat = 0;
    double lon = 0;

    bool operator==(const GeoPoint &) const = default;
};

// A latitude/longitude box. contains() counts the edges as inside.
struct GeoBounds {
    double north = 0;
    double south = 0;
    double east = 0;
    double west = 0;

    bool contains(const GeoPoint &p) const
    {
        return p.lat <= north && p.lat >= south && p.lon <= east && p.lon >= west;
    }
    GeoPoint center() const { return {(north + south) / 2, (east + west) / 2}; }
    bool isPoint() const { return north == south && east == west; }
    bool operator==(const GeoBounds &) const = default;

    // The smallest box holding every point (a null box for none).
    template <typename Range, typename ToPoint>
    static GeoBounds around(const Range &items, ToPoint toPoint)
    {
        GeoBounds b;
        bool first = true;
        for (const auto &item : items) {
            const GeoPoint p = toPoint(item);
            if (first) {
                b = {p.lat, p.lat, p.lon, p.lon};
                first = false;
                continue;
            }
            if (p.lat > b.north) b.north = p.lat;
            if (p.lat < b.south) b.south = p.lat;
            if (p.lon > b.east) b.east = p.lon;
            if (p.lon < b.west) b.west = p.lon;
        }
        return b;
    }
};

} // namespace ruvo
