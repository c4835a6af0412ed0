#include "api/curl_exchange.h"

#include "api/body_pipe.h"
#include "api/reply.h"
#include "core/turn_queue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <cstring>
#include <curl/curl.h>

namespace ruvo::http::detail {

// The one curl multi handle of the process, on the UI thread. It hands
// curl's socket and timer wishes to the Qt event loop and tells each
// exchange when its transfer is done. Paced by turn queues (see
// core/turn_queue.h): starts and ready sockets for pace::kTransferWorkNs a
// turn, ends one per turn, each in the order they came.
class Driver : public QObject {
public:
    // Created on first use, owned by the application object.
    static Driver *instance()
    {
        if (!_instance)
            _instance = new Driver(QCoreApplication::instance());
        return _instance;
    }
    // The driver if there is one; exchanges ending after it use this.
    static Driver *existing() { return _instance; }

    // The exchange's transfer starts in a later turn.
    void add(Exchange *exchange) { _starting.push(exchange); }
    void remove(Exchange *exchange) { curl_multi_remove_handle(_multi, exchange->_easy); }

    // The exchange's transfer is done: it ends in a turn of its own.
    void arrived(Exchange *exchange) { _arrived.push(exchange); }

private:
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    // A ready socket past the turn's budget; its notifier rests meanwhile.
    struct Waiting {
        QPointer<QSocketNotifier> notifier;
        curl_socket_t socket;
        int mask;
    };

