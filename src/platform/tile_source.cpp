// The only file compiled with the tile settings, so changing them rebuilds
// just this one.
#include "platform/tile_source.h"

#ifndef RUVO_TILE_URL_TEMPLATE
#define RUVO_TILE_URL_TEMPLATE "https://tile.openstreetmap.org/{z}/{x}/{y}.png"
#endif
#ifndef RUVO_TILE_USER_AGENT
#define RUVO_TILE_USER_AGENT "com.ruvo.dashboard"
#endif

namespace ruvo::tilemap {
namespace {

struct Source {
    QString urlTemplate = QStringLiteral(RUVO_TILE_URL_TEMPLATE);
    QByteArray userAgent = QByteArrayLiteral(RUVO_TILE_USER_AGENT);
};

// Built from the build settings on first use, then shared by the getters, tileUrl() and the test
// override, which writes through the returned reference.
Source &source()
{
    static Source s;
    return s;
}

} // namespace

QString urlTemplate()
{
    return source().urlTemplate;
}

QByteArray userAgent()
{
    return source().userAgent;
}

QUrl tileUrl(const TileId &tile)
{
    // A copy, so the shared template keeps its placeholders for the next tile. Zoom 3, column 4,
    // row 2 turns the default into a path ending in /3/4/2.png.
    QString url = source().urlTemplate;
    url.replace(QLatin1String("{z}"), QString::number(tile.z));
    url.replace(QLatin1String("{x}"), QString::number(tile.x));
    url.replace(QLatin1String("{y}"), QString::number(tile.y));
    return QUrl(url);
}

QString attribution()
{
    return QStringLiteral("\u00A9 OpenStreetMap contributors");
}

void setTileSourceForTesting(const QString &urlTemplate, const QByteArray &userAgent)
{
    // An empty template resets both fields and ignores the userAgent argument.
    if (urlTemplate.isEmpty()) {
        source() = Source{};
        return;
    }
    source().urlTemplate = urlTemplate;
    source().userAgent = userAgent;
}

} // namespace ruvo::tilemap
