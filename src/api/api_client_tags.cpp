// Tags and readers: pages, single records, create/update/delete, the map
// positions, readings, alerts, events and the live reader commands.

#include "api/api_client.h"
#include "api/map_reply.h"

namespace ruvo {
namespace {

// "/organizations/<org>" + rest: the organisation-scoped resources.
QString orgPath(const QString &orgId, const QString &rest)
{
    // Only the organisation id goes through url::segment here. rest is appended as it stands, so a
    // caller that puts an id into rest must pass it through url::segment first, as tagPath and
    // readerPath do.
    return QStringLiteral("/organizations/") + url::segment(orgId) + rest;
}

QString tagPath(const QString &orgId, const QString &tagId, const QString &rest = {})
{
    // With plain ids "7" and "42" and rest "/events" this gives "/organizations/7/tags/42/events";
    // with rest left out the path ends at the tag id and names the record itself.
    return orgPath(orgId, QStringLiteral("/tags/") + url::segment(tagId) + rest);
}

QString readerPath(const QString &orgId, const QString &readerId, const QString &rest = {})
{
    return orgPath(orgId, QStringLiteral("/readers/") + url::segment(readerId) + rest);
}

} // namespace

// Used by both create calls. fields is a copy of its own, and orgId replaces an organisation_id
// the caller may have put in, so the body cannot name another organisation than the argument.
Json ApiClient::_withOrganisation(Json fields, const QString &orgId)
{
    // Null counts as "no fields given": the body then holds just the organisation id.
    if (fields.is_null())
        fields = Json::object();
    // An array, string or number has no named members to hold the id. The throw happens while the
    // arguments of the request are built, so nothing is sent and the awaiting caller gets the
    // exception.
    if (!fields.is_object())
        throw ArgumentError(QStringLiteral("The fields to create must be a JSON object"));
    // operator[] keeps an existing member's place and appends a new one.
    fields["organisation_id"] = orgId;
    return fields;
}

// ---- tags ----

QCoro::Task<Paginated<Tag>> ApiClient::tags(QString orgId, int limit, int skip) const
{
    // skip counts records, not pages: with limit 50, skip 100 asks for the third page. Neither
    // value is checked here.
    Query query{{"skip", skip}, {"limit", limit}};
    // The ids are taken by value throughout these coroutines: the frame keeps its own copy while
    // suspended, where a reference to a caller's temporary could dangle.
    co_return co_await _getAs(orgPath(orgId, QStringLiteral("/tags/paginated")), reply::pageObject<Tag>,
                              std::move(query));
}

QCoro::Task<Tag> ApiClient::tag(QString orgId, QString tagId) const
{
    co_return co_await _getAs(tagPath(orgId, tagId), reply::objectAs<Tag>);
}

QCoro::Task<QList<MapTag>> ApiClient::tagsMap(QString orgId) const
{
    // The map is asked for in one request without a skip, so tags beyond this limit are not
    // fetched by a further call.
    Query query{{"limit", 120000}};
    // Up to 25 MB: read while it arrives, never held whole.
    std::function<QList<MapTag>(http::BodyPipe &)> read = [](http::BodyPipe &pipe) { return reply::mapTags(pipe); };
    // The counterpart of read for a body that is already in one buffer; both end in reply::mapTags
    // and give the same list type.
    std::function<QList<MapTag>(QByteArray &&)> whole = [](QByteArray &&text) {
        // The view borrows the bytes of text without copying them, so it is valid only during this
        // call.
        return reply::mapTags(std::string_view(text.constData(), size_t(text.size())));
    };
    co_return co_await _getReadingAsItArrives(orgPath(orgId, QStringLiteral("/tags/map")), std::move(read),
                                              std::move(whole), std::move(query));
}

QCoro::Task<Tag> ApiClient::createTag(QString orgId, Json fields) const
{
    co_return co_await _postAs(orgPath(orgId, QStringLiteral("/tags/")), _withOrganisation(std::move(fields), orgId),
                               reply::objectAs<Tag>);
}

QCoro::Task<Tag> ApiClient::updateTag(QString orgId, QString tagId, Json fields) const
{
    // Unlike in createTag, the fields go out as given: no object check, and no organisation_id is
    // added.
    co_return co_await _putAs(tagPath(orgId, tagId), std::move(fields), reply::objectAs<Tag>);
}

QCoro::Task<void> ApiClient::deleteTag(QString orgId, QString tagId) const
{
    co_await _deleteAs(tagPath(orgId, tagId), reply::nothing);
}

QCoro::Task<void> ApiClient::bulkDeleteTags(QString orgId, QStringList tagIds) const
{
    // Made an array explicitly so that an empty tagIds is sent as [] and not as null.
    Json ids = Json::array();
    // Order and duplicates are kept. The ids travel in the body, so they are not passed through
    // url::segment.
    for (const QString &id : tagIds)
        ids.push_back(id);
    co_await _postAs(orgPath(orgId, QStringLiteral("/tags/bulk-delete")), std::move(ids), reply::nothing);
}

QCoro::Task<QList<TagReading>> ApiClient::tagReadings(QString tagId, int limit) const
{
    // skip is fixed at 0, so a caller reaches further readings only by raising limit.
    Query query{{"skip", 0}, {"limit", limit}};
    co_return co_await _getAs(QStringLiteral("/tags/") + url::segment(tagId) + QStringLiteral("/readings"),
                              reply::listOf<TagReading>, std::move(query));
}

QCoro::Task<QList<TagAlert>> ApiClient::tagAlerts(QString tagId) const
{
    co_return co_await _getAs(QStringLiteral("/tags/") + url::segment(tagId) + QStringLiteral("/alerts"),
                              reply::listOf<TagAlert>);
}

QCoro::Task<Json> ApiClient::acknowledgeAlert(QString tagId) const
{
    // The path names the tag and no single alert, and the body is an empty object.
    co_return co_await _post(QStringLiteral("/tags/") + url::segment(tagId) + QStringLiteral("/alerts/acknowledge"),
                             Json::object());
}

QCoro::Task<QList<TagEvent>> ApiClient::tagEvents(QString orgId, QString tagId) const
{
    // Fixed to the first 50 events of the tag; events() is the call that can page.
    Query query{{"skip", 0}, {"limit", 50}};
    co_return co_await _getAs(tagPath(orgId, tagId, QStringLiteral("/events")), reply::listOf<TagEvent>,
                              std::move(query));
}

QCoro::Task<Paginated<TagEvent>> ApiClient::events(QString orgId, QString search, int skip) const
{
    Query query{{"skip", skip}, {"limit", 50}};
    // An empty or null search leaves the parameter out altogether instead of sending an empty one.
    if (!search.isEmpty())
        query.append({QStringLiteral("search"), search});
    co_return co_await _getAs(orgPath(orgId, QStringLiteral("/tags/events/paginated")), reply::pageObject<TagEvent>,
                              std::move(query));
}

QCoro::Task<QList<RecentActivity>> ApiClient::recentActivity(QString orgId) const
{
    Query query{{"minutes", 60}, {"limit", 10}};
    co_return co_await _getAs(orgPath(orgId, QStringLiteral("/tags/recent-activity")), reply::listOf<RecentActivity>,
                              std::move(query));
}

// ---- readers ----

QCoro::Task<Paginated<Reader>> ApiClient::readers(QString orgId, int limit) const
{
    Query query{{"skip", 0}, {"limit", limit}};
    // Both reader lists share _paginatedReaders, where the tag lists use reply::pageObject.
    co_return co_await _getAs(orgPath(orgId, QStringLiteral("/readers/paginated")), _paginatedReaders,
                              std::move(query));
}

QCoro::Task<Paginated<Reader>> ApiClient::allReaders() const
{
    // No organisation appears in this path, and one request of at most 200 readers is made.
    Query query{{"skip", 0}, {"limit", 200}};
    co_return co_await _getAs(QStringLiteral("/readers/paginated"), _paginatedReaders, std::move(query));
}

QCoro::Task<Reader> ApiClient::getReader(QString orgId, QString readerId) const
{
    co_return co_await _getAs(readerPath(orgId, readerId), reply::objectAs<Reader>);
}

QCoro::Task<Reader> ApiClient::createReader(QString orgId, Json fields) const
{
    // The path is not organisation-scoped as in createTag, so the organisation_id in the body is
    // the only place where orgId is sent.
    co_return co_await _postAs(QStringLiteral("/readers/"), _withOrganisation(std::move(fields), orgId),
                               reply::objectAs<Reader>);
}

QCoro::Task<Reader> ApiClient::updateReader(QString readerId, Json fields) const
{
    // Update and delete address a reader by its id alone, while getReader goes through the
    // organisation's path.
    co_return co_await _putAs(QStringLiteral("/readers/") + url::segment(readerId), std::move(fields),
                              reply::objectAs<Reader>);
}

QCoro::Task<void> ApiClient::deleteReader(QString readerId) const
{
    co_await _deleteAs(QStringLiteral("/readers/") + url::segment(readerId), reply::nothing);
}

QCoro::Task<Json> ApiClient::readerInventory(QString orgId, QString readerId, bool details) const
{
    // "timeout" tells the server how long to listen; our own limit is the
    // same 30 s.
    Query query{{"details", details}, {"timeout", 30}};
    // The options go in the query; the body argument is null.
    co_return co_await _post(readerPath(orgId, readerId, QStringLiteral("/inventory")), nullptr,
                             std::move(query));
}

QCoro::Task<Json> ApiClient::readerStatus(QString orgId, QString readerId) const
{
    co_return co_await _get(readerPath(orgId, readerId, QStringLiteral("/status")));
}

QCoro::Task<Json> ApiClient::readerConfig(QString orgId, QString readerId) const
{
    co_return co_await _get(readerPath(orgId, readerId, QStringLiteral("/config")));
}

QCoro::Task<Json> ApiClient::readerRestart(QString orgId, QString readerId) const
{
    co_return co_await _post(readerPath(orgId, readerId, QStringLiteral("/reboot")), nullptr);
}

QCoro::Task<QList<Json>> ApiClient::readerCommands(QString orgId, QString readerId, int skip) const
{
    Query query{{"skip", skip}, {"limit", 50}};
    // The entries are handed on as raw Json rather than records, 50 to a page: skip 50 asks for
    // the second.
    co_return co_await _getKeepingDigitsAs(readerPath(orgId, readerId, QStringLiteral("/commands")), reply::rawList,
                                           std::move(query));
}

} // namespace ruvo
