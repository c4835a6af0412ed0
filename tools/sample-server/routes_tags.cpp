// Sensor tags of an organisation: pages, single tags, map positions, create,
// update, delete and bulk delete, readings, alerts and their
// acknowledgement, events, and the dashboard's recent detections.

#include "sample_server.h"

#include <algorithm>

namespace ruvo::sample {

namespace {

const std::vector<Field> &editableFields()
{
    using K = Kind;
    static const std::vector<Field> fields = {
        {"name", K::Text, true},     {"epcid", K::Text},          {"tag_type", K::Text},
        {"state", K::Text},          {"unit", K::Text},           {"battery_status", K::Integer},
        {"min_threshold", K::Number}, {"max_threshold", K::Number}, {"chip_type", K::Text},
        {"sku", K::Text},            {"category", K::Text},       {"enabled", K::Flag},
        {"description", K::Text},    {"serial_number", K::Text},  {"location_building", K::Text},
        {"location_floor", K::Text}, {"location_zone", K::Text},  {"location_room", K::Text},
        {"assigned_to", K::Text},    {"acquisition_date", K::Text}, {"asset_value", K::Number},
        {"asset_status", K::Text},   {"notes", K::Text},
    };
    return fields;
}

// A tag of the organisation in the path ({org}, {id}).
Json &scopedTag(Call &call)
{
    organisationOf(call, call.params.value(0));
    Json *tag = call.state.find("tags", call.params.value(1));
    if (!tag || member(*tag, "organisation_id") != call.params.value(0).toStdString())
        fail(404, QStringLiteral("Tag not found"));
    return *tag;
}

// A tag by id alone ("/tags/{id}/..."), when the user may see its organisation.
Json &anyTag(Call &call)
{
    Json *tag = call.state.find("tags", call.params.value(0));
    if (!tag || roleIn(call.state, call.user(), member(*tag, "organisation_id")).isEmpty())
        fail(404, QStringLiteral("Tag not found"));
    return *tag;
}

void forgetTag(SampleState &state, const QString &id)
{
    const std::string key = id.toStdString();
    for (const char *name : {"alerts", "events"}) {
        Json &c = state.collection(name);
        c.erase(std::remove_if(c.begin(), c.end(), [&](const Json &r) { return member(r, "tag_id") == key; }),
                c.end());
    }
    state.forgetReadings(id);
    state.remove("tags", id);
}

// Newest first by a time member (ISO texts in UTC sort as times).
Json newestFirst(Json items, const char *key)
{
    std::stable_sort(items.begin(), items.end(), [key](const Json &a, const Json &b) {
        return jsonString(member(a, key)) > jsonString(member(b, key));
    });
    return items;
}

Reply page(Call &call)
{
    organisationOf(call, call.params.value(0));
    return Reply::json(pageOf(ofOrganisation(call.state, "tags", call.params.value(0)),
                              queryInt(call, QStringLiteral("skip"), 0), queryInt(call, QStringLiteral("limit"), 100)));
}

Reply one(Call &call)
{
    return Reply::json(publicView(scopedTag(call)));
}

Reply map(Call &call)
{
    organisationOf(call, call.params.value(0));
    const qint64 limit = queryInt(call, QStringLiteral("limit"), 1000);
    Json out = Json::array();
    for (const auto &tag : ofOrganisation(call.state, "tags", call.params.value(0))) {
        if (qint64(out.size()) >= limit)
            break;
        if (member(tag, "last_lat").is_null() || member(tag, "last_lon").is_null())
            continue;
        Json pin = Json::object();
        for (const char *key : {"id", "name", "epcid", "state", "last_lat", "last_lon", "last_seen_at"})
            pin[key] = member(tag, key);
        out.push_back(std::move(pin));
    }
    return Reply::json(listReply(std::move(out)));
}

Reply create(Call &call)
{
    const Json &org = organisationOf(call, call.params.value(0));
    requireWriter(call, member(org, "id"));
    std::vector<Field> fields = editableFields();
    fields.push_back({"tag_template_id", Kind::Text});
    for (auto &f : fields)
        f.required = f.key == "name" || f.key == "epcid";
    Json given = readFields(call, fields, false);
    for (const char *key : {"name", "epcid"}) {
        if (!given.contains(key)) {
            throw HttpError{422, Json::array({{{"type", "missing"}, {"loc", Json::array({"body", key})},
                                               {"msg", "Field required"}, {"input", nullptr}}})};
        }
    }
    for (const auto &tag : ofOrganisation(call.state, "tags", call.params.value(0))) {
        if (jsonString(member(tag, "epcid")).compare(jsonString(given["epcid"]), Qt::CaseInsensitive) == 0)
            fail(400, QStringLiteral("A tag with this EPC already exists in the organisation"));
    }
    Json tag = Json::object();
    for (const Field &f : editableFields())
        tag[std::string(f.key)] = nullptr;
    tag.update({{"state", "NEW"}, {"enabled", true}, {"alert_active", false}, {"reading_count", 0},
                {"last_seen_at", nullptr}, {"last_seen_by_reader_name", nullptr},
                {"last_lat", nullptr}, {"last_lon", nullptr}});
    // A template gives its type, unit and thresholds.
    if (given.contains("tag_template_id") && given["tag_template_id"].is_string()) {
        const Json *tpl = call.state.find("tag_templates", jsonString(given["tag_template_id"]));
        if (!tpl || member(*tpl, "organisation_id") != member(org, "id"))
            fail(404, QStringLiteral("Tag template not found"));
        for (const char *key : {"tag_type", "unit", "min_threshold", "max_threshold"})
            tag[key] = member(*tpl, key);
    }
    tag.update(given);
    tag["organisation_id"] = member(org, "id");
    return Reply::json(publicView(call.state.insert("tags", std::move(tag))));
}

Reply update(Call &call)
{
    Json &tag = scopedTag(call);
    requireWriter(call, member(tag, "organisation_id"));
    tag.update(readFields(call, editableFields(), false));
    tag["alert_active"] = member(tag, "state") == "ALERT";
    tag["updated_at"] = SampleState::isoTime(call.state.now()).toStdString();
    return Reply::json(publicView(tag));
}

Reply remove(Call &call)
{
    const Json &tag = scopedTag(call);
    requireWriter(call, member(tag, "organisation_id"));
    forgetTag(call.state, call.params.value(1));
    return Reply::message(QStringLiteral("Tag deleted successfully"));
}

Reply bulkDelete(Call &call)
{
    const Json &org = organisationOf(call, call.params.value(0));
    requireWriter(call, member(org, "id"));
    const Json body = Json::parse(call.body.constData(), call.body.constData() + call.body.size(), nullptr, false);
    if (!body.is_array() || !std::all_of(body.begin(), body.end(), [](const Json &e) { return e.is_string(); })) {
        throw HttpError{422, Json::array({{{"type", "list_type"}, {"loc", Json::array({"body"})},
                                           {"msg", "Input should be a valid list of texts"},
                                           {"input", body.is_discarded() ? Json() : body}}})};
    }
    int deleted = 0;
    for (const auto &id : body) {
        const Json *tag = call.state.find("tags", jsonString(id));
        if (tag && member(*tag, "organisation_id") == member(org, "id")) {
            forgetTag(call.state, jsonString(id));
            ++deleted;
        }
    }
    return Reply::json({{"deleted", deleted}});
}

Reply readings(Call &call)
{
    const Json &tag = anyTag(call);
    const Json &series = call.state.readings(jsonString(tag["id"]));
    Json newest = Json::array();
    for (auto it = series.rbegin(); it != series.rend(); ++it)
        newest.push_back(*it);
    return Reply::json(pageOf(newest, queryInt(call, QStringLiteral("skip"), 0),
                              queryInt(call, QStringLiteral("limit"), 100)));
}

Reply alerts(Call &call)
{
    const Json &tag = anyTag(call);
    Json out = Json::array();
    for (const auto &alert : call.state.collection("alerts")) {
        if (member(alert, "tag_id") == tag["id"])
            out.push_back(publicView(alert));
    }
    return Reply::json(listReply(newestFirst(std::move(out), "triggered_at")));
}

Reply acknowledge(Call &call)
{
    const Json &tag = anyTag(call);
    requireWriter(call, member(tag, "organisation_id"));
    int acknowledged = 0;
    for (auto &alert : call.state.collection("alerts")) {
        if (member(alert, "tag_id") == tag["id"] && member(alert, "acknowledged_at").is_null()) {
            alert["acknowledged_at"] = SampleState::isoTime(call.state.now()).toStdString();
            ++acknowledged;
        }
    }
    return Reply::json({{"acknowledged", acknowledged}});
}

Reply tagEvents(Call &call)
{
    const Json &tag = scopedTag(call);
    Json out = Json::array();
    for (const auto &event : call.state.collection("events")) {
        if (member(event, "tag_id") == tag["id"])
            out.push_back(event);
    }
    return Reply::json(pageOf(newestFirst(std::move(out), "timestamp"), queryInt(call, QStringLiteral("skip"), 0),
                              queryInt(call, QStringLiteral("limit"), 50)));
}

Reply events(Call &call)
{
    organisationOf(call, call.params.value(0));
    const QString search = call.queryValue(QStringLiteral("search")).value_or(QString()).trimmed();
    Json out = Json::array();
    for (const auto &event : ofOrganisation(call.state, "events", call.params.value(0))) {
        const bool hit = search.isEmpty()
                         || jsonString(member(event, "tag_name")).contains(search, Qt::CaseInsensitive)
                         || jsonString(member(event, "epcid")).contains(search, Qt::CaseInsensitive)
                         || jsonString(member(event, "event")).contains(search, Qt::CaseInsensitive);
        if (hit)
            out.push_back(event);
    }
    return Reply::json(pageOf(newestFirst(std::move(out), "timestamp"), queryInt(call, QStringLiteral("skip"), 0),
                              queryInt(call, QStringLiteral("limit"), 50)));
}

Reply recentActivity(Call &call)
{
    organisationOf(call, call.params.value(0));
    const qint64 minutes = queryInt(call, QStringLiteral("minutes"), 60);
    const qint64 limit = queryInt(call, QStringLiteral("limit"), 10);
    const std::string since = SampleState::isoTime(call.state.now().addSecs(-minutes * 60)).toStdString();
    Json rows = Json::array();
    for (const auto &tag : ofOrganisation(call.state, "tags", call.params.value(0))) {
        const Json &series = call.state.readings(jsonString(tag["id"]));
        for (auto it = series.rbegin(); it != series.rend() && (*it)["timestamp"].get<std::string>() >= since; ++it) {
            rows.push_back({{"tag_id", tag["id"]}, {"tag_name", tag["name"]}, {"epcid", tag["epcid"]},
                            {"timestamp", (*it)["timestamp"]}, {"value", (*it)["value"]}});
        }
    }
    rows = newestFirst(std::move(rows), "timestamp");
    if (qint64(rows.size()) > limit)
        rows.erase(rows.begin() + limit, rows.end());
    return Reply::json(listReply(std::move(rows)));
}

Reply passportBinding(Call &call)
{
    Json &tag = scopedTag(call);
    requireWriter(call, member(tag, "organisation_id"));
    const Json fields = readFields(call, {{"template_id", Kind::Text}, {"locked", Kind::Flag, true}}, true);
    if (fields["template_id"].is_string()) {
        const Json *tpl = call.state.find("passport_templates", jsonString(fields["template_id"]));
        if (!tpl || member(*tpl, "organisation_id") != member(tag, "organisation_id"))
            fail(404, QStringLiteral("Passport template not found"));
    }
    tag["passport_template_id"] = fields["template_id"];
    tag["passport_locked"] = fields["locked"];
    return Reply::json({{"tag_id", tag["id"]}, {"template_id", fields["template_id"]}, {"locked", fields["locked"]}});
}

} // namespace

void addTagRoutes(RouteTable &routes)
{
    // The fixed names go before "{id}": the first route that fits wins.
    routes.get(QStringLiteral("/organizations/{org}/tags/paginated"), page);
    routes.get(QStringLiteral("/organizations/{org}/tags/map"), map);
    routes.get(QStringLiteral("/organizations/{org}/tags/recent-activity"), recentActivity);
    routes.get(QStringLiteral("/organizations/{org}/tags/events/paginated"), events);
    routes.post(QStringLiteral("/organizations/{org}/tags/bulk-delete"), bulkDelete);
    routes.post(QStringLiteral("/organizations/{org}/tags/"), create);
    routes.get(QStringLiteral("/organizations/{org}/tags/{id}"), one);
    routes.put(QStringLiteral("/organizations/{org}/tags/{id}"), update);
    routes.del(QStringLiteral("/organizations/{org}/tags/{id}"), remove);
    routes.get(QStringLiteral("/organizations/{org}/tags/{id}/events"), tagEvents);
    routes.post(QStringLiteral("/organizations/{org}/tags/{id}/passport-binding"), passportBinding);
    routes.get(QStringLiteral("/tags/{id}/readings"), readings);
    routes.get(QStringLiteral("/tags/{id}/alerts"), alerts);
    routes.post(QStringLiteral("/tags/{id}/alerts/acknowledge"), acknowledge);
}

} // namespace ruvo::sample
