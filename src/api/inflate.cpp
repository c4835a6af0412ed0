#include "api/inflate.h"

#include "core/errors.h"

#include <QList>
#include <algorithm>
#include <zlib.h>

namespace ruvo::http {
namespace {

[[noreturn]] void throwCorrupt()
{
    throw TransportError(QStringLiteral("The server's reply could not be decompressed"));
}

[[noreturn]] void throwTooLarge()
{
    throw FormatError(QStringLiteral("The server's reply is too large"));
}

// Inflated in steps of this much, so a call never grows its output by more
// than it was asked for plus one step.
constexpr size_t kStep = 64 * 1024;

} // namespace

struct Inflater::State {
    enum class Failure { none, corrupt, tooLarge };

    bool gzip = false;
    bool started = false;   // inflate set up (deflate waits for two bytes to tell its framing)
    bool ended = false;     // the coded stream ended
    bool fedAny = false;
    Failure failure = Failure::none;
    qint64 ceiling = 0;
    qint64 produced = 0;
    std::string input;      // fed and not yet inflated, from `consumed` on
    size_t consumed = 0;
    z_stream z{};

    ~State()
    {
        if (started)
            inflateEnd(&z);
    }

    [[noreturn]] void fail(Failure f)
    {
        failure = f;
        if (f == Failure::tooLarge)
            throwTooLarge();
        throwCorrupt();
    }
    void rethrow() const
    {
        if (failure == Failure::corrupt)
            throwCorrupt();
        if (failure == Failure::tooLarge)
            throwTooLarge();
    }

    // zlib's framing (RFC 1950), as "deflate" means, or a bare deflate
    // stream, as some servers send: told apart by the first two bytes.
    bool start()
    {
        int bits = 15 + 16; // gzip only
        if (!gzip) {
            if (input.size() - consumed < 2)
                return false;
            const auto b0 = static_cast<unsigned char>(input[consumed]);
            const auto b1 = static_cast<unsigned char>(input[consumed + 1]);
            const bool zlibHeader = (b0 & 0x0F) == 8 && (b0 >> 4) <= 7 && (b0 * 256 + b1) % 31 == 0;
            bits = zlibHeader ? 15 : -15;
        }
        z = z_stream{};
        if (inflateInit2(&z, bits) != Z_OK)
            fail(Failure::corrupt);
        started = true;
        return true;
    }
};

Inflater::Inflater(std::unique_ptr<State> state) : _s(std::move(state)) {}

Inflater::~Inflater() = default;

std::unique_ptr<Inflater> Inflater::forEncoding(const std::optional<QByteArray> &contentEncoding, qint64 ceiling)
{
    if (!contentEncoding)
        return nullptr;
    QList<QByteArray> codings;
    for (const QByteArray &part : contentEncoding->split(',')) {
        const QByteArray coding = part.trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity")
            codings.append(coding);
    }
    if (codings.isEmpty())
        return nullptr;
    // Only what the request asks for, once.
    if (codings.size() > 1)
        throwCorrupt();
    auto state = std::make_unique<State>();
    if (codings[0] == "gzip" || codings[0] == "x-gzip")
        state->gzip = true;
    else if (codings[0] != "deflate")
        throwCorrupt();
    state->ceiling = ceiling;
    return std::unique_ptr<Inflater>(new Inflater(std::move(state)));
}

void Inflater::feed(const char *data, size_t size)
{
    if (size == 0)
        return;
    State &s = *_s;
    s.fedAny = true;
    if (s.consumed > 0) {
        s.input.erase(0, s.consumed);
        s.consumed = 0;
    }
    s.input.append(data, size);
}

bool Inflater::drain(std::string &out, size_t most)
{
    State &s = *_s;
    s.rethrow();
    const size_t from = out.size();
    while (out.size() - from < most) {
        if (s.ended) {
            // Members of a gzip body one after another; anything after a
            // deflate stream is not part of it.
            if (s.gzip && s.consumed < s.input.size()) {
                inflateReset(&s.z);
                s.ended = false;
            } else {
                s.consumed = s.input.size();
                break;
            }
        }
        if (!s.started && !s.start())
            break;
        const size_t before = out.size();
        const size_t grow = std::min(kStep, most - (before - from));
        out.resize(before + grow);
        s.z.next_in = reinterpret_cast<Bytef *>(s.input.data() + s.consumed);
        s.z.avail_in = uInt(s.input.size() - s.consumed);
        s.z.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        s.z.avail_out = uInt(grow);
        const int result = inflate(&s.z, Z_NO_FLUSH);
        const size_t made = grow - s.z.avail_out;
        out.resize(before + made);
        s.consumed = s.input.size() - s.z.avail_in;
        s.produced += qint64(made);
        if (s.produced > s.ceiling)
            s.fail(State::Failure::tooLarge);
        if (result == Z_STREAM_END) {
            s.ended = true;
            continue;
        }
        if (result == Z_BUF_ERROR || (result == Z_OK && made == 0 && s.z.avail_in == 0))
            break; // wants more input
        if (result != Z_OK)
            s.fail(State::Failure::corrupt);
    }
    return out.size() > from;
}

void Inflater::finish()
{
    State &s = *_s;
    s.rethrow();
    if (s.fedAny && !s.ended)
        s.fail(State::Failure::corrupt); // cut off part way through
}

QByteArray inflateBody(const QByteArray &body, const std::optional<QByteArray> &contentEncoding, qint64 ceiling)
{
    std::unique_ptr<Inflater> inflater = Inflater::forEncoding(contentEncoding, ceiling);
    if (!inflater || body.isEmpty())
        return body;
    inflater->feed(body.constData(), size_t(body.size()));
    QByteArray out;
    std::string step;
    while (inflater->drain(step, 4 * 1024 * 1024)) {
        out.append(step.data(), qsizetype(step.size()));
        step.clear();
    }
    inflater->finish();
    return out;
}

} // namespace ruvo::http
