/*
 * Turns the server's JSON objects into typed records. Each fromJson looks members up by key and
 * passes them to small reading helpers, and the helper chosen decides what a missing, null or
 * wrongly typed value becomes: a fallback, none, or a TypeError. A record is filled in a local and
 * returned whole, so a throw leaves nothing half read behind. Map tags take one step more:
 * fromJson splits the object into borrowed members and fromMembers builds the tag, so a caller
 * holding the members already can skip the object.
 */
#include "models/models.h"

#include "core/errors.h"
#include "core/clock.h"

#include <QHash>
#include <charconv>
#include <cmath>

namespace ruvo {

namespace {

// The reading rules, each over a member of an object (missing = null).
QString text(const Json &o, std::string_view key)
{
    // A missing or null member comes out as the word "null", not as an empty text; the overload
    // with a fallback avoids that.
    return read::textForm(member(o, key));
}

// The fallback stands in for missing and null only. An empty text from the server stays empty, so
// a tag named "" does not become "Tag".
QString text(const Json &o, std::string_view key, const QString &fallback)
{
    const Json &v = member(o, key);
    return v.is_null() ? fallback : read::textForm(v);
}

// Takes a value of any kind, so an id sent as 42 reads "42", where optionalText would throw.
OptText textOrNone(const Json &o, std::string_view key)
{
    const Json &v = member(o, key);
    return v.is_null() ? OptText() : OptText(read::textForm(v));
}

// Marked noreturn because the optionalText over a MemberValue ends in this call, with no return
// after it.
[[noreturn]] void wrongKind(std::string_view key, const char *expected)
{
    // The key is a view with no terminating zero, so its length goes along. Both texts are put in
    // by one arg call, so a "%2" inside the key would not be replaced in turn.
    throw TypeError(QStringLiteral("The server sent \"%1\" as something other than %2")
                        .arg(QString::fromUtf8(key.data(), qsizetype(key.size())),
                             QLatin1String(expected)));
}

// Strict about the kind: a number or a flag here throws and fails the whole record. An empty text
// is kept as a present value.
OptText optionalText(const Json &o, std::string_view key)
{
    const Json &v = member(o, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        wrongKind(key, "a text");
    return jsonString(v);
}

// Only a JSON true counts; 1, "true", null and a missing member all read false, without a throw.
bool trueOnly(const Json &o, std::string_view key)
{
    const Json &v = member(o, key);
    return v.is_boolean() && v.get<bool>();
}

// The mirror of trueOnly: only a JSON false reads false, so a record that leaves the flag out
// counts as enabled or active.
bool falseOnly(const Json &o, std::string_view key)
{
    const Json &v = member(o, key);
    return !(v.is_boolean() && !v.get<bool>());
}

// Keeps three answers apart, true, false and not given, and throws for any other kind instead of
// settling on one.
OptBool optionalFlag(const Json &o, std::string_view key)
{
    const Json &v = member(o, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_boolean())
        wrongKind(key, "true or false");
    return v.get<bool>();
}

// A value that can't be read as a number gives none and doesn't throw, unlike the strict helpers
// above.
OptDouble dbl(const Json &o, std::string_view key)
{
    return _toDouble(member(o, key));
}

OptInt integer(const Json &o, std::string_view key)
{
    return _toInt(member(o, key));
}

OptDate date(const Json &o, std::string_view key)
{
    return _toDate(member(o, key));
}

// The first member of the keys whose value is not null (null when none is).
const Json &firstNonNull(const Json &o, std::initializer_list<std::string_view> keys)
{
    // The order of the keys is their priority. Zero, false and an empty text are not null, so they
    // end the search.
    for (auto key : keys) {
        const Json &v = member(o, key);
        if (!v.is_null())
            return v;
    }
    // Static because a reference to it is returned; a plain local would be gone by the time the
    // caller reads it.
    static const Json null;
    return null;
}

// Shared by the two party types, which must both have these field names; a field added for one has
// to exist in the other.
template <typename P> P readParty(const Json &j)
{
    P p;
    p.id = text(j, "id");
    p.name = text(j, "name", QString());
    p.address = optionalText(j, "address");
    p.email = optionalText(j, "email");
    p.phone = optionalText(j, "phone");
    p.website = optionalText(j, "website");
    p.isDefault = trueOnly(j, "is_default");
    return p;
}

} // namespace

Tag Tag::fromJson(const Json &j)
{
    Tag t;
    t.id = text(j, "id");
    t.name = text(j, "name", QStringLiteral("Tag"));
    t.epcid = text(j, "epcid", QString());
    t.tagType = optionalText(j, "tag_type");
    t.state = optionalText(j, "state");
    t.unit = optionalText(j, "unit");
    t.batteryStatus = integer(j, "battery_status");
    // The limits stay optional, so a tag without a limit is told apart from one whose limit is 0.
    t.minThreshold = dbl(j, "min_threshold");
    t.maxThreshold = dbl(j, "max_threshold");
    t.alertActive = trueOnly(j, "alert_active");
    t.readingCount = integer(j, "reading_count").value_or(0);
    t.lastSeenAt = date(j, "last_seen_at");
    t.lastSeenByReaderName = optionalText(j, "last_seen_by_reader_name");
    t.chipType = optionalText(j, "chip_type");
    t.sku = optionalText(j, "sku");
    t.category = optionalText(j, "category");
    t.enabled = falseOnly(j, "enabled");
    t.description = optionalText(j, "description");
    t.serialNumber = optionalText(j, "serial_number");
    t.locationBuilding = optionalText(j, "location_building");
    t.locationFloor = optionalText(j, "location_floor");
    t.locationZone = optionalText(j, "location_zone");
    t.locationRoom = optionalText(j, "location_room");
    t.assignedTo = optionalText(j, "assigned_to");
    t.acquisitionDate = date(j, "acquisition_date");
    t.assetValue = dbl(j, "asset_value");
    t.assetStatus = optionalText(j, "asset_status");
    t.notes = optionalText(j, "notes");
    return t;
}

TagReading TagReading::fromJson(const Json &j)
{
    TagReading r;
    r.value = dbl(j, "value").value_or(0.0);
    const OptDate ts = date(j, "timestamp");
    // A reading without a usable time is taken as made at this moment, since its timestamp can't
    // be left empty.
    r.timestamp = ts ? *ts : clock::now();
    return r;
}

TagAlert TagAlert::fromJson(const Json &j)
{
    TagAlert a;
    a.id = text(j, "id");
    a.alertType = optionalText(j, "alert_type");
    // Dates of an alert stay none when absent, so an alert not yet resolved is not given a made-up
    // time.
    a.triggeredAt = date(j, "triggered_at");
    a.resolvedAt = date(j, "resolved_at");
    a.acknowledgedAt = date(j, "acknowledged_at");
    a.triggerValue = dbl(j, "trigger_value");
    a.thresholdValue = dbl(j, "threshold_value");
    a.severity = optionalText(j, "severity");
    return a;
}

TagEvent TagEvent::fromJson(const Json &j)
{
    TagEvent e;
    e.tagId = text(j, "tag_id");
    e.event = text(j, "event", QString());
    // A missing coordinate reads 0.0 here and the event is kept, whereas MapTag refuses a tag that
    // lacks one.
    e.lat = dbl(j, "lat").value_or(0.0);
    e.lon = dbl(j, "lon").value_or(0.0);
    const OptDate ts = date(j, "timestamp");
    e.timestamp = ts ? *ts : clock::now();
    const Json &data = member(j, "data");
    // Data of any other kind is passed over without an error, and e.data keeps its initial value.
    if (data.is_object())
        e.data = data;
    return e;
}

namespace {

// Splits a member into one of two forms: a text as a view, anything else as a pointer to the
// value. Both borrow from the object, which must outlive the result.
MemberValue memberValue(const Json &o, std::string_view key)
{
    const Json &v = member(o, key);
    if (v.is_string()) {
        const auto &s = v.get_ref<const std::string &>();
        return {nullptr, std::string_view(s)};
    }
    return {&v, std::nullopt};
}

// A text is not null even when empty; a null pointer counts the same as a JSON null.
bool isNull(const MemberValue &m) { return !m.text && (!m.value || m.value->is_null()); }

QString textOf(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const Json &valueOf(const MemberValue &m)
{
    static const Json null;
    return m.value ? *m.value : null;
}

// The reading rules above, over a member handed over either way.
OptDouble dbl(const MemberValue &m)
{
    // The temporary QString lives until the end of the full expression, so the view parseDouble
    // takes of it stays valid. A text "45.5" gives 45.5.
    return m.text ? read::parseDouble(textOf(*m.text)) : _toDouble(valueOf(m));
}

QString text(const MemberValue &m, const QString &fallback)
{
    if (m.text)
        return textOf(*m.text);
    return isNull(m) ? fallback : read::textForm(valueOf(m));
}

OptText optionalText(const MemberValue &m, std::string_view key)
{
    if (m.text)
        return textOf(*m.text);
    if (isNull(m))
        return std::nullopt;
    // What gets here is neither null nor handed over as text. A string left in `value` would throw
    // too, so callers of fromMembers must pass strings through `text`.
    wrongKind(key, "a text");
}

OptDate date(const MemberValue &m)
{
    return m.text ? read::parseIsoDate(textOf(*m.text)) : _toDate(valueOf(m));
}

} // namespace

std::optional<MapTag> MapTag::fromJson(const Json &j)
{
    // The values are matched to the fields of Members by position, so this order must follow their
    // declaration.
    return fromMembers({memberValue(j, "id"), memberValue(j, "name"), memberValue(j, "epcid"),
                        memberValue(j, "state"), memberValue(j, "last_lat"), memberValue(j, "last_lon"),
                        memberValue(j, "last_seen_at")});
}

std::optional<MapTag> MapTag::fromMembers(const Members &m)
{
    // The position is read before the rest, so a tag without one is dropped quietly even if its
    // state is of a wrong kind that would throw further down.
    const OptDouble lat = dbl(m.lastLat);
    const OptDouble lon = dbl(m.lastLon);
    // Only the pair of zeros is refused: latitude 0 with longitude 32.5 lies on the equator and
    // passes.
    if (!lat || !lon || (*lat == 0.0 && *lon == 0.0))
        return std::nullopt;
    // Off the globe is as unusable as no position (one such record would
    // zoom the map out to the whole world).
    if (std::abs(*lat) > 90 || std::abs(*lon) > 180)
        return std::nullopt;
    MapTag t;
    // The id's text form: a missing id reads as "null", as elsewhere.
    t.id = m.id.text ? textOf(*m.id.text) : read::textForm(valueOf(m.id));
    t.name = text(m.name, QStringLiteral("Tag"));
    t.epcid = text(m.epcid, QString());
    t.state = optionalText(m.state, "state");
    t.lat = *lat;
    t.lon = *lon;
    t.lastSeenAt = date(m.lastSeenAt);
    return t;
}

RecentActivity RecentActivity::fromJson(const Json &j)
{
    RecentActivity r;
    // With no tag_name or name, the epcid serves as the name as well: {"epcid": "E2"} gives "E2"
    // in both fields.
    const Json &name = firstNonNull(j, {"tag_name", "name", "epcid"});
    r.name = name.is_null() ? QStringLiteral("Tag") : read::textForm(name);
    r.epcid = optionalText(j, "epcid");
    // The first value that isn't null is taken, not the first readable one: a malformed timestamp
    // is not replaced by a good last_seen_at.
    r.timestamp = _toDate(firstNonNull(j, {"timestamp", "last_seen_at", "time"}));
    // A value of 0 is a real value, so temperature is not looked at then.
    r.value = _toDouble(firstNonNull(j, {"value", "temperature"}));
    return r;
}

TagTemplate TagTemplate::fromJson(const Json &j)
{
    TagTemplate t;
    t.id = text(j, "id");
    t.name = text(j, "name", QStringLiteral("Template"));
    t.tagType = optionalText(j, "tag_type");
    t.minThreshold = dbl(j, "min_threshold");
    t.maxThreshold = dbl(j, "max_threshold");
    t.unit = optionalText(j, "unit");
    t.isDefault = trueOnly(j, "is_default");
    t.autoDiscoveryNamePrefix = optionalText(j, "auto_discovery_name_prefix");
    // An alert switch that is absent stays none, distinct from one turned off.
    t.alertOnHighTemperature = optionalFlag(j, "alert_on_high_temperature");
    t.alertOnLowTemperature = optionalFlag(j, "alert_on_low_temperature");
    t.alertOnLowBattery = optionalFlag(j, "alert_on_low_battery");
    t.alertOnTamper = optionalFlag(j, "alert_on_tamper");
    return t;
}

TagCategory TagCategory::fromJson(const Json &j)
{
    return {text(j, "id"), text(j, "name", QString()), trueOnly(j, "is_default")};
}

TagSku TagSku::fromJson(const Json &j)
{
    return {text(j, "id"), text(j, "value", QString()), optionalText(j, "label"),
            trueOnly(j, "is_default")};
}

Reader Reader::fromJson(const Json &j)
{
    Reader r;
    r.id = text(j, "id");
    r.name = text(j, "name", QStringLiteral("Reader"));
    r.deviceModel = text(j, "device_model", QString());
    r.desiredState = text(j, "desired_state", QString());
    r.observedState = text(j, "observed_state", QString());
    r.role = text(j, "role", QString());
    r.macAddress = optionalText(j, "mac_address");
    r.lat = dbl(j, "lat").value_or(0.0);
    r.lon = dbl(j, "lon").value_or(0.0);
    r.mqttLastSeen = date(j, "mqtt_last_seen");
    return r;
}

bool Reader::isOnline() const
{
    if (!mqttLastSeen)
        return false;
    // Positive when the reader was last seen in the past. After 299 seconds the division gives 4
    // and the reader is online; at 300 it gives 5 and it is offline.
    const qint64 seconds = mqttLastSeen->secsTo(clock::now());
    // Whole minutes, truncated toward zero: the future counts as online.
    return seconds / 60 < 5;
}

Organisation Organisation::fromJson(const Json &j)
{
    Organisation o;
    o.id = text(j, "id");
    o.name = text(j, "name");
    o.description = optionalText(j, "description");
    o.logoUrl = optionalText(j, "logo_url");
    o.dppHost = optionalText(j, "dpp_host");
    return o;
}

UserPublic UserPublic::fromJson(const Json &j)
{
    UserPublic u;
    u.id = text(j, "id");
    u.email = text(j, "email");
    u.fullName = optionalText(j, "full_name");
    u.isSuperuser = trueOnly(j, "is_superuser");
    u.isActive = falseOnly(j, "is_active");
    return u;
}

// A name of nothing but white space counts as missing and gives the email. Any other name is
// returned as stored, with the blanks around it kept.
QString UserPublic::displayName() const
{
    // Looked at in place, never trimmed into a copy: a row asks for it on
    // every paint, and a name may be a megabyte long.
    if (fullName && !QStringView(*fullName).trimmed().isEmpty())
        return *fullName;
    return email;
}

Manufacturer Manufacturer::fromJson(const Json &j)
{
    return readParty<Manufacturer>(j);
}

Representative Representative::fromJson(const Json &j)
{
    return readParty<Representative>(j);
}

DppRecord DppRecord::fromJson(const Json &j)
{
    DppRecord d;
    d.id = text(j, "id");
    d.gs1Sku = text(j, "gs1_sku", QString());
    d.productDescription = optionalText(j, "product_description");
    // Read by textOrNone, so these ids may arrive as numbers or texts, and a missing one stays
    // none instead of reading "null".
    d.productManufacturerId = textOrNone(j, "product_manufacturer_id");
    d.productRepresentativeId = textOrNone(j, "product_representative_id");
    d.co2eKg = dbl(j, "co2e_kg");
    d.co2eMethodology = optionalText(j, "co2e_methodology");
    d.repairabilityScore = integer(j, "repairability_score");
    d.repairabilityNotes = optionalText(j, "repairability_notes");
    return d;
}

PassportTemplate PassportTemplate::fromJson(const Json &j)
{
    PassportTemplate p;
    p.id = text(j, "id");
    p.name = text(j, "name", QString());
    p.logoUrl = optionalText(j, "logo_url");
    p.primaryColor = optionalText(j, "primary_color");
    p.accentColor = optionalText(j, "accent_color");
    p.fontFamily = optionalText(j, "font_family");
    p.isDefault = trueOnly(j, "is_default");
    p.autoBindTagType = optionalText(j, "auto_bind_tag_type");
    p.autoBindChipManufacturer = optionalText(j, "auto_bind_chip_manufacturer");
    return p;
}

DemoBanner DemoBanner::fromJson(const Json &j)
{
    DemoBanner b;
    b.enabled = trueOnly(j, "enabled");
    const Json &hours = member(j, "purge_interval_hours");
    if (!hours.is_null()) {
        // A text such as "24" throws here, before _toInt sees it. A missing or null interval
        // leaves the field at its initial value.
        if (!hours.is_number())
            wrongKind("purge_interval_hours", "a number");
        b.purgeIntervalHours = _toInt(hours);
    }
    return b;
}

} // namespace ruvo
