// The tag catalog (templates, categories, SKUs) and the product passport
// records, parties and templates of an organisation.

#include "api/api_client.h"

namespace ruvo {
namespace {

// "/organizations/<org>/<collection>/" (the collections end in "/").
QString collection(const QString &orgId, const char *name)
{
    return QStringLiteral("/organizations/") + url::segment(orgId) + u'/' + QLatin1String(name) + u'/';
}

QString record(const QString &orgId, const char *name, const QString &id)
{
    return collection(orgId, name) + url::segment(id);
}

const char *const kTemplates = "tag-templates";
const char *const kDppRecords = "dpp-records";
const char *const kManufacturers = "manufacturers";
const char *const kRepresentatives = "representatives";
const char *const kPassportTemplates = "passport-templates";
const char *const kCategories = "tag-categories";
const char *const kSkus = "tag-skus-catalog";

Json optionalText(const std::optional<QString> &text)
{
    return text ? Json(*text) : Json(nullptr);
}

} // namespace

// ---- the five record kinds ----

QCoro::Task<QList<TagTemplate>> ApiClient::tagTemplates(QString orgId, int limit) const
{
    Query query{{"skip", 0}, {"limit", limit}};
    co_return reply::listOf<TagTemplate>(co_await _get(collection(orgId, kTemplates), std::move(query)));
}

QCoro::Task<TagTemplate> ApiClient::createTagTemplate(QString orgId, Json fields) const
{
    co_return reply::objectAs<TagTemplate>(
        co_await _post(collection(orgId, kTemplates), _withOrganisation(std::move(fields), orgId)));
}

QCoro::Task<TagTemplate> ApiClient::updateTagTemplate(QString orgId, QString id, Json fields) const
{
    co_return reply::objectAs<TagTemplate>(co_await _put(record(orgId, kTemplates, id), std::move(fields)));
}

QCoro::Task<void> ApiClient::deleteTagTemplate(QString orgId, QString id) const
{
    co_await _delete(record(orgId, kTemplates, id));
}

QCoro::Task<QList<DppRecord>> ApiClient::dppRecords(QString orgId) const
{
    co_return reply::listOf<DppRecord>(co_await _get(collection(orgId, kDppRecords)));
}

QCoro::Task<DppRecord> ApiClient::createDppRecord(QString orgId, Json fields) const
{
    co_return reply::objectAs<DppRecord>(
        co_await _post(collection(orgId, kDppRecords), _withOrganisation(std::move(fields), orgId)));
}

QCoro::Task<DppRecord> ApiClient::updateDppRecord(QString orgId, QString id, Json fields) const
{
    co_return reply::objectAs<DppRecord>(co_await _put(record(orgId, kDppRecords, id), std::move(fields)));
}

QCoro::Task<void> ApiClient::deleteDppRecord(QString orgId, QString id) const
{
    co_await _delete(record(orgId, kDppRecords, id));
}

QCoro::Task<QList<Manufacturer>> ApiClient::manufacturers(QString orgId) const
{
    co_return reply::listOf<Manufacturer>(co_await _get(collection(orgId, kManufacturers)));
}

QCoro::Task<Manufacturer> ApiClient::createManufacturer(QString orgId, Json fields) const
{
    co_return reply::objectAs<Manufacturer>(
        co_await _post(collection(orgId, kManufacturers), _withOrganisation(std::move(fields), orgId)));
}

QCoro::Task<Manufacturer> ApiClient::updateManufacturer(QString orgId, QString id, Json fields) const
{
    co_return reply::objectAs<Manufacturer>(co_await _put(record(orgId, kManufacturers, id), std::move(fields)));
}

QCoro::Task<void> ApiClient::deleteManufacturer(QString orgId, QString id) const
{
    co_await _delete(record(orgId, kManufacturers, id));
}

QCoro::Task<QList<Representative>> ApiClient::representatives(QString orgId) const
{
    co_return reply::listOf<Representative>(co_await _get(collection(orgId, kRepresentatives)));
}

QCoro::Task<Representative> ApiClient::createRepresentative(QString orgId, Json fields) const
{
    co_return reply::objectAs<Representative>(
        co_await _post(collection(orgId, kRepresentatives), _withOrganisation(std::move(fields), orgId)));
}

QCoro::Task<Representative> ApiClient::updateRepresentative(QString orgId, QString id, Json fields) const
{
    co_return reply::objectAs<Representative>(
        co_await _put(record(orgId, kRepresentatives, id), std::move(fields)));
}

QCoro::Task<void> ApiClient::deleteRepresentative(QString orgId, QString id) const
{
    co_await _delete(record(orgId, kRepresentatives, id));
}

QCoro::Task<QList<PassportTemplate>> ApiClient::passportTemplates(QString orgId) const
{
    co_return reply::listOf<PassportTemplate>(co_await _get(collection(orgId, kPassportTemplates)));
}

QCoro::Task<PassportTemplate> ApiClient::createPassportTemplate(QString orgId, Json fields) const
{
    co_return reply::objectAs<PassportTemplate>(
        co_await _post(collection(orgId, kPassportTemplates), _withOrganisation(std::move(fields), orgId)));
}

QCoro::Task<PassportTemplate> ApiClient::updatePassportTemplate(QString orgId, QString id, Json fields) const
{
    co_return reply::objectAs<PassportTemplate>(
        co_await _put(record(orgId, kPassportTemplates, id), std::move(fields)));
}

QCoro::Task<void> ApiClient::deletePassportTemplate(QString orgId, QString id) const
{
    co_await _delete(record(orgId, kPassportTemplates, id));
}

// ---- categories, SKUs and passport bindings ----

QCoro::Task<QList<TagCategory>> ApiClient::tagCategories(QString orgId) const
{
    Query query{{"limit", 500}};
    co_return reply::listOf<TagCategory>(co_await _get(collection(orgId, kCategories), std::move(query)));
}

QCoro::Task<TagCategory> ApiClient::createTagCategory(QString orgId, QString name) const
{
    Json body = {{"organisation_id", orgId}, {"name", name}};
    co_return reply::objectAs<TagCategory>(co_await _post(collection(orgId, kCategories), std::move(body)));
}

QCoro::Task<TagCategory> ApiClient::updateTagCategory(QString orgId, QString id, QString name) const
{
    Json body = {{"name", name}};
    co_return reply::objectAs<TagCategory>(co_await _put(record(orgId, kCategories, id), std::move(body)));
}

QCoro::Task<void> ApiClient::deleteTagCategory(QString orgId, QString id) const
{
    co_await _delete(record(orgId, kCategories, id));
}

QCoro::Task<QList<TagSku>> ApiClient::tagSkus(QString orgId) const
{
    Query query{{"limit", 500}};
    co_return reply::listOf<TagSku>(co_await _get(collection(orgId, kSkus), std::move(query)));
}

QCoro::Task<TagSku> ApiClient::createTagSku(QString orgId, QString value, std::optional<QString> label) const
{
    Json body = {{"organisation_id", orgId}, {"value", value}};
    if (label)
        body["label"] = *label;
    co_return reply::objectAs<TagSku>(co_await _post(collection(orgId, kSkus), std::move(body)));
}

QCoro::Task<TagSku> ApiClient::updateTagSku(QString orgId, QString id, std::optional<QString> value,
                                            std::optional<QString> label) const
{
    Json body = Json::object();
    if (value)
        body["value"] = *value;
    if (label)
        body["label"] = *label;
    co_return reply::objectAs<TagSku>(co_await _put(record(orgId, kSkus, id), std::move(body)));
}

QCoro::Task<void> ApiClient::deleteTagSku(QString orgId, QString id) const
{
    co_await _delete(record(orgId, kSkus, id));
}

QCoro::Task<void> ApiClient::setTagPassportBinding(QString orgId, QString tagId, bool locked,
                                                   std::optional<QString> templateId) const
{
    Json body = {{"template_id", optionalText(templateId)}, {"locked", locked}};
    co_await _post(QStringLiteral("/organizations/") + url::segment(orgId) + QStringLiteral("/tags/")
                       + url::segment(tagId) + QStringLiteral("/passport-binding"),
                   std::move(body));
}

} // namespace ruvo
