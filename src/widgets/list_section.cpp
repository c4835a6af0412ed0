/*
 * Builds and drives the untyped half of a list section, nesting the record list in an optional
 * card, a sizing wrapper, a stack of views and, unless the page shows the state, a state area.
 * build() must come before naming or switching views, because those methods use the pointers it
 * sets without a check. The typed subclass then updates the model and hands each load state to
 * present(). Row actions travel from the list through runCommandAt() to runCommandOn(), which
 * asks, sends the request and reloads.
 */
#include "widgets/list_section.h"

#include "widgets/card_page.h"
#include "widgets/layout_util.h"
#include "widgets/vision_widgets.h"

#include <QAccessibleWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ruvo::ui {

namespace {

// The views of a section (the list, a card grid): one shows at a time.
class ViewStack : public QStackedWidget {};

// A view that is not shown is not in the accessibility tree: Qt's own
// stacked widget lists every page, and the items of a hidden one are not
// marked invisible, so a screen reader would meet the rows twice.
class ViewStackAccessible : public QAccessibleWidget {
public:
    explicit ViewStackAccessible(QWidget *stack) : QAccessibleWidget(stack, QAccessible::LayeredPane) {}
    int childCount() const override { return shown() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        QWidget *view = shown();
        return index == 0 && view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && shown() && child->object() == shown() ? 0 : -1;
    }

private:
    // The cast holds because the factory below makes this interface for a ViewStack only. An empty
    // stack has no current widget, which the methods above report as no children.
    QWidget *shown() const { return static_cast<QStackedWidget *>(widget())->currentWidget(); }
};

QAccessibleInterface *viewStackAccessible(const QString &, QObject *object)
{
    // ViewStack has no meta-object of its own, so the class name Qt passes in cannot tell it from
    // a plain QStackedWidget; the dynamic cast can. Null leaves other objects to Qt's other
    // factories.
    if (auto *stack = dynamic_cast<ViewStack *>(object))
        return new ViewStackAccessible(stack);
    return nullptr;
}

} // namespace

Reload ListSectionBase::reloadStep()
{
    // Both closures can be stored outside this section, so they hold it weakly. Once it is gone,
    // reloading does nothing and `then` is dropped uncalled.
    QPointer<ListSectionBase> self(this);
    return {[self] {
                if (self)
                    self->reload();
            },
            [self](std::function<void()> then) {
                if (self)
                    self->whenSettled(std::move(then));
            }};
}

bool ListSectionBase::hasCommand(const QString &action) const { return commandIndex(action) >= 0; }

// The first match wins if two commands share an action. The index also selects the typed part in
// ListSection, so both vectors must grow together.
int ListSectionBase::commandIndex(const QString &action) const
{
    for (size_t i = 0; i < _commands.size(); ++i)
        if (_commands[i].action == action)
            return int(i);
    return -1;
}

void ListSectionBase::runCommandOn(int index, const QString &id, std::optional<QString> subject,
                                   std::function<QDialog *(QWidget *parent)> dialog)
{
    if (id.isEmpty())
        return; // nothing names it to the server
    // This reference is for use during the call only: adding a command can move the vector's
    // elements. What runs later (`run`, `snack`, the options) is copied out.
    const CommandCore &c = _commands[size_t(index)];
    // Only the running action spins; the row's other actions are off
    // meanwhile.
    ActionOptions options{.busyRow = {busyRows(), id, c.action},
                          .reload = c.reload.empty() ? std::vector<Reload>{reloadStep()} : c.reload};
    if (c.confirm) {
        // Copied before the subject is filled in, so the stored command keeps no trace of this
        // row.
        options.confirm = *c.confirm;
        options.confirm->subject = subject ? *subject : id;
    }
    QPointer<ListSectionBase> self(this);
    auto done = [self, snack = c.snack] {
        if (self && !snack.isEmpty())
            _snack(self, snack);
    };
    // Tested first: a command with an organisation request takes this path even if it also has
    // `run` or a dialog.
    if (auto inOrg = c.runInOrganisation) {
        act(this, [inOrg, id](ApiClient api, QString org) { return inOrg(api, org, id); }, options, done);
        return;
    }
    auto run = c.run;
    if (!dialog) {
        act(this, [run, id](ApiClient api) { return run(api, id, Json()); }, options, done);
        return;
    }
    QDialog *shown = dialog(this);
    // The dialog saves by itself, so only the reloads are taken from the options; the
    // confirmation, busy row and snack are not used here.
    if (!run) {
        auto reloads = options.reload;
        openDialog(this, shown, [self, reloads] { kit::chainReloads(self.data(), reloads, 0, {}); });
        return;
    }
    openDialog(this, shown, [self, run, id, options, done](Json answer) {
        if (self)
            act(self, [run, id, answer](ApiClient api) { return run(api, id, answer); }, options, done);
    });
}

