// The program's JSON objects at every size, on both sides of the size from
// which members are found through a hash index: members stay in the order
// they came, on parse and after edits; a duplicate key acts as it always
// did (parse: the last value in the first one's place; operator[]: the
// member already there); lookups, erasing and copies agree with the order.

#include "core/json.h"

// QCOMPARE weighs its qfloat16 overload for Json, whose conversion is a
// template: the type must be complete.
#include <QFloat16>
#include <QTest>
#include <algorithm>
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
};

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
