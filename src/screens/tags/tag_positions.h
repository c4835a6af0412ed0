#pragma once
// The loaded tags' positions, indexed for the questions every camera report
// asks: which tags lie in this view, how many, and how do they group into
// the cluster cells? A pass over every tag in view costs milliseconds at
// 120,000 tags and tens of them at a million; the index answers from the
// groups of tags it keeps, looking at single tags only where a group
// straddles the edge of the view or of a cluster cell.
//
// The index is a quadtree over latitude and longitude. Each node holds a
// box around its tags (every tag of the node lies inside, edges included),
// how many they are, the sums of their latitudes and longitudes, and the
// first of them in list order. Leaves hold a few tags, stored in tree
// order next to each other.

#include "models/models.h"
#include "platform/geo.h"

#include <QList>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace ruvo {

class TagPositionIndex {
public:
    struct Data;

    // One node of the tree, as a visit hands it on: its box, its tags and
    // what they add up to.
    class Node {
    public:
        Node(const Data &d, quint32 i) : _d(&d), _i(i) {}
        GeoBounds box() const;         // around its tags, edges included
        quint32 begin() const;         // its tags: treeOrder[begin, end)
        quint32 end() const;
        qsizetype count() const { return qsizetype(end() - begin()); }
        double latSum() const;         // over its tags
        double lonSum() const;
        quint32 first() const;         // the smallest list index among its tags

    private:
        const Data *_d;
        quint32 _i;
    };

    TagPositionIndex() = default;
    // Built once per load: a sort of the positions by their place on a
    // fine grid (linear time), then the tree over them.
    explicit TagPositionIndex(const QList<MapTag> &tags);

    // The indexes of the tags `view` contains (GeoBounds::contains), in
    // their order in the list: exactly what a scan of all of them gives.
    QList<qsizetype> inView(const GeoBounds &view) const;
    // How many they are, without listing them.
    qsizetype countInView(const GeoBounds &view) const;
    // Whether the index was built over this very list.
    bool isFor(const QList<MapTag> &tags) const;

    const QList<MapTag> &tags() const;
    // Each tag's position, in list order.
    const std::vector<GeoPoint> &points() const;

    // Calls whole(node) for each node wholly in view for which
    // takeWhole(node) holds, and one(listIndex, position) for every other
    // tag in view; descends where neither applies. Nothing is visited
    // twice, and every tag in view is visited once, in tree order.
    template <typename TakeWhole, typename Whole, typename One>
    void visit(const GeoBounds &view, TakeWhole takeWhole, Whole whole, One one) const;

    // The data the index shares with every cluster made from it.
    std::shared_ptr<const Data> data() const { return _d; }

private:
    std::shared_ptr<const Data> _d;
};

// The tags a view contains, in list order, found as they are asked for:
// the first rows by a scan of the list from the top (cheap while many of
// the tags are in view), or all of them from the index at once (cheap
// while few are), whichever costs less for the row asked for.
class InViewRows {
public:
    // `count`: how many tags the view contains (countInView).
    InViewRows(TagPositionIndex index, const GeoBounds &view, qsizetype count);
    qsizetype size() const { return _count; }
    // The list index of the row-th tag in view.
    qsizetype at(qsizetype row) const;
    // The row of a list index, or -1 when that tag is not in view.
    qsizetype rowOf(qsizetype index) const;

private:
    void _scanUntil(qsizetype hits, qsizetype index) const;
    void _listAll() const;
    // What listing all of them costs, in tags looked at.
    qsizetype _listCost() const { return 4 * _count + 64; }

    TagPositionIndex _index;
    GeoBounds _view;
    qsizetype _count;
    mutable std::vector<quint32> _rows;  // found so far, in list order
    mutable qsizetype _scanned = 0;      // the scan's next list index
    mutable bool _all = false;           // _rows holds every one
};

