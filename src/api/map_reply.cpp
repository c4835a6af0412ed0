#include "api/map_reply.h"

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
    std::string_view text; // into the reply, or into `unescaped`
    std::string unescaped; // a text with escapes, reused from record to record
    Json value;            // every other kind; null when absent

    void clear()
    {
        isText = false;
        value = nullptr;
    }
    MemberValue view() const
    {
        if (isText)
            return {nullptr, text};
        return {&value, std::nullopt};
    }
};

class Scanner {
public:
    explicit Scanner(std::string_view text)
        : _p(text.data()), _end(text.data() + text.size())
    {
    }

    QList<MapTag> read()
    {
        // A leading byte order mark is skipped, as parseJson does.
        if (_end - _p >= 3 && uchar(_p[0]) == 0xEF && uchar(_p[1]) == 0xBB && uchar(_p[2]) == 0xBF)
            _p += 3;
        _ws();
        if (_p == _end)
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
        // The JSON parser takes a NUL byte where a token may start for the
        // end of the input, so whatever follows it is never read.
        if (_p != _end && *_p != '\0')
            throw NotJson{};
        if (_failure)
            std::rethrow_exception(_failure);
        return std::move(_out);
    }

private:
    // A reply of the wrong shape: kept until the whole text is known to be
    // JSON, since a syntax error anywhere is what the tree reader reports.
    void _fail(const QString &message)
    {
        if (!_failure)
            _failure = std::make_exception_ptr(TypeError(message));
    }

