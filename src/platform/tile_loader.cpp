#include "platform/tile_loader.h"

#include "api/http.h"
#include "core/background_pool.h"
#include "platform/tile_source.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

namespace ruvo::tilemap {

QNetworkDiskCache *diskCache()
{
    QNetworkAccessManager *nam = http::manager();
    if (auto *cache = qobject_cast<QNetworkDiskCache *>(nam->cache()))
        return cache;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/ruvo-dashboard");
    auto *cache = new QNetworkDiskCache(nam);
    cache->setCacheDirectory(dir + QStringLiteral("/tiles"));
    nam->setCache(cache); // the manager takes it
    return cache;
}

TileLoader::TileLoader(QObject *parent) : QObject(parent)
{
    diskCache();
}

TileLoader::~TileLoader()
{
    for (QNetworkReply *reply : std::as_const(_inFlight))
        drop(reply);
}

void TileLoader::drop(QNetworkReply *reply)
{
    // Abort emits finished at once; we no longer listen. (Only our own
    // connections go: the manager's own ones carry the abort.)
    QObject::disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

QImage TileLoader::decodeTile(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxTilePixels || size.height() > kMaxTilePixels)
        return {};
    QImage image;
    if (!reader.read(&image) || image.width() > kMaxTilePixels || image.height() > kMaxTilePixels)
        return {};
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    return image;
}

void TileLoader::want(const QList<TileId> &tiles)
{
    const QSet<TileId> wanted(tiles.begin(), tiles.end());
    // A decode of a tile no longer wanted runs on; its result is dropped.
    _decoding.removeIf([&wanted](const auto &it) { return !wanted.contains(it.key()); });
    QList<QNetworkReply *> gone;
    for (auto it = _inFlight.begin(); it != _inFlight.end();) {
        if (wanted.contains(it.key())) {
            ++it;
        } else {
            gone.append(it.value());
            it = _inFlight.erase(it);
        }
    }
    for (QNetworkReply *reply : gone)
        drop(reply);
    _queue.clear();
    for (const TileId &t : tiles) {
        if (!isLoading(t))
            _queue.append(t);
    }
    pump();
}

void TileLoader::pump()
{
    while (_inFlight.size() < kMaxInFlight && !_queue.isEmpty())
        start(_queue.takeFirst());
}

void TileLoader::start(const TileId &tile)
{
    QNetworkRequest req(tileUrl(tile));
    req.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // The cache decides by the server's headers: fresh entries are served
    // without a request, stale ones revalidated.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // A stalled tile must not hold one of the few slots for long.
    req.setTransferTimeout(20'000);
    QNetworkReply *reply = http::manager()->get(req);
    _inFlight.insert(tile, reply);
    connect(reply, &QNetworkReply::finished, this, [this, tile, reply] { finished(tile, reply); });
    // Past the ceiling, declared or as it arrives, the tile is a failure
    // (finished follows the abort) and receiving stops.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaxTileBytes || total > kMaxTileBytes)
            reply->abort();
    });
}

void TileLoader::finished(const TileId &tile, QNetworkReply *reply)
{
    if (_inFlight.value(tile) != reply) {
        reply->deleteLater();
        return;
    }
    _inFlight.remove(tile);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
    const QByteArray bytes = ok ? reply->read(kMaxTileBytes + 1) : QByteArray();
    reply->deleteLater();
    if (!ok || bytes.size() > kMaxTileBytes) {
        if (onFinished)
            onFinished(tile, QImage());
        pump();
        return;
    }
    // The picture is decoded on a worker thread; the answer comes back to
    // this thread through the application object, which outlives the
    // loader, and counts only if the loader and its wish are still there.
    const quint64 ticket = _nextTicket++;
    _decoding.insert(tile, ticket);
    QPointer<TileLoader> self(this);
    if (QThreadPool *pool = backgroundPool()) { // none once the program is ending
        pool->start([self, tile, ticket, bytes] {
            const QImage image = decodeTile(bytes);
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [self, tile, ticket, image] {
                        if (self)
                            self->decoded(tile, ticket, image);
                    },
                    Qt::QueuedConnection);
        });
    }
    pump();
}

void TileLoader::decoded(const TileId &tile, quint64 ticket, const QImage &image)
{
    const auto it = _decoding.constFind(tile);
    if (it == _decoding.cend() || *it != ticket)
        return; // no longer wanted, or wanted again since
    _decoding.erase(it);
    if (onFinished)
        onFinished(tile, image);
}

} // namespace ruvo::tilemap
