/*
 * Runs a scripted HTTP server on the loopback interface inside the test's own event loop. Listener
 * passes each new socket to watchHead(), which may cut the connection once the head is in, and
 * then to Qt's HTTP server, which calls handleRequest(). That records the request and picks the
 * answer: a matching route first, then the queue's head, then a 404. Plain answers go out through
 * answer(), which follows them until the client closes; faulty or kept-open ones go through
 * writeAnswer(). The wait functions spin the event loop until the recorded state fits.
 */
#include "support/fake_server.h"

#include "widgets/kit_await.h"

#include <QDeadlineTimer>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace ruvo::test {

// The first header of that name wins, whatever its case. A header present with an empty value
// gives an empty array, not nullopt.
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
    // Parsing without exceptions marks bad text as discarded, and that becomes null, so a
    // malformed body reads the same as an empty one.
    Json value = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return value.is_discarded() ? Json() : value;
}

// Gives for example "GET /api/v1/tags?skip=10"; the wait functions match the start of this text.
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
    // An empty type leaves the Content-Type header out altogether instead of sending it blank.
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

static Scripted withFault(Scripted::Fault fault)
{
    Scripted s;
    s.fault = fault;
    return s;
}

Scripted Scripted::stall() { return withFault(Fault::stall); }
Scripted Scripted::dropBeforeBody() { return withFault(Fault::dropBeforeBody); }
Scripted Scripted::reset() { return withFault(Fault::reset); }

Scripted Scripted::rawBytes(QByteArray bytes)
{
    Scripted s = withFault(Fault::rawBytes);
    s.body = std::move(bytes);
    return s;
}

Scripted Scripted::corruptGzip()
{
    // The gzip magic, then bytes that inflate to nothing sensible.
    Scripted s = raw(200, QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + QByteArray(64, '\xA5'),
                     "application/json");
    s.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    return s;
}

Scripted Scripted::flood(qint64 bytes)
{
    Scripted s = withFault(Fault::flood);
    s.headers = {{"Content-Type", "application/json"}};
    s.floodBytes = bytes;
    return s;
}

Scripted Scripted::trickle(QByteArray body, QByteArray contentType, int msPerByte)
{
    Scripted s = raw(200, std::move(body), std::move(contentType));
    s.fault = Fault::trickle;
    s.trickleMs = msPerByte;
    return s;
}

Scripted Scripted::redirect(int status, QByteArray location)
{
    return empty(status).withHeader("Location", std::move(location));
}

// Routes compare the method byte for byte, so they must be registered with these upper case names.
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

namespace {

// Closes with a reset (RST) instead of an orderly close: no lingering.
void resetConnection(QTcpSocket *socket)
{
    linger option{};
    option.l_onoff = 1;
    option.l_linger = 0;
#ifdef Q_OS_WIN
    ::setsockopt(SOCKET(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char *>(&option), sizeof option);
#else
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
#endif
    // abort() closes the descriptor, so the linger option has to be set before it.
    socket->abort();
}

// A Content-Length among the scripted headers is kept as it is, even if it does not fit the body;
// otherwise withLength adds the real size. Without either, the end of the body is told by the
// connection closing.
QByteArray statusAndHeaders(const Scripted &answer, bool withLength)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : answer.headers) {
        hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
        out += name + ": " + value + "\r\n";
    }
    if (withLength && !hasLength)
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    return out + "Connection: close\r\n\r\n";
}

