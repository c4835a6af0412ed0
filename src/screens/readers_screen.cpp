/*
 * Shows the organisation's readers as a card grid or a table and lets the user open, edit, tick
 * and delete them. Both views sit on one record model and share one selection, so a tick made in
 * one is there in the other. Loading fills the model and drops vanished readers from the
 * selection. User actions change a few state members, and _refresh then derives the toolbar, the
 * header, the visible page and the body from them. Edits and deletes end in a new load instead of
 * patching the rows in place. The widgets must exist before the first _refresh, which fixes the
 * order of the constructor.
 */
#include "screens/readers_screen.h"

#include "screens/reader_form_screen.h"
#include "theme/app_theme.h"
#include "widgets/list_screen.h"
#include "widgets/pull_refresh.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kDash = QStringLiteral("\u2014");

// One half of the view switch: an icon button, filled with the accent and
// showing a white icon while its view is shown.
class ViewButton : public QAbstractButton {
public:
    // A checkable button flips itself on every click, so clicking the view already shown would
    // uncheck it; _refresh sets both buttons from _view afterwards and puts that right.
    ViewButton(const QString &icon, const QString &tooltip) : _icon(icon)
    {
        setCheckable(true);
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(36, 32);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(brand::accent));
            // The fill is inset by 2 pixels on every side: 32 by 28 inside the 36 by 32 button.
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        } else if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(vc().fill);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
        }
        ui::paintIcon(p, QRectF(rect()), _icon, isChecked() ? QColor(Qt::white) : vc().textSecondary, 18);
    }
    // The hover fill is chosen by underMouse() while painting, so entering and leaving must ask
    // for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString _icon;
};

// The framed box around the two view buttons.
class ViewSwitch : public QWidget {
public:
    // The margin keeps the buttons off the painted frame. The buttons themselves are added by
    // _viewToggle through layout().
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
        // The half-pixel inset puts the 1-pixel line on whole pixels; on the bare rectangle it
        // would straddle two and look blurred.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

ui::RowAction cardEdit()
{
    return ui::editAction();
}

} // namespace

// The cells follow the order and the weights 3, 2, 2, 3, 3 of the column list in the constructor;
// change both together, or captions and values drift apart.
ui::RowSpec ReadersScreen::_row(const Reader &r)
{
    auto cell = [](QString text, int weight, ui::Tint tint) {
        ui::Cell c = ui::Cell::textCell(std::move(text), {}, weight);
        c.tint = tint;
        return c;
    };
    ui::Cell name = cell(r.name, 3, Role::textStrong);
    name.maxLines = 2;
    ui::Cell model = cell(r.deviceModel, 2, Role::textSecondary);
    model.font = appFont(14);
    model.maxLines = 2;
    ui::Cell state = ui::Cell::badge(ReadersScreen::onlineLabel(r), ReadersScreen::onlineTint(r).color(), 2);
    ui::Cell mac = cell(r.macAddress.value_or(kDash), 3, Role::text);
    QFont mono = appFont(13);
    mono.setFamilies({QStringLiteral("monospace")});
    // The style hint guides Qt to another fixed-width font where no family of the requested name
    // exists.
    mono.setStyleHint(QFont::Monospace);
    mac.font = mono;
    ui::Cell seen = cell(r.mqttLastSeen ? ReadersScreen::seenText(*r.mqttLastSeen) : QStringLiteral("Never"), 3,
                         Role::textSecondary);
    seen.font = appFont(13);
    return ui::RowSpec{.cells = {name, model, state, mac, seen}, .actions = {cardEdit(), ui::deleteAction()}};
}

