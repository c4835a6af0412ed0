#pragma once
// One load of the tag map and what is built over its tags once per load:
// the position index, the bounds the camera fits to, and the clusters of
// the whole list at the radius the camera had when the load began (what
// the map draws until the camera reports). Each is a pass over every tag,
// tens of milliseconds at 120,000, so it is built on a worker with the
// reply; the screen takes a load in by swapping a pointer. A load is freed
// on a worker too, also one that is never shown (a newer load won, or the
// screen closed first).

#include "models/models.h"
#include "platform/geo.h"
#include "screens/tags/tag_clustering.h"
#include "screens/tags/tag_positions.h"

#include <QList>
#include <memory>
#include <optional>

namespace ruvo {

struct TagMapLoad {
    QList<MapTag> tags;
    TagPositionIndex positions;      // over `tags`
    std::optional<GeoBounds> bounds; // around every tag; none without tags
    double radiusKm = 0;             // the radius `clusters` were made with
    QList<Cluster> clusters;         // clusterByRadius(tags, radiusKm); the screen takes them
};

// Builds the load over `tags`. Touches nothing but its arguments, so it
// runs on any thread.
std::shared_ptr<TagMapLoad> buildTagMapLoad(QList<MapTag> tags, double radiusKm);

} // namespace ruvo
