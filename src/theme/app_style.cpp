#include "theme/app_style.h"

#include "theme/app_theme.h"

#include "theme/focus_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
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
        const bool focused = option->state & State_HasFocus;
        const qreal w = focused ? 1.5 : 1.0;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(c.fill);
        painter->setPen(QPen(focused ? QColor::fromRgba(brand::accent) : c.border, w));
        const QRectF r = QRectF(option->rect).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        painter->drawRoundedRect(r, 12, 12);
        painter->restore();
        return;
    }
    case PE_FrameLineEdit:
        return; // drawn with the panel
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
        // Menus and drop-down lists open on the surface colour.
        painter->save();
        painter->fillRect(option->rect, c.surface);
        painter->setPen(QPen(c.border, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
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
}

void installAppStyle()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (qobject_cast<AppStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new AppStyle);
    QToolTip::setFont(appFont(12));
    FocusRing::install();
}

} // namespace ruvo
