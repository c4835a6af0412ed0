#pragma once
// What the kit's widgets tell assistive technology (a screen reader over
// AT-SPI or UI Automation) beyond what Qt's own accessibility says: the
// role of a painted widget, the items of the record views, radio groups,
// and texts that must be read out when they appear.
//
//   ui::markHeading(title);                 // a card's, page's or dialog's title
//   ui::markAlert(snackText);               // read out each time it shows
//   ui::alert(snackText);                   // ... and again now, when it shows already
//   ui::setAccessibleRole(group, QAccessible::Grouping);
//
// Qt builds an object's accessible interface once, the first time anything
// asks for it, and keeps it until the object goes; the kit's roles are
// therefore given right after a widget is made, and a marking drops an
// interface made before it so the next question builds the right one.
//
// Qt 6.4 has no announcement API: a text is read out when it appears, by
// its AlertMessage role and its showing (what Orca hears: the Linux bridge
// drops a bare Alert event) and an Alert event (what NVDA takes).


#include <QAccessible>
#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace ruvo::ui {

// Installs the kit's interface factory (once; every marking does it).
void installKitAccessibility();

// Gives a widget another role than Qt's for its class (a painted control,
// a grouping box, a heading). A label keeps its text as its name.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);
// The same for a painted control that does something when pressed (a
// sidebar entry): a screen reader's default action calls `press`.
void setAccessibleRole(QWidget *widget, QAccessible::Role role, std::function<void()> press);
// A label that heads a card, a page or a dialog.
void markHeading(QLabel *label);
// A widget whose text is read out when it appears (the snack, a form's
// messages): an alert message, told each time it is shown.
void markAlert(QWidget *widget);
// Tells a marked widget's message now, every time it is called: the one
// call for a message that answers a press. One already on screen (the same
// failure again, or a new text in its place) is hidden and shown again, so
// that a reader hears it anew; one not shown yet is told when it shows.
void alert(QWidget *widget);

// Drops the interface Qt made for the widget before the kit marked it, so
// the next question builds the kit's.
void renewAccessibleInterface(QWidget *widget);

// Sends one of the kit's events to assistive technology (while a reader
// listens) and to the listener, if one is set.
void notifyAccessibility(QAccessibleEvent &event);
// Hears every event the kit sends, and the showing (ObjectShow) of each
// alert message, which Qt reports itself (an empty one: none). For tests:
// Qt drops every event while no reader listens, and offscreen none ever
// does.
void setAccessibilityListener(std::function<void(QAccessibleEvent &)> listener);

} // namespace ruvo::ui