    explicit Driver(QObject *parent) : QObject(parent)
    {
        static const bool globalReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        Q_UNUSED(globalReady);
        _multi = curl_multi_init();
        curl_multi_setopt(_multi, CURLMOPT_SOCKETFUNCTION, &Driver::onSocket);
        curl_multi_setopt(_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(_multi, CURLMOPT_TIMERFUNCTION, &Driver::onTimer);
        curl_multi_setopt(_multi, CURLMOPT_TIMERDATA, this);
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~Driver() override
    {
        curl_multi_cleanup(_multi);
        if (_instance == this)
            _instance = nullptr;
    }

    static int onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
    {
        static_cast<Driver *>(self)->watch(socket, what);
        return 0;
    }

    static int onTimer(CURLM *, long timeoutMs, void *self)
    {
        // curl may not be re-entered from here: the timer calls it later.
        auto *driver = static_cast<Driver *>(self);
        if (timeoutMs < 0)
            driver->_timer.stop();
        else
            driver->_timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    }

    static void retire(QSocketNotifier *&notifier)
    {
        // Possibly inside its own activated(): disabled now, deleted later.
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }

    QSocketNotifier *notifier(curl_socket_t socket, QSocketNotifier::Type type, int mask)
    {
        auto *n = new QSocketNotifier(qintptr(socket), type, this);
        connect(n, &QSocketNotifier::activated, this, [this, n, socket, mask] { ready(n, socket, mask); });
        return n;
    }

    // A ready socket is read now while this turn's reading has room and
    // no socket waits; else its notifier rests until the socket's turn.
    void ready(QSocketNotifier *notifier, curl_socket_t socket, int mask)
    {
        if (_waiting.enterNow()) {
            QElapsedTimer clock;
            clock.start();
            act(socket, mask);
            _waiting.spend(clock.nsecsElapsed());
            return;
        }
        notifier->setEnabled(false);
        _waiting.push({notifier, socket, mask});
    }

    // A waiting transfer connects in its turn. An exchange that ended
    // meanwhile (cancelled, timed out, destroyed) is passed over.
    bool startNext(Exchange *next)
    {
        if (!next || next->_end != Exchange::End::running)
            return false;
        if (curl_multi_add_handle(_multi, next->_easy) != CURLM_OK) {
            next->_attached = false;
            next->finish(Exchange::End::failed, CURLE_FAILED_INIT);
            return true;
        }
        act(CURL_SOCKET_TIMEOUT, 0);
        return true;
    }

    // A waiting socket is read in its turn. A notifier curl gave up
    // meanwhile (retired, or its socket closed and its number reused) is
    // passed over.
    bool actOnWaiting(const Waiting &next)
    {
        const auto watch = _watches.constFind(next.socket);
        if (!next.notifier || watch == _watches.cend()
            || (watch->read != next.notifier && watch->write != next.notifier))
            return false;
        next.notifier->setEnabled(true);
        act(next.socket, next.mask);
        return true;
    }

    void watch(curl_socket_t socket, int what)
    {
        Watch &w = _watches[socket];
        if (what == CURL_POLL_REMOVE) {
            retire(w.read);
            retire(w.write);
            _watches.remove(socket);
            return;
        }
        const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (wantRead && !w.read)
            w.read = notifier(socket, QSocketNotifier::Read, CURL_CSELECT_IN);
        else if (!wantRead)
            retire(w.read);
        if (wantWrite && !w.write)
            w.write = notifier(socket, QSocketNotifier::Write, CURL_CSELECT_OUT);
        else if (!wantWrite)
            retire(w.write);
    }

    void act(curl_socket_t socket, int mask)
    {
        int running = 0;
        curl_multi_socket_action(_multi, socket, mask, &running);
        // Finished transfers; each exchange detaches its handle, which
        // curl allows between two reads of its messages.
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL *easy = message->easy_handle;
            const CURLcode code = message->data.result;
            char *owner = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
            if (owner)
                reinterpret_cast<Exchange *>(owner)->transferArrived(int(code));
        }
    }

    // An arrived exchange ends in its turn, and the next one in the next
    // turn, after what this one's end posted (its caller's next step, the
    // paint it asked for). An exchange that ended otherwise meanwhile
    // (cancelled, destroyed) is passed over.
    static bool endNext(Exchange *next)
    {
        if (!next || next->_end != Exchange::End::running)
            return false;
        next->transferDone();
        return true;
    }

    static inline QPointer<Driver> _instance;
    CURLM *_multi = nullptr;
    QTimer _timer;
    QHash<curl_socket_t, Watch> _watches;
    // Done transfers waiting for their turn.
    pace::TurnQueue<QPointer<Exchange>> _arrived{pace::Pace::onePerTurn(),
                                                 [](QPointer<Exchange> &next) { return endNext(next); }};
    // Transfers waiting to start.
    pace::TurnQueue<QPointer<Exchange>> _starting{
        pace::Pace::forTime(pace::kTransferWorkNs), [this](QPointer<Exchange> &next) { return startNext(next); }};
    // Ready sockets waiting for a turn with room.
    pace::TurnQueue<Waiting> _waiting{pace::Pace::forTime(pace::kTransferWorkNs),
                                      [this](Waiting &next) { return actOnWaiting(next); }};
};

Exchange::Exchange(WireRequest request, qint64 maxBodyBytes)
    : _request(std::move(request)), _maxBodyBytes(maxBodyBytes)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] { finish(End::timedOut); });
}

Exchange::~Exchange()
{
    if (_pipeBegun) {
        _request.pipe->forgetRoom();
        _request.pipe->abandon(); // a no-op once the body was handed over whole
    }
    if (_attached) {
        if (Driver *driver = Driver::existing())
            driver->remove(this);
    }
    if (_easy)
        curl_easy_cleanup(_easy);
    if (_headerList)
        curl_slist_free_all(static_cast<curl_slist *>(_headerList));
}

QString Exchange::errorDetail() const
{
    const QString detail = QString::fromUtf8(_errorBuffer).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(_curlCode))) : detail;
}

