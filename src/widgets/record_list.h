#pragma once
// Long lists of records as one widget: a list model over the records, a
// delegate that paints each row in the app's look from a row description,
// and the view that turns clicks and keys into row actions. A 2,000-row
// list costs one widget; only the rows in view are painted.
//
//   auto *model = new ui::RecordListModel<TagSku>([](const TagSku &s) {
//       return ui::RowSpec{.cells = {ui::Cell::text(s.value, s.label)},
//                          .actions = {ui::editAction(), ui::deleteAction()}};
//   });
//   auto *list = new ui::RecordList(model);
//   connect(list, &ui::RecordList::actionTriggered, ...);
//
// Rows lay their cells out by weight across the row, like the columns of a
// table; a ListHeader with the same columns sits above them.

#include "widgets/icons.h"
#include "widgets/item_input.h"
#include "widgets/row_content.h"
#include "widgets/row_state.h"

#include <QAbstractListModel>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QListView>
#include <QTimer>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo::ui {

// The arc of the app's spinner at a phase of its turn (0 to 1), so views
// that paint their items draw the same spinner as ui::Spinner.
void paintSpinner(QPainter &p, const QRectF &rect, qreal lineWidth, const QColor &color, qreal phase);
// The phase of every painted spinner now (one turn in 1.4 s).
qreal spinnerPhase();

// The model under a RecordList: a row description and an id per row.
class RecordModelBase : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // What the row shows (its texts cut to what is ever shown).
    RowSpec rowSpec(int row) const { return shownRow(describeRow(row)); }
    virtual QString rowId(int row) const = 0;
    // The card of a row, for a RecordGrid over the same model (empty unless
    // the model describes cards).
    CardSpec cardSpec(int row) const { return shownCard(describeCard(row)); }
    // The rows' looks changed (select mode, the theme): repaint all.
    void refreshAll();
    // The row of a record id, -1 when none shows it.
    int rowOf(const QString &id) const;
    // Display text for tests: the first cell's text. For assistive
    // technology: every cell's text (or the card's), and the row's actions.
    QVariant data(const QModelIndex &index, int role) const override;
    // Every text the row shows, in reading order, joined by ", " (what a
    // screen reader reads as the row's name); the same of its card.
    QString spokenRow(int row) const;
    QString spokenCard(int row) const;

protected:
    // The row as the screen describes it, texts whole.
    virtual RowSpec describeRow(int row) const = 0;
    virtual CardSpec describeCard(int row) const;
};

