#pragma once
// The longest stand-still of the UI thread: the longest gap between two
// ticks of a timer on it, from start() to stop() (the gap still open at
// stop() included). Interval 0 ticks on every turn of the event loop;
// 1 ms ticks as a frame clock would, about once a millisecond.
//
//   bench::UiGapWatch gap(1);
//   gap.start();
//   ... run the event loop ...
//   const double ms = gap.stop();

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace ruvo::bench {

class UiGapWatch {
public:
    explicit UiGapWatch(int intervalMs = 0)
    {
        _ticker.setInterval(intervalMs);
        QObject::connect(&_ticker, &QTimer::timeout, [this] {
            _longestNs = std::max(_longestNs, _sinceTick.nsecsElapsed());
            _sinceTick.restart();
        });
    }
    UiGapWatch(const UiGapWatch &) = delete;
    UiGapWatch &operator=(const UiGapWatch &) = delete;

    void start()
    {
        _longestNs = 0;
        _sinceTick.start();
        _ticker.start();
    }
    // The longest gap in milliseconds.
    double stop()
    {
        _longestNs = std::max(_longestNs, _sinceTick.nsecsElapsed());
        _ticker.stop();
        return double(_longestNs) / 1e6;
    }

private:
    QElapsedTimer _sinceTick;
    qint64 _longestNs = 0;
    QTimer _ticker;
};

} // namespace ruvo::bench