// Adds the role, which the table has no column for. Missing values turn into a dash or "Never
// seen", so there are three lines for any reader.
ui::CardSpec ReadersScreen::_card(const Reader &r)
{
    return ui::CardSpec{
        .icon = QStringLiteral("sensors"),
        .title = r.name,
        .subtitle = r.deviceModel,
        .badge = ReadersScreen::onlineLabel(r),
        .badgeTint = ReadersScreen::onlineTint(r),
        .lines = {{QStringLiteral("lan"), r.macAddress.value_or(kDash)},
                  {QStringLiteral("badge"), r.role.isEmpty() ? kDash : r.role},
                  {QStringLiteral("schedule"), r.mqttLastSeen
                                                   ? QStringLiteral("Seen ") + ReadersScreen::seenText(*r.mqttLastSeen)
                                                   : QStringLiteral("Never seen")}},
        .actions = {cardEdit(), ui::deleteAction()},
    };
}

// Row and card both take the label from here and the colour from onlineTint; the two must go on
// testing the same condition, or a badge could read "OFFLINE" in green.
QString ReadersScreen::onlineLabel(const Reader &reader)
{
    return reader.isOnline() ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
}

ui::Tint ReadersScreen::onlineTint(const Reader &reader)
{
    return reader.isOnline() ? ui::Tint(QColor::fromRgba(brand::green)) : ui::Tint(Role::textMuted);
}

QString ReadersScreen::seenText(const QDateTime &moment)
{
    return ui::formatLocal(moment, QStringLiteral("MMM d HH:mm"));
}

// The callback given to _readers runs _refresh, which touches the toolbar, both views and the
// body. It must therefore not fire before the constructor has built them.
ReadersScreen::ReadersScreen(QWidget *parent)
    : ui::Screen(parent), _model(new ui::RecordListModel<Reader>(&ReadersScreen::_row)), _readers(this, [this] { _refresh(); })
{
    setObjectName(QStringLiteral("readersScreen"));
    // Created without a parent, the model is handed to the screen here and is deleted with it.
    _model->setParent(this);
    _model->setCardDescribe(&ReadersScreen::_card);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Also creates the labels and buttons that _refresh later updates.
    column->addWidget(_toolbar());
    column->addSpacing(16);

    _grid = new ui::RecordGrid(_model);
    _grid->setObjectName(QStringLiteral("readerGrid"));
    // The grid and the table get a pointer to the same member, so neither has to be told about
    // ticks made in the other.
    _grid->setSelection(&_selected);

    // Caption and weight per column, matching the cells of _row.
    const std::vector<ui::Column> columns{{QStringLiteral("Name"), 3},      {QStringLiteral("Model"), 2},
                                          {QStringLiteral("State"), 2},     {QStringLiteral("MAC"), 3},
                                          {QStringLiteral("Last seen"), 3}};
    // One width for the header and the table; with different values the columns would no longer
    // line up.
    constexpr int kTrailing = 80;
    _header = new ui::ListHeader(columns);
    _header->setObjectName(QStringLiteral("readerHeader"));
    _header->setCheckAll(true);
    _header->setCaptionTint(Role::textMuted);
    _header->setTrailingWidth(kTrailing);
    _table = new ui::RecordList(_model);
    _table->setObjectName(QStringLiteral("readerTable"));
    _table->setSelection(&_selected);
    _table->setCheckColumn(true);
    _table->setActionSide(ui::RecordGrid::kActionSide);
    _table->setTrailingWidth(kTrailing);
    QColor ticked = QColor::fromRgba(brand::accent);
    ticked.setAlphaF(0.10f);
    _table->setRowTints({.hoverAlpha = 0.5, .selected = ticked, .fadeMs = 200});
    // The card takes the list area's height; only the rows scroll, under
    // the header.
    _table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *tableCard = new ui::VisionCard(nullptr, QMargins(0, 0, 0, 0));
    tableCard->setObjectName(QStringLiteral("readerTableCard"));
    tableCard->contentLayout()->setSpacing(0);
    tableCard->contentLayout()->addWidget(_header);
    tableCard->contentLayout()->addWidget(_table, 1);
    // The card sits in a page of its own so that 4 pixels can stay free below it.
    auto *tablePage = new QWidget;
    auto *tableColumn = new QVBoxLayout(tablePage);
    tableColumn->setContentsMargins(0, 0, 0, 4);
    tableColumn->addWidget(tableCard, 1);

    // Both views reload when pulled past their top.
    _gridPull = new ui::PullToRefresh(_grid, [this] { _load(); });
    _tablePull = new ui::PullToRefresh(_table, [this] { _load(); });

    _views = new QStackedWidget;
    // The order matters: _refresh selects page 0 for the cards and page 1 for the table.
    _views->addWidget(_grid);
    _views->addWidget(tablePage);
    // Wraps both views, so that the loading, error or empty state can take the place of whichever
    // is current.
    _body = new ui::ContentStack(_views);
    _body->setObjectName(QStringLiteral("readerBody"));
    column->addWidget(_body, 1);

    auto open = [this](int row) { _open(_model->record(row)); };
    auto action = [this](int row, const QString &id) {
        // A copy, not a reference, so the form and the deletion do not depend on the model's rows,
        // which a reload replaces.
        const Reader reader = _model->record(row);
        if (id == QLatin1String("edit"))
            _openForm(reader);
        else if (id == QLatin1String("delete"))
            _deleteReader(reader);
    };
    auto toggle = [this](int row) { _toggleSelect(_model->record(row).id); };
    // A card tap toggles while the grid selects; a row tap always opens.
    connect(_grid, &ui::RecordGrid::cardActivated, this, open);
    connect(_grid, &ui::RecordGrid::cardToggled, this, toggle);
    connect(_grid, &ui::RecordGrid::actionTriggered, this, action);
    connect(_table, &ui::RecordList::rowActivated, this, open);
    connect(_table, &ui::RecordList::rowToggled, this, toggle);
    connect(_table, &ui::RecordList::actionTriggered, this, action);
    // The header only reports the click; whether it ticks or clears is decided in
    // _toggleSelectAll.
    connect(_header, &ui::ListHeader::checkAllToggled, this, &ReadersScreen::_toggleSelectAll);

    // Placed after all widgets and connections, since a load leads to _refresh.
    followOrganisation([this] { _load(); });
    _refresh();
}

