// Sensor tags of an organisation: pages, single tags, map positions, create,
// update, delete and bulk delete, readings, alerts and their
// acknowledgement, events, and the dashboard's recent detections.

#include "sample_server.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace ruvo::sample {

namespace {

// Create and update both take their accepted fields from this list, so a field added here can be
// set through either, and it also joins the empty record that create starts from. The list is
// built on the first call and shared afterwards, so a caller that needs different flags has to
// change a copy.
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
    // A tag of another organisation gets the same 404 as an unknown id, so the answer does not
    // reveal that the id exists elsewhere. On success the caller holds the stored record itself,
    // so changes made through the reference need no separate save.
    if (!tag || member(*tag, "organisation_id") != call.params.value(0).toStdString())
        fail(404, QStringLiteral("Tag not found"));
    return *tag;
}

// A tag by id alone ("/tags/{id}/..."), when the user may see its organisation.
Json &anyTag(Call &call)
{
    Json *tag = call.state.find("tags", call.params.value(0));
    // The path names no organisation here, so access is decided from the tag's own
    // organisation_id: an empty role there counts as no access and is answered like an unknown id.
    if (!tag || roleIn(call.state, call.user(), member(*tag, "organisation_id")).isEmpty())
        fail(404, QStringLiteral("Tag not found"));
    return *tag;
}

// Drops those of the ids that name tags of the organisation, with
// everything that hangs on them, in one pass over each collection (a bulk
// delete may name thousands). The number of tags dropped.
int forgetTags(SampleState &state, const Json &organisationId, const QSet<QString> &ids)
{
    // Ids are first checked against the organisation's own tags, and only the confirmed ones end
    // up here. The later passes go by this set alone, so an id belonging to someone else cannot
    // take its alerts or events away.
    QSet<QString> gone;
    for (const auto &tag : state.collection("tags")) {
        const QString id = jsonString(member(tag, "id"));
        if (member(tag, "organisation_id") == organisationId && ids.contains(id))
            gone.insert(id);
    }
    for (const char *name : {"tags", "alerts", "events"}) {
        // A tag is matched by its own id, while alerts and events point to their tag through
        // tag_id.
        const char *key = std::string_view(name) == "tags" ? "id" : "tag_id";
        Json &c = state.collection(name);
        // The survivors are moved forward in order and the tail is cut off once, so the cost does
        // not grow with the number of ids, as it would with one erase for each tag. Pointers and
        // references into the collection taken before this are no longer valid.
        c.erase(std::remove_if(c.begin(), c.end(), [&](const Json &r) { return gone.contains(jsonString(member(r, key))); }),
                c.end());
    }
    for (const QString &id : gone)
        state.forgetReadings(id);
    return int(gone.size());
}

// The records of a collection that belong to the organisation in the path,
// without copying them.
std::vector<const Json *> ofPathOrganisation(Call &call, std::string_view collection)
{
    const Json &org = organisationOf(call, call.params.value(0));
    // The pointers lead into the stored array, so they hold only until a record is inserted or
    // erased there. Callers finish with them before they change the collection.
    std::vector<const Json *> out;
    for (const auto &record : call.state.collection(collection)) {
        if (member(record, "organisation_id") == member(org, "id"))
            out.push_back(&record);
    }
    return out;
}

// The window [skip, skip + limit) as a list reply with the total.
Json pageOfRecords(const Call &call, const std::vector<const Json *> &records, qint64 fallbackLimit)
{
    const qint64 skip = queryInt(call, QStringLiteral("skip"), 0);
    const qint64 limit = queryInt(call, QStringLiteral("limit"), fallbackLimit);
    Json items = Json::array();
    // With 25 records, skip 20 and limit 10, i runs from 20 to 24 and five items are sent with a
    // total of 25. A skip at or past the end gives an empty list with the same total.
    for (qint64 i = skip; i < qint64(records.size()) && i - skip < limit; ++i)
        items.push_back(publicView(*records[size_t(i)]));
    return listReply(std::move(items), records.size());
}

