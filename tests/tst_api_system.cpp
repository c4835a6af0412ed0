// The system-tool operations that build their own requests: the API
// explorer's free request, the backup download and the streamed backup
// upload with its header time-out.

#include "api/api_client.h"
#include "api_wire_support.h"
#include "support/fake_server.h"
#include "support/test_util.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>

// QTest::addColumn and QFETCH find a column's type through Qt's meta-type system, so both types
// are declared here for use in the data tables. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ruvo::test::Scripted)
Q_DECLARE_METATYPE(std::optional<ruvo::Json>)

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Answers one request once it has fully arrived: the status and headers at
// once, the body only after a pause. FakeServer writes whole answers, so it
// cannot show that a restore's body is not under the time limit.
class SlowBodyServer : public QTcpServer {
public:
    // The body is held back bodyDelayMs after the headers, so a client whose limit is shorter than
    // that pause passes only if it stops the clock once the headers are in.
    SlowBodyServer(QByteArray body, int bodyDelayMs) : _body(std::move(body)), _delayMs(bodyDelayMs)
    {
        // Port 0 lets the system pick a free port; baseUrl() reads it back, which works as soon as
        // the constructor has returned.
        listen(QHostAddress::LocalHost, 0);
        // One newConnection signal can stand for several waiting connections, hence the loop until
        // nextPendingConnection() returns null.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    void serve(QTcpSocket *socket)
    {
        // The buffer outlives serve() because the request may arrive over several readyRead
        // signals. It belongs to the socket in effect: the destroyed handler frees it, and the
        // socket is a child of the server, so it goes with the server at the latest.
        auto *buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // The upload ends with the closing multipart boundary.
            if (!buffer->endsWith("--\r\n"))
                return;
            // Content-Length announces the full body before any of it is sent, so the client knows
            // that the reply is not finished yet.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(_body.size()) + "\r\nConnection: close\r\n\r\n");
            // Hands the headers to the system now, so that they travel well ahead of the body.
            socket->flush();
            // With the socket as context, the timer's call is dropped if the socket is deleted
            // during the pause, so the lambda cannot touch a dead socket.
            QTimer::singleShot(_delayMs, socket, [this, socket] {
                socket->write(_body);
                // Closes only after the pending bytes are written, so the body just queued is not
                // cut off.
                socket->disconnectFromHost();
            });
        });
    }

    QByteArray _body;
    int _delayMs;
};

// Creates the folders above the path as well, and returns the path so that a test can build its
// fixture in one expression. The file is closed by the time the caller gets the path back.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A short write counts as a failure too. It ends the whole run, since a test on a half-written
    // fixture would prove nothing.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The headers of the one part of a multipart body, and its content.
struct Part {
    QByteArray headers;
    QByteArray content;
};

// Cuts the body apart by the boundary given in Content-Type. A body that does not start and end
// with the expected delimiters yields an empty Part, which then fails the caller's header check.
// The caller has to make sure first that the header carries "boundary=".
Part onlyPart(const RecordedRequest &r)
{
    const QByteArray type = r.header("Content-Type").value_or(QByteArray());
    QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    // The boundary may be quoted in the header, but the quotes are not part of the delimiter in
    // the body.
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray open = "--" + boundary + "\r\n";
    // The line break before the closing delimiter belongs to the delimiter, not to the content.
    // Counting it here keeps the content exact to the byte.
    const QByteArray close = "\r\n--" + boundary + "--\r\n";
    if (!r.body.startsWith(open) || !r.body.endsWith(close))
        return {};
    const QByteArray inner = r.body.mid(open.size(), r.body.size() - open.size() - close.size());
    const qsizetype split = inner.indexOf("\r\n\r\n");
    // The 4 skips the blank line's "\r\n\r\n". The last header therefore ends without a line break
    // in Part::headers, whichever header that is.
    return {inner.left(split), inner.mid(split + 4)};
}

} // namespace

