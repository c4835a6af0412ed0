#pragma once
// Grouping of map tags that lie close together on screen into one marker.
//
// The cluster radius is the ground length of 64 screen pixels at the
// camera's zoom and centre latitude. clusterByRadius sorts tags into
// latitude/longitude grid cells of that size in one linear pass: cells are
// never merged with their neighbours, and the clusters come in the order in
// which their cells were first met, so markers keep a stable order from one
// redraw to the next. Everything here is pure and cheap enough to run on
// every camera move over 120,000 tags.

#include "models/models.h"
#include "platform/geo.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace ruvo {

class TagPositionIndex;

// The smallest cluster radius: 5 metres.
inline constexpr double kMinClusterRadiusKm = 0.005;

// The ground length in km of 64 screen pixels at camera zoom `zoom` and
// centre latitude `centerLat` (degrees), never below 5 m.
double clusterRadiusKm(double zoom, double centerLat);

// The radius as the "Cluster resolution" card shows it: "857 m", "2.4 km",
// "439 km".
QString fmtRadius(double km);

// The grid cell of a position for a radius: row and column, and the key text
// "row:col" ("505:-572").
struct ClusterCell {
    std::int64_t row = 0;
    std::int64_t col = 0;
    QString key() const;
    bool operator==(const ClusterCell &) const = default;
};
ClusterCell clusterCell(double lat, double lon, double radiusKm);

namespace detail {
// Where the members of the clusters of one run come from, shared by those
// clusters, so a cluster stays valid on its own however long it is kept,
// and building 120,000 clusters copies no tag.
class MemberSource {
public:
    explicit MemberSource(QList<MapTag> tags) : _tags(std::move(tags)) {}
    virtual ~MemberSource() = default;
    const QList<MapTag> &tags() const { return _tags; }
    // The list indexes of cluster `cluster`'s members, in input order.
    virtual const qsizetype *members(qsizetype cluster) const = 0;

private:
    QList<MapTag> _tags; // the input, shared (no copy of the tags)
};
} // namespace detail

// The members of one cluster: a read-only list of tags in input order.
// The first member and the count are known at once; the others may be
// found only when first asked for (the clusters of a view).
class ClusterMembers {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MapTag;
        using difference_type = std::ptrdiff_t;
        using pointer = const MapTag *;
        using reference = const MapTag &;
        const_iterator() = default;
        const_iterator(const ClusterMembers *m, qsizetype i) : _m(m), _i(i) {}
        const MapTag &operator*() const { return (*_m)[_i]; }
        const MapTag *operator->() const { return &(*_m)[_i]; }
        const_iterator &operator++() { ++_i; return *this; }
        const_iterator operator++(int) { auto t = *this; ++_i; return t; }
        bool operator==(const const_iterator &o) const { return _i == o._i && _m == o._m; }
    private:
        const ClusterMembers *_m = nullptr;
        qsizetype _i = 0;
    };

    ClusterMembers() = default;
    ClusterMembers(std::shared_ptr<const detail::MemberSource> source, qsizetype cluster, qsizetype count,
                   qsizetype first)
        : _source(std::move(source)), _cluster(cluster), _count(count), _first(first)
    {
    }

    qsizetype size() const { return _count; }
    bool isEmpty() const { return _count == 0; }
    const MapTag &operator[](qsizetype i) const
    {
        if (i == 0)
            return first();
        return _source->tags().at(_source->members(_cluster)[i]);
    }
    const MapTag &first() const { return _source->tags().at(_first); }
    // The list index of the first member.
    qsizetype firstIndex() const { return _first; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, _count}; }
    QList<MapTag> toList() const;

private:
    std::shared_ptr<const detail::MemberSource> _source;
    qsizetype _cluster = 0;
    qsizetype _count = 0;
    qsizetype _first = 0;
};

// One group of tags: the mean position of its members and the members
// themselves (at least one), in the order clusterByRadius met them.
struct Cluster {
    double lat = 0;
    double lon = 0;
    ClusterMembers members;

    GeoPoint center() const { return {lat, lon}; }
};

// Groups the tags by grid cells of the radius (km). The input is not
// changed. A radius that is not a positive finite number counts as 5 m.
QList<Cluster> clusterByRadius(const QList<MapTag> &tags, double radiusKm);
// The same for the tags at the given indexes of `tags`, in that order
// (those in view, say), without copying them. Indexes outside the list are
// skipped.
QList<Cluster> clusterByRadius(const QList<MapTag> &tags, const QList<qsizetype> &pick, double radiusKm);
// The clusters of the tags `view` contains: the groups, counts, order and
// members of clusterByRadius over those tags in list order, at a cost that
// grows with the cells in view rather than the tags. A group of the index
// wholly inside one cluster cell counts at once, with its sums; so a
// cluster's mean is the same as member by member up to the rounding of the
// sums (a pin's and a pair's exactly). The members are found when first
// asked for.
QList<Cluster> clusterInView(const TagPositionIndex &index, const GeoBounds &view, double radiusKm);
// The number of tags the clusters hold together.
qsizetype clusteredCount(const QList<Cluster> &clusters);

} // namespace ruvo
