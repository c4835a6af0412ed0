#pragma once
// The REST client of the platform server: JSON over HTTP below "/api/v1"
// of a base URL, with an optional bearer token.
//
// A plain value, built for an operation and dropped after it. Every
// operation is a coroutine on the UI thread that completes with its result
// or throws: ApiException (a status outside 200..299), TimeoutError,
// TransportError, FormatError, TypeError or ArgumentError (core/errors.h),
// and Cancelled when the client is tied to a caller that is gone. Each
// request is sent exactly once (api/http.h).
//
// Safe to call on a temporary (AppState::api().me()): an operation copies
// what it needs before its first suspension, and its arguments are taken by
// value. Keep both true for every new operation.

#include "api/api_types.h"
#include "core/errors.h"
#include "api/http.h"
#include "core/json.h"
#include "api/reply.h"
#include "api/url.h"
#include "models/models.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>

namespace ruvo {

namespace test {
struct TransportAccess; // the transport tests
}

class ApiClient {
public:
    explicit ApiClient(QString baseUrl, std::optional<QString> token = std::nullopt)
        : _baseUrl(std::move(baseUrl)), _token(std::move(token)) {}

    const QString &baseUrl() const { return _baseUrl; }
    const std::optional<QString> &token() const { return _token; }

    // A copy whose requests are tied to `caller`: when it is destroyed (the
    // screen closed) while a request runs, the request is aborted and its
    // connection closed; the awaiting code then sees Cancelled.
    ApiClient withCaller(const QObject *caller) const
    {
        ApiClient copy(*this);
        copy._caller = caller;
        copy._tied = caller != nullptr;
        return copy;
    }

    // ---- operations ----
    // (declared by area; implemented in api_client_<area>.cpp)
    // Raw objects and lists of them come back as decoded JSON objects.

    // Session, account and two-step verification (api_client_session.cpp).
    // login, verify2sv, visitorSession and demoBanner are meant for a client
    // without a token. A sign-in reply without an access token is a
    // TypeError, never a session.
    QCoro::Task<LoginResult> login(QString username, QString password) const;
    QCoro::Task<QString> verify2sv(QString mfaToken, QString code) const;
    QCoro::Task<QString> visitorSession() const;
    QCoro::Task<DemoBanner> demoBanner() const; // never fails: the default banner
    QCoro::Task<UserPublic> me() const;
    QCoro::Task<std::optional<QString>> serverVersion() const; // never fails: none
    QCoro::Task<QList<Organisation>> organisations() const;
    QCoro::Task<Json> twoSvStatus() const;
    QCoro::Task<Json> twoSvSetup() const;
    QCoro::Task<Json> twoSvEnable(QString code) const;
    QCoro::Task<void> twoSvDisable(std::optional<QString> code = std::nullopt) const;

    // Tags (api_client_tags.cpp). Field maps are JSON objects built by the
    // forms; a create sets "organisation_id" to the organisation argument.
    QCoro::Task<Paginated<Tag>> tags(QString orgId, int limit, int skip = 0) const;
    QCoro::Task<Tag> tag(QString orgId, QString tagId) const;
    QCoro::Task<QList<MapTag>> tagsMap(QString orgId) const; // records without a position left out
    QCoro::Task<Tag> createTag(QString orgId, Json fields) const;
    QCoro::Task<Tag> updateTag(QString orgId, QString tagId, Json fields) const;
    QCoro::Task<void> deleteTag(QString orgId, QString tagId) const;
    QCoro::Task<void> bulkDeleteTags(QString orgId, QStringList tagIds) const;
    QCoro::Task<QList<TagReading>> tagReadings(QString tagId, int limit) const;
    QCoro::Task<QList<TagAlert>> tagAlerts(QString tagId) const;
    QCoro::Task<Json> acknowledgeAlert(QString tagId) const;
    QCoro::Task<QList<TagEvent>> tagEvents(QString orgId, QString tagId) const;
    QCoro::Task<Paginated<TagEvent>> events(QString orgId, QString search, int skip) const;
    QCoro::Task<QList<RecentActivity>> recentActivity(QString orgId) const;

