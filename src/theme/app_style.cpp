#include "theme/app_style.h"

#include "theme/app_theme.h"

#include "theme/focus_ring.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace ruvo {

namespace {
// Text field insets: 16 left and right, 14 above and below. The line edit
// adds 2 across and 1 down of its own.
constexpr int fieldPadX = 14;
constexpr int fieldPadY = 13;

// The scroll handle: a grey that reads on the page, the card and the
// sidebar of either look, darker while pointed at or dragged.
QColor scrollHandleColor(const VisionColors &c, bool active)
{
    if (c.isDark)
        return withAlpha(c.textSecondary, active ? 0x99 : 0x61);
    return withAlpha(c.textMuted, active ? 0xB8 : 0x80);
}

// The handle's place along the bar, as Qt's own styles compute it but
// without arrow buttons: the whole bar is the groove.
QRect scrollSliderRect(const QStyleOptionSlider *bar)
{
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    if (range > 0) {
        const qint64 page = std::max(1, bar->pageStep);
        handle = int(qint64(length) * page / (range + page));
        handle = std::clamp(handle, std::min(length, AppStyle::scrollHandleMinLength), length);
    }
    const int start = QStyle::sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                      length - handle, bar->upsideDown);
    return horizontal ? QRect(r.x() + start, r.y(), handle, r.height())
                      : QRect(r.x(), r.y() + start, r.width(), handle);
}

// A multi-line text field that can be typed in: drawn as the one-line
// fields are.
bool isTextArea(const QWidget *widget)
{
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    return false;
}

// Value controls that the wheel would change: drop-downs, spin boxes and
// sliders (not scroll bars).
bool takesWheelForValue(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget);
}

// The field look: fill, 1 px border, radius 12; focused, a 1.5 px accent line.
void paintFieldPanel(QPainter *painter, const QRect &rect, bool focused)
{
    const VisionColors &c = vc();
    const qreal w = focused ? 1.5 : 1.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(c.fill);
    painter->setPen(QPen(focused ? QColor::fromRgba(brand::accent) : c.border, w));
    painter->drawRoundedRect(QRectF(rect).adjusted(w / 2, w / 2, -w / 2, -w / 2), 12, 12);
    painter->restore();
}

} // namespace

bool pressOnEnter(QAbstractButton *button, const QKeyEvent *key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (!button->isEnabled())
        return false;
    if (!key->isAutoRepeat())
        button->click();
    return true;
}

namespace {

// Enter and Return press a focused button as Space does, on every button
// of the app (Qt hands them to a dialog's default button instead, and the
// app's buttons are no push buttons).
class ButtonKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        return button && button->hasFocus() && pressOnEnter(button, static_cast<QKeyEvent *>(event));
    }
};

// Drops the wheel of an unfocused value control, so it goes on to the page
// or dialog that scrolls around it.
class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto *widget = static_cast<QWidget *>(watched);
            if (!widget->hasFocus()) {
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

WheelGuard *wheelGuard()
{
    static QPointer<WheelGuard> guard;
    if (!guard)
        guard = new WheelGuard(qApp);
    return guard;
}

// A text area's outline follows its focus.
class FocusRepaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            static_cast<QWidget *>(watched)->update();
        return false;
    }
};

