#pragma once
// The pointer and keys of the record views (the row list and the card
// grid), in one place: hover, a click as a press and a release on the same
// part of the same item, Enter and Space, the keyboard-focus state the
// views paint, the actions' tooltips, and the action menu that makes an
// item's actions reachable without a pointer (the menu key, Shift+F10 or a
// right click; the Delete key runs the "delete" action). Each view gives it
// the hooks that know its geometry and emits its own signals from them.

#include "widgets/row_state.h"
#include "widgets/tooltip_guard.h"

#include <QAbstractItemView>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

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

// Gives a record view the kit's interface (accessibility.cpp): from the
// view's constructor, before anything asks Qt for a generic one.
void installItemAccessibility(QWidget *view);
// Makes a control under the items (a "Load more" in the viewport) the
// view's last child for assistive technology.
void markItemsFooter(QWidget *control, QWidget *view);
// Tells assistive technology that the view's current item has the focus
// (while the view has it).
void announceCurrentItem(QAbstractItemView *view);
// Tells it that an item's tick or open state changed, or (row -1) that the
// items came and went.
void itemStateChanged(QAbstractItemView *view, int row, bool checked, bool expanded);
void itemsChanged(QAbstractItemView *view);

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
    // The view has handled its focus-in: its current item is told once Qt
    // has told of the view itself (a reader follows the last focus it is
    // told of), unless the current item moves first (a click, a key) and
    // is told then. Each arrival tells one item, once.
    void entered();
    // The current item moved: told now, while the view has the focus and
    // is not still taking it.
    void currentMoved();
    void focusOut();
    // The tooltip at a point of the viewport: an action's, or none.
    ToolTipAt toolTipAt(const QPoint &pos) const;
    bool contextMenu(QContextMenuEvent *event);
    // Opens the action menu of an item at a point of the viewport.
    void openActionMenu(int row, const QPoint &at);

    // What the keys do, for assistive technology's actions on an item: its
    // actions now (none in select mode, disabled while its request runs),
    // one of them, Enter and Space.
    std::vector<ItemAction> actions(int row) const;
    void runAction(int row, int action);
    void enter(int row);
    void space(int row);

private:
    QAbstractItemView *_view;
    Hooks _hooks;
    ItemHit _hover;
    ItemHit _pressed;
    bool _keyboardFocus = false;
    bool _entering = false; // inside the view's focus-in
    bool _toTell = false;   // the arrival's item is still to be told
};

// What a record view says of one item to assistive technology, which reads
// each item as a list item (widgets/accessibility.cpp).
struct ItemFacts {
    QString name;            // every text the item shows, in reading order
    bool checkable = false;  // it carries a check box now (select mode)
    bool checked = false;    // ticked
    bool expandable = false; // it opens and closes
    bool expanded = false;
    bool activatable = true; // Enter opens it (or toggles it, in select mode)
};

// The record views as assistive technology reaches them: the items, each
// one's facts and actions, and the control after the last item (a "Load
// more" inside the viewport, which Qt would not expose).
class AccessibleItems {
public:
    virtual ~AccessibleItems() = default;
    virtual QAbstractItemView *itemView() = 0;
    virtual ItemFacts itemFacts(int row) const = 0;
    virtual ItemInput &itemInput() = 0;
    // The control after the last item while it shows, else null.
    virtual QWidget *itemsFooter() const { return nullptr; }
};

// A record view whose pointer, key, focus and menu events go to
// its ItemInput first; what the input does not take goes on to the item
// view below. The row list and the card grid are both one:
//
//   class RecordGrid : public ItemInputView<QAbstractItemView> { ... setInputHooks(inputHooks()); ... };
template <class View> class ItemInputView : public View, public AccessibleItems {
public:
    QAbstractItemView *itemView() override { return this; }
    ItemInput &itemInput() override { return _input; }
    // The ticks the items show (not owned); assistive technology hears of
    // every item whose tick changed.
    void setSelection(Selection *selection)
    {
        _selection = selection;
        if (!selection)
            return;
        selection->watch(this, [this](const QStringList &ids) {
            if (!this->isVisible())
                return; // a view not shown tells nothing (its twin does)
            for (const QString &id : ids)
                if (const int row = rowOfId(id); row >= 0)
                    itemStateChanged(this, row, true, false);
        });
    }

protected:
    explicit ItemInputView(QWidget *parent) : View(parent), _input(this, {}) { installItemAccessibility(this); }
    // The view's hooks, once it can answer them (from its constructor).
    void setInputHooks(ItemInput::Hooks hooks) { _input.setHooks(std::move(hooks)); }
    // The row of the item with this record id (-1: none).
    virtual int rowOfId(const QString &id) const = 0;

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
        // The item under the keyboard is what a screen reader reads.
        _input.entered();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        _input.focusOut();
        View::focusOutEvent(event);
    }
    // The item the keyboard moved to is announced (QListView's own
    // announcement is left out: it would say it twice).
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QAbstractItemView::currentChanged(current, previous);
        _input.currentMoved();
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (!_input.contextMenu(event))
            View::contextMenuEvent(event);
    }

    ItemInput _input;
    Selection *_selection = nullptr;
};

} // namespace ruvo::ui
