#include "widgets/record_list.h"

#include "theme/app_theme.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <numeric>

namespace ruvo::ui {

// ---- cells and actions ----

Cell Cell::textCell(QString text, QString secondary, int weight)
{
    Cell c;
    c.text = std::move(text);
    c.secondary = std::move(secondary);
    c.weight = weight;
    return c;
}

Cell Cell::badge(QString label, QColor color, int weight)
{
    Cell c;
    c.kind = Kind::badge;
    c.text = std::move(label);
    c.badgeColor = color;
    c.weight = weight;
    return c;
}

Cell Cell::spacer(int width)
{
    Cell c;
    c.kind = Kind::empty;
    c.weight = 0;
    c.fixed = width;
    return c;
}

RowAction editAction()
{
    return {QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("Edit")};
}

RowAction deleteAction()
{
    return {QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("Delete"),
            QColor::fromRgba(brand::red)};
}

// ---- selection ----

void Selection::toggle(const QString &id)
{
    if (_set.remove(id))
        _ids.removeOne(id);
    else {
        _set.insert(id);
        _ids.append(id);
    }
}

void Selection::clear()
{
    _ids.clear();
    _set.clear();
}

void Selection::prune(const QSet<QString> &listed)
{
    QStringList kept;
    for (const QString &id : std::as_const(_ids))
        if (listed.contains(id))
            kept.append(id);
        else
            _set.remove(id);
    _ids = kept;
}

// ---- model ----

void RecordModelBase::refreshAll()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

QVariant RecordModelBase::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const RowSpec spec = rowSpec(index.row());
        return spec.cells.empty() ? QString() : spec.cells.front().text;
    }
    return {};
}

// ---- geometry ----

int trailingWidth(int actions, bool chevron)
{
    int w = actions * kActionSide + std::max(0, actions - 1) * 2;
    if (chevron)
        w += (w ? 4 : 0) + kChevronSide;
    return w;
}

RowGeometry layoutRow(const QRect &rect, const std::vector<int> &weights, const std::vector<int> &fixed,
                      bool selectMode, int trailing, int actionCount, bool chevron)
{
    RowGeometry g;
    QRect inner = rect.adjusted(kRowPadX, 0, -kRowPadX, 0);
    if (selectMode) {
        g.check = QRect(inner.left(), inner.top(), kCheckSlot, inner.height());
        inner.setLeft(inner.left() + kCheckSlot);
    }
    if (trailing > 0) {
        const QRect tail(inner.right() - trailing + 1, inner.top(), trailing, inner.height());
        inner.setRight(tail.left() - 8);
        int x = tail.left();
        const int cy = tail.center().y() - kActionSide / 2;
        if (!selectMode) {
            for (int i = 0; i < actionCount; ++i) {
                g.actions.push_back(QRect(x, cy, kActionSide, kActionSide));
                x += kActionSide + 2;
            }
            if (chevron) {
                const int cx = tail.right() - kChevronSide + 1;
                g.chevron = QRect(cx, tail.center().y() - kChevronSide / 2, kChevronSide, kChevronSide);
            }
        }
    }
    const int fixedSum = std::accumulate(fixed.begin(), fixed.end(), 0);
    int weightSum = 0;
    for (size_t i = 0; i < weights.size(); ++i)
        if (fixed[i] <= 0)
            weightSum += std::max(0, weights[i]);
    const int gap = 12;
    const int gaps = weights.empty() ? 0 : int(weights.size() - 1) * gap;
    const int free = std::max(0, inner.width() - fixedSum - gaps);
    int x = inner.left();
    int given = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        int w;
        if (fixed[i] > 0)
            w = fixed[i];
        else {
            // The last share takes the rounding rest, so columns reach the edge.
            given += std::max(0, weights[i]);
            const int end = weightSum ? free * given / weightSum : 0;
            const int start = weightSum ? free * (given - std::max(0, weights[i])) / weightSum : 0;
            w = end - start;
        }
        g.cells.push_back(QRect(x, inner.top(), w, inner.height()));
        x += w + gap;
    }
    return g;
}

