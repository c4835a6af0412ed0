#pragma once
// The loaded tags' positions, indexed for the question every camera report
// asks: which tags lie in this view? A scan of the whole fleet on every pan
// step costs milliseconds at 120,000 tags; the index costs the tags near
// the view.

#include "models/models.h"
#include "platform/geo.h"

#include <QList>
#include <limits>
#include <vector>

namespace ruvo {

class TagPositionIndex {
public:
    TagPositionIndex() = default;
    // Built once per load: a grid of half-degree cells, the tags of each
    // cell together.
    explicit TagPositionIndex(const QList<MapTag> &tags);

    // The indexes of the tags `view` contains (GeoBounds::contains), in
    // their order in the list: exactly what a scan of all of them gives.
    QList<qsizetype> inView(const GeoBounds &view) const;
    // Whether the index was built over this very list.
    bool isFor(const QList<MapTag> &tags) const { return _tags.isSharedWith(tags) && _tags.size() == tags.size(); }

    // What the clustering of a view reads (clusterInView): the list, each
    // tag's position and grid cell in list order, and a box every position
    // of a cell lies in.
    const QList<MapTag> &tags() const { return _tags; }
    const std::vector<GeoPoint> &points() const { return _points; }
    const std::vector<quint32> &cells() const { return _cellOf; }
    static constexpr quint32 kCells = 360 * 720;
    // False for the cells at the grid's edges, which also hold what the
    // grid clamps: their tags are looked at one by one.
    static bool cellBox(quint32 cell, GeoBounds *box);

private:
    static constexpr int kRows = 360; // half degrees of latitude
    static constexpr int kCols = 720; // half degrees of longitude
    static int _row(double lat);
    static int _col(double lon);

    QList<MapTag> _tags;                // shared with the loaded list, never copied
    std::vector<GeoPoint> _points;      // the tags' positions, in list order
    std::vector<quint32> _cellOf;       // the tags' cells, in list order
    std::vector<quint32> _cellStart;    // kRows * kCols + 1 offsets into _order
    std::vector<quint32> _order;        // tag indexes, cell by cell
    // The box around every position (empty when there are none), and the
    // answer for a view holding it, made on the first such view.
    GeoBounds _extent{.north = -std::numeric_limits<double>::infinity(),
                      .south = std::numeric_limits<double>::infinity(),
                      .east = -std::numeric_limits<double>::infinity(),
                      .west = std::numeric_limits<double>::infinity()};
    mutable QList<qsizetype> _all;
};

} // namespace ruvo