void Exchange::start(int timeoutMs, bool untilHeaders)
{
    _untilHeaders = untilHeaders;
    CURL *easy = curl_easy_init();
    _easy = easy;
    if (!easy) {
        finish(End::failed, CURLE_OUT_OF_MEMORY);
        return;
    }
    if (_request.stream) {
        _file.setFileName(_request.stream->path);
        if (!_file.open(QIODevice::ReadOnly)) {
            finish(End::fileFailed);
            return;
        }
    }

    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char *>(this));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, _errorBuffer);
    curl_easy_setopt(easy, CURLOPT_URL, _request.url.constData());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L); // the path exactly as built
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // A connection of its own, closed when the exchange ends.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // Redirects are judged by http::send, one origin at a time.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // No proxy from the environment: the settings are the only configuration.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    // Inflating is the reader's work, off this (the UI) thread: the body
    // comes as it travelled, and is inflated by http::send on a worker or by
    // the pipe's reader. A download is inflated here as it is written.
    if (!_request.download)
        curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // One socket event reads one buffer: with curl's 16 KB a 25 MB reply
    // takes some 1,600 turns of the UI thread's event loop (the first open
    // of a 120,000-tag map measured 10 % faster with 512 KB).
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    curl_slist *list = nullptr;
    for (const QByteArray &line : std::as_const(_request.headerLines))
        list = curl_slist_append(list, line.constData());
    _headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    const QByteArray &method = _request.method;
    if (_request.stream) {
        const StreamedBody &s = *_request.stream;
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         curl_off_t(s.prefix.size() + s.length + s.suffix.size()));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Exchange::onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (_request.body) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(_request.body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, _request.body->constData());
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "POST") {
        // A POST without a body still says so: Content-Length 0.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        if (method != "GET")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    Driver::instance()->add(this);
    _attached = true;
    _timer.start(std::max(0, timeoutMs));
}

void Exchange::finish(End end, int curlCode)
{
    if (_end != End::running)
        return;
    _end = end;
    _curlCode = curlCode;
    _timer.stop();
    // Detaching the handle ends a running transfer and closes its
    // connection now, not when the server gives up.
    if (_attached) {
        _attached = false;
        if (Driver *driver = Driver::existing())
            driver->remove(this);
    }
    if (_file.isOpen())
        _file.close();
    if (_pipeBegun) {
        _request.pipe->forgetRoom();
        // The reader gets the whole body, or learns that none comes (a
        // redirect leaves the pipe to the next exchange).
        if (end == End::completed)
            _request.pipe->finish();
        else
            _request.pipe->abandon();
    }
    Q_EMIT ended();
}

void Exchange::transferArrived(int curlCode)
{
    if (_end != End::running || _arrived)
        return;
    _arrived = true;
    _curlCode = curlCode;
    // Done in time: its turn may come after the time-out would have.
    _timer.stop();
    if (Driver *driver = Driver::existing())
        driver->arrived(this);
}

void Exchange::transferDone()
{
    const int curlCode = _curlCode;
    if (_tooLarge)
        finish(End::tooLarge);
    else if (_sinkFailed)
        finish(End::sinkFailed);
    else if (_fileFailed)
        finish(End::fileFailed);
    else if (curlCode == CURLE_OK && _status > 0)
        finish(End::completed);
    else
        finish(End::failed, curlCode == CURLE_OK ? int(CURLE_GOT_NOTHING) : curlCode);
}

size_t Exchange::onHeader(char *data, size_t size, size_t count, void *self)
{
    return static_cast<Exchange *>(self)->header(data, size * count);
}

size_t Exchange::onWrite(char *data, size_t size, size_t count, void *self)
{
    return static_cast<Exchange *>(self)->write(data, size * count);
}

size_t Exchange::onRead(char *data, size_t size, size_t count, void *self)
{
    return static_cast<Exchange *>(self)->read(data, size * count);
}

size_t Exchange::header(const char *data, size_t n)
{
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new status line: an interim reply's headers are forgotten.
        _headers.clear();
        _headersDone = false;
        return n;
    }
    if (_headersDone)
        return n; // trailers after a chunked body
    if (line.isEmpty()) {
        long code = 0;
        curl_easy_getinfo(static_cast<CURL *>(_easy), CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200)
            return n; // 100 Continue and the like: the real reply follows
        _status = int(code);
        _headersDone = true;
        if (_untilHeaders)
            _timer.stop();
        if (downloading())
            return n; // to the device: no ceiling, nothing to reserve
        for (const auto &[name, value] : std::as_const(_headers)) {
            if (name.compare("content-length", Qt::CaseInsensitive) != 0)
                continue;
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            if ((ok && length > _maxBodyBytes) || (!ok && value.size() > 18)) {
                _tooLarge = true;
                return 0; // stop receiving
            }
            if (ok && length > 0 && !piping())
                _body.reserve(qsizetype(length)); // one buffer for a big reply, not a chain of copies
        }
        if (piping()) {
            _pipeBegun = true;
            // To the reader: never held here.
            _request.pipe->begin(headerIn(_headers, "content-type"), headerIn(_headers, "content-encoding"));
        }
        return n;
    }
    if ((line.startsWith(' ') || line.startsWith('\t')) && !_headers.isEmpty()) {
        _headers.last().second += ' ' + line.trimmed(); // a folded line
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        _headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return n;
}

