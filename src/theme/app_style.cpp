#include "theme/app_style.h"

#include "theme/app_theme.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

namespace ruvo {

namespace {
// Text field insets: 16 left and right, 14 above and below. The line edit
// adds 2 across and 1 down of its own.
constexpr int fieldPadX = 14;
constexpr int fieldPadY = 13;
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
        return; // the app shows focus through its own outlines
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
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ToolTipLabelFrameWidth)
        return 6;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void installAppStyle()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (qobject_cast<AppStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new AppStyle);
    QToolTip::setFont(appFont(12));
}

} // namespace ruvo
