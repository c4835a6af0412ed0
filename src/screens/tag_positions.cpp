#include "screens/tag_positions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace ruvo {

namespace {
// A position's cell is found through (lat + 90) * 2, rounded once; a cell's
// box is widened by far more than that rounding can move a position.
constexpr double kHair = 1e-9;
} // namespace

int TagPositionIndex::_row(double lat)
{
    return std::clamp(int(std::floor((lat + 90.0) * 2.0)), 0, kRows - 1);
}

int TagPositionIndex::_col(double lon)
{
    return std::clamp(int(std::floor((lon + 180.0) * 2.0)), 0, kCols - 1);
}

bool TagPositionIndex::cellBox(quint32 cell, GeoBounds *box)
{
    const int row = int(cell / kCols);
    const int col = int(cell % kCols);
    if (row <= 0 || row >= kRows - 1 || col <= 0 || col >= kCols - 1)
        return false;
    *box = {.north = (row + 1) * 0.5 - 90.0 + kHair,
            .south = row * 0.5 - 90.0 - kHair,
            .east = (col + 1) * 0.5 - 180.0 + kHair,
            .west = col * 0.5 - 180.0 - kHair};
    return true;
}

TagPositionIndex::TagPositionIndex(const QList<MapTag> &tags) : _tags(tags)
{
    // A counting sort by cell: two passes over the tags, no comparisons.
    _cellStart.assign(size_t(kRows) * kCols + 1, 0);
    _cellOf.resize(size_t(tags.size()));
    _points.resize(size_t(tags.size()));
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const quint32 cell = quint32(_row(tags[i].lat) * kCols + _col(tags[i].lon));
        _cellOf[size_t(i)] = cell;
        _points[size_t(i)] = {tags[i].lat, tags[i].lon};
        ++_cellStart[cell + 1];
    }
    for (size_t c = 1; c < _cellStart.size(); ++c)
        _cellStart[c] += _cellStart[c - 1];
    _order.resize(size_t(tags.size()));
    std::vector<quint32> next(_cellStart.begin(), _cellStart.end() - 1);
    for (qsizetype i = 0; i < tags.size(); ++i)
        _order[next[_cellOf[size_t(i)]]++] = quint32(i);
    for (const GeoPoint &p : _points) {
        _extent.south = std::min(_extent.south, p.lat);
        _extent.north = std::max(_extent.north, p.lat);
        _extent.west = std::min(_extent.west, p.lon);
        _extent.east = std::max(_extent.east, p.lon);
    }
}

QList<qsizetype> TagPositionIndex::inView(const GeoBounds &view) const
{
    QList<qsizetype> out;
    // Every loaded tag lies on the globe, so the view clamped to it holds
    // all the view can contain; an empty or undefined view holds none.
    if (_tags.isEmpty() || !(view.south <= view.north) || !(view.west <= view.east))
        return out;
    if (view.north < -90 || view.south > 90 || view.east < -180 || view.west > 180)
        return out;
    // A view holding the whole fleet (zoomed out) holds every tag: one list
    // for all such views, shared rather than built each time.
    if (view.contains({_extent.south, _extent.west}) && view.contains({_extent.north, _extent.east})) {
        if (_all.size() != _tags.size()) {
            _all.resize(_tags.size());
            std::iota(_all.begin(), _all.end(), qsizetype(0));
        }
        return _all;
    }
    const int row0 = _row(std::max(view.south, -90.0));
    const int row1 = _row(std::min(view.north, 90.0));
    const int col0 = _col(std::max(view.west, -180.0));
    const int col1 = _col(std::min(view.east, 180.0));
    // The hits marked in a bit per tag, then read in list order: cheaper
    // than sorting them when many tags are in view.
    std::vector<quint64> hits((size_t(_tags.size()) + 63) / 64, 0);
    qsizetype count = 0;
    auto mark = [&](quint32 i) {
        hits[i / 64] |= quint64(1) << (i % 64);
        ++count;
    };
    auto inside = [&view](const GeoBounds &box) {
        return box.south >= view.south && box.north <= view.north && box.west >= view.west &&
               box.east <= view.east;
    };
    for (int r = row0; r <= row1; ++r) {
        for (int c = col0; c <= col1; ++c) {
            const quint32 cell = quint32(r * kCols + c);
            const quint32 begin = _cellStart[cell];
            const quint32 end = _cellStart[cell + 1];
            if (begin == end)
                continue;
            GeoBounds box;
            if (cellBox(cell, &box) && inside(box)) {
                // A cell inside the view: all its tags are, unchecked.
                for (quint32 k = begin; k < end; ++k)
                    mark(_order[k]);
                continue;
            }
            for (quint32 k = begin; k < end; ++k) {
                const quint32 i = _order[k];
                if (view.contains(_points[i]))
                    mark(i);
            }
        }
    }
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

} // namespace ruvo
