/*
 * Builds the page around a list section and keeps its toolbar, table, card grid and selection in
 * step. Clicks and section signals change a few shared fields (the selection, select mode, the
 * view, the busy flag), and _refresh then sets the controls from those fields. Deletes go through
 * act, and the shared selection tells the bulk delete which ids to send. build must come before
 * followScope and the methods that add widgets, because it creates the layouts and stores the
 * delete settings they read. Tab order is rebuilt from the event loop once layouts have settled.
 */
#include "widgets/list_screen.h"

#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/layout_util.h"
#include "widgets/pull_refresh.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ruvo::ui {

namespace kit {

// An exception_ptr cannot be inspected directly, so the failure is thrown again and caught by
// type. The pointer must not be null, which rethrow_exception does not allow; removeEach passes
// one taken inside a catch block.
bool isRefusal(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.statusCode == 403;
    } catch (...) {
        return false;
    }
}

} // namespace kit

namespace {

// One half of the view switch: an icon button, filled with the accent and
// showing a white icon while its view is shown.
class ViewButton : public QAbstractButton {
public:
    ViewButton(const QString &icon, const QString &tooltip) : _icon(icon)
    {
        setCheckable(true);
        setToolTip(tooltip); // any text: shown through plainToolTip
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(36, 32);
        FocusRing::setShape(this, 8, QMargins(2, 2, 2, 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(brand::accent));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        } else if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(vc().fill);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        }
        paintIcon(p, QRectF(rect()), _icon, isChecked() ? QColor(Qt::white) : vc().textSecondary, 18);
    }
    // The hover fill in paintEvent depends on underMouse(), so entering and leaving must each ask
    // for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString _icon;
};

// The framed box around the two view buttons.
class ViewSwitch : public QWidget {
public:
    ViewSwitch()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(vc().border, 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1-pixel pen on pixel centres, so the whole line falls
        // inside the widget and its straight edges stay sharp.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

} // namespace

// Works on the ending alone: "category(ies)" loses its last 6 characters to give "categor", then
// gains "ies"; "SKU(s)" loses 3 and gains "s". A noun with neither ending is only capitalised.
QString pluralName(const QString &noun)
{
    QString plural = noun;
    if (plural.endsWith(QLatin1String("y(ies)")))
        plural = plural.chopped(6) + QStringLiteral("ies");
    else if (plural.endsWith(QLatin1String("(s)")))
        plural = plural.chopped(3) + QLatin1Char('s');
    // An empty noun has no first character to index, and comes back empty.
    if (!plural.isEmpty())
        plural[0] = plural[0].toUpper();
    return plural;
}

ListScreenBase::ListScreenBase(QWidget *parent) : Screen(parent) { tabInReadingOrder(); }

void ListScreenBase::build(ListSectionBase *section, RecordModelBase *model, const Presentation &presentation,
                           Deletes deletes)
{
    // Kept for the life of the screen: followScope reads the scope from here, and _bulkDelete the
    // texts and requests.
    _deletes = std::move(deletes);
    _selectStyle = presentation.select;
    const bool ticks = _selectStyle == SelectStyle::ticks;
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0); // the section leaves room for its card's shadow
    _column->setSpacing(0);

    _toolbar = new QHBoxLayout;
    _toolbar->setSpacing(8);
    _count = new TextLabel({}, appFont(13), Role::textSecondary);
    _count->setObjectName(QStringLiteral("listCount"));
    // The count is the first lead; setToolbarLead swaps out whatever _lead points to.
    _lead = _count;
    _toolbar->addWidget(_count, 0, Qt::AlignVCenter);
    // This stretch must stay directly after the lead, since setToolbarLead finds it at the lead's
    // index plus one.
    _toolbar->addStretch(1);

