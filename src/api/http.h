#pragma once
// The HTTP exchange under ApiClient: one process-wide network manager, one
// connection per request, a time-out on the whole exchange (or until the
// headers arrive), redirects to the same origin only.

#include "api/reply.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <optional>

class QHttpMultiPart;
class QNetworkAccessManager;

namespace ruvo::http {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Request {
    QByteArray method;
    QUrl url;
    Headers headers;
    std::optional<QByteArray> body;        // sent as is when present
    QHttpMultiPart *multipart = nullptr;   // a streamed upload; the reply takes it
    // When set, the request is aborted as soon as this object is destroyed.
    QPointer<const QObject> caller;
};

enum class TimeoutScope {
    WholeExchange, // connect, send, status, headers and the complete body
    UntilHeaders,  // until status and headers arrive; the body then has no limit
};

// The time limits of every exchange, in milliseconds. Tests shorten them.
struct Timeouts {
    int standardMs = 30'000;
    int longMs = 120'000; // backup download and upload
};
Timeouts &timeouts();

// The one manager of the process (created on first use, owned by the
// application object).
QNetworkAccessManager *manager();

// Sends the request and completes with the response, whatever its status.
// Throws TimeoutError when the time runs out (the request is left to finish
// on its own and its answer dropped) and TransportError when no HTTP reply
// arrives (refused, reset, name not found, TLS failure).
QCoro::Task<HttpResponse> send(Request request, int timeoutMs,
                               TimeoutScope scope = TimeoutScope::WholeExchange);

} // namespace ruvo::http
