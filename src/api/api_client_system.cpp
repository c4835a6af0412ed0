// System tools: health, the database browser, the API explorer's free
// request, backup export and restore, licences and the public demo.

#include "api/api_client.h"
#include "api/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <functional>
#include <memory>

namespace ruvo {
using url::under;

namespace {

// A reply body read as the API explorer and the backup download read it:
// by its Content-Type charset, then as JSON, else as plain text.
struct ParsedBody {
    std::optional<Json> json;      // the body was JSON (big integers kept)
    QByteArray jsonText;           // ... and its text
    std::optional<QString> text;   // the body was text but not JSON
    std::exception_ptr failure;    // the body did not decode in its charset
};

ParsedBody parseBody(const HttpResponse &response)
{
    ParsedBody out;
    try {
        const QByteArray utf8 = reply::toUtf8(response.body, reply::charsetOf(response.header("Content-Type")));
        if (utf8.isEmpty())
            return out;
        try {
            out.json = parseJsonKeepingDigits(std::string_view(utf8.constData(), size_t(utf8.size())));
            out.jsonText = utf8;
        } catch (const FormatError &) {
            out.text = QString::fromUtf8(utf8);
        }
    } catch (...) {
        out.failure = std::current_exception();
    }
    return out;
}

// parseBody, on a worker thread when the body is large.
QCoro::Task<ParsedBody> parseBodyAsync(HttpResponse response)
{
    if (response.body.size() <= http::limits().workerDecodeBytes)
        co_return parseBody(response);
    std::function<ParsedBody()> work = [response = std::move(response)] { return parseBody(response); };
    QCoro::Task<ParsedBody> task = http::computeOnWorker(std::move(work));
    co_return co_await std::move(task);
}

} // namespace

QCoro::Task<bool> ApiClient::healthCheck() const
{
    try {
        co_await _getAs(QStringLiteral("/utils/health-check/"), reply::nothing);
        co_return true;
    } catch (const std::exception &) {
    }
    co_return false;
}

QCoro::Task<QStringList> ApiClient::dataBrowserTables() const
{
    const auto tables = [](const Json &value) {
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
        return out;
    };
    co_return co_await _getAs(QStringLiteral("/admin/data-browser/tables"), tables);
}

QCoro::Task<Json> ApiClient::dataBrowserRows(QString table, int offset, std::optional<QString> orgId) const
{
    Query query{{"limit", 50}, {"offset", offset}};
    if (orgId)
        query.append({QStringLiteral("organisation_id"), *orgId});
    co_return co_await _getKeepingDigitsAs(under("/admin/data-browser/tables/", table),
                                           [](Json &&value) { return std::move(value); }, std::move(query));
}

QCoro::Task<RawResponse> ApiClient::rawRequest(QString method, QString path, std::optional<Json> body) const
{
    // A JSON null typed as the body means no body at all.
    QByteArray encoded = body && !body->is_null() ? toJsonBytes(*body) : QByteArray();
    QCoro::Task<RawResponse> sent = rawRequestEncoded(std::move(method), std::move(path), std::move(encoded));
    co_return co_await std::move(sent);
}

QCoro::Task<RawResponse> ApiClient::rawRequestEncoded(QString method, QString path, QByteArray body) const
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
    if (url::hasUserInfo(url))
        throw ArgumentError(url::userInfoRefusedText());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        throw ArgumentError(QStringLiteral("\"%1\" is not an http or https address").arg(text));

    http::Request request = _newRequest();
    request.url = url;
    // The explorer shows what the server said, a redirect included.
    request.followRedirects = false;
    const QByteArray verb = method.toUpper().toUtf8();
    if (verb == "POST" || verb == "PUT" || verb == "PATCH" || verb == "DELETE") {
        request.method = verb;
        request.headers = _jsonHeaders();
        if (!body.isEmpty())
            request.body = std::move(body);
    } else {
        request.method = "GET";
        request.headers = _headers();
    }
    const int timeoutMs = http::timeouts().standardMs;
    HttpResponse response = co_await http::send(std::move(request), timeoutMs);

    RawResponse result;
    result.statusCode = response.status;
    ParsedBody parsed = co_await parseBodyAsync(std::move(response));
    if (parsed.failure)
        std::rethrow_exception(parsed.failure);
    if (parsed.json) {
        result.body = std::move(*parsed.json);
        result.jsonText = std::move(parsed.jsonText);
    }
    else if (parsed.text)
        result.body = std::move(*parsed.text);
    co_return result;
}

