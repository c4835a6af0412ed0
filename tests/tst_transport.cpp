// The REST transport on the wire: URLs, headers, bodies, reply decoding and
// the failure kinds, through real HTTP against the fake server.

#include "api/api_client.h"
#include "support/fake_server.h"
#include "support/test_util.h"
#include "support/transport_access.h"

#include "widgets/error_texts.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTest>
#include <QElapsedTimer>

// Calls the client's REST operations through TransportAccess and reduces what comes back, value or
// exception, to a short text, so that one data table can hold successes and failures side by side.
// A FakeServer plays scripted replies, queued in order or tied to a route, and records the
// requests it received, so most tests check both ends of the exchange. HeldAnswers takes its place
// where many replies must be ready at the same moment. The time-outs and limits are shared mutable
// settings: a test changes them before it sends, and cleanup() puts them back. Scripted is
// declared a metatype here so that it can be a column of those tables.
Q_DECLARE_METATYPE(ruvo::test::Scripted)

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The whole outcome of a call as one comparable text: "ok <json>" or the
// failure kind, and for ApiException its status and message.
QString outcome(QCoro::Task<Json> task)
{
    // The two named handlers come before the catch-all so that the status and message of an
    // ApiException reach the text. Whatever else is thrown shrinks to its kind, such as
    // "argument", "timeout" or "format".
    try {
        // Running the task to its end rethrows its failure here, inside the try, which is why
        // callers pass the task itself and not its result.
        const Json v = runSync(std::move(task));
        return QStringLiteral("ok ") + toJsonText(v);
    } catch (const ApiException &e) {
        // The message goes in last: a percent sequence in a server's text is then not taken for a
        // place marker. A 404 with the detail "Not Found" reads "api 404 Not Found".
        return QStringLiteral("api %1 %2").arg(e.statusCode).arg(e.message);
    } catch (const Cancelled &) {
        return QStringLiteral("cancelled");
    } catch (...) {
        return kindOf(std::current_exception());
    }
}

// What a caller gets, as a screen would show it: "ok" and the value (a long
// array by its length), or the failure's kind and its shown text.
QString shown(QCoro::Task<Json> task)
{
    // Unlike outcome(), this gives no status: a 410 with the detail "Gone" reads "api: Gone". The
    // part after the colon is the wording the widgets show.
    try {
        const Json v = runSync(std::move(task));
        // Beyond 20 elements only the length is given, so a list of 60000 reads "ok array of
        // 60000" and a failed comparison stays legible. A short one such as [1,2,3] is still
        // compared by its content.
        if (v.is_array() && v.size() > 20)
            return QStringLiteral("ok array of %1").arg(v.size());
        return QStringLiteral("ok ") + toJsonText(v);
    } catch (...) {
        // The exception is captured once and handed to both helpers, so the kind and the text
        // describe the same failure.
        const std::exception_ptr failure = std::current_exception();
        return kindOf(failure) + QStringLiteral(": ") + ui::actionErrorText(failure);
    }
}

// Compares a shown outcome: exactly, or only its start when the expected
// text ends in ": " (curl's own detail follows).
bool matches(const QString &actual, const QString &expected)
{
    // "transport: The connection to the server broke off: " ends in a colon and a space, so only
    // the start has to agree; "format: The server's reply is too large" has to match to the last
    // character.
    return expected.endsWith(QLatin1String(": ")) ? actual.startsWith(expected) : actual == expected;
}

