#include "core/json.h"

#include "core/errors.h"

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

QByteArray toJsonBytes(const Json &value)
{
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString toJsonText(const Json &value)
{
    return QString::fromUtf8(toJsonBytes(value));
}

QString toIndentedJson(const Json &value)
{
    return QString::fromStdString(value.dump(2, ' ', false, Json::error_handler_t::replace));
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
