#pragma once
// The sample platform server: the platform's REST interface under "/api/v1"
// on 127.0.0.1, answered from a route table of handlers over SampleState,
// and plain map tiles under "/tiles/" (tiles.h).
//
// Answers as the real server does: 404 {"detail": "Not Found"} for unknown
// paths, 405 for a known path with another method, 401 {"detail": "Not
// authenticated"} without a valid bearer token, 403 for writes of demo
// visitors, 422 {"detail": [{"loc", "msg", "type"}...]} for bad input.

#include "core/json.h"
#include "sample_state.h"
#include "support/fake_server.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ruvo::sample {

using Pairs = QList<QPair<QString, QString>>;

// application/x-www-form-urlencoded text (also a query string): "+" is a
// space, %XX are UTF-8 bytes; a key without "=" has the empty value.
Pairs parseForm(const QByteArray &text);

enum class Access {
    Public,   // no token needed (sign-in, demo banner)
    SignedIn, // any valid token
    Write,    // a valid token that is not a read-only demo visitor's
};

// One request as a handler sees it.
struct Call {
    SampleState &state;
    QByteArray method;
    QStringList params; // the "{name}" segments of the route, decoded, in order
    Pairs query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString peer; // the client's address
    const Session *session = nullptr; // set on routes that need a token

    std::optional<QString> queryValue(const QString &name) const;
    QByteArray header(QByteArrayView name) const;
    QString userAgent() const { return QString::fromUtf8(header("user-agent")); }
    // The signed-in user's record (only on routes that need a token).
    Json &user() const;
};

struct Reply {
    int status = 200;
    Json body;
    // A body that is not JSON (a backup ZIP), sent as it is.
    std::optional<QByteArray> bytes = std::nullopt;
    QByteArray contentType = {};
    static Reply json(Json body, int status = 200) { return Reply{status, std::move(body)}; }
    static Reply raw(QByteArray bytes, QByteArray contentType)
    {
        return Reply{200, Json(), std::move(bytes), std::move(contentType)};
    }
    // {"message": text}, as the server confirms a delete.
    static Reply message(const QString &text) { return json({{"message", text.toStdString()}}); }
};

// Thrown by handlers; answered as {"detail": detail}.
struct HttpError {
    int status;
    Json detail;
};
[[noreturn]] void fail(int status, const QString &detail);

// Checks a JSON body the way the real server's validation does and answers
// 422 with every problem at once.
//
//   BodyCheck check(call);
//   const QString code = check.requiredString("code");
//   check.done(); // throws HttpError 422 when anything was wrong
class BodyCheck {
public:
    // The body must be one JSON object; anything else is one "body" problem.
    explicit BodyCheck(const Call &call);
    const Json &body() const { return _body; }
    bool has(std::string_view key) const { return _body.is_object() && _body.contains(key); }

    QString requiredString(std::string_view key, int minLength = 0);
    // Absent: none; null: none, with *wasNull set; else must be a text.
    std::optional<QString> optionalString(std::string_view key, bool *wasNull = nullptr);
    std::optional<bool> optionalBool(std::string_view key);
    std::optional<qint64> optionalInt(std::string_view key);
    void problem(Json loc, const QString &type, const QString &msg, Json input);
    void done() const;

private:
    Json _body;
    bool _usable = true;
    Json _problems = Json::array();
};

using Handler = std::function<Reply(Call &)>;
class RouteTable;

// ---- helpers shared by the resource files ----

enum class Kind { Text, Number, Integer, Flag, Object, List, Any };
struct Field {
    std::string_view key;
    Kind kind;
    bool required = false;
};
// The declared members of a JSON-object body, checked by kind (null is
// allowed for any optional field). On a create every field is present in
// the result (absent ones null); on an update only those given. Throws 422.
Json readFields(const Call &call, const std::vector<Field> &fields, bool create);

