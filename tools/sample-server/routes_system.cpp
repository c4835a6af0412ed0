// System tools: health, the public demo's settings, switch and purge, licence
// records and licence requests, the raw database browser, and the backup
// export and restore (a ZIP of the in-memory world).

#include "sample_server.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <array>

namespace ruvo::sample {

namespace {

// Returns a reference into the store, so callers edit the record in place. The noun only shapes
// the message: "Licence" gives "Licence not found".
Json &recordOr404(Call &call, std::string_view collection, const QString &id, const QString &noun)
{
    Json *record = call.state.find(collection, id);
    if (!record)
        fail(404, noun + QStringLiteral(" not found"));
    return *record;
}

Reply health(Call &)
{
    return Reply::json(true);
}

// ---- demo ----

Reply demoSettings(Call &call)
{
    requireSuperuser(call);
    // A copy, so the live session count below goes into the answer and is not written to the
    // stored settings.
    Json settings = call.state.settings("demo");
    settings["stats"]["sessions_active"] = call.state.activeVisitorSessions();
    return Reply::json(settings);
}

Reply updateDemoSettings(Call &call)
{
    requireSuperuser(call);
    const Json fields =
        readFields(call, {{"purge_interval_hours", Kind::Integer}, {"visitor_cap", Kind::Integer}}, false);
    const Json &hours = member(fields, "purge_interval_hours");
    // Both bounds are allowed: 1 and 168 (one week) pass, 0 and 169 do not. A missing or null
    // value skips the test. It runs before the loop below, so a refused request changes no
    // setting.
    if (hours.is_number() && (hours.get<qint64>() < 1 || hours.get<qint64>() > 168)) {
        throw HttpError{422, Json::array({{{"type", "less_than_equal"},
                                           {"loc", Json::array({"body", "purge_interval_hours"})},
                                           {"msg", "Input should be between 1 and 168"},
                                           {"input", hours}}})};
    }
    for (const auto &[key, value] : fields.items()) {
        // A null is passed over, so this route can change a setting but not clear it.
        if (!value.is_null())
            call.state.settings("demo")[key] = value;
    }
    // Answers with the full settings, live session count included, as a GET would.
    return demoSettings(call);
}

// Serves both the enable and the disable route, which differ only in the flag. Only "enabled"
// changes; visitor sessions that are already open are left alone.
Reply demoSwitch(Call &call, bool on)
{
    requireSuperuser(call);
    call.state.settings("demo")["enabled"] = on;
    return Reply::json({{"enabled", on}});
}

Reply purgeLog(Call &call)
{
    requireSuperuser(call);
    // A copy is sorted, so the stored log keeps its order of insertion. The times are compared as
    // ISO text, newest first.
    Json log = call.state.collection("demo_purge_log");
    std::stable_sort(log.begin(), log.end(), [](const Json &a, const Json &b) {
        return jsonString(member(a, "purged_at")) > jsonString(member(b, "purged_at"));
    });
    return Reply::json(pageOf(log, 0, queryInt(call, QStringLiteral("limit"), 50)));
}

Reply purgeNow(Call &call)
{
    requireSuperuser(call);
    // Ends every visitor session.
    int ended = 0;
    // Taken once, so the sessions, the settings and the log record all carry the same time.
    const std::string now = SampleState::isoTime(call.state.now()).toStdString();
    for (auto &s : call.state.collection("sessions")) {
        // Sessions that have already ended are passed over. They keep their own ended_at and are
        // not counted again.
        if (member(s, "demo_visitor") == true && member(s, "active") == true) {
            s["active"] = false;
            s["ended_at"] = now;
            ++ended;
        }
    }
    call.state.settings("demo")["last_purge_at"] = now;
    // records_deleted holds the number of sessions ended; their rows stay in the collection,
    // marked inactive.
    const Json record = call.state.insert(
        "demo_purge_log", {{"purged_at", now}, {"records_deleted", ended}, {"trigger", "manual"}});
    return Reply::json(record);
}

// ---- licences ----

const std::vector<Field> licenceFields = {
    {"key", Kind::Text},        {"customer_name", Kind::Text},    {"customer_email", Kind::Text},
    {"product", Kind::Text},    {"status", Kind::Text},           {"max_tags", Kind::Integer},
    {"is_trial", Kind::Flag},   {"is_subscription", Kind::Flag},  {"expires_at", Kind::Text},
    {"valid_days", Kind::Integer}, {"extend_days", Kind::Integer}, {"device_id", Kind::Text},
    {"mac_address", Kind::Text},   {"is_activated", Kind::Flag},
};

// Builds keys such as RUVO-PRO-XXXX-XXXX from 32 characters, without I, O, 0 and 1. A product gets
// the ENT prefix when its name contains "Enterprise" in exactly that case.
QString newLicenceKey(const QString &product)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString key = product.contains(QLatin1String("Enterprise")) ? QStringLiteral("RUVO-ENT") : QStringLiteral("RUVO-PRO");
    for (int group = 0; group < 2; ++group) {
        key += QLatin1Char('-');
        // The -1 leaves the string's closing zero out of the choice, so the index runs from 0 to
        // 31.
        for (int i = 0; i < 4; ++i)
            key += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    }
    return key;
}

// "valid_days" sets the expiry from now, "extend_days" moves it on.
void applyDays(SampleState &state, Json &licence, Json fields)
{
    const QDateTime now = state.now();
    // Handled before extend_days, which then builds on it: 30 valid days and 10 extra ones in the
    // same request end 40 days from now.
    if (fields["valid_days"].is_number())
        licence["expires_at"] = SampleState::isoTime(now.addDays(fields["valid_days"].get<qint64>())).toStdString();
    if (fields["extend_days"].is_number()) {
        QDateTime from = QDateTime::fromString(jsonString(member(licence, "expires_at")), Qt::ISODate);
        // A licence that has run out, or has no expiry, is extended from now. With 5 days left, 30
        // more make 35; one that ran out last month gets 30 days from today.
        if (!from.isValid() || from < now)
            from = now;
        licence["expires_at"] = SampleState::isoTime(from.addDays(fields["extend_days"].get<qint64>())).toStdString();
    }
}

// The day counts are instructions for applyDays, not members of a licence, so they are taken out
// before storing. The argument is a copy, and the caller's fields still hold them.
Json withoutDays(Json fields)
{
    fields.erase("valid_days");
    fields.erase("extend_days");
    return fields;
}

Reply licences(Call &call)
{
    requireSuperuser(call);
    return Reply::json(pageOf(call.state.collection("licenses"), queryInt(call, QStringLiteral("skip"), 0),
                              queryInt(call, QStringLiteral("limit"), 100)));
}

Reply mintLicence(Call &call)
{
    requireSuperuser(call);
    const Json fields = readFields(call, licenceFields, true);
    Json licence = withoutDays(fields);
    // A key sent in the body is kept; one is made up only when there is none.
    if (!licence["key"].is_string())
        licence["key"] = newLicenceKey(jsonString(licence["product"])).toStdString();
    // A status sent in the body wins. Otherwise is_trial decides between "trial" and "active".
    if (!licence["status"].is_string())
        licence["status"] = licence["is_trial"] == true ? "trial" : "active";
    // Given the original fields, as licence no longer has the day counts. A valid_days here
    // overrides an expires_at sent along with it.
    applyDays(call.state, licence, fields);
    return Reply::json(call.state.insert("licenses", std::move(licence)));
}

Reply updateLicence(Call &call)
{
    requireSuperuser(call);
    Json &licence = recordOr404(call, "licenses", call.params.value(0), QStringLiteral("Licence"));
    const Json fields = readFields(call, licenceFields, false);
    // Merged before applyDays, so extend_days counts from an expires_at sent in the same request,
    // or else from the stored one.
    licence.update(withoutDays(fields));
    applyDays(call.state, licence, fields);
    return Reply::json(licence);
}

Reply deleteLicence(Call &call)
{
    requireSuperuser(call);
    // Called for its 404 only; the record itself is not needed.
    recordOr404(call, "licenses", call.params.value(0), QStringLiteral("Licence"));
    call.state.remove("licenses", call.params.value(0));
    return Reply::message(QStringLiteral("Licence deleted"));
}

Reply licenceRequests(Call &call)
{
    requireSuperuser(call);
    const auto filter = call.queryValue(QStringLiteral("status_filter"));
    Json out = Json::array();
    for (const auto &r : call.state.collection("license_requests")) {
        // Without status_filter all requests are listed; with it the status must match exactly,
        // case included.
        if (!filter || jsonString(member(r, "status")) == *filter)
            out.push_back(r);
    }
    return Reply::json(listReply(std::move(out)));
}

Reply decide(Call &call, bool approve)
{
    requireSuperuser(call);
    Json &request = recordOr404(call, "license_requests", call.params.value(0), QStringLiteral("Licence request"));
    // A request is decided once. Without this test a second approval would issue a second licence
    // and overwrite license_id.
    if (member(request, "status") != "pending")
        fail(400, QStringLiteral("The request was already decided"));
    // Read before the status is set, so a body that is refused leaves the request pending.
    const Json fields = readFields(call, {{"max_tags", Kind::Integer}, {"valid_days", Kind::Integer},
                                          {"reason", Kind::Text}, {"product", Kind::Text}}, false);
    request["status"] = approve ? "approved" : "rejected";
    request["decided_at"] = SampleState::isoTime(call.state.now()).toStdString();
    if (!approve) {
        // Only a rejection stores a reason, and it ends here: no licence is made.
        request["reason"] = member(fields, "reason");
        return Reply::json(request);
    }
    // The superuser's product and tag limit take the place of what was asked for; anything left
    // out falls back to the request.
    const QString product = fields.contains("product") && fields["product"].is_string()
                                ? jsonString(fields["product"]) : jsonString(member(request, "product"));
    Json licence = {{"key", newLicenceKey(product).toStdString()},
                    {"customer_name", member(request, "name")},
                    {"customer_email", member(request, "email")},
                    {"product", product.toStdString()},
                    {"status", "active"},
                    {"max_tags", fields.contains("max_tags") && fields["max_tags"].is_number()
                                     ? fields["max_tags"] : member(request, "requested_max_tags")},
                    {"is_trial", false},
                    {"is_subscription", false},
                    {"expires_at", nullptr}};
    // Without valid_days the licence runs for 365 days. A null that comes through is not a number,
    // so applyDays does nothing and the licence keeps its null expiry.
    applyDays(call.state, licence, {{"valid_days", fields.contains("valid_days") ? fields["valid_days"] : Json(365)}});
    // Stored first, because the id that links the request to the licence is read from the stored
    // record.
    Json &stored = call.state.insert("licenses", std::move(licence));
    request["license_id"] = stored["id"];
    return Reply::json({{"request", request}, {"license", stored}});
}

// ---- database browser ----

Reply tables(Call &call)
{
    requireSuperuser(call);
    Json names = Json::array();
    // The names that tableRows accepts. A new collection stays out of the browser until it is
    // added here.
    for (const char *name : {"organisations", "users", "permissions", "tags", "tag_templates", "tag_categories",
                             "tag_skus", "alerts", "events", "readers", "reader_commands", "manufacturers",
                             "representatives", "dpp_records", "passport_templates", "api_tokens", "ip_bans",
                             "auth_events", "sessions", "licenses", "license_requests", "demo_purge_log",
                             "sensor_calibrations"}) {
        names.push_back(name);
    }
    return Reply::json({{"tables", names}});
}

Reply tableRows(Call &call)
{
    requireSuperuser(call);
    const std::string table = call.params.value(0).toStdString();
    // Takes the list from the handler above, so the names on offer and the names accepted cannot
    // drift apart.
    const Json known = tables(call).body["tables"];
    // Must come before the collection is read, since the name is taken straight from the path.
    if (std::find(known.begin(), known.end(), Json(table)) == known.end())
        fail(404, QStringLiteral("Table not found"));
    const auto org = call.queryValue(QStringLiteral("organisation_id"));
    Json rows = Json::array();
    for (const auto &r : call.state.collection(table)) {
        // Rows are kept by their organisation_id. An organisation is identified by its own id, so
        // that table is matched on id as well.
        if (!org || member(r, "organisation_id") == org->toStdString() || (table == "organisations" && member(r, "id") == org->toStdString()))
            rows.push_back(publicView(r));
    }
    const qint64 offset = queryInt(call, QStringLiteral("offset"), 0);
    const qint64 limit = queryInt(call, QStringLiteral("limit"), 50);
    Json page = Json::array();
    Json columns = Json::array();
    // Stops at the end of the rows or of the page, whichever comes first: with 120 rows, offset
    // 100 and limit 50, it takes rows 100 to 119.
    for (qint64 i = offset; i < qint64(rows.size()) && i < offset + limit; ++i) {
        for (const auto &[key, value] : rows[size_t(i)].items()) {
            // Rows need not have the same members. The columns are the union over this page, in
            // the order in which they first appear, so another page can have different ones.
            if (std::find(columns.begin(), columns.end(), Json(key)) == columns.end())
                columns.push_back(key);
        }
        page.push_back(rows[size_t(i)]);
    }
    // count is the number of rows after the filter, not the size of the page, so a client can work
    // out how many pages there are.
    return Reply::json({{"table", table}, {"columns", columns}, {"rows", page}, {"count", rows.size()}});
}


// ---- backup ----

// The backup is a ZIP of stored (uncompressed) entries: Qt has no ZIP
// writer, and the sample data compresses to nothing worth the code.
constexpr char kBackupEntry[] = "ruvo_backup.json";
constexpr char kReadingsEntry[] = "readings.json";
// Written by exportBackup and required by restoreBackup: changing it makes earlier backups
// unreadable.
constexpr char kBackupFormat[] = "ruvo-sample-backup";

// The CRC-32 that ZIP uses, a byte at a time through a table that is built on the first call. The
// nine bytes "123456789" give 0xCBF43926, a handy test after a change.
quint32 crc32Of(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    // The low byte of the running value, mixed with the data byte, picks the table entry; the
    // other bits move down by 8.
    for (char ch : bytes)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// ZIP numbers are little-endian whatever the machine: 0x1234 is written as the bytes 34 12.
void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Neither reader checks bounds, so the caller must make sure that 2 or 4 bytes are there.
quint16 get16(const QByteArray &in, qsizetype at) { return qFromLittleEndian<quint16>(in.constData() + at); }
quint32 get32(const QByteArray &in, qsizetype at) { return qFromLittleEndian<quint32>(in.constData() + at); }

// Writes each entry's header, name and data to out and gathers the directory alongside, then
// appends the directory and the end record. The directory has to wait because it comes after all
// the data.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The DOS format has 5 bits for the hour, 6 for the minute and 5 for the seconds in steps of
    // two: 13:45:30 becomes 26624 + 1440 + 15 = 28079.
    const quint16 time = quint16((now.time().hour() << 11) | (now.time().minute() << 5) | (now.time().second() / 2));
    // The year is counted from 1980, so 2000 is stored as 20, above 4 bits for the month and 5 for
    // the day.
    const quint16 date = quint16(((now.date().year() - 1980) << 9) | (now.date().month() << 5) | now.date().day());
    QByteArray out;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        const quint32 crc = crc32Of(data);
        // Where this entry's header starts. It must be taken before anything is added to out, as
        // the directory points back to it.
        const quint32 offset = quint32(out.size());
        // The 26 bytes that both headers share, in the order the format fixes. With its signature
        // the local header is 30 bytes long, which is the length readStoredZip steps over.
        auto common = [&](QByteArray &to) {
            put16(to, 20); // version needed: 2.0
            put16(to, 0);  // flags
            put16(to, 0);  // stored
            put16(to, time);
            put16(to, date);
            put32(to, crc);
            // The size is written twice, as compressed and as plain size; they are equal because
            // the data is stored as it is.
            put32(to, quint32(data.size()));
            put32(to, quint32(data.size()));
            put16(to, quint16(name.size()));
            put16(to, 0); // extra
        };
        put32(out, 0x04034b50);
        common(out);
        out += name;
        out += data;
        // The directory header has "made by" ahead of the shared part and five more members after
        // it, which makes 46 bytes before the name.
        put32(directory, 0x02014b50);
        put16(directory, 20); // made by
        common(directory);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended, as the end record has to say where the
    // directory starts.
    const quint32 directoryAt = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The number of entries on this disk and in total; the same, as there is only one disk.
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryAt);
    put16(out, 0);
    return out;
}

