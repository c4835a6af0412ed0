// The reading rules of the models: lenient where the server varies, strict
// where a text or a flag is expected.

#include "core/errors.h"
#include "core/clock.h"
#include "models/models.h"
#include "support/test_util.h"

#include <QTest>
#include <QThread>
#include <memory>
#include <vector>

using namespace ruvo;

namespace {

// Wraps a literal in a QByteArray, so the tests without data rows go through the same parseJson
// call as the rows do. The constructor stops at the first zero byte, so a text holding one would
// be cut there.
Json parse(const char *text)
{
    return parseJson(QByteArray(text));
}

QString show(const OptDouble &v)
{
    // Seventeen significant digits tell any two different doubles apart, so a value that is only
    // close cannot pass. The price is that 3.9 has to be expected as 3.8999999999999999, while 12
    // stays "12".
    return v ? QString::number(*v, 'g', 17) : QStringLiteral("none");
}

QString show(const OptInt &v)
{
    return v ? QString::number(*v) : QStringLiteral("none");
}

QString show(const OptText &v)
{
    // An absent text and the text "none" look alike here, so a data row must not use "none" as a
    // real value.
    return v ? *v : QStringLiteral("none");
}

// Runs a reading and gives "type" when it failed with a type error.
template <typename F> QString reading(F f)
{
    // Only a TypeError becomes a result. Another kind of exception goes on to Qt Test and fails
    // the row, so a row expecting "type" cannot pass because of malformed JSON, for example.
    try {
        return f();
    } catch (const TypeError &) {
        return QStringLiteral("type");
    }
}

} // namespace