    // Readers (api_client_tags.cpp). Create, update and delete are not
    // organisation-scoped; the organisation travels in the create body.
    QCoro::Task<Paginated<Reader>> readers(QString orgId, int limit) const;
    QCoro::Task<Paginated<Reader>> allReaders() const;
    QCoro::Task<Reader> getReader(QString orgId, QString readerId) const;
    QCoro::Task<Reader> createReader(QString orgId, Json fields) const;
    QCoro::Task<Reader> updateReader(QString readerId, Json fields) const;
    QCoro::Task<void> deleteReader(QString readerId) const;
    QCoro::Task<Json> readerInventory(QString orgId, QString readerId, bool details) const;
    QCoro::Task<Json> readerStatus(QString orgId, QString readerId) const;
    QCoro::Task<Json> readerConfig(QString orgId, QString readerId) const;
    QCoro::Task<Json> readerRestart(QString orgId, QString readerId) const;
    QCoro::Task<QList<Json>> readerCommands(QString orgId, QString readerId, int skip) const;

    // Catalog and product passports (api_client_catalog.cpp), all below
    // "/organizations/<org>". The five record kinds share one pattern: list,
    // create (fields plus "organisation_id"), update (fields as given),
    // delete.
    QCoro::Task<QList<TagTemplate>> tagTemplates(QString orgId, int limit) const;
    QCoro::Task<TagTemplate> createTagTemplate(QString orgId, Json fields) const;
    QCoro::Task<TagTemplate> updateTagTemplate(QString orgId, QString id, Json fields) const;
    QCoro::Task<void> deleteTagTemplate(QString orgId, QString id) const;
    QCoro::Task<QList<DppRecord>> dppRecords(QString orgId) const;
    QCoro::Task<DppRecord> createDppRecord(QString orgId, Json fields) const;
    QCoro::Task<DppRecord> updateDppRecord(QString orgId, QString id, Json fields) const;
    QCoro::Task<void> deleteDppRecord(QString orgId, QString id) const;
    QCoro::Task<QList<Manufacturer>> manufacturers(QString orgId) const;
    QCoro::Task<Manufacturer> createManufacturer(QString orgId, Json fields) const;
    QCoro::Task<Manufacturer> updateManufacturer(QString orgId, QString id, Json fields) const;
    QCoro::Task<void> deleteManufacturer(QString orgId, QString id) const;
    QCoro::Task<QList<Representative>> representatives(QString orgId) const;
    QCoro::Task<Representative> createRepresentative(QString orgId, Json fields) const;
    QCoro::Task<Representative> updateRepresentative(QString orgId, QString id, Json fields) const;
    QCoro::Task<void> deleteRepresentative(QString orgId, QString id) const;
    QCoro::Task<QList<PassportTemplate>> passportTemplates(QString orgId) const;
    QCoro::Task<PassportTemplate> createPassportTemplate(QString orgId, Json fields) const;
    QCoro::Task<PassportTemplate> updatePassportTemplate(QString orgId, QString id, Json fields) const;
    QCoro::Task<void> deletePassportTemplate(QString orgId, QString id) const;
    // Categories and SKUs build their small bodies from their arguments.
    QCoro::Task<QList<TagCategory>> tagCategories(QString orgId) const;
    QCoro::Task<TagCategory> createTagCategory(QString orgId, QString name) const;
    QCoro::Task<TagCategory> updateTagCategory(QString orgId, QString id, QString name) const;
    QCoro::Task<void> deleteTagCategory(QString orgId, QString id) const;
    QCoro::Task<QList<TagSku>> tagSkus(QString orgId) const;
    QCoro::Task<TagSku> createTagSku(QString orgId, QString value,
                                     std::optional<QString> label = std::nullopt) const;
    // label: none leaves it as stored; an inner none clears it (sent as
    // null), so an emptied label does not survive a save.
    QCoro::Task<TagSku> updateTagSku(QString orgId, QString id, std::optional<QString> value,
                                     std::optional<OptText> label) const;
    QCoro::Task<void> deleteTagSku(QString orgId, QString id) const;
    // Both members always go out: no template is null.
    QCoro::Task<void> setTagPassportBinding(QString orgId, QString tagId, bool locked,
                                            std::optional<QString> templateId = std::nullopt) const;

