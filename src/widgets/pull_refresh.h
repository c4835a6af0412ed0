#pragma once
// Pull to refresh for a scroll area: scrolling up past the top (with the
// wheel or a touchpad) or dragging the content down with the mouse while it
// is at the top asks for a refresh. An indicator (a round disc with a
// spinner in the accent colour) follows the pull, and turns from the
// moment the refresh is asked for until the screen says it has finished.
//
//   _pull = new ui::PullToRefresh(scrollArea, [this] { _load(); });
//   ... when the load has ended: _pull->setRefreshing(false);
//
// One pull asks once: a wheel gesture must pause before it can ask again,
// a drag must be released. A pull during a refresh asks again (the screen
// decides what a second load means).

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractScrollArea;
class QTimer;

namespace ruvo::ui {

class PullToRefresh : public QObject {
    Q_OBJECT
public:
    // How far (in logical pixels of pull) the user pulls to ask.
    static constexpr int kThreshold = 72;
    // A wheel gesture ends after this long without wheel events.
    static constexpr int kGesturePauseMs = 250;

    PullToRefresh(QAbstractScrollArea *area, std::function<void()> refresh);

    // Shows the turning indicator while on; the screen turns it off when its
    // load has ended.
    void setRefreshing(bool on);
    bool refreshing() const { return _refreshing; }
    // The pull of the gesture under way, in logical pixels (0 when none).
    qreal pull() const { return _pull; }
    QWidget *indicator() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool atTop() const;
    void setPull(qreal pull);
    void trigger();
    void endGesture();
    void place();

    // The area, and whether it still exists. A QPointer of the area's own
    // type would cast it while it is being destroyed (its viewport's last
    // events pass the filter then), so liveness is kept as a QObject.
    QAbstractScrollArea *_area;
    QPointer<QObject> _alive;
    std::function<void()> _refresh;
    QWidget *_indicator;
    QTimer *_pause;
    qreal _pull = 0;
    bool _refreshing = false;
    bool _spent = false; // the gesture under way has asked already
    bool _dragging = false;
    int _dragStartY = 0;
};

} // namespace ruvo::ui