FocusRepaint *focusRepaint()
{
    static QPointer<FocusRepaint> repaint;
    if (!repaint)
        repaint = new FocusRepaint(qApp);
    return repaint;
}
} // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    const VisionColors &c = vc();
    switch (element) {
    case PE_PanelLineEdit: {
        // Filled, outlined, corner radius 12; focus: 1.5 px accent line.
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        if (frame && frame->lineWidth <= 0) {
            painter->fillRect(option->rect, c.fill);
            return;
        }
        paintFieldPanel(painter, option->rect, option->state & State_HasFocus);
        return;
    }
    case PE_FrameLineEdit:
        return; // drawn with the panel
    case PE_Frame:
        if (isTextArea(widget)) {
            paintFieldPanel(painter, option->rect, widget->hasFocus());
            return;
        }
        break;
    case PE_PanelTipLabel: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(c.fill);
        painter->setPen(QPen(c.border, 1));
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter->restore();
        return;
    }
    case PE_FrameFocusRect:
        return; // keyboard focus shows as the app's focus ring instead
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        // Stock check boxes and radios in the app's look, readable in both
        // themes: the accent when on, a textSecondary outline when off.
        const bool on = option->state & State_On;
        const bool enabled = option->state & State_Enabled;
        const QColor accent = QColor::fromRgba(brand::accent);
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (element == PE_IndicatorRadioButton) {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(on ? accent : enabled ? c.textSecondary : c.textMuted, 1.5));
            painter->drawEllipse(box);
            if (on) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(accent);
                painter->drawEllipse(box.adjusted(3.5, 3.5, -3.5, -3.5));
            }
        } else if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            painter->drawRoundedRect(box, 3, 3);
            QPen tick(Qt::white, 1.8);
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            painter->setPen(tick);
            painter->setBrush(Qt::NoBrush);
            QPainterPath path;
            path.moveTo(box.left() + box.width() * 0.22, box.center().y());
            path.lineTo(box.left() + box.width() * 0.42, box.bottom() - box.height() * 0.25);
            path.lineTo(box.right() - box.width() * 0.2, box.top() + box.height() * 0.27);
            painter->drawPath(path);
        } else {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(enabled ? c.textSecondary : c.textMuted, 1.5));
            painter->drawRoundedRect(box, 3, 3);
        }
        painter->restore();
        return;
    }
    case PE_PanelButtonTool: {
        // Flat tool buttons (icon buttons of the shell): a round tint under
        // the pointer, never the stock square frame.
        const auto *tool = qobject_cast<const QToolButton *>(widget);
        if (tool && tool->autoRaise()) {
            const bool enabled = option->state & State_Enabled;
            const bool down = option->state & (State_Sunken | State_On);
            const bool hover = option->state & (State_MouseOver | State_Raised);
            if (!enabled || !(down || hover))
                return;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(c.textSecondary, down ? 0x38 : 0x1F));
            const QRectF r = QRectF(option->rect).adjusted(1, 1, -1, -1);
            const qreal radius = std::min(r.width(), r.height()) / 2;
            painter->drawRoundedRect(r, radius, radius);
            painter->restore();
            return;
        }
        break;
    }
    case PE_FrameButtonTool:
        if (const auto *tool = qobject_cast<const QToolButton *>(widget); tool && tool->autoRaise())
            return;
        break;
    case PE_PanelMenu: {
        // Menus and drop-down lists open on the surface colour, rounded;
        // a menu window's corners show what lies behind it (styleMenu).
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(c.border, 1));
        painter->setBrush(c.surface);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter->restore();
        return;
    }
    case PE_FrameMenu:
        return; // drawn with the panel
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    if (element == CE_MenuEmptyArea)
        return; // the panel is drawn; its corners are the backdrop's
    if (element == CE_MenuItem) {
        // The entry under the pointer or the keyboard on a rounded tint, as
        // in a drop-down's list, not Fusion's square highlight.
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator) {
            // A divider line that keeps off the rounded sides.
            const int y = item->rect.center().y();
            painter->save();
            painter->setPen(QPen(vc().divider.alpha() < 0x40 ? vc().border : vc().divider, 1));
            painter->drawLine(item->rect.left() + 12, y, item->rect.right() - 12, y);
            painter->restore();
            return;
        }
        if (item && (item->state & State_Selected) && (item->state & State_Enabled)
            && item->menuItemType != QStyleOptionMenuItem::Separator) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(QColor::fromRgba(brand::accent), 0x24));
            painter->drawRoundedRect(QRectF(item->rect).adjusted(6, 1, -6, -1), 8, 8);
            painter->restore();
            QStyleOptionMenuItem plain(*item);
            plain.state &= ~State_Selected;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect AppStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    if (element == SE_LineEditContents) {
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        if (frame && frame->lineWidth > 0)
            return option->rect.adjusted(fieldPadX, fieldPadY, -fieldPadX, -fieldPadY);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                 const QWidget *widget) const
{
    if (type == CT_LineEdit) {
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        if (frame && frame->lineWidth > 0)
            return size + QSize(2 * fieldPadX, 2 * fieldPadY);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    if (hint == SH_ToolTip_Mask) {
        // Rounded tooltip corners.
        if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData)) {
            QPainterPath path;
            path.addRoundedRect(QRectF(option->rect), 8, 8);
            mask->region = QRegion(path.toFillPolygon().toPolygon());
            return 1;
        }
    }
    if (hint == SH_LineEdit_PasswordCharacter)
        return 0x2022; // "•", the bullet of the sign-in page's hint
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ToolTipLabelFrameWidth:
        return 6;
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuVMargin:
        return 6; // the first and last entries clear the rounded corners
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return scrollHandleMinLength;
    case PM_ScrollView_ScrollBarSpacing:
    case PM_ScrollView_ScrollBarOverlap:
        return 0;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                               const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            const QRect r = bar->rect;
            const QRect slider = scrollSliderRect(bar);
            const bool horizontal = bar->orientation == Qt::Horizontal;
            switch (sub) {
            case SC_ScrollBarGroove:
                return r;
            case SC_ScrollBarSlider:
                return slider;
            case SC_ScrollBarSubPage:
                return horizontal ? QRect(r.left(), r.top(), slider.left() - r.left(), r.height())
                                  : QRect(r.left(), r.top(), r.width(), slider.top() - r.top());
            case SC_ScrollBarAddPage:
                return horizontal ? QRect(slider.right() + 1, r.top(), r.right() - slider.right(), r.height())
                                  : QRect(r.left(), slider.bottom() + 1, r.width(), r.bottom() - slider.bottom());
            default:
                return QRect(); // no arrow buttons
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!bar || bar->maximum <= bar->minimum)
            return; // nothing to scroll: an empty strip
        const VisionColors &c = vc();
        const bool enabled = bar->state & State_Enabled;
        const bool dragged = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
        const bool hovered = enabled && (bar->state & State_MouseOver);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const qreal thickness = (hovered || dragged) ? scrollHandleWide : scrollHandleThin;
        const QRectF r(bar->rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        auto across = [&](const QRectF &along) {
            // The strip of `along` of the given thickness, centred across
            // the bar and kept off its ends by 2 px.
            if (horizontal)
                return QRectF(along.left() + 2, r.center().y() - thickness / 2, along.width() - 4, thickness);
            return QRectF(r.center().x() - thickness / 2, along.top() + 2, thickness, along.height() - 4);
        };
        if (hovered || dragged) {
            painter->setBrush(withAlpha(c.isDark ? c.textSecondary : c.textMuted, 0x1A));
            const QRectF track = across(r);
            painter->drawRoundedRect(track, thickness / 2, thickness / 2);
        }
        const QRectF handle = across(QRectF(scrollSliderRect(bar)));
        QColor color = scrollHandleColor(c, hovered || dragged);
        if (!enabled)
            color.setAlpha(color.alpha() / 2);
        painter->setBrush(color);
        painter->drawRoundedRect(handle, thickness / 2, thickness / 2);
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void AppStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Scroll bars widen under the pointer, so they must hear it arrive.
    if (qobject_cast<QScrollBar *>(widget))
        widget->setAttribute(Qt::WA_Hover);
    if (takesWheelForValue(widget)) {
        // The wheel neither gives them the focus nor changes them without it.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        widget->installEventFilter(wheelGuard());
    }
    if (auto *menu = qobject_cast<QMenu *>(widget))
        styleMenu(menu);
    if (isTextArea(widget)) {
        // The field's fill shows through; the frame draws it.
        auto *area = static_cast<QAbstractScrollArea *>(widget);
        area->viewport()->setAutoFillBackground(false);
        widget->installEventFilter(focusRepaint());
    }
}