bool isSuperuser(const Json &user);
void requireSuperuser(const Call &call);
// The user's role in an organisation ("admin", "operator", "readonly"), or
// empty; superusers count as "admin" everywhere.
QString roleIn(SampleState &state, const Json &user, const Json &organisationId);
// The organisation of an organisation-scoped path, when the user may see
// it; else 404 "Organisation not found".
Json &organisationOf(Call &call, const QString &id);
// Writes to an organisation's data need a role above "readonly" (403).
void requireWriter(Call &call, const Json &organisationId);
// {"data": items, "count": total}
Json listReply(Json items, std::optional<size_t> total = std::nullopt);
// A whole-number query parameter; 422 when present and not a number.
qint64 queryInt(const Call &call, const QString &name, qint64 fallback);
// The window [skip, skip + limit) of a list, as a list reply.
Json pageOf(const Json &items, qint64 skip, qint64 limit);
// The records of a collection that belong to an organisation.
Json ofOrganisation(SampleState &state, std::string_view collection, const QString &organisationId);

// An organisation-scoped resource with list, create, update and delete:
// "/organizations/{org}/<path>/" and "/organizations/{org}/<path>/{id}".
struct OrgResource {
    QString path;           // "tag-templates"
    std::string collection; // "tag_templates"
    QString noun;           // "Tag template" (for "Tag template not found")
    std::vector<Field> fields;
};
void addOrgResource(RouteTable &routes, const OrgResource &resource);

class RouteTable {
public:
    // pattern: the path below "/api/v1", "{name}" standing for one segment:
    // "/organisations/{id}". A trailing "/" is part of the path.
    void add(QByteArray method, const QString &pattern, Access access, Handler handler);
    // GET needs a token; the other methods a token that may write.
    void get(const QString &p, Handler h) { add("GET", p, Access::SignedIn, std::move(h)); }
    void post(const QString &p, Handler h) { add("POST", p, Access::Write, std::move(h)); }
    void put(const QString &p, Handler h) { add("PUT", p, Access::Write, std::move(h)); }
    void patch(const QString &p, Handler h) { add("PATCH", p, Access::Write, std::move(h)); }
    void del(const QString &p, Handler h) { add("DELETE", p, Access::Write, std::move(h)); }

    struct Route {
        QByteArray method;
        QStringList segments;
        Access access;
        Handler handler;
    };
    struct Match {
        const Route *route = nullptr;
        QStringList params;
        bool pathKnown = false; // some route has this path (with another method)
    };
    Match match(const QByteArray &method, const QStringList &segments) const;

private:
    QList<Route> _routes;
};

// The resources, by area (one file each).
void addSessionRoutes(RouteTable &routes);      // sign-in, demo, account, two-step verification
void addOrganisationRoutes(RouteTable &routes); // organisations
void addCatalogRoutes(RouteTable &routes);      // tag catalog and product passports
void addTagRoutes(RouteTable &routes);          // tags, readings, alerts, events
void addReaderRoutes(RouteTable &routes);       // readers and their commands
void addAccessRoutes(RouteTable &routes);       // users, roles, tokens, 2SV policy, IP bans, audit
void addSystemRoutes(RouteTable &routes);       // health, demo control, licences, database browser, backup

// Public uploads (organisation logos) under "/api/v1/uploads/": answered
// without a token, as images, outside the JSON routes.
bool isUploadPath(const QString &path);
test::Scripted uploadAnswer(const QByteArray &method, const QString &path);

class SampleServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit SampleServer(SampleState state, QObject *parent = nullptr);

    // Listens on 127.0.0.1 only; port 0 picks a free one. False on failure.
    bool listenOnLoopback(quint16 port = 0);
    quint16 port() const { return _port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    SampleState &state() { return _state; }

    // Called after each answer with "METHOD /path?query -> STATUS" (no
    // bodies, no headers: they carry passwords and tokens).
    std::function<void(const QByteArray &)> onAnswered;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Reply dispatch(const QHttpServerRequest &request, QTcpSocket *socket);

    SampleState _state;
    RouteTable _routes;
    quint16 _port = 0;
};

} // namespace ruvo::sample
