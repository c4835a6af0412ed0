// The tag catalog (templates, categories, SKUs) and the product passport
// records, parties and templates of an organisation.

#include "api/api_client.h"

namespace ruvo {
namespace {

// "/organizations/<org>/<collection>/" (the collections end in "/").
QString collection(const QString &orgId, const char *name)
{
    // The path spells organizations with a z, while the body key organisation_id has an s;
    // changing either changes the request. Only orgId is escaped, so name has to be plain Latin-1
    // text that a path can hold. An orgId of 7 with tag-skus-catalog gives
    // /organizations/7/tag-skus-catalog/.
    return QStringLiteral("/organizations/") + url::segment(orgId) + u'/' + QLatin1String(name) + u'/';
}

QString record(const QString &orgId, const char *name, const QString &id)
{
    // Relies on the slash that collection() leaves at the end, and adds none after the id: record
    // 42 of organisation 7 gives /organizations/7/tag-skus-catalog/42.
    return collection(orgId, name) + url::segment(id);
}

// These names carry no slashes, since collection() puts one on each side.
const char *const kTemplates = "tag-templates";
const char *const kDppRecords = "dpp-records";
const char *const kManufacturers = "manufacturers";
const char *const kRepresentatives = "representatives";
const char *const kPassportTemplates = "passport-templates";
const char *const kCategories = "tag-categories";
const char *const kSkus = "tag-skus-catalog";

// Turns an absent text into an explicit JSON null, so the key still goes out. A caller that wants
// the key left out must test the optional first, as createTagSku does.
Json optionalText(const std::optional<QString> &text)
{
    return text ? Json(*text) : Json(nullptr);
}

} // namespace

// ---- the five record kinds ----

QCoro::Task<QList<TagTemplate>> ApiClient::tagTemplates(QString orgId, int limit) const
{
    // The caller picks the limit but not the start: skip stays 0, so a longer list takes a larger
    // limit.
    Query query{{"skip", 0}, {"limit", limit}};
    co_return co_await _getAs(collection(orgId, kTemplates), reply::listOf<TagTemplate>, std::move(query));
}

QCoro::Task<TagTemplate> ApiClient::createTagTemplate(QString orgId, Json fields) const
{
    // orgId is read twice here, for the path and by _withOrganisation, and C++ does not fix the
    // order in which arguments are evaluated. Moving orgId into one could leave the other an empty
    // id; fields is used once, so it can be moved.
    co_return co_await _postAs(collection(orgId, kTemplates), _withOrganisation(std::move(fields), orgId),
                               reply::objectAs<TagTemplate>);
}

QCoro::Task<TagTemplate> ApiClient::updateTagTemplate(QString orgId, QString id, Json fields) const
{
    // Updates do not go through _withOrganisation: the organisation is given by the path alone,
    // and fields go out as they came.
    co_return co_await _putAs(record(orgId, kTemplates, id), std::move(fields), reply::objectAs<TagTemplate>);
}

QCoro::Task<void> ApiClient::deleteTagTemplate(QString orgId, QString id) const
{
    co_await _deleteAs(record(orgId, kTemplates, id), reply::nothing);
}

QCoro::Task<QList<DppRecord>> ApiClient::dppRecords(QString orgId) const
{
    // No query is sent, so how many records come back is up to the server.
    co_return co_await _getAs(collection(orgId, kDppRecords), reply::listOf<DppRecord>);
}

QCoro::Task<DppRecord> ApiClient::createDppRecord(QString orgId, Json fields) const
{
    co_return co_await _postAs(collection(orgId, kDppRecords), _withOrganisation(std::move(fields), orgId),
                               reply::objectAs<DppRecord>);
}

QCoro::Task<DppRecord> ApiClient::updateDppRecord(QString orgId, QString id, Json fields) const
{
    co_return co_await _putAs(record(orgId, kDppRecords, id), std::move(fields), reply::objectAs<DppRecord>);
}

QCoro::Task<void> ApiClient::deleteDppRecord(QString orgId, QString id) const
{
    co_await _deleteAs(record(orgId, kDppRecords, id), reply::nothing);
}

QCoro::Task<QList<Manufacturer>> ApiClient::manufacturers(QString orgId) const
{
    co_return co_await _getAs(collection(orgId, kManufacturers), reply::listOf<Manufacturer>);
}

QCoro::Task<Manufacturer> ApiClient::createManufacturer(QString orgId, Json fields) const
{
    co_return co_await _postAs(collection(orgId, kManufacturers), _withOrganisation(std::move(fields), orgId),
                               reply::objectAs<Manufacturer>);
}

QCoro::Task<Manufacturer> ApiClient::updateManufacturer(QString orgId, QString id, Json fields) const
{
    co_return co_await _putAs(record(orgId, kManufacturers, id), std::move(fields), reply::objectAs<Manufacturer>);
}

QCoro::Task<void> ApiClient::deleteManufacturer(QString orgId, QString id) const
{
    co_await _deleteAs(record(orgId, kManufacturers, id), reply::nothing);
}

QCoro::Task<QList<Representative>> ApiClient::representatives(QString orgId) const
{
    co_return co_await _getAs(collection(orgId, kRepresentatives), reply::listOf<Representative>);
}

QCoro::Task<Representative> ApiClient::createRepresentative(QString orgId, Json fields) const
{
    // The collection constant and the reply type must name the same record kind; nothing ties them
    // together at compile time, so check both when copying one of these methods.
    co_return co_await _postAs(collection(orgId, kRepresentatives), _withOrganisation(std::move(fields), orgId),
                               reply::objectAs<Representative>);
}

QCoro::Task<Representative> ApiClient::updateRepresentative(QString orgId, QString id, Json fields) const
{
    co_return co_await _putAs(record(orgId, kRepresentatives, id), std::move(fields), reply::objectAs<Representative>);
}

QCoro::Task<void> ApiClient::deleteRepresentative(QString orgId, QString id) const
{
    co_await _deleteAs(record(orgId, kRepresentatives, id), reply::nothing);
}

QCoro::Task<QList<PassportTemplate>> ApiClient::passportTemplates(QString orgId) const
{
    co_return co_await _getAs(collection(orgId, kPassportTemplates), reply::listOf<PassportTemplate>);
}

QCoro::Task<PassportTemplate> ApiClient::createPassportTemplate(QString orgId, Json fields) const
{
    co_return co_await _postAs(collection(orgId, kPassportTemplates), _withOrganisation(std::move(fields), orgId),
                               reply::objectAs<PassportTemplate>);
}

QCoro::Task<PassportTemplate> ApiClient::updatePassportTemplate(QString orgId, QString id, Json fields) const
{
    co_return co_await _putAs(record(orgId, kPassportTemplates, id), std::move(fields),
                              reply::objectAs<PassportTemplate>);
}

QCoro::Task<void> ApiClient::deletePassportTemplate(QString orgId, QString id) const
{
    co_await _deleteAs(record(orgId, kPassportTemplates, id), reply::nothing);
}

// ---- categories, SKUs and passport bindings ----

QCoro::Task<QList<TagCategory>> ApiClient::tagCategories(QString orgId) const
{
    // Asks for up to 500 categories in one go, with no offset to reach further.
    Query query{{"limit", 500}};
    co_return co_await _getAs(collection(orgId, kCategories), reply::listOf<TagCategory>, std::move(query));
}

QCoro::Task<TagCategory> ApiClient::createTagCategory(QString orgId, QString name) const
{
    // The body is built here from the name, so organisation_id is set directly rather than through
    // _withOrganisation.
    Json body = {{"organisation_id", orgId}, {"name", name}};
    co_return co_await _postAs(collection(orgId, kCategories), std::move(body), reply::objectAs<TagCategory>);
}

QCoro::Task<TagCategory> ApiClient::updateTagCategory(QString orgId, QString id, QString name) const
{
    // The name is the only field this update can change; the organisation appears in the path
    // alone.
    Json body = {{"name", name}};
    co_return co_await _putAs(record(orgId, kCategories, id), std::move(body), reply::objectAs<TagCategory>);
}

QCoro::Task<void> ApiClient::deleteTagCategory(QString orgId, QString id) const
{
    co_await _deleteAs(record(orgId, kCategories, id), reply::nothing);
}

QCoro::Task<QList<TagSku>> ApiClient::tagSkus(QString orgId) const
{
    Query query{{"limit", 500}};
    co_return co_await _getAs(collection(orgId, kSkus), reply::listOf<TagSku>, std::move(query));
}

QCoro::Task<TagSku> ApiClient::createTagSku(QString orgId, QString value, std::optional<QString> label) const
{
    // A missing label leaves its key out altogether; unlike updateTagSku, this method has no way
    // to send a null label.
    Json body = {{"organisation_id", orgId}, {"value", value}};
    if (label)
        body["label"] = *label;
    co_return co_await _postAs(collection(orgId, kSkus), std::move(body), reply::objectAs<TagSku>);
}

// label has three states. An empty outer optional leaves the key out, an outer one holding an
// empty inner one sends null, and one holding text sends that text. Passing std::nullopt gives the
// first; sending null takes an OptText that is itself empty.
QCoro::Task<TagSku> ApiClient::updateTagSku(QString orgId, QString id, std::optional<QString> value,
                                            std::optional<OptText> label) const
{
    // Starts as an object because a default Json is null: with neither argument given, {} goes
    // out. A value of A1 with an empty inner label gives {"value": "A1", "label": null}.
    Json body = Json::object();
    if (value)
        body["value"] = *value;
    if (label)
        body["label"] = optionalText(*label);
    co_return co_await _putAs(record(orgId, kSkus, id), std::move(body), reply::objectAs<TagSku>);
}

QCoro::Task<void> ApiClient::deleteTagSku(QString orgId, QString id) const
{
    co_await _deleteAs(record(orgId, kSkus, id), reply::nothing);
}

QCoro::Task<void> ApiClient::setTagPassportBinding(QString orgId, QString tagId, bool locked,
                                                   std::optional<QString> templateId) const
{
    // Both keys are sent each time. Without a templateId, template_id goes out as null, so a
    // caller changing only locked has to pass the template again.
    Json body = {{"template_id", optionalText(templateId)}, {"locked", locked}};
    // The path is put together without record(), so each id has to pass through url::segment here:
    // organisation 7 and tag 42 give /organizations/7/tags/42/passport-binding.
    co_await _postAs(QStringLiteral("/organizations/") + url::segment(orgId) + QStringLiteral("/tags/")
                       + url::segment(tagId) + QStringLiteral("/passport-binding"), std::move(body), reply::nothing);
}

} // namespace ruvo