void AppStyle::unpolish(QWidget *widget)
{
    widget->removeEventFilter(wheelGuard());
    widget->removeEventFilter(focusRepaint());
    QProxyStyle::unpolish(widget);
}

namespace {

// A row of a drop-down's list: the label at 14 px, the chosen entry in
// semi-bold, the row under the pointer or the keyboard on a rounded tint
// of the accent.
class PopupRowDelegate : public QStyledItemDelegate {
public:
    PopupRowDelegate(QComboBox *combo) : QStyledItemDelegate(combo), _combo(combo) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(120, 40);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const VisionColors &c = vc();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(6, 2, -6, -2);
        const bool hot = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        if (hot) {
            p->setPen(Qt::NoPen);
            p->setBrush(withAlpha(QColor::fromRgba(brand::accent), 0x24));
            p->drawRoundedRect(row, 8, 8);
        }
        const bool current = _combo && _combo->currentIndex() == index.row();
        const QFont f = appFont(14, current ? 600 : 400);
        p->setFont(f);
        p->setPen(hot || current ? c.textStrong : c.text);
        const QRectF text = row.adjusted(12, 0, -12, 0);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                               int(text.width())));
        p->restore();
    }

private:
    QPointer<QComboBox> _combo;
};

constexpr int popupRadius = 12;