    // Organisations, users and access (api_client_access.cpp). The
    // organisation resource and its permissions are spelled
    // "/organisations/"; field maps are sent as given.
    QCoro::Task<Organisation> createOrganisation(Json fields) const;
    QCoro::Task<Organisation> updateOrganisation(QString orgId, Json fields) const;
    QCoro::Task<void> deleteOrganisation(QString orgId) const;
    QCoro::Task<Paginated<UserPublic>> users() const;
    QCoro::Task<UserPublic> createUser(Json fields) const;
    QCoro::Task<UserPublic> updateUser(QString userId, Json fields) const;
    QCoro::Task<void> deleteUser(QString userId) const;
    QCoro::Task<QList<Json>> orgPermissions(QString orgId) const;
    QCoro::Task<void> setupUserPermissions(QString orgId, QString userId, QString role) const;
    QCoro::Task<QList<Json>> apiTokens() const;
    QCoro::Task<Json> createApiToken(Json fields) const;
    QCoro::Task<void> revokeApiToken(QString tokenId) const;
    QCoro::Task<Json> twoSvSettings() const;
    QCoro::Task<Json> updateTwoSvSettings(bool enabled, QString enforcement) const;
    // The same with the body as given ({"enabled", "enforcement"}, values
    // as they are: a policy form sends back what it left alone unchanged).
    QCoro::Task<Json> updateTwoSvSettings(Json fields) const;
    QCoro::Task<QList<Json>> twoSvUsers() const;
    QCoro::Task<void> resetUserTwoSv(QString userId) const;
    QCoro::Task<QList<Json>> ipBans() const;
    QCoro::Task<Json> banIp(Json fields) const;
    QCoro::Task<void> unbanIp(QString address) const;
    QCoro::Task<Json> ipBanSettings() const;
    QCoro::Task<Json> updateIpBanSettings(Json fields) const;
    QCoro::Task<QList<Json>> authEvents(int skip) const;
    QCoro::Task<QList<Json>> adminSessions(bool activeOnly, int skip) const;
    QCoro::Task<void> revokeSession(QString sessionId) const;

