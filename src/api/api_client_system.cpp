// System tools: health, the database browser, the API explorer's free
// request, backup export and restore, licences and the public demo.

#include "api/api_client.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <memory>

namespace ruvo {
namespace {

QString under(const char *prefix, const QString &id, const char *rest = "")
{
    return QLatin1String(prefix) + url::segment(id) + QLatin1String(rest);
}

// The reply body as text by its Content-Type charset; throws FormatError
// when it does not decode.
QByteArray bodyText(const HttpResponse &response)
{
    return reply::toUtf8(response.body, reply::charsetOf(response.header("Content-Type")));
}

// A file name inside a quoted Content-Disposition parameter, escaped as
// browsers do so that no name can end the parameter or the header.
QByteArray dispositionFileName(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

} // namespace

QCoro::Task<bool> ApiClient::healthCheck() const
{
    try {
        co_await _get(QStringLiteral("/utils/health-check/"));
        co_return true;
    } catch (const std::exception &) {
    }
    co_return false;
}

QCoro::Task<QStringList> ApiClient::dataBrowserTables() const
{
    const Json value = co_await _get(QStringLiteral("/admin/data-browser/tables"));
    const Json *names = &value;
    Json none = Json::array();
    if (!value.is_array()) {
        const Json &object = reply::object(value);
        if (!member(object, "tables").is_null())
            names = &member(object, "tables");
        else if (!member(object, "data").is_null())
            names = &member(object, "data");
        else
            names = &none;
        if (!names->is_array())
            throw TypeError(QStringLiteral("The server sent a table list that is not a list"));
    }
    QStringList out;
    for (const Json &name : *names)
        out.append(read::textForm(name));
    co_return out;
}

QCoro::Task<Json> ApiClient::dataBrowserRows(QString table, int offset, std::optional<QString> orgId) const
{
    Query query{{"limit", 50}, {"offset", offset}};
    if (orgId)
        query.append({QStringLiteral("organisation_id"), *orgId});
    co_return co_await _get(under("/admin/data-browser/tables/", table), std::move(query));
}

QCoro::Task<RawResponse> ApiClient::rawRequest(QString method, QString path, std::optional<Json> body) const
{
    // What the user typed is the request: no segment escaping, no query
    // building. The path always starts with "/", so the host stays the
    // server's own.
    QString base = _baseUrl;
    while (base.endsWith(u'/'))
        base.chop(1);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    const QString text = path.startsWith(QLatin1String("/api/v1")) ? base + path
                                                                     : base + QStringLiteral("/api/v1") + path;
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        throw ArgumentError(QStringLiteral("\"%1\" is not an http or https address").arg(text));

    http::Request request = _newRequest();
    request.url = url;
    const QByteArray verb = method.toUpper().toUtf8();
    if (verb == "POST" || verb == "PUT" || verb == "PATCH" || verb == "DELETE") {
        request.method = verb;
        request.headers = _jsonHeaders();
        if (body)
            request.body = toJsonBytes(*body);
    } else {
        request.method = "GET";
        request.headers = _headers();
    }
    const HttpResponse response = co_await http::send(std::move(request), http::timeouts().standardMs);

    RawResponse result;
    result.statusCode = response.status;
    const QByteArray utf8 = bodyText(response);
    if (!utf8.isEmpty()) {
        try {
            result.body = parseJson(utf8);
        } catch (const FormatError &) {
            result.body = QString::fromUtf8(utf8);
        }
    }
    co_return result;
}

QCoro::Task<QByteArray> ApiClient::exportBackup(bool includeReadings) const
{
    http::Request request = _newRequest();
    request.method = "GET";
    Query query{{"include_readings", includeReadings}};
    request.url = _uri(QStringLiteral("/admin/backup/export"), query);
    request.headers = _headers();
    const HttpResponse response = co_await http::send(std::move(request), http::timeouts().longMs);
    // The status first: a ZIP is never read as text.
    if (response.status >= 200 && response.status <= 299)
        co_return response.body;
    Json value;
    try {
        const QByteArray utf8 = bodyText(response);
        if (!utf8.isEmpty())
            value = parseJson(utf8);
    } catch (const std::exception &) {
        // An error page that is no JSON keeps the plain message.
    }
    throw ApiException(response.status, reply::failureMessage(value, response.status));
}

QCoro::Task<Json> ApiClient::restoreBackup(QString filePath) const
{
    http::Request request = _newRequest();
    request.method = "POST";
    request.url = _uri(QStringLiteral("/admin/backup/restore"));
    request.headers = _headers();

    // The file goes out from disk as it is read, never whole in memory.
    const QFileInfo info(filePath);
    auto file = std::make_unique<QFile>(filePath);
    if (!info.isFile() || !file->open(QIODevice::ReadOnly))
        throw ArgumentError(QStringLiteral("The backup file \"%1\" cannot be read").arg(filePath));
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"file\"; filename=\"") + dispositionFileName(info.fileName())
                       + '"');
    part.setBodyDevice(file.get());
    file.release()->setParent(multipart.get());
    multipart->append(part);
    request.multipart = multipart.release(); // the reply owns it from here

