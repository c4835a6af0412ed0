#pragma once
// A raster tile server on real HTTP at 127.0.0.1 for the map tests and
// benchmarks. Every tile is a 256 x 256 PNG in a colour of its own (with
// its z/x/y written on it), so a test can tell from a grab which tile is
// drawn where. It records every request; while `holding` it keeps the
// answers back until released, and notes the held requests whose client
// hung up (a cancelled tile).
//
//   TileServer tiles;
//   tilemap::setTileSourceForTesting(tiles.urlTemplate(), "com.ruvo.test/1");
//
// Header-only: it has no signals, so it needs no moc.

#include "platform/web_mercator.h"

#include <QAbstractHttpServer>
#include <QBuffer>
#include <QColor>
#include <QDeadlineTimer>
#include <QHash>
#include <QHttpServerRequest>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <optional>

namespace ruvo::test {

class TileServer : public QAbstractHttpServer {
public:
    struct Hit {
        TileId tile;
        QByteArray path;
        QByteArray userAgent;
    };

    // Answers kept back while holding, and the hung-up ones.
    bool holding = false;
    // Sent with every tile; empty for none.
    QByteArray cacheControl = "max-age=86400";
    // The body of a tile; none answers 404. Default: picture().
    std::function<std::optional<QByteArray>(const TileId &)> bodyFor;
    // Tiles sent without a Content-Length: the body ends when the server
    // closes the connection.
    bool withoutLength = false;

    TileServer() { start(); }
    // Over TLS with this certificate.
    TileServer(const QSslCertificate &certificate, const QSslKey &key) : _tls(true)
    {
        sslSetup(certificate, key); // before listening
        start();
    }

    quint16 port() const { return _port; }
    QString urlTemplate() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/tiles/{z}/{x}/{y}.png")
            .arg(_tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(_port);
    }


    const QList<Hit> &hits() const { return _hits; }
    QList<TileId> hitTiles() const
    {
        QList<TileId> out;
        for (const Hit &h : _hits)
            out.append(h.tile);
        return out;
    }
    qsizetype heldCount() const { return _held.size(); }
    const QList<TileId> &cancelled() const { return _cancelled; }
    void forget()
    {
        _hits.clear();
        _cancelled.clear();
    }

    // Answers the oldest held request (false when none is held).
    bool releaseNext()
    {
        while (!_held.isEmpty()) {
            Held h = _held.takeFirst();
            if (h.socket) {
                answer(h.socket, h.tile);
                return true;
            }
        }
        return false;
    }
    void releaseAll()
    {
        while (releaseNext()) {
        }
    }

    // Spins the event loop until n requests have arrived.
    bool waitForHits(qsizetype n, int timeoutMs = 5000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (_hits.size() < n && !deadline.hasExpired())
            QTest::qWait(5);
        return _hits.size() >= n;
    }

    // The colour a tile is painted in.
    static QColor colorOf(const TileId &t)
    {
        return QColor::fromHsv((t.x * 37 + t.y * 91 + t.z * 53) % 360, 70, 230);
    }
    static QByteArray picture(const TileId &t)
    {
        QImage img(256, 256, QImage::Format_RGB32);
        img.fill(colorOf(t));
        {
            QPainter p(&img);
            p.setPen(colorOf(t).darker(125));
            p.drawRect(0, 0, 255, 255);
            p.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter,
                       QStringLiteral("%1/%2/%3").arg(t.z).arg(t.x).arg(t.y));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return png;
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        static const QRegularExpression re(QStringLiteral("^/tiles/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
        const auto m = re.match(QString::fromUtf8(path));
        TileId tile{-1, -1, -1};
        if (m.hasMatch())
            tile = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
        QByteArray agent;
        for (const auto &[name, value] : request.headers()) {
            if (name.compare("user-agent", Qt::CaseInsensitive) == 0)
                agent = value;
        }
        _hits.append({tile, path, agent});
        if (holding) {
            QPointer<QTcpSocket> guard(socket);
            _held.append({tile, guard});
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, guard, tile] {
                for (qsizetype i = 0; i < _held.size(); ++i) {
                    if (_held[i].socket == guard) {
                        _held.removeAt(i);
                        _cancelled.append(tile);
                        return;
                    }
                }
            });
        } else {
            answer(socket, tile);
        }
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        write(socket, 404, "text/plain", "not found");
    }

private:
    void start()
    {
        _port = listen(QHostAddress::LocalHost, 0);
        if (_port == 0)
            qFatal("TileServer: cannot listen on 127.0.0.1");
    }

    struct Held {
        TileId tile;
        QPointer<QTcpSocket> socket;
    };

    void answer(QTcpSocket *socket, const TileId &tile)
    {
        if (!tile.isValid()) {
            write(socket, 404, "text/plain", "no such tile");
            return;
        }
        if (!bodyFor && !_pictures.contains(tile))
            _pictures.insert(tile, picture(tile));
        const std::optional<QByteArray> body = bodyFor ? bodyFor(tile) : _pictures.value(tile);
        if (!body)
            write(socket, 404, "text/plain", "no such tile");
        else
            write(socket, 200, "image/png", *body);
    }

    // A keep-alive answer: the client may send its next tile on the same
    // connection.
    void write(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                         "\r\nContent-Type: " + type + "\r\n";
        out += withoutLength ? QByteArray("Connection: close\r\n")
                             : "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (!cacheControl.isEmpty())
            out += "Cache-Control: " + cacheControl + "\r\n";
        out += "\r\n" + body;
        socket->write(out);
        if (withoutLength)
            socket->disconnectFromHost(); // after what is written has gone
    }

    quint16 _port = 0;
    bool _tls = false;
    QList<Hit> _hits;
    QList<Held> _held;
    QList<TileId> _cancelled;
    QHash<TileId, QByteArray> _pictures;
};

} // namespace ruvo::test