    _selectedCount = new TextLabel({}, appFont(13, 500), Role::textSecondary);
    _selectedCount->setObjectName(QStringLiteral("selectedCount"));
    _toolbar->addWidget(_selectedCount, 0, Qt::AlignVCenter);
    _deleteButton = new Button(ticks ? QStringLiteral("Delete selected") : QStringLiteral("Delete"),
                               Button::Kind::outlined, QColor::fromRgba(brand::red));
    _deleteButton->setObjectName(QStringLiteral("bulkDeleteButton"));
    _deleteButton->setIconName(QStringLiteral("delete"));
    _toolbar->addWidget(_deleteButton);
    _cancelButton = new Button(ticks ? QStringLiteral("Clear") : QStringLiteral("Cancel"), Button::Kind::text,
                               Role::textSecondary);
    _cancelButton->setObjectName(ticks ? QStringLiteral("clearSelectionButton")
                                       : QStringLiteral("cancelSelectButton"));
    _toolbar->addWidget(_cancelButton);

    _selectButton = new Button(QStringLiteral("Select"), Button::Kind::outlined, Role::textSecondary);
    _selectButton->setObjectName(QStringLiteral("selectButton"));
    _selectButton->setIconName(QStringLiteral("checklist"));
    _toolbar->addWidget(_selectButton);
    // Without the switch _cardsButton and _listButton stay null, which _refresh checks before
    // touching them.
    if (presentation.cards && presentation.viewSwitch) {
        _toolbar->addSpacing(4);
        _toolbar->addWidget(_viewToggle(), 0, Qt::AlignVCenter);
        _toolbar->addSpacing(4);
    }
    if (!presentation.createLabel.isEmpty()) {
        _createButton = new Button(presentation.createLabel, Button::Kind::filled);
        _createButton->setObjectName(QStringLiteral("createButton"));
        _createButton->setIconName(QStringLiteral("add"));
        _toolbar->addWidget(_createButton);
        connect(_createButton, &QAbstractButton::clicked, this, [this] { _create(); });
    }
    _column->addLayout(_toolbar);
    _column->addSpacing(16);

    connect(_selectButton, &QAbstractButton::clicked, this, [this] { setSelectMode(true); });
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] { endSelection(); });
    connect(_deleteButton, &QAbstractButton::clicked, this, [this] { _bulkDelete(); });

    // Until this is set _refresh returns at once, so a state change that comes earlier does not
    // reach controls that are still unset.
    _section = section;
    _card = section->card()->contentLayout();
    section->card()->setObjectName(QStringLiteral("listCard"));
    _list = section->list();
    _list->setObjectName(QStringLiteral("recordList"));
    _list->setAccessibleName(presentation.listName);
    // The table gets the address of the screen's own selection, and the grid below gets the same
    // one, so a tick made in one view counts in the other.
    _list->setSelection(&_selection);
    _list->setCheckColumn(ticks);
    _busyRows = section->busyRows();
    if (presentation.cards) {
        _view = ListView::cards;
        _grid = new RecordGrid(model);
        _grid->setObjectName(QStringLiteral("recordGrid"));
        _grid->setAccessibleName(presentation.listName);
        _grid->setSelection(&_selection);
        _grid->setBusyRows(_busyRows);
        // Both views reload when pulled past their top.
        _gridPull = new PullToRefresh(_grid, [this] { _load(); });
        _tablePull = new PullToRefresh(_list, [this] { _load(); });
        section->addView(_grid);
    }
    _body = section->body();
    _body->setObjectName(QStringLiteral("listBody"));
    _column->addWidget(section, 1);
    connect(section, &ListSectionBase::changed, this, [this] { _refresh(); });

    // The row is turned into an id at the moment of the click. The selection holds ids, so it
    // still means the same records after a filter, sort or reload moves the rows.
    auto toggle = [this](int row) { toggleSelected(idAt(row)); };
    // "delete" is the section's command; the others are the screen's.
    connect(_list, &RecordList::rowActivated, this, [this](int row) { openRow(row); });
    connect(_list, &RecordList::rowToggled, this, toggle);
    // For the table, an action the section has a command for is left alone here, except "edit",
    // which goes to rowAction in any case. The grid differs: its actions are first offered to the
    // section through runCommandAt, and reach rowAction only if that returns false.
    connect(_list, &RecordList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == QLatin1String("edit") || !_section->hasCommand(action))
            rowAction(row, action);
    });
    if (_grid) {
        connect(_grid, &RecordGrid::cardActivated, this, [this](int row) { openRow(row); });
        connect(_grid, &RecordGrid::cardToggled, this, toggle);
        connect(_grid, &RecordGrid::actionTriggered, this, [this](int row, const QString &action) {
            if (!_section->runCommandAt(row, action))
                rowAction(row, action);
        });
    }
}

