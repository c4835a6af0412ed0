/*
 * Turns fixture text into the JSON records the server works on and keeps the sign-in state that
 * goes with them. Relative times are resolved and generated tags added once at load, while a tag's
 * readings are only planned then and made on first request. A session lives in two places, a token
 * entry in a hash and a record in the "sessions" collection, and both must agree for the token to
 * work. Lookups return pointers and references into the stored data, so use them before adding or
 * removing records.
 */
#include "sample_state.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUuid>
#include <cmath>
#include <stdexcept>

// The fixture is compiled into the static library; naming its resource
// keeps the linker from dropping it.
static void initFixtureResource()
{
    // The macro declares a function of the global namespace, so this helper has to stay outside
    // ruvo::sample.
    Q_INIT_RESOURCE(fixture);
}

namespace ruvo::sample {

namespace {

constexpr std::string_view kAgoSuffix = "_ago_min";
// Lifetimes count from creation and are not extended by use: session() moves "last_seen_at" but
// leaves the expiry alone.
constexpr qint64 kSessionSeconds = 8 * 3600;
constexpr qint64 kVisitorSeconds = 4 * 3600;
constexpr qint64 kChallengeSeconds = 5 * 60;

// Replaces "<name>_ago_min": N by "<name>": now - N minutes, in place, keeping
// the member's position. Null stays null.
Json resolveTimes(const Json &value, const QDateTime &now)
{
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &e : value)
            out.push_back(resolveTimes(e, now));
        return out;
    }
    if (!value.is_object())
        return value;
    Json out = Json::object();
    for (const auto &[key, member] : value.items()) {
        // The strict size test keeps a member named just "_ago_min" from becoming one with an
        // empty name.
        if (key.size() > kAgoSuffix.size() && key.ends_with(kAgoSuffix)) {
            const std::string name = key.substr(0, key.size() - kAgoSuffix.size());
            if (member.is_number()) {
                // Fractions of a minute count, rounded to whole seconds: 1.5 gives 90 seconds
                // before now, and a negative number gives a time in the future.
                const qint64 seconds = qint64(std::llround(member.get<double>() * 60.0));
                out[name] = SampleState::isoTime(now.addSecs(-seconds)).toStdString();
            } else {
                out[name] = nullptr;
            }
            continue;
        }
        out[key] = resolveTimes(member, now);
    }
    return out;
}

} // namespace

