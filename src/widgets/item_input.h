#pragma once
// The pointer and keys of the record views (the row list and the card
// grid), in one place: hover, a click as a press and a release on the same
// part of the same item, Enter and Space, the keyboard-focus state the
// views paint, the actions' tooltips, and the action menu that makes an
// item's actions reachable without a pointer (the menu key, Shift+F10 or a
// right click; the Delete key runs the "delete" action). Each view gives it
// the hooks that know its geometry and emits its own signals from them.

#include "widgets/tooltip_guard.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QAbstractItemView;
class QWidget;
class QContextMenuEvent;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace ruvo::ui {

// What lies under a point of a record view: -1 for nothing.
struct ItemHit {
    int row = -1;
    int action = -1; // index into the item's actions
    bool check = false;
    bool operator==(const ItemHit &) const = default;
};

// One action of an item as the action menu offers it.
struct ItemAction {
    QString id;
    QString label;
    bool enabled = true; // false while the item's request runs
};

class ItemInput {
public:
    struct Hooks {
        std::function<ItemHit(const QPoint &)> hitAt;
        // The hand pointer over this part.
        std::function<bool(const ItemHit &)> clickable;
        // A click on an action of the item.
        std::function<void(int row, int action)> action;
        // A click on the item elsewhere; `pressed` is where it began.
        std::function<void(const ItemHit &pressed, const ItemHit &released)> click;
        std::function<void(int row)> enter;
        std::function<void(int row)> space;
        // An action's tooltip and where it shows.
        std::function<std::pair<QString, QRect>(int row, int action)> tooltip;
        // The item's actions now, in their order (none: no menu).
        std::function<std::vector<ItemAction>(int row)> actions;
    };

    ItemInput(QAbstractItemView *view, Hooks hooks);
    void setHooks(Hooks hooks) { _hooks = std::move(hooks); }

    const ItemHit &hover() const { return _hover; }
    void setHover(ItemHit hit);
    // The current item was reached by the keyboard (the view rings it).
    bool keyboardFocus() const { return _keyboardFocus; }

    // Each returns true when it took the event; the view passes the others
    // to its base class.
    void mouseMove(QMouseEvent *event);
    void leave();
    bool press(QMouseEvent *event);
    bool release(QMouseEvent *event);
    bool key(QKeyEvent *event);
    void focusIn(QFocusEvent *event);
    void focusOut();
    // The tooltip at a point of the viewport: an action's, or none.
    ToolTipAt toolTipAt(const QPoint &pos) const;
    bool contextMenu(QContextMenuEvent *event);
    // Opens the action menu of an item at a point of the viewport.
    void openActionMenu(int row, const QPoint &at);

private:
    QAbstractItemView *_view;
    Hooks _hooks;
    ItemHit _hover;
    ItemHit _pressed;
    bool _keyboardFocus = false;
};

// A record view whose pointer, key, focus and menu events go to
// its ItemInput first; what the input does not take goes on to the item
// view below. The row list and the card grid are both one:
//
//   class RecordGrid : public ItemInputView<QAbstractItemView> { ... setInputHooks(inputHooks()); ... };
template <class View> class ItemInputView : public View {
protected:
    explicit ItemInputView(QWidget *parent) : View(parent), _input(this, {}) {}
    // The view's hooks, once it can answer them (from its constructor).
    void setInputHooks(ItemInput::Hooks hooks) { _input.setHooks(std::move(hooks)); }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        _input.mouseMove(event);
        View::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        _input.leave();
        View::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!_input.press(event))
            View::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!_input.release(event))
            View::mouseReleaseEvent(event);
    }
    // A double click is two clicks; the second press starts a new one.
    void mouseDoubleClickEvent(QMouseEvent *event) override { mousePressEvent(event); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (_input.key(event))
            return;
        View::keyPressEvent(event);
        this->viewport()->update();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        _input.focusIn(event);
        View::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        _input.focusOut();
        View::focusOutEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (!_input.contextMenu(event))
            View::contextMenuEvent(event);
    }

    ItemInput _input;
};

} // namespace ruvo::ui
