// RFID readers: pages of one organisation or of all visible ones, a single
// reader, create, update and delete, and the live commands (inventory,
// status, configuration, reboot) with the command log. A reader answers a
// command only while it is online (heard from within 5 minutes).

#include "sample_server.h"

#include <QRandomGenerator>

namespace ruvo::sample {

namespace {

// The comparison in isOnline is strict: a reader heard from 299 seconds ago is online, one heard
// from 300 seconds ago is not.
constexpr qint64 kOnlineSeconds = 5 * 60;
// With the clock at 12:00 an inventory counts tags last seen at 06:00 or later.
constexpr qint64 kInventoryWindowSeconds = 6 * 3600;

// The members that both create and update read from the body. The list is built once, on the first
// call, and is shared, so create adds organisation_id to a copy of its own.
const std::vector<Field> &readerFields()
{
    using K = Kind;
    static const std::vector<Field> fields = {
        {"name", K::Text, true}, {"device_model", K::Text}, {"role", K::Text}, {"desired_state", K::Text},
        {"mac_address", K::Text}, {"lat", K::Number},      {"lon", K::Number},
    };
    return fields;
}

// Finds a reader by id alone and returns a reference into the store, so changes that callers make
// through it are kept.
Json &readerById(Call &call, const QString &id)
{
    // Comes before the lookup, so that the reader is found in the refreshed store.
    call.state.refreshReaders();
    Json *reader = call.state.find("readers", id);
    // A reader in an organisation where the user has no role gets the same 404 as an unknown id,
    // so the answer does not tell the two apart.
    if (!reader || roleIn(call.state, call.user(), member(*reader, "organisation_id")).isEmpty())
        fail(404, QStringLiteral("Reader not found"));
    return *reader;
}

// A reader of the organisation in the path ({org}, {id}).
Json &scopedReader(Call &call)
{
    // Called for its check of the organisation in the path; the result is not needed.
    organisationOf(call, call.params.value(0));
    Json &reader = readerById(call, call.params.value(1));
    // A user may have a role in two organisations. A reader of the second one asked for under the
    // path of the first passes readerById, and is turned down here.
    if (member(reader, "organisation_id") != call.params.value(0).toStdString())
        fail(404, QStringLiteral("Reader not found"));
    return reader;
}

// A last-seen time that does not parse counts as offline. The age is measured against the state's
// own clock, as are the times written to the log.
bool isOnline(const SampleState &state, const Json &reader)
{
    const QDateTime seen = QDateTime::fromString(jsonString(member(reader, "mqtt_last_seen")), Qt::ISODate);
    return seen.isValid() && seen.secsTo(state.now()) < kOnlineSeconds;
}

// Logs the command; an offline reader does not answer (504).
void sendCommand(Call &call, const Json &reader, const char *type, const Json &result)
{
    // Worked out once, so that the logged status, the logged result and the 504 below agree.
    const bool online = isOnline(call.state, reader);
    // The record is written before the failure is raised, so unanswered commands show up in the
    // log as "timeout" with a null result.
    call.state.insert("reader_commands", {{"id", SampleState::newId().toStdString()},
                                          {"reader_id", reader["id"]},
                                          {"organisation_id", reader["organisation_id"]},
                                          {"reader_name", reader["name"]},
                                          {"command_type", type},
                                          {"status", online ? "completed" : "timeout"},
                                          {"requested_by", call.user()["email"]},
                                          {"created_at", SampleState::isoTime(call.state.now()).toStdString()},
                                          {"result", online ? result : Json()}});
    // Nothing after sendCommand runs in the caller when the reader is offline, so callers place
    // their changes to tags or to the reader after the call.
    if (!online)
        fail(504, QStringLiteral("The reader did not answer: it is offline"));
}

Reply page(Call &call)
{
    organisationOf(call, call.params.value(0));
    call.state.refreshReaders();
    return Reply::json(pageOf(ofOrganisation(call.state, "readers", call.params.value(0)),
                              queryInt(call, QStringLiteral("skip"), 0), queryInt(call, QStringLiteral("limit"), 100)));
}

Reply allReaders(Call &call)
{
    call.state.refreshReaders();
    Json visible = Json::array();
    for (const auto &reader : call.state.collection("readers")) {
        // Readers are filtered by role before paging, so skip and limit count only those the user
        // may see.
        if (!roleIn(call.state, call.user(), member(reader, "organisation_id")).isEmpty())
            visible.push_back(reader);
    }
    return Reply::json(pageOf(visible, queryInt(call, QStringLiteral("skip"), 0),
                              queryInt(call, QStringLiteral("limit"), 100)));
}

Reply one(Call &call)
{
    return Reply::json(publicView(scopedReader(call)));
}

Reply create(Call &call)
{
    // A copy, because the line below adds a member that update must not take: a reader's
    // organisation is set only when it is created.
    std::vector<Field> fields = readerFields();
    fields.push_back({"organisation_id", Kind::Text, true});
    // The body is read first because the organisation to check is named in it, not in the path.
    Json reader = readFields(call, fields, true);
    const Json &org = organisationOf(call, jsonString(reader["organisation_id"]));
    requireWriter(call, member(org, "id"));
    // Merged over the body's members, so a new reader starts in STANDBY and with no last-seen
    // time, which isOnline treats as offline.
    reader.update({{"observed_state", "STANDBY"}, {"mqtt_last_seen", nullptr}});
    return Reply::json(publicView(call.state.insert("readers", std::move(reader))));
}

Reply update(Call &call)
{
    Json &reader = readerById(call, call.params.value(0));
    requireWriter(call, member(reader, "organisation_id"));
    // The body is read in full before the merge, so a refused body changes nothing. Members it
    // leaves out keep their values.
    reader.update(readFields(call, readerFields(), false));
    reader["updated_at"] = SampleState::isoTime(call.state.now()).toStdString();
    return Reply::json(publicView(reader));
}

Reply remove(Call &call)
{
    const Json &reader = readerById(call, call.params.value(0));
    requireWriter(call, member(reader, "organisation_id"));
    // The role was checked through the reference above, which must not be used once the record is
    // gone; the id is therefore taken from the path again.
    call.state.remove("readers", call.params.value(0));
    return Reply::message(QStringLiteral("Reader deleted successfully"));
}

// What the reader sees: the organisation's tags it saw within the last
// hours. The round counts as a sighting of each.
Reply inventory(Call &call)
{
    const Json &reader = scopedReader(call);
    requireWriter(call, member(reader, "organisation_id"));
    const bool details = call.queryValue(QStringLiteral("details")) == QStringLiteral("true");
    // The limit is kept as text and compared as text with last_seen_at below. That gives time
    // order as long as both are written in the same ISO form.
    const std::string since = SampleState::isoTime(call.state.now().addSecs(-kInventoryWindowSeconds)).toStdString();
    // Pointers into the tags collection, so the last loop can change the stored tags. They hold
    // only while no tag is added or removed; sendCommand inserts into reader_commands, a different
    // collection.
    QList<Json *> inField;
    for (auto &tag : call.state.collection("tags")) {
        if (member(tag, "organisation_id") == reader["organisation_id"]
            && member(tag, "last_seen_by_reader_id") == reader["id"]
            && jsonString(member(tag, "last_seen_at")).toStdString() >= since) {
            inField.append(&tag);
        }
    }
    Json seen = Json::array();
    for (Json *tag : inField) {
        // The signal strength is drawn from -40 down to -69 and the antenna from 1 to 4, so
        // repeated rounds differ.
        Json row = {{"epc", (*tag)["epcid"]},
                    {"rssi", -40 - int(QRandomGenerator::global()->bounded(30))},
                    {"antenna", 1 + int(QRandomGenerator::global()->bounded(4))}};
        // The extra columns come from the store: the newest reading, or null for a tag that has
        // none, and the tag's own state and battery.
        if (details) {
            const QList<Reading> &series = call.state.readings(jsonString((*tag)["id"]));
            row["temperature"] = series.isEmpty() ? Json() : Json(series.last().value);
            row["state"] = (*tag)["state"];
            row["battery"] = (*tag)["battery_status"];
        }
        seen.push_back(std::move(row));
    }
    // Must come before the loop below: an offline reader ends the request here, and its tags keep
    // their old last-seen time.
    sendCommand(call, reader, "inventory", {{"tags_seen", seen.size()}});
    const std::string now = SampleState::isoTime(call.state.now()).toStdString();
    for (Json *tag : inField) {
        (*tag)["last_seen_at"] = now;
        (*tag)["last_seen_by_reader_name"] = reader["name"];
    }
    // Members of a braced list are evaluated from left to right, so count is taken before seen is
    // moved into tags. The duration is drawn from 1200 to 2999 ms.
    return Reply::json({{"reader_id", reader["id"]},
                        {"count", seen.size()},
                        {"duration_ms", 1200 + int(QRandomGenerator::global()->bounded(1800))},
                        {"tags", std::move(seen)}});
}

Reply status(Call &call)
{
    const Json &reader = scopedReader(call);
    // When the boot time is missing or does not parse, the uptime is null. A boot time later than
    // the state's clock gives 0, not a negative uptime.
    const QDateTime booted = QDateTime::fromString(jsonString(member(reader, "_booted_at")), Qt::ISODate);
    // The answer is built before the command is sent because sendCommand also stores it in the
    // log. The fixed "online" and "mqtt_connected" values reach the caller only when isOnline
    // agrees, since sendCommand fails otherwise.
    const Json result = {
        {"reader_id", reader["id"]},
        {"name", reader["name"]},
        {"device_model", reader["device_model"]},
        {"online", true},
        {"observed_state", reader["observed_state"]},
        {"desired_state", reader["desired_state"]},
        {"firmware_version", member(reader, "firmware_version")},
        {"uptime_seconds", booted.isValid() ? Json(std::max<qint64>(0, booted.secsTo(call.state.now()))) : Json()},
        {"last_boot_at", member(reader, "_booted_at")},
        {"cpu_temperature_c", 47.5},
        {"network", {{"ip_address", member(reader, "ip_address")}, {"mac_address", member(reader, "mac_address")},
                     {"link", "ethernet"}, {"mqtt_connected", true}}},
        {"antennas", Json::array({{{"port", 1}, {"connected", true}}, {{"port", 2}, {"connected", true}},
                                  {{"port", 3}, {"connected", false}}, {{"port", 4}, {"connected", false}}})},
        {"alarms", Json::array()},
    };
    sendCommand(call, reader, "status", result);
    return Reply::json(result);
}

Reply config(Call &call)
{
    const Json &reader = scopedReader(call);
    // Role, desired state and topic come from the stored reader; the power, session, antenna and
    // interval values are the same for each reader. Like status, this changes no reader and so
    // asks for no writer role.
    const Json result = {{"reader_id", reader["id"]},
                         {"role", reader["role"]},
                         {"desired_state", reader["desired_state"]},
                         {"tx_power_dbm", 30.0},
                         {"session", 1},
                         {"antennas", Json::array({{{"port", 1}, {"enabled", true}}, {{"port", 2}, {"enabled", true}},
                                                   {{"port", 3}, {"enabled", false}}, {{"port", 4}, {"enabled", false}}})},
                         {"report_interval_s", 60},
                         {"mqtt", {{"topic", "ruvo/readers/" + jsonString(reader["id"]).toStdString()}, {"qos", 1}}},
                         {"filters", Json::object()}};
    sendCommand(call, reader, "config", result);
    return Reply::json(result);
}

// The reader restarts and comes back in the state it is told to be in.
Reply reboot(Call &call)
{
    Json &reader = scopedReader(call);
    requireWriter(call, member(reader, "organisation_id"));
    // An offline reader ends the request here, so its boot time and observed state stay as they
    // were.
    sendCommand(call, reader, "reboot", {{"accepted", true}});
    reader["_booted_at"] = SampleState::isoTime(call.state.now()).toStdString();
    // The restart is finished at once: a reader seen as STANDBY with another desired state shows
    // that state from the next request on.
    reader["observed_state"] = reader["desired_state"];
    return Reply::json({{"status", "accepted"}, {"message", "Reboot requested"}});
}

Reply commands(Call &call)
{
    const Json &reader = scopedReader(call);
    Json out = Json::array();
    const Json &all = call.state.collection("reader_commands");
    for (auto it = all.rbegin(); it != all.rend(); ++it) { // newest last in the store
        if (member(*it, "reader_id") == reader["id"])
            out.push_back(*it);
    }
    // The sort is stable, so commands logged at the same time keep the reversed order from the
    // loop above. With A logged before B at one time, the page shows B, then A.
    std::stable_sort(out.begin(), out.end(), [](const Json &a, const Json &b) {
        return jsonString(member(a, "created_at")) > jsonString(member(b, "created_at"));
    });
    return Reply::json(pageOf(out, queryInt(call, QStringLiteral("skip"), 0), queryInt(call, QStringLiteral("limit"), 50)));
}

} // namespace

void addReaderRoutes(RouteTable &routes)
{
    // The word "paginated" would also fit {id} in the route below, which has the same shape; this
    // one is registered ahead of it.
    routes.get(QStringLiteral("/organizations/{org}/readers/paginated"), page);
    routes.get(QStringLiteral("/organizations/{org}/readers/{id}"), one);
    routes.post(QStringLiteral("/organizations/{org}/readers/{id}/inventory"), inventory);
    routes.get(QStringLiteral("/organizations/{org}/readers/{id}/status"), status);
    routes.get(QStringLiteral("/organizations/{org}/readers/{id}/config"), config);
    routes.post(QStringLiteral("/organizations/{org}/readers/{id}/reboot"), reboot);
    routes.get(QStringLiteral("/organizations/{org}/readers/{id}/commands"), commands);
    routes.get(QStringLiteral("/readers/paginated"), allReaders);
    routes.post(QStringLiteral("/readers/"), create);
    routes.put(QStringLiteral("/readers/{id}"), update);
    routes.del(QStringLiteral("/readers/{id}"), remove);
}

} // namespace ruvo::sample
