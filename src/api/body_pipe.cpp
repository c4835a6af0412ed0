#include "api/body_pipe.h"

#include "api/inflate.h"

#include <algorithm>
#include <unordered_set>

namespace ruvo::http {
namespace {

constexpr size_t kSparePieces = 8;

// Every pipe alive, for the end of the program. Never destroyed: a pipe may
// outlive the exit handlers (one held by a coroutine that never resumes).
struct LivePipes {
    std::mutex mutex;
    std::unordered_set<BodyPipe *> pipes;
    bool cut = false;
};

LivePipes &livePipes()
{
    static LivePipes *const live = new LivePipes;
    return *live;
}

} // namespace

BodyPipe::BodyPipe(size_t pieceBytes, size_t behindBytes, qint64 inflatedBytes)
    : _pieceBytes(pieceBytes), _behindBytes(behindBytes), _inflatedBytes(inflatedBytes)
{
    LivePipes &live = livePipes();
    std::lock_guard lock(live.mutex);
    if (live.cut)
        _state = State::abandoned;
    live.pipes.insert(this);
}

BodyPipe::~BodyPipe()
{
    LivePipes &live = livePipes();
    std::lock_guard lock(live.mutex);
    live.pipes.erase(this);
}

void BodyPipe::cutAll()
{
    LivePipes &live = livePipes();
    std::lock_guard lock(live.mutex);
    live.cut = true;
    for (BodyPipe *pipe : live.pipes)
        pipe->_cut();
}

void BodyPipe::_cut()
{
    {
        std::lock_guard lock(_mutex);
        if (_state == State::abandoned)
            return;
        _state = State::abandoned;
        _pieces.clear();
        _spare.clear();
        _queued = 0;
        // Waking a held-back sender from here would run its transfer inside
        // this lock; nothing waits for it any more.
        _onRoom = nullptr;
    }
    _changed.notify_all();
}

void BodyPipe::begin(std::optional<QByteArray> contentType, std::optional<QByteArray> contentEncoding)
{
    {
        std::lock_guard lock(_mutex);
        if (_state != State::waiting)
            return;
        _state = State::begun;
        _began = true;
        _contentType = std::move(contentType);
        _contentEncoding = std::move(contentEncoding);
    }
    _changed.notify_all();
}

void BodyPipe::push(const char *data, size_t size)
{
    if (size == 0)
        return;
    {
        std::lock_guard lock(_mutex);
        _pushLocked(data, size);
    }
    _changed.notify_all();
}

bool BodyPipe::offer(const char *data, size_t size, std::function<void()> onRoom)
{
    {
        std::lock_guard lock(_mutex);
        if (_state == State::begun && _queued >= _behindBytes) {
            _onRoom = std::move(onRoom);
            return false;
        }
        _pushLocked(data, size);
    }
    _changed.notify_all();
    return true;
}

void BodyPipe::forgetRoom()
{
    std::lock_guard lock(_mutex);
    _onRoom = nullptr;
}

void BodyPipe::_pushLocked(const char *data, size_t size)
{
    if (_state != State::begun || size == 0)
        return;
    _queued += size;
    if (!_pieces.empty() && _pieces.back().size() + size <= _pieceBytes) {
        _pieces.back().append(data, size);
        return;
    }
    std::string piece;
    if (!_spare.empty()) {
        piece = std::move(_spare.back());
        _spare.pop_back();
    }
    piece.reserve(std::max(size, _pieceBytes));
    piece.assign(data, size);
    _pieces.push_back(std::move(piece));
}

void BodyPipe::finish()
{
    {
        std::lock_guard lock(_mutex);
        if (_state != State::begun)
            return;
        _state = State::finished;
    }
    _changed.notify_all();
}

void BodyPipe::abandon()
{
    {
        std::lock_guard lock(_mutex);
        if (_state == State::finished || _state == State::abandoned)
            return;
        _state = State::abandoned;
        _pieces.clear();
        _spare.clear();
        _queued = 0;
        // A sender held back goes on (what it sends is dropped).
        if (_onRoom) {
            _onRoom();
            _onRoom = nullptr;
        }
    }
    _changed.notify_all();
}

bool BodyPipe::begun() const
{
    std::lock_guard lock(_mutex);
    return _began;
}

bool BodyPipe::waitBegun()
{
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _state != State::waiting; });
    // Abandoned after it began is the reader's to find in next().
    return _began;
}

std::optional<QByteArray> BodyPipe::contentType() const
{
    std::lock_guard lock(_mutex);
    return _contentType;
}

bool BodyPipe::next(std::string &piece)
{
    if (!_codingKnown) {
        std::optional<QByteArray> coding;
        {
            std::lock_guard lock(_mutex);
            coding = _contentEncoding;
        }
        _inflater = Inflater::forEncoding(coding, _inflatedBytes); // throws for a coding it cannot undo
        _codingKnown = true;
    }
    if (!_inflater)
        return _nextRaw(piece);
    // Inflated on this thread, a piece at a time, whatever one travelled
    // piece inflates to. One travelled piece may inflate to a great many:
    // an abandoned pipe ends the reading at the next of them too.
    {
        std::lock_guard lock(_mutex);
        if (_state == State::abandoned)
            throw BodyAbandoned{};
    }
    piece.clear();
    while (!_inflater->drain(piece, _pieceBytes)) {
        if (!_nextRaw(_raw)) {
            _inflater->finish();
            return false;
        }
        _inflater->feed(_raw.data(), _raw.size());
    }
    return true;
}

bool BodyPipe::_nextRaw(std::string &piece)
{
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _state != State::begun || !_pieces.empty(); });
    if (_state == State::abandoned)
        throw BodyAbandoned{};
    if (_pieces.empty())
        return false; // finished, and all of it read
    piece.clear();
    if (_spare.size() < kSparePieces)
        _spare.push_back(std::move(piece));
    piece = std::move(_pieces.front());
    _pieces.pop_front();
    _queued -= piece.size();
    // Caught up halfway: the sender may go on.
    if (_onRoom && _queued <= _behindBytes / 2) {
        _onRoom();
        _onRoom = nullptr;
    }
    return true;
}

} // namespace ruvo::http
