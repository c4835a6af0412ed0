#pragma once
// A grid of record cards as one widget: the card form of a RecordList, over
// the same model (RecordModelBase::cardSpec), so a screen can offer a grid
// and a table of one list with one selection. Only the cards in view are
// painted; the layout is arithmetic, so 200 cards cost what 20 do.
//
//   auto *model = new ui::RecordListModel<Reader>(describeRow);
//   model->setCardDescribe([](const Reader &r) {
//       return ui::CardSpec{.icon = "sensors", .title = r.name, .subtitle = r.deviceModel, ...};
//   });
//   auto *grid = new ui::RecordGrid(model);
//   grid->setSelection(&_selection);
//   connect(grid, &ui::RecordGrid::cardActivated, ...);
//
// Columns: floor(width / 320), held between 1 and 4; 16 between cards and
// between rows; every card 184 high, whatever its content. A card paints in
// the VisionCard look (inner spacing 22); the pointer over a card tints it
// with the palette's fill, fading over 200 ms.

#include "widgets/item_input.h"
#include "widgets/record_list.h"

#include <QAbstractItemView>

namespace ruvo::ui {

class RecordGrid : public ItemInputView<QAbstractItemView>, public ToolTipSource {
    Q_OBJECT
public:
    static constexpr int kMinCardWidth = 320;
    static constexpr int kMaxColumns = 4;
    static constexpr int kGap = 16;
    static constexpr int kCardHeight = 184;
    static constexpr int kInset = 22;
    static constexpr int kActionSide = 32;
    static constexpr int kFadeMs = 200;

    explicit RecordGrid(RecordModelBase *model, QWidget *parent = nullptr);

    RecordModelBase *recordModel() const { return _model; }
    using ItemInputView::setSelection;
    // In select mode every card shows its check box in place of its icon
    // tile, hides its actions, and a tap toggles it.
    void setSelectMode(bool on);
    bool selectMode() const { return _selectMode; }

    // The rows whose request runs (not owned; may be shared with a list).
    void setBusyRows(BusyRows *busy);
    BusyRows *busyRows() const { return _busy; }

    // The column rule: floor(width / 320) held between 1 and 4.
    static int columnsFor(int width);
    int columns() const { return columnsFor(viewport()->width()); }

    // Where the parts of a card lie (viewport coordinates).
    struct CardGeometry {
        QRect card;
        QRect lead;     // the icon tile, or the check box in select mode
        QRect title;
        QRect subtitle;
        QRect badge;    // empty without a badge
        std::vector<QRect> lines;
        std::vector<QRect> actions; // none in select mode
    };
    CardGeometry cardGeometry(int row) const;
    // The same for the card's description at hand (described once a paint).
    CardGeometry cardGeometry(int row, const CardSpec &look) const;
    // What lies under a point of the viewport: -1 for nothing.
    using Hit = ItemHit;
    Hit hitAt(const QPoint &pos) const;
    Hit hovered() const { return _input.hover(); }
    // The tint over the card now (transparent when none).
    QColor cardTint(int row) const;
    // The height all cards take.
    int contentHeight() const;

    // A card as assistive technology reads it: its texts, its tick.
    ItemFacts itemFacts(int row) const override;
    int rowOfId(const QString &id) const override;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A tap on a card (or Enter) outside select mode.
    void cardActivated(int row);
    // A tap (or Enter, Space) in select mode.
    void cardToggled(int row);
    void actionTriggered(int row, const QString &action);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection &) const override { return {}; }
    void updateGeometries() override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The tooltip of the card action under a point of the viewport.
    ToolTipAt toolTipAt(const QPoint &pos) const override { return _input.toolTipAt(pos); }

private:
    bool rowBusy(int row) const;
    // The card's rectangle in content coordinates.
    QRect contentRect(int row, int columns, int width) const;
    ItemInput::Hooks inputHooks();
    void paintCard(QPainter &p, int row, const QRect &rect) const;

    RecordModelBase *_model;
    bool _selectMode = false;
    BackgroundFade *_fade;
    QPointer<BusyRows> _busy;
    BusySpin *_spin;
};

} // namespace ruvo::ui
