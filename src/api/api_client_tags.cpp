// Tags and readers: pages, single records, create/update/delete, the map
// positions, readings, alerts, events and the live reader commands.

#include "api/api_client.h"

namespace ruvo {
namespace {

// "/organizations/<org>" + rest: the organisation-scoped resources.
QString orgPath(const QString &orgId, const QString &rest)
{
    return QStringLiteral("/organizations/") + url::segment(orgId) + rest;
}

QString tagPath(const QString &orgId, const QString &tagId, const QString &rest = {})
{
    return orgPath(orgId, QStringLiteral("/tags/") + url::segment(tagId) + rest);
}

QString readerPath(const QString &orgId, const QString &readerId, const QString &rest = {})
{
    return orgPath(orgId, QStringLiteral("/readers/") + url::segment(readerId) + rest);
}

} // namespace

Json ApiClient::_withOrganisation(Json fields, const QString &orgId)
{
    if (fields.is_null())
        fields = Json::object();
    if (!fields.is_object())
        throw ArgumentError(QStringLiteral("The fields to create must be a JSON object"));
    // operator[] keeps an existing member's place and appends a new one.
    fields["organisation_id"] = orgId;
    return fields;
}

// ---- tags ----

QCoro::Task<Paginated<Tag>> ApiClient::tags(QString orgId, int limit, int skip) const
{
    Query query{{"skip", skip}, {"limit", limit}};
    co_return reply::pageObject<Tag>(
        co_await _get(orgPath(orgId, QStringLiteral("/tags/paginated")), std::move(query)));
}

QCoro::Task<Tag> ApiClient::tag(QString orgId, QString tagId) const
{
    co_return reply::objectAs<Tag>(co_await _get(tagPath(orgId, tagId)));
}

QCoro::Task<QList<MapTag>> ApiClient::tagsMap(QString orgId) const
{
    Query query{{"limit", 120000}};
    Json value = co_await _get(orgPath(orgId, QStringLiteral("/tags/map")), std::move(query));
    const auto read = [](const Json &reply) {
        QList<MapTag> out;
        for (const Json &item : reply::list(reply)) {
            if (!item.is_object())
                throw TypeError(QStringLiteral("The server sent a list element that is not an object"));
            if (auto tag = MapTag::fromJson(item))
                out.append(std::move(*tag));
        }
        return out;
    };
    // A whole fleet is read (and its JSON freed) on a worker thread, like
    // its body was decoded: 120,000 records would stall the window.
    if (reply::list(value).size() < 2000)
        co_return read(value);
    auto shared = std::make_shared<Json>(std::move(value));
    std::function<QList<MapTag>()> work = [shared, read] {
        QList<MapTag> out = read(*shared);
        *shared = Json();
        return out;
    };
    QCoro::Task<QList<MapTag>> task = http::computeOnWorker(std::move(work));
    co_return co_await std::move(task);
}

QCoro::Task<Tag> ApiClient::createTag(QString orgId, Json fields) const
{
    co_return reply::objectAs<Tag>(
        co_await _post(orgPath(orgId, QStringLiteral("/tags/")), _withOrganisation(std::move(fields), orgId)));
}

QCoro::Task<Tag> ApiClient::updateTag(QString orgId, QString tagId, Json fields) const
{
    co_return reply::objectAs<Tag>(co_await _put(tagPath(orgId, tagId), std::move(fields)));
}

QCoro::Task<void> ApiClient::deleteTag(QString orgId, QString tagId) const
{
    co_await _delete(tagPath(orgId, tagId));
}

QCoro::Task<void> ApiClient::bulkDeleteTags(QString orgId, QStringList tagIds) const
{
    Json ids = Json::array();
    for (const QString &id : tagIds)
        ids.push_back(id);
    co_await _post(orgPath(orgId, QStringLiteral("/tags/bulk-delete")), std::move(ids));
}

QCoro::Task<QList<TagReading>> ApiClient::tagReadings(QString tagId, int limit) const
{
    Query query{{"skip", 0}, {"limit", limit}};
    co_return reply::listOf<TagReading>(co_await _get(
        QStringLiteral("/tags/") + url::segment(tagId) + QStringLiteral("/readings"), std::move(query)));
}

QCoro::Task<QList<TagAlert>> ApiClient::tagAlerts(QString tagId) const
{
    co_return reply::listOf<TagAlert>(
        co_await _get(QStringLiteral("/tags/") + url::segment(tagId) + QStringLiteral("/alerts")));
}

QCoro::Task<Json> ApiClient::acknowledgeAlert(QString tagId) const
{
    co_return co_await _post(QStringLiteral("/tags/") + url::segment(tagId) + QStringLiteral("/alerts/acknowledge"),
                             Json::object());
}

QCoro::Task<QList<TagEvent>> ApiClient::tagEvents(QString orgId, QString tagId) const
{
    Query query{{"skip", 0}, {"limit", 50}};
    co_return reply::listOf<TagEvent>(
        co_await _get(tagPath(orgId, tagId, QStringLiteral("/events")), std::move(query)));
}

QCoro::Task<Paginated<TagEvent>> ApiClient::events(QString orgId, QString search, int skip) const
{
    Query query{{"skip", skip}, {"limit", 50}};
    if (!search.isEmpty())
        query.append({QStringLiteral("search"), search});
    co_return reply::pageObject<TagEvent>(
        co_await _get(orgPath(orgId, QStringLiteral("/tags/events/paginated")), std::move(query)));
}

QCoro::Task<QList<RecentActivity>> ApiClient::recentActivity(QString orgId) const
{
    Query query{{"minutes", 60}, {"limit", 10}};
    co_return reply::listOf<RecentActivity>(
        co_await _get(orgPath(orgId, QStringLiteral("/tags/recent-activity")), std::move(query)));
}

// ---- readers ----

QCoro::Task<Paginated<Reader>> ApiClient::readers(QString orgId, int limit) const
{
    Query query{{"skip", 0}, {"limit", limit}};
    co_return _paginatedReaders(
        co_await _get(orgPath(orgId, QStringLiteral("/readers/paginated")), std::move(query)));
}

QCoro::Task<Paginated<Reader>> ApiClient::allReaders() const
{
    Query query{{"skip", 0}, {"limit", 200}};
    co_return _paginatedReaders(co_await _get(QStringLiteral("/readers/paginated"), std::move(query)));
}

QCoro::Task<Reader> ApiClient::getReader(QString orgId, QString readerId) const
{
    co_return reply::objectAs<Reader>(co_await _get(readerPath(orgId, readerId)));
}

QCoro::Task<Reader> ApiClient::createReader(QString orgId, Json fields) const
{
    co_return reply::objectAs<Reader>(
        co_await _post(QStringLiteral("/readers/"), _withOrganisation(std::move(fields), orgId)));
}

QCoro::Task<Reader> ApiClient::updateReader(QString readerId, Json fields) const
{
    co_return reply::objectAs<Reader>(
        co_await _put(QStringLiteral("/readers/") + url::segment(readerId), std::move(fields)));
}

QCoro::Task<void> ApiClient::deleteReader(QString readerId) const
{
    co_await _delete(QStringLiteral("/readers/") + url::segment(readerId));
}

QCoro::Task<Json> ApiClient::readerInventory(QString orgId, QString readerId, bool details) const
{
    // "timeout" tells the server how long to listen; our own limit is the
    // same 30 s.
    Query query{{"details", details}, {"timeout", 30}};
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
    co_return reply::rawList(
        co_await _get(readerPath(orgId, readerId, QStringLiteral("/commands")), std::move(query)));
}

} // namespace ruvo
