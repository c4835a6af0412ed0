#include "api/http.h"

#include "api/curl_exchange.h"
#include "api/inflate.h"
#include "api/url.h"
#include "core/background_pool.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QThreadPool>
#include <coroutine>
#include <curl/curl.h>
#include <qcoro/qcorosignal.h>

namespace ruvo::http {
namespace {

using detail::Exchange;

// A header name as HTTP allows it (a "token").
bool isHeaderName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

// A value that cannot end its header line or start another one.
bool isHeaderValue(QByteArrayView value)
{
    for (char c : value) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

bool hasHeader(const Headers &headers, QByteArrayView name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A file name inside a quoted Content-Disposition parameter, escaped as
// browsers do so that no name can end the parameter or the header.
QByteArray dispositionFileName(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

int effectivePort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What curl's header list holds for a request: its own headers, then
// "Name:" lines that keep curl's defaults (Accept, a form Content-Type,
// Expect: 100-continue) off the wire, so only what the caller set goes out.
QList<QByteArray> headerLines(const Headers &headers)
{
    QList<QByteArray> lines;
    for (const auto &[name, value] : headers) {
        // curl drops "Name:" and sends "Name;" as an empty header.
        lines.append(value.isEmpty() ? name + ';' : name + ": " + value);
    }
    if (!hasHeader(headers, "Connection"))
        lines.append("Connection: close");
    for (const char *name : {"Accept", "Content-Type", "Expect"}) {
        if (!hasHeader(headers, name))
            lines.append(QByteArray(name) + ':');
    }
    return lines;
}

[[noreturn]] void throwFailure(const Exchange &exchange)
{
    switch (exchange.end()) {
    case Exchange::End::timedOut:
        throw TimeoutError(QStringLiteral("The server did not answer in time"));
    case Exchange::End::cancelled:
        throw Cancelled();
    case Exchange::End::tooLarge:
        throw FormatError(QStringLiteral("The server's reply is too large"));
    case Exchange::End::fileFailed:
        throw TransportError(QStringLiteral("The file could not be read while it was sent"));
    case Exchange::End::sinkFailed:
        throw FileError(QStringLiteral("The download could not be written to disk: %1").arg(exchange.downloadError()));
    default:
        break;
    }
    const QString detail = exchange.errorDetail();
    switch (exchange.curlCode()) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        throw TransportError(QStringLiteral("Could not connect to the server: %1").arg(detail));
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        // Accepted, then closed or reset before the whole answer was in.
        throw TransportError(QStringLiteral("The connection to the server broke off: %1").arg(detail));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        throw TransportError(QStringLiteral("The secure connection to the server failed: %1").arg(detail));
    case CURLE_OUT_OF_MEMORY:
        // What curl says of a header line past its own limit (100 KB).
        throw FormatError(QStringLiteral("The server's reply is too large"));
    case CURLE_BAD_CONTENT_ENCODING:
        throw TransportError(QStringLiteral("The server's reply could not be decompressed"));
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
        throw TransportError(QStringLiteral("The server's reply is not valid HTTP"));
    case CURLE_OPERATION_TIMEDOUT:
        throw TimeoutError(QStringLiteral("The server did not answer in time"));
    case CURLE_URL_MALFORMAT:
        throw ArgumentError(QStringLiteral("The address cannot be used: %1").arg(detail));
    default:
        throw TransportError(QStringLiteral("The request failed: %1").arg(detail));
    }
}

// Resumes the awaiting coroutine on the UI thread once the job has run on
// a pool thread. The job stays where the coroutine keeps it until it is
// moved to the pool: GCC copies an awaiter that is co_awaited by name, and
// a copy of a job is a second owner of what it holds (a reply's body, a
// tree), which would then be freed on the UI thread.
struct WorkerAwaiter {
    std::function<void()> *job;
    QThreadPool *pool;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        pool->start([job = std::move(*job), awaiting]() mutable {
            job();
            job = nullptr; // what it holds is freed here, before the caller goes on
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}
};

// Readers of replies as they arrive wait for the network, so they have
// threads of their own rather than the shared pool's few. When the program
// ends, the pipes they read are cut, so each reader stops at its next piece
// instead of waiting for the rest of a reply, and is then waited for.
QThreadPool *readerPool()
{
    return waitingPool(&BodyPipe::cutAll);
}

// The answer with its body as the server meant it: a coded body inflated
// on a worker thread, the ceiling counting the inflated bytes.
QCoro::Task<HttpResponse> asMeant(HttpResponse response)
{
    const std::optional<QByteArray> coding = response.header("Content-Encoding");
    const qint64 ceiling = limits().maxBodyBytes;
    if (response.body.isEmpty() || !Inflater::forEncoding(coding, ceiling))
        co_return response;
    std::function<QByteArray()> work = [body = std::move(response.body), coding, ceiling] {
        return inflateBody(body, coding, ceiling);
    };
    QCoro::Task<QByteArray> task = computeOnWorker(std::move(work));
    response.body = co_await std::move(task);
    co_return response;
}

} // namespace

Timeouts &timeouts()
{
    static Timeouts t;
    return t;
}

Limits &limits()
{
    static Limits l;
    return l;
}

QNetworkAccessManager *manager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        nam->setAutoDeleteReplies(false);
        nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return nam;
}

bool isUsableToken(const QString &token)
{
    if (token.isEmpty())
        return false;
    for (QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

QCoro::Task<HttpResponse> send(Request request, int timeoutMs, TimeoutScope scope)
{
    const QDeadlineTimer deadline(std::max(0, timeoutMs));
    if (request.tied && !request.caller)
        throw Cancelled();
    // Checked first: the texts below quote the address.
    if (url::hasUserInfo(request.url))
        throw ArgumentError(url::userInfoRefusedText());
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || request.url.host().isEmpty())
        throw ArgumentError(QStringLiteral("\"%1\" is not an http or https address").arg(request.url.toString()));
    for (const auto &[name, value] : std::as_const(request.headers)) {
        if (!isHeaderName(name) || !isHeaderValue(value))
            throw ArgumentError(QStringLiteral("The request header \"%1\" cannot be sent")
                                    .arg(QString::fromLatin1(name.left(64))));
    }

    Headers headers = request.headers;
    std::optional<detail::StreamedBody> stream;
    if (request.upload) {
        const FileUpload &up = *request.upload;
        const QFileInfo info(up.path);
        QFile probe(up.path);
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly))
            throw ArgumentError(QStringLiteral("The file \"%1\" cannot be read").arg(up.path));
        const QByteArray boundary =
            "ruvo-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
            + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        stream = detail::StreamedBody{
            "--" + boundary + "\r\nContent-Type: " + up.contentType
                + "\r\nContent-Disposition: form-data; name=\"" + up.fieldName + "\"; filename=\""
                + dispositionFileName(up.fileName) + "\"\r\n\r\n",
            up.path, probe.size(), "\r\n--" + boundary + "--\r\n"};
        headers.append({"Content-Type", "multipart/form-data; boundary=" + boundary});
    }

    QUrl url = request.url;
    QByteArray method = request.method;
    std::optional<QByteArray> body = request.body;
    for (int hop = 0;; ++hop) {
        detail::WireRequest wire;
        wire.method = method;
        wire.url = url.toEncoded();
        wire.headerLines = headerLines(headers);
        wire.body = body;
        wire.stream = stream;
        wire.download = request.download;
        wire.pipe = request.pipe;
        auto exchange = std::make_unique<Exchange>(std::move(wire), limits().maxBodyBytes);
        if (request.tied) {
            if (!request.caller)
                throw Cancelled();
            Exchange *ex = exchange.get();
            QObject::connect(request.caller.data(), &QObject::destroyed, ex, [ex] { ex->cancel(); });
        }
        exchange->start(int(std::min<qint64>(deadline.remainingTime(), INT_MAX)),
                        scope == TimeoutScope::UntilHeaders);
        if (exchange->end() == Exchange::End::running)
            co_await qCoro(exchange.get(), &Exchange::ended);
        if (exchange->end() != Exchange::End::completed)
            throwFailure(*exchange);

        HttpResponse response;
        response.status = exchange->status();
        response.headers = exchange->headers();
        response.body = exchange->takeBody();
        exchange.reset();

        // A download's body was inflated as it was written (curl does it).
        const bool coded = !request.download;
        const std::optional<QByteArray> location = response.header("Location");
        // Another origin is not followed: the 3xx is the answer, and the
        // token stays with the server it was meant for.
        const QUrl target = location ? url.resolved(QUrl::fromEncoded(location->trimmed())) : QUrl();
        if (!request.followRedirects || !isRedirect(response.status) || !location || !target.isValid()
            || !sameOrigin(url, target)) {
            if (!coded)
                co_return response;
            QCoro::Task<HttpResponse> meant = asMeant(std::move(response));
            co_return co_await std::move(meant);
        }
        if (hop >= limits().maxRedirects)
            throw TransportError(QStringLiteral("The server redirected too many times"));
        // As browsers do: 303, and 301/302 after a POST, continue as a GET
        // without the body.
        if ((response.status == 303 && method != "HEAD")
            || ((response.status == 301 || response.status == 302) && method == "POST")) {
            method = "GET";
            body.reset();
            stream.reset();
            headers.removeIf([](const auto &h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        }
        url = target;
        url.setFragment(QString());
        url = url.adjusted(QUrl::RemoveUserInfo); // no Basic authentication smuggled in by a Location
    }
}

QCoro::Task<void> onWorker(std::function<void()> job, WorkerPool pool)
{
    QThreadPool *threads = pool == WorkerPool::readers ? readerPool() : backgroundPool();
    if (!threads) { // the program is ending
        job();
        co_return;
    }
    co_await WorkerAwaiter{&job, threads};
}

QCoro::Task<Json> decode(HttpResponse response)
{
    std::function<Json(Json &&)> asIs = [](Json &&value) { return std::move(value); };
    return decodeAs<Json>(std::move(response), std::move(asIs));
}

} // namespace ruvo::http
