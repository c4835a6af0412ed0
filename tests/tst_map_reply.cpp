// The tag map's streaming reader against the tree reader it replaces: for
// hostile replies (wrong kinds per member, cut bodies, bad UTF-8 and
// escapes, records that are no objects, numbers at the ends of the range,
// deep nesting) both end alike, through the whole decode of a reply.

#include "api/body_pipe.h"
#include "api/map_reply.h"
#include "api/reply.h"
#include "fuzz/map_outcome.h"
#include "support/test_util.h"

#include <QTest>

using namespace ruvo;

namespace {

// Builds the reply by hand, so no row needs a server. A null contentType leaves the header out,
// while an empty one is still added as an empty value.
HttpResponse response(const QByteArray &body, int status, const char *contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    if (contentType)
        r.headers.append({QByteArray("Content-Type"), QByteArray(contentType)});
    return r;
}

// A complete record with a position, so the map keeps it. Rows splice it into larger bodies, and
// their expected texts begin with its id and name.
const QByteArray kFridge = R"({"id":"t1","name":"Fridge","epcid":"E1","state":"LOGGING","last_lat":52.5,"last_lon":13.4,"last_seen_at":"2026-12-14T10:00:30Z"})";

} // namespace

class TestMapReply : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row added here.
    void bothReadersEndAlike_data();
    void bothReadersEndAlike();
    void codedBodyEndsAtTheNextPieceOnceAbandoned();
};

