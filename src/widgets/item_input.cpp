/*
 * Turns the mouse, keyboard, focus and context-menu events of an item view into calls of the hooks
 * given by its owner. The hitAt hook maps a point to a row and an action part; press stores that
 * hit and release compares it with its own to tell a click from an action. Actions are known by
 * their index in the list the actions hook returns for a row. When focus arrives, focusIn must run
 * before entered: between them _entering holds back currentMoved, and afterwards _toTell lets the
 * queued announcement go out once.
 */
#include "widgets/item_input.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <utility>

namespace ruvo::ui {

ItemInput::ItemInput(QAbstractItemView *view, Hooks hooks) : _view(view), _hooks(std::move(hooks)) {}

void ItemInput::setHover(ItemHit hit)
{
    if (hit == _hover)
        return;
    const int old = _hover.row;
    _hover = hit;
    QAbstractItemModel *model = _view->model();
    // Rows may have been removed since the last move, so the old row is checked against the model
    // before it is repainted.
    if (old >= 0 && old < model->rowCount())
        _view->viewport()->update(_view->visualRect(model->index(old, 0)));
    if (hit.row >= 0)
        _view->viewport()->update(_view->visualRect(model->index(hit.row, 0)));
    // Without a clickable hook, every item shows the hand.
    const bool hand = hit.row >= 0 && (!_hooks.clickable || _hooks.clickable(hit));
    _view->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ItemInput::mouseMove(QMouseEvent *event) { setHover(_hooks.hitAt(event->position().toPoint())); }

void ItemInput::leave() { setHover({}); }

bool ItemInput::press(QMouseEvent *event)
{
    // Cleared for any button, before the others are turned away.
    _keyboardFocus = false;
    if (event->button() != Qt::LeftButton)
        return false;
    _pressed = _hooks.hitAt(event->position().toPoint());
    // A press beside the items keeps the current item but still gives the view the focus.
    if (_pressed.row >= 0)
        _view->setCurrentIndex(_view->model()->index(_pressed.row, 0));
    _view->setFocus(Qt::MouseFocusReason);
    _view->viewport()->update();
    event->accept();
    return true;
}

bool ItemInput::release(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const ItemHit hit = _hooks.hitAt(event->position().toPoint());
    // The release uses up the press, and does so before a hook runs, so a hook that changes the
    // list leaves no old hit behind.
    const ItemHit pressed = std::exchange(_pressed, {});
    event->accept();
    // A click is a press and a release on the same part of the same item.
    if (hit.row < 0 || hit.row != pressed.row || hit.action != pressed.action)
        return true;
    // Pressing action 1 of row 3 and releasing there calls action(3, 1); releasing on action 0 has
    // already returned above. A negative action means the item itself.
    if (hit.action >= 0) {
        if (_hooks.action)
            _hooks.action(hit.row, hit.action);
    } else if (_hooks.click) {
        _hooks.click(pressed, hit);
    }
    return true;
}

// True means the event is used up, false leaves it to the caller. Enter, Space and Delete are used
// up even when there is no current item or hook.
bool ItemInput::key(QKeyEvent *event)
{
    const QModelIndex current = _view->currentIndex();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid() && _hooks.enter)
            _hooks.enter(current.row());
        event->accept();
        return true;
    case Qt::Key_Space:
        if (current.isValid() && _hooks.space)
            _hooks.space(current.row());
        event->accept();
        return true;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        // Only Shift+F10 stands for the menu key; plain F10 is passed on.
        if (event->key() == Qt::Key_F10 && !(event->modifiers() & Qt::ShiftModifier))
            return false;
        if (current.isValid())
            openActionMenu(current.row(), _view->visualRect(current).center());
        event->accept();
        return true;
    case Qt::Key_Delete:
        if (current.isValid() && _hooks.actions && _hooks.action) {
            // Looked up by id, since the position of the action can differ from row to row. A
            // disabled one is not run.
            const std::vector<ItemAction> actions = _hooks.actions(current.row());
            for (size_t i = 0; i < actions.size(); ++i)
                if (actions[i].id == QLatin1String("delete") && actions[i].enabled)
                    _hooks.action(current.row(), int(i));
        }
        event->accept();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Only notes that the keyboard is in use; the false returned below leaves the move itself
        // to the view.
        _keyboardFocus = true;
        break;
    default:
        break;
    }
    return false;
}

void ItemInput::focusIn(QFocusEvent *event)
{
    // A current item set while the focus arrives is told with the arrival.
    _entering = true;
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractItemModel *model = _view->model();
    // Tabbing into a view without a current item picks the first row, so that Enter, Space and the
    // menu key have something to act on.
    if (_keyboardFocus && !_view->currentIndex().isValid() && model->rowCount() > 0)
        _view->setCurrentIndex(model->index(0, 0));
    _view->viewport()->update();
}