// "[0,0,...,0]" of about answer.floodBytes, written as the client reads it:
// never more than a few chunks held, and it stops when the client closes.
void flood(QTcpSocket *socket, const Scripted &answer)
{
    socket->write(statusAndHeaders(answer, false) + '[');
    // Shared, because the connected copy of pump and the one called directly below must count down
    // the same number.
    auto left = std::make_shared<qint64>(answer.floodBytes);
    auto pump = [socket, left] {
        static const QByteArray chunk = QByteArray("0,").repeated(32 * 1024);
        // A chunk is 65536 bytes, so filling pauses once 262144 or more are waiting and goes on at
        // the next bytesWritten.
        while (*left > 0 && socket->bytesToWrite() < 4 * chunk.size()) {
            const qint64 n = std::min<qint64>(*left, chunk.size());
            // Rounded down to whole "0," pairs. With 5 bytes left it writes "0,0,", and the
            // closing "0]" below then makes valid JSON.
            socket->write(chunk.constData(), n & ~qint64(1));
            *left -= n;
            if (*left <= 0) {
                socket->write("0]");
                socket->disconnectFromHost();
            }
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

// The head, then the body a byte at a time, until it is all out or the
// client goes.
void trickle(QTcpSocket *socket, const Scripted &answer)
{
    socket->write(statusAndHeaders(answer, true));
    // As a child of the socket the timer dies with it, so the slot cannot run on a deleted socket.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    // Copied, since the timer goes on after this function returns and the caller's answer may be
    // gone by then.
    const QByteArray body = answer.body;
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        socket->write(body.constData() + *sent, 1);
        if (++*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    // There is no first byte to send, so the timer must not start. Otherwise the delay is at least
    // 1 ms, as a zero timer would fire on every pass of the event loop.
    if (body.isEmpty())
        socket->disconnectFromHost();
    else
        timer->start(std::max(1, answer.trickleMs));
}

} // namespace

// A drop goes before any fault. keepOpen counts only for an answer without a fault, as the faults
// return before it is looked at.
void writeAnswer(QTcpSocket *socket, const Scripted &answer)
{
    using Fault = Scripted::Fault;
    if (answer.drop || answer.fault == Fault::dropBeforeBody) {
        socket->abort();
        return;
    }
    switch (answer.fault) {
    case Fault::stall:
        // Nothing is written and the socket stays open, so the client waits until it gives up
        // itself.
        return;
    case Fault::reset:
        resetConnection(socket);
        return;
    case Fault::rawBytes:
        socket->write(answer.body);
        socket->disconnectFromHost();
        return;
    case Fault::flood:
        flood(socket, answer);
        return;
    case Fault::trickle:
        trickle(socket, answer);
        return;
    default:
        break;
    }
    // Apart: the socket can then share a large body rather than copy it.
    socket->write(statusAndHeaders(answer, true));
    socket->write(answer.body);
    if (!answer.keepOpen)
        socket->disconnectFromHost();
}

// Hands every connection to the HTTP server, after FakeServer had a chance
// to watch it: a request can then be dropped as soon as its head is in.
class FakeServer::Listener : public QTcpServer {
public:
    explicit Listener(FakeServer *owner) : QTcpServer(owner), _owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        // On failure the socket never reaches the HTTP server, so it is deleted here.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Must come before addPendingConnection(): slots run in the order they were connected, and
        // watchHead() has to peek before the HTTP server reads the bytes away.
        _owner->watchHead(socket);
        addPendingConnection(socket);
    }

private:
    FakeServer *_owner;
};

FakeServer::FakeServer(QObject *parent) : QAbstractHttpServer(parent)
{
    auto *listener = new Listener(this);
    // Port 0 lets the system pick a free one, so several servers can run side by side; the number
    // is known only after listen().
    if (!listener->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeServer: cannot listen on 127.0.0.1");
    _port = listener->serverPort();
    bind(listener);
}

QString FakeServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

// Lets tests write short paths: "/tags" becomes "/api/v1/tags", and a path that has the prefix
// already stays as it is.
static QByteArray fullPath(QByteArray path)
{
    return path.startsWith("/api/v1") ? path : "/api/v1" + path;
}

// Registers through the handler overload, which appends the route last, and then also stores the
// answer as fixed. watchHead() needs that copy, because it may not call a handler.
void FakeServer::on(QByteArray method, QByteArray path, Scripted answer)
{
    on(method, path, [answer](const RecordedRequest &) { return answer; });
    _routes.last().fixed = std::move(answer);
}

void FakeServer::on(QByteArray method, QByteArray path, Handler handler)
{
    // A later route for the same place replaces the earlier one.
    path = fullPath(path);
    _routes.removeIf([&](const Route &r) { return r.method == method && r.path == path; });
    _routes.append({std::move(method), std::move(path), std::move(handler), std::nullopt});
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
    _delivered.clear();
    _takenWhenWritten.clear();
    // Answers still under way hold an index into the lists just emptied. The new generation keeps
    // their late disconnect from marking a newer request as delivered.
    ++_generation;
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
    // qWait() runs the event loop, which the server needs to take requests in; a plain sleep would
    // block it.
    while (_requests.size() < n && !deadline.hasExpired())
        QTest::qWait(5);
    return _requests.size() >= n;
}

// Matches by prefix, so "GET /api/v1/tags" also covers "GET /api/v1/tags?skip=10". Each matching
// request must be delivered, and with no match at all the wait goes on until the timeout and gives
// false.
bool FakeServer::waitUntilDelivered(const QByteArray &line, int timeoutMs)
{
    auto done = [this, &line] {
        bool any = false;
        for (qsizetype i = 0; i < _requests.size(); ++i) {
            if (!_requests[i].line().startsWith(line))
                continue;
            any = true;
            if (!delivered(i))
                return false;
        }
        return any;
    };
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    return done();
}

bool FakeServer::waitUntilHandled(const QByteArray &line, int timeoutMs)
{
    // Started before the first wait, so both waits share one time limit.
    QDeadlineTimer deadline(timeoutMs);
    if (!waitUntilDelivered(line, timeoutMs))
        return false;
    // The last of them written is taken after its writing, by the kit's
    // answer that awaited it (one answer may await several requests, a
    // screen's figures): the count must pass the count at that writing.
    quint64 needed = 0;
    // If one match was written at a count of 4 and another at 6, the count must reach 7.
    for (qsizetype i = 0; i < _requests.size(); ++i)
        if (_requests[i].line().startsWith(line))
            needed = std::max<quint64>(needed, _takenWhenWritten.value(i) + 1);
    while (ui::kit::answersTaken() < needed && !deadline.hasExpired())
        QTest::qWait(5);
    return ui::kit::answersTaken() >= needed;
}

// A half closed answer still counts as open until the client closes its side too.
int FakeServer::openConnections() const
{
    int open = 0;
    for (const auto &socket : _sockets) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

bool FakeServer::waitForAllClosed(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (openConnections() > 0 && !deadline.hasExpired())
        QTest::qWait(5);
    return openConnections() == 0;
}

void FakeServer::watchHead(QTcpSocket *socket)
{
    _sockets.append(socket);
    // Looks at what arrived without taking it; the HTTP server reads it
    // afterwards (this slot was connected first).
    auto judged = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, judged] {
        if (*judged)
            return;
        const QByteArray seen = socket->peek(socket->bytesAvailable());
        const qsizetype end = seen.indexOf("\r\n\r\n");
        // The head is not complete yet; the bytes stay in the socket and the next readyRead looks
        // again.
        if (end < 0)
            return;
        *judged = true;
        // Lines end in "\r\n"; splitting at the newline leaves the "\r", which trimmed() takes
        // off.
        const QList<QByteArray> lines = seen.left(end).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        RecordedRequest rec;
        rec.method = start.value(0);
        const QByteArray target = start.value(1);
        const qsizetype question = target.indexOf('?');
        rec.path = question < 0 ? target : target.left(question);
        rec.query = question < 0 ? QByteArray() : target.mid(question + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                rec.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // Just the part of the body that came along with the head, possibly nothing.
        rec.body = seen.mid(end + 4);
        // Only standing answers and the queue's head are looked at: a
        // handler runs once, when the whole request is in.
        const Scripted *answer = nullptr;
        bool fromQueue = false;
        bool routed = false;
        for (const auto &route : std::as_const(_routes)) {
            if (route.method == rec.method && route.path == rec.path) {
                // A route with a handler gives no answer here but still counts as routed, so the
                // queue is left alone, in the same order of choice as in handleRequest().
                answer = route.fixed ? &*route.fixed : nullptr;
                routed = true;
                break;
            }
        }
        if (!routed && !_queue.isEmpty()) {
            answer = &std::as_const(_queue).first();
            fromQueue = true;
        }
        // Any other answer is left to handleRequest(), with the queue untouched; only a drop made
        // here takes the queue's head.
        if (!answer || answer->fault != Scripted::Fault::dropBeforeBody)
            return;
        if (fromQueue)
            _queue.removeFirst();
        _requests.append(rec);
        Q_EMIT requestReceived();
        socket->abort();
    });
}

bool FakeServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest rec;
    rec.method = methodName(request);
    rec.path = request.url().path(QUrl::FullyEncoded).toUtf8();
    rec.query = request.url().query(QUrl::FullyEncoded).toUtf8();
    rec.headers = request.headers();
    rec.body = request.body();
    // Recorded before the handler runs, so a handler or a slot of requestReceived() already finds
    // this request in the list.
    _requests.append(rec);
    _delivered.append(false);
    _takenWhenWritten.append(0);
    const qsizetype index = _requests.size() - 1;

    // Stands when neither a route nor the queue has an answer.
    Scripted answer = Scripted::json(404, {{"detail", "Not Found"}});
    bool routed = false;
    for (const auto &route : _routes) {
        if (route.method == rec.method && route.path == rec.path) {
            answer = route.handler(rec);
            routed = true;
            break;
        }
    }
    // Only requests without a route use up the queue, so routed calls in between do not shift its
    // order.
    if (!routed && !_queue.isEmpty())
        answer = _queue.takeFirst();
    Q_EMIT requestReceived();

    if (answer.delayMs > 0) {
        // The client may leave during the delay and the socket be deleted; the guard is null then
        // and the answer is dropped.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(answer.delayMs, this, [this, guard, answer, index] {
            if (guard)
                this->answer(guard, answer, index);
        });
    } else {
        this->answer(socket, answer, index);
    }
    // True tells the HTTP server that the request is taken, even if its answer comes later.
    return true;
}

