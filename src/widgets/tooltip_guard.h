#pragma once
// Every tooltip of the program is shown in one place, as plain text.
//
// An application-wide event filter takes each tooltip request before the
// widget it is for, finds the text itself and shows it: a painted part's
// text (a ToolTipSource: a row's action, a map marker), an item's tooltip
// role in an item view (a header's section's too), a tab's, else the
// widget's toolTip property and then its parents', as Qt would; a menu's
// action's tooltip where the menu shows them. The text
// goes through ui::plainToolTip (its start, each line direction-safe), and
// Qt's tooltip label is made a plain-text label as it is created, so no
// tooltip is ever read as markup, whoever asks for it: a name holding
// <img src='/dev/zero'> shows those characters and loads nothing. A
// what's-this text (Shift+F1) is shown by the filter too, as plain text.
//
// The filter installs itself as each QApplication is constructed, so the
// program and every test have it without a call; screens and models set
// any text, server text included, as their tooltips.

#include <QRect>
#include <QString>

class QPoint;

namespace ruvo::ui {

// The tooltip of one place of a widget.
struct ToolTipAt {
    QString text;  // empty: none there (a shown one goes)
    QRect area{};  // where it stays up, in the widget's coordinates; empty: until the pointer moves on
};

// A widget that paints parts with tooltips of their own. The filter asks it
// for the point of the request: in the widget, or in its viewport for a
// scroll area. It answers for its whole surface: nothing there hides the
// tooltip and goes no further.
class ToolTipSource {
public:
    virtual ~ToolTipSource();
    virtual ToolTipAt toolTipAt(const QPoint &pos) const = 0;
};

} // namespace ruvo::ui
