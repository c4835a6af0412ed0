#include "api/map_reply.h"

#include "api/body_pipe.h"
#include "api/reply.h"
#include "core/errors.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <string>

namespace ruvo::reply {
namespace {

// Thrown inside the scanner on any text parseJson would refuse; turned
// into parseJson's own failure once, at the top.
struct NotJson {};

// One member slot of the record being read.
struct Slot {
    bool isText = false;
    bool escaped = false;  // the text is `unescaped`, else `length` bytes at `offset` of the reply
    size_t offset = 0;
    size_t length = 0;
    std::string unescaped; // a text with escapes, reused from record to record
    Json value;            // every other kind; null when absent

    void clear()
    {
        isText = false;
        value = nullptr;
    }
};

// The reply's text in pieces, as the exchange hands them over: the charset
// applied piece by piece, the pieces' buffers reused.
class PipeText {
public:
    explicit PipeText(http::BodyPipe &pipe)
        : _pipe(pipe), _text(charsetOf(pipe.contentType()))
    {
    }
    // The next non-empty piece in UTF-8, valid until the next call.
    bool next(std::string_view &piece)
    {
        while (_pipe.next(_raw)) {
            if (_raw.empty())
                continue;
            piece = _text.convert(_raw);
            return true;
        }
        return false;
    }
    // The charset's failure for the whole body, if any.
    void finish() const { _text.finish(); }

private:
    http::BodyPipe &_pipe;
    PieceText _text;
    std::string _raw;
};

class Scanner {
public:
    // The whole text at once.
    explicit Scanner(std::string_view text)
        : _origin(text.data()), _p(text.data()), _end(text.data() + text.size())
    {
    }
    // The text as it arrives: only what is still needed is kept, from the
    // start of the record (or root member) being read.
    explicit Scanner(PipeText &feed)
        : _feed(&feed)
    {
        _origin = _p = _end = _window.data();
    }

    QList<MapTag> read()
    {
        // A leading byte order mark is skipped, as parseJson does.
        if (_avail(3) && uchar(_p[0]) == 0xEF && uchar(_p[1]) == 0xBB && uchar(_p[2]) == 0xBF)
            _p += 3;
        _ws();
        if (_atEnd())
            throw NotJson{};
        if (*_p == '[') {
            _records(1);
        } else if (*_p == '{') {
            _rootObject();
        } else {
            _skipValue(0);
            _fail(QStringLiteral("The server sent a reply that is not a list"));
        }
        _ws();
        if (!_atEnd())
            throw NotJson{};
        if (_failure)
            std::rethrow_exception(_failure);
        return std::move(_out);
    }

    // After NotJson from a fed scanner: the nesting rule over the rest of
    // the text, from where the scanner stopped (every container it had
    // entered still open there; the text before was JSON, so nested no
    // deeper than allowed).
    // Whether a fed text ended without a single byte.
    bool sawNothing() const { return _windowOffset + _window.size() == 0; }

    JsonNesting nestingToTheEnd()
    {
        JsonNesting nesting;
        nesting.depth = _open;
        nesting.inString = _inString;
        nesting.feed(std::string_view(_p, size_t(_end - _p)));
        std::string_view piece;
        while (_feed->next(piece))
            nesting.feed(piece);
        return nesting;
    }

private:
    // ---- the text, whole or arriving ----

    size_t _offsetOf(const char *p) const { return _originOffset + size_t(p - _origin); }
    const char *_at(size_t offset) const { return _origin + (offset - _originOffset); }

    // The next piece of a fed text, appended to what is kept; false at the
    // end of the text (always, for a whole text).
    bool _more()
    {
        if (!_feed)
            return false;
        std::string_view piece;
        if (!_feed->next(piece))
            return false;
        const size_t at = _offsetOf(_p);
        _window.erase(0, _pin - _windowOffset);
        _windowOffset = _pin;
        _window.append(piece);
        _origin = _window.data();
        _originOffset = _windowOffset;
        _p = _at(at);
        _end = _origin + _window.size();
        return true;
    }
    bool _atEnd()
    {
        while (_p == _end) {
            if (!_more())
                return true;
        }
        return false;
    }
    // At least n bytes from _p, unless the text ends first.
    bool _avail(size_t n)
    {
        while (size_t(_end - _p) < n) {
            if (!_more())
                return false;
        }
        return true;
    }
    // Nothing before _p is looked at again (fed text only).
    void _keepFromHere() { _pin = _offsetOf(_p); }

    // A reply of the wrong shape: kept until the whole text is known to be
    // JSON, since a syntax error anywhere is what the tree reader reports.
    void _fail(const QString &message)
    {
        if (!_failure)
            _failure = std::make_exception_ptr(TypeError(message));
    }