void FakeServer::answer(QTcpSocket *socket, const Scripted &answer, qsizetype request)
{
    // These answers are not followed: their _delivered entry stays false, so waiting for their
    // delivery ends in a timeout.
    if (answer.drop || answer.keepOpen || answer.fault != Scripted::Fault::none) {
        writeAnswer(socket, answer);
        return;
    }
    // A delayed answer may come after clear() has emptied the list. The count is read before
    // writing, so the client cannot have taken this answer yet.
    if (request < _takenWhenWritten.size())
        _takenWhenWritten[request] = ui::kit::answersTaken();
    // Written, then half closed: the client still sees the answer end, and
    // its own close afterwards tells that it has read it all.
    socket->write(statusAndHeaders(answer, true));
    socket->write(answer.body);
    auto shut = std::make_shared<bool>(false);
    // Shuts the sending side once Qt's buffer is empty, as an earlier shutdown would cut the
    // answer short. It works on the descriptor because disconnectFromHost() would close both
    // directions, and the client's own close could then not be seen.
    auto closeSending = [socket, shut] {
        if (*shut || socket->bytesToWrite() > 0)
            return;
        *shut = true;
#ifdef Q_OS_WIN
        ::shutdown(SOCKET(socket->socketDescriptor()), SD_SEND);
#else
        ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
#endif
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, closeSending);
    // Covers a buffer that is already empty, when no further bytesWritten would come; shut keeps
    // the two paths from acting twice.
    QMetaObject::invokeMethod(socket, closeSending, Qt::QueuedConnection);
    const quint64 generation = _generation;
    connect(socket, &QAbstractSocket::disconnected, this, [this, shut, request, generation] {
        // A client that left before the whole answer was sent has not read it, so that does not
        // count as delivered.
        if (!*shut || generation != _generation || request >= _delivered.size())
            return;
        _delivered[request] = true;
        Q_EMIT answerDelivered();
    });
    // A client that never closes is let go after a while.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(30000, socket, [guard] {
        if (guard)
            guard->abort();
    });
}

void FakeServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeAnswer(socket, Scripted::json(404, {{"detail", "Not Found"}}));
}

// The list is shared and read at each request, so a test can change it between pages. With 5
// items, skip=4 and limit=2 give one item, and the count says 5, not 1. A missing limit reads as 0
// and gives an empty page.
FakeServer::Handler pagesOf(std::shared_ptr<Json> all, bool withCount, int delayMs)
{
    return [all, withCount, delayMs](const RecordedRequest &r) {
        const QUrlQuery q(QString::fromLatin1(r.query));
        const int skip = q.queryItemValue(QStringLiteral("skip")).toInt();
        const int limit = q.queryItemValue(QStringLiteral("limit")).toInt();
        Json page = Json::array();
        for (int i = skip; i < int(all->size()) && i < skip + limit; ++i)
            page.push_back((*all)[size_t(i)]);
        if (withCount)
            return Scripted::json({{"data", page}, {"count", all->size()}}).after(delayMs);
        return Scripted::json(page).after(delayMs);
    };
}

} // namespace ruvo::test