// Most tests script a reply on a local server, run one ApiClient call and compare its outcome as a
// short text such as "200 json ..." or "error transport". What the server recorded then shows what
// was really sent, and how often.
class ApiSystemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Time-outs and limits are shared by the whole process, so a test that changes them would
    // affect the next one. cleanup() also runs after a failed test.
    void init() { http::timeouts() = {}; }
    void cleanup()
    {
        http::timeouts() = {};
        http::limits() = {};
    }

    // ---- the API explorer's free request ----

    void rawRequestSends_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<Json>>("body");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("sentBody");
        QTest::addColumn<bool>("contentType");
        // No body at all, as distinct from Json(nullptr), which is a body holding JSON null; the
        // "patch null body" row covers that case.
        const std::optional<Json> none;
        QTest::newRow("relative, lower case") << "get" << "users/me" << none << QByteArray("GET /api/v1/users/me")
                                              << QByteArray() << false;
        QTest::newRow("with prefix") << "GET" << "/api/v1/users/me" << none << QByteArray("GET /api/v1/users/me")
                                     << QByteArray() << false;
        // A method outside the known set is expected to go out as a GET.
        QTest::newRow("unknown method") << "OPTIONS" << "/users/me" << none << QByteArray("GET /api/v1/users/me")
                                        << QByteArray() << false;
        QTest::newRow("get ignores body") << "get" << "/x" << std::optional<Json>(Json{{"a", 1}})
                                          << QByteArray("GET /api/v1/x") << QByteArray() << false;
        // The content type depends on the method, not on the body: a DELETE announces JSON even
        // when it sends nothing.
        QTest::newRow("delete without body") << "delete" << "/tags/t1" << none
                                             << QByteArray("DELETE /api/v1/tags/t1") << QByteArray() << true;
        QTest::newRow("post with body, query as typed")
            << "Post" << "/tags/?skip=0&limit=5" << std::optional<Json>(Json{{"name", "é"}})
            << QByteArray("POST /api/v1/tags/?skip=0&limit=5") << QByteArray("{\"name\":\"\xC3\xA9\"}") << true;
        // JSON null sends zero bytes, not the four letters "null".
        QTest::newRow("patch null body") << "PATCH" << "/licenses/l1" << std::optional<Json>(Json(nullptr))
                                         << QByteArray("PATCH /api/v1/licenses/l1") << QByteArray() << true;
        // Key order and number form must survive: z stays before a, and 2.0 does not become 2.
        // Only the spaces go.
        QTest::newRow("post array, key order") << "POST" << "/x" << std::optional<Json>(parseJson(std::string_view(R"([1, {"z": 2.0, "a": null}])")))
                                               << QByteArray("POST /api/v1/x") << QByteArray(R"([1,{"z":2.0,"a":null}])") << true;
        // An empty object is still a body and is sent as "{}", unlike null.
        QTest::newRow("put") << "put" << "/admin/demo" << std::optional<Json>(Json::object())
                             << QByteArray("PUT /api/v1/admin/demo") << QByteArray("{}") << true;
    }

    void rawRequestSends()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(std::optional<Json>, body);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, sentBody);
        QFETCH(bool, contentType);
        FakeServer server;
        server.enqueue(Scripted::json({{"ok", true}}));
        // The base URL ends in two extra slashes; the expected lines have a single slash before
        // "api", so the client has to trim them.
        const ApiClient api(server.baseUrl() + "//", QStringLiteral("tok"));
        QCOMPARE(run(api.rawRequest(method, path, body)), QStringLiteral(R"(200 json {"ok":true})"));
        QCOMPARE(server.last().line(), line);
        QCOMPARE(server.last().body, sentBody);
        // Comparing optionals tells a missing header from an empty one: GET must send no
        // Content-Type at all.
        QCOMPARE(server.last().header("Content-Type"),
                 contentType ? std::optional<QByteArray>("application/json") : std::nullopt);
        QCOMPARE(server.last().header("Authorization").value_or(""), QByteArray("Bearer tok"));
    }

    void rawRequestReplies_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::addColumn<QString>("expected");
        // For a raw request an error status is an ordinary result with its status and body, not a
        // failure. Only undecodable text or a broken connection gives an error.
        QTest::newRow("404 text") << Scripted::raw(404, "Not Found", "text/plain") << "404 text Not Found";
        QTest::newRow("204 empty") << Scripted::empty(204) << "204 none";
        QTest::newRow("500 detail is data") << Scripted::json(500, {{"detail", "boom"}})
                                            << R"(500 json {"detail":"boom"})";
        QTest::newRow("json string") << Scripted::json("hi") << R"(200 json "hi")";
        // The single byte E9 is not valid UTF-8 here, so the expected é shows that the text was
        // read as Latin-1.
        QTest::newRow("html, latin-1") << Scripted::raw(502, "<p>caf\xE9</p>", "text/html")
                                       << QString::fromUtf8("502 text <p>caf\xC3\xA9</p>");
        // FF does not exist in the declared ASCII charset, so there is no text to return even
        // though the status is 200.
        QTest::newRow("undecodable") << Scripted::raw(200, "\xFF", "application/json; charset=us-ascii")
                                     << "error format";
        QTest::newRow("dropped") << Scripted::closeConnection() << "error transport";
        // Same origin and all: the redirect is the answer, nothing follows it.
        QTest::newRow("302 same origin") << Scripted::redirect(302, "/api/v1/x") << "302 none";
        QTest::newRow("301 with body") << Scripted::json(301, {{"detail", "Moved"}}).withHeader("Location", "/api/v1/y")
                                       << R"(301 json {"detail":"Moved"})";
    }

    void rawRequestReplies()
    {
        QFETCH(Scripted, reply);
        QFETCH(QString, expected);
        FakeServer server;
        server.enqueue(reply);
        server.enqueue(Scripted::json({{"sent", "twice"}})); // a second send would get this
        QCOMPARE(run(ApiClient(server.baseUrl()).rawRequest("GET", "/x")), expected);
        // Both counts are needed: a retry that connected again but never delivered a full request
        // would show only in the connection count.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.connections(), 1);
    }

    void rawRequestBadBase()
    {
        // The first base has no scheme and the second one is not HTTP. Both must be turned down as
        // a bad argument, not reported as a failed connection.
        QCOMPARE(run(ApiClient(QStringLiteral("not a url")).rawRequest("GET", "/x")), QStringLiteral("error argument"));
        QCOMPARE(run(ApiClient(QStringLiteral("ftp://h")).rawRequest("GET", "/x")), QStringLiteral("error argument"));
    }

    // ---- backup download ----

    // Every reply against an earlier backup on disk: a 2xx replaces it
    // with exactly the bytes received (never parsed), anything else leaves
    // it whole.
    void exportBackupReplies_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("onDisk");
        // Ten ASCII characters plus the byte FF make the 11 that "wrote 11" reports. The bytes are
        // neither JSON nor UTF-8, so any attempt to parse or decode them would show.
        const QByteArray notJson("{not json \xFF", 11);
        QTest::newRow("2xx not parsed") << Scripted::raw(200, notJson, "application/json") << "wrote 11" << notJson;
        // An empty 200 reply is still a success, so the old backup is replaced by an empty file.
        QTest::newRow("empty zip") << Scripted::empty(200) << "wrote 0" << QByteArray();
        // The HTML page is not used as the message; a general text with the status stands in for
        // it.
        QTest::newRow("403 html") << Scripted::raw(403, "<html><body>Forbidden</body></html>", "text/html")
                                  << "api 403 Request failed (403)" << QByteArray("OLD");
        QTest::newRow("404 detail") << Scripted::json(404, {{"detail", "No backup"}}) << "api 404 No backup"
                                    << QByteArray("OLD");
        // A detail that is not a string is shown as compact JSON.
        QTest::newRow("422 detail list") << Scripted::json(422, {{"detail", {{{"loc", "q"}}}}})
                                         << R"(api 422 [{"loc":"q"}])" << QByteArray("OLD");
        // Unlike in rawRequest, an undecodable error body does not hide the status: the result is
        // still an API error, with the general text.
        QTest::newRow("500 undecodable") << Scripted::raw(500, "{\"detail\":\"\xFF\"}", "application/json")
                                         << "api 500 Request failed (500)" << QByteArray("OLD");
        QTest::newRow("500 empty") << Scripted::empty(500) << "api 500 Request failed (500)" << QByteArray("OLD");
        // Content-Length promises 100000 bytes but only 9 arrive before the connection ends. The
        // 200 status alone must not be enough to replace the old file.
        QTest::newRow("dropped mid-body")
            << Scripted::raw(200, "PK\x03\x04 half", "application/zip").withHeader("Content-Length", "100000")
            << "error transport" << QByteArray("OLD");
    }

    void exportBackupReplies()
    {
        QFETCH(Scripted, reply);
        QFETCH(QString, expected);
        QFETCH(QByteArray, onDisk);
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath("backup.zip"), "OLD");
        FakeServer server;
        server.enqueue(reply);
        QCOMPARE(run(ApiClient(server.baseUrl(), QStringLiteral("t")).exportBackup(false, path)), expected);
        QCOMPARE(server.last().query, QByteArray("include_readings=false"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), onDisk);
        // Nothing is left beside it (QSaveFile's temporary file went).
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("backup.zip")});
    }

    // The body goes to disk, not to memory: a reply far past the REST
    // ceiling arrives whole, and the folders on the way are created.
    void exportBackupPastTheCeiling()
    {
        http::limits().maxBodyBytes = 64 * 1024;
        // 196625 bytes, just over three times the 65536-byte ceiling set above. The extra 17 keep
        // the size from being a round multiple of it.
        QByteArray zip(3 * 64 * 1024 + 17, '\0');
        // As 31 is odd, the pattern runs through all 256 byte values before it repeats, so lost or
        // swapped bytes are likely to show in the comparison.
        for (qsizetype i = 0; i < zip.size(); ++i)
            zip[i] = char(i * 31);
        FakeServer server;
        server.enqueue(Scripted::raw(200, zip, "application/zip"));
        server.enqueue(Scripted::raw(200, zip, "application/zip"));
        QTemporaryDir dir;
        const QString path = dir.filePath("a/b/ruvo_backup.zip");
        QCOMPARE(run(ApiClient(server.baseUrl()).exportBackup(true, path)),
                 QStringLiteral("wrote %1").arg(zip.size()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == zip);
        // An error page past the ceiling is still refused.
        server.clear();
        // The same bytes as an error reply have to be read into memory to look for a message, so
        // here the ceiling applies.
        server.enqueue(Scripted::raw(500, zip, "text/plain"));
        QCOMPARE(run(ApiClient(server.baseUrl()).exportBackup(true, path)), QStringLiteral("error format"));
    }

    void exportBackupUnwritable()
    {
        QTemporaryDir dir;
        const QString blocker = writeFile(dir.filePath("file"), "x");
        FakeServer server;
        server.enqueue(Scripted::raw(200, "PK", "application/zip"));
        // The folder would have to be where a file is.
        QCOMPARE(run(ApiClient(server.baseUrl()).exportBackup(true, blocker + "/ruvo_backup.zip")),
                 QStringLiteral("error file"));
        // The target is found unusable before anything is sent, so the server is not asked for a
        // backup that could not be stored.
        QCOMPARE(server.requests().size(), 0);
    }

    void exportBackupWholeExchangeTimeout()
    {
        // The limit covers the whole download: headers that arrive in time do not stop the clock,
        // and the stalled body runs into the 300 ms.
        http::timeouts().longMs = 300;
        FakeServer server;
        // Headers at once, the body never completes.
        server.enqueue(Scripted::raw(200, "PK", "application/zip").withHeader("Content-Length", "100000").stalled());
        QTemporaryDir dir;
        QCOMPARE(run(ApiClient(server.baseUrl()).exportBackup(true, dir.filePath("b.zip"))),
                 QStringLiteral("error timeout"));
        QVERIFY(!QFile::exists(dir.filePath("b.zip")));
    }

    void exportBackupUsesLongLimit()
    {
        // The reply comes after 400 ms, past the standard limit of 100 but well within the long
        // one of 5000. Success therefore proves which limit is in force.
        http::timeouts().standardMs = 100;
        http::timeouts().longMs = 5000;
        FakeServer server;
        server.enqueue(Scripted::raw(200, "PK", "application/zip").after(400));
        QTemporaryDir dir;
        QCOMPARE(run(ApiClient(server.baseUrl()).exportBackup(true, dir.filePath("b.zip"))),
                 QStringLiteral("wrote 2"));
    }

    // ---- backup upload ----

    void restorePart_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("disposition");
        // Only the last part of the path is sent as the file name; the local folders stay private
        // to the client.
        QTest::newRow("several folders") << "a/b/c/ruvo-2026-12-15.zip"
                                         << QByteArray(R"(form-data; name="file"; filename="ruvo-2026-12-15.zip")");
        // The name goes out as raw UTF-8 in the plain filename parameter.
        QTest::newRow("space and non-ascii") << "x/my backup é.zip"
                                             << QByteArray("form-data; name=\"file\"; filename=\"my backup \xC3\xA9.zip\"");
#ifndef Q_OS_WIN
        // A quote cannot end the parameter early.
        QTest::newRow("quote") << "x/a\"b.zip" << QByteArray(R"(form-data; name="file"; filename="a%22b.zip")");
#endif
    }

    void restorePart()
    {
        QFETCH(QString, relative);
        QFETCH(QByteArray, disposition);
        QTemporaryDir dir;
        // 70000 bytes that run through all byte values, among them zero, CR, LF and the dash, so
        // content resembling text or delimiters must pass unchanged.
        QByteArray bytes;
        for (int i = 0; i < 70000; ++i)
            bytes.append(char(i * 7));
        const QString path = writeFile(dir.filePath(relative), bytes);
        FakeServer server;
        server.enqueue(Scripted::json({{"restored", true}}));
        QCOMPARE(run(ApiClient(server.baseUrl(), QStringLiteral("t")).restoreBackup(path)),
                 QStringLiteral(R"({"restored":true})"));
        const RecordedRequest r = server.last();
        QCOMPARE(r.line(), QByteArray("POST /api/v1/admin/backup/restore"));
        // Checked before onlyPart(), which relies on the boundary being there.
        QVERIFY(r.header("Content-Type").value_or("").startsWith("multipart/form-data; boundary="));
        QCOMPARE(r.header("Accept").value_or(""), QByteArray("application/json"));
        QCOMPARE(r.header("Authorization").value_or(""), QByteArray("Bearer t"));
        const Part part = onlyPart(r);
        // Header order is left open: the disposition ends in a line break if another header
        // follows, and in none if it is the last.
        QVERIFY2(part.headers.contains("Content-Disposition: " + disposition + "\r\n")
                     || part.headers.endsWith("Content-Disposition: " + disposition),
                 part.headers);
        QVERIFY(part.headers.contains("Content-Type: application/octet-stream"));
        QCOMPARE(part.content.size(), bytes.size());
        QVERIFY(part.content == bytes);
    }

    void restoreUnreadableFile_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing") << "nope/backup.zip";
        QTest::newRow("a folder") << "folder";
    }

    void restoreUnreadableFile()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        // Makes the "a folder" row point at something that exists but cannot be read as a file;
        // "nope" is never created.
        QDir(dir.path()).mkpath(QStringLiteral("folder"));
        FakeServer server;
        QCOMPARE(run(ApiClient(server.baseUrl()).restoreBackup(dir.filePath(relative))),
                 QStringLiteral("error argument"));
        QCOMPARE(server.requests().size(), 0);
    }

    void restoreRejected()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath("b.zip"), "PK");
        FakeServer server;
        server.enqueue(Scripted::json(400, {{"detail", "Not a backup"}}));
        QCOMPARE(run(ApiClient(server.baseUrl()).restoreBackup(path)), QStringLiteral("api 400 Not a backup"));
    }

    // A restore must never run twice: whatever happens to the connection,
    // the upload goes out once, and the failure is a transport failure.
    void restoreIsSentOnce_data()
    {
        QTest::addColumn<Scripted>("reply");
        QTest::newRow("dropped before the body was read") << Scripted::dropBeforeBody();
        QTest::newRow("dropped after the body was read") << Scripted::closeConnection();
        QTest::newRow("reset") << Scripted::reset();
    }

    void restoreIsSentOnce()
    {
        QFETCH(Scripted, reply);
        QTemporaryDir dir;
        // At 4 MiB the upload is unlikely to fit into the socket buffers at once, so a connection
        // dropped before the body is read breaks it midway.
        const QString path = writeFile(dir.filePath("b.zip"), QByteArray(4 * 1024 * 1024, 'z'));
        FakeServer server;
        server.enqueue(reply);
        // A second send would get this reply and turn the expected transport error into a visible
        // success.
        server.enqueue(Scripted::json({{"restored", "twice"}}));
        QCOMPARE(run(ApiClient(server.baseUrl(), QStringLiteral("t")).restoreBackup(path)),
                 QStringLiteral("error transport"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.connections(), 1);
    }

    void restoreHeaderTimeout()
    {
        http::timeouts().longMs = 300;
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath("b.zip"), "PK");
        FakeServer server;
        server.enqueue(Scripted::json({{"restored", true}}).after(1500));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(run(ApiClient(server.baseUrl()).restoreBackup(path)), QStringLiteral("error timeout"));
        // The server answers only after 1500 ms, so ending before 1400 shows that the client gave
        // up by itself. The gap above the 300 ms limit leaves room for slow machines.
        QVERIFY2(clock.elapsed() < 1400, qPrintable(QString::number(clock.elapsed())));
    }

    void restoreBodyAfterHeadersHasNoLimit()
    {
        // The body comes 900 ms after the headers, three times the limit, and the restore must
        // still succeed. This is the opposite of the download, where the limit covers the body
        // too.
        http::timeouts().longMs = 300;
        QTemporaryDir dir;
        const QString path = writeFile(dir.filePath("b.zip"), "PK");
        SlowBodyServer server(R"({"restored":true})", 900);
        QCOMPARE(run(ApiClient(server.baseUrl()).restoreBackup(path)), QStringLiteral(R"({"restored":true})"));
    }
};

// The tests need an event loop for sockets and timers but no display, so a core application is
// enough. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(ApiSystemTest)
#include "tst_api_system.moc"