// Newest first by a time member (ISO texts in UTC sort as times).
void newestFirst(std::vector<const Json *> &records, const char *key)
{
    // The comparison is on text, so it needs the times in one uniform format. Records with equal
    // times keep their stored order, which keeps the pages steady between requests.
    std::stable_sort(records.begin(), records.end(), [key](const Json *a, const Json *b) {
        return jsonString(member(*a, key)) > jsonString(member(*b, key));
    });
}

Reply page(Call &call)
{
    return Reply::json(pageOfRecords(call, ofPathOrganisation(call, "tags"), 100));
}

Reply one(Call &call)
{
    return Reply::json(publicView(scopedTag(call)));
}

Reply map(Call &call)
{
    const qint64 limit = queryInt(call, QStringLiteral("limit"), 1000);
    Json out = Json::array();
    for (const Json *tag : ofPathOrganisation(call, "tags")) {
        // The limit counts pins already made, not tags looked at, so tags without a position do
        // not use it up. With limit 2 and the first of three tags never located, the other two are
        // still sent.
        if (qint64(out.size()) >= limit)
            break;
        // Tags never located are left out; a position of 0, 0 is sent as the
        // server has it (a reader without a fix).
        if (member(*tag, "last_lat").is_null() || member(*tag, "last_lon").is_null())
            continue;
        Json pin = Json::object();
        for (const char *key : {"id", "name", "epcid", "state", "last_lat", "last_lon", "last_seen_at"})
            pin[key] = member(*tag, key);
        out.push_back(std::move(pin));
    }
    return Reply::json(listReply(std::move(out)));
}

Reply create(Call &call)
{
    const Json &org = organisationOf(call, call.params.value(0));
    requireWriter(call, member(org, "id"));
    // This is a copy of the shared list, so adding tag_template_id and resetting the required
    // flags for a new tag leaves what update accepts unchanged.
    std::vector<Field> fields = editableFields();
    fields.push_back({"tag_template_id", Kind::Text});
    for (auto &f : fields)
        f.required = f.key == "name" || f.key == "epcid";
    Json given = readFields(call, fields, false);
    // Checked after the body has been read, because a new tag cannot do without these two keys.
    // The first one absent ends the request, with an error entry shaped like those of BodyCheck.
    for (const char *key : {"name", "epcid"}) {
        if (!given.contains(key)) {
            throw HttpError{422, Json::array({{{"type", "missing"}, {"loc", Json::array({"body", key})},
                                               {"msg", "Field required"}, {"input", nullptr}}})};
        }
    }
    // An EPC must be unique within the organisation regardless of letter case: with "E28A" stored,
    // "e28a" is refused. Another organisation may hold the same EPC, since only the tags of the
    // one in the path are compared.
    for (const Json *tag : ofPathOrganisation(call, "tags")) {
        if (jsonString(member(*tag, "epcid")).compare(jsonString(given["epcid"]), Qt::CaseInsensitive) == 0)
            fail(400, QStringLiteral("A tag with this EPC already exists in the organisation"));
    }
    // The record is built in layers, each overwriting the one before: null for every editable
    // field, then the defaults of a new tag, then the template, then the body. The nulls make sure
    // that a field nobody gave is still present in the record.
    Json tag = Json::object();
    for (const Field &f : editableFields())
        tag[std::string(f.key)] = nullptr;
    tag.update({{"state", "NEW"}, {"enabled", true}, {"alert_active", false}, {"reading_count", 0},
                {"last_seen_at", nullptr}, {"last_seen_by_reader_name", nullptr},
                {"last_lat", nullptr}, {"last_lon", nullptr}});
    // A template gives its type, unit and thresholds.
    if (given.contains("tag_template_id") && given["tag_template_id"].is_string()) {
        // The template must belong to the same organisation as the new tag; one from elsewhere is
        // answered as not found. Nothing has been stored at this point, so a refusal leaves no
        // half-made tag behind.
        const Json *tpl = call.state.find("tag_templates", jsonString(given["tag_template_id"]));
        if (!tpl || member(*tpl, "organisation_id") != member(org, "id"))
            fail(404, QStringLiteral("Tag template not found"));
        for (const char *key : {"tag_type", "unit", "min_threshold", "max_threshold"})
            tag[key] = member(*tpl, key);
    }
    // The body comes after the template so that given values win: a template with unit "C" and a
    // body with unit "F" make a tag with "F", while a unit left out of the body stays "C".
    tag.update(given);
    // Set after the body's values, so the tag belongs to the organisation in the path whatever the
    // body holds.
    tag["organisation_id"] = member(org, "id");
    return Reply::json(publicView(call.state.insert("tags", std::move(tag))));
}

