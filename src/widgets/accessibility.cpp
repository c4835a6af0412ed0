#include "widgets/accessibility.h"

#include "widgets/item_input.h"
#include "widgets/server_text.h"
#include "widgets/vision_widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWindow>

namespace ruvo::ui {

namespace {

const char *const kRoleProperty = "_ruvo_accessibleRole";
const char *const kFooterProperty = "_ruvo_itemsFooterOf";
std::function<void(QAccessibleEvent &)> gListener;

// Marks the kit's own interfaces, so a marking can tell them from Qt's.
class KitAccessible {
public:
    virtual ~KitAccessible() = default;
};

// What a marked widget does when a reader presses it; a child of the
// widget, so it goes with it.
class PressHook : public QObject {
public:
    PressHook(QWidget *widget, std::function<void()> press) : QObject(widget), press(std::move(press))
    {
        setObjectName(QLatin1String(kPressHookName));
    }
    static constexpr const char *kPressHookName = "_ruvo_pressHook";
    std::function<void()> press;
};

PressHook *pressHookOf(const QWidget *widget)
{
    return widget->findChild<PressHook *>(QLatin1String(PressHook::kPressHookName), Qt::FindDirectChildrenOnly);
}

// A widget with the role the kit gave it; a label is named by its text.
// One given a press action offers it as its default action.
class RoleAccessible : public QAccessibleWidget, public KitAccessible {
public:
    RoleAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressHookOf(widget()) && !names.contains(pressAction()))
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &name) override
    {
        if (PressHook *hook = pressHookOf(widget()); hook && name == pressAction()) {
            if (hook->press)
                hook->press();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    // A label's text may isolate a name inside its sentence: a reader is
    // given the words only.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (const auto *label = qobject_cast<const QLabel *>(widget()))
                return spokenText(label->text());
        const QString said = QAccessibleWidget::text(t);
        return t == QAccessible::Name || t == QAccessible::Description ? spokenText(said) : said;
    }
};

// Tells a marked widget's message each time it is shown: Qt itself
// reports the showing (what the Linux bridge passes on as the "showing"
// state), the kit adds the Alert event (what Windows readers take).
class AlertOnShow : public QObject {
public:
    explicit AlertOnShow(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Not again when the window comes back from the task bar.
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Qt sent this one to the reader already: the listener only.
            QAccessibleEvent shown(widget, QAccessible::ObjectShow);
            if (gListener)
                gListener(shown);
            QAccessibleEvent told(widget, QAccessible::Alert);
            notifyAccessibility(told);
        }
        return false;
    }
};

// ---- the record views ----

// One item of a record view (a row, a card) as a list item: named by its
// texts, described by the actions the user can take on it now, checked
// while ticked, expanded while open. It lives in the view's interface and
// stands for its row while the row exists.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface, public KitAccessible {
public:
    ItemAccessible(QAbstractItemView *view, AccessibleItems *items, int row)
        : _view(view), _items(items), _index(view->model()->index(row, 0))
    {
    }

    int row() const { return _index.isValid() ? _index.row() : -1; }
    bool isValid() const override { return _view && _index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return _view && _view->window() ? _view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return spokenText(_items->itemFacts(row()).name);
        case QAccessible::Description: {
            // Only what can be done now: select mode hides the actions, a
            // running request or a disabled action ("Reset" with nothing
            // to reset) leaves them out.
            QStringList names;
            for (const ItemAction &a : _items->itemInput().actions(row()))
                if (a.enabled)
                    names << a.label;
            if (names.isEmpty())
                return {};
            return QStringLiteral("Actions: ") + names.join(QStringLiteral(", ")) + QStringLiteral(" (menu key)");
        }
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = _view->visualRect(_index);
        return QRect(_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        const ItemFacts facts = _items->itemFacts(row());
        st.focusable = true;
        // Focused only while the view has the keyboard: Qt's own item views
        // report their current item focused even then, which a screen
        // reader takes for where the keyboard is.
        st.focused = _view->hasFocus() && _view->currentIndex() == QModelIndex(_index);
        st.active = st.focused;
        st.disabled = !_view->isEnabled();
        st.checkable = facts.checkable;
        st.checked = facts.checkable && facts.checked;
        st.expandable = facts.expandable;
        st.expanded = facts.expandable && facts.expanded;
        if (!_view->viewport()->rect().intersects(_view->visualRect(_index)))
            st.invisible = st.offscreen = true;
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    // Press opens (toggles in select mode, opens or closes an unfolding
    // row), toggle ticks, showMenu opens the action menu; each action the
    // item offers now is there by its name too.
    QStringList actionNames() const override
    {
        QStringList names;
        if (!isValid())
            return names;
        const ItemFacts facts = _items->itemFacts(row());
        if (facts.activatable)
            names << pressAction();
        if (facts.checkable)
            names << toggleAction();
        const std::vector<ItemAction> actions = _items->itemInput().actions(row());
        if (!actions.empty())
            names << showMenuAction();
        for (const ItemAction &a : actions)
            if (a.enabled)
                names << a.label;
        names << setFocusAction();
        return names;
    }

    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        const int at = row();
        ItemInput &input = _items->itemInput();
        if (name == pressAction()) {
            input.enter(at);
        } else if (name == toggleAction()) {
            input.space(at);
        } else if (name == showMenuAction()) {
            _view->setCurrentIndex(_index);
            input.openActionMenu(at, _view->visualRect(_index).center());
        } else if (name == setFocusAction()) {
            _view->setCurrentIndex(_index);
            _view->setFocus(Qt::OtherFocusReason);
        } else {
            const std::vector<ItemAction> actions = input.actions(at);
            for (size_t i = 0; i < actions.size(); ++i)
                if (actions[i].label == name) {
                    input.runAction(at, int(i));
                    return;
                }
        }
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction())
            return {QStringLiteral("Return")};
        if (name == toggleAction())
            return {QStringLiteral("Space")};
        if (name == showMenuAction())
            return {QStringLiteral("Menu"), QStringLiteral("Shift+F10")};
        return {};
    }