void TestMapReply::bothReadersEndAlike_data()
{
    // Names and types must match the QFETCH calls in the test, and the order must match the values
    // streamed into each row.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("expected"); // the start of the outcome

    const QString json = QStringLiteral("application/json");
    // Takes the common case as default: status 200 and JSON. A literal passed as body ends at its
    // first NUL, so rows with a NUL build a QByteArray with an explicit length.
    auto row = [&](const char *name, const QByteArray &body, const char *expected, int status = 200,
                   const QString &type = QStringLiteral("application/json")) {
        QTest::newRow(name) << body << status << type << QString::fromUtf8(expected);
    };
    // Shapes of the reply.
    row("list", "[" + kFridge + "]", "records: t1|Fridge|E1|LOGGING|52.5|13.4|2026-12-14T10:00:30.000Z");
    row("page object", R"({"count":1,"data":[)" + kFridge + "]}", "records: t1|Fridge");
    row("no data member", R"({"count":3})", "records: ");
    row("null data", R"({"data":null})", "records: ");
    row("data not a list", R"({"data":{"a":1}})", "TypeError: The server sent a \"data\" member");
    // The first "data" holds a number, which would be a TypeError by itself. Since the later
    // member replaces it, a reader may not fail for good on the first.
    row("last data counts", R"({"data":[1],"data":[)" + kFridge + "]}", "records: t1");
    row("scalar reply", "5", "TypeError: The server sent a reply that is not a list");
    row("null reply", "null", "TypeError: The server sent a reply that is not a list");
    row("empty body", "", "TypeError: The server sent a reply that is not a list");
    // Differs from the empty body above: no bytes at all count as a reply of the wrong kind, white
    // space alone as broken JSON.
    row("white space only", " \n", "FormatError: The server's reply is not valid JSON");
    row("byte order mark", "\xEF\xBB\xBF[" + kFridge + "]", "records: t1");
    // Records that are no objects, and the order of failures.
    row("number element", "[1," + kFridge + "]", "TypeError: The server sent a list element that is not an object");
    row("list element", "[[" + kFridge + "]]", "TypeError: The server sent a list element");
    row("null element", "[null]", "TypeError: The server sent a list element");
    // The element 1 is already wrong, yet the broken literal after it decides. A streaming reader
    // therefore has to read to the end before it reports a TypeError.
    row("syntax error after a wrong element", R"([1,{"x":tru}])", "FormatError: The server's reply is not valid JSON");
    row("wrong state before a good record", R"([{"state":5,"last_lat":1,"last_lon":1},)" + kFridge + "]",
        "TypeError: The server sent \"state\" as something other than a text");
    // The same wrong state as in the row above, but without a position the record is dropped and
    // its state raises no error.
    row("wrong state of a record without position", R"([{"state":5}])", "records: ");
    // Each member the map reads, of every wrong kind.
    for (const char *value : {"true", "false", "null", "{}", "[1,2]", "\"52.5\"", "\" 7 \"", "\"abc\"", "\"inf\"",
                              "\"1e400\"", "-0", "0", "91", "-180", "1e-400", "18446744073709551616",
                              "-9223372036854775809", "1E2", "4.9e-324"}) {
        // 19 values for two members make 38 rows. Among the values are 91, too large for a
        // latitude but not for a longitude, 2^64, one below the smallest 64-bit integer, and
        // 1e-400, too small for a double.
        for (const char *key : {"last_lat", "last_lon"}) {
            // The other coordinate stays valid at 10, so the value under test alone decides. The
            // key is wrapped in a QByteArray because == on two char pointers would compare
            // addresses.
            const QByteArray other = QByteArray(key) == "last_lat" ? "\"last_lon\":10" : "\"last_lat\":10";
            const QByteArray body = "[{\"id\":\"x\"," + other + ",\"" + key + "\":" + value + "}]";
            // The expected start is empty and matches any outcome, so these rows check only that
            // the readers agree.
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(key, value))) << body << 200 << json << QString();
        }
    }
    for (const char *value : {"5", "true", "null", "{\"b\":[1,\"c\"]}", "[]", "\"\"", "1.50", "\"a\\\"b\""}) {
        for (const char *key : {"id", "name", "epcid", "state", "last_seen_at"}) {
            // Both coordinates are present because a record without a position is dropped, which
            // would hide how the text member is read.
            const QByteArray body = "[{\"last_lat\":1,\"last_lon\":2,\"" + QByteArray(key) + "\":" + value + "}]";
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(key, value))) << body << 200 << json << QString();
        }
    }
    row("bad date", R"([{"last_lat":1,"last_lon":2,"last_seen_at":"yesterday"}])", "records: null|Tag||<none>|1|2|<none>");
    row("repeated member", R"([{"last_lat":1,"last_lon":2,"name":"a","name":"b"}])", "records: null|b");
    row("nested unknown members", R"([{"x":{"y":[1,{"z":null}],"w":"\u00e9"},"last_lat":1,"last_lon":2}])", "records: ");
    // Cut bodies.
    row("cut in a record", R"([{"id":"a","last_lat":1,)", "FormatError: The server's reply is not valid JSON");
    row("cut in a string", R"([{"id":"a)", "FormatError");
    row("open list", "[", "FormatError");
    row("open page", R"({"data":[)", "FormatError");
    row("cut escape", R"([{"id":"\u00)", "FormatError");
    row("trailing text", "[] x", "FormatError");
    row("closed twice", "[]]", "FormatError");
    // The length 5 keeps the bytes from the NUL on. Without it the body would be just "[]", which
    // is valid.
    row("nul after the reply", QByteArray("[]\0]]", 5), "FormatError: The server's reply is not valid JSON");
    row("nul right after the reply", QByteArray("[]\0", 3), "FormatError: The server's reply is not valid JSON");
    row("nul inside the reply", QByteArray("[\0]", 3), "FormatError");
    // Texts and escapes.
    row("escapes", R"([{"id":"a\u00e9\ud83d\ude00\n\/","last_lat":1,"last_lon":2}])", "records: a\u00e9\U0001F600\n/");
    row("lone high surrogate", R"([{"id":"\ud800","last_lat":1,"last_lon":2}])", "FormatError");
    // The bad escape sits in a member the map does not use, so skipped values have to be checked
    // as strictly as the ones it reads.
    row("lone low surrogate", R"([{"x":"\udc00"}])", "FormatError");
    row("unknown escape", R"([{"id":"\x41"}])", "FormatError");
    row("raw control character", "[{\"id\":\"a\tb\"}]", "FormatError");
    // The expected start stops before the NUL, so what follows the "a" is covered only by
    // comparing the two readers.
    row("escaped nul", R"([{"id":"a\u0000b","last_lat":1,"last_lon":2}])", "records: a");
    // C3 opens a two-byte sequence, but the closing quote follows in place of its second byte.
    row("invalid UTF-8 in a name", "[{\"name\":\"caf\xC3\",\"last_lat\":1,\"last_lon\":2}]", "FormatError: The server's reply is not valid UTF-8");
    row("overlong UTF-8", "[{\"name\":\"\xC0\xAF\"}]", "FormatError: The server's reply is not valid UTF-8");
    row("Latin-1 reply", "[{\"name\":\"caf\xE9\",\"last_lat\":1,\"last_lon\":2}]", "records: null|caf\u00e9", 200,
        QStringLiteral("text/plain"));
    // Numbers.
    row("coordinates past the range", R"([{"last_lat":1e400,"last_lon":1}])", "FormatError: The server's reply is not valid JSON");
    row("overflow in an unknown member", R"([{"x":-1e400}])", "FormatError");
    // A 1 with 400 zeros is 1e400 written out, beyond the largest double of about 1.8e308, so it
    // fails without any exponent.
    row("huge integer in an unknown member", "[{\"x\":1" + QByteArray(400, '0') + "}]", "FormatError");
    row("leading zero", R"([{"last_lat":01,"last_lon":1}])", "FormatError");
    row("bare minus", R"([{"x":-}])", "FormatError");
    row("no fraction digits", R"([{"x":1.}])", "FormatError");
    row("no exponent digits", R"([{"x":1e+}])", "FormatError");
    row("plus sign", R"([{"x":+1}])", "FormatError");
    row("bad literal", R"([{"x":nul}])", "FormatError");
    // Nesting.
    row("deep inside a record", "[{\"x\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}]",
        "FormatError: The server's reply is nested too deeply");
    // The x is a syntax error at the second byte, yet the nesting after it names the failure.
    row("deep and broken", "[x" + QByteArray(600, '['), "FormatError: The server's reply is nested too deeply");
    // Brackets inside a string are text and add no depth.
    row("deep in a string", "[{\"x\":\"" + QByteArray(600, '[') + "\"}]", "records: ");
    // What decides the failure lies after where a reader stops.
    row("syntax error, then deep nesting", "[1,," + QByteArray(512, '['), "FormatError: The server's reply is nested too deeply");
    // After the bad escape the string is still open, so the 600 brackets stay text and the syntax
    // error stands. In the next row the string is closed first, so its braces do count.
    row("bad escape, then brackets in the string", "[\"\\x" + QByteArray(600, '[') + "\"]",
        "FormatError: The server's reply is not valid JSON");
    row("cut surrogate pair, then deep nesting", "[\"\\ud800\"" + QByteArray(600, '{'),
        "FormatError: The server's reply is nested too deeply");
    // The NUL alone would be a JSON error, as in the rows above. The FF behind it wins, so the
    // encoding of the whole body ranks before its syntax.
    row("invalid UTF-8 after a nul", QByteArray("[]\0\xFF", 4), "FormatError: The server's reply is not valid UTF-8");
    row("ASCII reply with a high byte", "[{\"name\":\"caf\xE9\"}]", "FormatError: The server's reply is not valid ASCII", 200,
        QStringLiteral("application/json; charset=us-ascii"));
    row("UTF-8 sequences of every length", "[{\"name\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\",\"last_lat\":1,\"last_lon\":2}]",
        "records: null|\u00e9\u20ac\U0001F600");
    row("UTF-8 cut at the end", "[]\xE2\x82", "FormatError: The server's reply is not valid UTF-8");
    // Failures of the server.
    row("server error", R"({"detail":"boom"})", "RuvoError: boom", 500);
    // An error page that is not JSON has no detail to show and ends as a FormatError instead of a
    // RuvoError.
    row("server error page", "<html>", "FormatError", 502);
}

