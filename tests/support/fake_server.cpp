#include "support/fake_server.h"

#include <QDeadlineTimer>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace ruvo::test {

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return std::nullopt;
}

Json RecordedRequest::json() const
{
    if (body.isEmpty())
        return nullptr;
    Json value = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return value.is_discarded() ? Json() : value;
}

QByteArray RecordedRequest::line() const
{
    return method + ' ' + path + (query.isEmpty() ? QByteArray() : '?' + query);
}

Scripted Scripted::json(int status, const Json &body)
{
    Scripted s;
    s.status = status;
    s.headers = {{"Content-Type", "application/json"}};
    s.body = toJsonBytes(body);
    return s;
}

Scripted Scripted::raw(int status, QByteArray body, QByteArray contentType)
{
    Scripted s;
    s.status = status;
    if (!contentType.isEmpty())
        s.headers = {{"Content-Type", contentType}};
    s.body = std::move(body);
    return s;
}

Scripted Scripted::closeConnection()
{
    Scripted s;
    s.drop = true;
    return s;
}

QByteArray methodName(const QHttpServerRequest &request)
{
    using M = QHttpServerRequest::Method;
    switch (request.method()) {
    case M::Get: return "GET";
    case M::Put: return "PUT";
    case M::Delete: return "DELETE";
    case M::Post: return "POST";
    case M::Head: return "HEAD";
    case M::Options: return "OPTIONS";
    case M::Patch: return "PATCH";
    case M::Connect: return "CONNECT";
    case M::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

void writeAnswer(QTcpSocket *socket, const Scripted &answer)
{
    if (answer.drop) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : answer.headers) {
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
        out += name + ": " + value + "\r\n";
    }
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += answer.body;
    socket->write(out);
    if (!answer.keepOpen)
        socket->disconnectFromHost();
}

FakeServer::FakeServer(QObject *parent) : QAbstractHttpServer(parent)
{
    _port = listen(QHostAddress::LocalHost, 0);
    if (_port == 0)
        qFatal("FakeServer: cannot listen on 127.0.0.1");
}

QString FakeServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

static QByteArray fullPath(QByteArray path)
{
    return path.startsWith("/api/v1") ? path : "/api/v1" + path;
}

void FakeServer::on(QByteArray method, QByteArray path, Scripted answer)
{
    on(std::move(method), std::move(path), [answer](const RecordedRequest &) { return answer; });
}

void FakeServer::on(QByteArray method, QByteArray path, Handler handler)
{
    // A later route for the same place replaces the earlier one.
    path = fullPath(path);
    _routes.removeIf([&](const Route &r) { return r.method == method && r.path == path; });
    _routes.append({std::move(method), std::move(path), std::move(handler)});
}

void FakeServer::enqueue(Scripted answer)
{
    _queue.append(std::move(answer));
}

void FakeServer::clear()
{
    _routes.clear();
    _queue.clear();
    _requests.clear();
}

QList<QByteArray> FakeServer::lines() const
{
    QList<QByteArray> out;
    for (const auto &r : _requests)
        out.append(r.line());
    return out;
}

bool FakeServer::waitForRequests(int n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (_requests.size() < n && !deadline.hasExpired())
        QTest::qWait(5);
    return _requests.size() >= n;
}

bool FakeServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest rec;
    rec.method = methodName(request);
    rec.path = request.url().path(QUrl::FullyEncoded).toUtf8();
    rec.query = request.url().query(QUrl::FullyEncoded).toUtf8();
    rec.headers = request.headers();
    rec.body = request.body();
    _requests.append(rec);

    Scripted answer = Scripted::json(404, {{"detail", "Not Found"}});
    bool routed = false;
    for (const auto &route : _routes) {
        if (route.method == rec.method && route.path == rec.path) {
            answer = route.handler(rec);
            routed = true;
            break;
        }
    }
    if (!routed && !_queue.isEmpty())
        answer = _queue.takeFirst();
    Q_EMIT requestReceived();

    if (answer.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(answer.delayMs, this, [guard, answer] {
            if (guard)
                writeAnswer(guard, answer);
        });
    } else {
        writeAnswer(socket, answer);
    }
    return true;
}

void FakeServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeAnswer(socket, Scripted::json(404, {{"detail", "Not Found"}}));
}

} // namespace ruvo::test
