#pragma once
// Work that comes in bursts is spread over turns of the UI thread's event
// loop, so a frame is drawn between its parts: done in the one turn that saw
// it, a burst holds the window still until its last part is done. Bursts
// come from three places, each paced where it arises, oldest first. The
// transport (api/curl_exchange.cpp) starts transfers and reads ready
// sockets for kTransferWorkNs a turn (a screen may make hundreds of
// requests at once, and their replies come in together), lets one transfer
// take in kTransferBytes of body a turn (a reply of megabytes), and ends
// one exchange per turn, since what an end starts (its caller reading the
// reply) runs in that turn. The screen kit (widgets/screen_kit.cpp) takes
// in one answer every kAnswerTurns turns: the answers of a screen's loads
// often arrive together, each builds or lays out part of a page, and that
// layout and paint come in the turn after the answer, so the next answer
// waits for the turn after them. The text view (widgets/text_view.cpp) puts
// a long text into its box for kTextFillNs a turn, which also paints the
// lines it brought into view, and for kTextFillWithCallerNs in the turn of
// the setText, which the caller's own work shares.
//
//   pace::TurnQueue<QPointer<Job>> _jobs{pace::Pace::forTime(pace::kTransferWorkNs),
//                                        [](QPointer<Job> &job) { return job && job->run(); }};
//   _jobs.push(job); // runs in a later turn, within that turn's budget
//
// A queue is used on the thread it was made on (the UI thread); the turns
// it asked for are dropped with it.

#include <QObject>
#include <deque>
#include <functional>
#include <utility>

namespace ruvo::pace {

// What one turn may spend on the transport's starts, and on its reads.
inline constexpr qint64 kTransferWorkNs = 2'000'000;
// The body bytes one transfer takes in before it pauses to the next turn.
inline constexpr qsizetype kTransferBytes = 1024 * 1024;
// The turns one answer holds in the kit: its own and the next.
inline constexpr int kAnswerTurns = 2;
// What the text view's fill spends in a later turn, and in the turn of the
// setText that began it.
inline constexpr qint64 kTextFillNs = 3'000'000;
inline constexpr qint64 kTextFillWithCallerNs = 2'000'000;

// How a queue hands its items out.
struct Pace {
    // Each turn runs items until `ns` went (at least one that did work);
    // the next turn is asked for after them. 0: one item per turn.
    static constexpr Pace forTime(qint64 ns) { return {ns, 0}; }
    static constexpr Pace onePerTurn() { return forTime(0); }
    // One item in every `turns` turns: the item's own is counted taken
    // before it runs, and the turns after it are left to what it caused.
    static constexpr Pace spaced(int turns) { return {0, turns}; }

    qint64 workNs = 0;
    int turns = 0; // 0: by time
};

// The queue's logic, compiled once; TurnQueue holds the items.
class TurnQueueBase : public QObject {
public:
    // Whether work may run now, in this turn, instead of waiting in the
    // queue: nothing waits, and this turn has room (by time: the work
    // reported by spend() is under the budget; spaced: no item holds the
    // turn, which the work now takes).
    bool enterNow();
    // Counts work run after enterNow() against this turn's budget.
    void spend(qint64 ns) { _spentNs += ns; }

protected:
    explicit TurnQueueBase(Pace pace) : _pace(pace) {}
    ~TurnQueueBase() override = default;

    // After an item was added.
    void queued();

private:
    virtual bool hasItems() const = 0;
    // Takes the first item out and runs it: whether it did work (an item
    // that went stale meanwhile is passed over and does not count).
    virtual bool runFront() = 0;

    void schedule();
    void drain();
    void hold();
    void release();

    Pace _pace;
    bool _scheduled = false; // a drain is posted
    bool _turnOpen = false;  // spend() counts for the turn now running
    qint64 _spentNs = 0;
    int _held = 0; // spaced: turns until the next item may run
};

template <typename T> class TurnQueue final : public TurnQueueBase {
public:
    // `run` does an item's work and tells whether it did any.
    TurnQueue(Pace pace, std::function<bool(T &)> run) : TurnQueueBase(pace), _run(std::move(run))
    {
    }

    // Runs the item in a later turn, after those already waiting.
    void push(T item)
    {
        _items.push_back(std::move(item));
        queued();
    }

private:
    bool hasItems() const override { return !_items.empty(); }
    bool runFront() override
    {
        T item = std::move(_items.front());
        _items.pop_front();
        return _run(item);
    }

    std::function<bool(T &)> _run;
    std::deque<T> _items;
};

} // namespace ruvo::pace