    void _ws()
    {
        for (;;) {
            while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t'))
                ++_p;
            if (_p != _end || !_more())
                return;
        }
    }
    void _expect(char c)
    {
        _ws();
        if (_atEnd() || *_p != c)
            throw NotJson{};
        ++_p;
    }
    static void _deeper(int depth)
    {
        // Only a text nested this deep gets here, so parseJson's nesting
        // check refuses it too (the caller tells which failure it is).
        if (depth > kMaxJsonDepth)
            throw NotJson{};
    }
    // A container's bracket, passed: _open counts the ones entered.
    void _enter()
    {
        ++_p;
        ++_open;
    }
    void _leave(char c)
    {
        _expect(c);
        --_open;
    }

    // The root object: "data" names the list (the last "data" counts, as a
    // repeated member does in the tree); without one the list is empty.
    void _rootObject()
    {
        _enter();
        _ws();
        if (!_atEnd() && *_p == '}') {
            _leave('}');
            return;
        }
        std::string key;
        for (;;) {
            _ws();
            _keepFromHere();
            const bool isData = _string(&key) == "data";
            _expect(':');
            _ws();
            if (isData) {
                _out.clear();
                _failure = nullptr;
                if (!_atEnd() && *_p == '[') {
                    _records(2);
                } else {
                    const size_t start = _offsetOf(_p);
                    _skipValue(1);
                    const char *s = _at(start);
                    if (std::string_view(s, size_t(_p - s)) != "null")
                        _fail(QStringLiteral("The server sent a \"data\" member that is not a list"));
                }
            } else {
                _skipValue(1);
            }
            _ws();
            if (!_atEnd() && *_p == ',') {
                ++_p;
                continue;
            }
            _leave('}');
            return;
        }
    }

    // A list of records at that depth (the list's own).
    void _records(int depth)
    {
        _deeper(depth);
        _enter();
        _ws();
        if (!_atEnd() && *_p == ']') {
            _leave(']');
            return;
        }
        for (;;) {
            _ws();
            _keepFromHere();
            if (!_atEnd() && *_p == '{') {
                _record(depth + 1);
            } else {
                _skipValue(depth);
                _fail(QStringLiteral("The server sent a list element that is not an object"));
            }
            _ws();
            if (!_atEnd() && *_p == ',') {
                ++_p;
                continue;
            }
            _leave(']');
            return;
        }
    }

    Slot *_slotFor(std::string_view key)
    {
        if (key == "id")
            return &_id;
        if (key == "name")
            return &_name;
        if (key == "epcid")
            return &_epcid;
        if (key == "state")
            return &_state;
        if (key == "last_lat")
            return &_lat;
        if (key == "last_lon")
            return &_lon;
        if (key == "last_seen_at")
            return &_seen;
        return nullptr;
    }

    void _record(int depth)
    {
        _deeper(depth);
        for (Slot *s : {&_id, &_name, &_epcid, &_state, &_lat, &_lon, &_seen})
            s->clear();
        _enter();
        _ws();
        if (!_atEnd() && *_p == '}') {
            _leave('}');
        } else {
            std::string key;
            for (;;) {
                _ws();
                // After a failure the rest is only checked, never read.
                const std::string_view k = _string(&key);
                Slot *slot = _failure ? nullptr : _slotFor(k);
                _expect(':');
                _ws();
                if (slot)
                    _member(*slot, depth);
                else
                    _skipValue(depth);
                _ws();
                if (!_atEnd() && *_p == ',') {
                    ++_p;
                    continue;
                }
                _leave('}');
                break;
            }
        }
        if (_failure)
            return;
        try {
            if (auto tag = MapTag::fromMembers({_view(_id), _view(_name), _view(_epcid), _view(_state),
                                                _view(_lat), _view(_lon), _view(_seen)})) {
                _share(tag->state);
                _out.append(std::move(*tag));
            }
        } catch (...) {
            _failure = std::current_exception();
        }
    }
    MemberValue _view(const Slot &slot) const
    {
        if (!slot.isText)
            return {&slot.value, std::nullopt};
        if (slot.escaped)
            return {nullptr, std::string_view(slot.unescaped)};
        return {nullptr, std::string_view(_at(slot.offset), slot.length)};
    }

    // A fleet has a handful of states: each record holds one shared copy of
    // its state's text instead of its own.
    void _share(OptText &state)
    {
        if (!state)
            return;
        for (const QString &known : _states) {
            if (known == *state) {
                state = known;
                return;
            }
        }
        if (_states.size() < 16)
            _states.append(*state);
    }

