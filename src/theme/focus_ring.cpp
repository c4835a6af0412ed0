#include "theme/focus_ring.h"

#include "theme/app_theme.h"

#include <QAbstractScrollArea>
#include <cmath>
#include <memory>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

namespace ruvo {

namespace {

const char *const kRadiusProperty = "_ruvo_focusRingRadius";
const char *const kInsetProperty = "_ruvo_focusRingInset";
const char *const kHomeProperty = "_ruvo_focusHome";
constexpr qreal kDefaultRadius = 12;

// The ring itself: a child of the focused control's window, above its
// other children, letting the mouse through.
class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // ring: the stroke's centre line, in this widget's coordinates; clip:
    // what of it may show (scroll areas hide what they scroll away).
    void set(const QRectF &ring, qreal radius, const QRegion &clip)
    {
        _ring = ring;
        _radius = radius;
        _clip = clip;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setClipRegion(_clip);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(brand::accent), FocusRing::width));
        p.drawRoundedRect(_ring, _radius, _radius);
    }

private:
    QRectF _ring;
    qreal _radius = 0;
    QRegion _clip;
};

bool isViewport(const QWidget *w)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
    return area && area->viewport() == w;
}

class RingManager : public QObject {
public:
    using QObject::QObject;

    QWidget *target() const { return _target; }
    bool keyboard() const { return _keyboard; }
    // The target's shape changed: place the ring again.
    void reshape() { schedule(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            _keyboard = false;
            clear();
            break;
        case QEvent::KeyPress:
            _keyboard = true;
            break;
        case QEvent::FocusIn: {
            auto *w = qobject_cast<QWidget *>(watched);
            // QDialog announces focus with a made-up event to a widget that
            // does not have it; only real focus counts.
            if (!w || !w->hasFocus())
                break;
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            const bool tab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
            if (tab)
                _keyboard = true;
            // No ring around a whole page: a widget that takes no focus got
            // it as a fallback (its page hid the focused control), or a page
            // holds the focus for a disabled control; nor inside an open
            // drop-down's list (its rows show the keyboard).
            if (w->focusPolicy() == Qt::NoFocus || (w->property(kHomeProperty).toBool() && !tab) ||
                w->window()->windowType() == Qt::Popup)
                clear();
            else if (tab || (reason != Qt::MouseFocusReason && _keyboard))
                show(w);
            else
                clear();
            break;
        }
        case QEvent::FocusOut:
            if (watched == _target)
                clear();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::EnabledChange:
            if (_target && watched->isWidgetType()) {
                auto *w = static_cast<QWidget *>(watched);
                if (w != _overlay && (w == _target || w->isAncestorOf(_target)))
                    schedule();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void show(QWidget *w)
    {
        _target = w;
        place();
    }

    void clear()
    {
        _target = nullptr;
        if (_overlay)
            _overlay->hide();
    }

    // Layouts move many widgets at once: place the ring once afterwards.
    void schedule()
    {
        if (_pending)
            return;
        _pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                _pending = false;
                place();
            },
            Qt::QueuedConnection);
    }

    void place()
    {
        QWidget *t = _target;
        if (!t || !t->isVisible() || !t->hasFocus() || !t->isEnabled()) {
            clear();
            return;
        }
        QWidget *window = t->window();
        if (!_overlay || _overlay->parentWidget() != window) {
            delete _overlay;
            _overlay = new RingOverlay(window);
        }
        const QRectF shape = FocusRing::shapeRect(t);
        const qreal radius = FocusRing::shapeRadius(t);
        const qreal reach = FocusRing::gap + FocusRing::width;
        const QPoint origin = t->mapTo(window, QPoint(0, 0));
        const QRect bounds =
            shape.adjusted(-reach - 1, -reach - 1, reach + 1, reach + 1).toAlignedRect().translated(origin);
        // What scroll areas around the control hide, the ring does not show.
        // An edge with nothing scrolled past it hides nothing: there the
        // ring of a control flush with the page's edge may reach out.
        QRegion clip(window->rect());
        const int out = int(std::ceil(reach)) + 1;
        for (QWidget *a = t->parentWidget(); a && a != window; a = a->parentWidget()) {
            if (!isViewport(a))
                continue;
            const auto *area = static_cast<const QAbstractScrollArea *>(a->parentWidget());
            const QScrollBar *h = area->horizontalScrollBar();
            const QScrollBar *v = area->verticalScrollBar();
            const QMargins reachOut(h->value() <= h->minimum() ? out : 0, v->value() <= v->minimum() ? out : 0,
                                    h->value() >= h->maximum() ? out : 0, v->value() >= v->maximum() ? out : 0);
            clip &= QRect(a->mapTo(window, QPoint(0, 0)), a->size()).marginsAdded(reachOut);
        }
        const qreal half = FocusRing::gap + FocusRing::width / 2;
        const QRectF ring = shape.adjusted(-half, -half, half, half).translated(origin - bounds.topLeft());
        _overlay->setGeometry(bounds);
        _overlay->set(ring, radius > 0 ? radius + half : 0, clip.translated(-bounds.topLeft()));
        _overlay->show();
        _overlay->raise();
    }

    QPointer<QWidget> _target;
    QPointer<RingOverlay> _overlay;
    bool _keyboard = false;
    bool _pending = false;
};

RingManager *gManager = nullptr;

// Gives the focus back to a control once it is enabled again, while the
// page that held it for the control still does (a button busy with its
// request): the keyboard goes on from where it was, and a screen reader
// never rests on a nameless page.
class FocusReturn : public QObject {
public:
    FocusReturn(QWidget *home, QWidget *control) : QObject(home), _home(home), _control(control)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != _control || event->type() != QEvent::EnabledChange || !_control->isEnabled())
            return false;
        QPointer<QWidget> control = _control;
        QPointer<QWidget> home = _home;
        deleteLater();
        _control->removeEventFilter(this);
        _control = nullptr;
        // After the change is done (the enabling may come in a redraw
        // that moves other controls too).
        QMetaObject::invokeMethod(
            home,
            [home, control] {
                if (home && control && home->hasFocus() && control->isEnabled() && control->isVisible()) {
                    FocusRing::takeParkedSpot(home);
                    control->setFocus(Qt::OtherFocusReason);
                }
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> _home;
    QPointer<QWidget> _control;
};

// Where a control stood whose focus its home took: in the coordinates of
// the page it scrolls with (the page moves under the home as it scrolls
// to the focus), or of the home.
class ParkedSpot : public QObject {
public:
    static constexpr const char *kName = "_ruvo_parkedSpot";

    ParkedSpot(QWidget *home, QWidget *control) : QObject(home)
    {
        setObjectName(QLatin1String(kName));
        QWidget *frame = home;
        for (QWidget *w = control; w && w != home; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
                area && area->widget() == w && home->isAncestorOf(area)) {
                frame = w;
                break;
            }
        _frame = frame;
        _box = QRect(control->mapTo(frame, QPoint(0, 0)), control->size());
    }
    // In the home's coordinates now; none once its page is gone.
    std::optional<QRect> place(QWidget *home) const
    {
        if (!_frame)
            return std::nullopt;
        return QRect(_frame->mapTo(home, _box.topLeft()), _box.size());
    }

private:
    QPointer<QWidget> _frame;
    QRect _box;
};

ParkedSpot *parkedSpot(QWidget *home)
{
    return home->findChild<ParkedSpot *>(QLatin1String(ParkedSpot::kName), Qt::FindDirectChildrenOnly);
}

} // namespace

void FocusRing::install()
{
    if (gManager || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    gManager = new RingManager(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(gManager);
}

void FocusRing::setShape(QWidget *control, qreal radius, QMargins inset)
{
    control->setProperty(kRadiusProperty, radius);
    control->setProperty(kInsetProperty, QVariant::fromValue(inset));
    // A control that moves its ring while focused (a tab bar's current tab).
    if (gManager && gManager->target() == control)
        gManager->reshape();
}

QRectF FocusRing::shapeRect(const QWidget *control)
{
    const QVariant inset = control->property(kInsetProperty);
    QMargins m;
    if (inset.isValid())
        m = inset.value<QMargins>();
    else if (qobject_cast<const QAbstractScrollArea *>(control))
        m = QMargins(4, 4, 4, 4); // a scrolling page: the ring inside its edges
    return QRectF(control->rect().marginsRemoved(m));
}

qreal FocusRing::shapeRadius(const QWidget *control)
{
    const QRectF shape = shapeRect(control);
    const qreal half = std::min(shape.width(), shape.height()) / 2;
    const QVariant set = control->property(kRadiusProperty);
    qreal radius = kDefaultRadius;
    if (set.isValid())
        radius = set.toReal();
    else if (qobject_cast<const QToolButton *>(control) || control->inherits("ruvo::ui::Switch"))
        radius = pill;
    return radius < 0 ? half : std::min(radius, half);
}

bool FocusRing::keepFromDisabled(QWidget *home)
{
    // Only the move Qt makes for a control that was just disabled: a real
    // Tab never starts from a disabled control.
    QWidget *focused = home->window()->focusWidget();
    if (!focused || focused->isEnabled() || !home->isEnabled() || !home->isVisible()
        || (focused != home && !home->isAncestorOf(focused)))
        return false;
    home->setProperty(kHomeProperty, true);
    if (focused != home) {
        delete parkedSpot(home);
        new ParkedSpot(home, focused);
        new FocusReturn(home, focused);
    }
    home->setFocus(Qt::OtherFocusReason);
    return true;
}

std::optional<QRect> FocusRing::takeParkedSpot(QWidget *home)
{
    std::unique_ptr<ParkedSpot> spot(parkedSpot(home));
    if (!spot || !home->hasFocus())
        return std::nullopt;
    return spot->place(home);
}

QWidget *FocusRing::target() { return gManager ? gManager->target() : nullptr; }

bool FocusRing::keyboardInUse() { return gManager && gManager->keyboard(); }

} // namespace ruvo
