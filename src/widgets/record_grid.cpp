/*
 * Shows a model's records as equal-height cards in a vertically scrolling grid and turns pointer
 * and keyboard input on them into signals. contentRect places a row in unscrolled coordinates, and
 * visualRect, indexAt and painting all build on it. cardGeometry then splits one card into its
 * parts for both paintCard and hitAt, so what is drawn and what can be hit stay in step. Input
 * arrives through the hooks made in inputHooks. The chosen set and the busy set live outside the
 * view: it reads them by record id and reports toggles and actions without changing either.
 */
#include "widgets/record_grid.h"

#include "theme/app_theme.h"
#include "widgets/elided_text.h"
#include "widgets/server_text.h"
#include "widgets/tile_grid.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace ruvo::ui {

namespace {

constexpr int kHeaderHeight = 44;
constexpr int kCheckSide = 24;
constexpr int kLineGap = 6;
constexpr int kBottomPad = 8; // room for the last row's shadow
constexpr qreal kHoverAlpha = 0.5;

QFont titleFont() { return appFont(15, 600); }
QFont subtitleFont() { return appFont(12); }
QFont lineFont() { return appFont(12); }
QFont badgeFont() { return appFont(11, 600, 0.3); }

// The floor of 18 leaves room for the 14 px icon in front of each line when the font is small.
int lineHeight() { return std::max(18, QFontMetrics(lineFont()).height()); }

} // namespace

RecordGrid::RecordGrid(RecordModelBase *model, QWidget *parent)
    : ItemInputView(parent), _model(model), _fade(new BackgroundFade(kFadeMs, this))
{
    // The hooks capture just this and look up the model, mode and busy set when called, so
    // installing them once is enough.
    setInputHooks(inputHooks());
    // setModel takes no ownership, so a model without a parent is adopted here and dies with the
    // view; one that has a parent stays with it.
    if (!model->parent())
        model->setParent(this);
    // Comes before the connections below: Qt runs slots in the order they were connected, so the
    // base view has dealt with a model change before the grid's own handlers see it.
    setModel(model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(24);
    connect(_fade, &BackgroundFade::frame, viewport(), qOverload<>(&QWidget::update));
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // The hover holds a row number, which means nothing after a reset. The scroll range is
        // renewed next, then the first card becomes current so the keyboard has a place to start
        // from.
        _input.setHover({});
        updateGeometries();
        if (_model->rowCount() > 0 && !currentIndex().isValid())
            setCurrentIndex(_model->index(0));
        viewport()->update();
        itemsChanged(this);
    });
    // More cards, or a reload applied by id: the cards in view stay where
    // they are.
    auto cardsChanged = [this] {
        // Renewing the range also pulls the scroll offset back when the removal of rows leaves the
        // content shorter than the current position.
        updateGeometries();
        if (_model->rowCount() > 0 && !currentIndex().isValid())
            setCurrentIndex(_model->index(0));
        viewport()->update();
        itemsChanged(this);
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, cardsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, cardsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, cardsChanged);
    // A repaint is enough: a card's place and size depend on its row and the viewport, not on its
    // data.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { viewport()->update(); });
    _spin = new BusySpin(this, [this](int row) { return rowBusy(row); });
}

// Null detaches the view from any busy set. The old set is disconnected first, so its later
// changes no longer reach this view.
void RecordGrid::setBusyRows(BusyRows *busy)
{
    if (_busy)
        disconnect(_busy, nullptr, this, nullptr);
    _busy = busy;
    if (busy)
        connect(busy, &BusyRows::changed, this, [this] {
            _spin->update(_busy);
            // Whether an action can be clicked depends on the busy set, so a hover worked out
            // before the change is dropped.
            _input.setHover({});
        });
    _spin->update(busy);
}

bool RecordGrid::rowBusy(int row) const
{
    // Asks by record id, so a card stays busy when a reload moves it to another row. With no set,
    // or an empty one, the model is not consulted.
    return _busy && !_busy->isEmpty() && _busy->contains(_model->rowId(row));
}

