#pragma once
// Fetches raster tiles for one map view over the process-wide network
// manager: a few at a time, most wanted first, through the app's disk
// cache (which honours the tile server's cache headers). Tiles that are no
// longer wanted are dropped from the queue, or aborted when already
// on the wire.
//
// A tile server is not trusted with memory or the UI thread: a body past
// kMaxTileBytes is aborted as it arrives (with or without a length), an
// image larger than kMaxTilePixels a side is refused from its header
// before anything is decoded, and decoding runs on a worker thread; its
// result counts only while the tile is still wanted.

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
    // A tile's body (a 256 or 512 pixel PNG is tens of kilobytes) and its
    // picture's width and height at most.
    static constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;
    static constexpr int kMaxTilePixels = 1024;

    // The tile's picture from its bytes, as the map draws it: a null image
    // for bytes that are no image, or one larger than kMaxTilePixels a side
    // (its size is read before it is decoded). Any thread.
    static QImage decodeTile(const QByteArray &bytes);

    explicit TileLoader(QObject *parent = nullptr);
    ~TileLoader() override;

    // Called for every finished tile: its image, or a null image when it
    // could not be fetched or its bytes are no image.
    std::function<void(const TileId &, const QImage &)> onFinished;

    // The tiles wanted now, most wanted first. Starts the first ones,
    // aborts those on the wire that are not in the list, forgets queued
    // ones that are not in it.
    void want(const QList<TileId> &tiles);

    bool isLoading(const TileId &tile) const { return _inFlight.contains(tile) || _decoding.contains(tile); }
    qsizetype inFlightCount() const { return _inFlight.size(); }
    qsizetype queuedCount() const { return _queue.size(); }
    qsizetype decodingCount() const { return _decoding.size(); }

private:
    void pump();
    void start(const TileId &tile);
    void finished(const TileId &tile, QNetworkReply *reply);
    void decoded(const TileId &tile, quint64 ticket, const QImage &image);
    void drop(QNetworkReply *reply);

    QHash<TileId, QNetworkReply *> _inFlight;
    QList<TileId> _queue;
    // Tiles whose bytes are being decoded, by the ticket of that decode: a
    // result whose ticket is no longer here is dropped.
    QHash<TileId, quint64> _decoding;
    quint64 _nextTicket = 1;
};

} // namespace ruvo::tilemap
