// The tag catalog (templates, categories, GS1 SKUs) and the product
// passports (records, manufacturers, representatives, templates), all
// organisation-scoped with the list/create/update/delete pattern.

#include "sample_server.h"

namespace ruvo::sample {

// Declares the organisation-scoped resources as data and lets addOrgResource() turn each into
// list, create, update and delete routes. An entry gives the path segment, the collection in the
// state, the noun for messages and the accepted body fields. The field list is also the filter:
// readFields() drops keys that are not listed, so a new property has to be added here before
// clients can store it.
void addCatalogRoutes(RouteTable &routes)
{
    using K = Kind;
    // Shared by manufacturers and representatives, so a change here alters both. It may be a local
    // because the handlers keep their own copy of the resource.
    const std::vector<Field> party = {{"name", K::Text, true}, {"address", K::Text}, {"email", K::Text},
                                      {"phone", K::Text},      {"website", K::Text}, {"is_default", K::Flag}};
    // The path uses hyphens and the collection underscores; the two are separate strings and must
    // each be right.
    addOrgResource(routes, {QStringLiteral("tag-templates"), "tag_templates", QStringLiteral("Tag template"),
                            {{"name", K::Text, true},
                             {"tag_type", K::Text},
                             {"min_threshold", K::Number},
                             {"max_threshold", K::Number},
                             {"unit", K::Text},
                             {"is_default", K::Flag},
                             {"auto_discovery_name_prefix", K::Text},
                             {"alert_on_high_temperature", K::Flag},
                             {"alert_on_low_temperature", K::Flag},
                             {"alert_on_low_battery", K::Flag},
                             {"alert_on_tamper", K::Flag}}});
    addOrgResource(routes, {QStringLiteral("tag-categories"), "tag_categories", QStringLiteral("Tag category"),
                            {{"name", K::Text, true}, {"is_default", K::Flag}}});
    // This entry has no name: "value" is what a client must send, and "label" is optional.
    addOrgResource(routes, {QStringLiteral("tag-skus-catalog"), "tag_skus", QStringLiteral("SKU"),
                            {{"value", K::Text, true}, {"label", K::Text}, {"is_default", K::Flag}}});
    addOrgResource(routes, {QStringLiteral("manufacturers"), "manufacturers", QStringLiteral("Manufacturer"), party});
    addOrgResource(routes, {QStringLiteral("representatives"), "representatives",
                            QStringLiteral("Representative"), party});
    // The two party ids are checked only as text and are not looked up in their collections. The
    // score takes 7 or 7.0 but not 7.5, while co2e_kg takes any number.
    addOrgResource(routes, {QStringLiteral("dpp-records"), "dpp_records", QStringLiteral("Passport record"),
                            {{"gs1_sku", K::Text, true},
                             {"product_description", K::Text},
                             {"product_manufacturer_id", K::Text},
                             {"product_representative_id", K::Text},
                             {"co2e_kg", K::Number},
                             {"co2e_methodology", K::Text},
                             {"repairability_score", K::Integer},
                             {"repairability_notes", K::Text}}});
    addOrgResource(routes, {QStringLiteral("passport-templates"), "passport_templates",
                            QStringLiteral("Passport template"),
                            {{"name", K::Text, true},
                             {"logo_url", K::Text},
                             {"primary_color", K::Text},
                             {"accent_color", K::Text},
                             {"font_family", K::Text},
                             {"is_default", K::Flag},
                             {"auto_bind_tag_type", K::Text},
                             {"auto_bind_chip_manufacturer", K::Text}}});
}

} // namespace ruvo::sample
