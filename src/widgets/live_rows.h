#pragma once
// Rows that hold live controls (drop-downs, check boxes, buttons) where a
// painted row cannot: one widget per row in view, plus one on either side
// so that Tab reaches the next row, which then scrolls into view. Rows that
// leave the view are recycled and bound again to the rows that come in, so
// a list of hundreds of rows costs a dozen row widgets. Rows are all of one
// height, separated by the row divider.
//
//   auto *rows = new ui::LiveRows(74, [] { return new BindingRow; },
//                                 [this](QWidget *w, int row) { static_cast<BindingRow *>(w)->bind(...); });
//   rows->setCount(int(_filtered.size())); // the rows changed
//   rows->refresh();                       // their state changed: bind what shows again
//
// The widget of a row holds no state of its own: bind() sets every control
// from the screen's state, and the controls write back into that state.

#include <QAbstractScrollArea>
#include <functional>
#include <map>
#include <vector>

namespace ruvo::ui {

class LiveRows : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Make = std::function<QWidget *()>;
    using Bind = std::function<void(QWidget *, int)>;

    LiveRows(int rowHeight, Make make, Bind bind, QWidget *parent = nullptr);

    // The number of rows; binds the rows in view again.
    void setCount(int count);
    int count() const { return _count; }
    int rowHeight() const { return _rowHeight; }
    // Binds the rows in view again (the state behind them changed).
    void refresh();
    void refreshRow(int row);
    // The widget of a row while it is built, else null.
    QWidget *rowWidget(int row) const;
    // The rows built now, from first to last.
    std::vector<int> builtRows() const;
    void scrollToRow(int row);

    // All rows' height, so a card around the list fits it (it scrolls when
    // there is less room).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void layoutRows(bool rebind);
    void chainFocus();
    void updateRange();
    int rowOfWidget(const QWidget *w) const;

    int _rowHeight;
    Make _make;
    Bind _bind;
    int _count = 0;
    std::map<int, QWidget *> _built;
    std::vector<QWidget *> _spare;
};

} // namespace ruvo::ui
