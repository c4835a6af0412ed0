#pragma once
// A success reply's body handed from the exchange, on the UI thread, to a
// reader on a thread of its own while it arrives: a large reply is read as
// it comes in and never held whole. The pieces are reused once read, so the
// transfer touches little fresh memory. A body in a content coding (gzip,
// deflate) arrives as it travelled and is inflated by the reader, on its
// thread, as it reads.

#include <QByteArray>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ruvo::http {

// What the reader gets when the exchange ended without handing over the
// whole body (failed, timed out, cancelled, past the ceiling). The failure
// itself is the exchange's to report.
struct BodyAbandoned {};

class Inflater;

class BodyPipe {
public:
    // About one receive buffer.
    static constexpr size_t kPieceBytes = 512 * 1024;

    // Small pushes are gathered into pieces of up to pieceBytes; offer holds
    // the sender back while more than behindBytes wait to be read. A coded
    // body may inflate to at most inflatedBytes.
    explicit BodyPipe(size_t pieceBytes = kPieceBytes, size_t behindBytes = 4 * 1024 * 1024,
                      qint64 inflatedBytes = 512LL * 1024 * 1024);
    ~BodyPipe();

    // The exchange's side. begin: a success reply's body follows, in pieces;
    // finish: all of it has arrived; abandon: no (further) body comes (a no-op
    // once finished; the reader may call it too, when it reads no more: what
    // still arrives is then dropped). Never blocks.
    void begin(std::optional<QByteArray> contentType, std::optional<QByteArray> contentEncoding = std::nullopt);
    void push(const char *data, size_t size);
    // push, unless the reader is that far behind: then nothing is taken,
    // and onRoom is called (on the reader's thread, once) when it has caught
    // up. The sender holds back meanwhile, so a body read slower than it
    // arrives is never held whole either.
    bool offer(const char *data, size_t size, std::function<void()> onRoom);
    // No call of onRoom comes after this returns.
    void forgetRoom();
    void finish();
    void abandon();
    bool begun() const;

    // The program is ending: every pipe is abandoned, also one whose body is
    // all in but not read yet, so each reader ends at its next piece, and a
    // pipe made afterwards starts abandoned. A sender held back is not woken
    // (its transfer ends with the program). Any thread.
    static void cutAll();

    // The reader's side. Blocks until the body begins (true), or until the
    // pipe is abandoned first (false: the reply is read the usual way).
    bool waitBegun();
    // The reply's Content-Type, once begun.
    std::optional<QByteArray> contentType() const;
    // Blocks for the next piece and puts it in `piece` (whose buffer is kept
    // for reuse), inflated when the body is coded: false once the whole
    // body has been read. Throws BodyAbandoned; for a coded body also
    // TransportError (not of its coding) and FormatError (inflating past
    // the ceiling).
    bool next(std::string &piece);

private:
    enum class State { waiting, begun, finished, abandoned };
    void _cut();
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    void _pushLocked(const char *data, size_t size);
    bool _nextRaw(std::string &piece);

    const size_t _pieceBytes;
    const size_t _behindBytes; // queued past this, offer holds the sender back
    size_t _queued = 0;
    std::function<void()> _onRoom;
    State _state = State::waiting;
    bool _began = false;
    std::optional<QByteArray> _contentType;
    std::optional<QByteArray> _contentEncoding;
    std::deque<std::string> _pieces;
    std::vector<std::string> _spare;

    // The reader's alone: the inflater of a coded body and its input.
    const qint64 _inflatedBytes;
    bool _codingKnown = false;
    std::unique_ptr<Inflater> _inflater;
    std::string _raw;
};

} // namespace ruvo::http
