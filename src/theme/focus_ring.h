#pragma once
// Keyboard focus, made visible: a 2 px accent ring with a 2 px gap around
// the focused control, rounded like the control. It shows only when the
// focus came from the keyboard (Tab, Backtab, or any move made while the
// keyboard is in use, such as the sidebar's arrow keys), never after a
// mouse click; a mouse press anywhere hides it, as :focus-visible does in
// a browser.
//
// One ring for the whole application, drawn by an overlay in the focused
// control's window, so every control gets it without painting it itself:
// stock ones (text fields, drop-downs, tool buttons) and the app's own.
// A control tells its shape once:
//
//   FocusRing::setShape(this, FocusRing::pill);          // fully rounded ends
//   FocusRing::setShape(tile, 12, QMargins(0, 2, 0, 2));  // a box inside the widget
//
// Setting the shape again moves the ring of a focused control.
//
// Without a shape a control gets radius 12 (text fields, drop-downs,
// cards), or a circle for a tool button.

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <optional>

class QWidget;

namespace ruvo {

class FocusRing {
public:
    static constexpr qreal width = 2;
    static constexpr qreal gap = 2;
    // A radius meaning "half the shorter side" (pills and circles).
    static constexpr qreal pill = -1;

    // Installs the ring once a QApplication exists (the app style does it;
    // harmless to call again).
    static void install();
    // The shape of a control for its ring: its rect less `inset`, rounded
    // by `radius` (or `pill`).
    static void setShape(QWidget *control, qreal radius, QMargins inset = {});
    // The control's shape in its own coordinates.
    static QRectF shapeRect(const QWidget *control);
    static qreal shapeRadius(const QWidget *control);

    // A page or dialog that keeps the keyboard focus when the control
    // holding it turns disabled (a click that starts a request disables its
    // button): Qt would pass the focus on to the next control of the
    // window, a sidebar entry as likely as not. Call from the home's
    // focusNextPrevChild:
    //
    //   bool focusNextPrevChild(bool next) override
    //   {
    //       return FocusRing::keepFromDisabled(this) || QWidget::focusNextPrevChild(next);
    //   }
    //
    // It takes the focus itself (without a ring) and keeps where the
    // control stood (see takeParkedSpot); without it the next Tab goes on
    // from its first control. Once the control is enabled again while the
    // home still holds the focus, the focus goes back to it.
    static bool keepFromDisabled(QWidget *home);
    // Where the control stood (in the home's coordinates) whose focus the
    // home holds now, once: the home's next Tab goes on from there, also
    // when the control itself is gone (its row was built anew).
    static std::optional<QRect> takeParkedSpot(QWidget *home);

    // The control showing the ring now, or null.
    static QWidget *target();
    // Whether the last input was the keyboard (rather than the mouse).
    static bool keyboardInUse();
};

} // namespace ruvo