// The entries of a ZIP this server wrote (stored ones, checked by their
// CRC); none for anything else.
std::optional<QHash<QByteArray, QByteArray>> readStoredZip(const QByteArray &zip)
{
    QHash<QByteArray, QByteArray> entries;
    qsizetype at = 0;
    // The 30 bytes of a header must all be there before its members are read. The loop ends at the
    // first signature that is not a local header, normally that of the directory.
    while (at + 30 <= zip.size() && get32(zip, at) == 0x04034b50) {
        // The offsets count from the signature: 4 bytes for it and 2 for the version put the flags
        // at 6, the method at 8 and the CRC at 14.
        const quint16 flags = get16(zip, at + 6);
        const quint16 method = get16(zip, at + 8);
        const quint32 crc = get32(zip, at + 14);
        const quint32 size = get32(zip, at + 18);
        const quint32 plain = get32(zip, at + 22);
        const quint16 nameLength = get16(zip, at + 26);
        const quint16 extraLength = get16(zip, at + 28);
        // For the first entry, with the 16 letters of "ruvo_backup.json" and no extra bytes, the
        // data starts at 46.
        const qsizetype dataAt = at + 30 + nameLength + extraLength;
        // Flag 0x8 means that the CRC and sizes follow the data, so the header's values cannot be
        // used. The last test keeps a size that is too large from reaching past the end of the
        // file.
        if (method != 0 || (flags & 0x8) || size != plain || dataAt + qsizetype(size) > zip.size())
            return std::nullopt;
        const QByteArray data = zip.mid(dataAt, size);
        if (crc32Of(data) != crc)
            return std::nullopt;
        // An entry with a name that has come before replaces the earlier one.
        entries.insert(zip.mid(at + 30, nameLength), data);
        at = dataAt + size;
    }
    // After the entries a directory or end signature must follow, so a file cut off behind an
    // entry is refused. The directory itself is not read.
    if (entries.isEmpty() || at + 4 > zip.size()
        || (get32(zip, at) != 0x02014b50 && get32(zip, at) != 0x06054b50))
        return std::nullopt;
    return entries;
}

