/*
 * Turns wheel and left-button drag events on a scroll area's viewport into a pull distance, and
 * runs a callback once that distance is enough. The event filter feeds setPull, and both setPull
 * and setRefreshing end in place, which derives the disc's position and visibility from _pull and
 * _refreshing. _spent holds back a second request within one gesture: the _pause timer clears it
 * for the wheel, a press or release for a drag. The callback's owner has to call
 * setRefreshing(false), since nothing here ends a refresh.
 */
#include "widgets/pull_refresh.h"

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace ruvo::ui {

namespace {

// The disc that carries the spinner over the top of the content.
class RefreshIndicator : public QWidget {
public:
    static constexpr int kSide = 40;

    explicit RefreshIndicator(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("refreshIndicator"));
        setFixedSize(kSide, kSide);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        _spinner = new Spinner(22, 2.5, QColor::fromRgba(brand::accent), this);
        _spinner->move((kSide - 22) / 2, (kSide - 22) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VisionColors &c = vc();
        p.setBrush(c.surface);
        p.setPen(QPen(c.border, 1));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    Spinner *_spinner;
};

} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, std::function<void()> refresh)
    : QObject(area), _area(area), _alive(area), _refresh(std::move(refresh))
{
    // Parented to the area, not its viewport, so scrolling the content does not carry the disc
    // along; in return place has to add the viewport's own offset.
    _indicator = new RefreshIndicator(area);
    _indicator->hide();
    _pause = new QTimer(this);
    _pause->setSingleShot(true);
    _pause->setInterval(kGesturePauseMs);
    connect(_pause, &QTimer::timeout, this, [this] { endGesture(); });
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

QWidget *PullToRefresh::indicator() const { return _indicator; }

bool PullToRefresh::atTop() const
{
    // Content that fits leaves the bar with an empty range, which counts as being at the top.
    const QScrollBar *bar = _alive ? _area->verticalScrollBar() : nullptr;
    return !bar || bar->value() <= bar->minimum();
}

void PullToRefresh::setRefreshing(bool on)
{
    _refreshing = on;
    place();
}

void PullToRefresh::setPull(qreal pull)
{
    _pull = std::max<qreal>(0, pull);
    place();
}

void PullToRefresh::place()
{
    if (!_alive)
        return;
    const bool shown = _refreshing || _pull > 0;
    if (shown) {
        // Follows the pull down to a resting place under the top edge.
        const qreal rest = 12;
        // A pull of 36 out of 72 gives 0.5 * 52 - 40 = -14, a full one 12. The max below keeps the
        // result from going under -28, so 12 px of the disc show from the first movement.
        const qreal travel = _refreshing ? rest : std::min<qreal>(_pull, kThreshold) / kThreshold * (rest + RefreshIndicator::kSide) - RefreshIndicator::kSide;
        const QRect vp = _area->viewport()->geometry();
        _indicator->move(vp.left() + (vp.width() - RefreshIndicator::kSide) / 2, vp.top() + int(std::max(travel, rest - RefreshIndicator::kSide)));
        _indicator->raise();
    }
    _indicator->setVisible(shown);
}

void PullToRefresh::trigger()
{
    // Set before the callback runs, so wheel events that still arrive are swallowed until the
    // pause.
    _spent = true;
    _pull = 0;
    setRefreshing(true);
    if (_refresh) {
        auto run = _refresh; // the refresh may do anything to the screen
        run();
    }
}

void PullToRefresh::endGesture()
{
    _spent = false;
    // A drag owns the pull until its button is released, so a wheel pause during it leaves the
    // distance alone.
    if (!_dragging)
        setPull(0);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // Only the pointer and the area's size matter; everything else (the
    // events of a viewport that is going away among them) passes untouched.
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    if (!_alive)
        return false;
    if (watched == _area) {
        if (event->type() == QEvent::Resize)
            place();
        return false;
    }
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixels = wheel->pixelDelta();
        // Without pixel deltas the second notch asks: 80 is past the threshold of 72.
        const qreal dy = !pixels.isNull() ? pixels.y() : wheel->angleDelta().y() / 3.0; // a notch: 40
        if (dy == 0 || std::abs(wheel->angleDelta().x()) > std::abs(wheel->angleDelta().y()))
            return false;
        const bool top = atTop();
        // Restarted by downward events too, so a touchpad's momentum after a request still belongs
        // to the same gesture.
        _pause->start();
        if (dy < 0 || !top) {
            // Scrolling down, or still on the way up: no pull.
            if (_pull > 0)
                setPull(0);
            return false;
        }
        if (_spent)
            return true; // the gesture has asked already
        setPull(_pull + dy);
        if (_pull >= kThreshold)
            trigger();
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && atTop()) {
            _dragging = true;
            // A press starts a new gesture at once, even if the wheel's pause has yet to run out.
            _spent = false;
            _dragStartY = int(mouse->globalPosition().y());
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (!_dragging)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The release went elsewhere: drop the pull without asking.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            _dragging = false;
            setPull(0);
            return false;
        }
        // Half the distance dragged: the content resists the pull.
        const qreal dragged = (mouse->globalPosition().y() - _dragStartY) / 2.0;
        if (!_spent)
            setPull(dragged);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        if (!_dragging)
            return false;
        _dragging = false;
        // Read before setPull(0) wipes the distance. A drag asks here and not while moving, so
        // pushing back under the threshold cancels it; at half rate it takes 144 px to ask.
        const bool ask = !_spent && _pull >= kThreshold;
        setPull(0);
        if (ask)
            trigger();
        _spent = false;
        return false;
    }
    default:
        return false;
    }
}

} // namespace ruvo::ui

#include "moc_pull_refresh.cpp"
