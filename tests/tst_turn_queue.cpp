// The turn queue, turn by turn: which items run in each turn of the event
// loop for each pace, that an item gone stale costs no turn, and when work
// may run at once instead of waiting.

#include "core/turn_queue.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <memory>

using namespace ruvo;

namespace {

struct Item {
    QString name;
    bool live = true;
};

pace::Pace paceNamed(const QString &name)
{
    if (name == QLatin1String("one per turn"))
        return pace::Pace::onePerTurn();
    if (name == QLatin1String("spaced"))
        return pace::Pace::spaced(2);
    // Far more time than any turn here takes: the turn's time runs all.
    return pace::Pace::forTime(60'000'000'000);
}

// One turn of the event loop: the calls posted before it.
void turn() { QCoreApplication::processEvents(); }

} // namespace

class TurnQueueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void itemsRunTurnByTurn_data()
    {
        QTest::addColumn<QString>("pace");
        QTest::addColumn<QString>("pushed"); // "-" before a name: stale by its turn
        QTest::addColumn<QStringList>("turns");
        QTest::newRow("one per turn") << "one per turn" << "a b c" << QStringList{"a", "b", "c", ""};
        QTest::newRow("one per turn, stale ones passed over")
            << "one per turn" << "a -b -c d" << QStringList{"a", "d", ""};
        QTest::newRow("by time") << "by time" << "a -b c" << QStringList{"ac", ""};
        QTest::newRow("spaced: each item holds its turn and the next")
            << "spaced" << "a b c" << QStringList{"a", "", "b", "", "c", "", ""};
        QTest::newRow("spaced, a stale one passed over") << "spaced" << "a -b c" << QStringList{"a", "", "c", "", ""};
    }

    void itemsRunTurnByTurn()
    {
        QFETCH(QString, pace);
        QFETCH(QString, pushed);
        QFETCH(QStringList, turns);
        QString ran;
        pace::TurnQueue<Item> queue(paceNamed(pace), [&ran](Item &item) {
            if (!item.live)
                return false;
            ran += item.name;
            return true;
        });
        for (const QString &name : pushed.split(u' '))
            queue.push(name.startsWith(u'-') ? Item{name.mid(1), false} : Item{name});
        QCOMPARE(ran, QString()); // nothing in the turn that pushed
        QStringList seen;
        for (qsizetype i = 0; i < turns.size(); ++i) {
            turn();
            seen << std::exchange(ran, QString());
        }
        QCOMPARE(seen, turns);
    }

    // By time: work runs at once while nothing waits and the turn's work
    // is under the budget; the budget is new in every turn.
    void byTimeWorkRunsAtOnceWhileTheTurnHasRoom()
    {
        QStringList ran;
        pace::TurnQueue<QString> queue(pace::Pace::forTime(1'000), [&ran](QString &name) {
            ran << name;
            return true;
        });
        QVERIFY(queue.enterNow());
        queue.spend(999);
        QVERIFY(queue.enterNow());
        queue.spend(1);
        QVERIFY(!queue.enterNow());
        queue.push(QStringLiteral("a"));
        turn();
        QCOMPARE(ran, QStringList{"a"});
        QVERIFY(queue.enterNow());
        // A waiting item goes first, though the turn has room.
        queue.push(QStringLiteral("b"));
        QVERIFY(!queue.enterNow());
        turn();
        QCOMPARE(ran, (QStringList{"a", "b"}));
    }

    // Spaced: work that ran at once holds its turn and the next, like an
    // item; what waits meanwhile runs in the turn after.
    void spacedWorkAtOnceHoldsTheTurnsAfterIt()
    {
        QStringList ran;
        pace::TurnQueue<QString> queue(pace::Pace::spaced(2), [&ran](QString &name) {
            ran << name;
            return true;
        });
        QVERIFY(queue.enterNow());
        QVERIFY(!queue.enterNow());
        queue.push(QStringLiteral("a"));
        turn();
        QVERIFY(!queue.enterNow());
        QCOMPARE(ran, QStringList());
        turn();
        QCOMPARE(ran, QStringList{"a"});
        turn();
        QVERIFY(!queue.enterNow());
        turn();
        QVERIFY(queue.enterNow());
    }

    // The turns a queue asked for are dropped with it.
    void aQueueGoneRunsNothing()
    {
        int ran = 0;
        auto queue = std::make_unique<pace::TurnQueue<int>>(pace::Pace::onePerTurn(), [&ran](int &) {
            ++ran;
            return true;
        });
        queue->push(1);
        queue.reset();
        turn();
        QCOMPARE(ran, 0);
    }
};

QTEST_GUILESS_MAIN(TurnQueueTest)
#include "tst_turn_queue.moc"
