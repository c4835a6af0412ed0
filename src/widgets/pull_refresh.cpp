#include "widgets/pull_refresh.h"

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace ruvo::ui {

namespace {

// The round surface tile that carries the spinner.
class RefreshIndicator : public QWidget {
public:
    explicit RefreshIndicator(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("refreshIndicator"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(36, 36);
        auto *spinner = new Spinner(20, 2.5, QColor::fromRgba(brand::accent), this);
        spinner->setGeometry(8, 8, 20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(vc().border, 1));
        p.setBrush(vc().surface);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea *area, std::function<void()> refresh)
    : QObject(area), _area(area), _viewport(area->viewport()), _refresh(std::move(refresh)),
      _indicator(new RefreshIndicator(area))
{
    _indicator->hide();
    _viewport->installEventFilter(this);
    area->installEventFilter(this);
}

void PullToRefresh::setRefreshing(bool on)
{
    _refreshing = on;
    _pulled = 0;
    place();
    _indicator->setVisible(on);
    if (on)
        _indicator->raise();
}

void PullToRefresh::place()
{
    _indicator->move((_area->width() - _indicator->width()) / 2, 12);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // Only the event's type and the watched pointer are looked at before we
    // know the area is whole (its destructor sends events too).
    if (event->type() == QEvent::Resize && watched == _area)
        place();
    if (event->type() != QEvent::Wheel || watched != _viewport)
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    const int dy = wheel->angleDelta().y();
    const QScrollBar *bar = _area->verticalScrollBar();
    if (_lastWheel.isValid() && _lastWheel.elapsed() > kGestureGapMs)
        _pulled = 0;
    _lastWheel.start();
    if (dy <= 0 || bar->value() > bar->minimum() || _refreshing) {
        _pulled = 0;
        return false;
    }
    _pulled += dy;
    if (_pulled < kThreshold)
        return false;
    setRefreshing(true);
    if (_refresh)
        _refresh();
    return true;
}

} // namespace ruvo::ui