int paintBadge(QPainter &p, const QRect &rect, const QString &label, const QColor &color)
{
    QFont f = appFont(11, 600, 0.3);
    const QFontMetrics fm(f);
    const int w = std::min(rect.width(), fm.horizontalAdvance(label) + 20);
    const int h = fm.height() + 8;
    const QRectF pill(rect.left() + 0.5, rect.center().y() - h / 2.0 + 0.5, w - 1, h - 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlpha(0x24);
    QColor outline = color;
    outline.setAlpha(0x59);
    p.setBrush(fill);
    p.setPen(QPen(outline, 1));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setPen(color);
    p.setFont(f);
    // elidedText measures letter-spaced text a fraction wider than
    // horizontalAdvance does: cut only a label that does not fit.
    const QString shown = fm.horizontalAdvance(label) + 20 <= w ? label : fm.elidedText(label, Qt::ElideRight, w - 20);
    p.drawText(pill.adjusted(10, 0, -10, 0), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, shown);
    p.restore();
    return w;
}

void paintCheckBox(QPainter &p, const QRect &slot, bool checked, bool hovered)
{
    const VisionColors &c = vc();
    const QRectF box(slot.left() + 1.5, slot.center().y() - 8.5, 17, 17);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(brand::accent);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(box, 4, 4);
        QPen tick(Qt::white, 2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        p.setPen(tick);
        QPainterPath path;
        path.moveTo(box.left() + 4, box.center().y());
        path.lineTo(box.left() + 7.5, box.bottom() - 4.5);
        path.lineTo(box.right() - 3.5, box.top() + 4.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(hovered ? accent : c.textSecondary, 1.5));
        p.drawRoundedRect(box, 4, 4);
    }
    p.restore();
}

// ---- the delegate ----

class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(RecordList *view) : QStyledItemDelegate(view), _view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(200, _view->rowHeight());
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const VisionColors &c = vc();
        const int row = index.row();
        const RowSpec spec = _view->recordModel()->rowSpec(row);
        const QRect r = option.rect;
        const RecordList::Hit hover = _view->hovered();
        const bool hovered = hover.row == row;
        if (hovered) {
            QColor tint = c.fill;
            tint.setAlphaF(0.4);
            p->fillRect(r, tint);
        }
        if (row < _view->model()->rowCount() - 1)
            p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c.divider);
        if (_view->_keyboardFocus && _view->currentIndex().row() == row) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(QColor::fromRgba(brand::accent), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(r).adjusted(3, 3, -3, -3), 8, 8);
            p->restore();
        }

        const RowGeometry g = _view->rowGeometry(row);
        if (_view->selectMode()) {
            const bool checked = _view->_selection && _view->_selection->contains(_view->recordModel()->rowId(row));
            paintCheckBox(*p, g.check, checked, hovered && hover.check);
        }
        for (size_t i = 0; i < spec.cells.size() && i < g.cells.size(); ++i)
            paintCell(*p, spec.cells[i], g.cells[i]);
        if (!_view->selectMode()) {
            for (size_t i = 0; i < spec.actions.size() && i < g.actions.size(); ++i) {
                const RowAction &a = spec.actions[i];
                const QRect ar = g.actions[i];
                if (hovered && hover.action == int(i)) {
                    p->save();
                    p->setRenderHint(QPainter::Antialiasing);
                    p->setPen(Qt::NoPen);
                    p->setBrush(c.fill);
                    p->drawEllipse(QRectF(ar).adjusted(1, 1, -1, -1));
                    p->restore();
                }
                paintIcon(*p, ar, a.icon, a.color.value_or(c.textSecondary), 17);
            }
            if (spec.chevron && !g.chevron.isNull())
                paintIcon(*p, g.chevron, QStringLiteral("chevron_right"), c.textMuted, 20);
        }
    }

