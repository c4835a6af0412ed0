#include "screens/tag_clustering.h"

#include <cmath>
#include <limits>

namespace ruvo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKmPerDegree = 111;

// floor(q) as an integer. Absurd positions (finite but far outside the
// globe) are held at a large bound instead of overflowing the conversion.
std::int64_t floorToIndex(double q)
{
    constexpr double bound = 4.0e18;
    if (std::isnan(q))
        return 0;
    if (q >= bound)
        return std::int64_t(bound);
    if (q <= -bound)
        return -std::int64_t(bound);
    return std::int64_t(std::floor(q));
}

double usableRadius(double radiusKm)
{
    return radiusKm > 0 && std::isfinite(radiusKm) ? radiusKm : kMinClusterRadiusKm;
}

ClusterCell cellOf(double lat, double lon, double cellLat, double r)
{
    ClusterCell c;
    c.row = floorToIndex(lat / cellLat);
    double k = std::cos((double(c.row) + 0.5) * cellLat * kPi / 180);
    if (!(k >= 0.01)) // also a cosine of an absurd row
        k = 0.01;
    const double cellLon = r / (k * kKmPerDegree);
    c.col = floorToIndex(lon / cellLon);
    return c;
}

// Open addressing from cell to cluster number; grows at half load.
class CellTable {
public:
    explicit CellTable(qsizetype expected)
    {
        size_t cap = 64;
        while (cap < size_t(expected) * 2 && cap < (size_t(1) << 30))
            cap <<= 1;
        _slots.assign(cap, Slot{});
    }

    // The cluster number of the cell; `fresh` for a cell met the first time.
    int find(const ClusterCell &cell, int fresh)
    {
        if (size_t(_used + 1) * 2 > _slots.size())
            grow();
        size_t i = hash(cell) & (_slots.size() - 1);
        while (true) {
            Slot &s = _slots[i];
            if (s.cluster < 0) {
                s = {cell.row, cell.col, fresh};
                ++_used;
                return fresh;
            }
            if (s.row == cell.row && s.col == cell.col)
                return s.cluster;
            i = (i + 1) & (_slots.size() - 1);
        }
    }

private:
    struct Slot {
        std::int64_t row = 0;
        std::int64_t col = 0;
        int cluster = -1;
    };

    static size_t hash(const ClusterCell &c)
    {
        std::uint64_t h = std::uint64_t(c.row) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(c.col) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        return size_t(h);
    }

    void grow()
    {
        std::vector<Slot> old(_slots.size() * 2);
        old.swap(_slots);
        const size_t mask = _slots.size() - 1;
        for (const Slot &s : old) {
            if (s.cluster < 0)
                continue;
            size_t i = hash({s.row, s.col}) & mask;
            while (_slots[i].cluster >= 0)
                i = (i + 1) & mask;
            _slots[i] = s;
        }
    }

    std::vector<Slot> _slots;
    qsizetype _used = 0;
};

} // namespace

double clusterRadiusKm(double zoom, double centerLat)
{
    const double r = std::cos(centerLat * kPi / 180) * 156543.03392 / std::pow(2.0, zoom) * 64 / 1000;
    // Not-a-number (a broken camera) falls to the minimum as well.
    return r >= kMinClusterRadiusKm ? r : kMinClusterRadiusKm;
}

QString fmtRadius(double km)
{
    if (km < 1)
        return QString::number(std::round(km * 1000), 'f', 0) + QStringLiteral(" m");
    if (km < 10)
        return QString::number(km, 'f', 1) + QStringLiteral(" km");
    return QString::number(std::round(km), 'f', 0) + QStringLiteral(" km");
}

QString ClusterCell::key() const
{
    return QString::number(row) + u':' + QString::number(col);
}

ClusterCell clusterCell(double lat, double lon, double radiusKm)
{
    const double r = usableRadius(radiusKm);
    return cellOf(lat, lon, r / kKmPerDegree, r);
}

QList<MapTag> ClusterMembers::toList() const
{
    QList<MapTag> out;
    out.reserve(_count);
    for (const MapTag &t : *this)
        out.append(t);
    return out;
}

QList<Cluster> clusterByRadius(const QList<MapTag> &tags, double radiusKm)
{
    const double r = usableRadius(radiusKm);
    const double cellLat = r / kKmPerDegree;
    const qsizetype n = tags.size();

    // One pass: the cluster of each tag, and per cluster the count and the
    // sums of latitudes and longitudes, in input order.
    struct Acc {
        double latSum = 0;
        double lonSum = 0;
        qsizetype count = 0;
    };
    std::vector<Acc> acc;
    std::vector<int> clusterOf(static_cast<size_t>(n));
    CellTable table(std::min<qsizetype>(n, 4096));
    for (qsizetype i = 0; i < n; ++i) {
        const MapTag &t = tags[i];
        const int c = table.find(cellOf(t.lat, t.lon, cellLat, r), int(acc.size()));
        if (size_t(c) == acc.size())
            acc.push_back({});
        Acc &a = acc[size_t(c)];
        a.latSum += t.lat;
        a.lonSum += t.lon;
        ++a.count;
        clusterOf[size_t(i)] = c;
    }

    // The members laid out cluster after cluster, each in input order.
    auto store = std::make_shared<detail::ClusterStore>();
    store->tags = tags;
    store->order.resize(size_t(n));
    std::vector<qsizetype> next(acc.size());
    qsizetype offset = 0;
    for (size_t c = 0; c < acc.size(); ++c) {
        next[c] = offset;
        offset += acc[c].count;
    }
    for (qsizetype i = 0; i < n; ++i)
        store->order[size_t(next[size_t(clusterOf[size_t(i)])]++)] = i;

    QList<Cluster> out;
    out.reserve(qsizetype(acc.size()));
    std::shared_ptr<const detail::ClusterStore> shared = std::move(store);
    offset = 0;
    for (const Acc &a : acc) {
        out.append(Cluster{a.latSum / double(a.count), a.lonSum / double(a.count),
                           ClusterMembers(shared, offset, a.count)});
        offset += a.count;
    }
    return out;
}

} // namespace ruvo