template <typename T> class RecordListModel : public RecordModelBase {
public:
    using Describe = std::function<RowSpec(const T &)>;
    using DescribeCard = std::function<CardSpec(const T &)>;
    using IdOf = std::function<QString(const T &)>;

    explicit RecordListModel(Describe describe, IdOf id = [](const T &r) { return r.id; },
                             QObject *parent = nullptr)
        : RecordModelBase(parent), _describe(std::move(describe)), _id(std::move(id))
    {
    }

    // Shows another list: the model resets, and the view starts again
    // from its top.
    void setRecords(QList<T> records)
    {
        beginResetModel();
        _records = std::move(records);
        endResetModel();
    }
    // Shows the same list read again (after a save, a delete, "Retry"):
    // matched by id, rows whose id is gone are removed, new ones inserted,
    // the others changed in place (and moved when the order changed), so
    // the view keeps its scroll place, its current row and what it holds
    // by index. A first list, an empty one, or ids that are not unique
    // reset the model.
    void applyRecords(QList<T> records)
    {
        if (_records.isEmpty() || records.isEmpty() || !applyById(records)) {
            beginResetModel();
            _records = std::move(records);
            endResetModel();
            return;
        }
        // The rows stand for the new records one to one: take the list as
        // it is (shared, not copied) and repaint every row.
        _records = std::move(records);
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
    // Adds records at the end (a further page): the rows are inserted, not
    // reset, so the view keeps its scroll position and current row.
    void appendRecords(QList<T> more)
    {
        if (more.isEmpty())
            return;
        const int first = int(_records.size());
        beginInsertRows({}, first, first + int(more.size()) - 1);
        _records.append(std::move(more));
        endInsertRows();
    }
    const QList<T> &records() const { return _records; }
    const T &record(int row) const { return _records.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_records.size());
    }
    QString rowId(int row) const override { return _id(_records.at(row)); }
    // Describes each record as a card too, so a grid and a list can show
    // one model (and one selection) side by side.
    void setCardDescribe(DescribeCard describe) { _describeCard = std::move(describe); }

protected:
    RowSpec describeRow(int row) const override { return _describe(_records.at(row)); }
    CardSpec describeCard(int row) const override
    {
        return _describeCard ? _describeCard(_records.at(row)) : CardSpec{};
    }

private:
    // Brings the rows' ids in line with the records' (removing, moving and
    // inserting rows); false when the ids of either list are not unique.
    bool applyById(const QList<T> &records)
    {
        QStringList wantedIds;
        wantedIds.reserve(records.size());
        for (const T &r : records)
            wantedIds << _id(r);
        QHash<QString, int> wanted; // id -> its row in the new list
        wanted.reserve(records.size());
        for (int i = 0; i < int(wantedIds.size()); ++i)
            wanted.insert(wantedIds[i], i);
        if (wanted.size() != wantedIds.size())
            return false;
        QSet<QString> held;
        held.reserve(_records.size());
        for (const T &r : std::as_const(_records))
            held.insert(_id(r));
        if (held.size() != _records.size())
            return false;
        // Gone: removed in runs, from the bottom up.
        for (int row = int(_records.size()) - 1; row >= 0;) {
            if (wanted.contains(_id(_records.at(row)))) {
                --row;
                continue;
            }
            int first = row;
            while (first > 0 && !wanted.contains(_id(_records.at(first - 1))))
                --first;
            beginRemoveRows({}, first, row);
            _records.remove(first, row - first + 1);
            endRemoveRows();
            row = first - 1;
        }
        // Kept ones in another order: one layout change, the persistent
        // indexes (the current row) following their records.
        bool ordered = true;
        for (int row = 1; row < int(_records.size()) && ordered; ++row)
            ordered = wanted.value(_id(_records.at(row - 1))) < wanted.value(_id(_records.at(row)));
        if (!ordered) {
            Q_EMIT layoutAboutToBeChanged();
            QHash<QString, int> oldRow;
            for (int row = 0; row < int(_records.size()); ++row)
                oldRow.insert(_id(_records.at(row)), row);
            std::stable_sort(_records.begin(), _records.end(), [this, &wanted](const T &a, const T &b) {
                return wanted.value(_id(a)) < wanted.value(_id(b));
            });
            QList<int> rowNow(_records.size(), -1); // by the row it had
            for (int row = 0; row < int(_records.size()); ++row)
                rowNow[oldRow.value(_id(_records.at(row)))] = row;
            const QModelIndexList from = persistentIndexList();
            QModelIndexList to;
            for (const QModelIndex &i : from)
                to << index(rowNow.value(i.row(), -1));
            changePersistentIndexList(from, to);
            Q_EMIT layoutChanged();
        }
        // New ones: inserted in runs where the new list has them.
        for (int i = 0; i < int(records.size());) {
            if (i < int(_records.size()) && _id(_records.at(i)) == wantedIds[i]) {
                ++i;
                continue;
            }
            int end = i;
            while (end < int(records.size()) && !held.contains(wantedIds[end]))
                ++end;
            beginInsertRows({}, i, end - 1);
            for (int k = i; k < end; ++k)
                _records.insert(k, records.at(k));
            endInsertRows();
            i = end;
        }
        return true;
    }

    Describe _describe;
    DescribeCard _describeCard;
    IdOf _id;
    QList<T> _records;
};

// Which rows of a shared list a SubsetListModel shows, found as they are
// asked for: a pick of 500,000 rows costs nothing until a row is shown.
class RowPick {
public:
    virtual ~RowPick() = default;
    virtual qsizetype size() const = 0;
    // The list index of a row (0 <= row < size()).
    virtual qsizetype at(qsizetype row) const = 0;
    // The row of a list index, or -1 when the pick does not hold it.
    virtual qsizetype rowOf(qsizetype index) const = 0;
};
// The given indexes, in the given order.
std::shared_ptr<const RowPick> explicitPick(QList<qsizetype> rows);