// Most tests come in pairs: Qt Test calls the slot ending in _data first, then runs the slot of
// the same name once for each row it added, and QFETCH picks up the columns by name. A column's
// name and type must therefore match in both. Optional values and failures are turned into text
// with show and reading, so that one string column can hold a value, "none" or "type".
class ModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A zone with an offset and summer time: a reading that keeps a "Z"
    // time as local wall-clock time, or takes a local one as UTC, fails here.
    void initTestCase() { qputenv("TZ", "Europe/Berlin"); }
    // Runs after every row, also a failed one, so a pinned clock never reaches the next test.
    void cleanup() { clock::setNowForTesting(std::nullopt); }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("asDouble");
        QTest::addColumn<QString>("asInt");
        QTest::newRow("integer") << QByteArray("12") << "12" << "12";
        QTest::newRow("float") << QByteArray("3.9") << "3.8999999999999999" << "3";
        // A floor would give -4 here; the row fixes the cut toward zero.
        QTest::newRow("negative float truncates toward zero") << QByteArray("-3.9") << "-3.8999999999999999" << "-3";
        // A fraction is cut only when it comes as a JSON number. In a text it makes the integer
        // reading fail: 3.9 reads as 3, but "12.5" reads as none rather than 12.
        QTest::newRow("text decimal") << QByteArray(R"("12.5")") << "12.5" << "none";
        QTest::newRow("text integer") << QByteArray(R"("7")") << "7" << "7";
        QTest::newRow("text with blanks") << QByteArray(R"(" -7 ")") << "-7" << "-7";
        QTest::newRow("text 7.5") << QByteArray(R"("7.5")") << "7.5" << "none";
        // The integer reading wants plain digits: 1e3 is a whole number, yet only the double
        // reading accepts it.
        QTest::newRow("text exponent") << QByteArray(R"("1e3")") << "1000" << "none";
        QTest::newRow("text abc") << QByteArray(R"("abc")") << "none" << "none";
        QTest::newRow("text inf") << QByteArray(R"("inf")") << "none" << "none";
        QTest::newRow("text Infinity") << QByteArray(R"("Infinity")") << "none" << "none";
        QTest::newRow("text nan") << QByteArray(R"("nan")") << "none" << "none";
        // A text too large for a double counts as unreadable instead of becoming infinity. The
        // underflow row below differs: a value too small for a double is taken as 0.
        QTest::newRow("text 1e999") << QByteArray(R"("1e999")") << "none" << "none";
        QTest::newRow("text underflow") << QByteArray(R"("1e-999")") << "0" << "none";
        QTest::newRow("text hex") << QByteArray(R"("0x10")") << "none" << "none";
        // A leading zero does not switch to base 8, which would give 8 instead of 10.
        QTest::newRow("text octal-looking") << QByteArray(R"("010")") << "10" << "10";
        QTest::newRow("decimal comma") << QByteArray(R"("1,5")") << "none" << "none";
        QTest::newRow("empty text") << QByteArray(R"("")") << "none" << "none";
        QTest::newRow("null") << QByteArray("null") << "none" << "none";
        QTest::newRow("true") << QByteArray("true") << "none" << "none";
        // Twenty digits exceed even an unsigned 64-bit integer, so the number arrives as a double,
        // 1e+20. That is outside the int64 range, and the integer reading must give none instead
        // of converting it.
        QTest::newRow("huge integer") << QByteArray("99999999999999999999") << "1e+20" << "none";
        QTest::newRow("int64 max text") << QByteArray(R"("9223372036854775807")") << "9.2233720368547758e+18"
                                        << "9223372036854775807";
        // One more than the largest int64. As doubles this value and the one in the row before are
        // both 2^63 and show the same text; only the integer reading separates them.
        QTest::newRow("int64 overflow text") << QByteArray(R"("9223372036854775808")") << "9.2233720368547758e+18" << "none";
        QTest::newRow("object") << QByteArray("{}") << "none" << "none";
    }
    void numbers()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, asDouble);
        QFETCH(QString, asInt);
        const Json v = parseJson(value);
        // Both readings take the same parsed value, so each row fixes them side by side.
        QCOMPARE(show(_toDouble(v)), asDouble);
        QCOMPARE(show(_toInt(v)), asInt);
    }

    // The raw viewers' reading: integers past 64 bits keep their digits,
    // everything else reads as parseJson reads it; written back compact and
    // indented, and the indented reply text keeps every token as written.
    void rawNumbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("compact");
        QTest::addColumn<QString>("indentedText");
        QTest::newRow("20 digits") << QByteArray("100000000000000000000") << "100000000000000000000"
                                   << "100000000000000000000";
        QTest::newRow("negative, 21 digits") << QByteArray("-123456789012345678901") << "-123456789012345678901"
                                             << "-123456789012345678901";
        // The largest value that still fits 64 bits unsigned. The nested row below holds the next
        // one, 18446744073709551616, which can only come back unchanged if its digits are kept.
        QTest::newRow("uint64 max stays a number") << QByteArray("18446744073709551615") << "18446744073709551615"
                                                   << "18446744073709551615";
        // The exponent makes it a double although the value is whole, so the tree writes it back
        // as 1e+20. The indented text never goes through a double and keeps the capital E.
        QTest::newRow("an exponent is a float") << QByteArray("1E20") << "1e+20" << "1E20";
        // Digits are kept for integers only: -99999999999999999999.5 has a fraction, becomes a
        // double and is rounded to -1e+20 in the tree, while the indented text still shows it in
        // full.
        QTest::newRow("nested")
            << QByteArray("{\"a\" : [1, 18446744073709551616, {}], \"b\":{\"c\":-99999999999999999999.5}}")
            << "{\"a\":[1,18446744073709551616,{}],\"b\":{\"c\":-1e+20}}"
            << "{\n  \"a\": [\n    1,\n    18446744073709551616,\n    {}\n  ],\n  \"b\": {\n    \"c\": "
               "-99999999999999999999.5\n  }\n}";
        // The tree has one entry per key, so the second k overwrites the value in the first one's
        // place, ahead of j. The indented text is laid out from the tokens and shows both.
        QTest::newRow("a repeated key keeps its place, the later value")
            << QByteArray("{\"k\":1,\"j\":2,\"k\":100000000000000000000}") << "{\"k\":100000000000000000000,\"j\":2}"
            << "{\n  \"k\": 1,\n  \"j\": 2,\n  \"k\": 100000000000000000000\n}";
        QTest::newRow("strings with brackets and escapes")
            << QByteArray("[\"a,b:{c}[d]\", \"q\\\"}\", \"\\u00e9\"]") << "[\"a,b:{c}[d]\",\"q\\\"}\",\"\u00e9\"]"
            << "[\n  \"a,b:{c}[d]\",\n  \"q\\\"}\",\n  \"\\u00e9\"\n]";
        QTest::newRow("empty containers, blanks inside") << QByteArray("[ { } , [\n] ]") << "[{},[]]"
                                                         << "[\n  {},\n  []\n]";
    }
    void rawNumbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, compact);
        QFETCH(QString, indentedText);
        // A view without a copy: it points into text, which has to stay unchanged while utf8 is in
        // use.
        const std::string_view utf8(text.constData(), size_t(text.size()));
        const Json kept = parseJsonKeepingDigits(utf8);
        QCOMPARE(toJsonText(kept), compact);
        // The tree's indented form agrees with the text's where no spelling differs.
        QCOMPARE(toIndentedJson(kept), indentedJsonText(toJsonBytes(kept).toStdString()));
        QCOMPARE(indentedJsonText(utf8), indentedText);
        // Refused as parseJson refuses: a syntax error, nothing, too deep.
        QVERIFY_THROWS_EXCEPTION(FormatError, parseJsonKeepingDigits("[1, 100000000000000000000,]"));
        QVERIFY_THROWS_EXCEPTION(FormatError, parseJsonKeepingDigits(""));
        // The brackets are balanced, so the syntax is valid and only the depth of 600 can be the
        // reason for the refusal.
        QVERIFY_THROWS_EXCEPTION(FormatError, parseJsonKeepingDigits(std::string(600, '[') + std::string(600, ']')));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        // For rows with local set, this holds the expected wall-clock time instead, written
        // without the closing Z.
        QTest::addColumn<QString>("utc"); // the instant in UTC, or "none"
        QTest::addColumn<bool>("local");  // read as local wall-clock time
        QTest::newRow("zulu") << "2026-03-01T10:15:30Z" << "2026-03-01T10:15:30.000Z" << false;
        QTest::newRow("zulu in summer") << "2026-07-01T10:15:30Z" << "2026-07-01T10:15:30.000Z" << false;
        // Berlin's clocks jump from 02:00 to 03:00 at 01:00 UTC that day. This instant is 03:30
        // local time, half an hour after the jump.
        QTest::newRow("zulu in the changeover hour") << "2026-03-29T01:30:00Z" << "2026-03-29T01:30:00.000Z" << false;
        // An offset is subtracted to reach UTC: 10:15:30 at +02:00 is 08:15:30. In the next row,
        // -01:30 moves the time forward to 11:45:30.
        QTest::newRow("offset") << "2026-03-01T10:15:30+02:00" << "2026-03-01T08:15:30.000Z" << false;
        QTest::newRow("compact offset") << "2026-03-01T10:15:30-0130" << "2026-03-01T11:45:30.000Z" << false;
        QTest::newRow("fraction") << "2026-03-01T10:15:30.123456Z" << "2026-03-01T10:15:30.123Z" << false;
        QTest::newRow("space separator") << "2026-03-01 10:15:30Z" << "2026-03-01T10:15:30.000Z" << false;
        QTest::newRow("no seconds") << "2026-03-01T10:15Z" << "2026-03-01T10:15:00.000Z" << false;
        QTest::newRow("no zone is local") << "2026-03-01T10:15:30" << "2026-03-01T10:15:30.000" << true;
        QTest::newRow("no zone is local in summer") << "2026-07-01T10:15:30" << "2026-07-01T10:15:30.000" << true;
        QTest::newRow("date alone is local midnight") << "2026-03-01" << "2026-03-01T00:00:00.000" << true;
        QTest::newRow("compact date") << "20260301" << "2026-03-01T00:00:00.000" << true;
        QTest::newRow("not a date") << "yesterday" << "none" << false;
        QTest::newRow("bad month") << "2026-13-01" << "none" << false;
        // A day the month does not have is refused, not carried over into March.
        QTest::newRow("bad day") << "2026-02-30" << "none" << false;
        QTest::newRow("bad hour") << "2026-02-01T25:00:00" << "none" << false;
        QTest::newRow("trailing junk") << "2026-02-01T10:00:00Zx" << "none" << false;
        QTest::newRow("empty") << "" << "none" << false;
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        QFETCH(bool, local);
        // The text is wrapped as a JSON string value and not parsed as JSON, so it needs no quotes
        // in the rows.
        const OptDate d = _toDate(Json(text));
        if (utc == QLatin1String("none")) {
            // The rest of the test dereferences d, so a row expecting none has to end here.
            QVERIFY(!d);
            return;
        }
        QVERIFY(d);
        // Carried as local time: the same instant and wall clock as the zone's.
        QCOMPARE(d->offsetFromUtc(), d->toLocalTime().offsetFromUtc());
        QCOMPARE(d->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
                 d->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        // A time without a zone is compared by its wall clock, since its instant depends on the
        // zone set in initTestCase. The others are compared in UTC, where a mistaken zone shows up
        // as a shift.
        if (local)
            QCOMPARE(d->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), utc);
        else
            QCOMPARE(d->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")), utc);
    }

    // Large replies are read on worker threads, several at once (a tag's
    // readings and its events, two tags side by side): each thread reads
    // every date right whatever the others read meanwhile, across the
    // summer time changes of a few years.
    void datesOnSeveralThreadsAtOnce()
    {
        struct Expected {
            QString text;
            qint64 utcMs;
            int offset;
        };
        QList<Expected> dates;
        // Starting at 00:07:30 and going on in steps of 45 minutes, no time falls on a full hour,
        // so none lies exactly on a changeover.
        const QDateTime first(QDate(2023, 1, 1), QTime(0, 7, 30), Qt::UTC);
        // 24,000 steps of 45 minutes are 750 days, from January 2023 into January 2025, with four
        // summer time changes between them.
        for (int i = 0; i < 24'000; ++i) {
            const QDateTime at = first.addSecs(qint64(i) * 45 * 60);
            // The expected instant and offset come from QDateTime, not from the reader under test,
            // and are worked out before a thread starts.
            dates.append({at.toString(Qt::ISODate), at.toMSecsSinceEpoch(), at.toLocalTime().offsetFromUtc()});
        }
        // Local wall-clock times at noon, never inside a changeover.
        for (int day = 0; day < 900; ++day) {
            // These texts carry no zone, so the threads also go through the local-time reading,
            // mixed with the UTC one. 900 days reach into June 2025.
            const QDateTime noon(QDate(2023, 1, 1).addDays(day), QTime(12, 0), Qt::LocalTime);
            dates.append({noon.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), noon.toMSecsSinceEpoch(),
                          noon.offsetFromUtc()});
        }
        constexpr int kThreads = 4;
        // One counter for each thread, all made before the threads start. Each thread writes only
        // its own element, so no lock is needed. The list must not be resized or copied while they
        // run, since a write to shared QList data makes it detach and reallocate.
        QList<int> wrong(kThreads, 0);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back(QThread::create([&dates, &wrong, t] {
                const qsizetype n = dates.size();
                for (qsizetype i = 0; i < n; ++i) {
                    // Each thread starts a quarter of the list further on and wraps around at the
                    // end. With 24,900 dates the starts are 0, 6225, 12450 and 18675, so all
                    // threads read every date but are in different seasons at the same moment.
                    const Expected &e = dates[(i + t * n / kThreads) % n];
                    const OptDate d = read::parseIsoDate(e.text);
                    // Mismatches are counted here and compared on the test's own thread, because a
                    // failing QCOMPARE would only return from this lambda. The check for an empty
                    // result comes first, as the others dereference it.
                    if (!d || d->toMSecsSinceEpoch() != e.utcMs || d->offsetFromUtc() != e.offset)
                        ++wrong[t];
                }
            }));
        }
        for (auto &thread : threads)
            thread->start();
        // The counters may be read only after every thread has finished; the lists the threads
        // refer to are locals of this function as well.
        for (auto &thread : threads)
            QVERIFY(thread->wait());
        QCOMPARE(wrong, QList<int>(kThreads, 0));
    }

    void tagReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The parts are joined by bars in the order id, name, epcid, then those listed below. An
        // empty object shows the defaults: the text "null" as id, "Tag" as name, an empty epcid
        // and a count of 0.
        QTest::addColumn<QString>("expected");
        // enabled / alertActive / minThreshold / readingCount / unit
        QTest::newRow("empty object") << QByteArray("{}") << "null|Tag||true|false|none|0|none";
        QTest::newRow("enabled null") << QByteArray(R"({"enabled":null})") << "null|Tag||true|false|none|0|none";
        // A text is not taken as a flag, nor is it an error: the default stays. That is true for
        // enabled and, two rows below, false for alert_active.
        QTest::newRow("enabled text false") << QByteArray(R"({"enabled":"false"})") << "null|Tag||true|false|none|0|none";
        QTest::newRow("enabled false") << QByteArray(R"({"enabled":false})") << "null|Tag||false|false|none|0|none";
        QTest::newRow("alert text true") << QByteArray(R"({"alert_active":"true"})") << "null|Tag||true|false|none|0|none";
        QTest::newRow("alert true") << QByteArray(R"({"alert_active":true})") << "null|Tag||true|true|none|0|none";
        QTest::newRow("numeric id and text threshold")
            << QByteArray(R"({"id":42,"min_threshold":"12.5","reading_count":3.9})") << "42|Tag||true|false|12.5|3|none";
        QTest::newRow("integer threshold, text count")
            << QByteArray(R"({"min_threshold":12,"reading_count":"7"})") << "null|Tag||true|false|12|7|none";
        // The count follows the integer reading, where the text "7.5" gives none, and then falls
        // back to 0, not to 7.
        QTest::newRow("text 7.5 count is 0") << QByteArray(R"({"reading_count":"7.5","min_threshold":"abc"})")
                                             << "null|Tag||true|false|none|0|none";
        QTest::newRow("names") << QByteArray(R"({"name":null,"epcid":"E2","unit":"°C"})") << "null|Tag|E2|true|false|none|0|°C";
        QTest::newRow("numeric name is its text") << QByteArray(R"({"name":7})") << "null|7||true|false|none|0|none";
        // Unlike id and name, which accept a number as its text, unit and state must be texts when
        // present; another type fails the whole record.
        QTest::newRow("unit as number fails") << QByteArray(R"({"unit":5})") << "type";
        QTest::newRow("state as flag fails") << QByteArray(R"({"state":true})") << "type";
    }
    void tagReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(reading([&] {
                     const Tag t = Tag::fromJson(parseJson(json));
                     return QStringList{t.id, t.name, t.epcid, t.enabled ? "true" : "false",
                                        t.alertActive ? "true" : "false", show(t.minThreshold),
                                        QString::number(t.readingCount), show(t.unit)}
                         .join(u'|');
                 }),
                 expected);
    }

    void missingTimestampsTakeTheReadingTime()
    {
        const QDateTime pinned(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime);
        clock::setNowForTesting(pinned);
        QCOMPARE(TagReading::fromJson(parse(R"({"value":"x"})")).timestamp, pinned);
        QCOMPARE(TagReading::fromJson(parse(R"({"value":"x"})")).value, 0.0);
        // Three fallbacks in one record: an unreadable timestamp takes the pinned time, data that
        // is a list instead of an object is left empty, and a numeric tag id becomes its text.
        const TagEvent e = TagEvent::fromJson(parse(R"({"timestamp":"soon","data":[1],"tag_id":9})"));
        QCOMPARE(e.timestamp, pinned);
        QVERIFY(!e.data);
        QCOMPARE(e.tagId, QStringLiteral("9"));
        QVERIFY(TagEvent::fromJson(parse(R"({"data":{"a":1}})")).data);
    }

    void mapTags_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // A position of exactly 0,0 counts as no position. Both coordinates have to be zero: the
        // row with longitude 7.5 is kept.
        QTest::newRow("origin dropped") << QByteArray(R"({"last_lat":0,"last_lon":0.0})") << "none";
        QTest::newRow("negative zero dropped") << QByteArray(R"({"last_lat":-0.0,"last_lon":0})") << "none";
        QTest::newRow("one zero kept") << QByteArray(R"({"last_lat":0,"last_lon":7.5})") << "0,7.5,Tag";
        QTest::newRow("text latitude") << QByteArray(R"({"last_lat":"52.1","last_lon":4,"name":"N"})") << "52.1,4,N";
        QTest::newRow("missing longitude") << QByteArray(R"({"last_lat":52})") << "none";
        QTest::newRow("unusable latitude") << QByteArray(R"({"last_lat":"north","last_lon":4})") << "none";
        // Off the globe is as unusable as no position.
        QTest::newRow("poles and antimeridian kept") << QByteArray(R"({"last_lat":90,"last_lon":-180})") << "90,-180,Tag";
        QTest::newRow("latitude past 90") << QByteArray(R"({"last_lat":90.5,"last_lon":4})") << "none";
        QTest::newRow("latitude below -90") << QByteArray(R"({"last_lat":"-91","last_lon":4})") << "none";
        QTest::newRow("longitude past 180") << QByteArray(R"({"last_lat":52,"last_lon":180.01})") << "none";
        QTest::newRow("longitude of 1e308") << QByteArray(R"({"last_lat":52,"last_lon":-1e308})") << "none";
        // Nothing else is read for a dropped record, so a bad state cannot fail it.
        QTest::newRow("dropped before state") << QByteArray(R"({"last_lat":0,"last_lon":0,"state":1})") << "none";
        // The counterpart of the row before: with a usable position the state is read, and its
        // wrong type fails the record.
        QTest::newRow("bad state fails") << QByteArray(R"({"last_lat":1,"last_lon":1,"state":1})") << "type";
    }
    void mapTags()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(reading([&] {
                     const auto m = MapTag::fromJson(parseJson(json));
                     // Without a format, arg writes a double with six significant digits, which is
                     // enough for the coordinates in these rows.
                     return m ? QStringLiteral("%1,%2,%3").arg(m->lat).arg(m->lon).arg(m->name)
                              : QStringLiteral("none");
                 }),
                 expected);
    }

    void recentActivity_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        // A null counts as missing, so the search moves on from tag_name to name; the next rows
        // show epcid and then "Tag" as further fallbacks.
        QTest::newRow("name after null tag_name") << QByteArray(R"({"tag_name":null,"name":"X"})") << "X|none";
        QTest::newRow("epcid as name") << QByteArray(R"({"epcid":"E1","temperature":"4.5"})") << "E1|4.5";
        QTest::newRow("no name keys") << QByteArray(R"({"value":null,"temperature":3})") << "Tag|3";
        // The temperature is used only when value is missing or null.
        QTest::newRow("value wins") << QByteArray(R"({"tag_name":"T","value":1,"temperature":3})") << "T|1";
    }
    void recentActivity()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const auto r = RecentActivity::fromJson(parseJson(json));
        QCOMPARE(r.name + u'|' + show(r.value), expected);
    }

    void readerOnline_data()
    {
        QTest::addColumn<QString>("lastSeen"); // relative to the pinned now, in seconds; "none"
        QTest::addColumn<bool>("online");
        QTest::newRow("never seen") << "none" << false;
        QTest::newRow("just now") << "0" << true;
        // The limit is five minutes, exclusive: 299 seconds ago is online, 300 seconds ago is not.
        QTest::newRow("4 min 59 s") << "-299" << true;
        QTest::newRow("5 min") << "-300" << false;
        QTest::newRow("an hour") << "-3600" << false;
        // A last-seen time ahead of the local clock still counts as online.
        QTest::newRow("in the future") << "3600" << true;
    }
    void readerOnline()
    {
        QFETCH(QString, lastSeen);
        QFETCH(bool, online);
        const QDateTime now = QDateTime(QDate(2026, 5, 5), QTime(12, 0), Qt::UTC);
        clock::setNowForTesting(now.toLocalTime());
        Json j = Json::object();
        // For "none" the key is left out altogether instead of being set to null.
        if (lastSeen != QLatin1String("none"))
            j["mqtt_last_seen"] = now.addSecs(lastSeen.toInt()).toString(Qt::ISODate);
        QCOMPARE(Reader::fromJson(j).isOnline(), online);
    }

    void users()
    {
        QCOMPARE(UserPublic::fromJson(parse(R"({"email":"a@b.c","full_name":"   "})")).displayName(), QStringLiteral("a@b.c"));
        // Blanks decide only whether the name counts as empty; a name that is shown keeps its own
        // blanks.
        QCOMPARE(UserPublic::fromJson(parse(R"({"email":"a@b.c","full_name":" Ann "})")).displayName(), QStringLiteral(" Ann "));
        QCOMPARE(UserPublic::fromJson(parse(R"({"email":"a@b.c"})")).displayName(), QStringLiteral("a@b.c"));
        QVERIFY(UserPublic::fromJson(parse("{}")).isActive);
        QVERIFY(!UserPublic::fromJson(parse(R"({"is_active":false})")).isActive);
        QCOMPARE(UserPublic::fromJson(parse("{}")).email, QStringLiteral("null"));
        QCOMPARE(reading([] { return UserPublic::fromJson(parse(R"({"full_name":1})")).email; }), QStringLiteral("type"));
    }

    void otherModels()
    {
        QCOMPARE(Organisation::fromJson(parse("{}")).name, QStringLiteral("null"));
        const TagTemplate t = TagTemplate::fromJson(parse(R"({"alert_on_tamper":false})"));
        QCOMPARE(t.name, QStringLiteral("Template"));
        // An optional flag keeps a sent false apart from a missing one, which the next line finds
        // empty.
        QCOMPARE(t.alertOnTamper, OptBool(false));
        QVERIFY(!t.alertOnLowBattery);
        // These optional flags are strict: a text fails the record, whereas a tag's enabled flag
        // falls back to its default.
        QCOMPARE(reading([] { return TagTemplate::fromJson(parse(R"({"alert_on_tamper":"yes"})")).id; }), QStringLiteral("type"));
        QCOMPARE(Reader::fromJson(parse("{}")).name, QStringLiteral("Reader"));
        QCOMPARE(Reader::fromJson(parse(R"({"lat":"x"})")).lat, 0.0);
        const DppRecord d = DppRecord::fromJson(parse(R"({"product_manufacturer_id":5,"repairability_score":"8"})"));
        QCOMPARE(d.productManufacturerId, OptText("5"));
        QCOMPARE(d.repairabilityScore, OptInt(8));
        QVERIFY(!d.productRepresentativeId);
        QCOMPARE(Manufacturer::fromJson(parse(R"({"is_default":true,"name":"M"})")).isDefault, true);
        QCOMPARE(reading([] { return Representative::fromJson(parse(R"({"website":[]})")).name; }), QStringLiteral("type"));
        // The value stays a text, so its leading zero survives.
        QCOMPARE(TagSku::fromJson(parse(R"({"value":"0123"})")).value, QStringLiteral("0123"));
        // A missing name is empty here, not "null" as for an organisation or a default word as for
        // a tag template.
        QCOMPARE(PassportTemplate::fromJson(parse("{}")).name, QString());
    }

    void demoBanner_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open, float hours") << QByteArray(R"({"enabled":true,"purge_interval_hours":24.0})") << "true 24";
        QTest::newRow("hours missing") << QByteArray(R"({"enabled":true})") << "true none";
        QTest::newRow("enabled text") << QByteArray(R"({"enabled":"true","purge_interval_hours":null})") << "false none";
        // Stricter than a tag's reading_count, which accepts the text "7": here the hours must be
        // a number, though a float such as 24.0 will do.
        QTest::newRow("hours as text fails") << QByteArray(R"({"purge_interval_hours":"24"})") << "type";
    }
    void demoBanner()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(reading([&] {
                     const auto b = DemoBanner::fromJson(parseJson(json));
                     return QStringLiteral("%1 %2").arg(b.enabled ? "true" : "false", show(b.purgeIntervalHours));
                 }),
                 expected);
        QVERIFY(!DemoBanner::defaults().enabled);
        QVERIFY(!DemoBanner::defaults().purgeIntervalHours);
    }
};

// Sets up a QCoreApplication only, so the tests run without a display. The moc output is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ModelsTest)
#include "tst_models.moc"