private:
    static void paintCell(QPainter &p, const Cell &cell, QRect rect)
    {
        if (cell.kind == Cell::Kind::empty || rect.width() <= 0)
            return;
        if (cell.kind == Cell::Kind::badge) {
            paintBadge(p, rect, cell.text, cell.badgeColor.value_or(vc().textMuted));
            return;
        }
        const VisionColors &c = vc();
        if (!cell.icon.isEmpty()) {
            const QRect ir(rect.left(), rect.center().y() - cell.iconSize / 2, cell.iconSize, cell.iconSize);
            paintIcon(p, ir, cell.icon, cell.iconTint.color(), cell.iconSize);
            rect.setLeft(ir.right() + 1 + (cell.text.isEmpty() ? 0 : 10));
        }
        if (cell.text.isEmpty() && cell.secondary.isEmpty())
            return;
        const QFont main = cell.font.value_or(appFont(14, 500));
        const QFontMetrics fm(main);
        const QFont small = appFont(12);
        const QFontMetrics sm(small);
        const bool two = !cell.secondary.isEmpty();
        const int total = fm.height() + (two ? 2 + sm.height() : 0);
        const int top = rect.center().y() - total / 2 + 1;
        p.setFont(main);
        p.setPen(cell.tint.color());
        p.drawText(QRect(rect.left(), top, rect.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(cell.text, Qt::ElideRight, rect.width()));
        if (two) {
            p.setFont(small);
            p.setPen(c.textMuted);
            p.drawText(QRect(rect.left(), top + fm.height() + 2, rect.width(), sm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(cell.secondary, Qt::ElideRight, rect.width()));
        }
    }

    RecordList *_view;
};

// ---- the view ----

RecordList::RecordList(RecordModelBase *model, QWidget *parent) : QListView(parent), _model(model)
{
    if (!model->parent())
        model->setParent(this);
    setModel(model);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        updateGeometry();
        _hover = {};
        _pressed = {};
        if (_model->rowCount() > 0 && !currentIndex().isValid())
            setCurrentIndex(_model->index(0));
    });
}

void RecordList::setSelectMode(bool on)
{
    if (_selectMode == on)
        return;
    _selectMode = on;
    viewport()->update();
}

void RecordList::setRowHeight(int height)
{
    _rowHeight = height;
    doItemsLayout();
}

void RecordList::setTrailingWidth(int width)
{
    _trailingWidth = width;
    viewport()->update();
}

int RecordList::trailing(const RowSpec &spec) const
{
    if (_trailingWidth > 0)
        return _trailingWidth;
    return trailingWidth(int(spec.actions.size()), spec.chevron);
}

RowGeometry RecordList::rowGeometry(int row) const
{
    const QRect r = visualRect(_model->index(row));
    const RowSpec spec = _model->rowSpec(row);
    std::vector<int> weights, fixed;
    for (const Cell &cell : spec.cells) {
        weights.push_back(cell.weight);
        fixed.push_back(cell.fixed);
    }
    return layoutRow(r, weights, fixed, _selectMode, trailing(spec), int(spec.actions.size()), spec.chevron);
}

RecordList::Hit RecordList::hitAt(const QPoint &pos) const
{
    Hit hit;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return hit;
    hit.row = index.row();
    const RowGeometry g = rowGeometry(hit.row);
    if (_selectMode) {
        hit.check = g.check.contains(pos);
        return hit;
    }
    for (size_t i = 0; i < g.actions.size(); ++i)
        if (g.actions[i].contains(pos))
            hit.action = int(i);
    return hit;
}

void RecordList::setHover(Hit hit)
{
    if (hit.row == _hover.row && hit.action == _hover.action && hit.check == _hover.check)
        return;
    const int old = _hover.row;
    _hover = hit;
    if (old >= 0)
        viewport()->update(visualRect(_model->index(old)));
    if (hit.row >= 0)
        viewport()->update(visualRect(_model->index(hit.row)));
    viewport()->setCursor(hit.row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RecordList::mouseMoveEvent(QMouseEvent *event)
{
    setHover(hitAt(event->position().toPoint()));
    QListView::mouseMoveEvent(event);
}

void RecordList::leaveEvent(QEvent *event)
{
    setHover({});
    QListView::leaveEvent(event);
}

void RecordList::mousePressEvent(QMouseEvent *event)
{
    _keyboardFocus = false;
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    _pressed = hitAt(event->position().toPoint());
    if (_pressed.row >= 0)
        setCurrentIndex(_model->index(_pressed.row));
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void RecordList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    const Hit pressed = std::exchange(_pressed, {});
    event->accept();
    // A click is a press and a release on the same part of the same row.
    if (hit.row < 0 || hit.row != pressed.row || hit.action != pressed.action)
        return;
    if (hit.action >= 0) {
        const RowSpec spec = _model->rowSpec(hit.row);
        Q_EMIT actionTriggered(hit.row, spec.actions[size_t(hit.action)].id);
    } else if (_selectMode) {
        Q_EMIT rowToggled(hit.row);
    } else {
        Q_EMIT rowActivated(hit.row);
    }
}

void RecordList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is two clicks; the second press starts a new one.
    mousePressEvent(event);
}

void RecordList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current.isValid()) {
            if (_selectMode)
                Q_EMIT rowToggled(current.row());
            else
                Q_EMIT rowActivated(current.row());
        }
        event->accept();
        return;
    case Qt::Key_Space:
        if (current.isValid() && _selectMode)
            Q_EMIT rowToggled(current.row());
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        _keyboardFocus = true;
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
    viewport()->update();
}

