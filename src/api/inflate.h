#pragma once
// Undoing a reply's content coding (gzip or deflate) where the body is
// read, off the UI thread: the exchange hands the bytes on as they came.
// The size ceiling counts the bytes as they inflate, so a small hostile
// body cannot grow into gigabytes.

#include <QByteArray>
#include <memory>
#include <optional>
#include <string>

namespace ruvo::http {

class Inflater {
public:
    // For a reply's Content-Encoding: none when the body is as it is (no
    // header, "identity"). Throws TransportError for a coding it cannot
    // undo (the request asks for gzip and deflate only).
    static std::unique_ptr<Inflater> forEncoding(const std::optional<QByteArray> &contentEncoding,
                                                 qint64 ceiling);
    ~Inflater();
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // More of the coded body.
    void feed(const char *data, size_t size);
    // Appends what the bytes fed so far inflate to, at most `most` bytes
    // (the rest waits for the next call): false once nothing more comes of
    // them. Throws TransportError for a body that is not of its coding and
    // FormatError once the inflated body passes the ceiling.
    bool drain(std::string &out, size_t most);
    // All of the body was fed: throws TransportError when it ended part
    // way through its coding.
    void finish();

private:
    struct State;
    explicit Inflater(std::unique_ptr<State> state);
    std::unique_ptr<State> _s;
};

// The whole body inflated (as is without a coding); the failures of
// Inflater. For a body held whole, on a worker thread.
QByteArray inflateBody(const QByteArray &body, const std::optional<QByteArray> &contentEncoding, qint64 ceiling);

} // namespace ruvo::http