QString SampleState::isoTime(const QDateTime &time)
{
    // The quoted Z is plain text in the format, so it is only true because of the conversion to
    // UTC before it. Milliseconds are dropped.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

QString SampleState::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString SampleState::newToken()
{
    // 32 bytes come to 43 characters of base64 once the padding is left off.
    QByteArray bytes(32, Qt::Uninitialized);
    for (auto &b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray SampleState::builtInFixture()
{
    initFixtureResource();
    QFile file(QStringLiteral(":/sample-server/fixture.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the built-in fixture is missing");
    return file.readAll();
}

SampleState SampleState::fromFixture(const QByteArray &json, const QDateTime &now)
{
    Json parsed;
    try {
        parsed = parseJson(json);
    } catch (const std::exception &e) {
        throw std::runtime_error(std::string("the fixture is not JSON: ") + e.what());
    }
    if (!parsed.is_object())
        throw std::runtime_error("the fixture must be a JSON object");
    SampleState state;
    // Times are resolved before the generated tags are taken out, so their descriptions carry
    // finished times too.
    state._data = resolveTimes(parsed, now);
    // Descriptions of records to make, not records.
    const Json generated = member(state._data, "generated_tags");
    // Must go before the check below, which demands a text "id" of every entry in a list. The copy
    // above keeps the descriptions for generateTags().
    state._data.erase("generated_tags");
    for (const auto &[name, value] : state._data.items()) {
        if (name != "server" && !value.is_array() && !value.is_object())
            throw std::runtime_error("fixture member \"" + name + "\" must be a list or an object");
        if (value.is_array()) {
            for (const auto &record : value) {
                if (!record.is_object() || !member(record, "id").is_string())
                    throw std::runtime_error("every record of \"" + name + "\" needs a text \"id\"");
            }
        }
    }
    if (!generated.is_null() && !generated.is_array())
        throw std::runtime_error("fixture member \"generated_tags\" must be a list");
    for (const Json &entry : generated)
        generateTags(state._data, entry, now);
    // Runs after generateTags() so that added tags get plans as well. The count comes from the
    // plan, which lets a tag show its number of readings before they are made.
    for (auto &tag : state.collection("tags")) {
        if (const auto plan = readingPlan(tag)) {
            tag["reading_count"] = plan->count;
            state._plans.insert(jsonString(tag["id"]), *plan);
        }
    }
    return state;
}

void SampleState::replaceData(Json data)
{
    // Copied before _data is overwritten, because session() refuses a token whose record is gone.
    // Sessions contained in the new data are discarded.
    Json sessions = collection("sessions");
    _data = std::move(data);
    _data["sessions"] = std::move(sessions);
}

Json &SampleState::collection(std::string_view name)
{
    Json &c = _data[std::string(name)];
    // A member of another kind is replaced by an empty list, so asking for a settings object by
    // this name would lose its content.
    if (!c.is_array())
        c = Json::array();
    return c;
}

Json &SampleState::settings(std::string_view name)
{
    Json &c = _data[std::string(name)];
    if (!c.is_object())
        c = Json::object();
    return c;
}

Json *SampleState::find(std::string_view name, const QString &id)
{
    const std::string key = id.toStdString();
    for (auto &record : collection(name)) {
        if (member(record, "id") == key)
            return &record;
    }
    return nullptr;
}

Json &SampleState::insert(std::string_view name, Json record)
{
    if (!record.contains("id")) {
        // Starting from the id and merging the record into it puts "id" first. Only a missing key
        // counts: an "id" that is present but null stays null.
        Json withId = {{"id", newId().toStdString()}};
        withId.update(record);
        record = std::move(withId);
    }
    if (!record.contains("created_at"))
        record["created_at"] = isoTime(now()).toStdString();
    Json &c = collection(name);
    c.push_back(std::move(record));
    return c.back();
}

bool SampleState::remove(std::string_view name, const QString &id)
{
    Json &c = collection(name);
    const std::string key = id.toStdString();
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (member(*it, "id") == key) {
            c.erase(it);
            return true;
        }
    }
    return false;
}

void SampleState::removeOrganisationData(const QString &organisationId)
{
    const std::string key = organisationId.toStdString();
    // Has to come before the records are dropped, since the tag ids needed to forget the readings
    // are read from them.
    for (const auto &tag : collection("tags")) {
        if (member(tag, "organisation_id") == key)
            forgetReadings(jsonString(member(tag, "id")));
    }
    for (auto &[name, value] : _data.items()) {
        // The organisation's own record is left for the caller to remove; settings objects are not
        // touched.
        if (!value.is_array() || name == "organisations")
            continue;
        Json kept = Json::array();
        for (auto &record : value) {
            if (member(record, "organisation_id") != key)
                kept.push_back(std::move(record));
        }
        value = std::move(kept);
    }
}

Json *SampleState::userByEmail(const QString &email)
{
    const QString wanted = email.trimmed();
    for (auto &user : collection("users")) {
        // Case is ignored, and blanks around the given address are too, but not those around the
        // stored one.
        if (jsonString(member(user, "email")).compare(wanted, Qt::CaseInsensitive) == 0)
            return &user;
    }
    return nullptr;
}

const Json &SampleState::server() const
{
    return member(_data, "server");
}

QString SampleState::openSession(const QString &userId, bool readOnly, const QString &peer,
                                 const QString &userAgent)
{
    const QDateTime created = now();
    const QDateTime expires = created.addSecs(readOnly ? kVisitorSeconds : kSessionSeconds);
    const Json *user = find("users", userId);
    // The email is copied at sign-in, or null for an unknown user. The token itself is not written
    // to the record, which clients may list.
    Json &record = insert("sessions", {
        {"id", newId().toStdString()},
        {"user_id", userId.toStdString()},
        {"email", user ? member(*user, "email") : Json()},
        {"ip_address", peer.toStdString()},
        {"user_agent", userAgent.toStdString()},
        {"created_at", isoTime(created).toStdString()},
        {"last_seen_at", isoTime(created).toStdString()},
        {"expires_at", isoTime(expires).toStdString()},
        {"ended_at", nullptr},
        {"revoked_at", nullptr},
        {"active", true},
        {"demo_visitor", readOnly},
    });
    const QString token = newToken();
    _sessions.insert(token, Session{jsonString(record["id"]), userId, readOnly, expires});
    return token;
}

const Session *SampleState::session(const QString &token)
{
    auto it = _sessions.find(token);
    if (it == _sessions.end())
        return nullptr;
    Json *record = find("sessions", it->recordId);
    const Json *user = find("users", it->userId);
    // Setting "active" to anything but true, or deleting the record or the user, ends the session
    // at once. A user without "is_active" counts as active; only an explicit false blocks.
    if (it->expiresAt <= now() || !record || member(*record, "active") != true || !user
        || member(*user, "is_active") == false) {
        return nullptr;
    }
    (*record)["last_seen_at"] = isoTime(now()).toStdString();
    return &*it;
}

int SampleState::activeVisitorSessions()
{
    int n = 0;
    const QStringList tokens = _sessions.keys();
    for (const auto &token : tokens) {
        // Asking session() leaves out expired and ended visitors, whose tokens are still in the
        // hash.
        const Session *s = session(token);
        n += s && s->readOnly ? 1 : 0;
    }
    return n;
}

QString SampleState::openChallenge(const QString &userId)
{
    const QString token = newToken();
    _challenges.insert(token, Challenge{userId, now().addSecs(kChallengeSeconds), 0});
    return token;
}

// An expired challenge is removed when it is asked for. The result can be changed, so the caller
// can count failures in it; no limit is applied here.
Challenge *SampleState::challenge(const QString &token)
{
    auto it = _challenges.find(token);
    if (it == _challenges.end())
        return nullptr;
    if (it->expiresAt <= now()) {
        _challenges.erase(it);
        return nullptr;
    }
    return &*it;
}

void SampleState::recordAuthEvent(const QString &type, const QString &email, const Json &userId,
                                  bool success, const QString &peer, const QString &userAgent)
{
    insert("auth_events", {
        {"id", newId().toStdString()},
        {"event_type", type.toStdString()},
        {"user_id", userId},
        {"email", email.toStdString()},
        {"ip_address", peer.toStdString()},
        {"user_agent", userAgent.toStdString()},
        {"success", success},
        {"created_at", isoTime(now()).toStdString()},
    });
}

const QList<Reading> &SampleState::readings(const QString &tagId)
{
    // Gives tags without a plan an empty list that outlives the call, as the result is a
    // reference.
    static const QList<Reading> none;
    auto made = _readings.find(tagId);
    if (made != _readings.end())
        return *made;
    const auto plan = _plans.constFind(tagId);
    if (plan == _plans.constEnd())
        return none;
    return *_readings.insert(tagId, makeReadings(*plan));
}

void SampleState::forgetReadings(const QString &tagId)
{
    // The plan goes too; otherwise the next readings() call would make the list again.
    _plans.remove(tagId);
    _readings.remove(tagId);
}

void SampleState::refreshReaders()
{
    for (auto &reader : collection("readers")) {
        const Json &beat = member(reader, "_heartbeat_s");
        // With a "_heartbeat_s" of 20, the last contact is always 20 seconds before the call.
        // Readers without a number keep the time they have.
        if (beat.is_number())
            reader["mqtt_last_seen"] = isoTime(now().addSecs(-beat.get<qint64>())).toStdString();
    }
}

qint64 SampleState::readingTotal() const
{
    qint64 n = 0;
    // Adds up the plans, so lists not made yet are counted without making them.
    for (const auto &plan : _plans)
        n += plan.count;
    return n;
}

Json publicView(const Json &record)
{
    if (!record.is_object())
        return record;
    Json out = Json::object();
    // Only the record's own members are filtered; nested values are copied whole.
    for (const auto &[key, value] : record.items()) {
        if (!key.starts_with('_'))
            out[key] = value;
    }
    return out;
}

} // namespace ruvo::sample