// Creates the buttons without deciding which are visible; that depends on the selection and the
// view and is left to _refresh, which must run before the bar is shown.
QWidget *ReadersScreen::_toolbar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("readerToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _count = new ui::TextLabel({}, appFont(13), Role::textSecondary);
    _count->setObjectName(QStringLiteral("readerCount"));
    row->addWidget(_count, 0, Qt::AlignVCenter);
    row->addStretch(1);

    _selectedCount = new ui::TextLabel({}, appFont(13, 500), Role::textSecondary);
    _selectedCount->setObjectName(QStringLiteral("selectedCount"));
    row->addWidget(_selectedCount, 0, Qt::AlignVCenter);
    _deleteSelected =
        new ui::Button(QStringLiteral("Delete selected"), ui::Button::Kind::outlined, QColor::fromRgba(brand::red));
    _deleteSelected->setObjectName(QStringLiteral("bulkDeleteButton"));
    _deleteSelected->setIconName(QStringLiteral("delete"));
    row->addWidget(_deleteSelected);
    _clear = new ui::Button(QStringLiteral("Clear"), ui::Button::Kind::text, Role::textSecondary);
    _clear->setObjectName(QStringLiteral("clearSelectionButton"));
    row->addWidget(_clear);
    _select = new ui::Button(QStringLiteral("Select"), ui::Button::Kind::outlined, Role::textSecondary);
    _select->setObjectName(QStringLiteral("selectButton"));
    _select->setIconName(QStringLiteral("checklist"));
    row->addWidget(_select);
    row->addSpacing(4);
    row->addWidget(_viewToggle(), 0, Qt::AlignVCenter);
    row->addSpacing(4);
    auto *create = new ui::Button(QStringLiteral("New reader"), ui::Button::Kind::filled);
    create->setObjectName(QStringLiteral("createButton"));
    create->setIconName(QStringLiteral("add"));
    row->addWidget(create);

    connect(_deleteSelected, &QAbstractButton::clicked, this, &ReadersScreen::_bulkDelete);
    connect(_clear, &QAbstractButton::clicked, this, &ReadersScreen::_clearSelection);
    // Enters the selecting state with nothing ticked yet, so that the next card tap ticks instead
    // of opening the reader.
    connect(_select, &QAbstractButton::clicked, this, [this] {
        _selectMode = true;
        _refresh();
    });
    // Without a reader the form creates a new one.
    connect(create, &QAbstractButton::clicked, this, [this] { _openForm(); });
    return bar;
}

