/*
 * Builds the JSON requests of the client and sends them, giving back the reply as a decoded tree.
 * The verb methods go through _send into the header's _sendAs, which has _verbRequest assemble
 * URL, headers and body before the first suspension.
 */
#include "api/api_client.h"

namespace ruvo {

QUrl ApiClient::_uri(const QString &path, const Query &query) const
{
    return url::build(_baseUrl, path, query);
}

http::Headers ApiClient::_headers() const
{
    http::Headers h{{"Accept", "application/json"}};
    // Presence alone counts: an empty token still sends the header.
    if (_token)
        h.append(qMakePair(QByteArray("Authorization"), "Bearer " + _token->toUtf8()));
    return h;
}

http::Headers ApiClient::_jsonHeaders() const
{
    http::Headers h = _headers();
    h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return h;
}

http::Request ApiClient::_newRequest() const
{
    http::Request request;
    request.caller = _caller;
    // _caller turns null once its object is destroyed; this flag tells a caller that is gone from
    // none ever given.
    request.tied = _tied;
    return request;
}

http::Request ApiClient::_verbRequest(QByteArray method, const QString &path, const Query &query,
                                      const std::optional<Json> &body) const
{
    http::Request request = _newRequest();
    request.method = std::move(method);
    request.url = _uri(path, query);
    // Reads request.method, as `method` was moved from above. A DELETE gets the JSON content type
    // even without a body, a bodiless GET does not.
    request.headers = body || request.method == "DELETE" ? _jsonHeaders() : _headers();
    if (body)
        request.body = toJsonBytes(*body);
    return request;
}

QCoro::Task<Json> ApiClient::_send(QByteArray method, QString path, Query query,
                                   std::optional<Json> body) const
{
    // The form is the identity: it moves the decoded tree on, so T is Json.
    return _sendAs(std::move(method), std::move(path), std::move(query), std::move(body),
                   _formOf([](Json &&value) { return std::move(value); }));
}

QCoro::Task<Json> ApiClient::_get(QString path, Query query) const
{
    return _send("GET", std::move(path), std::move(query), std::nullopt);
}

QCoro::Task<Json> ApiClient::_post(QString path, Json body, Query query) const
{
    // A body of none goes out as the text null.
    return _send("POST", std::move(path), std::move(query), std::move(body));
}

QCoro::Task<Json> ApiClient::_put(QString path, Json body) const
{
    return _send("PUT", std::move(path), {}, std::move(body));
}

QCoro::Task<Json> ApiClient::_patch(QString path, Json body) const
{
    return _send("PATCH", std::move(path), {}, std::move(body));
}

QCoro::Task<Json> ApiClient::_delete(QString path) const
{
    return _send("DELETE", std::move(path), {}, std::nullopt);
}

} // namespace ruvo
