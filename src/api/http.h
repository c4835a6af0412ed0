#pragma once
// The HTTP exchange under ApiClient.
//
// Every request goes out exactly once, on a connection of its own that is
// closed as soon as the request ends: answered, failed, timed out or
// cancelled. A connection that drops before the answer is a failure, never
// a second try (a create or a restore must not run twice). TLS is always
// verified, HTTP/2 is not used, and redirects are followed only within the
// request's origin, so a bearer token never reaches another host.

#include "api/body_pipe.h"
#include "api/reply.h"
#include "core/json.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace ruvo::http {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// A multipart/form-data body of one file part, read from the file while it
// is sent (never whole in memory). The request's Content-Type, with its
// boundary, is set by send.
struct FileUpload {
    QByteArray fieldName;   // the part's form field, e.g. "file"
    QString fileName;       // the part's file name as the server sees it
    QByteArray contentType; // the part's Content-Type
    QString path;           // the local file
};

struct Request {
    QByteArray method;
    QUrl url;
    Headers headers;
    std::optional<QByteArray> body;  // sent as is when present
    std::optional<FileUpload> upload; // a streamed upload, in place of body
    // A download: the body of a 2xx reply is written here as it arrives,
    // outside the reply-size ceiling, and the response's body stays empty
    // (the body of any other status is kept in memory as usual). A write
    // that fails ends the exchange with a FileError. Not owned; it must
    // outlive the send.
    QPointer<QIODevice> download;
    // A success reply's body handed to a reader on another thread as it
    // arrives (the response's body stays empty), within the ceiling. Any
    // other status is kept in memory as usual. The pipe is finished when
    // the exchange completes and abandoned when it fails; send leaves it
    // as it is otherwise, so the caller abandons it once send is done.
    std::shared_ptr<BodyPipe> pipe;
    // A tied request belongs to `caller`: when that object is destroyed the
    // request is aborted at once (when it is already gone, nothing is sent)
    // and send throws Cancelled.
    QPointer<const QObject> caller;
    bool tied = false;
    // Off: every 3xx, same-origin too, is the answer as it came (the free
    // request shows redirects instead of following them).
    bool followRedirects = true;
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

struct Limits {
    // A reply body past this (after decompression) is a FormatError, and
    // receiving stops there.
    qint64 maxBodyBytes = 512LL * 1024 * 1024;
    // Bodies larger than this are decoded on a worker thread: parsing and
    // reading 64 KB into records takes well under a millisecond, a megabyte
    // tens of them.
    qint64 workerDecodeBytes = 64 * 1024;
    int maxRedirects = 10;
    // A reader of a body as it arrives that is this far behind holds the
    // transfer back until it has caught up halfway.
    size_t readerLagBytes = 4 * 1024 * 1024;
};
Limits &limits();

// The process-wide network manager for what is not a REST request (map
// tiles, images). Created on first use, owned by the application object.
QNetworkAccessManager *manager();

// A bearer token that can travel in a header: non-empty, visible ASCII
// only (no blank, no control character).
bool isUsableToken(const QString &token);

// Sends the request and completes with the response, whatever its status
// (a redirect to another origin comes back as the 3xx it is), its body
// inflated on a worker thread when it came in a content coding. Throws
// ArgumentError when the request cannot be sent as asked (nothing goes
// out), TimeoutError when the time runs out, TransportError when no whole
// HTTP reply arrives (refused, broken off, reset, TLS failure, a body that
// cannot be decompressed), FormatError for a reply past the size ceiling,
// FileError when a download's device refuses a write, and Cancelled when
// the tied caller is gone. The connection is closed in
// every one of these cases. UI thread only.
QCoro::Task<HttpResponse> send(Request request, int timeoutMs,
                               TimeoutScope scope = TimeoutScope::WholeExchange);

// Shared, the background pool (core/background_pool.h), for work that only
// computes; readers, for work that waits for a reply's body as it arrives.
enum class WorkerPool { shared, readers };

// Runs job on a worker thread; completes on the UI thread once it ended.
// The job must only touch what it owns.
QCoro::Task<void> onWorker(std::function<void()> job, WorkerPool pool = WorkerPool::shared);

// Runs work on a worker thread and completes on the UI thread with its
// result, or rethrows its failure there.
template <typename T>
QCoro::Task<T> computeOnWorker(std::function<T()> work, WorkerPool pool = WorkerPool::shared)
{
    auto result = std::make_shared<std::optional<T>>();
    auto failure = std::make_shared<std::exception_ptr>();
    std::function<void()> job = [work = std::move(work), result, failure] {
        try {
            result->emplace(work());
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QCoro::Task<void> task = onWorker(std::move(job), pool);
    co_await std::move(task);
    if (*failure)
        std::rethrow_exception(*failure);
    co_return std::move(**result);
}

// reply::decode, then `form` (an operation's reply form) on the decoded
// value: on a worker thread when the body is large, so that neither the
// parse, nor reading a big reply into records, nor freeing its JSON tree
// stalls the window; the tree is freed there unless the form hands it on.
// Completes on the UI thread with the form's result or the failure of
// either step.
template <typename T> QCoro::Task<T> decodeAs(HttpResponse response, std::function<T(Json &&)> form)
{
    if (response.body.size() <= limits().workerDecodeBytes)
        co_return form(reply::decode(response));
    std::function<T()> work = [response = std::move(response), form = std::move(form)]() mutable {
        Json value = reply::decode(response);
        response = {}; // the body goes here too
        return form(std::move(value));
    };
    QCoro::Task<T> task = computeOnWorker(std::move(work));
    co_return co_await std::move(task);
}

// decodeAs for a reader of its own: the form gets the success body as
// checked UTF-8 text instead of a tree.
template <typename T> QCoro::Task<T> decodeTextAs(HttpResponse response, std::function<T(QByteArray &&)> form)
{
    if (response.body.size() <= limits().workerDecodeBytes)
        co_return form(reply::successText(response));
    std::function<T()> work = [response = std::move(response), form = std::move(form)]() mutable {
        QByteArray text = reply::successText(response);
        response = {};
        return form(std::move(text));
    };
    QCoro::Task<T> task = computeOnWorker(std::move(work));
    co_return co_await std::move(task);
}

// send, with a success reply's body read by `read` on a thread of its own
// while it arrives (transfer and reading overlap, and the body is never
// held whole); any other reply goes to `whole` through decodeTextAs. The
// failure of the exchange comes first, as with send.
template <typename T>
QCoro::Task<T> sendReadingAsItArrives(Request request, int timeoutMs, std::function<T(BodyPipe &)> read,
                                      std::function<T(QByteArray &&)> whole)
{
    auto pipe = std::make_shared<BodyPipe>(BodyPipe::kPieceBytes, limits().readerLagBytes, limits().maxBodyBytes);
    request.pipe = pipe;
    std::function<std::optional<T>()> reading = [pipe, read = std::move(read)]() -> std::optional<T> {
        if (!pipe->waitBegun())
            return std::nullopt;
        // However the reader ends, what still arrives after it is dropped,
        // so a transfer held back for it never waits for it in vain.
        struct LetGo {
            BodyPipe &pipe;
            ~LetGo() { pipe.abandon(); }
        } letGo{*pipe};
        return read(*pipe);
    };
    QCoro::Task<std::optional<T>> reader = computeOnWorker(std::move(reading), WorkerPool::readers);
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    try {
        response = co_await send(std::move(request), timeoutMs);
    } catch (...) {
        failure = std::current_exception();
    }
    pipe->abandon(); // a no-op once the body was handed over whole
    std::optional<T> result;
    std::exception_ptr readFailure;
    try {
        result = co_await std::move(reader);
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!pipe->begun()) {
        QCoro::Task<T> decoded = decodeTextAs<T>(std::move(*response), std::move(whole));
        co_return co_await std::move(decoded);
    }
    if (readFailure)
        std::rethrow_exception(readFailure);
    co_return std::move(*result);
}

// decodeAs with the value itself as the result (the tree comes back).
QCoro::Task<Json> decode(HttpResponse response);

} // namespace ruvo::http