// Runs each row through the streaming reader on the whole text, through the tree reader, and for a
// success status through the pipe in many cuts. Outcomes are compared as strings, so a list of
// records and a thrown error can be checked the same way.
void TestMapReply::bothReadersEndAlike()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, contentType);
    QFETCH(QString, expected);
    const QByteArray type = contentType.toUtf8();
    const HttpResponse r = response(body, status, type.constData());
    const QString streamed = test::mapOutcome([&] {
        // The view passed to mapTags borrows these bytes, so text has to live until mapTags
        // returns.
        const QByteArray text = reply::successText(r);
        return reply::mapTags(std::string_view(text.constData(), size_t(text.size())));
    });
    // The reference: the whole reply is decoded before any element is looked at, so a syntax error
    // anywhere comes before a TypeError. Elements are then taken in order, and the first bad one
    // decides.
    const QString tree = test::mapOutcome([&] {
        const Json value = reply::decode(r);
        QList<MapTag> out;
        for (const Json &item : reply::list(value)) {
            if (!item.is_object())
                throw TypeError(QStringLiteral("The server sent a list element that is not an object"));
            // An empty result means the record is left off the map, which is not an error.
            if (auto tag = MapTag::fromJson(item))
                out.append(std::move(*tag));
        }
        return out;
    });
    // Agreement comes first, then the expected start, which catches both readers being wrong in
    // the same way.
    QCOMPARE(streamed, tree);
    QVERIFY2(streamed.startsWith(expected), qPrintable(streamed));

    // The same body read as it arrives, cut anywhere: inside tokens,
    // escapes and UTF-8 sequences. Only a success reaches the pipe.
    if (status < 200 || status > 299)
        return;
    // And the same coded, inflated by the reader as it reads.
    for (const char *coding : {"", "gzip", "deflate"}) {
        const QByteArray sent = *coding ? test::coded(body, coding) : body;
        const std::optional<QByteArray> encoding = *coding ? std::optional<QByteArray>(coding) : std::nullopt;
        // A piece of 1 cuts between all bytes, and sent.size() delivers the body in one push.
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(64), sent.size()}) {
            // An empty body makes the last piece size 0, so the pipe gets at least 1. The push
            // loop below is then not entered, as 0 < 0 is false.
            http::BodyPipe pipe{size_t(std::max<qsizetype>(piece, 1))};
            pipe.begin(type, encoding);
            // The last push takes what is left: 10 bytes in pieces of 7 go in as 7 and 3.
            for (qsizetype at = 0; at < sent.size(); at += piece)
                pipe.push(sent.constData() + at, size_t(std::min(piece, sent.size() - at)));
            // Everything is pushed and finished before the first read, so one thread can play both
            // sides without the reader waiting for more.
            pipe.finish();
            QVERIFY(pipe.waitBegun());
            const QString fed = test::mapOutcome([&] { return reply::mapTags(pipe); });
            // The row name tells neither coding nor cut, so the message carries both.
            QVERIFY2(fed == tree,
                     qPrintable(QStringLiteral("%1 in pieces of %2: %3").arg(QLatin1String(coding)).arg(piece).arg(fed)));
        }
    }
}

