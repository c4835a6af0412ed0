/*
 * Shows a scrolling list of equally high rows while keeping real widgets only for those near the
 * viewport, plus one that holds the focus. `_make` creates a row widget and `_bind` fills it for a
 * row number; widgets that leave the range wait in `_spare` and are bound again to other rows, so
 * `_bind` must overwrite whatever the previous row left. Count changes, refreshes, resizes and
 * scrolling all end in layoutRows(), which works from the scroll bar's value, so updateRange() has
 * to run first when the count or the size changes.
 */
#include "widgets/live_rows.h"

#include "widgets/list_controls.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace ruvo::ui {

// The row height is kept at 1 or more because offsets are divided by it.
LiveRows::LiveRows(int rowHeight, Make make, Bind bind, QWidget *parent)
    : QAbstractScrollArea(parent), _rowHeight(std::max(1, rowHeight)), _make(std::move(make)), _bind(std::move(bind))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    // A control of a row that takes the focus (Tab from the row before)
    // brings its row into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !viewport()->isAncestorOf(now))
            return;
        const int row = rowOfWidget(now);
        if (row >= 0)
            scrollToRow(row);
    });
}

void LiveRows::setCount(int count)
{
    _count = std::max(0, count);
    // A smaller range can pull the scroll value back, so it is set before the rows are placed.
    // Rebinding follows because the same row number may now stand for other data.
    updateRange();
    layoutRows(true);
    updateGeometry();
}

void LiveRows::refresh() { layoutRows(true); }

void LiveRows::refreshRow(int row)
{
    // A row without a widget needs nothing: it is bound when it comes into range.
    auto it = _built.find(row);
    if (it != _built.end() && row < _count)
        _bind(it->second, row);
}

QWidget *LiveRows::rowWidget(int row) const
{
    auto it = _built.find(row);
    return it == _built.end() ? nullptr : it->second;
}

std::vector<int> LiveRows::builtRows() const
{
    std::vector<int> rows;
    for (const auto &[row, w] : _built)
        rows.push_back(row);
    return rows;
}

// Moves as little as possible, and not at all for a row in full view. With rows of 64 and a
// viewport of 200 at offset 0, row 3 spans 192 to 256, so the value becomes 56.
void LiveRows::scrollToRow(int row)
{
    if (row < 0 || row >= _count)
        return;
    QScrollBar *bar = verticalScrollBar();
    const int top = row * _rowHeight;
    const int bottom = top + _rowHeight;
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

QSize LiveRows::sizeHint() const
{
    return QSize(400, std::max(1, _count) * _rowHeight);
}

// Room for one or two rows: with a row height of 64, an empty list asks for 64 and ten rows ask
// for 128.
QSize LiveRows::minimumSizeHint() const { return QSize(120, std::min(std::max(1, _count), 2) * _rowHeight); }

void LiveRows::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    layoutRows(false);
}

// The deltas are ignored because positions are worked out afresh from the scroll value. Contents
// have not changed, so rows that stay are not bound again.
void LiveRows::scrollContentsBy(int, int) { layoutRows(false); }

bool LiveRows::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        QPainter p(viewport());
        const int offset = verticalScrollBar()->value();
        const int first = offset / _rowHeight;
        const int last = std::min(_count - 1, (offset + viewport()->height()) / _rowHeight);
        // Stops before `last`: that is either the final row, which has no divider, or a row whose
        // bottom edge lies below the viewport. At offset 0 and height 250 with rows of 64, `last`
        // is 3 and rows 0 to 2 get one.
        for (int row = first; row < last; ++row)
            paintRowDivider(p, QRect(0, row * _rowHeight - offset, viewport()->width(), _rowHeight));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LiveRows::updateRange()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Ten rows of 64 in a viewport of 200 scroll from 0 to 440; rows that all fit give 0.
    bar->setRange(0, std::max(0, _count * _rowHeight - viewport()->height()));
}

int LiveRows::rowOfWidget(const QWidget *w) const
{
    for (const auto &[row, widget] : _built)
        if (widget == w || widget->isAncestorOf(w))
            return row;
    return -1;
}

void LiveRows::layoutRows(bool rebind)
{
    const int offset = verticalScrollBar()->value();
    const int height = viewport()->height();
    // This empty range makes a count of zero release every widget and bind none.
    int first = 0, last = -1;
    if (_count > 0) {
        // One row beyond each edge: Tab moves into it.
        first = std::max(0, offset / _rowHeight - 1);
        // With rows of 64, offset 130 and height 200, pixels 130 to 329 touch rows 2 to 5, so rows
        // 1 to 6 are built.
        last = std::min(_count - 1, (offset + std::max(height, 1) - 1) / _rowHeight + 1);
    }
    QWidget *focused = QApplication::focusWidget();
    bool changed = false;
    for (auto it = _built.begin(); it != _built.end();) {
        const int row = it->first;
        QWidget *w = it->second;
        // A row out of range goes back to the spares, unless it holds the
        // focus (scrolled away by the wheel): it stays bound until then.
        const bool inView = row >= first && row <= last;
        const bool holdsFocus = focused && (w == focused || w->isAncestorOf(focused));
        // The count outranks the focus: a row that no longer exists is released even if it holds
        // it.
        const bool keep = row < _count && (inView || holdsFocus);
        if (!keep) {
            // Hidden below only when no row in view takes it over.
            _spare.push_back(w);
            it = _built.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        auto it = _built.find(row);
        QWidget *w;
        if (it == _built.end()) {
            if (!_spare.empty()) {
                w = _spare.back();
                _spare.pop_back();
            } else {
                w = _make();
                // setParent() leaves the widget hidden; the placing loop below shows it.
                w->setParent(viewport());
            }
            _built[row] = w;
            _bind(w, row);
            changed = true;
        } else {
            w = it->second;
            if (rebind)
                _bind(w, row);
        }
    }
    for (QWidget *w : _spare)
        if (!w->isHidden())
            w->hide();
    for (const auto &[row, w] : _built) {
        // One pixel short of the row height, leaving the bottom line uncovered for the divider
        // painted on the viewport. A focused row out of range is placed too, outside the visible
        // area.
        w->setGeometry(0, row * _rowHeight - offset, viewport()->width(), _rowHeight - 1);
        if (!w->isVisible())
            w->show();
    }
    // Scrolling within the same set of rows leaves the Tab order as it is.
    if (changed)
        chainFocus();
    // The dividers are painted at the scroll offset, so they must be redrawn even when no widget
    // changed.
    viewport()->update();
}

void LiveRows::chainFocus()
{
    // Tab follows the rows' order, whatever order their widgets were made
    // or recycled in. Only the controls in the rows' own window: a
    // drop-down's list lives in a pop-up window of its own.
    std::vector<QWidget *> chain;
    for (const auto &[row, w] : _built)
        for (QWidget *child : w->findChildren<QWidget *>())
            if ((child->focusPolicy() & Qt::TabFocus) && child->window() == w->window())
                chain.push_back(child);
    // Links neighbours in pairs, so three controls take two calls, and none or one takes no call.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

} // namespace ruvo::ui

#include "moc_live_rows.cpp"