QWidget *ReadersScreen::_viewToggle()
{
    auto *box = new ViewSwitch;
    box->setObjectName(QStringLiteral("viewToggle"));
    _cardsButton = new ViewButton(QStringLiteral("grid_view"), QStringLiteral("Card grid"));
    _cardsButton->setObjectName(QStringLiteral("cardViewButton"));
    _listButton = new ViewButton(QStringLiteral("view_list"), QStringLiteral("List view"));
    _listButton->setObjectName(QStringLiteral("listViewButton"));
    box->layout()->addWidget(_cardsButton);
    box->layout()->addWidget(_listButton);
    // The handlers only set the view; the checked state of both buttons follows in _refresh.
    connect(_cardsButton, &QAbstractButton::clicked, this, [this] { _setView(View::cards); });
    connect(_listButton, &QAbstractButton::clicked, this, [this] { _setView(View::list); });
    return box;
}

// Fetches up to kLimit readers of the organisation and replaces the model's records. With a, b and
// c ticked and a page holding only a and c, b loses its tick; the same happens to a reader that
// exists but falls outside the page.
void ReadersScreen::_load()
{
    _readers.start([](ApiClient api, QString org) { return api.readers(org, kLimit); },
                   [this](Paginated<Reader> &page) {
                       // Readers that are gone leave the selection.
                       QSet<QString> listed;
                       // The const view keeps the loop from detaching, and so copying, the shared
                       // list.
                       for (const Reader &r : std::as_const(page.items))
                           listed.insert(r.id);
                       _selected.prune(listed);
                       _model->setRecords(page.items);
                   });
}

// The selection and the select mode survive the switch, so readers ticked as cards stay ticked in
// the table.
void ReadersScreen::_setView(View view)
{
    _view = view;
    _refresh();
}

void ReadersScreen::_toggleSelect(const QString &id)
{
    _selected.toggle(id);
    _refresh();
}

// Ticks every listed reader unless all are ticked already, in which case it clears them: 3 of 5
// ticked becomes 5, and 5 of 5 becomes none.
void ReadersScreen::_toggleSelectAll()
{
    // Read before clear(), after which the answer would be false for any list. Starting from an
    // empty selection also makes each toggle below a tick and never an untick.
    const bool all = _allSelected();
    _selected.clear();
    if (!all)
        for (const Reader &r : readers())
            _selected.toggle(r.id);
    _refresh();
}

// Ends the select mode as well, so a card tap opens the reader again.
void ReadersScreen::_clearSelection()
{
    _selectMode = false;
    _selected.clear();
    _refresh();
}

// An empty list counts as not all selected; otherwise the loop would find nothing missing and the
// header's box would appear checked over no rows.
bool ReadersScreen::_allSelected() const
{
    if (readers().isEmpty())
        return false;
    for (const Reader &r : readers())
        if (!_selected.contains(r.id))
            return false;
    return true;
}

// Ticks alone are enough, which covers readers ticked in the table before switching to the cards.
// After the "Select" button the state also lasts while nothing is ticked.
bool ReadersScreen::_cardsSelecting() const { return _selectMode || !_selected.isEmpty(); }

void ReadersScreen::_open(const Reader &reader)
{
    _push(ui::locationWithId(QStringLiteral("/readers/"), reader.id), reader);
}

// An empty optional opens the form for creating, a filled one for editing. The callback reloads
// the list, so a saved reader appears as the server returns it.
void ReadersScreen::_openForm(std::optional<Reader> reader)
{
    openDialog(new ReaderFormDialog(this, std::move(reader)), [this] { _load(); });
}