void ItemInput::entered()
{
    _entering = false;
    _toTell = true;
    // Qt tells of the view itself after its focus-in has been handled: the
    // item follows from the event loop, so it is the last focus told.
    QMetaObject::invokeMethod(
        _view,
        [this] {
            // The flag is down when currentMoved has already told the item or the focus has left
            // again, and then nothing is said. Taking it here also makes two queued calls speak
            // once. The call captures this object, which therefore has to live as long as the
            // view.
            if (std::exchange(_toTell, false))
                announceCurrentItem(_view);
        },
        Qt::QueuedConnection);
}

void ItemInput::currentMoved()
{
    // entered() will queue the announcement for a move made during the arrival. Any later move
    // speaks at once and cancels the queued one, which would repeat it.
    if (_entering)
        return;
    _toTell = false;
    announceCurrentItem(_view);
}

void ItemInput::focusOut()
{
    _entering = false;
    _toTell = false;
    _keyboardFocus = false;
    _view->viewport()->update();
}

bool ItemInput::contextMenu(QContextMenuEvent *event)
{
    const QPoint at = _view->viewport()->mapFrom(_view, event->pos());
    int row = -1;
    // The mouse asks for the row under the pointer, which need not be the current one; the
    // keyboard asks for the current item, with the menu at its centre. A row without actions opens
    // no menu, yet the event is used up.
    if (event->reason() == QContextMenuEvent::Mouse)
        row = _hooks.hitAt(at).row;
    else if (_view->currentIndex().isValid())
        row = _view->currentIndex().row();
    if (row < 0)
        return false;
    openActionMenu(row, event->reason() == QContextMenuEvent::Mouse
                            ? at
                            : _view->visualRect(_view->model()->index(row, 0)).center());
    event->accept();
    return true;
}

void ItemInput::openActionMenu(int row, const QPoint &at)
{
    if (!_hooks.actions || row < 0 || row >= _view->model()->rowCount())
        return;
    const std::vector<ItemAction> actions = _hooks.actions(row);
    if (actions.empty())
        return;
    auto *menu = new QMenu(_view);
    menu->setObjectName(QStringLiteral("itemActionMenu"));
    // popup() returns at once, so the menu outlives this function and frees itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The item may go while the menu is open (a reload): its index says so.
    const QPersistentModelIndex item(_view->model()->index(row, 0));
    for (size_t i = 0; i < actions.size(); ++i) {
        QAction *a = menu->addAction(actions[i].label);
        a->setEnabled(actions[i].enabled);
        // The persistent index follows its item: a menu opened on row 4 acts on row 3 once a row
        // above is removed. The action index stays that of the list read when the menu opened.
        QObject::connect(a, &QAction::triggered, _view, [this, item, i] {
            if (item.isValid() && _hooks.action)
                _hooks.action(item.row(), int(i));
        });
    }
    menu->setActiveAction(menu->actions().constFirst());
    menu->popup(_view->viewport()->mapToGlobal(at));
}

std::vector<ItemAction> ItemInput::actions(int row) const
{
    if (!_hooks.actions || row < 0 || row >= _view->model()->rowCount())
        return {};
    return _hooks.actions(row);
}

// Reads the list afresh, so an index past its end or an action disabled in the meantime does
// nothing. With three actions, 0 to 2 can run.
void ItemInput::runAction(int row, int action)
{
    const std::vector<ItemAction> now = actions(row);
    if (action >= 0 && size_t(action) < now.size() && now[size_t(action)].enabled && _hooks.action)
        _hooks.action(row, action);
}

// Does what the Enter key does, but for a row named by the caller, hence the range check in place
// of a valid current index.
void ItemInput::enter(int row)
{
    if (row >= 0 && row < _view->model()->rowCount() && _hooks.enter)
        _hooks.enter(row);
}

void ItemInput::space(int row)
{
    if (row >= 0 && row < _view->model()->rowCount() && _hooks.space)
        _hooks.space(row);
}

ToolTipAt ItemInput::toolTipAt(const QPoint &pos) const
{
    const ItemHit hit = _hooks.hitAt(pos);
    // Only action parts have tooltips; the item itself and the space beside the items give an
    // empty result.
    if (hit.row < 0 || hit.action < 0 || !_hooks.tooltip)
        return {};
    const auto [text, rect] = _hooks.tooltip(hit.row, hit.action);
    return {text, rect};
}

} // namespace ruvo::ui