void RecordGrid::setSelectMode(bool on)
{
    if (_selectMode == on)
        return;
    _selectMode = on;
    // A hit in one mode carries a check box, in the other an action button, so the old one does
    // not fit the new layout.
    _input.setHover({});
    viewport()->update();
    // Every card gains or loses its check box and its actions.
    itemsChanged(this);
}

int RecordGrid::rowOfId(const QString &id) const { return _model->rowOf(id); }

ItemFacts RecordGrid::itemFacts(int row) const
{
    // The card's own spoken text is preferred, with the row's as the fallback when it is empty.
    // Outside select mode a card is neither checkable nor checked, even if its id is still in the
    // selection.
    ItemFacts facts;
    facts.name = _model->spokenCard(row);
    if (facts.name.isEmpty())
        facts.name = _model->spokenRow(row);
    facts.checkable = _selectMode;
    facts.checked = _selectMode && _selection && _selection->contains(_model->rowId(row));
    return facts;
}

int RecordGrid::columnsFor(int width) { return tileColumns(width, kMinCardWidth, kMaxColumns); }

// Works in content coordinates, before scrolling, and needs at least one column. With a gap of 10,
// say, a width of 1000 and 3 columns, cards are (1000 - 20) / 3 = 326 wide and start at 0, 336 and
// 672; the last one gets 328.
QRect RecordGrid::contentRect(int row, int columns, int width) const
{
    const int cardWidth = std::max(0, (width - (columns - 1) * kGap) / columns);
    const int r = row / columns;
    const int c = row % columns;
    // The last column takes the rounding rest, so the grid reaches the edge.
    const int x = c * (cardWidth + kGap);
    const int w = c == columns - 1 ? std::max(0, width - x) : cardWidth;
    return QRect(x, r * (kCardHeight + kGap), w, kCardHeight);
}

int RecordGrid::contentHeight() const
{
    const int n = _model->rowCount();
    // Without this, no rows would count as minus one gap plus the bottom pad.
    if (n == 0)
        return 0;
    const int columns = this->columns();
    // Rounds up so a part-filled last row counts: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = (n + columns - 1) / columns;
    return rows * kCardHeight + (rows - 1) * kGap + kBottomPad;
}

// The scroll bar counts in pixels, so its value is the offset between content and viewport
// coordinates.
int RecordGrid::verticalOffset() const { return verticalScrollBar()->value(); }

QRect RecordGrid::visualRect(const QModelIndex &index) const
{
    // The null rectangle is the signal for "no card" that scrollTo and cardGeometry test for.
    if (!index.isValid() || index.row() >= _model->rowCount())
        return {};
    return contentRect(index.row(), columns(), viewport()->width()).translated(0, -verticalOffset());
}

QModelIndex RecordGrid::indexAt(const QPoint &point) const
{
    const int y = point.y() + verticalOffset();
    // Negative y is rejected before the division, which rounds towards zero and would put a point
    // just above the content into the first row.
    if (y < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int r = y / (kCardHeight + kGap);
    // The rest of the division lies past the card's height: the point is in the gap between two
    // rows. Gaps between columns fall through the loop below without a match.
    if (y - r * (kCardHeight + kGap) >= kCardHeight)
        return {};
    const int columns = this->columns();
    for (int c = 0; c < columns; ++c) {
        const int row = r * columns + c;
        if (row >= _model->rowCount())
            return {};
        if (contentRect(row, columns, viewport()->width()).contains(point.x(), y))
            return _model->index(row);
    }
    return {};
}

void RecordGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect r = visualRect(index);
    if (r.isNull())
        return;
    const int h = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    // r is relative to the viewport, so its top is the distance to scroll. EnsureVisible moves
    // nothing while the card is fully in view. Aligning the bottom adds 1 because QRect::bottom is
    // the last pixel inside: at height 500 and a bottom of 559 it scrolls by 68, which puts the
    // bottom at 491 and leaves 8 px for the shadow.
    if (hint == PositionAtTop || (hint == EnsureVisible && r.top() < 0))
        bar->setValue(bar->value() + r.top());
    else if (hint == PositionAtBottom || (hint == EnsureVisible && r.bottom() >= h))
        bar->setValue(bar->value() + r.bottom() - h + 1 + kBottomPad);
    else if (hint == PositionAtCenter)
        bar->setValue(bar->value() + r.center().y() - h / 2);
}

