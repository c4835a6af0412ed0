#include "screens/tags/tag_positions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

namespace ruvo {

namespace {

// The grid the tags are sorted on: 2^28 steps of latitude and of longitude
// (under a metre), finer than the smallest cluster cell.
constexpr int kBits = 28;
// A node of this many tags or fewer is a leaf.
constexpr qsizetype kLeafTags = 16;

bool onGlobe(const GeoPoint &p)
{
    return p.lat >= -90 && p.lat <= 90 && p.lon >= -180 && p.lon <= 180; // false for NaN
}

// The nearest float at or below (above) a coordinate.
float floatBelow(double v)
{
    const float f = float(v);
    return double(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}
float floatAbove(double v)
{
    const float f = float(v);
    return double(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

quint32 step(double v, double low, double span)
{
    const double q = std::floor((v - low) / span * double(1u << kBits));
    return quint32(std::clamp(q, 0.0, double((1u << kBits) - 1)));
}

// The bits of y and x interleaved (y above x in each pair): tags close on
// the globe get close codes, and a node of the tree is a run of codes.
quint64 morton(quint32 y, quint32 x)
{
    auto spread = [](quint64 v) {
        v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
        v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
        v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
        v = (v | (v << 2)) & 0x3333333333333333ull;
        v = (v | (v << 1)) & 0x5555555555555555ull;
        return v;
    };
    return spread(y) << 1 | spread(x);
}

// Sorts (code, list index) pairs by code, ties in list order: four passes
// of 14 bits over the 56-bit codes.
void radixSort(std::vector<quint64> &codes, std::vector<quint32> &order)
{
    constexpr int kDigit = 14;
    constexpr size_t kBuckets = size_t(1) << kDigit;
    std::vector<quint64> codesTmp(codes.size());
    std::vector<quint32> orderTmp(order.size());
    std::vector<quint32> count(kBuckets);
    for (int shift = 0; shift < 2 * kBits; shift += kDigit) {
        std::fill(count.begin(), count.end(), 0);
        for (const quint64 c : codes)
            ++count[(c >> shift) & (kBuckets - 1)];
        quint32 sum = 0;
        for (quint32 &c : count)
            sum += std::exchange(c, sum);
        for (size_t i = 0; i < codes.size(); ++i) {
            const quint32 at = count[(codes[i] >> shift) & (kBuckets - 1)]++;
            codesTmp[at] = codes[i];
            orderTmp[at] = order[i];
        }
        codes.swap(codesTmp);
        order.swap(orderTmp);
    }
}

} // namespace

TagPositionIndex::TagPositionIndex(const QList<MapTag> &tags)
{
    auto d = std::make_shared<Data>();
    d->tags = tags;
    const qsizetype n = tags.size();
    d->points.resize(size_t(n));
    std::vector<quint64> codes;
    std::vector<quint32> order;
    codes.reserve(size_t(n));
    order.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const GeoPoint p{tags[i].lat, tags[i].lon};
        d->points[size_t(i)] = p;
        if (!onGlobe(p)) {
            d->offGlobe.push_back(quint32(i));
            continue;
        }
        codes.push_back(morton(step(p.lat, -90, 180), step(p.lon, -180, 360)));
        order.push_back(quint32(i));
    }
    radixSort(codes, order);
    d->treeOrder = std::move(order);
    d->treePoints.resize(d->treeOrder.size());
    for (size_t k = 0; k < d->treeOrder.size(); ++k)
        d->treePoints[k] = d->points[d->treeOrder[k]];

    // The tree, top down and in preorder: a node is a run of codes sharing
    // their first bits; its children split the run by the next two bits
    // in which its codes differ (a node with one child would only repeat
    // it). A node is written when it is taken from the stack, and its
    // children go onto the stack last first, so each subtree is one run of
    // nodes.
    if (!codes.empty()) {
        struct Pending {
            quint32 begin;
            quint32 end;
        };
        std::vector<Pending> pending{{0, quint32(codes.size())}};
        while (!pending.empty()) {
            const Pending at = pending.back();
            pending.pop_back();
            Data::Place place;
            place.begin = at.begin;
            place.end = at.end;
            d->nodes.push_back(place);
            // A few tags, or tags all on one grid step: a leaf.
            const quint64 differ = codes[at.begin] ^ codes[at.end - 1];
            if (qsizetype(at.end - at.begin) <= kLeafTags || differ == 0)
                continue;
            // The codes are sorted, so all of the run agree above the
            // highest bit in which its first and last differ.
            const int shift = (63 - std::countl_zero(differ)) & ~1;
            Pending children[4];
            int made = 0;
            quint32 from = at.begin;
            for (quint64 quarter = 0; quarter < 4 && from < at.end; ++quarter) {
                const auto stop = std::partition_point(codes.begin() + from, codes.begin() + at.end,
                                                       [&](quint64 c) { return ((c >> shift) & 3) <= quarter; });
                const quint32 to = quint32(stop - codes.begin());
                if (to > from)
                    children[made++] = {from, to};
                from = to;
            }
            while (made > 0)
                pending.push_back(children[--made]);
        }
        const quint32 count = quint32(d->nodes.size());
        // Where each subtree ends: at the first node after it whose tags
        // begin past its own.
        std::vector<quint32> open;
        for (quint32 i = 0; i < count; ++i) {
            while (!open.empty() && d->nodes[open.back()].end <= d->nodes[i].begin) {
                d->nodes[open.back()].skip = i;
                open.pop_back();
            }
            open.push_back(i);
        }
        for (const quint32 i : open)
            d->nodes[i].skip = count;

        // Boxes, sums and first tags bottom up: children come after their
        // parent, so a backward pass meets every child before its parent.
        std::vector<GeoBounds> boxes(count);
        for (quint32 i = count; i-- > 0;) {
            Data::Place &node = d->nodes[i];
            GeoBounds &box = boxes[i];
            if (node.skip == i + 1) {
                const std::span<const GeoPoint> points(d->treePoints.data() + node.begin, node.end - node.begin);
                box = GeoBounds::around(points, [](const GeoPoint &p) { return p; });
                node.first = d->treeOrder[node.begin];
                for (quint32 k = node.begin; k < node.end; ++k) {
                    node.latSum += d->treePoints[k].lat;
                    node.lonSum += d->treePoints[k].lon;
                    node.first = std::min(node.first, d->treeOrder[k]);
                }
                continue;
            }
            // Its children: the first follows it, each next one follows
            // the subtree before.
            box = boxes[i + 1];
            node.first = d->nodes[i + 1].first;
            for (quint32 c = i + 1; c < node.skip; c = d->nodes[c].skip) {
                const GeoBounds &b = boxes[c];
                box.north = std::max(box.north, b.north);
                box.south = std::min(box.south, b.south);
                box.east = std::max(box.east, b.east);
                box.west = std::min(box.west, b.west);
                node.latSum += d->nodes[c].latSum;
                node.lonSum += d->nodes[c].lonSum;
                node.first = std::min(node.first, d->nodes[c].first);
            }
        }
        for (quint32 i = 0; i < count; ++i) {
            Data::Place &node = d->nodes[i];
            const GeoBounds &box = boxes[i];
            node.south = floatBelow(box.south);
            node.north = floatAbove(box.north);
            node.west = floatBelow(box.west);
            node.east = floatAbove(box.east);
            if (box.isPoint())
                node.end |= Data::Place::kOnePoint;
        }
    }
    _d = std::move(d);
}

const QList<MapTag> &TagPositionIndex::tags() const
{
    static const QList<MapTag> none;
    return _d ? _d->tags : none;
}

const std::vector<GeoPoint> &TagPositionIndex::points() const
{
    static const std::vector<GeoPoint> none;
    return _d ? _d->points : none;
}

QList<qsizetype> TagPositionIndex::inView(const GeoBounds &view) const
{
    QList<qsizetype> out;
    if (!_d || _d->tags.isEmpty())
        return out;
    const Data &d = *_d;
    // The hits marked in a bit per tag, then read in list order: cheaper
    // than sorting them when many tags are in view.
    std::vector<quint64> hits((size_t(d.tags.size()) + 63) / 64, 0);
    qsizetype count = 0;
    auto mark = [&](quint32 i) {
        hits[i / 64] |= quint64(1) << (i % 64);
        ++count;
    };
    visit(
        view, [](const Node &) { return true; },
        [&](const Node &n) {
            for (quint32 k = n.begin(), end = n.end(); k < end; ++k)
                mark(d.treeOrder[k]);
        },
        [&](qsizetype i, const GeoPoint &) { mark(quint32(i)); });
    out.reserve(count);
    for (size_t w = 0; w < hits.size(); ++w) {
        quint64 bits = hits[w];
        while (bits) {
            out.append(qsizetype(w * 64 + size_t(std::countr_zero(bits))));
            bits &= bits - 1;
        }
    }
    return out;
}

qsizetype TagPositionIndex::countInView(const GeoBounds &view) const
{
    qsizetype count = 0;
    visit(
        view, [](const Node &) { return true; }, [&](const Node &n) { count += n.count(); },
        [&](qsizetype, const GeoPoint &) { ++count; });
    return count;
}

InViewRows::InViewRows(TagPositionIndex index, const GeoBounds &view, qsizetype count)
    : _index(std::move(index)), _view(view), _count(count)
{
}

qsizetype InViewRows::at(qsizetype row) const
{
    if (row < 0 || row >= _count)
        return -1;
    if (!_all && row >= qsizetype(_rows.size())) {
        // The scan meets a tag in view every total / count tags.
        const qsizetype total = qsizetype(_index.points().size());
        const double scanCost = double(row + 1 - qsizetype(_rows.size())) * double(total) / double(_count);
        if (scanCost < double(_listCost()))
            _scanUntil(row + 1, total);
        else
            _listAll();
    }
    return row < qsizetype(_rows.size()) ? qsizetype(_rows[size_t(row)]) : -1;
}

qsizetype InViewRows::rowOf(qsizetype index) const
{
    const qsizetype total = qsizetype(_index.points().size());
    if (index < 0 || index >= total)
        return -1;
    if (!_all && index >= _scanned) {
        if (index + 1 - _scanned < _listCost())
            _scanUntil(_count, index + 1);
        else
            _listAll();
    }
    const auto it = std::lower_bound(_rows.begin(), _rows.end(), quint32(index));
    return it != _rows.end() && *it == quint32(index) ? qsizetype(it - _rows.begin()) : -1;
}

void InViewRows::_scanUntil(qsizetype hits, qsizetype index) const
{
    const std::vector<GeoPoint> &points = _index.points();
    const qsizetype total = qsizetype(points.size());
    while (_scanned < total && (qsizetype(_rows.size()) < hits && _scanned < index)) {
        if (_view.contains(points[size_t(_scanned)]))
            _rows.push_back(quint32(_scanned));
        ++_scanned;
    }
    if (_scanned >= total || qsizetype(_rows.size()) >= _count)
        _all = true;
}

void InViewRows::_listAll() const
{
    std::vector<quint32> rows;
    rows.reserve(size_t(_count));
    const TagPositionIndex::Data &d = *_index.data();
    _index.visit(
        _view, [](const TagPositionIndex::Node &) { return true; },
        [&](const TagPositionIndex::Node &n) {
            rows.insert(rows.end(), d.treeOrder.begin() + n.begin(), d.treeOrder.begin() + n.end());
        },
        [&](qsizetype i, const GeoPoint &) { rows.push_back(quint32(i)); });
    std::sort(rows.begin(), rows.end());
    _rows = std::move(rows);
    _all = true;
}

} // namespace ruvo
