#pragma once
// Fetches raster tiles for one map view over the process-wide network
// manager: a few at a time, most wanted first, through the app's disk
// cache (which honours the tile server's cache headers). Tiles that are no
// longer wanted are dropped from the queue, or aborted when already
// on the wire.

#include "platform/web_mercator.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <functional>

class QNetworkDiskCache;
class QNetworkReply;

namespace ruvo::tilemap {

// The disk cache of the tiles, in the app's cache folder; installed on the
// process-wide manager on first use (API requests neither read nor write
// it).
QNetworkDiskCache *diskCache();

class TileLoader : public QObject {
public:
    // Requests on the wire at once (the per-host connection limit).
    static constexpr int kMaxInFlight = 6;

    explicit TileLoader(QObject *parent = nullptr);
    ~TileLoader() override;

    // Called for every finished tile: its image, or a null image when it
    // could not be fetched or its bytes are no image.
    std::function<void(const TileId &, const QImage &)> onFinished;

    // The tiles wanted now, most wanted first. Starts the first ones,
    // aborts those on the wire that are not in the list, forgets queued
    // ones that are not in it.
    void want(const QList<TileId> &tiles);

    bool isLoading(const TileId &tile) const { return _inFlight.contains(tile); }
    qsizetype inFlightCount() const { return _inFlight.size(); }
    qsizetype queuedCount() const { return _queue.size(); }

private:
    void pump();
    void start(const TileId &tile);
    void finished(const TileId &tile, QNetworkReply *reply);
    void drop(QNetworkReply *reply);

    QHash<TileId, QNetworkReply *> _inFlight;
    QList<TileId> _queue;
};

} // namespace ruvo::tilemap