// The rows as a pick from a shared list: the list itself is shared, not
// copied, and the rows are found through the pick, so showing a filter of
// 120,000 records costs nothing for the rows not shown.
template <typename T> class SubsetListModel : public RecordModelBase {
public:
    using Describe = std::function<RowSpec(const T &)>;
    using IdOf = std::function<QString(const T &)>;

    explicit SubsetListModel(Describe describe, IdOf id = [](const T &r) { return r.id; },
                             QObject *parent = nullptr)
        : RecordModelBase(parent), _describe(std::move(describe)), _id(std::move(id))
    {
    }

    // Shows source[pick.at(0)], source[pick.at(1)]... (the pick's indexes
    // must lie in the source). Another list starts afresh (a reset); a new
    // pick of the same list keeps every row in its place (row k shows the
    // pick's k-th), so the scroll position and the current row stay, and
    // rows come and go at the end.
    void setPick(QList<T> source, std::shared_ptr<const RowPick> pick)
    {
        if (!pick)
            pick = explicitPick({});
        if (!_pick || !source.isSharedWith(_source) || source.size() != _source.size()) {
            beginResetModel();
            _source = std::move(source);
            _pick = std::move(pick);
            _count = _pick->size();
            endResetModel();
            return;
        }
        const qsizetype before = _count;
        const qsizetype after = pick->size();
        // While rows go or come, the others still show what they showed.
        if (after < before) {
            beginRemoveRows({}, int(after), int(before - 1));
            _count = after;
            endRemoveRows();
        } else if (after > before) {
            beginInsertRows({}, int(before), int(after - 1));
            _tail = pick;
            _tailFrom = before;
            _count = after;
            endInsertRows();
            _tail.reset();
        }
        _pick = std::move(pick);
        if (const qsizetype kept = std::min(before, after); kept > 0)
            Q_EMIT dataChanged(index(0), index(int(kept - 1)));
    }
    const QList<T> &source() const { return _source; }
    const RowPick *pick() const { return _pick.get(); }
    qsizetype sourceIndex(int row) const
    {
        return _tail && row >= _tailFrom ? _tail->at(row) : _pick->at(row);
    }
    const T &record(int row) const { return _source.at(sourceIndex(row)); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::min<qsizetype>(_count, INT_MAX));
    }
    QString rowId(int row) const override { return _id(record(row)); }

protected:
    RowSpec describeRow(int row) const override { return _describe(record(row)); }

private:
    Describe _describe;
    IdOf _id;
    QList<T> _source;
    std::shared_ptr<const RowPick> _pick;
    qsizetype _count = 0;
    // Rows being added: from this row on they come from the new pick.
    std::shared_ptr<const RowPick> _tail;
    qsizetype _tailFrom = 0;
};

// Where the parts of a row lie; the one layout the delegate paints and the
// view hit-tests.
struct RowGeometry {
    QRect check;                 // the check box slot (select mode)
    std::vector<QRect> cells;    // one per cell
    std::vector<QRect> actions;  // one per action
    QRect chevron;
    QRect lead;                  // the leading icon (outside select mode)
    QRect spinner;               // a busy row's one spinner (RowSpec::spinnerForActions)
};
inline constexpr int kRowPadX = 20;
inline constexpr int kLeadIcon = 18;
inline constexpr int kLeadGap = 12;
inline constexpr int kCheckSlot = 40;
inline constexpr int kActionSide = 28;
inline constexpr int kChevronSide = 20;
// A busy row's one spinner, and the space on either side of it.
inline constexpr int kRowSpinner = 16;
inline constexpr int kRowSpinnerGap = 12;
// Lays out cells (by weight and fixed width) and the trailing part of
// `trailing` width (actions of those widths, then the chevron) inside
// rect. checkColumn keeps the check box slot outside select mode too;
// actionSide is the height of each action (and the width of an icon one).
RowGeometry layoutRow(const QRect &rect, const std::vector<int> &weights, const std::vector<int> &fixed,
                      bool selectMode, int trailing, const std::vector<int> &actionWidths, bool chevron,
                      bool checkColumn = false, int actionSide = kActionSide, int padX = kRowPadX);