// The content of the multipart part "file" of an upload.
std::optional<QByteArray> uploadedFile(const Call &call)
{
    const QByteArray type = call.header("content-type");
    const qsizetype b = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || b < 0)
        return std::nullopt;
    QByteArray boundary = type.mid(b + 9);
    // The boundary may be quoted in the header; the quotes are not part of the delimiter in the
    // body.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = call.body.indexOf(delimiter);
    while (at >= 0) {
        // The 2 skips the line break after the delimiter. After the closing delimiter it skips the
        // "--", and with no blank line to follow the search ends.
        const qsizetype headersAt = at + delimiter.size() + 2;
        const qsizetype contentAt = call.body.indexOf("\r\n\r\n", headersAt);
        if (contentAt < 0)
            return std::nullopt;
        // The line break before a delimiter belongs to the delimiter. Searching for both together
        // keeps it out of the content, so the ZIP bytes come back exactly.
        const qsizetype end = call.body.indexOf("\r\n" + delimiter, contentAt + 4);
        if (end < 0)
            return std::nullopt;
        const QByteArray headers = call.body.mid(headersAt, contentAt - headersAt);
        if (headers.contains("name=\"file\""))
            return call.body.mid(contentAt + 4, end - contentAt - 4);
        // Steps over the line break, so that at stands on the next delimiter as it does on the
        // first pass.
        at = end + 2;
    }
    return std::nullopt;
}