Reply update(Call &call)
{
    Json &tag = scopedTag(call);
    requireWriter(call, member(tag, "organisation_id"));
    // Changes the stored record in place. The body is read completely before the update starts, so
    // a body that is refused with an exception leaves the tag as it was.
    tag.update(readFields(call, editableFields(), false));
    // The flag is derived from the state after the merge, so the two agree even when the body does
    // not mention the state: a tag moved from "ALERT" to another state loses its flag here.
    tag["alert_active"] = member(tag, "state") == "ALERT";
    tag["updated_at"] = SampleState::isoTime(call.state.now()).toStdString();
    return Reply::json(publicView(tag));
}

Reply remove(Call &call)
{
    // A copy, not a reference: forgetTags erases the tag this value comes from and still compares
    // against it while doing so.
    const Json organisationId = member(scopedTag(call), "organisation_id");
    requireWriter(call, organisationId);
    forgetTags(call.state, organisationId, {call.params.value(1)});
    return Reply::message(QStringLiteral("Tag deleted successfully"));
}

Reply bulkDelete(Call &call)
{
    const Json &org = organisationOf(call, call.params.value(0));
    requireWriter(call, member(org, "id"));
    // Parsing with exceptions switched off yields a discarded value for malformed text. That is
    // not an array, so the check below answers it with 422 like any other wrong shape.
    const Json body = Json::parse(call.body.constData(), call.body.constData() + call.body.size(), nullptr, false);
    // An empty list passes, since all_of is true for no elements, and the answer is then a count
    // of 0.
    if (!body.is_array() || !std::all_of(body.begin(), body.end(), [](const Json &e) { return e.is_string(); })) {
        throw HttpError{422, Json::array({{{"type", "list_type"}, {"loc", Json::array({"body"})},
                                           {"msg", "Input should be a valid list of texts"},
                                           {"input", body.is_discarded() ? Json() : body}}})};
    }
    // Ids of other organisations' tags, or of none, are passed over.
    QSet<QString> ids;
    // The set folds repeated ids together, so the count is of tags and not of list entries: ["a",
    // "a", "x"] with only "a" in this organisation gives 1.
    for (const auto &id : body)
        ids.insert(jsonString(id));
    return Reply::json({{"deleted", forgetTags(call.state, member(org, "id"), ids)}});
}

Reply readings(Call &call)
{
    const Json &tag = anyTag(call);
    const QList<Reading> &series = call.state.readings(jsonString(tag["id"]));
    const qint64 skip = queryInt(call, QStringLiteral("skip"), 0);
    const qint64 limit = queryInt(call, QStringLiteral("limit"), 100);
    const qint64 n = series.size();
    Json out = Json::array();
    for (qint64 k = skip; k < n && k - skip < limit; ++k) { // newest first
        // The series is stored oldest first and read from its end. With 5 readings, skip 1 and
        // limit 2, k takes 1 and 2, which picks indexes 3 and 2, the second and third newest.
        const Reading &r = series[n - 1 - k];
        out.push_back({{"value", r.value},
                       {"timestamp", SampleState::isoTime(QDateTime::fromMSecsSinceEpoch(r.msecs, Qt::UTC)).toStdString()}});
    }
    return Reply::json(listReply(std::move(out), size_t(n)));
}

Reply alerts(Call &call)
{
    const Json &tag = anyTag(call);
    std::vector<const Json *> found;
    for (const auto &alert : call.state.collection("alerts")) {
        if (member(alert, "tag_id") == tag["id"])
            found.push_back(&alert);
    }
    newestFirst(found, "triggered_at");
    Json out = Json::array();
    for (const Json *alert : found)
        out.push_back(publicView(*alert));
    return Reply::json(listReply(std::move(out)));
}