// The width of an action: the side of an icon one, or its label's button.
int actionWidth(const RowAction &action, int side = kActionSide);
// The height the lines of a text cell take (its fonts, no padding).
int cellLinesHeight(const Cell &cell);
// The trailing width that holds n icon actions and maybe a chevron.
int trailingWidth(int actions, bool chevron);
// The same for these actions.
int trailingWidth(const std::vector<RowAction> &actions, bool chevron, int side = kActionSide);

// Paints a pill badge (the ui::StatusBadge look) centred vertically at the left
// of rect; gives its width.
int paintBadge(QPainter &p, const QRect &rect, const QString &label, const QColor &color);
// The width paintBadge gives a label when it has room (a fixed badge cell).
int badgeWidth(const QString &label);
// Paints a check box in the app's look.
void paintCheckBox(QPainter &p, const QRect &slot, bool checked, bool hovered);

// The fade of row and card backgrounds between their looks (0 none, then
// the caller's: hovered, selected...). Painting asks for the mix of a key's
// look; when the look differs from the one asked for before, a fade from
// that one starts, and frame() fires every 16 ms while any fade runs.
class BackgroundFade : public QObject {
    Q_OBJECT
public:
    explicit BackgroundFade(int durationMs, QObject *parent = nullptr);
    struct Mix {
        int from = 0;
        int to = 0;
        qreal t = 1; // 0: all `from`, 1: all `to`
    };
    Mix mix(const QString &key, int look);
    bool running() const;
    int duration() const { return _duration; }

Q_SIGNALS:
    void frame();

private:
    struct Entry {
        int from = 0;
        int to = 0;
        qint64 start = 0;
    };
    qreal progress(const Entry &e) const;
    void tick();

    int _duration;
    QHash<QString, Entry> _entries;
    QElapsedTimer _clock;
    QTimer _timer;
};
// A colour part way from one look to another; an invisible end takes the
// other's hue, so a fade from nothing only grows the opacity.
QColor blendLooks(const QColor &from, const QColor &to, qreal t);

// The backgrounds of a RecordList's rows: hovered (the palette's fill at
// hoverAlpha), ticked (a tint; none: as unticked), and how long a change
// of background fades (0: at once).
struct RowTints {
    qreal hoverAlpha = 0.4;
    std::optional<QColor> selected = std::nullopt;
    int fadeMs = 0;
};

// Turns the spinners of a view's busy rows: repaints the visible busy
// items about 30 times a second while any row is busy.
class BusySpin : public QObject {
    Q_OBJECT
public:
    BusySpin(QAbstractItemView *view, std::function<bool(int row)> busy);
    // Starts or stops the turning as rows become busy or idle.
    void update(const BusyRows *busy);
    bool turning() const { return _timer.isActive(); }

private:
    void tick();
    QAbstractItemView *_view;
    std::function<bool(int)> _busy;
    QTimer _timer;
};

class RecordList : public ItemInputView<QListView>, public ToolTipSource {
    Q_OBJECT
public:
    explicit RecordList(RecordModelBase *model, QWidget *parent = nullptr);