void ReadersScreen::_deleteReader(const Reader &reader)
{
    // No success message: the list reloads. Nothing happens without an
    // organisation (the operation is given the organisation for that).
    const QString id = reader.id;
    act([id](ApiClient api, QString) { return api.deleteReader(id); },
        {.confirm = ui::Confirmation{QStringLiteral("Delete reader"),
                                     QStringLiteral("Delete \"") + reader.name
                                         + QStringLiteral("\"? This cannot be undone.")}},
        [this] { _load(); });
}

void ReadersScreen::_bulkDelete()
{
    // Stops before the question is asked: with nothing ticked or no organisation there is nothing
    // to confirm.
    if (_selected.isEmpty() || !currentOrgId())
        return;
    // A snapshot taken before the confirmation, so the number in the question matches the readers
    // deleted even if a reload prunes the selection meanwhile.
    const QStringList ids = _selected.ids();
    const QString k = QString::number(ids.size());
    auto remove = [](ApiClient api, QString, QString id) { return api.deleteReader(id); };
    // Hands the whole run to act as one operation. It is given _deleting as its busy flag, from
    // which _refresh disables the buttons, and a closing step that reloads the list.
    act([ids, remove](ApiClient api, QString org) { return ui::kit::removeEach(api, org, ids, remove); },
        {.confirm = ui::Confirmation{QStringLiteral("Delete ") + k + QStringLiteral(" reader(s)"),
                                     QStringLiteral("Delete the ") + k
                                         + QStringLiteral(" selected reader(s)? This cannot be undone.")},
         .busy = &_deleting,
         .failed = {},
         .finally = [this] { _load(); }},
        [this](ui::kit::BulkOutcome out) {
            // The selection ends with the run, also when deletes failed.
            _selectMode = false;
            _selected.clear();
            // One message at most: a refusal for lack of permission takes precedence over the
            // count of failures, and a run without either stays silent.
            if (out.refused)
                _snack(ui::kPermissionText);
            else if (out.failures > 0)
                _snack(QStringLiteral("Failed to delete ") + QString::number(out.failures)
                       + QStringLiteral(" reader(s)."));
            _refresh();
        });
}

// Brings the widgets in line with the current state and starts no load itself, so it can be called
// after any change. Code that alters _view, _selectMode, _selected or _deleting has to call it, or
// the screen keeps showing the old state.
void ReadersScreen::_refresh()
{
    _count->setText(QString::number(readers().size()) + QStringLiteral(" reader(s)"));
    const bool any = !_selected.isEmpty();
    _selectedCount->setVisible(any);
    _selectedCount->setText(QString::number(_selected.size()) + QStringLiteral(" selected"));
    _deleteSelected->setVisible(any);
    // While a deletion runs, neither a second one nor a clearing of the selection can be started
    // from the toolbar.
    _deleteSelected->setBusy(_deleting);
    _deleteSelected->setEnabled(!_deleting);
    _clear->setVisible(any);
    _clear->setEnabled(!_deleting);
    // Only the cards need this button, since the table has its check boxes; the first tick makes
    // way for "Delete selected" and "Clear".
    _select->setVisible(!any && _view == View::cards);
    _cardsButton->setChecked(_view == View::cards);
    _listButton->setChecked(_view == View::list);

    _grid->setSelectMode(_cardsSelecting());
    _header->setAllChecked(_allSelected());
    _views->setCurrentIndex(_view == View::cards ? 0 : 1);
    // The load's state and the emptiness of the list decide what the body shows; the callback lets
    // it start the load again.
    _body->set(_readers.view(readers().isEmpty(), QStringLiteral("No readers configured"), [this] { _load(); }));
    // Both indicators are reset, whichever view was pulled, because one load serves the two of
    // them.
    if (!_readers.loading()) {
        _gridPull->setRefreshing(false);
        _tablePull->setRefreshing(false);
    }
    // Ticks live in _selected and not in the records, so changing them does not alter the model;
    // the rows are refreshed and both viewports repainted explicitly.
    _model->refreshAll();
    _grid->viewport()->update();
    _table->viewport()->update();
}

} // namespace ruvo