Reply exportBackup(Call &call)
{
    requireSuperuser(call);
    const bool withReadings = call.queryValue(QStringLiteral("include_readings")) == QStringLiteral("true");
    const Json backup = {{"format", kBackupFormat}, {"version", 1},
                         {"created_at", SampleState::isoTime(call.state.now()).toStdString()},
                         {"data", call.state.data()}};
    QList<QPair<QByteArray, QByteArray>> entries{{kBackupEntry, toJsonBytes(backup)}};
    if (withReadings) {
        Json readings = Json::object();
        // The readings are fetched tag by tag and written as id to a list of [milliseconds, value]
        // pairs. Tags without readings are left out.
        for (const auto &tag : call.state.collection("tags")) {
            const QString id = jsonString(member(tag, "id"));
            Json list = Json::array();
            for (const Reading &r : call.state.readings(id))
                list.push_back(Json::array({r.msecs, r.value}));
            if (!list.empty())
                readings[id.toStdString()] = std::move(list);
        }
        entries.append({kReadingsEntry, toJsonBytes(readings)});
    }
    return Reply::raw(storedZip(entries), "application/zip");
}

Reply restoreBackup(Call &call)
{
    requireSuperuser(call);
    const std::optional<QByteArray> file = uploadedFile(call);
    if (!file)
        fail(422, QStringLiteral("Upload a backup ZIP as the form field \"file\""));
    const auto entries = readStoredZip(*file);
    const QByteArray text = entries ? entries->value(kBackupEntry) : QByteArray();
    // With exceptions turned off, text that is not JSON gives a discarded value. That is no
    // object, so a bad upload, a missing entry and broken JSON all end in the 422 below.
    const Json backup = text.isEmpty() ? Json() : Json::parse(text.constData(), text.constData() + text.size(),
                                                              nullptr, false);
    if (!backup.is_object() || member(backup, "format") != kBackupFormat || !member(backup, "data").is_object())
        fail(422, QStringLiteral("Not a backup of this server"));
    // Reached only after the format and data tests, so a refused upload leaves the current data in
    // place.
    call.state.replaceData(backup["data"]);
    return Reply::message(QStringLiteral("Database restored"));
}

