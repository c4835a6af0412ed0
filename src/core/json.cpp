#include "core/json.h"

#include "core/errors.h"

#include <algorithm>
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

Json parseJson(std::string_view utf8)
{
    // Writing and comparing JSON recurse over its nesting; a reply nested
    // deeper than any real one is refused instead of exhausting the stack.
    JsonNesting nesting;
    nesting.feed(utf8);
    if (nesting.tooDeep)
        failJsonText(nesting);
    // ignore_comments = false: comments are not JSON.
    Json value = Json::parse(utf8.begin(), utf8.end(), nullptr, /*allow_exceptions=*/false,
                             /*ignore_comments=*/false);
    if (value.is_discarded())
        failJsonText(utf8);
    return value;
}

Json parseJson(const QByteArray &utf8)
{
    return parseJson(std::string_view(utf8.constData(), size_t(utf8.size())));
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

// Builds the tree as the library's own parser does (a repeated key keeps
// its first place and takes the later value), except for integers beyond
// 64 bits.
class KeepingDigits {
public:
    explicit KeepingDigits(Json &root) : _root(root) {}

    bool null() { return put(Json()); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string &token)
    {
        if (!isIntegerLiteral(token))
            return put(Json(v));
        return put(Json::binary(std::vector<std::uint8_t>(token.begin(), token.end()), kBigIntegerSubtype));
    }
    bool string(std::string &v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t &v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t)
    {
        _open.push_back(place(Json::object()));
        return true;
    }
    bool key(std::string &k)
    {
        _slot = &(*_open.back())[k];
        return true;
    }
    bool end_object()
    {
        _open.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        _open.push_back(place(Json::array()));
        return true;
    }
    bool end_array()
    {
        _open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const Json::exception &) { return false; }

private:
    bool put(Json v)
    {
        place(std::move(v));
        return true;
    }
    // Pointers into the open containers stay valid: a container is only
    // added to while it is the innermost open one.
    Json *place(Json v)
    {
        if (_open.empty()) {
            _root = std::move(v);
            return &_root;
        }
        Json *inner = _open.back();
        if (inner->is_array()) {
            inner->push_back(std::move(v));
            return &inner->back();
        }
        *_slot = std::move(v);
        return _slot;
    }

    Json &_root;
    std::vector<Json *> _open;
    Json *_slot = nullptr;
};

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
    JsonNesting nesting;
    nesting.feed(utf8);
    if (nesting.tooDeep)
        failJsonText(nesting);
    Json value;
    KeepingDigits sax(value);
    if (!Json::sax_parse(utf8.begin(), utf8.end(), &sax, Json::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false))
        failJsonText(utf8);
    return value;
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
        if (c == '\0')
            break; // the parser's end of input too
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
