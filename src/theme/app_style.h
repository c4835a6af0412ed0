#pragma once
// The app's widget style: Fusion, with the text fields and tooltips drawn
// in the app's look from the palette in force (vc()) at paint time, so they
// follow a theme change frame by frame without a style sheet.

#include <QProxyStyle>

namespace ruvo {

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};

// Sets AppStyle as the application style once a QApplication exists (the
// theme controller calls it; harmless to call again).
void installAppStyle();

} // namespace ruvo