// Needs the scope stored by build. With an organisation, each change goes through
// organisationChanged, which also drops the selection; a server-wide list has no such change and
// just loads.
void ListScreenBase::followScope()
{
    if (_deletes.orgScoped)
        followOrganisation([this] { organisationChanged(); });
    else
        loadWhenShown([this] { _load(); });
}

void ListScreenBase::openForm(QDialog *dialog)
{
    openDialog(dialog, [this] { _load(); });
}

std::function<QCoro::Task<void>(ApiClient, QString, Json)>
ListScreenBase::serverWideRemove(std::function<QCoro::Task<void>(ApiClient, QString, QString)> remove)
{
    // Fits a three-string style of request to the command's signature: the organisation is passed
    // empty and the Json argument is ignored.
    return [remove](ApiClient api, QString id, Json) { return remove(api, QString(), id); };
}

void ListScreenBase::_bulkDelete()
{
    const Deletes &d = _deletes;
    // Nothing is asked or sent without a selection, or when the list belongs to an organisation
    // and none is current.
    if (_selection.isEmpty() || (d.orgScoped && !currentOrgId()))
        return;
    // A copy of the ids, so the request deletes what the question counted even if the selection
    // changes meanwhile.
    const QStringList ids = _selection.ids();
    const QString k = QString::number(ids.size());
    const QString noun = d.bulkNoun.isEmpty() ? d.noun : d.bulkNoun;
    const QString tail = d.bulkDeleteTail.isEmpty() ? d.deleteTail : d.bulkDeleteTail;
    // With 3 ids, the noun "SKU(s)", the default tail and no bulk texts, the title is "Delete 3
    // SKU(s)" and the message "Delete the 3 selected SKU(s)? This cannot be undone."
    Confirmation ask{QStringLiteral("Delete ") + k + QLatin1Char(' ') + d.noun,
                     QStringLiteral("Delete the ") + k + QStringLiteral(" selected ") + noun + tail};
    // A server-wide list runs in no organisation.
    const bool scoped = d.orgScoped;
    if (d.bulk == BulkDelete::oneRequest) {
        // The failure handler does not clear the selection. It shows the error and loads again,
        // and when that load arrives the selection is pruned to the ids still listed.
        ActionOptions options{.confirm = ask,
                              .busy = &_bulkBusy,
                              .reload = {_section->reloadStep()},
                              .failed =
                                  [this](std::exception_ptr failure) {
                                      _snack(actionErrorText(failure));
                                      _load();
                                  }};
        auto ended = [this] {
            _selectMode = false;
            _selection.clear();
        };
        // Copied out of _deletes so the operation owns its function and does not hold the local
        // reference, which ends with this call.
        auto removeAll = d.removeAll;
        auto op = [removeAll, ids](ApiClient api, QString org) { return removeAll(api, org, ids); };
        if (scoped)
            act(op, std::move(options), ended);
        else
            act([op](ApiClient api) { return op(api, QString()); }, std::move(options), ended);
        return;
    }
    auto remove = d.remove;
    const QString failedNoun = d.noun;
    ActionOptions options{.confirm = ask, .busy = &_bulkBusy, .reload = {_section->reloadStep()}};
    // removeEach counts failed deletes instead of throwing, so they are reported here on the
    // normal path. A refusal wins over the count: with 5 ids and 2 failures, one of them a 403,
    // only the permission text shows; without the 403 it reads "Failed to delete 2 SKU(s)."
    auto ended = [this, failedNoun](kit::BulkOutcome out) {
        _selectMode = false;
        _selection.clear();
        if (out.refused)
            _snack(kPermissionText);
        else if (out.failures > 0)
            _snack(QStringLiteral("Failed to delete ") + QString::number(out.failures) + QLatin1Char(' ') + failedNoun
                   + QLatin1Char('.'));
    };
    auto op = [remove, ids](ApiClient api, QString org) { return kit::removeEach(api, org, ids, remove); };
    if (scoped)
        act(op, std::move(options), ended);
    else
        act([op](ApiClient api) { return op(api, QString()); }, std::move(options), ended);
}