Reply acknowledge(Call &call)
{
    const Json &tag = anyTag(call);
    requireWriter(call, member(tag, "organisation_id"));
    int acknowledged = 0;
    for (auto &alert : call.state.collection("alerts")) {
        // Alerts acknowledged earlier are left alone, so they keep their first time, and repeating
        // the request gives a count of 0.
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
    std::vector<const Json *> found;
    for (const auto &event : call.state.collection("events")) {
        if (member(event, "tag_id") == tag["id"])
            found.push_back(&event);
    }
    newestFirst(found, "timestamp");
    // Sorting has to come before paging, otherwise the window would be cut from the stored order
    // and later pages could hold newer events than the first.
    return Reply::json(pageOfRecords(call, found, 50));
}

Reply events(Call &call)
{
    // A search that is absent or only blanks becomes empty and lets every event through. Otherwise
    // one match in the tag name, the EPC or the event text is enough, in any letter case.
    const QString search = call.queryValue(QStringLiteral("search")).value_or(QString()).trimmed();
    std::vector<const Json *> found;
    for (const Json *event : ofPathOrganisation(call, "events")) {
        const bool hit = search.isEmpty()
                         || jsonString(member(*event, "tag_name")).contains(search, Qt::CaseInsensitive)
                         || jsonString(member(*event, "epcid")).contains(search, Qt::CaseInsensitive)
                         || jsonString(member(*event, "event")).contains(search, Qt::CaseInsensitive);
        if (hit)
            found.push_back(event);
    }
    newestFirst(found, "timestamp");
    return Reply::json(pageOfRecords(call, found, 50));
}

// The newest readings of the last minutes across the organisation's tags.
Reply recentActivity(Call &call)
{
    const qint64 minutes = queryInt(call, QStringLiteral("minutes"), 60);
    const qint64 limit = queryInt(call, QStringLiteral("limit"), 10);
    // The limit is kept both as a time and as text: last_seen_at is stored as ISO text, while
    // readings carry milliseconds. At 12:00 with minutes 60, both stand for 11:00.
    const QDateTime since = call.state.now().addSecs(-minutes * 60);
    const std::string sinceText = SampleState::isoTime(since).toStdString();
    struct Row {
        const Json *tag;
        Reading reading;
    };
    std::vector<Row> rows;
    for (const Json *tag : ofPathOrganisation(call, "tags")) {
        // A tag's readings end when it was last seen.
        if (jsonString(member(*tag, "last_seen_at")).toStdString() < sinceText)
            continue;
        const QList<Reading> &series = call.state.readings(jsonString(member(*tag, "id")));
        // Walks back from the newest reading and stops at the first one that is too old, which is
        // right only while a series is in ascending order of time.
        for (auto it = series.rbegin(); it != series.rend() && it->msecs >= since.toMSecsSinceEpoch(); ++it)
            rows.push_back({tag, *it});
    }
    // The rows arrive grouped by tag, so they must be merged by time before the limit is applied;
    // cutting earlier would favour the tags stored first.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.reading.msecs > b.reading.msecs; });
    Json out = Json::array();
    for (const Row &row : rows) {
        if (qint64(out.size()) >= limit)
            break;
        out.push_back({{"tag_id", member(*row.tag, "id")},
                       {"tag_name", member(*row.tag, "name")},
                       {"epcid", member(*row.tag, "epcid")},
                       {"timestamp", SampleState::isoTime(QDateTime::fromMSecsSinceEpoch(row.reading.msecs, Qt::UTC)).toStdString()},
                       {"value", row.reading.value}});
    }
    return Reply::json(listReply(std::move(out)));
}

Reply passportBinding(Call &call)
{
    Json &tag = scopedTag(call);
    requireWriter(call, member(tag, "organisation_id"));
    // The result is const, and the const operator[] of the JSON library does not add a missing
    // key, so the lines below need both keys to be present in what readFields returns.
    const Json fields = readFields(call, {{"template_id", Kind::Text}, {"locked", Kind::Flag, true}}, true);
    // Only a text is looked up, and the template has to belong to the tag's organisation. A null
    // skips the lookup and is stored as null, which leaves the tag without a template.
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

// Handlers read the path values by position, so the patterns and the lookups must agree: under
// "/organizations/{org}/tags/{id}" the tag id is value 1, as scopedTag expects, and under
// "/tags/{id}" it is value 0, as anyTag expects.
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
