#pragma once
// A scripted platform server on real HTTP at 127.0.0.1 for tests: it records
// every request and answers from a script.
//
//   FakeServer server;
//   server.on("GET", "/users/me", Scripted::json(200, {{"id", "u1"}}));
//   server.enqueue(Scripted::raw(502, "<html>", "text/html"));
//   ... ApiClient(server.baseUrl(), token) ...
//   QCOMPARE(server.last().path, "/api/v1/users/me");
//
// Answers: a route given with on() wins; else the next enqueued answer;
// else 404 {"detail": "Not Found"}.
//
// Hostile answers for the transport tests: stall(), dropBeforeBody(),
// closeConnection(), reset(), rawBytes(), corruptGzip(), flood(),
// trickle() and redirect() to another server.

#include "core/json.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <functional>
#include <optional>

namespace ruvo::test {

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;  // "GET", "POST", ...
    QByteArray path;    // as sent, percent-encoding kept: "/api/v1/users/me"
    QByteArray query;   // as sent, without "?"; empty when there was none
    RawHeaders headers;
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const { return header(name).has_value(); }
    Json json() const; // the body parsed; null when it is empty or not JSON
    // "METHOD /path?query", handy in failure messages and order checks.
    QByteArray line() const;
};

struct Scripted {
    enum class Fault {
        none,
        stall,          // no answer; the connection stays open until the client closes it
        dropBeforeBody, // closed as soon as the request's head is in, its body unread
        reset,          // reset (RST) once the request was read, no answer
        rawBytes,       // `body` written as it is in place of an HTTP answer, then closed
        flood,          // `status` and headers, then `floodBytes` of a JSON array written
                        // as fast as the client reads, without a Content-Length
        trickle,        // `status`, headers with the length of `body`, then `body` one
                        // byte every `trickleMs` (a host that is slow, never silent)
    };

    int status = 200;
    RawHeaders headers;
    QByteArray body;
    int delayMs = 0;     // answer only after this long
    bool drop = false;   // close the connection without an answer, once the request was read
    bool keepOpen = false; // leave the connection open after writing (a stalled body)
    Fault fault = Fault::none;
    qint64 floodBytes = 0;
    int trickleMs = 0;

    static Scripted json(int status, const Json &body);
    static Scripted json(const Json &body) { return json(200, body); }
    static Scripted raw(int status, QByteArray body, QByteArray contentType = {});
    static Scripted empty(int status = 200) { return raw(status, {}); }
    static Scripted closeConnection();
    static Scripted stall();
    static Scripted dropBeforeBody();
    static Scripted reset();
    static Scripted rawBytes(QByteArray bytes);
    // A 200 labelled gzip whose body is not gzip.
    static Scripted corruptGzip();
    static Scripted flood(qint64 bytes);
    static Scripted trickle(QByteArray body, QByteArray contentType, int msPerByte);
    static Scripted redirect(int status, QByteArray location);
    Scripted &&after(int ms) && { delayMs = ms; return std::move(*this); }
    Scripted &&stalled() && { keepOpen = true; return std::move(*this); }
    Scripted &&withHeader(QByteArray name, QByteArray value) &&
    {
        headers.append({std::move(name), std::move(value)});
        return std::move(*this);
    }
};

class FakeServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<Scripted(const RecordedRequest &)>;

    explicit FakeServer(QObject *parent = nullptr);

    quint16 port() const { return _port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // A standing answer for one method and path (without query). A path
    // not starting with "/api/v1" is taken below it.
    void on(QByteArray method, QByteArray path, Scripted answer);
    void on(QByteArray method, QByteArray path, Handler handler);
    void enqueue(Scripted answer);
    void clear(); // forgets routes, queue and recorded requests

    const QList<RecordedRequest> &requests() const { return _requests; }
    RecordedRequest last() const { return _requests.value(_requests.size() - 1); }
    // The paths of the recorded requests as "METHOD /path?query" lines.
    QList<QByteArray> lines() const;
    // Spins the event loop until n requests have arrived (true) or the time
    // runs out (false).
    bool waitForRequests(int n, int timeoutMs = 5000);
    // Connections accepted so far, and those of them still open (the
    // client has not closed them yet).
    int connections() const { return int(_sockets.size()); }
    int openConnections() const;
    // Spins the event loop until every connection is closed (true) or the
    // time runs out (false).
    bool waitForAllClosed(int timeoutMs = 5000);
    // Whether the answer to the n-th recorded request was delivered: written
    // whole, after which the client closed the connection (so the client has
    // read it to the end). A late answer that a test expects to be dropped
    // is checked after this, not after a fixed wait.
    bool delivered(qsizetype n) const { return _delivered.value(n, false); }
    // Spins the event loop until a request whose line ("METHOD /path?query")
    // begins with `line` was recorded and every such request's answer was
    // delivered (true), or the time runs out (false).
    bool waitUntilDelivered(const QByteArray &line, int timeoutMs = 5000);
    // As waitUntilDelivered, then until the screens' kit has also taken an
    // answer since the last of those was written (decoded, then handled or
    // dropped: ui::kit::answersTaken() moved past it). A check of what an
    // answer did, or that a late one was dropped, comes after this.
    bool waitUntilHandled(const QByteArray &line, int timeoutMs = 5000);

Q_SIGNALS:
    void requestReceived();
    void answerDelivered();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    class Listener;
    void watchHead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Scripted &answer, qsizetype request);
    struct Route {
        QByteArray method;
        QByteArray path;
        Handler handler;
        std::optional<Scripted> fixed; // a standing answer given as such
    };
    quint16 _port = 0;
    QList<Route> _routes;
    QList<Scripted> _queue;
    QList<RecordedRequest> _requests;
    QList<bool> _delivered; // by request
    // The kit's count of answers taken when the answer was written: it
    // cannot have been taken before.
    QList<quint64> _takenWhenWritten; // by request
    quint64 _generation = 0; // counts clear()s: an old answer marks nothing
    QList<QPointer<QTcpSocket>> _sockets;
};

// A standing answer that serves `all` in pages by the request's skip and
// limit: a bare array, or {"data": page, "count": size} when `withCount`.
FakeServer::Handler pagesOf(std::shared_ptr<Json> all, bool withCount, int delayMs = 0);

// Writes a whole HTTP/1.1 answer on the socket and closes it. Shared with
// the sample server.
void writeAnswer(QTcpSocket *socket, const Scripted &answer);
QByteArray methodName(const QHttpServerRequest &request);

} // namespace ruvo::test