QWidget *ListScreenBase::_viewToggle()
{
    auto *box = new ViewSwitch;
    box->setObjectName(QStringLiteral("viewToggle"));
    _cardsButton = new ViewButton(QStringLiteral("grid_view"), QStringLiteral("Card grid"));
    _cardsButton->setObjectName(QStringLiteral("cardViewButton"));
    _listButton = new ViewButton(QStringLiteral("view_list"), QStringLiteral("List view"));
    _listButton->setObjectName(QStringLiteral("listViewButton"));
    box->layout()->addWidget(_cardsButton);
    box->layout()->addWidget(_listButton);
    // A click flips the button's own checked state first. setView then refreshes, which sets both
    // buttons from _view, so clicking the view already shown leaves it checked.
    connect(_cardsButton, &QAbstractButton::clicked, this, [this] { setView(ListView::cards); });
    connect(_listButton, &QAbstractButton::clicked, this, [this] { setView(ListView::table); });
    return box;
}

void ListScreenBase::setView(ListView view)
{
    // A rows-only screen has no second view, so the request is ignored and _view stays at the
    // table.
    if (!_grid)
        return;
    _view = view;
    _refresh();
}

void ListScreenBase::setToolbarLead(QWidget *lead, bool fill)
{
    delete _toolbar->replaceWidget(_lead, lead); // the old item is ours to free
    // Hidden, not deleted: the old lead may be _count, and _refresh goes on writing its text.
    _lead->hide();
    _lead = lead;
    if (fill) {
        // The stretch after the lead gives its share to the lead.
        _toolbar->setStretch(_toolbar->indexOf(lead) + 1, 0);
        _toolbar->setStretchFactor(lead, 1);
    }
}

void ListScreenBase::addAboveList(QWidget *row)
{
    const int at = _column->indexOf(_body);
    _column->insertWidget(at, row);
    _column->insertSpacing(at + 1, 16);
}

void ListScreenBase::setFooter(QWidget *footer)
{
    delete _footer;
    _footer = footer;
    _column->addSpacing(12);
    _column->addWidget(footer);
}

// Call after build, which sets the list and card used here. Header and list get the same trailing
// width so captions stay over their columns.
ListHeader *ListScreenBase::setColumns(std::vector<Column> columns, int trailing)
{
    _header = new ListHeader(std::move(columns));
    _header->setObjectName(QStringLiteral("listHeader"));
    _header->setTrailingWidth(trailing);
    _header->alignWith(_list);
    _list->setTrailingWidth(trailing);
    if (_selectStyle == SelectStyle::ticks) {
        _header->setCheckAll(true);
        connect(_header, &ListHeader::checkAllToggled, this, [this] { toggleSelectAll(); });
    }
    _card->insertWidget(0, _header);
    // Tab reaches the header's select-all box before the rows under it.
    setTabOrder(_header, _list);
    return _header;
}

// Turning the mode off here keeps the picked ids; endSelection does both.
void ListScreenBase::setSelectMode(bool on)
{
    _selectMode = on;
    _refresh();
}

// In the ticks style, pressing "Select" sets the mode before anything is ticked, and a tick made
// in the table is enough on its own.
bool ListScreenBase::cardsSelecting() const
{
    return _selectMode || (_selectStyle == SelectStyle::ticks && !_selection.isEmpty());
}

void ListScreenBase::toggleSelected(const QString &id)
{
    _selection.toggle(id);
    _list->recordModel()->refreshAll();
    _refresh();
}

// Judged by the rows in the model, so records filtered out do not count. An empty table gives
// false, which keeps the select-all box unticked.
bool ListScreenBase::allSelected() const
{
    const int n = _list->recordModel()->rowCount();
    if (n == 0)
        return false;
    for (int row = 0; row < n; ++row)
        if (!_selection.contains(idAt(row)))
            return false;
    return true;
}