private:
    QPointer<QAbstractItemView> _view;
    AccessibleItems *_items;
    QPersistentModelIndex _index;
};

// A record view as a list: its items, then the control under the last
// item (a "Load more" inside the viewport, which Qt would leave out).
// Named by setAccessibleName (the screen's subject: "Tags").
class ItemViewAccessible : public QAccessibleWidget, public KitAccessible {
public:
    ItemViewAccessible(QAbstractItemView *view, AccessibleItems *items)
        : QAccessibleWidget(view, QAccessible::List), _items(items)
    {
    }
    ~ItemViewAccessible() override { forget(); }

    QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(widget()); }

    int rows() const { return view()->model() ? view()->model()->rowCount() : 0; }

    int childCount() const override { return rows() + (_items->itemsFooter() ? 1 : 0); }

    QAccessibleInterface *child(int index) const override
    {
        const int n = rows();
        if (index < 0)
            return nullptr;
        if (index < n)
            return item(index);
        if (index == n)
            if (QWidget *footer = _items->itemsFooter())
                return QAccessible::queryAccessibleInterface(footer);
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (const auto *cell = dynamic_cast<const ItemAccessible *>(child))
            return cell->parent() == this ? cell->row() : -1;
        QWidget *footer = _items->itemsFooter();
        return footer && child->object() == footer ? rows() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        if (QWidget *footer = _items->itemsFooter())
            if (footer->rect().contains(footer->mapFromGlobal(QPoint(x, y))))
                return QAccessible::queryAccessibleInterface(footer);
        const QModelIndex index = view()->indexAt(at);
        return index.isValid() ? item(index.row()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        if (QWidget *footer = _items->itemsFooter(); footer && footer->hasFocus())
            return QAccessible::queryAccessibleInterface(footer);
        if (!view()->hasFocus() || !view()->currentIndex().isValid())
            return nullptr;
        return item(view()->currentIndex().row());
    }

    // The items came and went: interfaces of rows that are gone go too,
    // the others are found under their rows now.
    void rekey()
    {
        QHash<int, QAccessible::Id> kept;
        for (auto it = _cache.cbegin(); it != _cache.cend(); ++it) {
            auto *cell = static_cast<ItemAccessible *>(QAccessible::accessibleInterface(it.value()));
            if (cell && cell->isValid() && !kept.contains(cell->row()))
                kept.insert(cell->row(), it.value());
            else
                drop(it.value());
        }
        _cache = kept;
    }

private:
    QAccessibleInterface *item(int row) const
    {
        if (const auto found = _cache.constFind(row); found != _cache.cend()) {
            auto *cell = static_cast<ItemAccessible *>(QAccessible::accessibleInterface(found.value()));
            if (cell && cell->isValid() && cell->row() == row)
                return cell;
            drop(found.value());
            _cache.erase(found);
        }
        auto *cell = new ItemAccessible(view(), _items, row);
        _cache.insert(row, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    void forget()
    {
        for (const QAccessible::Id id : std::as_const(_cache))
            drop(id);
        _cache.clear();
    }

    // Deletes an item's interface, unless it went already.
    static void drop(QAccessible::Id id)
    {
        if (QAccessible::accessibleInterface(id))
            QAccessible::deleteAccessibleInterface(id);
    }

    AccessibleItems *_items;
    mutable QHash<int, QAccessible::Id> _cache;
};

// The control under a record view's last item: a child of the list for
// assistive technology (it sits in the viewport, which Qt leaves out), a
// button pressed by the default action.
class FooterAccessible : public QAccessibleWidget, public KitAccessible {
public:
    FooterAccessible(QWidget *control, QWidget *list) : QAccessibleWidget(control, QAccessible::Button), _list(list) {}

    QAccessibleInterface *parent() const override
    {
        return _list ? QAccessible::queryAccessibleInterface(_list) : QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget()))
                return button->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        if (const auto *button = qobject_cast<const Button *>(widget()); button && button->isBusy())
            st.busy = true;
        return st;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &name) override
    {
        auto *button = qobject_cast<QAbstractButton *>(widget());
        if (name == pressAction() && button && button->isEnabled())
            button->click();
        else if (name == setFocusAction())
            widget()->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<QWidget> _list;
};

ItemViewAccessible *viewInterface(QAbstractItemView *view)
{
    return dynamic_cast<ItemViewAccessible *>(QAccessible::queryAccessibleInterface(view));
}

QAccessibleInterface *kitFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // Asked once per class of the object, the most derived first: answer
    // that first question, the others are the same object again.
    if (className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (const QVariant role = widget->property(kRoleProperty); role.isValid())
        return new RoleAccessible(widget, QAccessible::Role(role.toInt()));
    if (const QVariant list = widget->property(kFooterProperty); list.isValid())
        return new FooterAccessible(widget, qobject_cast<QWidget *>(list.value<QObject *>()));
    if (auto *items = dynamic_cast<AccessibleItems *>(widget))
        return new ItemViewAccessible(items->itemView(), items);
    return nullptr;
}

} // namespace

void installKitAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&kitFactory);
        return true;
    }();
    (void)installed;
}

void installItemAccessibility(QWidget *view) { renewAccessibleInterface(view); }

void notifyAccessibility(QAccessibleEvent &event)
{
    if (gListener)
        gListener(event);
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
}

void setAccessibilityListener(std::function<void(QAccessibleEvent &)> listener) { gListener = std::move(listener); }

void renewAccessibleInterface(QWidget *widget)
{
    installKitAccessibility();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && !dynamic_cast<KitAccessible *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    widget->setProperty(kRoleProperty, int(role));
    renewAccessibleInterface(widget);
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role, std::function<void()> press)
{
    delete pressHookOf(widget);
    new PressHook(widget, std::move(press));
    setAccessibleRole(widget, role);
}

void markHeading(QLabel *label) { setAccessibleRole(label, QAccessible::Heading); }

void markAlert(QWidget *widget)
{
    if (widget->property(kRoleProperty).toInt() == QAccessible::AlertMessage)
        return;
    setAccessibleRole(widget, QAccessible::AlertMessage);
    new AlertOnShow(widget);
}

void alert(QWidget *widget)
{
    // One not on screen is told when it shows.
    if (!widget || !widget->isVisible())
        return;
    // Shown again, so that its showing changes: a reader on Linux hears
    // nothing of an Alert event alone. Nothing is drawn in between.
    // The keyboard stays where it was (a click into the message's text).
    QPointer<QWidget> focused = QApplication::focusWidget();
    const bool focusInside = focused && (focused == widget || widget->isAncestorOf(focused));
    widget->hide();
    widget->show();
    if (focusInside && focused && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
}

void markItemsFooter(QWidget *control, QWidget *list)
{
    control->setProperty(kFooterProperty, QVariant::fromValue<QObject *>(list));
    renewAccessibleInterface(control);
}

void announceCurrentItem(QAbstractItemView *view)
{
    if (!view->hasFocus() || !view->currentIndex().isValid())
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    event.setChild(view->currentIndex().row());
    notifyAccessibility(event);
}

void itemStateChanged(QAbstractItemView *view, int row, bool checked, bool expanded)
{
    if (row < 0 || !view->model() || row >= view->model()->rowCount())
        return;
    QAccessible::State changed;
    changed.checked = checked;
    changed.expanded = expanded;
    QAccessibleStateChangeEvent event(view, changed);
    event.setChild(row);
    notifyAccessibility(event);
}

void itemsChanged(QAbstractItemView *view)
{
    if (ItemViewAccessible *iface = viewInterface(view))
        iface->rekey();
    // The current item's actions and check box may have changed with them.
    if (view->hasFocus() && view->currentIndex().isValid()) {
        QAccessibleEvent event(view, QAccessible::DescriptionChanged);
        event.setChild(view->currentIndex().row());
        notifyAccessibility(event);
    }
}

} // namespace ruvo::ui
