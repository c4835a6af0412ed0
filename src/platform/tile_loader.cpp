#include "platform/tile_loader.h"

#include "api/http.h"
#include "platform/tile_source.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStandardPaths>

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

void TileLoader::want(const QList<TileId> &tiles)
{
    const QSet<TileId> wanted(tiles.begin(), tiles.end());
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
        if (!_inFlight.contains(t))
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
}

void TileLoader::finished(const TileId &tile, QNetworkReply *reply)
{
    if (_inFlight.value(tile) != reply) {
        reply->deleteLater();
        return;
    }
    _inFlight.remove(tile);
    QImage image;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        // Bytes that are no image give a null image: the tile stays empty.
        image.loadFromData(reply->readAll());
        if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied &&
            image.format() != QImage::Format_RGB32)
            image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                  : QImage::Format_RGB32);
    }
    reply->deleteLater();
    if (onFinished)
        onFinished(tile, image);
    pump();
}

} // namespace ruvo::tilemap
