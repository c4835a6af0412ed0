// The program's JSON objects at every size, on both sides of the size from
// which members are found through a hash index: members stay in the order
// they came, on parse and after edits; a duplicate key acts as it always
// did (parse: the last value in the first one's place; operator[]: the
// member already there); lookups, erasing and copies agree with the order.

#include "core/errors.h"
#include "core/json.h"

// QCOMPARE weighs its qfloat16 overload for Json, whose conversion is a
// template: the type must be complete.
#include <QFloat16>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

using namespace ruvo;

namespace {

std::string key(int i)
{
    return "member-" + std::to_string(i);
}

// The keys in a scrambled order: not sorted, so a map sorting by key shows.
std::vector<int> scrambled(int n)
{
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    for (size_t i = 0; i < order.size(); ++i)
        std::swap(order[i], order[(i * 7919 + 13) % order.size()]);
    return order;
}

// {"member-5":5,"member-2":2,...} in that order, compact.
std::string objectText(const std::vector<int> &order)
{
    std::string out = "{";
    for (size_t i = 0; i < order.size(); ++i)
        out += (i ? ",\"" : "\"") + key(order[i]) + "\":" + std::to_string(order[i]);
    return out + "}";
}

} // namespace

class JsonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseKeepsOrderAndDuplicates_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("duplicate"); // the place of the member named again at the end, or -1
        for (const int size : {3, 32, 33, 1000, 20000}) {
            QTest::addRow("%d members", size) << size << -1;
            QTest::addRow("%d members, the first named again", size) << size << 0;
            QTest::addRow("%d members, the last named again", size) << size << size - 1;
        }
    }

    void parseKeepsOrderAndDuplicates()
    {
        QFETCH(int, size);
        QFETCH(int, duplicate);
        const std::vector<int> order = scrambled(size);
        std::string text = objectText(order);
        std::string expected = text;
        if (duplicate >= 0) {
            // The later value takes the first one's place.
            // Appended, not added: "literal" + std::string warns falsely at -O3.
            std::string name = "\"";
            name.append(key(order[size_t(duplicate)])).append("\":");
            std::string again = ",";
            again.append(name).append("\"again\"");
            text.insert(text.size() - 1, again);
            const size_t at = expected.find(name) + name.size();
            expected.replace(at, std::to_string(order[size_t(duplicate)]).size(), "\"again\"");
        }
        const Json value = parseJson(std::string_view(text));
        QCOMPARE(value.size(), size_t(size));
        QCOMPARE(toJsonBytes(value).toStdString(), expected);
        // Every member found by its name, and nothing else.
        for (int i = 0; i < size; i += std::max(1, size / 97)) {
            QVERIFY(value.contains(key(i)));
            const Json &m = member(value, key(i));
            QCOMPARE(m, duplicate >= 0 && order[size_t(duplicate)] == i ? Json("again") : Json(i));
        }
        QVERIFY(!value.contains("member-x"));
        QVERIFY(member(value, "member--1").is_null());
    }

    void editsKeepOrder_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : {3, 32, 33, 1000})
            QTest::addRow("%d members", size) << size;
    }

    void editsKeepOrder()
    {
        QFETCH(int, size);
        const std::vector<int> order = scrambled(size);
        Json value = Json::object();
        for (const int i : order)
            value[key(i)] = i;
        QCOMPARE(toJsonBytes(value).toStdString(), objectText(order));

        // operator[] of a present key: that member, in its place.
        value[key(order.front())] = "first";
        value[key(order.back())] = "last";
        QCOMPARE(value.size(), size_t(size));
        QCOMPARE(value.begin().key(), key(order.front()));
        QCOMPARE(value.begin().value(), Json("first"));
        QCOMPARE((--value.end()).value(), Json("last"));
        // emplace of a present key changes nothing; of a new one appends.
        QVERIFY(!value.emplace(key(order[1]), "ignored").second);
        QCOMPARE(value[key(order[1])], Json(order[1]));
        QVERIFY(value.emplace("appended", true).second);
        QCOMPARE((--value.end()).key(), std::string("appended"));

        // Erasing keeps the others' order, and each is still found.
        const Json before = value;
        QCOMPARE(value.erase(key(order.back())), size_t(1));
        QCOMPARE(value.erase(key(order.back())), size_t(0));
        value.erase(value.begin());
        std::vector<std::string> keys;
        for (auto it = value.begin(); it != value.end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys.size(), size_t(size - 1));
        QCOMPARE(keys.front(), key(order[1]));
        for (const std::string &k : keys)
            QCOMPARE(value.find(k).key(), k);
        QVERIFY(!value.contains(key(order.front())));
        QVERIFY(!value.contains(key(order.back())));
        QCOMPARE(keys.back(), std::string("appended"));

        // A copy is equal member for member; another order is another value.
        const Json copy = before;
        QCOMPARE(copy, before);
        QCOMPARE(copy[key(order.back())], Json("last"));
        Json reversed = Json::object();
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            reversed[key(*it)] = *it;
        Json forward = Json::object();
        for (const int i : order)
            forward[key(i)] = i;
        QVERIFY(reversed != forward);
    }

    // Erasing from the middle, one member or a run, at sizes on both sides
    // of the index: every member left is found at its place, the erased
    // ones are gone, and the object takes new members after it.
    void eraseInTheMiddleThenLookUp_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("run"); // members erased at a time
        for (const int size : {10, 33, 40, 64, 1000, 5000})
            for (const int run : {1, 3})
                QTest::addRow("%d members, %d at a time", size, run) << size << run;
    }

    void eraseInTheMiddleThenLookUp()
    {
        QFETCH(int, size);
        QFETCH(int, run);
        const std::vector<int> order = scrambled(size);
        Json value = Json::object();
        for (const int i : order)
            value[key(i)] = i;
        std::vector<int> left = order;
        // Erased from the middle until a few are left: crosses back below
        // the indexed size on the way.
        for (int step = 0; left.size() > size_t(run) + 4; ++step) {
            const size_t at = left.size() / 2 - (step % 3);
            if (run == 1 && step % 2 == 0) {
                QCOMPARE(value.erase(key(left[at])), size_t(1));
            } else {
                auto first = std::next(value.begin(), std::ptrdiff_t(at));
                value.erase(first, std::next(first, run));
            }
            const std::vector<int> gone(left.begin() + std::ptrdiff_t(at), left.begin() + std::ptrdiff_t(at) + (run == 1 && step % 2 == 0 ? 1 : run));
            left.erase(left.begin() + std::ptrdiff_t(at), left.begin() + std::ptrdiff_t(at + gone.size()));
            for (const int g : gone)
                QVERIFY2(!value.contains(key(g)), key(g).c_str());
            if (step % 7 == 0 || left.size() < 40) {
                QCOMPARE(toJsonBytes(value).toStdString(), objectText(left));
                for (const int i : left)
                    QCOMPARE(value.at(key(i)), Json(i));
            }
        }
        QCOMPARE(value.size(), left.size());
        for (const int i : left)
            QCOMPARE(value.find(key(i)).value(), Json(i));
        // Grown again past the indexed size: old and new found, in order.
        std::vector<int> all = left;
        for (int i = size; i < size + 60; ++i) {
            value[key(i)] = i;
            all.push_back(i);
        }
        QCOMPARE(toJsonBytes(value).toStdString(), objectText(all));
        for (const int i : all)
            QCOMPARE(value.at(key(i)), Json(i));
        QVERIFY(!value.contains(key(size + 60)));
    }

    // An object made from a list with a key twice, past the indexed size:
    // a lookup finds the first; erasing that one leaves the later one found.
    void erasingTheFirstOfADuplicateFindsTheNext()
    {
        std::vector<std::pair<std::string, Json>> members;
        for (int i = 0; i < 50; ++i)
            members.emplace_back(key(i), i);
        members.emplace_back(key(7), "again");
        Json::object_t object(members.begin(), members.end());
        QCOMPARE(object.size(), size_t(51));
        QCOMPARE(object.at(key(7)), Json(7));
        QCOMPARE(object.erase(key(7)), size_t(1));
        QCOMPARE(object.at(key(7)), Json("again"));
        object.erase(object.begin());
        QCOMPARE(object.at(key(7)), Json("again"));
        QCOMPARE(object.at(key(49)), Json(49));
        QVERIFY(object.find(key(0)) == object.end());
    }

    // Room reserved beforehand (as the parser does) at sizes on both sides
    // of the index: members added after it are found, in order.
    void reservedObjectsFindTheirMembers_data()
    {
        QTest::addColumn<int>("reserved");
        QTest::addColumn<int>("size");
        for (const int reserved : {0, 8, 32, 33, 500})
            for (const int size : {5, 33, 600})
                QTest::addRow("room for %d, %d members", reserved, size) << reserved << size;
    }

    void reservedObjectsFindTheirMembers()
    {
        QFETCH(int, reserved);
        QFETCH(int, size);
        Json::object_t object;
        object.reserve(size_t(reserved));
        const std::vector<int> order = scrambled(size);
        for (const int i : order)
            QVERIFY(object.emplace(key(i), Json(i)).second);
        QVERIFY(!object.emplace(key(order.front()), Json("again")).second);
        for (const int i : order)
            QCOMPARE(object.at(key(i)), Json(i));
        QVERIFY(object.find(key(size)) == object.end());
        QCOMPARE(toJsonBytes(Json(object)).toStdString(), objectText(order));
    }

    // One JSON text and nothing after it, for both readers and the check
    // that builds nothing: a NUL byte ends no text, whatever follows it.
    void oneTextOnly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a number") << QByteArray("123") << true;
        QTest::newRow("a number, then a NUL") << QByteArray("123\0", 4) << false;
        const char hidden[] = "{\"a\":1}\0{\"b\":2} trailing";
        QTest::newRow("a value, a NUL, more") << QByteArray(hidden, sizeof hidden - 1) << false;
        QTest::newRow("an escaped NUL in a string") << QByteArray("[\"a\\u0000b\"]") << true;
    }

    void oneTextOnly()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const std::string_view view(text.constData(), size_t(text.size()));
        QCOMPARE(isJsonText(view), accepted);
        for (const bool keepingDigits : {false, true}) {
            QString error;
            try {
                (void)(keepingDigits ? parseJsonKeepingDigits(view) : parseJson(view));
            } catch (const FormatError &e) {
                error = e.text();
            }
            QCOMPARE(error, accepted ? QString() : QStringLiteral("The server's reply is not valid JSON"));
        }
    }

    // The depth limit holds with the tree built as the text is read, on
    // both readers, and a failure says what was wrong.
    void nestingLimit_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("failure"); // empty: accepted
        const QString tooDeep = QStringLiteral("The server's reply is nested too deeply");
        const QString invalid = QStringLiteral("The server's reply is not valid JSON");
        QTest::addRow("at the limit") << kMaxJsonDepth << true << QString();
        QTest::addRow("one past it") << kMaxJsonDepth + 1 << true << tooDeep;
        QTest::addRow("past it, never closed") << kMaxJsonDepth + 5 << false << tooDeep;
        QTest::addRow("at the limit, never closed") << kMaxJsonDepth << false << invalid;
    }

    void nestingLimit()
    {
        QFETCH(int, depth);
        QFETCH(bool, closed);
        QFETCH(QString, failure);
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += i % 2 ? "{\"k\":" : "[";
        text += "1";
        for (int i = depth - 1; closed && i >= 0; --i)
            text += i % 2 ? "}" : "]";
        for (const bool keepingDigits : {false, true}) {
            QString error;
            try {
                const Json value = keepingDigits ? parseJsonKeepingDigits(text) : parseJson(std::string_view(text));
                QCOMPARE(toJsonBytes(value).toStdString(), text);
            } catch (const FormatError &e) {
                error = e.text();
            }
            QCOMPARE(error, failure);
        }
    }
};

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
