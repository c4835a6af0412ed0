#include "screens/tags/tag_clustering.h"

#include "screens/tags/tag_positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace ruvo {
namespace {

constexpr double kKmPerDegree = 111;

// floor(q) for a q well inside 64 bits, without a library call: the cast
// cuts towards zero.
std::int64_t floorInRange(double q)
{
    const std::int64_t cut = std::int64_t(q);
    return double(cut) > q ? cut - 1 : cut;
}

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
    return floorInRange(q);
}

// floorToIndex(x / divisor), mostly without the division, which is what a
// cell lookup waits for: x times the inverse lies within a few units in
// the last place of the quotient, so the two floors agree unless the
// product lies that close to a whole number; then the division decides.
std::int64_t floorQuotient(double x, double divisor, double inverse)
{
    const double q = x * inverse;
    if (q > -2e9 && q < 2e9) { // false for NaN
        const std::int64_t f = floorInRange(q);
        const double frac = q - double(f);
        const double margin = 1e-14 * (std::abs(q) + 1);
        if (frac > margin && frac < 1 - margin)
            return f;
    }
    return floorToIndex(x / divisor);
}

double usableRadius(double radiusKm)
{
    return radiusKm > 0 && std::isfinite(radiusKm) ? radiusKm : kMinClusterRadiusKm;
}

// The width in degrees of longitude of the cells of one row.
double rowCellLon(std::int64_t row, double cellLat, double r)
{
    double k = std::cos((double(row) + 0.5) * cellLat * std::numbers::pi / 180);
    if (!(k >= 0.01)) // also a cosine of an absurd row
        k = 0.01;
    return r / (k * kKmPerDegree);
}

// The cell of a position. The row widths are remembered: neighbouring tags
// mostly share rows, and the cosine costs more than all the rest.
class CellFinder {
public:
    CellFinder(double cellLat, double r) : _cellLat(cellLat), _inverseLat(1 / cellLat), _r(r) {}

    ClusterCell operator()(double lat, double lon)
    {
        ClusterCell c;
        c.row = row(lat);
        c.col = col(c.row, lon);
        return c;
    }
    std::int64_t row(double lat) const { return floorQuotient(lat, _cellLat, _inverseLat); }
    std::int64_t col(std::int64_t row, double lon)
    {
        const Row &r = _row(row);
        return floorQuotient(lon, r.cellLon, r.inverse);
    }
    double cellLon(std::int64_t row) { return _row(row).cellLon; }

private:
    static constexpr size_t kRows = 256;
    struct Row {
        std::int64_t row = 0;
        double cellLon = 0;
        double inverse = 0;
        bool known = false;
    };
    const Row &_row(std::int64_t row)
    {
        Row &slot = _rows[size_t(row) & (kRows - 1)];
        if (!slot.known || slot.row != row) {
            const double width = rowCellLon(row, _cellLat, _r);
            slot = {row, width, 1 / width, true};
        }
        return slot;
    }

    double _cellLat;
    double _inverseLat;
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
    double r = std::cos(centerLat * std::numbers::pi / 180) * 156543.03392 / std::pow(2.0, zoom) * 64 / 1000;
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

qsizetype clusteredCount(const QList<Cluster> &clusters)
{
    qsizetype n = 0;
    for (const Cluster &c : clusters)
        n += c.members.size();
    return n;
}

namespace {

// The members of a run laid out cluster after cluster, each in input order.
class LaidOutMembers : public detail::MemberSource {
public:
    using MemberSource::MemberSource;
    const qsizetype *members(qsizetype cluster) const override { return order.data() + offsets[size_t(cluster)]; }

    std::vector<qsizetype> order;
    std::vector<qsizetype> offsets;
};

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
        qsizetype first = 0;
    };
    std::vector<Acc> acc;
    std::vector<int> clusterOf(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype t = at(i);
        const GeoPoint p = position(t);
        const int c = findCluster(p, int(acc.size()));
        if (size_t(c) == acc.size())
            acc.push_back({0, 0, 0, t});
        Acc &a = acc[size_t(c)];
        a.latSum += p.lat;
        a.lonSum += p.lon;
        ++a.count;
        clusterOf[size_t(i)] = c;
    }

    // The members laid out cluster after cluster, each in input order.
    auto store = std::make_shared<LaidOutMembers>(tags);
    store->order.resize(size_t(n));
    store->offsets.resize(acc.size());
    std::vector<qsizetype> next(acc.size());
    qsizetype offset = 0;
    for (size_t c = 0; c < acc.size(); ++c) {
        store->offsets[c] = next[c] = offset;
        offset += acc[c].count;
    }
    for (qsizetype i = 0; i < n; ++i)
        store->order[size_t(next[size_t(clusterOf[size_t(i)])]++)] = at(i);

    QList<Cluster> out;
    out.reserve(qsizetype(acc.size()));
    std::shared_ptr<const detail::MemberSource> shared = std::move(store);
    for (size_t c = 0; c < acc.size(); ++c) {
        const Acc &a = acc[c];
        out.append(Cluster{a.latSum / double(a.count), a.lonSum / double(a.count),
                           ClusterMembers(shared, qsizetype(c), a.count, a.first)});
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
        [&](GeoPoint p, int fresh) { return table.find((*cellOf)(p.lat, p.lon), fresh); });
}