void ListSectionBase::build(RecordModelBase *model, const SectionLook &look, const QString &emptyText)
{
    _model = model;
    _busy = new BusyRows(BusyRows::Rule::one, this);
    _list = new RecordList(model);
    _list->setBusyRows(_busy);
    connect(_list, &RecordList::actionTriggered, this,
            [this](int row, const QString &action) { runCommandAt(row, action); });
    _list->setRowHeight(look.rowHeight);
    _list->setRowPadding(look.rowPadding);
    _list->setDividers(look.dividers);
    if (!look.activatable)
        _list->setRowsActivatable(false, look.tabStop);
    // `shown` is the outermost widget so far: the list, then the card around it if there is one.
    QWidget *shown = _list;
    // A title brings a card even when `look.card` is false, which is why the bottom margin further
    // down tests both.
    if (!look.title.isEmpty()) {
        _card = titledCard(look.title, {});
        _emptyLine = new TextLabel(emptyText, appFont(13), Role::textMuted);
        _emptyLine->setWordWrap(true);
        _emptyLine->hide();
        _card->contentLayout()->addWidget(_emptyLine);
        _card->contentLayout()->addWidget(_list, 1);
        shown = _card;
    } else if (look.card) {
        _card = new VisionCard(nullptr, QMargins(0, 0, 0, 0));
        _card->contentLayout()->setSpacing(0);
        _card->contentLayout()->addWidget(_list, 1);
        shown = _card;
    }
    QWidget *content = shown;
    if (look.fitsRows) {
        // The list sizes itself here, so no wrapper is made and `_fit` stays empty; callers test
        // it before use.
        _list->setFitsRows(true);
    } else {
        auto *fit = new FitToContent(shown);
        _fit = [fit] { fit->fit(); };
        content = fit;
    }
    // A local static is initialised once, with the first section built, so the factory is in place
    // before any ViewStack exists.
    static const bool installed = [] {
        QAccessible::installFactory(&viewStackAccessible);
        return true;
    }();
    (void)installed;
    _views = new ViewStack;
    _views->addWidget(content);
    auto *column = new QVBoxLayout(this);
    // Room below a card for its shadow.
    column->setContentsMargins(0, 0, 0, look.card || !look.title.isEmpty() ? 4 : 0);
    column->setSpacing(0);
    _stateOnPage = look.stateOnPage;
    // `_body` stays null on this path, so setNames() and present() check it.
    if (_stateOnPage) {
        column->addWidget(_views);
        return;
    }
    _body = new ContentStack(_views);
    column->addWidget(_body);
}

void ListSectionBase::setNames(const QString &list, const QString &body, const QString &card)
{
    _list->setObjectName(list);
    if (_body)
        _body->setObjectName(body);
    if (_card && !card.isEmpty())
        _card->setObjectName(card);
}

// build() has put the list in at index 0, so the first view added here is 1.
void ListSectionBase::addView(QWidget *view) { _views->addWidget(view); }

void ListSectionBase::showView(int index)
{
    if (index != _views->currentIndex() && QAccessible::isActive()) {
        // Switched before the event goes out, so a client that asks in response finds the new
        // view.
        _views->setCurrentIndex(index);
        // The one view in the tree is another.
        QAccessibleEvent event(_views, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    // Does the switch when no assistive client is active; after the branch above it changes
    // nothing.
    _views->setCurrentIndex(index);
    if (_fit)
        _fit();
}

void ListSectionBase::present(const StateView::State &state)
{
    if (!_list)
        return;
    StateView::State shown = state;
    if (_emptyLine) {
        // The empty text is a line in the card; a missing feature still
        // says so in the state view.
        const bool none = _model->rowCount() == 0;
        _emptyLine->setVisible(none);
        _list->setVisible(!none);
        // `this->` is needed because the parameter hides the method. Clearing `empty` keeps the
        // state view from showing the empty text a second time.
        if (!this->state().missing)
            shown.empty = false;
    }
    if (_body)
        _body->set(shown);
    // Runs after the list and the empty line have been shown or hidden, since both change the
    // height to fit.
    if (_fit)
        _fit();
    _list->viewport()->update();
    // Emitted last, so listeners find the rows and the state already up to date.
    Q_EMIT changed();
}

} // namespace ruvo::ui

#include "moc_list_section.cpp"