void RecordList::focusInEvent(QFocusEvent *event)
{
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (_keyboardFocus && !currentIndex().isValid() && _model->rowCount() > 0)
        setCurrentIndex(_model->index(0));
    QListView::focusInEvent(event);
    viewport()->update();
}

void RecordList::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QListView::focusOutEvent(event);
    viewport()->update();
}

bool RecordList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        if (hit.row >= 0 && hit.action >= 0) {
            const RowSpec spec = _model->rowSpec(hit.row);
            QToolTip::showText(help->globalPos(), spec.actions[size_t(hit.action)].tooltip, viewport(),
                               rowGeometry(hit.row).actions[size_t(hit.action)]);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QListView::viewportEvent(event);
}

QSize RecordList::sizeHint() const
{
    // As tall as all rows, so a short list makes a short card; the layout
    // gives less when the rows do not fit, and the list scrolls.
    return QSize(400, std::min(100000, std::max(1, _model->rowCount()) * _rowHeight));
}

QSize RecordList::minimumSizeHint() const { return QSize(200, std::min(_model->rowCount(), 2) * _rowHeight); }

// ---- header ----

ListHeader::ListHeader(std::vector<Column> columns, QWidget *parent) : QWidget(parent), _columns(std::move(columns))
{
    setMouseTracking(true);
    setFixedHeight(40);
}

void ListHeader::setSelectMode(bool on)
{
    _selectMode = on;
    update();
}

void ListHeader::setTrailingWidth(int width)
{
    _trailing = width;
    update();
}

void ListHeader::setSort(int sortKey, bool ascending)
{
    _sortKey = sortKey;
    _ascending = ascending;
    update();
}

RowGeometry ListHeader::geometry() const
{
    std::vector<int> weights, fixed;
    for (const Column &c : _columns) {
        weights.push_back(c.weight);
        fixed.push_back(c.fixed);
    }
    return layoutRow(rect(), weights, fixed, _selectMode, _trailing, 0, false);
}

QRect ListHeader::captionRect(int column) const
{
    const RowGeometry g = geometry();
    return column >= 0 && size_t(column) < g.cells.size() ? g.cells[size_t(column)] : QRect();
}

QSize ListHeader::sizeHint() const { return QSize(400, 40); }

void ListHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const VisionColors &c = vc();
    const RowGeometry g = geometry();
    const QFont f = appFont(11, 600, 0.6);
    const QFontMetrics fm(f);
    p.setFont(f);
    for (size_t i = 0; i < _columns.size() && i < g.cells.size(); ++i) {
        const Column &col = _columns[i];
        const bool sorted = col.sortKey >= 0 && col.sortKey == _sortKey;
        QRect r = g.cells[i];
        const QString caption = col.caption.toUpper();
        p.setPen(sorted ? c.text : c.textSecondary);
        const int arrow = sorted ? 16 : 0;
        const QString shown = fm.elidedText(caption, Qt::ElideRight, std::max(0, r.width() - arrow));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (sorted) {
            const int x = r.left() + fm.horizontalAdvance(shown) + 2;
            paintIcon(p, QRect(x, r.center().y() - 7, 14, 14),
                      _ascending ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), c.text, 14);
        }
    }
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

void ListHeader::mouseMoveEvent(QMouseEvent *event)
{
    const RowGeometry g = geometry();
    bool over = false;
    for (size_t i = 0; i < _columns.size() && i < g.cells.size(); ++i)
        if (_columns[i].sortKey >= 0 && g.cells[i].contains(event->position().toPoint()))
            over = true;
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ListHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const RowGeometry g = geometry();
    for (size_t i = 0; i < _columns.size() && i < g.cells.size(); ++i)
        if (_columns[i].sortKey >= 0 && g.cells[i].contains(event->position().toPoint()))
            Q_EMIT sortRequested(_columns[i].sortKey);
}

} // namespace ruvo::ui
