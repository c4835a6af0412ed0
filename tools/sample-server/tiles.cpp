/*
 * Answers map tile requests with one plain PNG, the same for each valid coordinate. tileAnswer
 * checks the path and its coordinates first, then the method, then the tag the client already
 * holds. The picture is drawn on first use and kept, so later requests share its bytes.
 */
#include "tiles.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>
#include <optional>

namespace ruvo::sample {

namespace {

constexpr int kTileSize = 256;
constexpr int kMaxZoom = 19;
// A client holding this tag gets a 304 and keeps its old picture, so change the text whenever
// makeTile's output changes.
const QByteArray kEtag = "\"ruvo-plain-tile-1\"";

// Drawn pixel by pixel: no painter, so no GUI application is needed.
QByteArray makeTile()
{
    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    image.fill(qRgb(0xEE, 0xEC, 0xE7));
    const QRgb minor = qRgb(0xE5, 0xE2, 0xDC);
    const QRgb edge = qRgb(0xD8, 0xD4, 0xCC);
    // Lines fall at 0, 64, 128 and 192; the right and bottom borders come from the neighbouring
    // tiles' own lines at 0.
    for (int k = 0; k < kTileSize; k += kTileSize / 4) {
        for (int t = 0; t < kTileSize; ++t) {
            image.setPixel(k, t, k == 0 ? edge : minor);
            image.setPixel(t, k, k == 0 ? edge : minor);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

const QByteArray &tilePng()
{
    static const QByteArray png = makeTile();
    return png;
}

// A whole number written with digits only ("007" is 7, "+7" is nothing).
std::optional<qint64> digits(const QString &text)
{
    // At most nine digits, so the conversion below cannot overflow.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return text.toLongLong();
}

test::Scripted notFound()
{
    return test::Scripted::raw(404, "Not Found\n", "text/plain");
}

} // namespace

bool isTilePath(const QString &path)
{
    return path.startsWith(QStringLiteral("/tiles/"));
}

test::Scripted tileAnswer(const QByteArray &method, const QString &path, const QByteArray &ifNoneMatch)
{
    const QStringList parts = path.split(QLatin1Char('/')); // "", "tiles", z, x, "y.png"
    if (parts.size() != 5 || !parts[4].endsWith(QStringLiteral(".png")))
        return notFound();
    const auto z = digits(parts[2]), x = digits(parts[3]), y = digits(parts[4].chopped(4));
    // z is bounded before it serves as a shift count; at z = 2, x and y may run from 0 to 3.
    if (!z || !x || !y || *z > kMaxZoom || *x >= (qint64(1) << *z) || *y >= (qint64(1) << *z))
        return notFound();
    if (method != "GET")
        return test::Scripted::raw(405, "Method Not Allowed\n", "text/plain").withHeader("Allow", "GET");
    const QByteArray cache = "public, max-age=604800";
    bool cached = false;
    // An empty header splits into one empty piece, which matches neither form and leads to the
    // full answer.
    for (const QByteArray &tag : ifNoneMatch.split(','))
        cached = cached || tag.trimmed() == kEtag || tag.trimmed() == "*";
    if (cached)
        return test::Scripted::empty(304).withHeader("ETag", kEtag).withHeader("Cache-Control", cache);
    return test::Scripted::raw(200, tilePng(), "image/png").withHeader("ETag", kEtag).withHeader("Cache-Control", cache);
}

} // namespace ruvo::sample
