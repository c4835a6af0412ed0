#include "screens/tag_clustering.h"

#include "screens/tag_positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ruvo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKmPerDegree = 111;

// floor(q) as an integer. Rows and columns of real positions stay far
// inside 32 bits even at 5 m; absurd ones (finite but far outside the
// globe) are held at the bound instead of overflowing the conversion.
std::int64_t floorToIndex(double q)
{
    constexpr double bound = 2147483647.0;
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

// The width in degrees of longitude of the cells of one row.
double rowCellLon(std::int64_t row, double cellLat, double r)
{
    double k = std::cos((double(row) + 0.5) * cellLat * kPi / 180);
    if (!(k >= 0.01)) // also a cosine of an absurd row
        k = 0.01;
    return r / (k * kKmPerDegree);
}

// The cell of a position. The row widths are remembered: neighbouring tags
// mostly share rows, and the cosine costs more than all the rest.
class CellFinder {
public:
    CellFinder(double cellLat, double r) : _cellLat(cellLat), _r(r) {}

    ClusterCell operator()(double lat, double lon)
    {
        ClusterCell c;
        c.row = row(lat);
        c.col = floorToIndex(lon / cellLon(c.row));
        return c;
    }
    std::int64_t row(double lat) const { return floorToIndex(lat / _cellLat); }
    std::int64_t col(std::int64_t row, double lon) { return floorToIndex(lon / cellLon(row)); }

    double cellLon(std::int64_t row)
    {
        Row &slot = _rows[size_t(row) & (kRows - 1)];
        if (!slot.known || slot.row != row)
            slot = {row, rowCellLon(row, _cellLat, _r), true};
        return slot.cellLon;
    }

private:
    static constexpr size_t kRows = 1024;
    struct Row {
        std::int64_t row = 0;
        double cellLon = 0;
        bool known = false;
    };
    double _cellLat;
    double _r;
    std::array<Row, kRows> _rows{};
};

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
        const std::uint64_t key = keyOf(cell);
        const size_t mask = _slots.size() - 1;
        size_t i = hash(key) & mask;
        while (true) {
            Slot &s = _slots[i];
            if (s.cluster < 0) {
                s = {key, fresh};
                ++_used;
                return fresh;
            }
            if (s.key == key)
                return s.cluster;
            i = (i + 1) & mask;
        }
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        int cluster = -1;
    };

    // Both indexes fit in 32 bits (see floorToIndex).
    static std::uint64_t keyOf(const ClusterCell &c)
    {
        return std::uint64_t(std::uint32_t(std::int32_t(c.row))) << 32 |
               std::uint32_t(std::int32_t(c.col));
    }

    static size_t hash(std::uint64_t h)
    {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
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
            size_t i = hash(s.key) & mask;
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
    double r = std::cos(centerLat * kPi / 180) * 156543.03392 / std::pow(2.0, zoom) * 64 / 1000;
    // To nine significant digits: the latitude of a level pan, read back
    // from screen positions, wanders in its last bits, and the grid (and
    // with it every cluster) should not wander with it.
    if (std::isfinite(r) && r > 0) {
        const double unit = std::pow(10.0, std::floor(std::log10(r)) - 8);
        r = std::round(r / unit) * unit;
    }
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
    return CellFinder(r / kKmPerDegree, r)(lat, lon);
}

QList<MapTag> ClusterMembers::toList() const
{
    QList<MapTag> out;
    out.reserve(_count);
    for (const MapTag &t : *this)
        out.append(t);
    return out;
}