QCoro::Task<qint64> ApiClient::exportBackup(bool includeReadings, QString path) const
{
    http::Request request = _newRequest();
    request.method = "GET";
    Query query{{"include_readings", includeReadings}};
    request.url = _uri(QStringLiteral("/admin/backup/export"), query);
    request.headers = _headers();

    // Written where a link at the path leads (the file the screen asked
    // about), for the owner alone: a backup is the whole database.
    const QString written = files::writeTarget(path);
    const QFileInfo target(written);
    if (target.isDir())
        throw FileError(QStringLiteral("\"%1\" is a folder, not a file").arg(written));
    if (target.exists() && !target.isFile())
        throw FileError(QStringLiteral("\"%1\" is not a file").arg(written));
    if (!files::makeFolders(target.absolutePath()))
        throw FileError(QStringLiteral("The folder \"%1\" cannot be created").arg(target.absolutePath()));
    QSaveFile file(written);
    // Unbuffered: each piece goes to the disk as it is written, so a disk
    // that fills up fails the write that meets it, and says why.
    if (!files::openPrivately(file, QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(QStringLiteral("\"%1\" cannot be written: %2").arg(written, file.errorString()));
    request.download = &file;

    const int timeoutMs = http::timeouts().longMs;
    // Any failure leaves `file` uncommitted: its temporary file goes, the
    // earlier backup stays.
    HttpResponse response = co_await http::send(std::move(request), timeoutMs);
    if (response.status >= 200 && response.status <= 299) {
        const qint64 size = file.size();
        if (!file.commit())
            throw FileError(QStringLiteral("\"%1\" cannot be written: %2").arg(written, file.errorString()));
        co_return size;
    }
    file.cancelWriting();
    const int status = response.status;
    // An error page that is no JSON, or does not decode, keeps the plain
    // message.
    ParsedBody parsed = co_await parseBodyAsync(std::move(response));
    const Json value = parsed.json ? std::move(*parsed.json) : Json();
    throw ApiException(status, reply::failureMessage(value, status));
}

QCoro::Task<Json> ApiClient::restoreBackup(QString filePath) const
{
    http::Request request = _newRequest();
    request.method = "POST";
    request.url = _uri(QStringLiteral("/admin/backup/restore"));
    request.headers = _headers();

    const QFileInfo info(filePath);
    QFile file(filePath);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw ArgumentError(QStringLiteral("The backup file \"%1\" cannot be read").arg(filePath));
    file.close();
    // The file goes out from disk as it is read, never whole in memory.
    request.upload = http::FileUpload{"file", info.fileName(), "application/octet-stream", filePath};

    const int timeoutMs = http::timeouts().longMs;
    HttpResponse response = co_await http::send(std::move(request), timeoutMs, http::TimeoutScope::UntilHeaders);
    co_return co_await _decode(std::move(response));
}

// ---- licences ----

QCoro::Task<QList<Json>> ApiClient::licenses(int skip) const
{
    Query query{{"skip", skip}, {"limit", 100}};
    co_return co_await _getAs(QStringLiteral("/licenses/"), reply::rawList, std::move(query));
}

QCoro::Task<Json> ApiClient::mintLicense(Json fields) const
{
    co_return co_await _postAs(QStringLiteral("/licenses/"), std::move(fields), reply::rawObject);
}

QCoro::Task<Json> ApiClient::updateLicense(QString licenseId, Json fields) const
{
    co_return co_await _patchAs(under("/licenses/", licenseId), std::move(fields), reply::rawObject);
}

QCoro::Task<void> ApiClient::deleteLicense(QString licenseId) const
{
    co_await _deleteAs(under("/licenses/", licenseId), reply::nothing);
}

QCoro::Task<QList<Json>> ApiClient::licenseRequests() const
{
    Query query{{"status_filter", "pending"}};
    co_return co_await _getAs(QStringLiteral("/licenses/requests"), reply::rawList, std::move(query));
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
    co_return co_await _getAs(QStringLiteral("/admin/demo"), reply::rawObject);
}

QCoro::Task<Json> ApiClient::updateDemoSettings(Json fields) const
{
    co_return co_await _putAs(QStringLiteral("/admin/demo"), std::move(fields), reply::rawObject);
}

QCoro::Task<void> ApiClient::demoEnable() const
{
    co_await _postAs(QStringLiteral("/admin/demo/enable"), nullptr, reply::nothing);
}

QCoro::Task<void> ApiClient::demoDisable() const
{
    co_await _postAs(QStringLiteral("/admin/demo/disable"), nullptr, reply::nothing);
}

QCoro::Task<QList<Json>> ApiClient::demoPurgeLog() const
{
    Query query{{"limit", 50}};
    co_return co_await _getAs(QStringLiteral("/admin/demo/purge-log"), reply::rawList, std::move(query));
}

QCoro::Task<void> ApiClient::demoPurgeNow() const
{
    co_await _postAs(QStringLiteral("/admin/demo/purge-now"), nullptr, reply::nothing);
}

} // namespace ruvo