    const HttpResponse response = co_await http::send(std::move(request), http::timeouts().longMs,
                                                      http::TimeoutScope::UntilHeaders);
    co_return _decode(response);
}

// ---- licences ----

QCoro::Task<QList<Json>> ApiClient::licenses(int skip) const
{
    Query query{{"skip", skip}, {"limit", 100}};
    co_return reply::rawList(co_await _get(QStringLiteral("/licenses/"), std::move(query)));
}

QCoro::Task<Json> ApiClient::mintLicense(Json fields) const
{
    co_return reply::rawObject(co_await _post(QStringLiteral("/licenses/"), std::move(fields)));
}

QCoro::Task<Json> ApiClient::updateLicense(QString licenseId, Json fields) const
{
    co_return reply::rawObject(co_await _patch(under("/licenses/", licenseId), std::move(fields)));
}

QCoro::Task<void> ApiClient::deleteLicense(QString licenseId) const
{
    co_await _delete(under("/licenses/", licenseId));
}

QCoro::Task<QList<Json>> ApiClient::licenseRequests() const
{
    Query query{{"status_filter", "pending"}};
    co_return reply::rawList(co_await _get(QStringLiteral("/licenses/requests"), std::move(query)));
}

QCoro::Task<Json> ApiClient::approveLicenseRequest(QString requestId, std::optional<Json> fields) const
{
    Json body = fields ? std::move(*fields) : Json::object();
    co_return co_await _post(under("/licenses/requests/", requestId, "/approve"), std::move(body));
}

QCoro::Task<Json> ApiClient::rejectLicenseRequest(QString requestId, std::optional<Json> fields) const
{
    Json body = fields ? std::move(*fields) : Json::object();
    co_return co_await _post(under("/licenses/requests/", requestId, "/reject"), std::move(body));
}

// ---- the public demo ----

QCoro::Task<Json> ApiClient::demoSettings() const
{
    co_return reply::rawObject(co_await _get(QStringLiteral("/admin/demo")));
}

QCoro::Task<Json> ApiClient::updateDemoSettings(Json fields) const
{
    co_return reply::rawObject(co_await _put(QStringLiteral("/admin/demo"), std::move(fields)));
}

QCoro::Task<void> ApiClient::demoEnable() const
{
    co_await _post(QStringLiteral("/admin/demo/enable"), nullptr);
}

QCoro::Task<void> ApiClient::demoDisable() const
{
    co_await _post(QStringLiteral("/admin/demo/disable"), nullptr);
}

QCoro::Task<QList<Json>> ApiClient::demoPurgeLog() const
{
    Query query{{"limit", 50}};
    co_return reply::rawList(co_await _get(QStringLiteral("/admin/demo/purge-log"), std::move(query)));
}

QCoro::Task<void> ApiClient::demoPurgeNow() const
{
    co_await _post(QStringLiteral("/admin/demo/purge-now"), nullptr);
}

} // namespace ruvo