// A few kilobytes of gzip that inflate to megabytes: once the exchange
// lets go of the pipe (the map closed, the program ending), the reader
// stops at its next inflated piece instead of reading all of them.
void TestMapReply::codedBodyEndsAtTheNextPieceOnceAbandoned()
{
    // One record, then 40,000 more with a comma before each, so no comma trails. That is about 5
    // MB of valid JSON.
    const QByteArray body = '[' + kFridge + (QByteArray(",") + kFridge).repeated(40'000) + ']';
    const QByteArray sent = test::coded(body, "gzip");
    // The coded body fits in less than one piece and is pushed whole, so the reader already has
    // all its input when the pipe is abandoned.
    QVERIFY(sent.size() < qsizetype(http::BodyPipe::kPieceBytes));
    http::BodyPipe pipe;
    pipe.begin(QByteArray("application/json"), QByteArray("gzip"));
    pipe.push(sent.constData(), size_t(sent.size()));
    std::string piece;
    QVERIFY(pipe.next(piece));
    // A full first piece shows that inflated text is still to come, so the throw below is not
    // simply the end of the body.
    QCOMPARE(piece.size(), http::BodyPipe::kPieceBytes);
    pipe.abandon();
    QVERIFY_THROWS_EXCEPTION(http::BodyAbandoned, pipe.next(piece));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMapReply)
#include "tst_map_reply.moc"