    // System tools (api_client_system.cpp).
    QCoro::Task<bool> healthCheck() const; // never fails: false
    QCoro::Task<QStringList> dataBrowserTables() const;
    QCoro::Task<Json> dataBrowserRows(QString table, int offset,
                                      std::optional<QString> orgId = std::nullopt) const;
    // The API explorer's free request: the path is sent as typed (below
    // "/api/v1" unless it starts with it), every status is a result and
    // never an ApiException, a redirect too: no 3xx is followed, so it
    // comes back as it came. Methods other than POST, PUT, PATCH and DELETE
    // go out as GET; the body is written as compact JSON, key order kept,
    // and a JSON null sends none.
    QCoro::Task<RawResponse> rawRequest(QString method, QString path,
                                        std::optional<Json> body = std::nullopt) const;
    // The same with the body already written as JSON (empty: none), so a
    // body of megabytes is checked and written away from the UI thread.
    QCoro::Task<RawResponse> rawRequestEncoded(QString method, QString path, QByteArray body) const;
    // Downloads the backup ZIP into the file at `path` (its folders created
    // when missing) and gives the number of bytes written; 120 s for the
    // whole download. The bytes go to disk as they arrive, through a
    // QSaveFile: memory stays flat whatever the size (no reply ceiling),
    // and the file is replaced only once the whole ZIP is in, so a failed
    // download or write leaves an earlier file as it was. A link at `path`
    // is followed: the file it leads to is the one replaced. The file is
    // its owner's alone (0600), and so is each folder made for it (0700).
    // A path that is a folder, or a folder or file that cannot be written,
    // fails with FileError before anything is sent.
    QCoro::Task<qint64> exportBackup(bool includeReadings, QString path) const;
    // Uploads the file as the multipart part "file", streamed from disk;
    // 120 s until the server's status and headers arrive. A file that
    // cannot be read fails with ArgumentError before anything is sent.
    QCoro::Task<Json> restoreBackup(QString filePath) const;
    QCoro::Task<QList<Json>> licenses(int skip) const;
    QCoro::Task<Json> mintLicense(Json fields) const;
    QCoro::Task<Json> updateLicense(QString licenseId, Json fields) const;
    QCoro::Task<void> deleteLicense(QString licenseId) const;
    QCoro::Task<QList<Json>> licenseRequests() const; // the pending ones
    // No fields send an empty object.
    QCoro::Task<Json> approveLicenseRequest(QString requestId, std::optional<Json> fields = std::nullopt) const;
    QCoro::Task<Json> rejectLicenseRequest(QString requestId, std::optional<Json> fields = std::nullopt) const;
    QCoro::Task<Json> demoSettings() const;
    QCoro::Task<Json> updateDemoSettings(Json fields) const;
    QCoro::Task<void> demoEnable() const;
    QCoro::Task<void> demoDisable() const;
    QCoro::Task<QList<Json>> demoPurgeLog() const;
    QCoro::Task<void> demoPurgeNow() const;

    // A copy of a create form's fields with "organisation_id" set to the
    // organisation: replaced where it stands, else added last.
    static Json _withOrganisation(Json fields, const QString &orgId);

private:
    friend struct test::TransportAccess;