QSize RecordGrid::sizeHint() const { return QSize(4 * kMinCardWidth + 3 * kGap, 2 * kCardHeight + kGap); }

void RecordGrid::updateGeometries()
{
    QScrollBar *bar = verticalScrollBar();
    const int h = viewport()->height();
    bar->setPageStep(h);
    // The maximum is the part of the content that does not fit, so this has to run again whenever
    // the viewport is resized or rows come and go. Content that fits gives an empty range.
    bar->setRange(0, std::max(0, contentHeight() - h));
    QAbstractItemView::updateGeometries();
}

void RecordGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

QModelIndex RecordGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int n = _model->rowCount();
    if (n == 0)
        return {};
    const int columns = this->columns();
    // As many whole rows as fit, but at least one, so paging still moves in a viewport lower than
    // a card. A multiple of the column count keeps the column.
    const int perPage = std::max(1, viewport()->height() / (kCardHeight + kGap)) * columns;
    const int at = currentIndex().isValid() ? currentIndex().row() : 0;
    int to = at;
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
        to = at - 1;
        break;
    case MoveRight:
    case MoveNext:
        to = at + 1;
        break;
    case MoveUp:
        to = at - columns;
        break;
    // With 7 cards in 3 columns, Down from row 4 aims at 7, past the last card, and the check
    // after the switch leaves the cursor at 4.
    case MoveDown:
        to = at + columns;
        break;
    case MoveHome:
        to = 0;
        break;
    case MoveEnd:
        to = n - 1;
        break;
    case MovePageUp:
        to = at - perPage;
        break;
    case MovePageDown:
        to = at + perPage;
        break;
    }
    // Up or down past the ends stays in its column.
    if ((cursorAction == MoveUp || cursorAction == MoveDown) && (to < 0 || to >= n))
        to = at;
    // Left, right and page moves run into the ends here: Page Down from 4 by 9 aims at 13 and
    // lands on row 6 of 7 cards.
    return _model->index(std::clamp(to, 0, n - 1));
}

RecordGrid::CardGeometry RecordGrid::cardGeometry(int row) const
{
    // Tested before the model is asked for a spec, so a row without a card costs no lookup.
    const QRect card = visualRect(_model->index(row));
    return card.isNull() ? CardGeometry{} : cardGeometry(row, _model->cardSpec(row));
}