// The tree in preorder: a node's subtree is the run of nodes from it to
// its `skip`, so a visit reads the nodes forward, jumping over the
// subtrees it takes whole or leaves out. A visit waits for memory more than
// it computes, so a node is small: its box is kept in floats rounded
// outwards, and a box a hair larger than its tags only makes a visit look
// closer (at the tags themselves), never decide wrongly. A node whose tags
// all lie on one point says so, and its box is that point exactly, so such
// a crowd is never looked at tag by tag for the rounding alone.
struct TagPositionIndex::Data {
    struct Place {
        float south = 0;
        float north = 0;
        float west = 0;
        float east = 0;
        quint32 skip = 0;   // the node after its subtree
        quint32 begin = 0;  // its tags in tree order: [begin, end)
        quint32 end = 0;    // (the top bit: its tags all lie on one point; lists stay far below 2^31)
        quint32 first = 0;  // the smallest list index among its tags
        double latSum = 0;  // over its tags, in tree order
        double lonSum = 0;
        static constexpr quint32 kOnePoint = 0x80000000u;
        quint32 stop() const { return end & ~kOnePoint; }
        bool onePoint() const { return (end & kOnePoint) != 0; }
        GeoBounds box() const { return {double(north), double(south), double(east), double(west)}; }
    };
    QList<MapTag> tags;                // shared with the loaded list, never copied
    std::vector<GeoPoint> points;      // list order
    std::vector<Place> nodes;          // preorder, nodes[0] the root (when there are tags on the globe)
    std::vector<GeoPoint> treePoints;  // tree order
    std::vector<quint32> treeOrder;    // tree order: list indexes
    std::vector<quint32> offGlobe;     // tags without a place on the globe, looked at one by one
};

inline GeoBounds TagPositionIndex::Node::box() const
{
    const Data::Place &n = _d->nodes[_i];
    if (!n.onePoint())
        return n.box();
    const GeoPoint &p = _d->treePoints[n.begin];
    return {p.lat, p.lat, p.lon, p.lon};
}
inline quint32 TagPositionIndex::Node::begin() const { return _d->nodes[_i].begin; }
inline quint32 TagPositionIndex::Node::end() const { return _d->nodes[_i].stop(); }
inline double TagPositionIndex::Node::latSum() const { return _d->nodes[_i].latSum; }
inline double TagPositionIndex::Node::lonSum() const { return _d->nodes[_i].lonSum; }
inline quint32 TagPositionIndex::Node::first() const { return _d->nodes[_i].first; }

inline bool TagPositionIndex::isFor(const QList<MapTag> &tags) const
{
    return _d && _d->tags.isSharedWith(tags) && _d->tags.size() == tags.size();
}

inline bool boxWithin(const GeoBounds &box, const GeoBounds &view)
{
    return box.south >= view.south && box.north <= view.north && box.west >= view.west && box.east <= view.east;
}

inline bool boxesMeet(const GeoBounds &a, const GeoBounds &b)
{
    return a.south <= b.north && a.north >= b.south && a.west <= b.east && a.east >= b.west;
}

template <typename TakeWhole, typename Whole, typename One>
void TagPositionIndex::visit(const GeoBounds &view, TakeWhole takeWhole, Whole whole, One one) const
{
    if (!_d)
        return;
    const Data &d = *_d;
    for (const quint32 i : d.offGlobe)
        if (view.contains(d.points[i]))
            one(qsizetype(i), d.points[i]);
    if (!(view.south <= view.north) || !(view.west <= view.east))
        return;
    const quint32 count = quint32(d.nodes.size());
    quint32 i = 0;
    while (i < count) {
        const Data::Place &n = d.nodes[i];
        const GeoBounds box = Node(d, i).box();
        if (!boxesMeet(box, view)) {
            i = n.skip;
            continue;
        }
        const bool inside = boxWithin(box, view);
        if (inside && takeWhole(Node(d, i))) {
            whole(Node(d, i));
            i = n.skip;
            continue;
        }
        if (n.skip == i + 1) { // a leaf
            for (quint32 k = n.begin, stop = n.stop(); k < stop; ++k)
                if (inside || view.contains(d.treePoints[k]))
                    one(qsizetype(d.treeOrder[k]), d.treePoints[k]);
            i = n.skip;
            continue;
        }
        ++i; // into its first child
    }
}

} // namespace ruvo
