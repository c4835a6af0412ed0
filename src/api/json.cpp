/*
 * Turns reply text into a JSON tree and trees back into text, with lookups that give null or an
 * empty string on a value of the wrong kind instead of throwing.
 */
#include "api/json.h"

#include "api/errors.h"

namespace ruvo {

Json parseJson(std::string_view utf8)
{
    // ignore_comments = false: comments are not JSON.
    Json value = Json::parse(utf8.begin(), utf8.end(), nullptr, /*allow_exceptions=*/false,
                             /*ignore_comments=*/false);
    // With exceptions off, a syntax error comes back only as a discarded value, so it has to be
    // caught here.
    if (value.is_discarded())
        throw FormatError(QStringLiteral("The server's reply is not valid JSON"));
    return value;
}

Json parseJson(const QByteArray &utf8)
{
    return parseJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QByteArray toJsonBytes(const Json &value)
{
    // Indent -1 keeps it on one line; replace puts U+FFFD for invalid UTF-8, where the default
    // handler would throw.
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
    // Static, so the reference returned for an absent member stays valid; one to a found member
    // lives only as long as `object`.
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
