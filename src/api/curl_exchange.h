#pragma once
// One HTTP/1.1 exchange on libcurl, driven from the Qt event loop: curl's
// multi interface watches its sockets through QSocketNotifier and its
// timers through a QTimer, so no thread of ours does any I/O.
//
// Each exchange opens a connection of its own and closes it when it ends.
// Nothing is ever sent twice: curl follows no redirect here and retries
// nothing, and a connection that breaks is this exchange's failure.
// Internal to http::send.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QPointer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace ruvo::http {
class BodyPipe;
}

namespace ruvo::http::detail {

// A body read from a file while it is sent: prefix, then `length` bytes of
// the file, then suffix. Never held whole in memory.
struct StreamedBody {
    QByteArray prefix;
    QString path;
    qint64 length = 0;
    QByteArray suffix;
};

struct WireRequest {
    QByteArray method;
    QByteArray url;                 // fully encoded
    QList<QByteArray> headerLines;  // as curl takes them ("Name: value", "Name:" to leave one out)
    std::optional<QByteArray> body; // sent as is
    std::optional<StreamedBody> stream;
    // A 2xx body goes here as it arrives, without the size ceiling.
    QPointer<QIODevice> download;
    // Or to a reader on another thread, as it arrives, within the ceiling.
    std::shared_ptr<BodyPipe> pipe;
};

class Exchange : public QObject {
    Q_OBJECT
public:
    enum class End {
        running,
        completed, // a whole HTTP reply arrived (any status)
        failed,    // curl's error: curlCode() and errorDetail()
        timedOut,
        cancelled,
        tooLarge,   // the reply passed the size ceiling; receiving stopped
        fileFailed, // the streamed file could not be read to its length
        sinkFailed, // the download device refused a write: downloadError()
    };

    // maxBodyBytes: the ceiling on the (decoded) reply body.
    Exchange(WireRequest request, qint64 maxBodyBytes);
    ~Exchange() override;

    // Starts the transfer. The time runs until the end, or only until the
    // reply's status and headers when untilHeaders is set.
    void start(int timeoutMs, bool untilHeaders);
    // Ends it at once: the connection is closed, ended() follows.
    void cancel() { finish(End::cancelled); }

    End end() const { return _end; }
    int curlCode() const { return _curlCode; }
    QString errorDetail() const;
    int status() const { return _status; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return _headers; }
    QByteArray takeBody() { return std::move(_body); }
    // Why the download device refused a write.
    QString downloadError() const { return _downloadError; }
    // The body bytes written to the download device.
    qint64 downloaded() const { return _downloaded; }

Q_SIGNALS:
    // Once, when the exchange has ended for whatever reason.
    void ended();

private:
    friend class Driver;
    void finish(End end, int curlCode = 0);
    // curl reported the transfer done; it ends in its turn (transferDone).
    void transferArrived(int curlCode);
    void transferDone();

    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *data, size_t size, size_t count, void *self);
    size_t header(const char *data, size_t n);
    size_t write(const char *data, size_t n);
    // The body bytes curl hands over: written, piped or kept (or the
    // transfer paused while the reader is behind).
    size_t take(const char *data, size_t n);
    // Lets a paused transfer go on, unless it has ended.
    void resumeTransfer();
    bool downloading() const;
    bool piping() const;
    size_t read(char *data, size_t n);

    WireRequest _request;
    qint64 _maxBodyBytes;
    void *_easy = nullptr;     // CURL *
    void *_headerList = nullptr; // curl_slist *
    bool _attached = false;
    QTimer _timer;
    bool _untilHeaders = false;
    End _end = End::running;
    bool _arrived = false; // the transfer is done, its end waits for its turn
    int _curlCode = 0;
    char _errorBuffer[256] = {};

    int _status = 0;
    bool _headersDone = false;
    bool _tooLarge = false;
    bool _fileFailed = false;
    bool _sinkFailed = false;
    QString _downloadError;
    qint64 _downloaded = 0;
    qint64 _piped = 0;
    // Body bytes taken since the UI thread last had a turn of its own.
    size_t _sinceTurn = 0;
    bool _pipeBegun = false; // this exchange hands its body to the pipe
    QList<QPair<QByteArray, QByteArray>> _headers;
    QByteArray _body;

    // The streamed body's read position.
    QFile _file;
    qint64 _sent = 0;
};

} // namespace ruvo::http::detail
