#pragma once
// Where the map's raster tiles come from: a URL template with {z}, {x} and
// {y} ("https://tile.openstreetmap.org/{z}/{x}/{y}.png") and the User-Agent
// that names the app on every tile request. Both are build settings
// (RUVO_TILE_URL_TEMPLATE, RUVO_TILE_USER_AGENT); tests point them at a
// loopback tile server at run time.

#include "platform/web_mercator.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace ruvo::tilemap {

QString urlTemplate();
QByteArray userAgent();
// The template filled in for one tile.
QUrl tileUrl(const TileId &tile);
// The attribution the map shows in its bottom-right corner.
QString attribution();

// Replaces the build settings for the rest of the process (tests and
// benchmarks only); an empty template restores them.
void setTileSourceForTesting(const QString &urlTemplate, const QByteArray &userAgent);

} // namespace ruvo::tilemap