    // ---- transport (shared by every operation) ----
    QUrl _uri(const QString &path, const Query &query = {}) const;
    http::Headers _headers() const;
    http::Headers _jsonHeaders() const;
    QCoro::Task<Json> _get(QString path, Query query = {}) const;
    QCoro::Task<Json> _post(QString path, Json body, Query query = {}) const;
    QCoro::Task<Json> _put(QString path, Json body) const;
    QCoro::Task<Json> _patch(QString path, Json body) const;
    QCoro::Task<Json> _delete(QString path) const;
    // The verb methods with the operation's reply form (reply::listOf<Tag>,
    // reply::rawObject, reply::nothing, ...): the form runs where the body
    // was decoded, a worker thread for a large body, so reading a big reply
    // into records and freeing its JSON tree never stall the window.
    //   co_return co_await _getAs(path, reply::listOf<TagReading>, std::move(query));
    template <typename F> auto _getAs(QString path, F form, Query query = {}) const
    {
        return _sendAs(QByteArrayLiteral("GET"), std::move(path), std::move(query), std::nullopt,
                       _formOf(std::move(form)));
    }
    // _getAs for the raw viewers: the form gets the success body parsed with
    // integers beyond 64 bits kept as written (parseJsonKeepingDigits).
    template <typename F> auto _getKeepingDigitsAs(QString path, F form, Query query = {}) const
    {
        using T = std::decay_t<std::invoke_result_t<F &, Json &&>>;
        std::function<T(QByteArray &&)> whole = [form = std::move(form)](QByteArray &&text) mutable {
            return form(text.isEmpty() ? Json()
                                       : parseJsonKeepingDigits(std::string_view(text.constData(), size_t(text.size()))));
        };
        return _sendTextAs<T>(std::move(path), std::move(query), std::move(whole));
    }
    template <typename T>
    QCoro::Task<T> _sendTextAs(QString path, Query query, std::function<T(QByteArray &&)> whole) const
    {
        http::Request request = _verbRequest(QByteArrayLiteral("GET"), path, query, std::nullopt);
        const int timeoutMs = http::timeouts().standardMs;
        HttpResponse response = co_await http::send(std::move(request), timeoutMs);
        QCoro::Task<T> decoded = http::decodeTextAs<T>(std::move(response), std::move(whole));
        co_return co_await std::move(decoded);
    }
    // A GET whose reply is read by a reader of its own (the tag map's, too
    // large for a tree): a success body while it arrives (`read`, on a
    // thread of its own), any other reply from the checked UTF-8 text
    // (`whole`, as decodeTextAs hands it).
    template <typename T>
    QCoro::Task<T> _getReadingAsItArrives(QString path, std::function<T(http::BodyPipe &)> read,
                                          std::function<T(QByteArray &&)> whole, Query query = {}) const
    {
        http::Request request = _verbRequest(QByteArrayLiteral("GET"), path, query, std::nullopt);
        const int timeoutMs = http::timeouts().standardMs;
        QCoro::Task<T> task =
            http::sendReadingAsItArrives<T>(std::move(request), timeoutMs, std::move(read), std::move(whole));
        co_return co_await std::move(task);
    }
    template <typename F> auto _postAs(QString path, Json body, F form, Query query = {}) const
    {
        return _sendAs(QByteArrayLiteral("POST"), std::move(path), std::move(query), std::move(body),
                       _formOf(std::move(form)));
    }
    template <typename F> auto _putAs(QString path, Json body, F form) const
    {
        return _sendAs(QByteArrayLiteral("PUT"), std::move(path), {}, std::move(body), _formOf(std::move(form)));
    }
    template <typename F> auto _patchAs(QString path, Json body, F form) const
    {
        return _sendAs(QByteArrayLiteral("PATCH"), std::move(path), {}, std::move(body), _formOf(std::move(form)));
    }
    template <typename F> auto _deleteAs(QString path, F form) const
    {
        return _sendAs(QByteArrayLiteral("DELETE"), std::move(path), {}, std::nullopt, _formOf(std::move(form)));
    }
    // reply::decode and the form, off the UI thread for a large body
    // (http::decodeAs).
    template <typename T>
    static QCoro::Task<T> _decodeAs(HttpResponse response, std::function<T(Json &&)> form)
    {
        return http::decodeAs<T>(std::move(response), std::move(form));
    }
    static QCoro::Task<Json> _decode(HttpResponse response) { return http::decode(std::move(response)); }
    static Paginated<Reader> _paginatedReaders(const Json &value)
    {
        return reply::pageEither<Reader>(value);
    }

    // A request of this client: its caller tie set.
    http::Request _newRequest() const;
    // A verb method's request: the URL, the headers for the verb, the body.
    http::Request _verbRequest(QByteArray method, const QString &path, const Query &query,
                               const std::optional<Json> &body) const;
    template <typename F> static auto _formOf(F form)
    {
        using T = std::decay_t<std::invoke_result_t<F &, Json &&>>;
        return std::function<T(Json &&)>(std::move(form));
    }
    template <typename T>
    QCoro::Task<T> _sendAs(QByteArray method, QString path, Query query, std::optional<Json> body,
                           std::function<T(Json &&)> form) const
    {
        // Everything from `this` is read before the first suspension.
        http::Request request = _verbRequest(std::move(method), path, query, body);
        const int timeoutMs = http::timeouts().standardMs;
        HttpResponse response = co_await http::send(std::move(request), timeoutMs);
        QCoro::Task<T> decoded = http::decodeAs<T>(std::move(response), std::move(form));
        co_return co_await std::move(decoded);
    }
    QCoro::Task<Json> _send(QByteArray method, QString path, Query query,
                            std::optional<Json> body) const;

    QString _baseUrl;
    std::optional<QString> _token;
    QPointer<const QObject> _caller;
    bool _tied = false; // a caller was given: once it is gone, nothing is sent
};

} // namespace ruvo