void ListScreenBase::toggleSelectAll()
{
    // Read before the clear, which would otherwise make the answer false for any list with rows.
    // Starting from an empty selection, each toggle adds its id: with 2 of 5 rows ticked the
    // result is 5, and the next call gives 0. This relies on ids being distinct, as a repeated one
    // would toggle off again.
    const bool all = allSelected();
    _selection.clear();
    if (!all)
        for (int row = 0, n = _list->recordModel()->rowCount(); row < n; ++row)
            _selection.toggle(idAt(row));
    _refresh();
}

void ListScreenBase::endSelection()
{
    _selection.clear();
    _selectMode = false;
    _refresh();
}

void ListScreenBase::organisationChanged()
{
    // Records of the organisation left behind may still show (behind the
    // spinner, or the error of the new load): nothing of them stays picked.
    endSelection();
    // Must be set before _load, which takes the flag and resets it, so just that one load replaces
    // the list's place instead of keeping it.
    _anotherList = true;
    _load();
}

void ListScreenBase::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    chainTabsLater(); // chips may wrap onto other lines
}

bool ListScreenBase::event(QEvent *event)
{
    const bool done = Screen::event(event);
    // Laid out anew (first shown, a row shown or hidden): chained anew.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        chainTabsLater();
    return done;
}

void ListScreenBase::chainTabsLater()
{
    // Many layout events and refreshes can come in one burst; the flag folds them into a single
    // pass.
    if (_chainPending)
        return;
    _chainPending = true;
    // Once the controls just made are shown (a layout shows a new child
    // from the event loop, after this call was queued) and laid out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the layout events are sent, so a LayoutRequest that reaches
                    // event() during the sending can queue a further pass.
                    _chainPending = false;
                    // A null receiver delivers the pending layout requests of all widgets, so the
                    // positions are up to date when the reading order is taken from them.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    chainInReadingOrder(this);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ListScreenBase::_refresh()
{
    if (!_section)
        return;
    // The toolbar's lead, the chips and the buttons shown now are made
    // in another order than they read: Tab follows the screen.
    chainTabsLater();
    const bool ticks = _selectStyle == SelectStyle::ticks;
    _count->setText(countText());
    const bool any = recordCount() > 0;
    // The bulk controls: in select mode, or (ticks) while anything is ticked.
    const bool picking = ticks ? !_selection.isEmpty() : _selectMode;
    // Ticks style: offered only on the card grid while nothing is ticked, as table rows carry
    // their boxes already. Mode style: offered outside select mode, and only if there are records
    // to pick.
    _selectButton->setVisible(ticks ? (!picking && _grid && _view == ListView::cards) : (!_selectMode && any));
    if (_createButton)
        _createButton->setVisible(ticks || !_selectMode);
    _selectedCount->setVisible(picking);
    _selectedCount->setText(QString::number(_selection.size()) + QStringLiteral(" selected"));
    _deleteButton->setVisible(picking);
    _deleteButton->setBusy(_bulkBusy);
    // In the mode style the button is visible with nothing picked, so it has to be disabled at
    // zero as well as during a running delete.
    _deleteButton->setEnabled(!_selection.isEmpty() && !_bulkBusy);
    _cancelButton->setVisible(picking);
    _cancelButton->setEnabled(!_bulkBusy);
    _list->setSelectMode(rowsSelecting());
    if (_header) {
        _header->setSelectMode(rowsSelecting());
        _header->setAllChecked(allSelected());
    }
    if (_grid) {
        _grid->setSelectMode(cardsSelecting());
        // The section's views go by number: 1 is the grid added in build, 0 the table.
        _section->showView(_view == ListView::cards ? 1 : 0);
        if (_cardsButton) {
            _cardsButton->setChecked(_view == ListView::cards);
            _listButton->setChecked(_view == ListView::table);
        }
    }
    // A pull's indicator keeps running while the section loads, and the first refresh after that
    // stops it.
    if (!_section->loading()) {
        if (_gridPull)
            _gridPull->setRefreshing(false);
        if (_tablePull)
            _tablePull->setRefreshing(false);
    }
    // The selection can change without the model changing, as in toggleSelectAll, so the views are
    // told to repaint their check marks.
    _list->viewport()->update();
    if (_grid)
        _grid->viewport()->update();
    redrawAround();
}

} // namespace ruvo::ui

#include "moc_list_screen.cpp"
