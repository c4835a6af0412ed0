#include "screens/tags/tag_map_load.h"

#include "core/background_pool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace ruvo {

namespace {

// Frees a load where its last holder lets go, unless that is the UI
// thread: there it goes to the background pool (freeing 120,000 tags and their
// index holds a thread some 20 ms).
void freeLoad(TagMapLoad *load)
{
    QCoreApplication *app = QCoreApplication::instance();
    QThreadPool *pool = backgroundPool();
    if (app && pool && QThread::currentThread() == app->thread()) {
        pool->start([load] { delete load; });
        return;
    }
    delete load;
}

} // namespace

std::shared_ptr<TagMapLoad> buildTagMapLoad(QList<MapTag> tags, double radiusKm)
{
    std::shared_ptr<TagMapLoad> load(new TagMapLoad, freeLoad);
    load->positions = TagPositionIndex(tags);
    if (!tags.isEmpty())
        load->bounds = GeoBounds::around(tags, [](const MapTag &t) { return GeoPoint{t.lat, t.lon}; });
    load->radiusKm = radiusKm;
    load->clusters = clusterByRadius(tags, radiusKm);
    load->tags = std::move(tags);
    return load;
}

} // namespace ruvo
