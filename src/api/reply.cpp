/*
 * Turns an HTTP reply's bytes into checked UTF-8 text, then into JSON values, or throws an error
 * with a message fit to show. For a whole body, decode and successText both take the charset from
 * the content-type header, convert the body with toUtf8, and judge the status last. PieceText does
 * the same conversion for a body that comes in pieces, carrying a character split between two
 * pieces over in _cut and a failure in _bad, so finish must be called after the last piece. The
 * remaining functions check the shape of the parsed value and take the object, list or total out
 * of it.
 */
#include "api/reply.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ruvo {

// The first header that matches wins. An absent header gives nullopt, which callers can tell from
// a header with an empty value.
std::optional<QByteArray> headerIn(const QList<QPair<QByteArray, QByteArray>> &headers, QByteArrayView name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return std::nullopt;
}

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const
{
    return headerIn(headers, name);
}

namespace reply {
namespace {

// The comparison is exact, so charsetOf lowercases the name before asking.
bool isOneOf(const QByteArray &name, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (name == n)
            return true;
    }
    return false;
}

// Strict UTF-8 check: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Replies are mostly ASCII: eight bytes at a time while they are.
        while (end - p >= 8) {
            // Copied with memcpy because p may stand at any address, not only one aligned for a
            // 64-bit read.
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // The mask picks the top bit of each of the eight bytes. If one is set, p stays where
            // it is and the code below goes on byte by byte.
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned min;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1; min = 0x80; cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2; min = 0x800; cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3; min = 0x10000; cp = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes, so this keeps the loop below from reading past the
        // end.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: E2 82 AC starts with 2, becomes 130, then 8364,
            // which is U+20AC.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // min is the smallest code point that needs this length, so C0 80, which decodes to 0,
        // fails as overlong.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// The length a UTF-8 lead byte announces; 0 for a byte that leads nothing.
size_t sequenceLength(unsigned char c)
{
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    if ((c & 0xF8) == 0xF0)
        return 4;
    return 0;
}

bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) <= 127; });
}

// Latin-1 bytes appended as UTF-8 (each byte its own code point).
template <typename Out> void appendLatin1(Out &out, std::string_view bytes)
{
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            // The top two bits go into the lead byte and the low six into the next: E9 becomes C3
            // A9.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

const QString kNotUtf8 = QStringLiteral("The server's reply is not valid UTF-8");
const QString kNotAscii = QStringLiteral("The server's reply is not valid ASCII");

} // namespace

Charset charsetOf(const std::optional<QByteArray> &contentType)
{
    // A missing header counts as a binary type, which ends up as Latin-1 below.
    const QByteArray value = contentType.value_or(QByteArrayLiteral("application/octet-stream"));
    const QList<QByteArray> parts = value.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    std::optional<QByteArray> charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0)
            continue;
        if (param.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray v = param.mid(eq + 1).trimmed();
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        charset = v.toLower();
        break;
    }
    if (!charset)
        return mediaType == "application/json" ? Charset::Utf8 : Charset::Latin1;
    if (isOneOf(*charset, {"utf-8", "csutf8"}))
        return Charset::Utf8;
    if (isOneOf(*charset, {"iso-8859-1", "iso_8859-1", "iso_8859-1:1987", "iso-ir-100", "latin1",
                           "l1", "ibm819", "cp819", "csisolatin1"}))
        return Charset::Latin1;
    if (isOneOf(*charset, {"us-ascii", "ascii", "us", "iso-ir-6", "ansi_x3.4-1968",
                           "ansi_x3.4-1986", "iso_646.irv:1991", "iso646-us", "ibm367", "cp367",
                           "csascii"}))
        return Charset::Ascii;
    // An unknown charset name is read as Latin-1, where each byte has a meaning, so the conversion
    // can't fail.
    return Charset::Latin1;
}

QByteArray toUtf8(const QByteArray &body, Charset charset)
{
    switch (charset) {
    case Charset::Utf8:
        if (!isValidUtf8(std::string_view(body.constData(), size_t(body.size()))))
            throw FormatError(kNotUtf8);
        return body;
    case Charset::Ascii:
        if (!isAscii(std::string_view(body.constData(), size_t(body.size()))))
            throw FormatError(kNotAscii);
        return body;
    case Charset::Latin1: {
        QByteArray out;
        out.reserve(body.size());
        appendLatin1(out, std::string_view(body.constData(), size_t(body.size())));
        return out;
    }
    }
    return body;
}

// A bad piece is only noted in _bad and its text still returned; the error comes from finish. For
// Latin-1 the view points into _converted, which the next call overwrites, so use it before then.
// Otherwise it is the caller's own bytes.
std::string_view PieceText::convert(std::string_view raw)
{
    switch (_charset) {
    case Charset::Utf8:
        _checkUtf8(raw);
        return raw;
    case Charset::Ascii:
        _bad = _bad || !isAscii(raw);
        return raw;
    case Charset::Latin1:
        _converted.clear();
        appendLatin1(_converted, raw);
        return _converted;
    }
    return raw;
}

