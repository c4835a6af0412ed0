/*
 * Makes random but repeatable sample records: tags with their alerts and events, and the series of
 * readings behind a tag. Everything draws from a Dice, whose state moves on with each draw, so the
 * results depend on the seed and on the order of the calls. generateTags checks the entry,
 * collects what the organisation already has, deals out places, then builds one tag at a time and
 * appends it to the data. It leaves a "_reading_profile" on sensor tags that have been seen.
 * readingPlan later turns that profile into numbers, and makeReadings turns the plan into values
 * with a Dice of its own.
 */
#include "generated.h"

#include "sample_state.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ruvo::sample {

// The state only moves by a fixed step and wraps at 64 bits; the mixing works on a copy. Changing
// the shifts or the factors changes every record made from a given seed.
quint64 Dice::next()
{
    quint64 z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Dice::uniform()
{
    // The top 53 bits fill a double's mantissa exactly, so the largest result is 1 - 2^-53 and 1.0
    // is never reached.
    return double(next() >> 11) * 0x1.0p-53;
}

int Dice::below(int n)
{
    // A range of zero or less returns 0 without drawing, so it leaves the sequence where it was.
    return n <= 0 ? 0 : int(next() % quint64(n));
}

// The Box-Muller transform, keeping just the cosine half. Each call uses two draws, and the first
// is taken in its own statement so that their order is fixed.
double Dice::normal()
{
    const double u = 1.0 - uniform(); // (0, 1]: the logarithm stays finite
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * uniform());
}