bool Exchange::downloading() const
{
    return _request.download && _status >= 200 && _status <= 299;
}

bool Exchange::piping() const
{
    return _request.pipe && _status >= 200 && _status <= 299;
}

size_t Exchange::write(const char *data, size_t n)
{
    // While the socket stays readable curl reads on, up to a hundred
    // buffers in one socket event: past pace::kTransferBytes the transfer
    // pauses and goes on in the event loop's next turn.
    if (_sinceTurn >= size_t(pace::kTransferBytes)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                _sinceTurn = 0;
                resumeTransfer();
            },
            Qt::QueuedConnection);
        return CURL_WRITEFUNC_PAUSE;
    }
    const size_t taken = take(data, n);
    if (taken != CURL_WRITEFUNC_PAUSE)
        _sinceTurn += taken;
    return taken;
}

void Exchange::resumeTransfer()
{
    if (_end == End::running)
        curl_easy_pause(static_cast<CURL *>(_easy), CURLPAUSE_CONT);
}

size_t Exchange::take(const char *data, size_t n)
{
    if (downloading()) {
        QIODevice *device = _request.download;
        // A file write that is cut short (a disk filling up) reports no
        // error; writing the rest then fails with the system's reason.
        for (qint64 done = 0; done < qint64(n);) {
            const qint64 put = device->write(data + done, qint64(n) - done);
            if (put <= 0) {
                _sinkFailed = true;
                _downloadError = put < 0 ? device->errorString()
                                         : QStringLiteral("%1 of %2 bytes written").arg(done).arg(n);
                return 0; // stop receiving
            }
            done += put;
        }
        _downloaded += qint64(n);
        return n;
    }
    if (piping()) {
        if (qint64(n) > _maxBodyBytes - _piped) {
            _tooLarge = true;
            return 0; // stop receiving
        }
        // Held back while the reader is behind: it asks for the rest, from
        // its thread, once it caught up (the call is dropped if this
        // exchange is gone by then).
        if (!_request.pipe->offer(data, n, [this] { QMetaObject::invokeMethod(this, [this] { resumeTransfer(); }); }))
            return CURL_WRITEFUNC_PAUSE;
        _piped += qint64(n);
        return n;
    }
    if (qint64(n) > _maxBodyBytes - _body.size()) {
        _tooLarge = true;
        return 0; // stop receiving
    }
    _body.append(data, qsizetype(n));
    return n;
}

size_t Exchange::read(char *data, size_t n)
{
    const StreamedBody &s = *_request.stream;
    const qint64 fileEnd = s.prefix.size() + s.length;
    const qint64 total = fileEnd + s.suffix.size();
    size_t out = 0;
    while (out < n && _sent < total) {
        const qint64 room = qint64(n - out);
        qint64 got = 0;
        if (_sent < s.prefix.size()) {
            got = std::min(room, s.prefix.size() - _sent);
            std::memcpy(data + out, s.prefix.constData() + _sent, size_t(got));
        } else if (_sent < fileEnd) {
            got = _file.read(data + out, std::min(room, fileEnd - _sent));
            if (got <= 0) {
                // The file shrank or failed: the promised length cannot be kept.
                _fileFailed = true;
                return CURL_READFUNC_ABORT;
            }
        } else {
            got = std::min(room, total - _sent);
            std::memcpy(data + out, s.suffix.constData() + (_sent - fileEnd), size_t(got));
        }
        out += size_t(got);
        _sent += got;
    }
    return out;
}

} // namespace ruvo::http::detail

#include "moc_curl_exchange.cpp"