// Lays out one card in viewport coordinates. The header hangs from the top, the lines stand on the
// bottom, and the actions share the last line. Parts the card lacks keep a null rectangle or an
// empty list, which paintCard and hitAt take as absent.
RecordGrid::CardGeometry RecordGrid::cardGeometry(int row, const CardSpec &look) const
{
    CardGeometry g;
    g.card = visualRect(_model->index(row));
    if (g.card.isNull())
        return g;
    const QRect inner = g.card.adjusted(kInset, kInset, -kInset, -kInset);
    // The title starts 24 + 6 + 12 = 42 px in beside a check box and 44 + 12 = 56 px in beside the
    // icon tile. The + 1 is there because QRect::right is the last pixel inside.
    g.lead = _selectMode ? QRect(inner.left(), inner.top(), kCheckSide, kHeaderHeight)
                         : QRect(inner.left(), inner.top(), kHeaderHeight, kHeaderHeight);
    // In select mode the check box's gap of 6 comes before the 12.
    const int left = g.lead.right() + 1 + (_selectMode ? 6 : 0) + 12;
    int right = inner.right();
    if (!look.badge.isEmpty()) {
        // The badge whole at the right end (a long code included); the
        // title takes what is left.
        const QFontMetrics fm(badgeFont());
        // A badge wider than the space is cut to it. Its left edge then meets the title's, and the
        // title's width is clamped to 0 instead of going negative.
        const int w = std::min(std::max(0, inner.right() - left + 1), badgeWidth(look.badge));
        const int h = fm.height() + 8;
        g.badge = QRect(inner.right() - w + 1, inner.top() + (kHeaderHeight - h) / 2, w, h);
        right = g.badge.left() - 12;
    }
    const QFontMetrics tm(titleFont());
    const QFontMetrics sm(subtitleFont());
    const bool two = !look.subtitle.isEmpty();
    // Title and subtitle are centred in the header as one block. Heights of 20 and 16 make 38 and
    // start 3 px down; a title of 20 alone starts 12 px down.
    const int total = tm.height() + (two ? 2 + sm.height() : 0);
    const int top = inner.top() + (kHeaderHeight - total) / 2;
    g.title = QRect(left, top, std::max(0, right - left + 1), tm.height());
    if (two)
        g.subtitle = QRect(left, top + tm.height() + 2, g.title.width(), sm.height());

    const int lh = lineHeight();
    const int count = int(look.lines.size());
    // Counts up from the bottom edge, so fewer lines leave the space above them: three lines of 18
    // with two gaps of 6 start 66 px above it.
    int y = inner.bottom() + 1 - count * lh - std::max(0, count - 1) * kLineGap;
    for (int i = 0; i < count; ++i) {
        g.lines.push_back(QRect(inner.left(), y, inner.width(), lh));
        y += lh + kLineGap;
    }
    if (!_selectMode && !look.actions.empty()) {
        const int n = int(look.actions.size());
        // Buttons are centred on the last line, or stand on the bottom edge of a card without
        // lines. The row is aligned right, with 2 px between buttons.
        const int cy = g.lines.empty() ? inner.bottom() + 1 - kActionSide : g.lines.back().center().y() - kActionSide / 2;
        int x = inner.right() + 1 - n * kActionSide - (n - 1) * 2;
        for (int i = 0; i < n; ++i) {
            g.actions.push_back(QRect(x, cy, kActionSide, kActionSide));
            x += kActionSide + 2;
        }
    }
    return g;
}

RecordGrid::Hit RecordGrid::hitAt(const QPoint &pos) const
{
    Hit hit;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return hit;
    hit.row = index.row();
    const CardGeometry g = cardGeometry(hit.row);
    // In select mode the layout has no action buttons, so a hit can tell no more than whether it
    // is on the check box.
    if (_selectMode) {
        hit.check = g.lead.contains(pos);
        return hit;
    }
    for (size_t i = 0; i < g.actions.size(); ++i)
        if (g.actions[i].contains(pos))
            hit.action = int(i);
    return hit;
}

QColor RecordGrid::cardTint(int row) const
{
    if (row < 0 || row >= _model->rowCount())
        return QColor(Qt::transparent);
    auto colorOf = [](int look) {
        if (look == 0)
            return QColor(Qt::transparent);
        QColor tint = vc().fill;
        tint.setAlphaF(float(kHoverAlpha));
        return tint;
    };
    // The fade is kept by record id, with look 1 for hovered and 0 for not, so a running fade
    // follows its record when rows move.
    const BackgroundFade::Mix m = _fade->mix(_model->rowId(row), hovered().row == row ? 1 : 0);
    return blendLooks(colorOf(m.from), colorOf(m.to), m.t);
}

void RecordGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const int n = _model->rowCount();
    if (n == 0)
        return;
    const int columns = this->columns();
    const int width = viewport()->width();
    const int offset = verticalOffset();
    const QRect area = event->rect();
    // Shadows reach below their card: start a row early.
    const CardDecoration look = glassCardDecoration(false);
    const QMarginsF reach = look.shadowExtent();
    const int stride = kCardHeight + kGap;
    // Widened upwards by the reach of a shadow below its card: with a stride of 200, an offset of
    // 410 and a reach of 20, 390 / 200 starts at row 1 although row 2 is the first in view.
    const int firstRow = std::max(0, (offset + area.top() - int(reach.bottom())) / stride);
    const int lastRow = (offset + area.bottom() + int(reach.top())) / stride;
    const int first = firstRow * columns;
    const int last = std::min(n - 1, (lastRow + 1) * columns - 1);
    // All shadows go down before any card; drawn card by card, a shadow would darken a neighbour
    // painted earlier.
    for (int row = first; row <= last; ++row)
        look.paintShadow(p, contentRect(row, columns, width).translated(0, -offset));
    for (int row = first; row <= last; ++row) {
        const QRect r = contentRect(row, columns, width).translated(0, -offset);
        // Skips cards that were in the range just for their shadow.
        if (r.intersects(area))
            paintCard(p, row, r);
    }
}

void RecordGrid::paintCard(QPainter &p, int row, const QRect &rect) const
{
    const VisionColors &c = vc();
    const CardSpec look = _model->cardSpec(row);
    glassCardDecoration(false).paintCached(p, rect);
    // Lies over the card's background and under its content, so hovering does not tint the text or
    // icons.
    if (const QColor tint = cardTint(row); tint.alpha() > 0) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 19, 19);
        p.restore();
    }
    // The ring marks the current card while the input reports keyboard focus; a current card alone
    // does not get one.
    if (_input.keyboardFocus() && currentIndex().row() == row) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(brand::accent), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 19, 19);
        p.restore();
    }

    // Reuses the spec fetched above, so the geometry and the content drawn into it come from the
    // same data.
    const CardGeometry g = cardGeometry(row, look);
    if (_selectMode) {
        const bool checked = _selection && _selection->contains(_model->rowId(row));
        paintCheckBox(p, g.lead, checked, hovered().row == row && hovered().check);
    } else {
        // The tile differs from card to card just by its icon, so the icon is the whole key. It is
        // drawn from (0, 0), independent of the card's position; anything else that came to vary
        // its look would have to join the key.
        const QString key = QStringLiteral("gridtile/%1").arg(look.icon);
        paintCachedPicture(p, g.lead.topLeft(), g.lead.size(), key, [&](QPainter &q) {
            q.setRenderHint(QPainter::Antialiasing);
            const QRectF r(QPointF(0, 0), QSizeF(g.lead.size()));
            q.setPen(Qt::NoPen);
            q.setBrush(brandGradient(r));
            q.drawRoundedRect(r, 0.32 * r.width(), 0.32 * r.width());
            paintIcon(q, r, look.icon, Qt::white, int(r.width() / 2));
        });
    }

    const QFont tf = titleFont();
    p.setFont(tf);
    p.setPen(c.textStrong);
    p.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               isolated(elidedLine(look.title, tf, g.title.width())));
    if (!g.subtitle.isNull()) {
        const QFont sf = subtitleFont();
        p.setFont(sf);
        p.setPen(look.subtitleTint.color());
        p.drawText(g.subtitle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   isolated(elidedLine(look.subtitle, sf, g.subtitle.width())));
    }
    if (!g.badge.isNull())
        paintBadge(p, g.badge, look.badge, look.badgeTint ? look.badgeTint->color() : c.textMuted);

    const QFont lf = lineFont();
    p.setFont(lf);
    for (size_t i = 0; i < g.lines.size() && i < look.lines.size(); ++i) {
        QRect line = g.lines[i];
        // The last line shares its height with the buttons, so its text ends 8 px before the first
        // one. The lines above keep the full width.
        if (i + 1 == g.lines.size() && !g.actions.empty())
            line.setRight(g.actions.front().left() - 8);
        const QRect icon(line.left(), line.center().y() - 7, 14, 14);
        paintIcon(p, icon, look.lines[i].icon, c.textMuted, 14);
        const QRect text = line.adjusted(14 + 8, 0, 0, 0);
        p.setPen(c.textSecondary);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   isolated(elidedLine(look.lines[i].text, lf, text.width())));
    }
    const bool busy = rowBusy(row);
    for (size_t i = 0; i < g.actions.size() && i < look.actions.size(); ++i) {
        const RowAction &a = look.actions[i];
        const QRect ar = g.actions[i];
        if (busy) {
            // On a busy card the spinner replaces the icon of the action whose request runs, and
            // the others turn muted. The hover disc further down is skipped for all of them.
            // rowBusy is true only with _busy set, so it can be used directly.
            if (_busy->spins(_model->rowId(row), a.id))
                paintSpinner(p, QRectF(ar.center().x() - 7.5, ar.center().y() - 7.5, 16, 16), 2,
                             a.color.value_or(c.textSecondary), spinnerPhase());
            else
                paintIcon(p, ar, a.icon, c.textMuted, 17);
            continue;
        }
        if (hovered().row == row && hovered().action == int(i)) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(c.fill);
            p.drawEllipse(QRectF(ar).adjusted(1, 1, -1, -1));
            p.restore();
        }
        paintIcon(p, ar, a.icon, a.color.value_or(c.textSecondary), 17);
    }
}