// The members of the clusters of a view, found in the index when a
// cluster's are first asked for (a click, a test): the tags of its cell in
// the view, in list order.
class ViewMembers : public detail::MemberSource {
public:
    ViewMembers(const TagPositionIndex &index, const GeoBounds &view, double r, std::vector<ClusterCell> cells)
        : MemberSource(index.tags()), _index(index), _view(view), _r(r), _cells(std::move(cells)),
          _found(_cells.size())
    {
    }

    const qsizetype *members(qsizetype cluster) const override
    {
        std::vector<qsizetype> &found = _found[size_t(cluster)];
        if (found.empty()) {
            const ClusterCell cell = _cells[size_t(cluster)];
            CellFinder cellOf(_r / kKmPerDegree, _r);
            auto mayHold = [&](const GeoBounds &box) {
                if (cell.row < cellOf.row(box.south) || cell.row > cellOf.row(box.north))
                    return false;
                return cellOf.row(box.south) != cellOf.row(box.north) ||
                       (cell.col >= cellOf.col(cell.row, box.west) && cell.col <= cellOf.col(cell.row, box.east));
            };
            auto holdsOnly = [&](const GeoBounds &box) {
                return cellOf.row(box.south) == cell.row && cellOf.row(box.north) == cell.row &&
                       cellOf.col(cell.row, box.west) == cell.col && cellOf.col(cell.row, box.east) == cell.col;
            };
            const TagPositionIndex::Data &d = *_index.data();
            _index.visit(
                _view,
                // A node that holds none of the cell's tags is taken whole
                // and dropped; one that holds only them, taken whole.
                [&](const TagPositionIndex::Node &n) { return !mayHold(n.box()) || holdsOnly(n.box()); },
                [&](const TagPositionIndex::Node &n) {
                    if (!mayHold(n.box()))
                        return;
                    for (quint32 k = n.begin(), end = n.end(); k < end; ++k)
                        found.push_back(qsizetype(d.treeOrder[k]));
                },
                [&](qsizetype i, const GeoPoint &p) {
                    if (cellOf(p.lat, p.lon) == cell)
                        found.push_back(i);
                });
            std::sort(found.begin(), found.end());
        }
        return found.data();
    }

private:
    TagPositionIndex _index;
    GeoBounds _view;
    double _r;
    std::vector<ClusterCell> _cells;
    mutable std::vector<std::vector<qsizetype>> _found;
};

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

QList<Cluster> clusterInView(const TagPositionIndex &index, const GeoBounds &view, double radiusKm)
{
    if (!index.data())
        return {};
    const double r = usableRadius(radiusKm);
    CellFinder cellOf(r / kKmPerDegree, r);
    CellTable table(256);
    struct Acc {
        double latSum = 0;
        double lonSum = 0;
        qsizetype count = 0;
        qsizetype first = 0;
        ClusterCell cell;
    };
    std::vector<Acc> acc;
    // Nodes and tags come in tree order, mostly several of one cell after
    // another: the cell added to last is asked first.
    int last = -1;
    auto add = [&](const ClusterCell &cell, qsizetype count, double latSum, double lonSum, qsizetype first) {
        const int c = last >= 0 && acc[size_t(last)].cell == cell ? last : table.find(cell, int(acc.size()));
        last = c;
        if (size_t(c) == acc.size()) {
            acc.push_back({latSum, lonSum, count, first, cell});
            return;
        }
        Acc &a = acc[size_t(c)];
        a.latSum += latSum;
        a.lonSum += lonSum;
        a.count += count;
        a.first = std::min(a.first, first);
    };
    // The cell of a node's tags when they all share one: the cell of a
    // position never decreases as the position grows, so the cells of the
    // box's corners bound those of every tag inside.
    ClusterCell whole;
    auto oneCell = [&](const TagPositionIndex::Node &n) {
        const GeoBounds box = n.box();
        const std::int64_t row = cellOf.row(box.south);
        if (cellOf.row(box.north) != row)
            return false;
        const std::int64_t col = cellOf.col(row, box.west);
        if (cellOf.col(row, box.east) != col)
            return false;
        whole = {row, col};
        return true;
    };
    index.visit(
        view, oneCell,
        [&](const TagPositionIndex::Node &n) { add(whole, n.count(), n.latSum(), n.lonSum(), qsizetype(n.first())); },
        [&](qsizetype i, const GeoPoint &p) { add(cellOf(p.lat, p.lon), 1, p.lat, p.lon, i); });

    // In the order their cells were first met in the list.
    std::vector<qsizetype> byFirst(acc.size());
    for (size_t c = 0; c < acc.size(); ++c)
        byFirst[c] = qsizetype(c);
    std::sort(byFirst.begin(), byFirst.end(),
              [&](qsizetype a, qsizetype b) { return acc[size_t(a)].first < acc[size_t(b)].first; });
    std::vector<ClusterCell> cells;
    cells.reserve(acc.size());
    for (const qsizetype c : byFirst)
        cells.push_back(acc[size_t(c)].cell);
    std::shared_ptr<const detail::MemberSource> members =
        std::make_shared<ViewMembers>(index, view, r, std::move(cells));
    QList<Cluster> out;
    out.reserve(qsizetype(acc.size()));
    for (size_t k = 0; k < byFirst.size(); ++k) {
        const Acc &a = acc[size_t(byFirst[k])];
        out.append(Cluster{a.latSum / double(a.count), a.lonSum / double(a.count),
                           ClusterMembers(members, qsizetype(k), a.count, a.first)});
    }
    return out;
}

} // namespace ruvo
