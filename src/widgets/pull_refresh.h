#pragma once
// Pull-to-refresh for a scrolling list or grid on the desktop: scrolling on
// upward (the wheel or a touchpad) while the view already shows its top
// pulls; two notches' worth within one gesture runs the refresh, and a
// small accent spinner on the surface colour shows at the top of the view
// until the screen calls setRefreshing(false).
//
//   _pull = new ui::PullToRefresh(_grid, [this] { _load(); });
//   ... when the load has ended: _pull->setRefreshing(false);

#include <QElapsedTimer>
#include <QObject>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;

namespace ruvo::ui {

class PullToRefresh : public QObject {
    Q_OBJECT
public:
    // Wheel units past the top that refresh (one notch is 120).
    static constexpr int kThreshold = 240;
    // A pause longer than this starts a new pull.
    static constexpr int kGestureGapMs = 600;

    PullToRefresh(QAbstractScrollArea *area, std::function<void()> refresh);

    void setRefreshing(bool on);
    bool refreshing() const { return _refreshing; }
    QWidget *indicator() const { return _indicator; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QAbstractScrollArea *_area;
    QWidget *_viewport; // taken once: the area may be half destroyed when its last events come
    std::function<void()> _refresh;
    QWidget *_indicator;
    int _pulled = 0;
    bool _refreshing = false;
    QElapsedTimer _lastWheel;
};

} // namespace ruvo::ui