    // A member the map reads (a repeated member: the last counts).
    void _member(Slot &slot, int depth)
    {
        if (_atEnd())
            throw NotJson{};
        const char c = *_p;
        if (c == '"') {
            slot.isText = true;
            slot.value = nullptr;
            const std::string_view text = _string(&slot.unescaped);
            slot.escaped = text.data() == slot.unescaped.data();
            slot.offset = slot.escaped ? 0 : _offsetOf(text.data());
            slot.length = text.size();
            return;
        }
        slot.isText = false;
        if (c == '-' || (c >= '0' && c <= '9')) {
            slot.value = _number();
            return;
        }
        // Literals, objects and lists: rare here, read by the tree parser
        // from the text just checked.
        const size_t start = _offsetOf(_p);
        _skipValue(depth);
        const char *s = _at(start);
        slot.value = parseJson(std::string_view(s, size_t(_p - s)));
    }

    // Any value, checked and passed over; `depth` is the enclosing one.
    void _skipValue(int depth)
    {
        _ws();
        if (_atEnd())
            throw NotJson{};
        switch (*_p) {
        case '"':
            _string(nullptr);
            return;
        case '{': {
            _deeper(depth + 1);
            _enter();
            _ws();
            if (!_atEnd() && *_p == '}') {
                _leave('}');
                return;
            }
            for (;;) {
                _ws();
                if (_atEnd() || *_p != '"')
                    throw NotJson{};
                _string(nullptr);
                _expect(':');
                _skipValue(depth + 1);
                _ws();
                if (!_atEnd() && *_p == ',') {
                    ++_p;
                    continue;
                }
                _leave('}');
                return;
            }
        }
        case '[': {
            _deeper(depth + 1);
            _enter();
            _ws();
            if (!_atEnd() && *_p == ']') {
                _leave(']');
                return;
            }
            for (;;) {
                _skipValue(depth + 1);
                _ws();
                if (!_atEnd() && *_p == ',') {
                    ++_p;
                    continue;
                }
                _leave(']');
                return;
            }
        }
        case 't':
            _literal("true");
            return;
        case 'f':
            _literal("false");
            return;
        case 'n':
            _literal("null");
            return;
        default:
            _number();
            return;
        }
    }

    void _literal(std::string_view word)
    {
        if (!_avail(word.size()) || std::string_view(_p, word.size()) != word)
            throw NotJson{};
        _p += word.size();
    }

    bool _digitHere() { return !_atEnd() && *_p >= '0' && *_p <= '9'; }
    void _digits()
    {
        while (_digitHere())
            ++_p;
    }

    // A number as parseJson reads it: a negative integer as a signed one,
    // any other integer as an unsigned one, either as a double when it does
    // not fit, a fraction or exponent as a double; a double that overflows
    // is not JSON.
    Json _number()
    {
        const size_t startOffset = _offsetOf(_p);
        if (!_atEnd() && *_p == '-')
            ++_p;
        if (_atEnd())
            throw NotJson{};
        if (*_p == '0')
            ++_p;
        else if (*_p >= '1' && *_p <= '9')
            _digits();
        else
            throw NotJson{};
        bool integer = true;
        if (!_atEnd() && *_p == '.') {
            integer = false;
            ++_p;
            if (!_digitHere())
                throw NotJson{};
            _digits();
        }
        if (!_atEnd() && (*_p == 'e' || *_p == 'E')) {
            integer = false;
            ++_p;
            if (!_atEnd() && (*_p == '+' || *_p == '-'))
                ++_p;
            if (!_digitHere())
                throw NotJson{};
            _digits();
        }
        const char *start = _at(startOffset);
        const std::string_view token(start, size_t(_p - start));
        if (integer) {
            if (*start == '-') {
                std::int64_t v = 0;
                auto [end, ec] = std::from_chars(start, _p, v);
                if (ec == std::errc() && end == _p)
                    return Json(v);
            } else {
                std::uint64_t v = 0;
                auto [end, ec] = std::from_chars(start, _p, v);
                if (ec == std::errc() && end == _p)
                    return Json(v);
            }
        } else {
            double d = 0;
            auto [end, ec] = std::from_chars(start, _p, d);
            if (ec == std::errc() && end == _p && std::isfinite(d))
                return Json(d);
        }
        // Too large an integer, or a double at the edges of its range
        // (overflow is refused, underflow is not): the tree parser decides,
        // so both readers agree to the bit.
        try {
            return parseJson(token);
        } catch (const FormatError &) {
            throw NotJson{};
        }
    }

    static int _hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    unsigned _hex4()
    {
        if (!_avail(4))
            throw NotJson{};
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = _hex(_p[i]);
            if (h < 0)
                throw NotJson{};
            v = (v << 4) | unsigned(h);
        }
        _p += 4;
        return v;
    }

