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

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <vector>

namespace ruvo::ui {

// One cell of a row.
struct Cell {
    enum class Kind { text, badge, empty };
    Kind kind = Kind::text;
    QString text;
    QString secondary;            // a second, muted line under the text
    std::optional<QFont> font;    // default 14 px medium
    Tint tint = Role::textStrong; // the text's colour
    QString icon;                 // a leading icon
    Tint iconTint = Role::textSecondary;
    int iconSize = 18;
    std::optional<QColor> badgeColor; // Kind::badge: the pill's colour
    int weight = 1;                   // share of the free width
    int fixed = 0;                    // > 0: a fixed width instead of a share
    std::optional<QColor> dot = std::nullopt; // a filled circle 8 across, 8 before the text
    Qt::Alignment align = Qt::AlignLeft;      // the text lines' horizontal alignment

    static Cell textCell(QString text, QString secondary = {}, int weight = 1);
    static Cell badge(QString label, QColor color, int weight = 1);
    static Cell spacer(int width);
};

// An icon action at the end of a row (28 × 28, its tooltip on hover).
struct RowAction {
    QString id;
    QString icon;
    QString tooltip;
    std::optional<QColor> color = std::nullopt; // default textSecondary
};
RowAction editAction();
RowAction deleteAction();

// What one row shows.
struct RowSpec {
    std::vector<Cell> cells;
    std::vector<RowAction> actions; // hidden in select mode
    bool chevron = false;           // a chevron after the actions
};

// A column of a ListHeader.
struct Column {
    QString caption;
    int weight = 1;
    int fixed = 0;
    int sortKey = -1; // >= 0: a click asks to sort by it
};

// The selection of a list: record ids in the order they were picked.
class Selection {
public:
    bool contains(const QString &id) const { return _set.contains(id); }
    void toggle(const QString &id);
    void clear();
    // Keeps only the ids still listed.
    void prune(const QSet<QString> &listed);
    const QStringList &ids() const { return _ids; }
    qsizetype size() const { return _ids.size(); }
    bool isEmpty() const { return _ids.isEmpty(); }

private:
    QStringList _ids;
    QSet<QString> _set;
};

// The model under a RecordList: a row description and an id per row.
class RecordModelBase : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    virtual RowSpec rowSpec(int row) const = 0;
    virtual QString rowId(int row) const = 0;
    // The rows' looks changed (select mode, the theme): repaint all.
    void refreshAll();
    // Display text for accessibility and tests: the first cell's text.
    QVariant data(const QModelIndex &index, int role) const override;
};

template <typename T> class RecordListModel : public RecordModelBase {
public:
    using Describe = std::function<RowSpec(const T &)>;
    using IdOf = std::function<QString(const T &)>;

    explicit RecordListModel(Describe describe, IdOf id = [](const T &r) { return r.id; },
                             QObject *parent = nullptr)
        : RecordModelBase(parent), _describe(std::move(describe)), _id(std::move(id))
    {
    }

    void setRecords(QList<T> records)
    {
        beginResetModel();
        _records = std::move(records);
        endResetModel();
    }
    const QList<T> &records() const { return _records; }
    const T &record(int row) const { return _records.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_records.size());
    }
    RowSpec rowSpec(int row) const override { return _describe(_records.at(row)); }
    QString rowId(int row) const override { return _id(_records.at(row)); }

private:
    Describe _describe;
    IdOf _id;
    QList<T> _records;
};

// Where the parts of a row lie; the one layout the delegate paints and the
// view hit-tests.
struct RowGeometry {
    QRect check;                 // the check box slot (select mode)
    std::vector<QRect> cells;    // one per cell
    std::vector<QRect> actions;  // one per action
    QRect chevron;
};
inline constexpr int kRowPadX = 20;
inline constexpr int kCheckSlot = 40;
inline constexpr int kActionSide = 28;
inline constexpr int kChevronSide = 20;
// Lays out cells (by weight and fixed width) and the trailing part of
// `trailing` width (actions, then the chevron) inside rect, padX in from
// its left and right edges.
RowGeometry layoutRow(const QRect &rect, const std::vector<int> &weights, const std::vector<int> &fixed,
                      bool selectMode, int trailing, int actionCount, bool chevron, int padX = kRowPadX);

// The trailing width that holds n actions and maybe a chevron.
int trailingWidth(int actions, bool chevron);

// Paints a pill badge (the ui::StatusBadge look) centred vertically at the left
// of rect; gives its width.
int paintBadge(QPainter &p, const QRect &rect, const QString &label, const QColor &color);
// Paints a check box in the app's look.
void paintCheckBox(QPainter &p, const QRect &slot, bool checked, bool hovered);

class RecordList : public QListView {
    Q_OBJECT
public:
    explicit RecordList(RecordModelBase *model, QWidget *parent = nullptr);

    RecordModelBase *recordModel() const { return _model; }
    void setSelection(Selection *selection) { _selection = selection; }
    void setSelectMode(bool on);
    bool selectMode() const { return _selectMode; }
    // Rows that only show (a log, a feed): no hover tint, no hand pointer,
    // no focus and no rowActivated. Row actions still work.
    void setRowsClickable(bool clickable);
    bool rowsClickable() const { return _rowsClickable; }
    void setRowHeight(int height);
    int rowHeight() const { return _rowHeight; }
    // The space before the first cell and after the last (kRowPadX; 0 in
    // a card whose own inset lines the rows up with its heading).
    void setRowPadding(int padX);
    // A fixed trailing width, so rows line up with a header (0: by actions).
    void setTrailingWidth(int width);
    int trailing(const RowSpec &spec) const;
    // What lies under a point of the viewport: -1 for nothing.
    struct Hit {
        int row = -1;
        int action = -1; // index into the row's actions
        bool check = false;
    };
    Hit hitAt(const QPoint &pos) const;
    Hit hovered() const { return _hover; }
    // The geometry of a row (viewport coordinates), for tests.
    RowGeometry rowGeometry(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A tap on the row (or Enter): toggle in select mode, else open.
    void rowActivated(int row);
    // The check box (or Space in select mode).
    void rowToggled(int row);
    void actionTriggered(int row, const QString &action);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class RowDelegate;
    void setHover(Hit hit);

    RecordModelBase *_model;
    Selection *_selection = nullptr;
    bool _selectMode = false;
    int _rowHeight = 64;
    int _trailingWidth = 0;
    bool _rowsClickable = true;
    int _rowPad = kRowPadX;
    Hit _hover;
    Hit _pressed;
    bool _keyboardFocus = false;
};

// The captions above a RecordList: small upper-case labels laid out like
// the rows; the sorted column in the text colour with an arrow.
class ListHeader : public QWidget {
    Q_OBJECT
public:
    explicit ListHeader(std::vector<Column> columns, QWidget *parent = nullptr);
    void setSelectMode(bool on);
    void setTrailingWidth(int width);
    // As RecordList::setRowPadding, so the captions stay over their cells.
    void setRowPadding(int padX);
    void setSort(int sortKey, bool ascending);
    const std::vector<Column> &columns() const { return _columns; }
    // The caption's rectangle, for tests.
    QRect captionRect(int column) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void sortRequested(int sortKey);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    RowGeometry geometry() const;

    std::vector<Column> _columns;
    bool _selectMode = false;
    int _trailing = 0;
    int _rowPad = kRowPadX;
    int _sortKey = -1;
    bool _ascending = true;
};

} // namespace ruvo::ui
