/*
 * Forwards static calls to ApiClient's underscore-named members, so a test can look at one URI,
 * one set of headers or one verb's reply by itself. The wrappers add no logic: what a test gets is
 * what the client produced.
 */
#pragma once
// The transport tests reach ApiClient's shared verb methods through this
// friend; screens and the session only see the operations.

#include "api/api_client.h"

namespace ruvo::test {

struct TransportAccess {
    static QUrl _uri(const ApiClient &c, const QString &path, const Query &query = {})
    {
        return c._uri(path, query);
    }
    static http::Headers _headers(const ApiClient &c) { return c._headers(); }
    static http::Headers _jsonHeaders(const ApiClient &c) { return c._jsonHeaders(); }
    static QCoro::Task<Json> _get(const ApiClient &c, QString path, Query query = {})
    {
        // Without a co_await here, the caller receives the client's own task; both arguments came
        // by value, so they can be moved on.
        return c._get(std::move(path), std::move(query));
    }
    static QCoro::Task<Json> _post(const ApiClient &c, QString path, Json body, Query query = {})
    {
        return c._post(std::move(path), std::move(body), std::move(query));
    }
    static QCoro::Task<Json> _put(const ApiClient &c, QString path, Json body)
    {
        return c._put(std::move(path), std::move(body));
    }
    static QCoro::Task<Json> _patch(const ApiClient &c, QString path, Json body)
    {
        return c._patch(std::move(path), std::move(body));
    }
    static QCoro::Task<Json> _delete(const ApiClient &c, QString path) { return c._delete(std::move(path)); }
    // Static in ApiClient too, so no client is needed.
    static Paginated<Reader> _paginatedReaders(const Json &value) { return ApiClient::_paginatedReaders(value); }
};

} // namespace ruvo::test