ItemInput::Hooks RecordGrid::inputHooks()
{
    ItemInput::Hooks hooks;
    hooks.hitAt = [this](const QPoint &pos) { return hitAt(pos); };
    // A busy card blocks its buttons but not itself: a click beside them still activates or
    // toggles it.
    hooks.clickable = [this](const Hit &hit) { return hit.action < 0 || !rowBusy(hit.row); };
    hooks.action = [this](int row, int action) {
        // A card whose request runs does nothing until it ends.
        if (rowBusy(row))
            return;
        const CardSpec look = _model->cardSpec(row);
        // The cast turns a negative index into a huge one, so this single test rejects both ends.
        // It matters when the card's actions have changed since the index was taken.
        if (size_t(action) >= look.actions.size())
            return;
        // The card acted on is the current one before anything the action
        // opens: a reader hears that card, never the one current before.
        if (currentIndex().row() != row)
            setCurrentIndex(_model->index(row));
        // Sends the action's id, since its position can differ from card to card. look is a local
        // copy, so the id stays valid even if a receiver changes the model.
        Q_EMIT actionTriggered(row, look.actions[size_t(action)].id);
    };
    hooks.actions = [this](int row) {
        std::vector<ItemAction> out;
        if (_selectMode)
            return out;
        // Actions of a busy card are listed as disabled, not left out, so positions in the list
        // still match the indexes the action hook takes.
        const bool busy = rowBusy(row);
        for (const RowAction &a : _model->cardSpec(row).actions)
            out.push_back({a.id, a.tooltip, !busy});
        return out;
    };
    // In select mode a click anywhere on the card toggles it, not just one on the check box. The
    // view leaves the selection alone and expects the receiver to update it.
    hooks.click = [this](const Hit &, const Hit &hit) {
        if (_selectMode)
            Q_EMIT cardToggled(hit.row);
        else
            Q_EMIT cardActivated(hit.row);
    };
    hooks.enter = [this](int row) {
        if (_selectMode)
            Q_EMIT cardToggled(row);
        else
            Q_EMIT cardActivated(row);
    };
    // Outside select mode Space does nothing, while Enter activates the card.
    hooks.space = [this](int row) {
        if (_selectMode)
            Q_EMIT cardToggled(row);
    };
    // Needs an index that is valid in both the spec and the geometry, as one from hitAt is; select
    // mode has no such index, because the geometry then holds no buttons.
    hooks.tooltip = [this](int row, int action) {
        const CardSpec look = _model->cardSpec(row);
        return std::pair{look.actions[size_t(action)].tooltip, cardGeometry(row).actions[size_t(action)]};
    };
    return hooks;
}

} // namespace ruvo::ui

#include "moc_record_grid.cpp"
