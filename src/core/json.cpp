#include "core/json.h"

#include "core/errors.h"

#include <algorithm>
#include <memory>
#include <vector>

template class nlohmann::basic_json<ruvo::json_detail::OrderedObject>;

namespace ruvo {

void JsonNesting::feed(std::string_view piece)
{
    size_t i = 0;
    if (escaped && !piece.empty()) {
        escaped = false;
        i = 1; // the escaped character
    }
    for (; i < piece.size() && !tooDeep; ++i) {
        const char c = piece[i];
        if (inString) {
            if (c == '\\') {
                if (++i == piece.size())
                    escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                tooDeep = true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

void failJsonText(const JsonNesting &nesting)
{
    if (nesting.tooDeep)
        throw FormatError(QStringLiteral("The server's reply is nested too deeply"));
    throw FormatError(QStringLiteral("The server's reply is not valid JSON"));
}

void failJsonText(std::string_view utf8)
{
    JsonNesting nesting;
    nesting.feed(utf8);
    failJsonText(nesting);
}

namespace {

// Marks the binary values that stand for big integers (a JSON text never
// yields a binary value otherwise).
constexpr std::uint64_t kBigIntegerSubtype = 0x42;

bool isIntegerLiteral(const std::string &token)
{
    size_t i = token.size() > 1 && token[0] == '-' ? 1 : 0;
    if (i == token.size())
        return false;
    for (; i < token.size(); ++i)
        if (token[i] < '0' || token[i] > '9')
            return false;
    return true;
}

// The members of an open object, waiting until it closes: in chunks that
// never move (growing a buffer of a wide object would copy it and touch
// fresh memory at every doubling), each small enough to come from the
// heap's free lists, kept for the next object at the same depth.
class PendingMembers {
public:
    using Member = std::pair<std::string, Json>;

    std::size_t size() const { return _count; }
    void push(std::string &&key, Json &&value)
    {
        if (_current == _chunks.size())
            _chunks.push_back(std::make_unique<Member[]>(chunkSize(_current)));
        Member &m = _chunks[_current][_used];
        m.first = std::move(key);
        m.second = std::move(value);
        ++_count;
        if (++_used == chunkSize(_current)) {
            ++_current;
            _used = 0;
        }
    }
    // Each member handed to `take` in order (to be moved from), then none.
    template <class F> void drain(F take)
    {
        for (std::size_t c = 0; c <= _current && c < _chunks.size(); ++c) {
            const std::size_t n = c < _current ? chunkSize(c) : _used;
            for (std::size_t i = 0; i < n; ++i)
                take(_chunks[c][i]);
        }
        _count = _current = _used = 0;
    }

private:
    // 16, 64, 256, then 1,024 members (48 KB) a chunk.
    static std::size_t chunkSize(std::size_t chunk) { return std::size_t(16) << (2 * std::min<std::size_t>(chunk, 3)); }

    std::vector<std::unique_ptr<Member[]>> _chunks;
    std::size_t _count = 0;
    std::size_t _current = 0; // the chunk being filled
    std::size_t _used = 0;    // members in it
};

// Builds the tree as the library's own parser does (a repeated key keeps
// its first place and takes the later value), but an object is made when
// it closes, at its final size: stored and indexed once instead of growing
// through copies (most replies are lists of small records). Arrays grow in
// place: pending, a hostile body's huge array would be held twice. Stops
// past kMaxJsonDepth, and, when asked, keeps an integer beyond 64 bits as
// its digits.
class TreeBuilder {
public:
    TreeBuilder(Json &root, bool keepDigits) : _root(root), _keepDigits(keepDigits) {}

    bool null() { return put(Json()); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string &token)
    {
        if (!_keepDigits || !isIntegerLiteral(token))
            return put(Json(v));
        return put(Json::binary(std::vector<std::uint8_t>(token.begin(), token.end()), kBigIntegerSubtype));
    }
    // Copied, not moved: the lexer would grow its buffer anew for the next
    // token.
    bool string(std::string &v) { return put(Json(v)); }
    bool binary(Json::binary_t &v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(true); }
    bool key(std::string &k)
    {
        _levels[_depth - 1].key = k;
        return true;
    }
    bool end_object()
    {
        Level &level = _levels[--_depth];
        Json made(Json::value_t::object);
        Json::object_t &object = made.get_ref<Json::object_t &>();
        object.reserve(level.members.size());
        level.members.drain([&object](PendingMembers::Member &m) {
            const auto [at, added] = object.emplace(std::move(m.first), std::move(m.second));
            if (!added)
                at->second = std::move(m.second);
        });
        return put(std::move(made));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array()
    {
        Level &level = _levels[--_depth];
        return put(std::move(level.array));
    }
    bool parse_error(std::size_t, const std::string &, const Json::exception &) { return false; }

private:
    struct Level {
        bool isObject = false;
        std::string key;
        PendingMembers members;
        Json array;
    };

    bool open(bool isObject)
    {
        // Writing and comparing JSON recurse over its nesting: a reply
        // nested deeper than any real one is refused instead of exhausting
        // the stack.
        if (_depth >= std::size_t(kMaxJsonDepth))
            return false;
        if (_depth == _levels.size())
            _levels.emplace_back();
        Level &level = _levels[_depth++];
        level.isObject = isObject;
        if (!isObject)
            level.array = Json(Json::value_t::array);
        return true;
    }

    bool put(Json v)
    {
        if (_depth == 0) {
            _root = std::move(v);
            return true;
        }
        Level &level = _levels[_depth - 1];
        if (level.isObject)
            level.members.push(std::move(level.key), std::move(v));
        else
            level.array.get_ref<Json::array_t &>().push_back(std::move(v));
        return true;
    }

    Json &_root;
    bool _keepDigits;
    std::size_t _depth = 0;
    std::vector<Level> _levels; // by depth; kept, with their buffers, when a container closes
};

// The library's lexer takes a NUL byte where a token may start for the end
// of the text, so `123\0` would read as 123 and whatever follows the NUL
// would never be looked at. A raw NUL is no JSON anywhere (not between
// tokens, nor unescaped in a string): a text holding one is refused.
bool holdsNul(std::string_view utf8) { return utf8.find('\0') != std::string_view::npos; }

// Checks one JSON text without building it.
struct JsonTextCheck {
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const std::string &) { return true; }
    bool string(std::string &) { return true; }
    bool binary(Json::binary_t &) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string &) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string &, const Json::exception &) { return false; }
};

// The strict parse both readers share; throws FormatError as failJsonText.
Json parseWith(std::string_view utf8, bool keepDigits)
{
    if (holdsNul(utf8))
        failJsonText(utf8);
    Json value;
    TreeBuilder builder(value, keepDigits);
    // strict: one JSON text and nothing after it; comments are not JSON.
    if (!Json::sax_parse(utf8.begin(), utf8.end(), &builder, Json::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false))
        failJsonText(utf8);
    return value;
}

} // namespace

Json parseJson(std::string_view utf8)
{
    return parseWith(utf8, /*keepDigits=*/false);
}

Json parseJson(const QByteArray &utf8)
{
    return parseJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

bool isJsonText(std::string_view utf8)
{
    if (holdsNul(utf8))
        return false;
    JsonTextCheck check;
    return Json::sax_parse(utf8.begin(), utf8.end(), &check, Json::input_format_t::json, /*strict=*/true,
                           /*ignore_comments=*/false);
}

namespace {

bool holdsBigInteger(const Json &value)
{
    if (value.is_binary())
        return true;
    if (value.is_structured())
        for (const Json &element : value)
            if (holdsBigInteger(element))
                return true;
    return false;
}

void newLine(std::string &out, int indent, int level)
{
    out += '\n';
    out.append(size_t(indent * level), ' ');
}

// The library's writer, but big integers as their digits (indent < 0:
// compact).
void write(std::string &out, const Json &value, int indent, int level)
{
    const auto dump = [indent](const Json &v) { return v.dump(indent, ' ', false, Json::error_handler_t::replace); };
    if (isBigInteger(value)) {
        const auto &bytes = value.get_binary();
        out.append(bytes.begin(), bytes.end());
    } else if (value.is_object() && !value.empty()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            if (indent >= 0)
                newLine(out, indent, level + 1);
            out += dump(Json(it.key()));
            out += indent >= 0 ? ": " : ":";
            write(out, it.value(), indent, level + 1);
        }
        if (indent >= 0)
            newLine(out, indent, level);
        out += '}';
    } else if (value.is_array() && !value.empty()) {
        out += '[';
        bool first = true;
        for (const Json &element : value) {
            if (!first)
                out += ',';
            first = false;
            if (indent >= 0)
                newLine(out, indent, level + 1);
            write(out, element, indent, level + 1);
        }
        if (indent >= 0)
            newLine(out, indent, level);
        out += ']';
    } else {
        out += dump(value);
    }
}

std::string written(const Json &value, int indent)
{
    if (!holdsBigInteger(value))
        return value.dump(indent, ' ', false, Json::error_handler_t::replace);
    std::string out;
    write(out, value, indent, 0);
    return out;
}

} // namespace

Json parseJsonKeepingDigits(std::string_view utf8)
{
    return parseWith(utf8, /*keepDigits=*/true);
}

bool isBigInteger(const Json &value)
{
    return value.is_binary() && value.get_binary().has_subtype()
           && value.get_binary().subtype() == kBigIntegerSubtype;
}

QString bigIntegerDigits(const Json &value)
{
    if (!isBigInteger(value))
        return {};
    const auto &bytes = value.get_binary();
    return QString::fromLatin1(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QString indentedJsonText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 4);
    int level = 0;
    size_t i = 0;
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3; // a byte order mark, as the parser skips it
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto nextToken = [&](size_t from) {
        while (from < utf8.size() && isSpace(utf8[from]))
            ++from;
        return from < utf8.size() ? utf8[from] : '\0';
    };
    while (i < utf8.size()) {
        const char c = utf8[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '"') {
            const size_t start = i++;
            while (i < utf8.size() && utf8[i] != '"')
                i += utf8[i] == '\\' ? 2 : 1;
            i = std::min(i + 1, utf8.size());
            out.append(utf8.substr(start, i - start));
        } else if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            out += c;
            ++i;
            if (nextToken(i) == close) {
                out += close; // empty: "{}" and "[]" on one line
                while (utf8[i] != close)
                    ++i;
                ++i;
            } else {
                newLine(out, 2, ++level);
            }
        } else if (c == '}' || c == ']') {
            level = std::max(0, level - 1);
            newLine(out, 2, level);
            out += c;
            ++i;
        } else if (c == ',') {
            out += ',';
            newLine(out, 2, level);
            ++i;
        } else if (c == ':') {
            out += ": ";
            ++i;
        } else {
            const size_t start = i;
            while (i < utf8.size() && !isSpace(utf8[i]) && std::string_view(",:]}").find(utf8[i]) == std::string_view::npos)
                ++i;
            out.append(utf8.substr(start, i - start));
        }
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

QByteArray toJsonBytes(const Json &value)
{
    const std::string s = written(value, -1);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString toJsonText(const Json &value)
{
    return QString::fromUtf8(toJsonBytes(value));
}

QString toIndentedJson(const Json &value)
{
    return QString::fromStdString(written(value, 2));
}

const Json &member(const Json &object, std::string_view key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}

QString jsonString(const Json &value)
{
    if (!value.is_string())
        return {};
    const auto &s = value.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace ruvo
