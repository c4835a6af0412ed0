/*
 * Answers HTTP requests on the loopback address by running route handlers against one shared
 * state. handleRequest sends tile and upload paths to their own answer functions and passes the
 * rest to dispatch, which splits the path, finds the route, checks the session and calls the
 * handler with a Call. A handler refuses a request by throwing HttpError, through fail or
 * BodyCheck::done for instance, and dispatch turns that into a status and a detail. BodyCheck
 * gathers problems while fields are read, so done has to be called after the last read and before
 * the values are used.
 */
#include "sample_server.h"

#include "support/fake_server.h"
#include "tiles.h"

#include <QHttpServerRequest>
#include <QTcpSocket>
#include <QUrl>
#include <cstdio>

namespace ruvo::sample {

// Keeps the order and any repeated names: "a=1&b&&c=x" gives a with "1", b with an empty value and
// c with "x", and the empty item between the two ampersands is dropped.
Pairs parseForm(const QByteArray &text)
{
    Pairs out;
    if (text.isEmpty())
        return out;
    const auto decode = [](QByteArray part) {
        // Plus signs become blanks before the percent codes are decoded. The other way round, an
        // encoded plus, "%2B", would turn into a blank as well.
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray &item : text.split('&')) {
        if (item.isEmpty())
            continue;
        // Only the first equals sign separates, so "k=a=b" gives k the value "a=b".
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            out.append({decode(item), QString()});
        else
            out.append({decode(item.left(eq)), decode(item.mid(eq + 1))});
    }
    return out;
}

// The first of several equal names wins. A name given without a value yields an empty text,
// whereas an absent one yields nullopt, so callers can tell them apart.
std::optional<QString> Call::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QByteArray Call::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

Json &Call::user() const
{
    // The session is null on public routes, and a session may also outlast its user's record; both
    // end in the same 401. What comes back is the stored record, so changes to it are changes to
    // the state.
    Json *record = session ? state.find("users", session->userId) : nullptr;
    if (!record)
        fail(401, QStringLiteral("Not authenticated"));
    return *record;
}

void fail(int status, const QString &detail)
{
    throw HttpError{status, detail.toStdString()};
}

// ---- validation ----

BodyCheck::BodyCheck(const Call &call)
{
    const QByteArray &raw = call.body;
    if (raw.trimmed().isEmpty()) {
        // With the body marked unusable the getters return nothing and add no problems, so the
        // client sees this one cause and not a list of missing fields.
        _usable = false;
        problem(Json::array({"body"}), QStringLiteral("missing"), QStringLiteral("Field required"), nullptr);
        return;
    }
    _body = Json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
    if (_body.is_discarded()) {
        _usable = false;
        _body = nullptr;
        _problems.push_back({{"type", "json_invalid"},
                             {"loc", Json::array({"body", 0})},
                             {"msg", "JSON decode error"},
                             {"input", Json::object()},
                             {"ctx", {{"error", "Expecting value"}}}});
        return;
    }
    if (!_body.is_object()) {
        _usable = false;
        // A literal null counts as a body that was not sent, while another JSON value, such as
        // [1], is reported as the wrong type.
        problem(Json::array({"body"}), _body.is_null() ? QStringLiteral("missing") : QStringLiteral("model_attributes_type"),
                _body.is_null() ? QStringLiteral("Field required")
                                : QStringLiteral("Input should be a valid dictionary or object to extract fields from"),
                _body);
    }
}

void BodyCheck::problem(Json loc, const QString &type, const QString &msg, Json input)
{
    _problems.push_back({{"type", type.toStdString()},
                         {"loc", std::move(loc)},
                         {"msg", msg.toStdString()},
                         {"input", std::move(input)}});
}

// Gives an empty text on failure, or the too short text itself, and does not throw. The caller
// must therefore call done before relying on the value.
QString BodyCheck::requiredString(std::string_view key, int minLength)
{
    if (!_usable)
        return {};
    if (!_body.contains(key)) {
        problem(Json::array({"body", key}), QStringLiteral("missing"), QStringLiteral("Field required"), _body);
        return {};
    }
    const auto value = optionalString(key);
    if (value && value->size() < minLength) {
        _problems.push_back({{"type", "string_too_short"},
                             {"loc", Json::array({"body", key})},
                             {"msg", QStringLiteral("String should have at least %1 character%2")
                                         .arg(minLength)
                                         .arg(minLength == 1 ? "" : "s")
                                         .toStdString()},
                             {"input", _body[key]},
                             {"ctx", {{"min_length", minLength}}}});
    }
    // optionalString accepts null silently, so a required field has to report it here. Other wrong
    // types were already reported there and must not be listed twice.
    if (!value && _body[key].is_null())
        problem(Json::array({"body", key}), QStringLiteral("string_type"),
                QStringLiteral("Input should be a valid string"), nullptr);
    return value.value_or(QString());
}

// wasNull separates a field sent as null from one that was not sent, both of which return nullopt.
// It is reset first, so the caller's variable needs no starting value.
std::optional<QString> BodyCheck::optionalString(std::string_view key, bool *wasNull)
{
    if (wasNull)
        *wasNull = false;
    if (!_usable || !_body.contains(key))
        return std::nullopt;
    const Json &value = _body[key];
    if (value.is_null()) {
        if (wasNull)
            *wasNull = true;
        return std::nullopt;
    }
    if (!value.is_string()) {
        problem(Json::array({"body", key}), QStringLiteral("string_type"),
                QStringLiteral("Input should be a valid string"), value);
        return std::nullopt;
    }
    return jsonString(value);
}

std::optional<bool> BodyCheck::optionalBool(std::string_view key)
{
    if (!_usable || !_body.contains(key) || _body[key].is_null())
        return std::nullopt;
    // There is no conversion: 1 or "true" is a problem, not a yes.
    if (!_body[key].is_boolean()) {
        problem(Json::array({"body", key}), QStringLiteral("bool_type"),
                QStringLiteral("Input should be a valid boolean"), _body[key]);
        return std::nullopt;
    }
    return _body[key].get<bool>();
}

std::optional<qint64> BodyCheck::optionalInt(std::string_view key)
{
    if (!_usable || !_body.contains(key) || _body[key].is_null())
        return std::nullopt;
    const Json &value = _body[key];
    if (value.is_number_integer())
        return value.get<qint64>();
    // A number written with a fraction passes if the fraction is zero: 3.0 is taken as 3, while
    // 3.5 is reported.
    if (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>())
        return qint64(value.get<double>());
    problem(Json::array({"body", key}), QStringLiteral("int_type"),
            QStringLiteral("Input should be a valid integer"), value);
    return std::nullopt;
}

void BodyCheck::done() const
{
    // All problems go out together in the order they were found, so a client can correct a form in
    // one go.
    if (!_problems.empty())
        throw HttpError{422, _problems};
}

// ---- routing ----

void RouteTable::add(QByteArray method, const QString &pattern, Access access, Handler handler)
{
    Q_ASSERT(pattern.startsWith(QLatin1Char('/')));
    // The leading slash is dropped so that a pattern splits like the path in dispatch, which has
    // lost its prefix and slash: "/tags/{id}/readings" becomes "tags", "{id}", "readings". A
    // pattern ending in a slash keeps an empty last segment.
    _routes.append({std::move(method), pattern.mid(1).split(QLatin1Char('/')), access, std::move(handler)});
}

RouteTable::Match RouteTable::match(const QByteArray &method, const QStringList &segments) const
{
    Match result;
    for (const Route &route : _routes) {
        if (route.segments.size() != segments.size())
            continue;
        QStringList params;
        bool same = true;
        for (qsizetype i = 0; same && i < segments.size(); ++i) {
            const QString &want = route.segments[i];
            if (want.startsWith(QLatin1Char('{'))) {
                // A placeholder takes any segment but an empty one, so a path ending in "/tags/"
                // does not fit "/tags/{id}".
                same = !segments[i].isEmpty();
                params.append(segments[i]);
            } else {
                same = want == segments[i];
            }
        }
        if (!same)
            continue;
        // Remembered even if the method differs, and the search goes on, since a later route may
        // have the same path with the right method. If none does, dispatch can answer 405 instead
        // of 404.
        result.pathKnown = true;
        if (route.method == method) {
            result.route = &route;
            result.params = params;
            return result;
        }
    }
    return result;
}

// ---- the server ----

SampleServer::SampleServer(SampleState state, QObject *parent)
    : QAbstractHttpServer(parent), _state(std::move(state))
{
    addSessionRoutes(_routes);
    addOrganisationRoutes(_routes);
    addCatalogRoutes(_routes);
    addTagRoutes(_routes);
    addReaderRoutes(_routes);
    addAccessRoutes(_routes);
    addSystemRoutes(_routes);
}

bool SampleServer::listenOnLoopback(quint16 port)
{
    // Port 0 lets the system choose a free one. The port actually in use is kept for baseUrl,
    // which is therefore meaningful only after this has succeeded.
    _port = listen(QHostAddress::LocalHost, port);
    return _port != 0;
}

QString SampleServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

Reply SampleServer::dispatch(const QHttpServerRequest &request, QTcpSocket *socket)
{
    static const Json notFound = {{"detail", "Not Found"}};
    const QString path = request.url().path(QUrl::FullyEncoded);
    const QString prefix = QStringLiteral("/api/v1/");
    if (!path.startsWith(prefix))
        return Reply::json(notFound, 404);
    // The path is split while still encoded and each segment decoded afterwards, so an encoded
    // slash stays inside its segment: "tags/a%2Fb/readings" gives three segments, the middle one
    // "a/b".
    QStringList segments = path.mid(prefix.size()).split(QLatin1Char('/'));
    for (auto &s : segments)
        s = QUrl::fromPercentEncoding(s.toUtf8());

    const QByteArray method = test::methodName(request);
    const RouteTable::Match match = _routes.match(method, segments);
    if (!match.route)
        return match.pathKnown ? Reply::json({{"detail", "Method Not Allowed"}}, 405) : Reply::json(notFound, 404);

    // The session starts as null and is looked up only for routes that are not public, so a public
    // handler does not see one even if the client sent a token.
    Call call{_state, method, match.params, parseForm(request.url().query(QUrl::FullyEncoded).toUtf8()),
              request.headers(), request.body(), socket->peerAddress().toString(), nullptr};
    try {
        if (match.route->access != Access::Public) {
            const QByteArray auth = call.header("authorization");
            // The scheme with its blank is 7 characters long, and something must follow it. Its
            // letter case is ignored, so "bearer abc" and "Bearer abc" both look up "abc".
            const bool bearer = auth.size() > 7 && auth.left(7).compare("bearer ", Qt::CaseInsensitive) == 0;
            call.session = bearer ? _state.session(QString::fromUtf8(auth.mid(7).trimmed())) : nullptr;
            if (!call.session)
                fail(401, QStringLiteral("Not authenticated"));
            // Read-only sessions are stopped here, before the handler runs, so this depends on
            // each changing route being registered with write access.
            if (match.route->access == Access::Write && call.session->readOnly)
                fail(403, QStringLiteral("Demo visitors have read-only access"));
        }
        return match.route->handler(call);
    } catch (const HttpError &e) {
        // The detail is a plain text when it comes from fail and an array of problems when it
        // comes from BodyCheck.
        return Reply::json({{"detail", e.detail}}, e.status);
    } catch (const std::exception &e) {
        // The cause is written to stderr only; the client gets a general message.
        std::fprintf(stderr, "sample server: %s %s failed: %s\n", method.constData(),
                     qPrintable(path), e.what());
        return Reply::json({{"detail", "Internal Server Error"}}, 500);
    }
}

bool SampleServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Map tiles are not logged: a map view asks for dozens at a time.
    const QString path = request.url().path(QUrl::FullyEncoded);
    if (isTilePath(path)) {
        QByteArray ifNoneMatch;
        for (const auto &[name, value] : request.headers()) {
            if (name.compare("if-none-match", Qt::CaseInsensitive) == 0)
                ifNoneMatch = value;
        }
        test::writeAnswer(socket, tileAnswer(test::methodName(request), path, ifNoneMatch));
        return true;
    }
    if (isUploadPath(path)) {
        test::writeAnswer(socket, uploadAnswer(test::methodName(request), path));
        return true;
    }
    const Reply reply = dispatch(request, socket);
    test::Scripted answer = reply.bytes ? test::Scripted::raw(reply.status, *reply.bytes, reply.contentType)
                                        : test::Scripted::json(reply.status, reply.body);
    // Added in this one place, so a 401 carries the header whether the session check or a handler
    // raised it.
    if (reply.status == 401)
        answer.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
    test::writeAnswer(socket, answer);
    // Called after the answer is written, with a line such as "GET /api/v1/tags/7/readings?limit=5
    // -> 200". Tiles and uploads have returned by then and are not reported.
    if (onAnswered) {
        const QByteArray query = request.url().query(QUrl::FullyEncoded).toUtf8();
        onAnswered(test::methodName(request) + ' ' + request.url().path(QUrl::FullyEncoded).toUtf8()
                   + (query.isEmpty() ? QByteArray() : '?' + query) + " -> "
                   + QByteArray::number(reply.status));
    }
    return true;
}

void SampleServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    test::writeAnswer(socket, test::Scripted::json(404, {{"detail", "Not Found"}}));
}

} // namespace ruvo::sample