// A JSON list of n small objects.
QByteArray bigList(int n)
{
    // The list is built as text, without a JSON tree. For n = 60000 it comes to about 1.67 MB.
    QByteArray out = "[";
    // The comma goes before each element but the first, so none trails; n = 0 gives "[]". The ids
    // are the running numbers written as texts.
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + QByteArray(R"({"id":")") + QByteArray::number(i) + R"(","name":"Tag"})";
    return out + ']';
}

template <typename T> QString failure(QCoro::Task<T> task)
{
    return kindOf(failureOf(std::move(task)));
}


// A server on a thread of its own that holds its answers until the test
// lets them go, then writes them all at once: the replies are then all in
// the client's sockets before its event loop sees any of them, as when a
// screen's loads answer together.
class HeldAnswers {
public:
    // The constructor returns only when the server thread is listening, so baseUrl() can be used
    // right away.
    explicit HeldAnswers(int count) : _count(count)
    {
        // The thread is created in the body, not in the initialiser list: serve() uses the port,
        // the counter and the semaphores, which are declared after _thread and would not be
        // constructed yet.
        _thread.reset(QThread::create([this] { serve(); }));
        _thread->start();
        // Pairs with the release in serve() that follows the write of _port. Without this wait
        // baseUrl() could still read port 0.
        _listening.acquire();
    }
    ~HeldAnswers()
    {
        _go.release(); // a failed test still lets the thread end
        // serve() works on members of this object, so the thread has to end before they are
        // destroyed. After a normal release() the extra permit on _go is simply left over, since
        // serve() takes only one.
        _thread->wait();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }
    // Lets the test wait, with its event loop turning, until the requests have arrived, before it
    // calls release().
    int requestsRead() const { return _read.loadAcquire(); }
    // Lets the answers go and blocks (no event loop turns) until all are
    // written.
    bool release()
    {
        // Because this blocks the calling thread, a client living on that thread reads no reply
        // while the others are still being written. The result is false if the writing is not done
        // within 10 seconds.
        _go.release();
        return _written.tryAcquire(1, 10'000);
    }

private:
    // Runs wholly on the server thread and has no event loop: the blocking waitFor calls move the
    // sockets along. The phases are listen, collect the requests, wait for permission, answer, and
    // wait for the client to hang up.
    void serve()
    {
        // The server and its sockets are created here and not as members because Qt sockets belong
        // to the thread that creates them.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        _port = server.serverPort();
        _listening.release();
        // Declared after the server so that the sockets are destroyed first.
        // nextPendingConnection() makes each socket a child of the server, which would delete them
        // a second time if it went first.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // One wait can accept several connections at once, so the pending ones are asked for
        // first; waiting again with some already queued could run into the time-out. Ten seconds
        // with no new connection end the loop short of the count.
        while (int(sockets.size()) < _count &&
               (server.hasPendingConnections() || server.waitForNewConnection(10'000))) {
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the head. A request body is not waited for: the tests send only GETs here.
            QByteArray head;
            while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(10'000))
                head += socket->readAll();
            sockets.push_back(std::move(socket));
            // Stored after the socket is kept, so a count of n means that n sockets are waiting
            // for their answer.
            _read.storeRelease(int(sockets.size()));
        }
        _go.acquire();
        // The first loop only hands the answers to the sockets; the second one waits for them to
        // be sent. A client that got its answer early could otherwise go on while later ones were
        // still being prepared.
        for (const auto &socket : sockets)
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                          "Connection: close\r\n\r\n{}");
        for (const auto &socket : sockets)
            socket->waitForBytesWritten(10'000);
        // Signalled before the wait for the disconnects: those need the client to read its
        // replies, and the client's thread is blocked in release() until this permit comes.
        _written.release();
        // The sockets stay alive until the client has closed its ends, so the server does not cut
        // off an answer. The state is checked first because waitForDisconnected() is not allowed
        // on a socket that is already unconnected.
        for (const auto &socket : sockets)
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(10'000);
    }

    const int _count;
    std::unique_ptr<QThread> _thread;
    // Written once by the server thread before _listening is released and read only after that, so
    // it needs no lock.
    quint16 _port = 0;
    QAtomicInt _read = 0;
    // All three start at zero and carry one signal each: the port is known, the answers may go
    // out, the answers are written.
    QSemaphore _listening, _go, _written;
};

} // namespace

// Qt Test calls a slot once per row of the matching _data slot, with init() before and cleanup()
// after each row. QCOMPARE and QVERIFY return from the function they stand in, so they are kept in
// the slots, while the coroutines and lambdas only collect results to be checked afterwards.
class TransportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { http::timeouts() = {}; }
    // This also runs when a check has failed and left its slot early, so a short time-out or a low
    // ceiling does not leak into the next row.
    void cleanup()
    {
        http::timeouts() = {};
        http::limits() = {};
    }

    void urls_data()
    {
        // The base is appended to the server's address. The path and the raw query are compared as
        // they travel, still percent-encoded.
        QTest::addColumn<QString>("base");
        QTest::addColumn<Query>("query");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("rawQuery");
        QTest::newRow("plain") << "" << Query{} << QByteArray("/api/v1/users/me") << QByteArray();
        // Slashes at the end of the base are dropped before "/api/v1" is added, so none, one or
        // two of them give the same path.
        QTest::newRow("one trailing slash") << "/" << Query{} << QByteArray("/api/v1/users/me") << QByteArray();
        QTest::newRow("two trailing slashes") << "//" << Query{} << QByteArray("/api/v1/users/me") << QByteArray();
        // A prefix stays in front: "/platform/" and "/users/me" give "/platform/api/v1/users/me".
        QTest::newRow("path prefix") << "/platform/" << Query{} << QByteArray("/platform/api/v1/users/me") << QByteArray();
        QTest::newRow("skip and limit") << "" << Query{{"skip", 0}, {"limit", 500}}
                                        << QByteArray("/api/v1/users/me") << QByteArray("skip=0&limit=500");
        // Booleans travel as lower-case words, and a null as the text "null"; the parameter is not
        // left out.
        QTest::newRow("flags and null") << "" << Query{{"a", true}, {"b", false}, {"c", nullptr}}
                                        << QByteArray("/api/v1/users/me") << QByteArray("a=true&b=false&c=null");
        // In a query a space becomes "+", and "&" has to become %26, or "a b&c" would be read as
        // two parameters.
        QTest::newRow("search text") << "" << Query{{"search", "a b&c"}}
                                     << QByteArray("/api/v1/users/me") << QByteArray("search=a+b%26c");
        // An empty value is written without an equals sign, so q="" and x=1 give "q&x=1".
        QTest::newRow("empty value is key alone") << "" << Query{{"q", ""}, {"x", 1}}
                                                  << QByteArray("/api/v1/users/me") << QByteArray("q&x=1");
        // Names are encoded as well as values, byte by byte from UTF-8: "ä" is C3 A4 and becomes
        // %C3%A4. A literal plus turns into %2B because a bare one means a space, while "~" stays
        // as it is.
        QTest::newRow("non-ascii and reserved") << "" << Query{{"näme", "é/?=+~"}}
                                                << QByteArray("/api/v1/users/me")
                                                << QByteArray("n%C3%A4me=%C3%A9%2F%3F%3D%2B~");
        QTest::newRow("insertion order kept") << "" << Query{{"z", 1}, {"a", 2}}
                                              << QByteArray("/api/v1/users/me") << QByteArray("z=1&a=2");
        QTest::newRow("empty query map") << "" << Query{} << QByteArray("/api/v1/users/me") << QByteArray();
    }
    void urls()
    {
        QFETCH(QString, base);
        QFETCH(Query, query);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, rawQuery);
        FakeServer server;
        server.enqueue(Scripted::json(Json::object()));
        ApiClient api(server.baseUrl() + base);
        QCOMPARE(outcome(TransportAccess::_get(api, QStringLiteral("/users/me"), query)), QStringLiteral("ok {}"));
        QCOMPARE(server.last().path, path);
        // The query is recorded apart from the path and without its question mark, so an empty
        // value here means that no parameters arrived.
        QCOMPARE(server.last().query, rawQuery);
    }

    void pathSegments_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("path"); // empty: refused before sending
        QTest::newRow("plain id") << "42" << QByteArray("/api/v1/tags/42");
        QTest::newRow("uuid") << "3f2c1d9e-8a7b-4c6d-9e8f-0a1b2c3d4e5f"
                              << QByteArray("/api/v1/tags/3f2c1d9e-8a7b-4c6d-9e8f-0a1b2c3d4e5f");
        QTest::newRow("ipv4") << "203.0.113.7" << QByteArray("/api/v1/tags/203.0.113.7");
        // The colons of an IPv6 address are allowed in a path segment and stay as they are.
        QTest::newRow("ipv6") << "2001:db8::1" << QByteArray("/api/v1/tags/2001:db8::1");
        // The slash is encoded, or one value would turn into two path segments.
        QTest::newRow("slash") << "a/b" << QByteArray("/api/v1/tags/a%2Fb");
        QTest::newRow("query and fragment") << "x?y#z" << QByteArray("/api/v1/tags/x%3Fy%23z");
        QTest::newRow("percent") << "100%" << QByteArray("/api/v1/tags/100%25");
        QTest::newRow("dot dot inside") << "a..b" << QByteArray("/api/v1/tags/a..b");
        // In a path a space becomes %20, not the "+" that the query uses.
        QTest::newRow("space and unicode") << "é x" << QByteArray("/api/v1/tags/%C3%A9%20x");
        // This and the two rows below are refused because the path would then name something else:
        // an empty segment leaves "/tags/", and "." and ".." are resolved away by URL rules. Dots
        // inside a longer value, as in "a..b", are ordinary.
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("dot") << "." << QByteArray();
        QTest::newRow("dot dot") << ".." << QByteArray();
    }
    void pathSegments()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, path);
        FakeServer server;
        server.enqueue(Scripted::json(Json::object()));
        ApiClient api(server.baseUrl());
        // The path is built inside a coroutine so that an exception thrown while building it ends
        // up in the task, where outcome() can name it. Built directly in the call's arguments, it
        // would be thrown before outcome() had entered its try.
        auto call = [&]() -> QCoro::Task<Json> {
            co_return co_await TransportAccess::_get(api, QStringLiteral("/tags/") + url::segment(value));
        };
        const QString result = outcome(call());
        // For a refused value the server must have seen no request at all; the error kind alone
        // would not show that.
        if (path.isEmpty()) {
            QCOMPARE(result, QStringLiteral("argument"));
            QCOMPARE(server.requests().size(), 0);
        } else {
            QCOMPARE(result, QStringLiteral("ok {}"));
            QCOMPARE(server.last().path, path);
        }
    }

    void badBaseUrls_data()
    {
        // Neither an address without a scheme, nor one with another scheme such as ftp, nor one
        // without a host can be called over HTTP. All of them end as the same "argument" failure.
        QTest::addColumn<QString>("base");
        QTest::newRow("no scheme") << "example.org";
        QTest::newRow("ftp") << "ftp://example.org";
        QTest::newRow("file") << "file:///etc";
        QTest::newRow("no host") << "http://";
        QTest::newRow("empty") << "";
    }
    void badBaseUrls()
    {
        QFETCH(QString, base);
        // The client is built before outcome() is entered, so a bad address must not throw there:
        // the refusal belongs to the request. The temporary client lives until the whole
        // comparison is done and so outlasts the call.
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(base), QStringLiteral("/users/me"))), QStringLiteral("argument"));
    }

    // A user name or password in the address would go out as Basic
    // authentication: such an address is refused with a clear text before
    // anything is sent, and one in a redirect's Location is dropped.
    void credentialsInTheAddress_data()
    {
        QTest::addColumn<QString>("userInfo");
        QTest::newRow("user and password") << "user:pass@";
        QTest::newRow("user alone") << "user@";
        QTest::newRow("password alone") << ":pass@";
        // A lone "@" counts as well: a user-info part that is present but empty is refused like a
        // filled one.
        QTest::newRow("empty") << "@";
    }
    void credentialsInTheAddress()
    {
        QFETCH(QString, userInfo);
        FakeServer server;
        server.on("GET", "/users/me", Scripted::json(Json::object()));
        const ApiClient api(server.baseUrl().replace(QStringLiteral("://"), QStringLiteral("://") + userInfo));
        const QString refused = QStringLiteral("argument: ") + url::userInfoRefusedText();
        QCOMPARE(shown(TransportAccess::_get(api, QStringLiteral("/users/me"))), refused);
        // rawRequest() is a second way out to the network and has to refuse the address too. Only
        // its kind is compared here.
        QCOMPARE(kindOf(failureOf(api.rawRequest(QStringLiteral("GET"), QStringLiteral("/users/me")))), "argument");
        // Counts connections, not requests: the refusal has to come before a socket is opened.
        QCOMPARE(server.connections(), 0);

        const QByteArray location = server.baseUrl().replace(QStringLiteral("://"), QStringLiteral("://") + userInfo).toUtf8()
            + "/api/v1/users/me";
        server.on("GET", "/moved", Scripted::redirect(307, location));
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(server.baseUrl()), QStringLiteral("/moved"))),
                 QStringLiteral("ok {}"));
        // The request for /moved and the one it leads to. The user info in the Location does not
        // stop the redirect, it is only left out.
        QCOMPARE(server.requests().size(), 2);
        // This client has no token, so an Authorization header could only have come from the user
        // name and password in the Location.
        QVERIFY(!server.last().hasHeader("authorization"));
    }

    void verbs_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("body");       // what arrives
        QTest::addColumn<bool>("contentType");      // "Content-Type: application/json" present
        QTest::newRow("get") << QByteArray("GET") << QByteArray() << false;
        // The body has to arrive byte for byte: members in the order they were given, 45.0 still
        // written as a float, and "ü" as plain UTF-8 instead of an escape.
        QTest::newRow("post") << QByteArray("POST") << QByteArray(R"({"name":"Zürich","n":1,"x":45.0})") << true;
        // Posting a null sends the four letters "null" as a JSON body, not an empty one. The
        // second word of the verb only selects this case and is cut off again before the method is
        // compared.
        QTest::newRow("post none") << QByteArray("POST null") << QByteArray("null") << true;
        QTest::newRow("put") << QByteArray("PUT") << QByteArray(R"({"name":"Zürich","n":1,"x":45.0})") << true;
        QTest::newRow("patch") << QByteArray("PATCH") << QByteArray(R"({"name":"Zürich","n":1,"x":45.0})") << true;
        // A DELETE announces JSON although it carries no body; a GET does not.
        QTest::newRow("delete") << QByteArray("DELETE") << QByteArray() << true;
    }
    void verbs()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, body);
        QFETCH(bool, contentType);
        FakeServer server;
        // A 204 has no body, and an empty body is read as null, hence the "ok null" expected for
        // all the verbs.
        server.enqueue(Scripted::empty(204));
        ApiClient api(server.baseUrl(), QStringLiteral("tok"));
        const Json map = {{"name", "Zürich"}, {"n", 1}, {"x", 45.0}};
        const QString path = QStringLiteral("/things/");
        // Calling an operation gives its task, so the chain chooses which request is made. The
        // last branch takes whatever no comparison has caught, which in this table is DELETE.
        QCoro::Task<Json> task = verb == "GET" ? TransportAccess::_get(api, path)
            : verb == "POST"                    ? TransportAccess::_post(api, path, map)
            : verb == "POST null"               ? TransportAccess::_post(api, path, nullptr)
            : verb == "PUT"                     ? TransportAccess::_put(api, path, map)
            : verb == "PATCH"                   ? TransportAccess::_patch(api, path, map)
                                                : TransportAccess::_delete(api, path);
        QCOMPARE(outcome(std::move(task)), QStringLiteral("ok null"));
        const RecordedRequest r = server.last();
        QCOMPARE(r.method, verb.split(' ').first());
        // The slash at the end of an operation's path is kept, unlike the slashes at the end of
        // the base address.
        QCOMPARE(r.path, QByteArray("/api/v1/things/"));
        QCOMPARE(r.body, body);
        QCOMPARE(r.header("accept").value_or(""), QByteArray("application/json"));
        QCOMPARE(r.header("authorization").value_or(""), QByteArray("Bearer tok"));
        // "(none)" stands for a header that did not arrive, which an empty text could not tell
        // from one with an empty value.
        QCOMPARE(r.header("content-type").value_or("(none)"),
                 contentType ? QByteArray("application/json") : QByteArray("(none)"));
        // The client asks for the connection to be closed after the reply; tests further down rely
        // on one connection per request when they count connections.
        QCOMPARE(r.header("connection").value_or("").toLower(), QByteArray("close"));
    }

    void tokenHeader()
    {
        FakeServer server;
        server.on("GET", "/x", Scripted::json(Json::object()));
        runSync(TransportAccess::_get(ApiClient(server.baseUrl()), QStringLiteral("/x")));
        QVERIFY(!server.last().hasHeader("authorization"));
        // A token that is given but empty is not the same as no token: the header is still sent.
        // Only its start is compared, because there is nothing after "Bearer" to check.
        runSync(TransportAccess::_get(ApiClient(server.baseUrl(), QString()), QStringLiteral("/x")));
        QVERIFY(server.last().header("authorization").value_or("").startsWith("Bearer"));
        // A token that would end its header line is never sent.
        const int sent = server.requests().size();
        // The line break would end the Authorization header and turn the rest of the token into a
        // header of its own, so the request is refused as an argument failure.
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(server.baseUrl(), QStringLiteral("t\r\nX-Evil: 1")),
                                               QStringLiteral("/x"))),
                 QStringLiteral("argument"));
        QCOMPARE(server.requests().size(), sent);
    }

    void decoding_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The charset decides how the bytes become text. JSON without one is UTF-8, so C3 BC is a
        // single "ü"; the text/plain row below sends that letter as the one byte FC.
        QTest::newRow("json utf-8 by default") << 200 << QByteArray("application/json")
                                               << QByteArray("\"Z\xC3\xBCrich\"") << "ok \"Zürich\"";
        QTest::newRow("text/plain is latin-1") << 200 << QByteArray("text/plain")
                                               << QByteArray("\"Z\xFCrich\"") << "ok \"Zürich\"";
        QTest::newRow("no content type is latin-1") << 200 << QByteArray()
                                                    << QByteArray("\"\xE9\"") << "ok \"é\"";
        QTest::newRow("explicit latin1 charset") << 200 << QByteArray("application/json; charset=ISO-8859-1")
                                                 << QByteArray("\"\xE9\"") << "ok \"é\"";
        QTest::newRow("quoted utf-8 charset") << 200 << QByteArray("text/html; charset=\"UTF-8\"")
                                              << QByteArray("\"\xC3\xA9\"") << "ok \"é\"";
        // A charset the client does not know is read as Latin-1 instead of failing, so E9 gives
        // "é" even though the reply claims another encoding.
        QTest::newRow("unknown charset is latin-1") << 200 << QByteArray("application/json; charset=koi8-r")
                                                    << QByteArray("\"\xE9\"") << "ok \"é\"";
        // US-ASCII ends at 7F, so the byte E9 is an error here and not replaced by some other
        // character.
        QTest::newRow("ascii with high byte") << 200 << QByteArray("application/json; charset=US-ASCII")
                                              << QByteArray("\"\xE9\"") << "format";
        // C3 announces a two-byte character, but 28 is not a continuation byte. The row below
        // spells "/" in two bytes where one is enough, which UTF-8 forbids.
        QTest::newRow("malformed utf-8") << 200 << QByteArray("application/json")
                                         << QByteArray("\"\xC3\x28\"") << "format";
        QTest::newRow("overlong utf-8") << 200 << QByteArray("application/json")
                                        << QByteArray("\"\xC0\xAF\"") << "format";
        // Only a body of no bytes at all counts as null. White space alone, in the next row, is a
        // body that fails to parse.
        QTest::newRow("empty body is null") << 200 << QByteArray("application/json") << QByteArray() << "ok null";
        QTest::newRow("white space is not json") << 200 << QByteArray("application/json")
                                                 << QByteArray("  \n") << "format";
        QTest::newRow("top-level scalar") << 200 << QByteArray("application/json") << QByteArray("42") << "ok 42";
        QTest::newRow("float kept") << 200 << QByteArray("application/json") << QByteArray("[45.0,45]") << "ok [45.0,45]";
        QTest::newRow("member order kept") << 200 << QByteArray("application/json")
                                           << QByteArray(R"({"z":1,"a":2})") << R"(ok {"z":1,"a":2})";
        QTest::newRow("trailing garbage") << 200 << QByteArray("application/json") << QByteArray("{} x") << "format";
        QTest::newRow("404 detail text") << 404 << QByteArray("application/json")
                                         << QByteArray(R"({"detail":"Not Found"})") << "api 404 Not Found";
        // A list of errors reads as their "msg" texts; any other list as its JSON.
        QTest::newRow("422 error list") << 422 << QByteArray("application/json")
                                        << QByteArray(R"({"detail":[{"loc":["body","name"],"msg":"field required"},)"
                                                      R"({"type":"ip_any_address","msg":"value is not a valid IP"}]})")
                                        << "api 422 field required; value is not a valid IP";
        // One element without a "msg" is enough to show the whole list as JSON; joining only the
        // texts that exist would hide the other error.
        QTest::newRow("422 list, one without msg") << 422 << QByteArray("application/json")
                                                   << QByteArray(R"({"detail":[{"msg":"field required"},{"loc":"q"}]})")
                                                   << R"(api 422 [{"msg":"field required"},{"loc":"q"}])";
        QTest::newRow("422 list of texts") << 422 << QByteArray("application/json")
                                           << QByteArray(R"({"detail":["a","b"]})") << R"(api 422 ["a","b"])";
        QTest::newRow("422 msg not text") << 422 << QByteArray("application/json")
                                          << QByteArray(R"({"detail":[{"msg":7}]})") << R"(api 422 [{"msg":7}])";
        QTest::newRow("400 detail object") << 400 << QByteArray("application/json")
                                           << QByteArray(R"({"detail":{"code":7}})") << R"(api 400 {"code":7})";
        // A null detail counts as no detail, so the fallback text with the status is used, as it
        // is for an empty body or a body that is not an object.
        QTest::newRow("403 detail null") << 403 << QByteArray("application/json")
                                         << QByteArray(R"({"detail":null})") << "api 403 Request failed (403)";
        QTest::newRow("500 empty body") << 500 << QByteArray() << QByteArray() << "api 500 Request failed (500)";
        QTest::newRow("409 array body") << 409 << QByteArray("application/json") << QByteArray("[1]")
                                        << "api 409 Request failed (409)";
        // The body is decoded before the status is turned into a failure, so an HTML page ends as
        // "format" and its 502 does not appear.
        QTest::newRow("502 html page") << 502 << QByteArray("text/html")
                                       << QByteArray("<html><body>Bad gateway</body></html>") << "format";
        QTest::newRow("deep but sane nesting") << 200 << QByteArray("application/json")
                                               << QByteArray(100, '[') + QByteArray(100, ']')
                                               << "ok " + QString(100, u'[') + QString(100, u']');
        // A nesting of 100 levels is read normally, one of 100,000 is refused. The status 422
        // sends this reply through the reading of "detail", which has to hold out as well.
        QTest::newRow("absurd nesting") << 422 << QByteArray("application/json")
                                        << "{\"detail\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"
                                        << "format";
        // These three rows mark the edge of success: 201 and 299 give the value, 300 is already a
        // status failure.
        QTest::newRow("201 is success") << 201 << QByteArray("application/json") << QByteArray("{}") << "ok {}";
        QTest::newRow("299 is success") << 299 << QByteArray("application/json") << QByteArray("1") << "ok 1";
        QTest::newRow("300 is failure") << 300 << QByteArray("application/json") << QByteArray("{}")
                                        << "api 300 Request failed (300)";
    }
    void decoding()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        FakeServer server;
        server.enqueue(Scripted::raw(status, body, contentType));
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(server.baseUrl()), QStringLiteral("/x"))), expected);
    }

    void replyForms_data()
    {
        // The same body is read in four ways, and the columns give what each one makes of it.
        // "type" is the failure for a JSON value of the wrong shape.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("object");   // object as Organisation: its id, or the failure kind
        QTest::addColumn<QString>("list");     // list of Organisation: the ids, or the failure kind
        QTest::addColumn<QString>("readers");  // page either form: "n/total" or kind
        QTest::addColumn<QString>("tags");     // page object form: "n/total" or kind
        QTest::newRow("empty body") << QByteArray() << "type" << "type" << "type" << "type";
        QTest::newRow("empty array") << QByteArray("[]") << "type" << "" << "0/0" << "type";
        // An object without an id still gives a record, whose id reads as the text "null". Without
        // a "data" member the list is empty and not an error.
        QTest::newRow("empty object") << QByteArray("{}") << "null" << "" << "0/0" << "0/0";
        QTest::newRow("data null") << QByteArray(R"({"data":null})") << "null" << "" << "0/0" << "0/0";
        QTest::newRow("data not a list") << QByteArray(R"({"data":{}})") << "null" << "type" << "type" << "type";
        QTest::newRow("bare array") << QByteArray(R"([{"id":1},{"id":"b"},{}])") << "type" << "1,b,null" << "3/3" << "type";
        // The total comes from "count" and not from the length of the page: three items of 120
        // give "3/120".
        QTest::newRow("data with count") << QByteArray(R"({"data":[{"id":1},{"id":2},{"id":3}],"count":120})")
                                         << "null" << "1,2,3" << "3/120" << "3/120";
        // A fractional count is cut off, not rounded: 7.9 gives 7.
        QTest::newRow("fractional count") << QByteArray(R"({"data":[{"id":1}],"count":7.9})") << "null" << "1" << "1/7" << "1/7";
        // A count given as text is a failure for the page forms only; the plain list does not look
        // at the count and still gives its item.
        QTest::newRow("count text") << QByteArray(R"({"data":[{"id":1}],"count":"7"})") << "null" << "1" << "type" << "type";
        // With a null count the number of items on the page becomes the total.
        QTest::newRow("count null") << QByteArray(R"({"data":[{"id":1}],"count":null})") << "null" << "1" << "1/1" << "1/1";
        // A single element that is not an object fails the whole list; it is not skipped.
        QTest::newRow("element not object") << QByteArray(R"([{"id":1},2])") << "type" << "type" << "type" << "type";
        QTest::newRow("text") << QByteArray(R"("x")") << "type" << "type" << "type" << "type";
        QTest::newRow("number") << QByteArray("5") << "type" << "type" << "type" << "type";
    }
    void replyForms()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, object);
        QFETCH(QString, list);
        QFETCH(QString, readers);
        QFETCH(QString, tags);
        FakeServer server;
        // A route and not a queued reply, because each row sends four requests, one for each form.
        server.on("GET", "/x", Scripted::raw(200, body, "application/json"));
        ApiClient api(server.baseUrl());
        // Sends a request of its own for each form and converts the reply inside the try, so a
        // failure of the conversion is named just like one of the transport.
        auto run = [&](auto form) -> QString {
            try {
                return form(runSync(TransportAccess::_get(api, QStringLiteral("/x"))));
            } catch (...) {
                return kindOf(std::current_exception());
            }
        };
        QCOMPARE(run([](const Json &v) { return reply::objectAs<Organisation>(v).id; }), object);
        QCOMPARE(run([](const Json &v) {
                     QStringList ids;
                     for (const auto &o : reply::listOf<Organisation>(v))
                         ids << o.id;
                     return ids.join(u',');
                 }),
                 list);
        // This form takes a bare array as well as an object with "data"; the one below takes only
        // the object, which is why their columns differ in the bare-array rows.
        QCOMPARE(run([](const Json &v) {
                     const auto p = TransportAccess::_paginatedReaders(v);
                     return QStringLiteral("%1/%2").arg(p.items.size()).arg(p.total);
                 }),
                 readers);
        QCOMPARE(run([](const Json &v) {
                     const auto p = reply::pageObject<Tag>(v);
                     return QStringLiteral("%1/%2").arg(p.items.size()).arg(p.total);
                 }),
                 tags);
    }

    void transportFailures()
    {
        // Shorter than the 800 ms the first answer takes, so the time-out comes first.
        http::timeouts().standardMs = 300;
        FakeServer server;
        // Slower than the time-out: fails at once, and the late answer is dropped.
        server.enqueue(Scripted::json(Json::object()).after(800));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(server.baseUrl()), QStringLiteral("/slow"))), QStringLiteral("timeout"));
        // 750 ms lies between the 300 ms time-out and the 800 ms answer: a call that waited for
        // the answer could not pass.
        QVERIFY2(clock.elapsed() < 750, "the time-out must not wait for the answer");
        // The connection closed without an answer: a failure, never a
        // second try.
        server.clear();
        server.enqueue(Scripted::closeConnection());
        server.enqueue(Scripted::json({{"sent", "twice"}}));
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(server.baseUrl()), QStringLiteral("/x"))), QStringLiteral("transport"));
        // A second try would have picked up the queued "twice" reply and also shown here as a
        // second request.
        QCOMPARE(server.requests().size(), 1);
        // Nobody listening.
        QTcpServer probe;
        // Port 0 lets the system choose a free port. Closing the probe leaves a port number on
        // which nothing listens.
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 closedPort = probe.serverPort();
        probe.close();
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)), QStringLiteral("/x"))),
                 QStringLiteral("transport"));
        // A body cut short after the headers.
        server.clear();
        // Five bytes arrive where the header promises 100, so the end of the connection is a
        // failure of the transfer and not the end of the body.
        server.enqueue(Scripted::raw(200, "{\"a\":", "application/json").withHeader("Content-Length", "100"));
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(server.baseUrl()), QStringLiteral("/x"))), QStringLiteral("transport"));
        // The 300 ms spent on the time-out and these 500 ms together reach the 800 ms after which
        // the first answer is due.
        QTest::qWait(500); // let the late answer come due: nothing may crash
    }

    void timeoutCoversTheBody()
    {
        // Headers at once, the body never complete: the whole exchange is timed.
        http::timeouts().standardMs = 300;
        FakeServer server;
        // One byte of a promised million arrives and then nothing more. A time-out that ended with
        // the headers would leave this call hanging.
        server.enqueue(Scripted::raw(200, "[", "application/json").withHeader("Content-Length", "1000000").stalled());
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(server.baseUrl()), QStringLiteral("/x"))), QStringLiteral("timeout"));
    }

    // Same-origin redirects are followed, with the token; another origin is
    // never asked: the API explorer gets the 3xx as it came, every other
    // operation the status failure.
    void redirects()
    {
        // A second server on a port of its own serves as the foreign origin. It would answer /y,
        // so following a redirect to it would show as {"at":"other"}.
        FakeServer target;
        target.on("GET", "/y", Scripted::json({{"at", "other"}}));
        FakeServer server;
        server.on("GET", "/same", Scripted::redirect(307, "/api/v1/y"));
        server.on("GET", "/y", Scripted::json({{"at", "same"}}));
        const QByteArray elsewhere = (target.baseUrl() + "/api/v1/y").toUtf8();
        server.on("GET", "/cross", Scripted::redirect(307, elsewhere));
        // This reply has both a Location and a JSON body, which shows that the body of an
        // unfollowed redirect is still read and supplies the failure's message.
        server.on("GET", "/cross-detail",
                  Scripted::json(302, {{"detail", "Moved"}}).withHeader("Location", elsewhere));
        // Another port of the same host is another origin too.
        const QByteArray otherPort = (QStringLiteral("http://127.0.0.1:%1/api/v1/y").arg(target.port())).toUtf8();
        server.on("GET", "/port", Scripted::redirect(308, otherPort));
        const ApiClient api(server.baseUrl(), QStringLiteral("secret"));

        QCOMPARE(outcome(TransportAccess::_get(api, QStringLiteral("/same"))), QStringLiteral(R"(ok {"at":"same"})"));
        // The last request is the followed one, so the token has gone along to the new path on the
        // same origin.
        QCOMPARE(server.last().header("authorization").value_or(""), QByteArray("Bearer secret"));
        QCOMPARE(outcome(TransportAccess::_get(api, QStringLiteral("/cross"))), QStringLiteral("api 307 Request failed (307)"));
        QCOMPARE(outcome(TransportAccess::_get(api, QStringLiteral("/cross-detail"))), QStringLiteral("api 302 Moved"));
        QCOMPARE(outcome(TransportAccess::_get(api, QStringLiteral("/port"))), QStringLiteral("api 308 Request failed (308)"));
        // The raw call does not turn a 3xx into an exception: the caller gets the status and the
        // body and can look at both.
        const RawResponse raw = runSync(api.rawRequest(QStringLiteral("GET"), QStringLiteral("/cross-detail")));
        QCOMPARE(raw.statusCode, 302);
        QCOMPARE(raw.json() ? toJsonText(*raw.json()) : QString(), QStringLiteral(R"({"detail":"Moved"})"));
        QCOMPARE(target.requests().size(), 0);
        // Not even a connection was opened, so neither the token nor the path reached the other
        // origin.
        QCOMPARE(target.connections(), 0);
    }

    // The fake server's faults: each request is seen exactly once, whatever
    // the connection does, and its connection is closed when the caller
    // gets the failure.
    void serverFaults_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<Scripted>("fault");
        QTest::addColumn<QString>("expected");
        // The colon and space at the end make matches() compare only the start, because the
        // network library's own detail follows.
        const QString brokeOff = QStringLiteral("transport: The connection to the server broke off: ");
        const QString late = QStringLiteral("timeout: The server did not answer in time");
        for (const QByteArray &verb : {QByteArray("GET"), QByteArray("POST")}) {
            // Starts a row under a name such as "POST, reset" and fills in its verb; the lines
            // below add the fault and the expected text.
            const auto row = [&](const char *name) -> QTestData & { return QTest::newRow((verb + ", " + name).constData()) << verb; };
            row("stall") << Scripted::stall() << late;
            row("dropped before the answer") << Scripted::dropBeforeBody() << brokeOff;
            row("dropped after the body was read") << Scripted::closeConnection() << brokeOff;
            row("reset") << Scripted::reset() << brokeOff;
        }
    }

    void serverFaults()
    {
        QFETCH(QByteArray, verb);
        QFETCH(Scripted, fault);
        QFETCH(QString, expected);
        http::timeouts().standardMs = 400;
        FakeServer server;
        server.enqueue(fault);
        server.enqueue(Scripted::json({{"sent", "twice"}})); // a second send would get this
        const ApiClient api(server.baseUrl());
        // A create with a body big enough to be in flight when the server drops.
        const Json body = {{"name", std::string(1024 * 1024, 'n')}};
        const QString result = shown(verb == "GET" ? TransportAccess::_get(api, QStringLiteral("/x"))
                                                   : TransportAccess::_post(api, QStringLiteral("/x"), body));
        QVERIFY2(matches(result, expected), qPrintable(result.left(200)));
        // The queued second reply has to stay unused: sending a POST again after a break could
        // create the same thing twice.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.connections(), 1);
        QVERIFY(server.waitForAllClosed(1000));
        // The recorded body must be shorter than the one being sent, which proves that the
        // connection really broke while the body was on its way. The other faults do not cut it
        // off there.
        if (verb == "POST" && fault.fault == Scripted::Fault::dropBeforeBody)
            QVERIFY(server.last().body.size() < toJsonBytes(body).size());
    }

    // What a hostile server can send, and what the caller gets: a readable
    // text, a format or transport failure of its own, never a hang, a freeze
    // or a crash. Large bodies are decoded on a worker thread with the same
    // results, and the caller resumes on its own thread.
    void hostileReplies_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::addColumn<qint64>("ceiling"); // 0: the standard one
        QTest::addColumn<QString>("expected");
        // Two megabytes of spaces make a body large without changing its JSON value, so the rows
        // that use it differ from small replies only in size.
        const QByteArray pad(2 * 1024 * 1024, ' ');
        // The cut text is exactly as long as the limit: the limit less one letters, then the
        // ellipsis.
        QTest::newRow("long detail is cut")
            << Scripted::json(404, {{"detail", std::string(2 * 1024 * 1024, 'd')}}) << qint64(0)
            << QStringLiteral("api: ") + QString(kReadableTextLength - 1, u'd') + u'\u2026';
        // The bracket and the quote take two characters and the ellipsis one, which leaves the
        // limit less three for the letters.
        QTest::newRow("long detail list is cut")
            << Scripted::json(422, {{"detail", Json::array({std::string(100000, 'a'), 2})}}) << qint64(0)
            << QStringLiteral("api: [\"") + QString(kReadableTextLength - 3, u'a') + u'\u2026';
        QTest::newRow("big list") << Scripted::raw(200, bigList(60000), "application/json") << qint64(0)
                                  << "ok array of 60000";
        QTest::newRow("big error reply") << Scripted::raw(410, R"({"detail":"Gone"})" + pad, "application/json")
                                         << qint64(0) << "api: Gone";
        QTest::newRow("big reply, bad UTF-8") << Scripted::raw(200, "[\"" + pad + "\xC3\x28\"]", "application/json")
                                              << qint64(0) << "format: The server's reply is not valid UTF-8";
        QTest::newRow("big reply, not JSON") << Scripted::raw(200, "[" + pad + "x]", "application/json")
                                             << qint64(0) << "format: The server's reply is not valid JSON";
        // The ceiling is 1,048,576 bytes, so a flood of 1,000,000 still fits and is read in full.
        QTest::newRow("just under the ceiling") << Scripted::flood(1000 * 1000) << qint64(1024 * 1024)
                                                << "ok array of 500001";
        QTest::newRow("endless body") << Scripted::flood(64 * 1024 * 1024) << qint64(1024 * 1024)
                                      << "format: The server's reply is too large";
        // Only one byte of the body arrives before the server stalls, so this text can only come
        // from the declared length. Waiting for the body would end as a time-out.
        QTest::newRow("declared length past the ceiling")
            << Scripted::raw(200, "[", "application/json").withHeader("Content-Length", "99999999999").stalled()
            << qint64(1024 * 1024) << "format: The server's reply is too large";
        // qCompress() puts a four-byte length in front of its data; without it, the rest is the
        // zlib stream that the deflate coding stands for.
        QTest::newRow("deflated body")
            << Scripted::raw(200, qCompress("[1,2,3]").mid(4), "application/json").withHeader("Content-Encoding", "deflate")
            << qint64(0) << "ok [1,2,3]";
        // The ceiling counts the bytes as they inflate, not as they travel.
        const QByteArray zeros = "[" + QByteArray(4 * 1024 * 1024, '0') + "]";
        // Four megabytes of zeros shrink to a few kilobytes on the wire. So long a number with
        // leading zeros is not valid JSON either, so the expected text also shows that the ceiling
        // strikes before the parser complains.
        QTest::newRow("small deflated body inflating past the ceiling")
            << Scripted::raw(200, qCompress(zeros, 9).mid(4), "application/json").withHeader("Content-Encoding", "deflate")
            << qint64(1024 * 1024) << "format: The server's reply is too large";
        // The header counts too: here the body is tiny, and the reply is refused for the size of a
        // single header line.
        QTest::newRow("a 10 MB header line")
            << Scripted::json(Json::object()).withHeader("X-Padding", QByteArray(10 * 1024 * 1024, 'p')) << qint64(0)
            << "format: The server's reply is too large";
        QTest::newRow("corrupt gzip") << Scripted::corruptGzip() << qint64(0)
                                      << "transport: The server's reply could not be decompressed";
        // Inflated off the UI thread, in every framing servers use.
        const QByteArray list = bigList(60000);
        // coded() gets the full name, while the header carries only its last word. Both deflate
        // framings are therefore announced as "deflate", and the client has to tell them apart
        // from the data.
        for (const char *coding : {"gzip", "deflate", "bare deflate"})
            QTest::addRow("big list, %s", coding)
                << Scripted::raw(200, coded(list, coding), "application/json")
                       .withHeader("Content-Encoding", QByteArray(coding).split(' ').last())
                << qint64(0) << "ok array of 60000";
        // Gzip data ends in eight bytes of checksum and length. Cutting off six leaves the packed
        // content whole but without its proof, and that must fail too.
        QTest::newRow("gzip cut short")
            << Scripted::raw(200, coded("[1,2,3]", "gzip").chopped(6), "application/json").withHeader("Content-Encoding", "gzip")
            << qint64(0) << "transport: The server's reply could not be decompressed";
        QTest::newRow("a coding not asked for")
            << Scripted::raw(200, "[1,2,3]", "application/json").withHeader("Content-Encoding", "br") << qint64(0)
            << "transport: The server's reply could not be decompressed";
        QTest::newRow("identity") << Scripted::raw(200, "[1,2,3]", "application/json").withHeader("Content-Encoding", "identity")
                                  << qint64(0) << "ok [1,2,3]";
        QTest::newRow("accepted, then closed") << Scripted::closeConnection() << qint64(0)
                                               << "transport: The connection to the server broke off: ";
        QTest::newRow("not HTTP") << Scripted::rawBytes("SSH-2.0-OpenSSH_9.2\r\n") << qint64(0)
                                  << "transport: The server's reply is not valid HTTP";
        // Three bytes of the announced 50 arrive. The break in the transfer is reported, not the
        // unfinished JSON it leaves behind.
        QTest::newRow("body cut short") << Scripted::raw(200, "[1,", "application/json").withHeader("Content-Length", "50")
                                        << qint64(0) << "transport: The connection to the server broke off: ";
    }

    void hostileReplies()
    {
        QFETCH(Scripted, reply);
        QFETCH(qint64, ceiling);
        QFETCH(QString, expected);
        const http::Limits standard = http::limits();
        // A ceiling of 0 in the table keeps the standard one.
        if (ceiling)
            http::limits().maxBodyBytes = ceiling;
        FakeServer server;
        server.enqueue(reply);
        const ApiClient api(server.baseUrl());
        QThread *resumedOn = nullptr;
        // Notes the thread on which the caller goes on, for a result and for a failure alike,
        // since the two come back by different paths. The exception is thrown on so that shown()
        // can still name it.
        auto call = [&]() -> QCoro::Task<Json> {
            try {
                Json value = co_await TransportAccess::_get(api, QStringLiteral("/x"));
                resumedOn = QThread::currentThread();
                co_return value;
            } catch (...) {
                resumedOn = QThread::currentThread();
                throw;
            }
        };
        const QString result = shown(call());
        http::limits() = standard;
        QVERIFY2(matches(result, expected), qPrintable(result.left(400)));
        // Decoding may have moved to a worker, but the code behind the co_await has to run on the
        // thread that made the call.
        QCOMPARE(resumedOn, QThread::currentThread());
        QCOMPARE(server.requests().size(), 1);
        // Receiving stopped: the connection is closed, not drained.
        QVERIFY(server.waitForAllClosed(1000));
    }

    // What a worker's job holds (a reply's body, its tree) is freed on the
    // worker before the caller goes on, whether the job succeeds or fails:
    // freeing a 100 MB body is a stall of its own.
    void workerJobsFreeWhatTheyHoldThere_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("result") << false;
        QTest::newRow("failure") << true;
    }

    void workerJobsFreeWhatTheyHoldThere()
    {
        QFETCH(bool, fails);
        QThread *freedOn = nullptr;
        bool freedBeforeResuming = false;
        // The deleter of the shared pointer runs on whichever thread drops the last reference, so
        // it records where the job's contents are freed. A shared pointer is used because
        // std::function needs a copyable callable.
        std::function<int()> work = [held = std::shared_ptr<int>(new int(7), [&](int *p) {
                                         freedOn = QThread::currentThread();
                                         delete p;
                                     }),
                                     fails] {
            if (fails)
                throw FormatError(QStringLiteral("no"));
            return *held;
        };
        auto call = [&]() -> QCoro::Task<int> {
            int value = -1;
            try {
                // The job is moved in: a copy left in this slot would keep the integer alive, and
                // the worker's release would not be the last one.
                value = co_await http::computeOnWorker(std::move(work));
            } catch (const FormatError &) {
            }
            // Read in the first step after resuming. Had the worker freed its job only later,
            // freedOn would still be null here.
            freedBeforeResuming = freedOn != nullptr;
            co_return value;
        };
        QCOMPARE(runSync(call()), fails ? -1 : 7);
        QVERIFY(freedBeforeResuming);
        QVERIFY(freedOn != QThread::currentThread());
    }

    // A whole fleet for the map (a body past the worker threshold) is
    // read into models, and its JSON freed, on a worker thread: the same
    // records, the same failures.
    void bigMapReply_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("records") << false << "ok 4500";
        QTest::newRow("one element not an object") << true << "type";
    }

    void bigMapReply()
    {
        QFETCH(bool, broken);
        QFETCH(QString, expected);
        Json list = Json::array();
        // Numbers 0, 10, 20 and so on get the position 0/0, which counts as none. That drops 500
        // of the 5000 and leaves the 4500 records expected.
        for (int i = 0; i < 5000; ++i) {
            // Every tenth record has no position and is left out.
            const bool placed = i % 10 != 0;
            // The 250-letter name makes the body large: 5000 of them are already more than 1.2 MB.
            list.push_back({{"id", std::to_string(i)}, {"name", std::string(250, 'n')},
                            {"last_lat", placed ? 52.0 : 0.0}, {"last_lon", placed ? 4.0 : 0.0}});
        }
        if (broken)
            list[4321] = 7;
        // Guards the premise of the test: with a body below the threshold, the worker path would
        // not be taken.
        QVERIFY(toJsonBytes(list).size() > http::limits().workerDecodeBytes);
        // The reader falls behind the transfer, which waits for it again and again.
        http::limits().readerLagBytes = 16 * 1024;
        FakeServer server;
        server.on("GET", "/organizations/o1/tags/map", Scripted::json(list));
        QString result;
        try {
            const QList<MapTag> tags = runSync(ApiClient(server.baseUrl()).tagsMap(QStringLiteral("o1")));
            result = QStringLiteral("ok %1").arg(tags.size());
            // Record 0 has no position, so the first one kept is number 1, and the last of the
            // 4500, at index 4499, is number 4999. value() gives an empty record instead of
            // asserting if the list is too short.
            QCOMPARE(tags.value(0).id, QStringLiteral("1"));
            QCOMPARE(tags.value(4499).id, QStringLiteral("4999"));
        } catch (...) {
            result = kindOf(std::current_exception());
        }
        QCOMPARE(result, expected);
    }

    // The map's body is read while it arrives: every other status, and every
    // failure of the exchange, ends as it would for a body held whole.
    void mapReplyAsItArrives_data()
    {
        QTest::addColumn<Scripted>("answer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        // E9 is "é" in Latin-1 but not valid UTF-8 at this place, so the name comes out right only
        // if the reader goes by the content type.
        const QByteArray cafe = "[{\"name\":\"caf\xE9\",\"last_lat\":1,\"last_lon\":2}]";
        QTest::newRow("server error") << Scripted::json(500, {{"detail", "boom"}}) << "api boom" << 1;
        QTest::newRow("server error page") << Scripted::raw(502, "<html>", "text/html")
                                           << "format The server's reply is not valid JSON" << 1;
        QTest::newRow("broken off in the body")
            << Scripted::rawBytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n"
                                  "[{\"id\":\"a\",")
            << "transport" << 1;
        // Two megabytes against the ceiling of one megabyte that the test sets for all its rows.
        QTest::newRow("past the ceiling") << Scripted::flood(2 * 1024 * 1024)
                                          << "format The server's reply is too large" << 1;
        QTest::newRow("not UTF-8") << Scripted::raw(200, "[{\"name\":\"\xFF\"}]", "application/json")
                                   << "format The server's reply is not valid UTF-8" << 1;
        QTest::newRow("Latin-1") << Scripted::raw(200, cafe, "text/plain") << "ok 1 caf\u00e9" << 1;
        QTest::newRow("empty") << Scripted::empty(200) << "type The server sent a reply that is not a list" << 1;
        // The second request goes to /elsewhere, whose single record is named "Fridge". The body
        // that is read must be the one of the final reply.
        QTest::newRow("redirected") << Scripted::redirect(302, "/api/v1/elsewhere") << "ok 1 Fridge" << 2;
        // A coded body is inflated by the reader as it arrives, the ceiling
        // counting the inflated bytes.
        QByteArray fleet = "[";
        // The 15000 records come to about 844 kB, under the ceiling of 1,048,576 bytes. The check
        // below makes sure of this, so that the coded rows can succeed.
        for (int i = 0; i < 15000; ++i)
            fleet += (i ? ",{\"id\":\"" : "{\"id\":\"") + QByteArray::number(i) + "\",\"name\":\"Fridge\",\"last_lat\":1,\"last_lon\":2}";
        fleet += "]";
        QVERIFY(fleet.size() < 1024 * 1024);
        QTest::newRow("gzip") << Scripted::raw(200, coded(fleet, "gzip"), "application/json").withHeader("Content-Encoding", "gzip")
                              << "ok 15000 Fridge" << 1;
        QTest::newRow("deflate") << Scripted::raw(200, coded(fleet, "deflate"), "application/json").withHeader("Content-Encoding", "deflate")
                                 << "ok 15000 Fridge" << 1;
        // The opposite case: only spaces, which pack very small but inflate to four times the
        // ceiling.
        QTest::newRow("inflating past the ceiling")
            << Scripted::raw(200, coded("[" + QByteArray(4 * 1024 * 1024, ' ') + "]", "gzip"), "application/json")
                   .withHeader("Content-Encoding", "gzip")
            << "format The server's reply is too large" << 1;
        QTest::newRow("gzip, corrupt") << Scripted::corruptGzip() << "transport The server's reply could not be decompressed"
                                       << 1;
    }

    void mapReplyAsItArrives()
    {
        QFETCH(Scripted, answer);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        http::limits().maxBodyBytes = 1024 * 1024;
        FakeServer server;
        server.on("GET", "/organizations/o1/tags/map", answer);
        server.on("GET", "/elsewhere",
                  Scripted::json(Json::array({{{"id", "t1"}, {"name", "Fridge"}, {"last_lat", 1}, {"last_lon", 2}}})));
        QString result;
        try {
            const QList<MapTag> tags = runSync(ApiClient(server.baseUrl()).tagsMap(QStringLiteral("o1")));
            result = QStringLiteral("ok %1 %2").arg(tags.size()).arg(tags.value(0).name);
        } catch (const RuvoError &e) {
            // The kind and the text are joined by a space. Trimming removes that space again when
            // the failure has no text.
            result = (kindOf(std::current_exception()) + u' ' + e.text()).trimmed();
        }
        // Only the start is compared, so a row may name just the kind, as "transport" does for the
        // body that breaks off.
        QVERIFY2(result.startsWith(expected), qPrintable(result));
        QCOMPARE(server.requests().size(), requests);
        QVERIFY(server.waitForAllClosed(1000));
    }

    // A reader that stops after its first piece: the transfer it held back
    // goes on to the end, and the call ends with the reader's result.
    void readerThatStopsEarlyLetsTheTransferEnd()
    {
        // The body of 4 MB is far larger than the 16 KB the reader may lag behind, so the transfer
        // has to pause when nobody reads on.
        http::limits().readerLagBytes = 16 * 1024;
        http::timeouts().standardMs = 5000;
        FakeServer server;
        server.on("GET", "/big", Scripted::raw(200, QByteArray(4 * 1024 * 1024, ' '), "application/json"));
        http::Request request;
        request.method = "GET";
        request.url = QUrl(server.baseUrl() + QStringLiteral("/api/v1/big"));
        // Takes one piece and returns; 0 would mean that the pipe ended without giving any. The
        // rest of the body is never asked for.
        std::function<int(http::BodyPipe &)> read = [](http::BodyPipe &pipe) {
            std::string piece;
            return pipe.next(piece) ? 1 : 0;
        };
        // The second function takes a body held as a whole. Its -1 would show in the result if the
        // reply went that way instead of through the pipe.
        std::function<int(QByteArray &&)> whole = [](QByteArray &&) { return -1; };
        QString result;
        try {
            result = QString::number(runSync(http::sendReadingAsItArrives<int>(request, 5000, read, whole)));
        } catch (...) {
            result = kindOf(std::current_exception());
        }
        QCOMPARE(result, QStringLiteral("1"));
        QVERIFY(server.waitForAllClosed(1000));
    }

    // Seven requests the server never answers do not hold up an eighth;
    // when their time runs out, their connections are closed at once.
    void stalledRequestsDoNotBlockOthers()
    {
        http::timeouts().standardMs = 1000;
        FakeServer server;
        server.on("GET", "/stall", Scripted::stall());
        server.on("GET", "/fast", Scripted::json({{"fast", true}}));
        const ApiClient api(server.baseUrl());
        QStringList stalled;
        // The lambda keeps its captures in itself and not in the coroutine's frame, so it has to
        // outlive the tasks it starts. As a local of this slot, it does.
        auto one = [&]() -> QCoro::Task<void> {
            try {
                co_await TransportAccess::_get(api, QStringLiteral("/stall"));
                stalled << QStringLiteral("ok");
            } catch (...) {
                stalled << kindOf(std::current_exception());
            }
        };
        // The tasks are kept so that the seven calls stay under way side by side while the fast
        // one is made.
        std::vector<QCoro::Task<void>> running;
        for (int i = 0; i < 7; ++i)
            running.push_back(one());
        QVERIFY(server.waitForRequests(7));
        QCOMPARE(outcome(TransportAccess::_get(api, QStringLiteral("/fast"))), QStringLiteral(R"(ok {"fast":true})"));
        QVERIFY(stalled.isEmpty()); // still waiting meanwhile
        // Seven and not eight: the fast request's own connection is already closed, and the
        // stalled ones are untouched.
        QCOMPARE(server.openConnections(), 7);
        QTRY_COMPARE_WITH_TIMEOUT(stalled.size(), 7, 5000);
        QCOMPARE(stalled, QStringList(7, QStringLiteral("timeout")));
        QVERIFY(server.waitForAllClosed(500));
        // The seven stalled requests and the fast one; none was sent again after its time-out.
        QCOMPARE(server.requests().size(), 8);
    }

    // A request tied to a caller ends with it: the connection closes at
    // once and the awaiting code sees Cancelled; a caller already gone
    // sends nothing.
    void callerTie()
    {
        // Ten seconds, far beyond the two allowed below, so a quick end can only come from the
        // caller's going.
        http::timeouts().standardMs = 10000;
        FakeServer server;
        server.on("GET", "/stall", Scripted::stall());
        auto caller = std::make_unique<QObject>();
        const ApiClient api = ApiClient(server.baseUrl()).withCaller(caller.get());
        QCoro::Task<Json> pending = TransportAccess::_get(api, QStringLiteral("/stall"));
        QVERIFY(server.waitForRequests(1));
        QCOMPARE(server.openConnections(), 1);
        QElapsedTimer clock;
        clock.start();
        // Destroys the caller while its request is waiting on the server; that destruction is the
        // only signal the client gets.
        caller.reset();
        QCOMPARE(outcome(std::move(pending)), QStringLiteral("cancelled"));
        QVERIFY2(clock.elapsed() < 2000, "cancelled at once, not at the time-out");
        QVERIFY(server.waitForAllClosed(1000));

        // Already gone: nothing goes out.
        QCOMPARE(outcome(TransportAccess::_get(api, QStringLiteral("/stall"))), QStringLiteral("cancelled"));
        QCOMPARE(server.requests().size(), 1);
        // Neither count has grown since the first call, so the client noticed the dead caller
        // before it opened a connection.
        QCOMPARE(server.connections(), 1);
    }

    // A request whose caller goes before its transfer has started (in the
    // same turn it was made) never connects.
    void callerGoneBeforeTheTransferStarts()
    {
        FakeServer server;
        server.on("GET", "/tags", Scripted::json(Json::array()));
        auto caller = std::make_unique<QObject>();
        const ApiClient api = ApiClient(server.baseUrl()).withCaller(caller.get());
        // No event loop turns between this call and the reset below, so a transfer put off to a
        // later turn has not begun when the caller goes.
        QCoro::Task<Json> gone = TransportAccess::_get(api, QStringLiteral("/tags"));
        caller.reset();
        QCOMPARE(outcome(std::move(gone)), QStringLiteral("cancelled"));
        // A later request on its own goes out, and is the only one.
        QCOMPARE(outcome(TransportAccess::_get(ApiClient(server.baseUrl()), QStringLiteral("/tags"))),
                 QStringLiteral("ok []"));
        // One request and one connection in total, both belonging to the later call; the cancelled
        // one left no trace on the server.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.connections(), 1);
    }

    // Many requests made in one turn start over several turns and their
    // answers, arriving together, are read over several: each request goes
    // out once and each caller gets its answer.
    void manyRequestsAtOnceEachGoOutAndEnd()
    {
        // The server waits for exactly this many connections, which works because the client opens
        // one for each request.
        constexpr int count = 120;
        HeldAnswers server(count);
        const ApiClient api(server.baseUrl());
        QStringList outcomes;
        auto one = [&]() -> QCoro::Task<void> {
            try {
                const Json v = co_await TransportAccess::_get(api, QStringLiteral("/tags"));
                outcomes << QStringLiteral("ok ") + toJsonText(v);
            } catch (...) {
                outcomes << kindOf(std::current_exception());
            }
        };
        std::vector<QCoro::Task<void>> running;
        for (int i = 0; i < count; ++i)
            running.push_back(one());
        // Waiting here turns the event loop, which the client needs to send. Only when the server
        // has taken in all 120 requests are the answers let go.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsRead(), count, 20'000);
        QVERIFY(server.release());
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), count, 20'000);
        // Failures are collected in the same list, so a request that timed out or broke off shows
        // up here by its kind.
        QCOMPARE(outcomes, QStringList(count, QStringLiteral("ok {}")));
    }

    void parallelRequestsCompleteIndependently()
    {
        FakeServer server;
        server.on("GET", "/slow", Scripted::json({{"n", 1}}).after(300));
        server.on("GET", "/fast", Scripted::json({{"n", 2}}));
        ApiClient api(server.baseUrl());
        QStringList order;
        // The path is taken by value: it is copied into the coroutine's frame, whereas a reference
        // would dangle once the task is suspended and the caller's temporary is gone.
        auto one = [&](QString path) -> QCoro::Task<void> {
            const Json v = co_await TransportAccess::_get(api, path);
            order << QString::number(v["n"].get<int>());
        };
        // Both requests are under way before either is waited for, the slow one first.
        auto a = one(QStringLiteral("/slow"));
        auto b = one(QStringLiteral("/fast"));
        // Waiting for the slow call leaves the fast one free to end in the meantime, so "2" is
        // noted before "1". If requests queued behind each other, the order would be the reverse.
        runSync(std::move(a));
        runSync(std::move(b));
        QCOMPARE(order, (QStringList{"2", "1"}));
    }

    // Replies that arrive together end one per turn of the event loop:
    // what each one starts (its caller reads and shows it) has a turn of
    // its own, and a call posted by one reply's caller comes before the
    // next reply is taken.
    void repliesArrivingTogetherEndOnePerTurn()
    {
        constexpr int count = 6;
        HeldAnswers server(count);
        const ApiClient api(server.baseUrl());
        int ended = 0;
        // True at the start because the first reply has no predecessor whose posted call could be
        // outstanding.
        bool lastPostedCame = true;
        QList<bool> turnOfItsOwn;
        auto one = [&]() -> QCoro::Task<void> {
            co_await TransportAccess::_get(api, QStringLiteral("/tags"));
            ++ended;
            // Notes whether the call posted by the previous reply has already run, then clears the
            // flag and posts a new call. Two replies ended in the same turn would make the second
            // note false, because a queued call runs only when the event loop comes round to it.
            turnOfItsOwn << lastPostedCame;
            lastPostedCame = false;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&lastPostedCame] { lastPostedCame = true; }, Qt::QueuedConnection);
        };
        std::vector<QCoro::Task<void>> running;
        for (int i = 0; i < count; ++i)
            running.push_back(one());
        QTRY_COMPARE(server.requestsRead(), count);
        // All six answers are in the client's sockets before its loop turns again, so it has the
        // chance to take them together, which is what it must not do.
        QVERIFY(server.release());
        QTRY_COMPARE(ended, count);
        QCOMPARE(turnOfItsOwn, QList<bool>(count, true));
    }
};

// Sets up an application object without a GUI: the client needs an event loop but no window. The
// moc output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"
