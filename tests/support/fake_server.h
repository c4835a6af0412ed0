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

#include "core/json.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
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
    int status = 200;
    RawHeaders headers;
    QByteArray body;
    int delayMs = 0;     // answer only after this long
    bool drop = false;   // close the connection without an answer
    bool keepOpen = false; // leave the connection open after writing (a stalled body)

    static Scripted json(int status, const Json &body);
    static Scripted json(const Json &body) { return json(200, body); }
    static Scripted raw(int status, QByteArray body, QByteArray contentType = {});
    static Scripted empty(int status = 200) { return raw(status, {}); }
    static Scripted closeConnection();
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

Q_SIGNALS:
    void requestReceived();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        QByteArray path;
        Handler handler;
    };
    quint16 _port = 0;
    QList<Route> _routes;
    QList<Scripted> _queue;
    QList<RecordedRequest> _requests;
};

// Writes a whole HTTP/1.1 answer on the socket and closes it. Shared with
// the sample server.
void writeAnswer(QTcpSocket *socket, const Scripted &answer);
QByteArray methodName(const QHttpServerRequest &request);

} // namespace ruvo::test