    RecordModelBase *recordModel() const { return _model; }
    using ItemInputView::setSelection;
    void setSelectMode(bool on);
    bool selectMode() const { return _selectMode; }
    void setRowHeight(int height);
    int rowHeight() const { return _rowHeight; }
    // Rows taller than the row height where their lines need it (a title,
    // a description and a figures line): each as tall as its tallest cell's
    // lines with padY above and below. For lists of a few hundred rows.
    void setGrowingRows(int padY);
    // The height of a row's own line (its detail not counted).
    int lineHeight(int row) const;
    // The space before the first cell and after the last (kRowPadX; 0 in
    // a card whose own inset lines the rows up with its heading).
    void setRowPadding(int padX);
    // A fixed trailing width, so rows line up with a header (0: by actions).
    void setTrailingWidth(int width);
    // Rows as separate tiles on the palette's fill colour, `gap` apart (the
    // gap is part of the row height), with `padX` inside them; no dividers.
    // A gap of 0 returns to divided rows.
    void setTiles(int gap, int padX = 12);
    int tileGap() const { return _tileGap; }
    // A divider under every row but the last (on by default).
    void setDividers(bool on);
    bool dividers() const { return _dividers; }
    int trailing(const RowSpec &look) const;
    // Rows with their check box outside select mode too: a table whose rows
    // are ticked by the box and opened by a tap elsewhere, actions shown.
    void setCheckColumn(bool on);
    bool checkColumn() const { return _checkColumn; }
    // The side of the row actions (28 by default; 32 for card-size ones).
    void setActionSide(int side);
    void setRowTints(RowTints tints);
    // Rows that only show (a log, a feed): no hover tint, no hand pointer,
    // no focus and no rowActivated. Row actions still work; with tabStop
    // the list stays a Tab stop, so rows that carry actions ("Revoke",
    // "Unban") reach them by keyboard through the action menu.
    void setRowsActivatable(bool on, bool tabStop = false);
    bool rowsActivatable() const { return _activatable; }
    // The background the row shows now (none: transparent).
    QColor rowBackground(int row) const;
    // A list inside a scrolling page (a card of a CardPage): always as tall
    // as all its rows, so the page scrolls and the list never does.
    void setFitsRows(bool on);
    bool fitsRows() const { return _fitsRows; }
    // The rows whose request runs (not owned; may be shared with a grid).
    void setBusyRows(BusyRows *busy);
    BusyRows *busyRows() const { return _busy; }
    // A widget after the last row (a "Load more" button), scrolled with
    // the rows; hidden, it takes no room. The list owns it.
    void setFooter(QWidget *footer);
    QWidget *footer() const { return _footer; }
    // Rows that open and close (a command log whose entries unfold): a tap
    // or Enter on a row opens it, again closes it, instead of rowActivated.
    // An open row grows by the widget `detail` makes for it (a read-only
    // text view), placed under the row's line across the row's inner width
    // with `detailPad` below it; the list owns it, deletes it when the row
    // closes and closes every row when the model resets. A row's chevron
    // shows its state (expand_more, expand_less, textSecondary). Tab goes
    // from the list into an open detail; the wheel over a detail scrolls
    // the list unless the detail scrolls up and down itself.
    void setExpandable(std::function<QWidget *(int row)> detail, int detailPad = 12);
    bool expandable() const { return bool(_detail); }
    bool isOpen(int row) const;
    void setOpen(int row, bool open);
    // The open row's detail widget, null when closed.
    QWidget *detailOf(int row) const;
    // What lies under a point of the viewport: -1 for nothing.
    using Hit = ItemHit;
    Hit hitAt(const QPoint &pos) const;
    Hit hovered() const { return _input.hover(); }
    // The geometry of a row (viewport coordinates), for tests.
    RowGeometry rowGeometry(int row) const;
    // Where a row's tile lies inside the row's rectangle (the rectangle
    // itself without tiles).
    QRect tileRect(const QRect &rowRect) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The tooltip of the row action under a point of the viewport.
    ToolTipAt toolTipAt(const QPoint &pos) const override { return _input.toolTipAt(pos); }
    // A row as assistive technology reads it, and "Load more" after the
    // last.
    ItemFacts itemFacts(int row) const override;
    int rowOfId(const QString &id) const override;
    QWidget *itemsFooter() const override;

