/*
 * Turns keys, values and ids into percent-encoded ASCII and assembles the request address from
 * them. Query text and path segments share the same byte tests but differ in a space, "+" in a
 * query and "%20" in a path. A path made by under() goes into build(), which expects it already
 * encoded and encodes only the query itself.
 */
#include "api/url.h"

#include "core/errors.h"
#include "models/models.h"

namespace ruvo::url {
namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

void appendHex(QByteArray &out, unsigned char c)
{
    // The unsigned type keeps the shift within 0..15: 0xE9 gives index 14 and then 9, so "%E9".
    static const char hex[] = "0123456789ABCDEF";
    out.append('%');
    out.append(hex[c >> 4]);
    out.append(hex[c & 0xF]);
}

} // namespace

QByteArray encodeComponent(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        // Works on UTF-8 bytes, not characters: "é" is C3 A9 and becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c))
            out.append(char(c));
        else if (c == ' ')
            out.append('+');
        else
            appendHex(out, c);
    }
    return out;
}

QByteArray encodeQuery(const Query &query)
{
    QByteArray out;
    for (const auto &[key, value] : query) {
        if (!out.isEmpty())
            out.append('&');
        out.append(encodeComponent(key));
        const QString text = read::textForm(value);
        if (!text.isEmpty()) {
            out.append('=');
            out.append(encodeComponent(text));
        }
    }
    return out;
}

QString segment(const QString &value)
{
    // Dots are unreserved, so the loop below would let "." and ".." through as path steps, and an
    // empty value would leave no segment at all.
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String(".."))
        throw ArgumentError(QStringLiteral("\"%1\" cannot be used in a request path").arg(value));
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        // pchar of RFC 3986 less the sub-delimiters that servers and
        // proxies treat specially; ":" and "@" stay so IPv6 addresses and
        // e-mail-like ids read as they are.
        if (isUnreserved(c) || c == ':' || c == '@')
            out.append(char(c));
        else
            appendHex(out, c);
    }
    return QString::fromLatin1(out);
}

QString under(const char *prefix, const QString &id, const char *rest)
{
    // Only the id is encoded; prefix and rest go in as they stand, so their slashes still separate
    // segments.
    return QLatin1String(prefix) + segment(id) + QLatin1String(rest);
}

QUrl build(const QString &baseUrl, const QString &path, const Query &query)
{
    QString base = baseUrl;
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl result(base + QStringLiteral("/api/v1") + path, QUrl::TolerantMode);
    const QString scheme = result.scheme().toLower();
    if (!result.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || result.host().isEmpty())
        throw ArgumentError(QStringLiteral("The server address \"%1\" is not an http or https address")
                                .arg(baseUrl));
    if (hasUserInfo(result))
        throw ArgumentError(userInfoRefusedText());
    // Strict mode, because the text is already encoded and must not be corrected again.
    if (!query.isEmpty())
        result.setQuery(QString::fromLatin1(encodeQuery(query)), QUrl::StrictMode);
    return result;
}

bool hasUserInfo(const QUrl &url)
{
    // Compares the encoded forms, so a user part counts by its presence in the address, not by
    // having a non-empty name.
    return url.toEncoded() != url.adjusted(QUrl::RemoveUserInfo).toEncoded();
}

QString userInfoRefusedText()
{
    return QStringLiteral("The server address must not contain a user name or password (remove the part "
                          "before \"@\")");
}

} // namespace ruvo::url