void PieceText::_checkUtf8(std::string_view raw)
{
    if (_bad)
        return;
    size_t from = 0;
    if (!_cut.empty()) {
        const size_t whole = sequenceLength(static_cast<unsigned char>(_cut[0]));
        // Finishes the character left over from the last piece; from counts the bytes it takes.
        // With E2 82 waiting and a piece that starts with AC, one byte is taken and from is 1.
        while (_cut.size() < whole && from < raw.size())
            _cut.push_back(raw[from++]);
        // A very short piece may still not complete the character, so it goes on waiting.
        if (_cut.size() < whole)
            return;
        if (!isValidUtf8(_cut)) {
            _bad = true;
            return;
        }
        _cut.clear();
    }
    // A sequence begun in the last three bytes and not ended waits for the
    // next piece; everything before it is checked now.
    size_t to = raw.size();
    // The search stops at from, so bytes already used for the waiting character aren't looked at
    // again.
    for (size_t back = 1; back <= 3 && back <= raw.size() - from; ++back) {
        const auto c = static_cast<unsigned char>(raw[raw.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        // For a piece that ends in E2 82, the lead is found at back 2 and announces 3 bytes, so to
        // moves to before it. With AC there too, back is 3 and nothing is held back.
        if (sequenceLength(c) > back)
            to = raw.size() - back;
        break;
    }
    if (!isValidUtf8(raw.substr(from, to - from))) {
        _bad = true;
        return;
    }
    // Leaves _cut empty when the piece ends on a whole character, and with at most three bytes
    // otherwise.
    _cut.assign(raw.substr(to));
}

void PieceText::finish() const
{
    // Bytes still waiting here mean that the body ended in the middle of a character.
    if (_bad || !_cut.empty())
        throw FormatError(_charset == Charset::Ascii ? kNotAscii : kNotUtf8);
}

namespace {

// The "msg" texts of a list of errors, or none when the detail is another
// value or any element lacks a "msg" text.
std::optional<QString> errorMessages(const Json &detail)
{
    // An empty list has no text to show, so it is left to failureMessage, which writes it out as
    // JSON.
    if (!detail.is_array() || detail.empty())
        return std::nullopt;
    QStringList messages;
    for (const Json &error : detail) {
        const Json &msg = member(error, "msg");
        if (!error.is_object() || !msg.is_string())
            return std::nullopt;
        messages.append(jsonString(msg));
    }
    return messages.join(QStringLiteral("; "));
}

} // namespace

// Tries the most readable form first: a text as it is, then joined messages, so errors with "a"
// and "b" give "a; b", and last the detail as JSON text.
QString failureMessage(const Json &value, int status)
{
    const Json &detail = member(value, "detail");
    if (detail.is_null())
        return QStringLiteral("Request failed (%1)").arg(status);
    if (detail.is_string())
        return jsonString(detail);
    if (std::optional<QString> messages = errorMessages(detail))
        return *messages;
    return toJsonText(detail);
}

Json decode(const HttpResponse &response)
{
    const QByteArray text = toUtf8(response.body, charsetOf(response.header("content-type")));
    // The body is parsed before the status is judged: an HTML error page is a
    // format error, not an ApiException.
    Json value = text.isEmpty() ? Json() : parseJson(text);
    if (response.status >= 200 && response.status <= 299)
        return value;
    throw ApiException(response.status, failureMessage(value, response.status));
}

// A success body is returned unparsed, so malformed JSON in it shows up only when the caller
// parses it. A failure ends as it does in decode.
QByteArray successText(const HttpResponse &response)
{
    QByteArray text = toUtf8(response.body, charsetOf(response.header("content-type")));
    if (response.status >= 200 && response.status <= 299)
        return text;
    const Json value = text.isEmpty() ? Json() : parseJson(text);
    throw ApiException(response.status, failureMessage(value, response.status));
}

// Returns the argument itself, so the reference lasts only as long as the caller's value.
const Json &object(const Json &value)
{
    if (!value.is_object())
        throw TypeError(QStringLiteral("The server sent a reply that is not an object"));
    return value;
}

Json rawObject(Json value)
{
    object(value);
    return value;
}

// Accepts a bare array or an object that holds one under "data". The result refers into value or
// to the static empty list, so value must outlive it.
const Json::array_t &list(const Json &value)
{
    static const Json::array_t empty;
    if (value.is_array())
        return value.get_ref<const Json::array_t &>();
    if (!value.is_object())
        throw TypeError(QStringLiteral("The server sent a reply that is not a list"));
    const Json &data = member(value, "data");
    if (data.is_null())
        return empty;
    if (!data.is_array())
        throw TypeError(QStringLiteral("The server sent a \"data\" member that is not a list"));
    return data.get_ref<const Json::array_t &>();
}

QList<Json> rawList(Json value)
{
    // The elements are moved out of this function's own copy. If list gave its shared empty array
    // instead, the loop has nothing to change.
    auto &items = const_cast<Json::array_t &>(list(value)); // value is ours
    QList<Json> out;
    out.reserve(qsizetype(items.size()));
    for (Json &item : items) {
        // One wrong element fails the whole list; no partial result is returned.
        if (!item.is_object())
            throw TypeError(QStringLiteral("The server sent a list element that is not an object"));
        out.append(std::move(item));
    }
    return out;
}

qint64 pageTotal(const Json &object, qint64 fallback)
{
    const Json &count = member(object, "count");
    if (count.is_null())
        return fallback;
    // An unsigned count above INT64_MAX is capped there, since a plain cast would turn it
    // negative.
    if (count.is_number_integer())
        return count.is_number_unsigned() ? qint64(std::min<quint64>(count.get<quint64>(), quint64(INT64_MAX)))
                                          : count.get<qint64>();
    if (count.is_number_float()) {
        const double d = std::trunc(count.get<double>());
        // The limit lies just under 2^63, about 9.22e18, so the cast below stays in range.
        // Fractions are already cut toward zero: 12.9 gives 12.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            throw TypeError(QStringLiteral("The server sent a \"count\" out of range"));
        return qint64(d);
    }
    throw TypeError(QStringLiteral("The server sent a \"count\" that is not a number"));
}

} // namespace reply
} // namespace ruvo