    // Where rows lie is arithmetic (rows are as high as each other, an open
    // row adds its detail): nothing is laid out row by row, so a change of
    // 500,000 rows costs what one costs.
    void doItemsLayout() override;
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    // A tap on the row (or Enter): toggle in select mode, else open.
    void rowActivated(int row);
    // The check box (or Space in select mode).
    void rowToggled(int row);
    void actionTriggered(int row, const QString &action);
    // An expandable row opened or closed.
    void rowOpenChanged(int row, bool open);

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    QSize viewportSizeHint() const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class RowDelegate;
    // The row at a height of the rows (0 at the top of the first), or -1.
    int rowAt(int y) const;
    // rowGeometry for the row's description at hand (described once a paint).
    RowGeometry rowGeometry(int row, const RowSpec &look) const;
    void setHover(Hit hit) { _input.setHover(hit); }
    ItemInput::Hooks inputHooks();
    bool actionBusy(int row, int action) const;
    bool actionEnabled(int row, int action) const;
    // The row's request runs and one spinner stands for its actions: the
    // row takes no clicks meanwhile.
    bool spinnerShown(int row, const RowSpec &look) const;
    int footerHeight() const;
    void placeFooter();
    // Expandable rows: the extra height of a row (its detail when open),
    // where a row starts, and the height of all rows.
    struct OpenRow {
        QPersistentModelIndex index;
        QPointer<QWidget> detail;
    };
    int extraHeight(int row) const;
    int rowTop(int row) const;
    int rowsHeight() const;
    void placeDetails();
    void closeAll();

    RecordModelBase *_model;
    bool _selectMode = false;
    int _rowHeight = 64;
    int _growPad = -1; // >= 0: rows grow to their lines
    int _trailingWidth = 0;
    int _tileGap = 0;
    bool _dividers = true;
    int _padX = kRowPadX;
    bool _checkColumn = false;
    int _actionSide = kActionSide;
    RowTints _tints;
    bool _activatable = true;
    BackgroundFade *_fade = nullptr;
    QPointer<BusyRows> _busy;
    BusySpin *_spin = nullptr;
    QWidget *_footer = nullptr;
    bool _fitsRows = false;
    std::function<QWidget *(int row)> _detail;
    int _detailPad = 12;
    std::vector<OpenRow> _open;
};

// The captions above a RecordList: small upper-case labels laid out like
// the rows; the sorted column in the text colour with an arrow.
class ListHeader : public QWidget {
    Q_OBJECT
public:
    explicit ListHeader(std::vector<Column> columns, QWidget *parent = nullptr);
    void setSelectMode(bool on);
    // The check box slot outside select mode too (rows with setCheckColumn).
    void setCheckColumn(bool on);
    // A select-all box in the check slot, ticked by setAllChecked; a click
    // on it (or Space while the header has the focus: it is a Tab stop then)
    // emits checkAllToggled.
    void setCheckAll(bool on);
    void setAllChecked(bool checked);
    bool allChecked() const { return _allChecked; }
    // The colour of the captions that are not sorted (textSecondary).
    void setCaptionTint(Tint tint);
    QRect checkRect() const;
    void setTrailingWidth(int width);
    // As RecordList::setRowPadding, so the captions stay over their cells.
    void setRowPadding(int padX);
    // Keeps the captions over the cells of the list below (same x and
    // width as the header): when its scroll bar shows, the rows narrow by
    // its width, and so do the captions.
    void alignWith(QAbstractScrollArea *list);
    void setSort(int sortKey, bool ascending);
    const std::vector<Column> &columns() const { return _columns; }
    // The caption's rectangle, for tests.
    QRect captionRect(int column) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void sortRequested(int sortKey);
    void checkAllToggled();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    RowGeometry geometry() const;
    // The focus ring goes round the select-all box.
    void shapeFocusRing();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void followViewport();

    std::vector<Column> _columns;
    bool _selectMode = false;
    int _trailing = 0;
    int _padX = kRowPadX;
    int _sortKey = -1;
    bool _ascending = true;
    bool _checkColumn = false;
    bool _checkAll = false;
    bool _allChecked = false;
    Tint _captionTint = Role::textSecondary;
    // Held as plain widgets: while the list is torn down its viewport still
    // sends events, and the list is no longer a scroll area by then.
    QPointer<QWidget> _aligned;
    QPointer<QWidget> _alignedPort;
    QMargins _inset; // the list's viewport inside the list
};

} // namespace ruvo::ui