QString Dice::uuid()
{
    QByteArray bytes(16, Qt::Uninitialized);
    const quint64 a = next(), b = next();
    for (int i = 0; i < 8; ++i) {
        // Shifting takes the lowest byte first whatever the byte order of the machine, so the same
        // numbers spell the same UUID.
        bytes[i] = char(a >> (8 * i));
        bytes[8 + i] = char(b >> (8 * i));
    }
    bytes[6] = char((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = char((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

quint64 seedOf(std::string_view text)
{
    quint64 h = 14695981039346656037ull;
    // The bytes are read as unsigned: a signed char above 0x7F would be sign-extended and change
    // the hash between platforms.
    for (const unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

namespace {

// A member of a record being built; the generator's keys are all new.
void put(Json::object_t &r, const char *key, Json value)
{
    // emplace keeps the value already there when a key comes twice, so a second put of the same
    // key would have no effect.
    r.emplace(key, std::move(value));
}

// Any value that is not a number, such as null or a text, gives the fallback.
double number(const Json &value, double fallback)
{
    return value.is_number() ? value.get<double>() : fallback;
}

double rounded(double value, int digits)
{
    // With 2 digits, 21.456 becomes 2145.6, then 2146, then 21.46. Halves go away from zero.
    const double f = std::pow(10.0, digits);
    return std::round(value * f) / f;
}

std::string iso(const QDateTime &time)
{
    return SampleState::isoTime(time).toStdString();
}

// The list must not be empty: below(0) gives 0, and there would be no item 0. The result refers
// into the list, so it lives no longer than the list does.
template <typename T> const T &pickOf(Dice &dice, const std::vector<T> &items)
{
    return items[size_t(dice.below(int(items.size())))];
}

// The index of a weighted choice.
int weighted(Dice &dice, const std::vector<double> &weights)
{
    double sum = 0;
    for (const double w : weights)
        sum += w;
    // For weights 40, 10 and 8 the sum is 58; a draw of 0.75 gives 43.5, less 40 is 3.5, less 10
    // is -6.5, so index 1 is chosen.
    double at = dice.uniform() * sum;
    for (size_t i = 0; i < weights.size(); ++i) {
        at -= weights[i];
        if (at < 0)
            return int(i);
    }
    // Reached when rounding leaves a rest of zero or more, or when all the weights are 0: the last
    // index then stands in. An empty list would give -1.
    return int(weights.size()) - 1;
}

// Weights are relative and need not add up to 100: those of kSensorStates add up to 95, so LOGGING
// comes up in 40 of 95 draws.
struct Choice {
    const char *name;
    double weight;
};

// Takes one draw. The name returned is the pointer held in the choice, so it outlives a temporary
// list as long as it points to a string literal.
const char *choose(Dice &dice, const std::vector<Choice> &choices)
{
    std::vector<double> weights;
    for (const Choice &c : choices)
        weights.push_back(c.weight);
    return choices[size_t(weighted(dice, weights))].name;
}

// The ten lifecycle states; passive tags (no sensor) never log or alert.
const std::vector<Choice> kSensorStates = {
    {"LOGGING", 40}, {"FINISHED", 10}, {"ARMED", 8}, {"READY", 8}, {"SLEEP", 7},
    {"STANDBY", 6},  {"ALERT", 5},     {"BAP_MODE", 5}, {"NEW", 4}, {"INVALID", 2},
};
// Has neither LOGGING nor ALERT, so a tag whose template has no unit gets neither state.
const std::vector<Choice> kPassiveStates = {
    {"READY", 40}, {"STANDBY", 25}, {"NEW", 10}, {"SLEEP", 10}, {"FINISHED", 8}, {"INVALID", 4}, {"ARMED", 3},
};
const std::vector<Choice> kTypes = {
    {"TEMPERATURE", 30}, {"GENERIC", 26}, {"TEMPERATURE_DATALOGGER", 14},
    {"NFC", 12},         {"SENSOR_TAG", 10}, {"HUMIDITY", 8},
};

const std::vector<int> kIntervalsMin = {15, 20, 30, 45, 60};

// Tags in these states get an online reader and a recent last contact in generateTags; the others
// may get any reader that has a valid last contact.
bool isActive(const QString &state)
{
    return state == QLatin1String("LOGGING") || state == QLatin1String("ALERT") || state == QLatin1String("ARMED");
}

// Names are picked evenly, so repeating one is its weight: "detected" is three of the ten.
const std::vector<const char *> kEventNames = {
    "detected",      "detected", "detected",        "reading_uploaded", "state_changed",
    "moved",         "battery_low", "alert_triggered", "alert_resolved", "configured",
};

// The event log's subtitle is the first of "tag_name", "name" and "epcid"
// in the data that is not null, else the tag id: vary which is there.
Json eventData(Dice &dice, const Json &tag, const Json &reader)
{
    Json data = Json::object();
    // Of 20 styles, 0 to 8 give the tag name, 9 to 11 a null name beside "name", 12 to 14 the EPC;
    // 17 to 19 match no branch and carry the reader's members alone.
    const int style = dice.below(20);
    if (style < 9) {
        data["tag_name"] = tag["name"];
    } else if (style < 12) {
        data["tag_name"] = nullptr;
        data["name"] = tag["name"];
    } else if (style < 15) {
        data["epcid"] = tag["epcid"];
    } else if (style == 15) {
        data["tag_name"] = ""; // a value: the subtitle is empty
    } else if (style == 16) {
        // The whole data is null here, not an object with null members, so the reader is left out
        // as well.
        return nullptr;
    }
    data["reader_id"] = reader["id"];
    data["reader_name"] = reader["name"];
    data["rssi"] = -72 + dice.below(35);
    return data;
}

// Points into the readers of the data, so that array must not change while these are in use;
// generateTags appends to the tags, alerts and events alone.
struct SeenReader {
    const Json *record;
    qint64 agoSecs; // negative: a contact in the future
    bool online() const { return agoSecs < 5 * 60; }
};

// Where a generated tag is: at a site, on the road, in the dense cluster,
// nowhere known, or at exactly 0, 0.
enum class Place { Site, Transit, Cluster, Unplaced, Zero };

// The site is an index into the entry's "sites" and is read for Place::Site alone; the fixed
// places and transit leave it at -1.
struct Spot {
    Place place;
    int site = -1;
};

} // namespace

std::optional<ReadingPlan> readingPlan(const Json &tag)
{
    const Json &profile = member(tag, "_reading_profile");
    const QDateTime last = QDateTime::fromString(jsonString(member(tag, "last_seen_at")), Qt::ISODate);
    // The newest reading is placed at the last contact, so without a valid time there is nothing
    // to count back from.
    if (!profile.is_object() || !last.isValid())
        return std::nullopt;
    ReadingPlan p;
    p.endMsecs = last.toMSecsSinceEpoch();
    p.intervalMsecs = std::llround(number(member(profile, "interval_min"), 60) * 60000.0);
    const qint64 span = std::llround(number(member(profile, "days"), 3) * 86400000.0);
    // The interval is a divisor just below, so zero must be turned away here; a negative span
    // would give a negative number of steps.
    if (p.intervalMsecs <= 0 || span < 0)
        return std::nullopt;
    // Two days at 30 minutes are 172800000 / 1800000 = 96 steps, hence 97 readings. A remainder is
    // dropped at the old end, as times are counted back from the newest.
    p.steps = span / p.intervalMsecs;
    p.base = number(member(profile, "base"), 0);
    p.swing = number(member(profile, "swing"), 1);
    p.noise = std::max(number(member(profile, "noise"), 0.1), 0.01);
    p.excursions = int(number(member(profile, "excursions"), 0));
    p.excursionLength = std::max(1, int(number(member(profile, "excursion_length"), 3)));
    // Without a threshold of its own the tag gets one three swings from the base: base 20 and
    // swing 2 give 14 and 26.
    p.low = number(member(tag, "min_threshold"), p.base - 3 * p.swing);
    p.high = number(member(tag, "max_threshold"), p.base + 3 * p.swing);
    p.endsInAlert = member(tag, "alert_active") == true;
    const Json &gap = member(profile, "gap");
    if (gap.is_object()) {
        // "ago_h" says how long before the newest reading the silence ended, "hours" how long it
        // lasted. With the newest at 12:00, 6 and 4 give a silence from 02:00 up to, but not
        // including, 06:00. Without a gap both ends stay 0 and the range is empty.
        p.gapToMsecs = p.endMsecs - std::llround(number(member(gap, "ago_h"), 0) * 3600000.0);
        p.gapFromMsecs = p.gapToMsecs - std::llround(number(member(gap, "hours"), 0) * 3600000.0);
    }
    // Seeding from the tag's id makes its noise and runs independent of how many other tags there
    // are and of the order in which they are asked for.
    p.seed = seedOf(jsonString(member(tag, "id")).toStdString());
    for (qint64 i = 0; i <= p.steps; ++i) {
        const qint64 at = p.endMsecs - (p.steps - i) * p.intervalMsecs;
        // Must use the same times and the same half-open range as makeReadings, or the count would
        // differ from the length of its list.
        p.count += (at >= p.gapFromMsecs && at < p.gapToMsecs) ? 0 : 1;
    }
    return p;
}

// Works in three passes: the wave with noise, then the runs that overwrite parts of it, then the
// list without the silence. Values inside the silence are made too, so adding or moving a gap does
// not shift the noise of the other readings.
QList<Reading> makeReadings(const ReadingPlan &plan)
{
    Dice dice(plan.seed);
    const qsizetype n = qsizetype(plan.steps) + 1;
    std::vector<double> values(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 at = plan.endMsecs - (plan.steps - i) * plan.intervalMsecs;
        const double hour = double((at / 1000) % 86400) / 3600.0; // UTC
        // The sine is 0 at 09:00 UTC, highest at 15:00 and lowest at 03:00: base 20 and swing 2
        // give about 22 and 18 before the noise.
        values[size_t(i)] = plan.base + plan.swing * std::sin((hour - 9.0) / 24.0 * 2 * std::numbers::pi)
                            + plan.noise * dice.normal();
    }
    // Runs past a threshold; the newest reading is one when the tag is in
    // alert now.
    for (int e = 0; e < plan.excursions; ++e) {
        const bool now = e == 0 && plan.endsInAlert;
        // The index is where the run ends; it reaches back over the run's length. A length of 3
        // ending at index 96 covers 94 to 96, and a run near the start is cut off at 0.
        const qsizetype at = now ? n - 1 : dice.below(int(n));
        // Two in three of the other runs go past the high threshold. Each value lies 0.4 to 1.8
        // beyond its threshold.
        const bool high = now || dice.below(3) != 0;
        for (qsizetype k = std::max<qsizetype>(0, at - plan.excursionLength + 1); k <= at; ++k)
            values[size_t(k)] = high ? plan.high + 0.4 + dice.below(15) / 10.0 : plan.low - 0.4 - dice.below(15) / 10.0;
    }
    QList<Reading> out;
    out.reserve(qsizetype(plan.count));
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 at = plan.endMsecs - (plan.steps - i) * plan.intervalMsecs;
        if (at >= plan.gapFromMsecs && at < plan.gapToMsecs)
            continue;
        out.append({at, rounded(values[size_t(i)], 2)});
    }
    return out;
}

// One Dice serves the whole run, so adding, removing or moving a draw changes all the values drawn
// after it. The pointers gathered at the top refer into the data's own arrays, so those arrays
// must stay as they are during the loop.
void generateTags(Json &data, const Json &entry, const QDateTime &now)
{
    // Returns the exception rather than throwing it, so that the throw stays visible at each place
    // that uses it.
    const auto fault = [](const std::string &what) { return std::runtime_error("generated_tags: " + what); };
    const Json &orgId = member(entry, "organisation_id");
    if (!orgId.is_string())
        throw fault("\"organisation_id\" must be a text");
    const auto ofOrg = [&](const char *collection) {
        std::vector<const Json *> out;
        for (const Json &record : data[collection]) {
            if (member(record, "organisation_id") == orgId)
                out.push_back(&record);
        }
        return out;
    };

    // What the organisation has: templates, catalog, readers, tags.
    const std::vector<const Json *> templates = ofOrg("tag_templates");
    QHash<QString, const Json *> templateOf;
    // The first template of each type (later ones of a type are extras).
    for (const Json *t : templates) {
        const QString type = jsonString(member(*t, "tag_type"));
        if (!templateOf.contains(type))
            templateOf.insert(type, t);
    }
    std::vector<Json> categories, skus;
    for (const Json *c : ofOrg("tag_categories"))
        categories.push_back(member(*c, "name"));
    for (const Json *s : ofOrg("tag_skus"))
        skus.push_back(member(*s, "value"));
    std::vector<SeenReader> readers;
    for (const Json *r : ofOrg("readers")) {
        const QDateTime seen = QDateTime::fromString(jsonString(member(*r, "mqtt_last_seen")), Qt::ISODate);
        if (seen.isValid())
            readers.push_back({r, seen.secsTo(now)});
    }
    std::vector<SeenReader> online;
    std::copy_if(readers.begin(), readers.end(), std::back_inserter(online), [](const SeenReader &r) { return r.online(); });
    // The online readers are a part of the readers, so this check ensures that both lists have
    // something for pickOf.
    if (templates.empty() || online.empty())
        throw fault("the organisation needs tag templates and an online reader");
    // Chips by tag type, as the fixture's own tags have them.
    QHash<QString, std::vector<Json>> chips;
    for (const Json &tag : data["tags"]) {
        // Repeats are kept, so a chip that is common among the existing tags of a type is also
        // picked more often for new ones.
        if (member(tag, "chip_type").is_string())
            chips[jsonString(member(tag, "tag_type"))].push_back(member(tag, "chip_type"));
    }
    const int total = int(number(member(entry, "total"), 0));
    // The total includes the tags the organisation already has: a total of 5000 with 12 present
    // makes 4988.
    const int count = total - int(ofOrg("tags").size());
    if (count <= 0)
        return;

    Dice dice(quint64(number(member(entry, "seed"), 1)));

    // Exact numbers in the cluster, unplaced and at 0, 0; the rest by the
    // sites' weights; then shuffled.
    const Json &sites = member(entry, "sites");
    const Json &transit = member(entry, "in_transit");
    const Json &cluster = member(entry, "cluster");
    std::vector<double> weights;
    for (const Json &site : sites)
        weights.push_back(number(member(site, "weight"), 1));
    // Transit comes after the sites, so its index equals the number of sites: with three sites, 0
    // to 2 are sites and 3 is transit.
    weights.push_back(number(member(transit, "weight"), 0));
    std::vector<Spot> spots;
    const auto fixed = [&](Place place, const Json &n) {
        // The cap at the tag count means that a small total is filled by the cluster first, then
        // the unplaced, then those at 0, 0.
        for (int i = 0; i < int(number(n, 0)) && int(spots.size()) < count; ++i)
            spots.push_back({place});
    };
    fixed(Place::Cluster, member(cluster, "count"));
    fixed(Place::Unplaced, member(entry, "unplaced"));
    fixed(Place::Zero, member(entry, "at_zero"));
    while (int(spots.size()) < count) {
        const int k = weighted(dice, weights);
        spots.push_back(k < int(sites.size()) ? Spot{Place::Site, k} : Spot{Place::Transit});
    }
    // A Fisher-Yates shuffle; without it the tags of the cluster would all have the lowest
    // numbers. The early return for a count of 0 matters here, because the unsigned size minus 1
    // would wrap round on an empty list.
    for (size_t i = spots.size() - 1; i > 0; --i)
        std::swap(spots[i], spots[size_t(dice.below(int(i + 1)))]);

    std::vector<Json> assignees;
    for (const Json &a : member(entry, "assignees"))
        assignees.push_back(a);
    const std::vector<const char *> zones = {"A", "B", "C", "D", "Dock"};
    const double eventsPerTag = number(member(entry, "events_per_tag"), 0);
    const double metresPerDegree = 111320.0;

    Json &tags = data["tags"];
    Json &alerts = data["alerts"];
    Json &events = data["events"];
    for (int i = 0; i < count; ++i) {
        // The type picks the template, whose thresholds and unit the tag takes.
        const QString type = QString::fromLatin1(choose(dice, kTypes));
        // A type without a template borrows the first template's unit, thresholds and name prefix,
        // while the tag keeps the type that was drawn.
        const Json *tpl = templateOf.value(type, templates.front());
        const bool sensor = member(*tpl, "unit").is_string();
        const QString state = QString::fromLatin1(choose(dice, sensor ? kSensorStates : kPassiveStates));

        // When it was last seen, and by which reader (one heard from then).
        std::optional<double> agoMin;
        const SeenReader *reader = nullptr;
        // Half of the NEW tags have never been seen. They keep an empty agoMin and a null reader,
        // and so get no position, reading profile, alerts or events.
        if (state != QLatin1String("NEW") || dice.chance(0.5)) {
            reader = isActive(state) ? &pickOf(dice, online) : &pickOf(dice, readers);
            const double u = dice.uniform();
            // Squaring leans active tags towards recent times: a draw of 0.5 gives 30.75 minutes,
            // within a range of 1 to 120. The others spread evenly by ratio from one hour to 30
            // days, so 0.5 gives about 27 hours.
            agoMin = isActive(state) ? 1 + 119 * u * u : 60 * std::pow(720.0, u); // up to 30 days
            // A reader cannot report a tag after its own last contact: one last heard 120 minutes
            // ago moves the tag to at least 121.
            agoMin = std::max(*agoMin, reader->agoSecs / 60.0 + 1);
        }
        const QDateTime lastSeen = agoMin ? now.addSecs(-qint64(*agoMin * 60)) : QDateTime();

        // Where.
        Spot spot = spots[size_t(i)];
        if (!agoMin)
            spot.place = Place::Unplaced; // never seen, never located
        Json lat = nullptr, lon = nullptr, building = nullptr, zone = Json(pickOf(dice, zones));
        const auto inDisc = [&](double clat, double clon, double radiusM, bool even) {
            // The square root spreads points evenly over the area of the disc; without it they
            // crowd towards the centre, as they do around a site.
            const double r = radiusM * (even ? std::sqrt(dice.uniform()) : dice.uniform());
            const double a = 2 * std::numbers::pi * dice.uniform();
            lat = rounded(clat + r * std::cos(a) / metresPerDegree, 6);
            // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is
            // half as long, so the same metres need twice the degrees.
            lon = rounded(clon + r * std::sin(a) / (metresPerDegree * std::cos(clat * std::numbers::pi / 180)), 6);
        };
        // Drawn for every tag when there are sites, whether or not its place uses it. The
        // reference keeps the temporary alive until the end of the loop body.
        const Json &anySite = sites.empty() ? Json() : sites[size_t(dice.below(int(sites.size())))];
        switch (spot.place) {
        case Place::Site: {
            const Json &site = sites[size_t(spot.site)];
            inDisc(number(member(site, "lat"), 0), number(member(site, "lon"), 0),
                   number(member(site, "radius_km"), 1) * 1000, false);
            building = member(site, "name");
            break;
        }
        case Place::Cluster:
            inDisc(number(member(cluster, "lat"), 0), number(member(cluster, "lon"), 0),
                   number(member(cluster, "radius_m"), 200), true);
            building = member(cluster, "name");
            break;
        case Place::Transit:
            lat = rounded(dice.uniform(number(member(transit, "south"), 0), number(member(transit, "north"), 0)), 6);
            lon = rounded(dice.uniform(number(member(transit, "west"), 0), number(member(transit, "east"), 0)), 6);
            zone = "In transit";
            break;
        // Zeros are numbers, so events may copy this position, whereas an unplaced tag has null
        // coordinates.
        case Place::Zero:
            lat = 0.0;
            lon = 0.0;
            building = member(anySite, "name");
            break;
        case Place::Unplaced:
            building = member(anySite, "name");
            break;
        }

        // Battery of sensor tags in millivolts, mostly healthy.
        Json battery = nullptr;
        // Healthy values run from 2850 to 3300 and weak ones from 2300 to 2790, so the weak ones
        // are exactly those below the 2800 limit of the alert further down.
        if (sensor && !dice.chance(0.03))
            battery = dice.chance(0.85) ? 2850 + 10 * dice.below(46) : 2300 + 10 * dice.below(50);
        const QString prefix = jsonString(member(*tpl, "auto_discovery_name_prefix"));
        const std::vector<Json> &chipsOfType = chips[type];
        const Json &lo = member(*tpl, "min_threshold");
        const Json &hi = member(*tpl, "max_threshold");
        // Member by member: an initializer list would copy every value, and
        // thousands of records are made at every start.
        Json::object_t t;
        t.reserve(40);
        const auto add = [&t](const char *key, Json value) { t.emplace(key, std::move(value)); };
        add("id", dice.uuid());
        add("organisation_id", orgId);
        add("name", prefix + QString::number(1001 + i));
        // The draw is padded to 16 hexadecimal digits, so with the 8 fixed ones each EPC has 24.
        add("epcid", QStringLiteral("E2801170%1").arg(dice.next(), 16, 16, QLatin1Char('0')).toUpper());
        add("tag_type", type);
        add("state", state);
        add("unit", member(*tpl, "unit"));
        add("battery_status", battery);
        add("min_threshold", lo);
        add("max_threshold", hi);
        add("alert_active", state == QLatin1String("ALERT"));
        add("reading_count", 0);
        add("last_seen_at", agoMin ? Json(iso(lastSeen)) : Json());
        add("last_seen_by_reader_name", reader ? member(*reader->record, "name") : Json());
        add("last_seen_by_reader_id", reader ? member(*reader->record, "id") : Json());
        add("chip_type", chipsOfType.empty() ? Json() : pickOf(dice, chipsOfType));
        add("sku", skus.empty() || dice.chance(0.34) ? Json() : pickOf(dice, skus));
        add("category", categories.empty() ? Json() : pickOf(dice, categories));
        add("enabled", !(state == QLatin1String("INVALID") && dice.chance(0.5)));
        add("description", dice.chance(0.4) ? Json(jsonString(member(*tpl, "name")) + QStringLiteral(" tag")) : Json());
        // Uses the part of the name prefix before the first hyphen, then a number that always has
        // six digits.
        add("serial_number", QStringLiteral("SN-%1-%2").arg(prefix.section(QLatin1Char('-'), 0, 0)).arg(100000 + dice.below(900000)));
        add("location_building", building);
        add("location_floor", spot.place == Place::Transit ? Json() : Json(QString::number(dice.below(4))));
        add("location_zone", zone);
        add("location_room", dice.chance(0.25) ? Json(QStringLiteral("R%1").arg(1 + dice.below(40))) : Json());
        add("assigned_to", assignees.empty() || dice.chance(0.5) ? Json() : pickOf(dice, assignees));
        // Days stop at 28 so that every month has them.
        add("acquisition_date", QStringLiteral("%1-%2-%3")
                                    .arg(2022 + dice.below(4))
                                    .arg(1 + dice.below(12), 2, 10, QLatin1Char('0'))
                                    .arg(1 + dice.below(28), 2, 10, QLatin1Char('0')));
        add("asset_value", dice.chance(0.9) ? Json(rounded(dice.uniform(12, 480), 2)) : Json());
        add("asset_status", choose(dice, {{"in_service", 80}, {"maintenance", 12}, {"retired", 8}}));
        add("notes", dice.chance(0.08) ? Json("Checked at the last audit.") : Json());
        add("last_lat", lat);
        add("last_lon", lon);
        add("passport_template_id", nullptr);
        add("passport_locked", false);
        // The members have been moved out of t, so add must not be used from here on; later
        // members go to the tag itself.
        Json tag(std::move(t));
        if (sensor && agoMin) {
            const double low = number(lo, 15), high = number(hi, 25), span = high - low;
            // Base and swing together stay within 0.45 of the span from the middle, so the plain
            // wave keeps inside the thresholds at 0.5. For 15 to 25 the base is 18.5 to 21.5 and
            // the swing 1 to 3. Length and gap are not set, so readingPlan gives runs of three and
            // no silence.
            tag["_reading_profile"] = {
                {"base", rounded((low + high) / 2 + dice.uniform(-0.15, 0.15) * span, 2)},
                {"swing", rounded(span * dice.uniform(0.1, 0.3), 2)},
                {"noise", rounded(span * 0.03, 2)},
                {"interval_min", pickOf(dice, kIntervalsMin)},
                {"days", 2},
                {"excursions", state == QLatin1String("ALERT") ? 3 : (dice.chance(0.2) ? 1 : 0)},
            };
        }

        // Alerts: an open one for a tag in alert (some imported without a
        // trigger time), and one for a low battery.
        const auto alert = [&](const char *type, Json triggered, Json value, Json threshold, const char *severity) {
            Json::object_t r;
            r.reserve(10);
            put(r, "id", dice.uuid());
            put(r, "tag_id", tag["id"]);
            put(r, "organisation_id", orgId);
            put(r, "alert_type", type);
            put(r, "triggered_at", std::move(triggered));
            put(r, "resolved_at", nullptr);
            put(r, "acknowledged_at", nullptr);
            put(r, "trigger_value", std::move(value));
            put(r, "threshold_value", std::move(threshold));
            put(r, "severity", severity);
            alerts.push_back(Json(std::move(r)));
        };
        if (state == QLatin1String("ALERT") && agoMin) {
            // A unit other than °C is reported as humidity.
            const bool celsius = jsonString(member(*tpl, "unit")) == QStringLiteral("°C");
            alert(celsius ? "high_temperature" : "high_humidity",
                  dice.chance(0.25) ? Json() : Json(iso(lastSeen.addSecs(-60 * qint64(dice.below(180))))),
                  hi.is_number() ? Json(rounded(hi.get<double>() + 1.3, 1)) : Json(), hi,
                  dice.chance(0.5) ? "critical" : "warning");
        }
        if (battery.is_number() && battery.get<int>() < 2800 && agoMin)
            alert("low_battery", iso(lastSeen.addSecs(-60 * qint64(dice.below(2000)))), battery, 2800, "info");

        // Events of the last days before it was last seen.
        int n = int(eventsPerTag) + (dice.chance(eventsPerTag - std::floor(eventsPerTag)) ? 1 : 0);
        for (; agoMin && n > 0; --n) {
            // Events without a position get 0, 0 instead of null, as do about one in ten of those
            // from a tag that has one.
            const bool placed = lat.is_number() && dice.chance(0.9);
            Json::object_t r;
            r.reserve(10);
            put(r, "id", dice.uuid());
            put(r, "tag_id", tag["id"]);
            put(r, "organisation_id", orgId);
            put(r, "tag_name", tag["name"]);
            put(r, "epcid", tag["epcid"]);
            put(r, "event", pickOf(dice, kEventNames));
            put(r, "lat", placed ? lat : Json(0.0));
            put(r, "lon", placed ? lon : Json(0.0));
            // Up to 4319 minutes before the last contact, each drawn on its own, so the events are
            // appended in no order of time.
            put(r, "timestamp", iso(lastSeen.addSecs(-60 * qint64(dice.below(3 * 24 * 60)))));
            put(r, "data", eventData(dice, tag, *reader->record));
            events.push_back(Json(std::move(r)));
        }
        // Comes last because the alerts and events above still read the tag's id and names.
        tags.push_back(std::move(tag));
    }
}

} // namespace ruvo::sample