// The demo organisation's logo: an accent tile with a white bar, drawn pixel
// by pixel (no painter, so no GUI application is needed).
QByteArray makeLogo()
{
    QImage image(240, 80, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the whole area is first made transparent.
    image.fill(qRgba(0, 0, 0, 0));
    // The tile covers pixels 8 to 71 both ways, 64 by 64, with a margin of 8 above, below and to
    // the left.
    for (int y = 8; y < 72; ++y) {
        for (int x = 8; x < 72; ++x)
            image.setPixel(x, y, qRgb(0x34, 0xA1, 0xDD));
    }
    // The white bar, 40 by 12 pixels, sits in the middle of the tile. The same rows also carry a
    // grey bar from 88 to 231, which leaves 8 pixels on the right.
    for (int y = 34; y < 46; ++y) {
        for (int x = 20; x < 60; ++x)
            image.setPixel(x, y, qRgb(0xFF, 0xFF, 0xFF));
        for (int x = 88; x < 232; ++x)
            image.setPixel(x, y, qRgb(0x64, 0x74, 0x8B));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

const QString kLogoPath = QStringLiteral("/api/v1/uploads/logo.png");

// Tests the prefix only; uploadAnswer decides whether the path leads to a file.
bool isUploadPath(const QString &path) { return path.startsWith(QLatin1String("/api/v1/uploads/")); }

test::Scripted uploadAnswer(const QByteArray &method, const QString &path)
{
    // The path is tested before the method, so an unknown file gives 404 even for a POST.
    if (path != kLogoPath)
        return test::Scripted::json(404, {{"detail", "Not Found"}});
    if (method != "GET" && method != "HEAD")
        return test::Scripted::json(405, {{"detail", "Method Not Allowed"}});
    // Drawn on the first request for it and kept, so later requests send the same bytes.
    static const QByteArray logo = makeLogo();
    return test::Scripted::raw(200, logo, "image/png");
}

void addSystemRoutes(RouteTable &routes)
{
    routes.add("GET", QStringLiteral("/utils/health-check/"), Access::Public, health);
    routes.get(QStringLiteral("/admin/demo"), demoSettings);
    routes.put(QStringLiteral("/admin/demo"), updateDemoSettings);
    // decide and demoSwitch take a flag besides the call, so small lambdas fix it for each route.
    routes.post(QStringLiteral("/admin/demo/enable"), [](Call &c) { return demoSwitch(c, true); });
    routes.post(QStringLiteral("/admin/demo/disable"), [](Call &c) { return demoSwitch(c, false); });
    routes.get(QStringLiteral("/admin/demo/purge-log"), purgeLog);
    routes.post(QStringLiteral("/admin/demo/purge-now"), purgeNow);
    routes.get(QStringLiteral("/licenses/"), licences);
    routes.post(QStringLiteral("/licenses/"), mintLicence);
    // "requests" would also fit the {id} of the routes below, but those are registered for PATCH
    // and DELETE, not GET.
    routes.get(QStringLiteral("/licenses/requests"), licenceRequests);
    routes.post(QStringLiteral("/licenses/requests/{id}/approve"), [](Call &c) { return decide(c, true); });
    routes.post(QStringLiteral("/licenses/requests/{id}/reject"), [](Call &c) { return decide(c, false); });
    routes.patch(QStringLiteral("/licenses/{id}"), updateLicence);
    routes.del(QStringLiteral("/licenses/{id}"), deleteLicence);
    routes.get(QStringLiteral("/admin/data-browser/tables"), tables);
    routes.get(QStringLiteral("/admin/data-browser/tables/{table}"), tableRows);
    routes.get(QStringLiteral("/admin/backup/export"), exportBackup);
    routes.post(QStringLiteral("/admin/backup/restore"), restoreBackup);
}

} // namespace ruvo::sample