namespace {

// Clusters tags[pick[0]], tags[pick[1]]... (every tag without a pick).
// `position` gives a tag's position by its index in `tags`; `findCluster`
// its cluster number (`fresh` for a cell met the first time) through the
// cell table.
template <typename Position, typename FindCluster>
QList<Cluster> clusterWith(const QList<MapTag> &tags, const QList<qsizetype> *pick, Position position,
                           FindCluster findCluster)
{
    const qsizetype n = pick ? pick->size() : tags.size();
    auto at = [&](qsizetype i) { return pick ? (*pick)[i] : i; };

    // One pass: the cluster of each tag, and per cluster the count and the
    // sums of latitudes and longitudes, in input order.
    struct Acc {
        double latSum = 0;
        double lonSum = 0;
        qsizetype count = 0;
    };
    std::vector<Acc> acc;
    std::vector<int> clusterOf(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype t = at(i);
        const GeoPoint p = position(t);
        const int c = findCluster(t, p, int(acc.size()));
        if (size_t(c) == acc.size())
            acc.push_back({});
        Acc &a = acc[size_t(c)];
        a.latSum += p.lat;
        a.lonSum += p.lon;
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
        store->order[size_t(next[size_t(clusterOf[size_t(i)])]++)] = at(i);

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

QList<Cluster> clusterPicked(const QList<MapTag> &tags, const QList<qsizetype> *pick, double radiusKm)
{
    const double r = usableRadius(radiusKm);
    CellTable table(std::min<qsizetype>(pick ? pick->size() : tags.size(), 4096));
    auto cellOf = std::make_unique<CellFinder>(r / kKmPerDegree, r);
    return clusterWith(
        tags, pick, [&tags](qsizetype t) { return GeoPoint{tags[t].lat, tags[t].lon}; },
        [&](qsizetype, GeoPoint p, int fresh) { return table.find((*cellOf)(p.lat, p.lon), fresh); });
}

} // namespace

QList<Cluster> clusterByRadius(const QList<MapTag> &tags, double radiusKm)
{
    return clusterPicked(tags, nullptr, radiusKm);
}

QList<Cluster> clusterByRadius(const QList<MapTag> &tags, const QList<qsizetype> &pick, double radiusKm)
{
    const auto outside = [n = tags.size()](qsizetype i) { return i < 0 || i >= n; };
    if (std::none_of(pick.begin(), pick.end(), outside))
        return clusterPicked(tags, &pick, radiusKm);
    QList<qsizetype> valid = pick;
    valid.removeIf(outside);
    return clusterPicked(tags, &valid, radiusKm);
}

QList<Cluster> clusterInView(const TagPositionIndex &index, const QList<qsizetype> &pick, double radiusKm)
{
    const QList<MapTag> &tags = index.tags();
    const auto outside = [n = tags.size()](qsizetype i) { return i < 0 || i >= n; };
    if (std::any_of(pick.begin(), pick.end(), outside))
        return clusterByRadius(tags, pick, radiusKm);
    const double r = usableRadius(radiusKm);
    const double cellLat = r / kKmPerDegree;
    const std::vector<GeoPoint> &points = index.points();
    CellTable table(std::min<qsizetype>(pick.size(), 4096));
    auto cellOf = std::make_unique<CellFinder>(cellLat, r);
    auto position = [&points](qsizetype t) { return points[size_t(t)]; };
    // A view of few tags: each found on its own costs less than the cell
    // slots below take to clear.
    if (pick.size() < 8192)
        return clusterWith(tags, &pick, position, [&](qsizetype, GeoPoint p, int fresh) {
            return table.find((*cellOf)(p.lat, p.lon), fresh);
        });

    // Many tags: a grid cell of the index wholly inside one cluster cell
    // gives that cluster to all its tags, found once, when its first tag is
    // met (so clusters are numbered as the tags find them, as above). The
    // cluster cell of a box is that of its corners: the cell of a position
    // never decreases as the position grows.
    constexpr int kUnseen = -1;
    constexpr int kMixed = -2;
    // One slot per cell of the index, kept from view to view (a megabyte,
    // cleared where it was written rather than made anew on every report).
    static thread_local std::vector<int> slot(TagPositionIndex::kCells, kUnseen);
    std::vector<quint32> written;
    struct Clear {
        std::vector<quint32> &cells;
        ~Clear()
        {
            for (quint32 c : cells)
                slot[c] = kUnseen;
        }
    } clear{written};
    const std::vector<quint32> &cells = index.cells();
    auto wholeCell = [&](quint32 cell, ClusterCell *out) {
        GeoBounds box;
        if (!TagPositionIndex::cellBox(cell, &box))
            return false;
        const std::int64_t row = cellOf->row(box.south);
        if (cellOf->row(box.north) != row)
            return false;
        const std::int64_t col = cellOf->col(row, box.west);
        if (cellOf->col(row, box.east) != col)
            return false;
        *out = {row, col};
        return true;
    };
    return clusterWith(tags, &pick, position, [&](qsizetype t, GeoPoint p, int fresh) {
        int &s = slot[cells[size_t(t)]];
        if (s >= 0)
            return s;
        if (s == kUnseen)
            written.push_back(cells[size_t(t)]);
        ClusterCell whole;
        if (s == kUnseen && wholeCell(cells[size_t(t)], &whole)) {
            s = table.find(whole, fresh);
            return s;
        }
        s = kMixed;
        return table.find((*cellOf)(p.lat, p.lon), fresh);
    });
}

} // namespace ruvo
