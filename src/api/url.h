#pragma once
// Building request URLs: the query encoding of the platform server and the
// one helper that joins a server-issued value into a path.

#include "core/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace ruvo {

// Query parameters in insertion order; values are written by their text
// form (integers in decimal, true/false, null as "null").
using Query = QList<QPair<QString, Json>>;

namespace url {

// key=value pairs joined by "&": UTF-8, upper-case hex, unreserved
// characters as they are, a space as "+"; an empty value gives the key alone.
QByteArray encodeQuery(const Query &query);
// One query component in that encoding.
QByteArray encodeComponent(const QString &text);

// A server-issued value (an id, a table name, an address) as exactly one
// path segment: "/", "?", "#", "%" and everything a segment may not hold
// are percent-encoded; ":" and "@" stay literal. Throws ArgumentError for
// an empty, "." or ".." value, which cannot be one segment.
QString segment(const QString &value);
// A path with one server-issued segment: prefix + segment(id) + rest.
QString under(const char *prefix, const QString &id, const char *rest = "");

// Base URL (trailing "/" removed) + "/api/v1" + path + query. Throws
// ArgumentError when the base is not an http or https URL with a host, or
// when it carries a user name or password.
QUrl build(const QString &baseUrl, const QString &path, const Query &query = {});

// True when the URL has a user part before its host ("user:pass@", even an
// empty "@"): curl would send it as Basic authentication, to the server and
// to every hop of a redirect.
bool hasUserInfo(const QUrl &url);
// The text of the ArgumentError for such an address.
QString userInfoRefusedText();

} // namespace url
} // namespace ruvo