    void _ws()
    {
        while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t'))
            ++_p;
    }
    void _expect(char c)
    {
        _ws();
        if (_p == _end || *_p != c)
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

    // The root object: "data" names the list (the last "data" counts, as a
    // repeated member does in the tree); without one the list is empty.
    void _rootObject()
    {
        ++_p;
        _ws();
        if (_p != _end && *_p == '}') {
            ++_p;
            return;
        }
        std::string key;
        for (;;) {
            _ws();
            std::string_view k = _string(&key);
            _expect(':');
            _ws();
            if (k == "data") {
                _out.clear();
                _failure = nullptr;
                if (_p != _end && *_p == '[') {
                    _records(2);
                } else {
                    const char *start = _p;
                    _skipValue(1);
                    if (std::string_view(start, size_t(_p - start)) != "null")
                        _fail(QStringLiteral("The server sent a \"data\" member that is not a list"));
                }
            } else {
                _skipValue(1);
            }
            _ws();
            if (_p != _end && *_p == ',') {
                ++_p;
                continue;
            }
            _expect('}');
            return;
        }
    }

    // A list of records at that depth (the list's own).
    void _records(int depth)
    {
        _deeper(depth);
        ++_p;
        _ws();
        if (_p != _end && *_p == ']') {
            ++_p;
            return;
        }
        for (;;) {
            _ws();
            if (_p != _end && *_p == '{') {
                _record(depth + 1);
            } else {
                _skipValue(depth);
                _fail(QStringLiteral("The server sent a list element that is not an object"));
            }
            _ws();
            if (_p != _end && *_p == ',') {
                ++_p;
                continue;
            }
            _expect(']');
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
        ++_p;
        _ws();
        if (_p != _end && *_p == '}') {
            ++_p;
        } else {
            std::string key;
            for (;;) {
                _ws();
                const std::string_view k = _string(&key);
                _expect(':');
                _ws();
                // After a failure the rest is only checked, never read.
                Slot *slot = _failure ? nullptr : _slotFor(k);
                if (slot)
                    _member(*slot, depth);
                else
                    _skipValue(depth);
                _ws();
                if (_p != _end && *_p == ',') {
                    ++_p;
                    continue;
                }
                _expect('}');
                break;
            }
        }
        if (_failure)
            return;
        try {
            if (auto tag = MapTag::fromMembers({_id.view(), _name.view(), _epcid.view(), _state.view(),
                                                _lat.view(), _lon.view(), _seen.view()})) {
                _share(tag->state);
                _out.append(std::move(*tag));
            }
        } catch (...) {
            _failure = std::current_exception();
        }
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
        if (_p == _end)
            throw NotJson{};
        const char c = *_p;
        if (c == '"') {
            slot.isText = true;
            slot.value = nullptr;
            slot.text = _string(&slot.unescaped);
            return;
        }
        slot.isText = false;
        if (c == '-' || (c >= '0' && c <= '9')) {
            slot.value = _number();
            return;
        }
        // Literals, objects and lists: rare here, read by the tree parser
        // from the text just checked.
        const char *start = _p;
        _skipValue(depth);
        slot.value = parseJson(std::string_view(start, size_t(_p - start)));
    }

    // Any value, checked and passed over; `depth` is the enclosing one.
    void _skipValue(int depth)
    {
        _ws();
        if (_p == _end)
            throw NotJson{};
        switch (*_p) {
        case '"':
            _string(nullptr);
            return;
        case '{': {
            _deeper(depth + 1);
            ++_p;
            _ws();
            if (_p != _end && *_p == '}') {
                ++_p;
                return;
            }
            for (;;) {
                _ws();
                if (_p == _end || *_p != '"')
                    throw NotJson{};
                _string(nullptr);
                _expect(':');
                _skipValue(depth + 1);
                _ws();
                if (_p != _end && *_p == ',') {
                    ++_p;
                    continue;
                }
                _expect('}');
                return;
            }
        }
        case '[': {
            _deeper(depth + 1);
            ++_p;
            _ws();
            if (_p != _end && *_p == ']') {
                ++_p;
                return;
            }
            for (;;) {
                _skipValue(depth + 1);
                _ws();
                if (_p != _end && *_p == ',') {
                    ++_p;
                    continue;
                }
                _expect(']');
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
        if (size_t(_end - _p) < word.size() || std::string_view(_p, word.size()) != word)
            throw NotJson{};
        _p += word.size();
    }

    // A number as parseJson reads it: a negative integer as a signed one,
    // any other integer as an unsigned one, either as a double when it does
    // not fit, a fraction or exponent as a double; a double that overflows
    // is not JSON.
    Json _number()
    {
        const char *start = _p;
        if (_p != _end && *_p == '-')
            ++_p;
        if (_p == _end)
            throw NotJson{};
        if (*_p == '0') {
            ++_p;
        } else if (*_p >= '1' && *_p <= '9') {
            while (_p != _end && *_p >= '0' && *_p <= '9')
                ++_p;
        } else {
            throw NotJson{};
        }
        bool integer = true;
        if (_p != _end && *_p == '.') {
            integer = false;
            ++_p;
            if (_p == _end || *_p < '0' || *_p > '9')
                throw NotJson{};
            while (_p != _end && *_p >= '0' && *_p <= '9')
                ++_p;
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            integer = false;
            ++_p;
            if (_p != _end && (*_p == '+' || *_p == '-'))
                ++_p;
            if (_p == _end || *_p < '0' || *_p > '9')
                throw NotJson{};
            while (_p != _end && *_p >= '0' && *_p <= '9')
                ++_p;
        }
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
        if (_end - _p < 4)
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

    // A string at _p, checked whole: its text without escapes, pointing
    // into the input when it has none, else into `buffer`. Without a buffer
    // (a member nobody reads) it is only checked.
    std::string_view _string(std::string *buffer)
    {
        if (_p == _end || *_p != '"')
            throw NotJson{};
        ++_p;
        const char *start = _p;
        while (_p != _end && *_p != '"' && *_p != '\\' && uchar(*_p) >= 0x20)
            ++_p;
        if (_p == _end || uchar(*_p) < 0x20)
            throw NotJson{};
        if (*_p == '"')
            return std::string_view(start, size_t(_p++ - start));
        if (buffer)
            buffer->assign(start, size_t(_p - start));
        for (;;) {
            // At a backslash: the escape, then the plain run after it.
            ++_p;
            if (_p == _end)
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
            const char *run = _p;
            while (_p != _end && *_p != '"' && *_p != '\\' && uchar(*_p) >= 0x20)
                ++_p;
            if (buffer)
                buffer->append(run, size_t(_p - run));
            if (_p == _end || uchar(*_p) < 0x20)
                throw NotJson{};
            if (*_p == '"') {
                ++_p;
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
        if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u')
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

    const char *_p;
    const char *_end;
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
