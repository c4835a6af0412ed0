#pragma once
// The app's widget style: Fusion, with text fields, tooltips, scroll bars,
// flat tool buttons and drop-down menus drawn in the app's look from the
// palette in force (vc()) at paint time, so they follow a theme change
// without a style sheet. Keyboard focus shows as a ring (theme/focus_ring.h),
// never as the stock dotted rectangle.

#include <QProxyStyle>

class QAbstractButton;
class QComboBox;
class QKeyEvent;
class QMenu;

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
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // Scroll bars: the space they take across, and the handle's thickness
    // at rest and under the pointer (or while dragged).
    static constexpr int scrollBarExtent = 12;
    static constexpr int scrollHandleThin = 6;
    static constexpr int scrollHandleWide = 9;
    static constexpr int scrollHandleMinLength = 32;
};

// Sets AppStyle as the application style once a QApplication exists (the
// theme controller calls it; harmless to call again). With it, every button
// of the app takes Enter and Return as it takes Space (Qt leaves them to a
// dialog's default button), and drop-downs, spin boxes and sliders take the
// mouse wheel only when they have the focus: the wheel over a form scrolls
// the form, it never changes a value in passing.
void installAppStyle();

// Enter or Return (no modifier but the keypad's) on an enabled button
// presses it as Space does; true when the key was taken. The app style does
// this for every focused button; a button that must do it also without the
// style (tests build widgets bare) calls it from its keyPressEvent.
bool pressOnEnter(QAbstractButton *button, const QKeyEvent *key);

// Gives a drop-down's list the app's menu look: a list on the surface
// colour with corner radius 12 and a 1 px border, its rows with a rounded
// highlight. A popup is a window of its own, and without a compositing
// window manager its transparent corners would show black: it paints them
// over a picture of the app's windows that lie behind them, as the app's
// dialogs do. rows: false keeps the drop-down's own row painting.
void styleDropdownPopup(QComboBox *combo, bool rows = true);

// The same rounded surface for a menu (context and action menus); the app
// style gives it to every QMenu.
void styleMenu(QMenu *menu);

} // namespace ruvo