// Paints a drop-down's list window: its corners over a picture of the app's
// windows behind them, then the rounded surface with its border.
class PopupCorners : public QObject {
public:
    // owner: the widget the popup opens from (a drop-down, the widget of a
    // context menu); null: the active window.
    PopupCorners(QWidget *popup, QWidget *owner) : QObject(popup), _owner(owner) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *popup = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Show:
            // Opening moves the focus (the ring behind goes): once more after.
            QTimer::singleShot(0, popup, [this, popup] { capture(popup); });
            capture(popup);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            capture(popup);
            break;
        case QEvent::Paint: {
            // Before the window's own painting, over the background Qt
            // filled it with.
            QPainter p(popup);
            if (!_backdrop.isNull())
                p.drawImage(0, 0, _backdrop);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(vc().surface);
            p.setPen(QPen(vc().border, 1));
            p.drawRoundedRect(QRectF(popup->rect()).adjusted(0.5, 0.5, -0.5, -0.5), popupRadius, popupRadius);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void capture(QWidget *popup)
    {
        if (!popup->isVisible())
            return;
        QWidget *owner = _owner ? _owner.data() : QApplication::activeWindow();
        if (owner == popup || !owner)
            owner = nullptr;
        // The windows that may lie behind, topmost first: the owner's own,
        // then the windows of its parents (a dialog's host).
        QList<QWidget *> windows;
        for (QWidget *w = owner ? owner->window() : nullptr; w && !windows.contains(w);
             w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
            windows << w;
        const QRect place(popup->mapToGlobal(QPoint(0, 0)), popup->size());
        const qreal dpr = popup->devicePixelRatioF();
        QImage img((QSizeF(popup->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::transparent);
        QPainter p(&img);
        const int side = popupRadius + 2;
        for (const QPoint &at : {place.topLeft(), QPoint(place.right() - side + 1, place.top()),
                                 QPoint(place.left(), place.bottom() - side + 1),
                                 QPoint(place.right() - side + 1, place.bottom() - side + 1)}) {
            const QRect square(at, QSize(side, side));
            p.fillRect(square.translated(-place.topLeft()), vc().background);
            for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
                QWidget *w = *it;
                const QRect area = square & QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
                if (area.isEmpty())
                    continue;
                const QRect local = area.translated(-w->mapToGlobal(QPoint(0, 0)));
                p.end();
                w->render(&img, area.topLeft() - place.topLeft(), QRegion(local),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
                p.begin(&img);
            }
        }
        p.end();
        _backdrop = img;
        popup->update();
    }

    QPointer<QWidget> _owner;
    QImage _backdrop;
};

} // namespace

void styleDropdownPopup(QComboBox *combo, bool rows)
{
    QAbstractItemView *view = combo->view(); // makes the list window
    QWidget *popup = view->window();
    if (!popup || popup == combo->window() || popup->property("ruvoStyledPopup").toBool())
        return;
    popup->setProperty("ruvoStyledPopup", true);
    if (rows)
        combo->setItemDelegate(new PopupRowDelegate(combo));
    if (auto *frame = qobject_cast<QFrame *>(view))
        frame->setFrameShape(QFrame::NoFrame);
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setTextElideMode(Qt::ElideRight);
    popup->installEventFilter(new PopupCorners(popup, combo));
}

void styleMenu(QMenu *menu)
{
    if (menu->property("ruvoStyledPopup").toBool())
        return;
    menu->setProperty("ruvoStyledPopup", true);
    menu->installEventFilter(new PopupCorners(menu, menu->parentWidget()));
}

void installAppStyle()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (qobject_cast<AppStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new AppStyle);
    qApp->installEventFilter(new ButtonKeys(qApp));
    QToolTip::setFont(appFont(12));
    FocusRing::install();
}

} // namespace ruvo

#include "moc_app_style.cpp"