    // Past characters a string holds as they are, taking in further pieces.
    void _plainRun()
    {
        for (;;) {
            while (_p != _end && *_p != '"' && *_p != '\\' && uchar(*_p) >= 0x20)
                ++_p;
            if (_p != _end || !_more())
                return;
        }
    }

    // A string at _p, checked whole: its text without escapes, pointing
    // into the input when it has none (valid until more of a fed text is
    // taken in), else into `buffer`. Without a buffer (a member nobody
    // reads) it is only checked.
    std::string_view _string(std::string *buffer)
    {
        if (_atEnd() || *_p != '"')
            throw NotJson{};
        ++_p;
        _inString = true;
        const size_t start = _offsetOf(_p);
        _plainRun();
        if (_p == _end || uchar(*_p) < 0x20)
            throw NotJson{};
        if (*_p == '"') {
            _inString = false;
            const char *s = _at(start);
            return std::string_view(s, size_t(_p++ - s));
        }
        if (buffer)
            buffer->assign(_at(start), size_t(_p - _at(start)));
        for (;;) {
            // At a backslash: the escape, then the plain run after it.
            ++_p;
            if (_atEnd())
                throw NotJson{};
            char plain = 0;
            switch (*_p++) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case '/': plain = '/'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': {
                const unsigned cp = _escapedCodePoint();
                if (buffer)
                    _appendCodePoint(*buffer, cp);
                break;
            }
            default: throw NotJson{};
            }
            if (plain && buffer)
                buffer->push_back(plain);
            const size_t run = _offsetOf(_p);
            _plainRun();
            if (buffer)
                buffer->append(_at(run), size_t(_p - _at(run)));
            if (_p == _end || uchar(*_p) < 0x20)
                throw NotJson{};
            if (*_p == '"') {
                ++_p;
                _inString = false;
                return buffer ? std::string_view(*buffer) : std::string_view();
            }
        }
    }
    // After "\u": the code point, a surrogate pair joined; a lone surrogate
    // is not JSON.
    unsigned _escapedCodePoint()
    {
        const unsigned first = _hex4();
        if (first >= 0xDC00 && first <= 0xDFFF)
            throw NotJson{};
        if (first < 0xD800 || first > 0xDBFF)
            return first;
        if (!_avail(2) || _p[0] != '\\' || _p[1] != 'u')
            throw NotJson{};
        _p += 2;
        const unsigned second = _hex4();
        if (second < 0xDC00 || second > 0xDFFF)
            throw NotJson{};
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }
    static void _appendCodePoint(std::string &out, unsigned cp)
    {
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    PipeText *_feed = nullptr;
    std::string _window;      // a fed text from _windowOffset on
    size_t _windowOffset = 0;
    size_t _pin = 0;          // the first offset still needed
    const char *_origin;      // where offset _originOffset of the text is
    size_t _originOffset = 0;
    const char *_p;
    const char *_end;
    int _open = 0;            // containers entered and not yet left
    bool _inString = false;
    QList<MapTag> _out;
    std::exception_ptr _failure;
    Slot _id, _name, _epcid, _state, _lat, _lon, _seen;
    QList<QString> _states;
};

} // namespace

QList<MapTag> mapTags(std::string_view utf8)
{
    if (utf8.empty())
        return mapTagsThroughTree(utf8); // a null reply: the list rule's failure
    try {
        return Scanner(utf8).read();
    } catch (const NotJson &) {
        failJsonText(utf8);
    }
}

QList<MapTag> mapTags(http::BodyPipe &pipe)
{
    PipeText text(pipe);
    Scanner scanner(text);
    QList<MapTag> out;
    std::exception_ptr failure;
    bool notJson = false;
    try {
        out = scanner.read();
    } catch (const NotJson &) {
        notJson = true;
    } catch (const http::BodyAbandoned &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The whole body is checked for its charset, as a body held whole is
    // before it is read, and that failure comes first.
    JsonNesting nesting;
    if (notJson) {
        nesting = scanner.nestingToTheEnd();
    } else {
        std::string_view rest;
        while (text.next(rest)) {
        }
    }
    text.finish();
    if (notJson) {
        if (scanner.sawNothing())
            return mapTagsThroughTree({});
        failJsonText(nesting);
    }
    if (failure)
        std::rethrow_exception(failure);
    return out;
}

QList<MapTag> mapTagsThroughTree(std::string_view utf8)
{
    const Json value = utf8.empty() ? Json() : parseJson(utf8);
    QList<MapTag> out;
    for (const Json &item : list(value)) {
        if (!item.is_object())
            throw TypeError(QStringLiteral("The server sent a list element that is not an object"));
        if (auto tag = MapTag::fromJson(item))
            out.append(std::move(*tag));
    }
    return out;
}

} // namespace ruvo::reply
