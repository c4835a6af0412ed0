#pragma once
// The in-memory world of the sample platform server: every collection of
// the fixture as JSON records, the sign-in sessions and the open two-step
// challenges. Changed by the route handlers, never written back to disk.

#include "core/json.h"
#include "generated.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <string_view>

namespace ruvo::sample {

// One bearer token the server issued.
struct Session {
    QString recordId; // its record in the "sessions" collection
    QString userId;
    bool readOnly = false; // a demo visitor
    QDateTime expiresAt;
};

// A password sign-in waiting for its second step.
struct Challenge {
    QString userId;
    QDateTime expiresAt;
    int failures = 0;
};

class SampleState {
public:
    // Builds the world from fixture text. Members "<name>_ago_min" become
    // "<name>" = `now` minus that many minutes; the "generated_tags" are
    // added, and each sensor tag's readings are planned from its profile
    // (made when first asked for). Throws std::runtime_error naming the fault.
    static SampleState fromFixture(const QByteArray &json,
                                   const QDateTime &now = QDateTime::currentDateTimeUtc());
    // The fixture compiled into the server.
    static QByteArray builtInFixture();

    QDateTime now() const { return QDateTime::currentDateTimeUtc(); }
    static QString isoTime(const QDateTime &time); // "2026-12-15T10:31:09Z"
    static QString newId();                        // a random UUID
    static QString newToken();                     // 32 random bytes, URL-safe base64

    // A top-level array of the fixture (created empty when missing).
    Json &collection(std::string_view name);
    // A top-level object of the fixture (settings), created empty when missing.
    Json &settings(std::string_view name);
    // The record with this "id" text, or null.
    Json *find(std::string_view collection, const QString &id);
    // Appends a record, giving it an "id" first and a "created_at" last
    // when it has none; returns the stored record.
    Json &insert(std::string_view collection, Json record);
    bool remove(std::string_view collection, const QString &id);
    // Drops every record of every collection that belongs to the
    // organisation (its "organisation_id").
    void removeOrganisationData(const QString &organisationId);

    // Every collection and settings object, as a backup holds them.
    const Json &data() const { return _data; }
    // Replaces them with a backup's (the sign-in sessions stay, so a
    // restore signs nobody out).
    void replaceData(Json data);

    Json *userByEmail(const QString &email);
    const Json &server() const; // {"version", "issuer"}

    // ---- sign-in ----
    QString openSession(const QString &userId, bool readOnly, const QString &peer,
                        const QString &userAgent);
    // The live session of a token (expired, revoked or unknown: null).
    const Session *session(const QString &token);
    int activeVisitorSessions();
    QString openChallenge(const QString &userId);
    Challenge *challenge(const QString &token);
    void closeChallenge(const QString &token) { _challenges.remove(token); }
    void recordAuthEvent(const QString &type, const QString &email, const Json &userId,
                         bool success, const QString &peer, const QString &userAgent);

    // Enrolments started by /2sv/setup, by user id: the raw secret.
    QHash<QString, QByteArray> pendingSecrets;

    // Readings of a sensor tag, oldest first (none for other tags).
    const QList<Reading> &readings(const QString &tagId);
    void forgetReadings(const QString &tagId);
    // Online readers report over MQTT all the time: their last contact
    // stays as far back as it was at start.
    void refreshReaders();
    qint64 readingTotal() const;

private:
    Json _data = Json::object();
    QHash<QString, Session> _sessions;
    QHash<QString, Challenge> _challenges;
    QHash<QString, ReadingPlan> _plans;
    QHash<QString, QList<Reading>> _readings; // the plans made so far
};

// A record as clients see it: members whose name starts with "_" (the
// server's own: passwords, secrets, profiles) left out.
Json publicView(const Json &record);

} // namespace ruvo::sample
