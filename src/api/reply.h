#pragma once
// Turning an HTTP reply into a JSON value, and a JSON value into the result
// an operation returns. Pure functions over plain data, so they can be
// tested and fuzzed without a network.

#include "core/errors.h"
#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

struct HttpResponse {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // as received, names as sent
    QByteArray body;

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// The same over a list of headers as it stands.
std::optional<QByteArray> headerIn(const QList<QPair<QByteArray, QByteArray>> &headers, QByteArrayView name);

// A page of results with the total the server reports.
template <typename M> struct Paginated {
    QList<M> items;
    qint64 total = 0;
};

namespace reply {

enum class Charset { Utf8, Latin1, Ascii };

// The charset a body is read in, from its Content-Type header value (none
// when the header is absent).
Charset charsetOf(const std::optional<QByteArray> &contentType);

// Body bytes in the given charset to UTF-8, strictly: malformed UTF-8 or a
// byte above 127 under US-ASCII throws FormatError.
QByteArray toUtf8(const QByteArray &body, Charset charset);

// toUtf8 over a body read in pieces: each piece comes back in UTF-8, and
// finish() throws the failure toUtf8 gives the whole body, if any. A UTF-8
// sequence cut between two pieces is checked once both are in.
class PieceText {
public:
    explicit PieceText(Charset charset) : _charset(charset) {}
    // The piece in UTF-8: `raw` itself, or a buffer of this object's that
    // the next call reuses.
    std::string_view convert(std::string_view raw);
    void finish() const;

private:
    void _checkUtf8(std::string_view raw);

    Charset _charset;
    bool _bad = false;
    std::string _cut; // the start of a UTF-8 sequence the last piece ended in
    std::string _converted;
};

// The whole decode of a reply: charset, strict JSON (an empty body is null),
// then the status: outside 200..299 throws ApiException.
Json decode(const HttpResponse &response);
// The same for a reader of its own: the body as checked UTF-8 text when the
// status is a success, else the failure decode gives.
QByteArray successText(const HttpResponse &response);

// The message of an ApiException for a reply value and status: the
// "detail" text; for a list of errors each with a "msg" text (a refused
// form: [{"loc": [...], "msg": "field required"}, ...]) those texts joined
// by "; "; for any other detail its compact JSON text; without a detail
// "Request failed (<status>)".
QString failureMessage(const Json &value, int status);

// The reply forms. The raw ones take the value by value: a decoded reply
// handed over whole is moved, never copied.
const Json &object(const Json &value);          // must be an object
Json rawObject(Json value);                      // the object itself
const Json::array_t &list(const Json &value);    // the list rule
QList<Json> rawList(Json value);                 // list of raw objects
// The form "nothing": the reply is dropped.
struct Nothing {};
inline Nothing nothing(const Json &) { return {}; }
// "count" of a page object, else the fallback.
qint64 pageTotal(const Json &object, qint64 fallback);

template <typename M> M objectAs(const Json &value)
{
    return M::fromJson(object(value));
}

template <typename M> QList<M> listOf(const Json &value)
{
    const auto &items = list(value);
    QList<M> out;
    out.reserve(qsizetype(items.size()));
    for (const Json &item : items) {
        if (!item.is_object())
            throw TypeError(QStringLiteral("The server sent a list element that is not an object"));
        out.append(M::fromJson(item));
    }
    return out;
}

// Page rule, object form only: a bare array is a type error.
template <typename M> Paginated<M> pageObject(const Json &value)
{
    if (!value.is_object())
        throw TypeError(QStringLiteral("The server sent a page that is not an object"));
    Paginated<M> page;
    page.items = listOf<M>(value);
    page.total = pageTotal(value, page.items.size());
    return page;
}

// Page rule, either form: a bare array is a page holding all of it.
template <typename M> Paginated<M> pageEither(const Json &value)
{
    if (value.is_array()) {
        Paginated<M> page;
        page.items = listOf<M>(value);
        page.total = page.items.size();
        return page;
    }
    return pageObject<M>(value);
}

} // namespace reply
} // namespace ruvo
