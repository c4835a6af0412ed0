/*
 * Paints and lays out a scrolling list of records by its own pixel arithmetic on top of QListView,
 * together with the column header that stands above it. The model turns a row into a spec;
 * lineHeight, extraHeight and rowTop turn specs and open details into positions, and layoutRow
 * splits one row into check box, cells and actions. Painting, hit testing and the header share
 * layoutRow, so what is drawn is also what is clicked. Ticks, running requests and fades are keyed
 * by record id, not by row number. A change of height needs a new layout, which moves the scroll
 * range, the footer and the open details along.
 */
#include "widgets/record_list.h"

#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/elided_text.h"
#include "widgets/server_text.h"
#include "widgets/vision_widgets.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace ruvo::ui {

// The phase runs from 0 to 1. The arc is 30 degrees long at phase 0, 270 at 0.5 and 30 again at 1,
// and it is drawn inside rect with the pen's full width.
void paintSpinner(QPainter &p, const QRectF &rect, qreal lineWidth, const QColor &color, qreal phase)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Half the pen lies outside the arc's path, so a width of 2 gives an inset of 1.5 and the
    // stroke is not cut at the edge of rect.
    const qreal inset = lineWidth / 2 + 0.5;
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);
    // As ui::Spinner: the arc grows and shrinks while the whole turns.
    const qreal sweep = 30 + 240 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
    // Two whole turns per phase: phase 1 looks just like phase 0, so the loop restarts without a
    // jump.
    const qreal start = -phase * 720;
    // drawArc counts in sixteenths of a degree, and a negative span runs clockwise.
    p.drawArc(r, int(start * 16), int(-sweep * 16));
    p.restore();
}

// One clock serves all callers, so spinners turn in step and a repaint does not restart them. At
// 2100 ms the rest is 700 of 1400, a phase of 0.5.
qreal spinnerPhase()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    constexpr qint64 kTurnMs = 1400;
    return qreal(clock.elapsed() % kTurnMs) / kTurnMs;
}

// The view is the parent, so the timer ends with it. The callback is asked anew on each tick and
// tells whether a row is busy at that moment.
BusySpin::BusySpin(QAbstractItemView *view, std::function<bool(int)> busy)
    : QObject(view), _view(view), _busy(std::move(busy))
{
    _timer.setInterval(33);
    connect(&_timer, &QTimer::timeout, this, &BusySpin::tick);
}

// The timer runs only while some row is busy. The whole viewport is repainted in both cases: after
// a stop no further tick would wipe the last spinner.
void BusySpin::update(const BusyRows *busy)
{
    if (busy && !busy->isEmpty())
        _timer.start();
    else
        _timer.stop();
    _view->viewport()->update();
}

void BusySpin::tick()
{
    // Only the busy items in view are repainted.
    QAbstractItemModel *model = _view->model();
    // The walk starts at the item under the top left corner. With no item there it starts at row
    // 0, and the intersects test skips what lies above the view.
    const QRect area = _view->viewport()->rect();
    const int n = model->rowCount();
    QModelIndex first = _view->indexAt(area.topLeft());
    int row = first.isValid() ? first.row() : 0;
    for (; row < n; ++row) {
        const QRect r = _view->visualRect(model->index(row, 0));
        // Ending here relies on item tops that never decrease as the row number grows.
        if (r.top() > area.bottom())
            break;
        if (r.intersects(area) && _busy(row))
            _view->viewport()->update(r);
    }
}

// ---- model ----

void RecordModelBase::refreshAll()
{
    // An empty model has no first or last index to name, so nothing is emitted.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

// The fallback is an empty spec, for a model that has no cards to describe.
CardSpec RecordModelBase::describeCard(int) const { return {}; }

// A linear scan that asks rowId for each row until one matches. The first match wins if an id
// occurs twice, and -1 means the id is not in the list.
int RecordModelBase::rowOf(const QString &id) const
{
    const int n = rowCount();
    for (int row = 0; row < n; ++row)
        if (rowId(row) == id)
            return row;
    return -1;
}

// Reads cell by cell, in the order text, trailing, secondary, third, and skips empty pieces so no
// stray commas are spoken. A cell "Hall" with trailing "2", followed by a cell "Online", gives
// "Hall, 2, Online".
QString RecordModelBase::spokenRow(int row) const
{
    QStringList parts;
    for (const Cell &c : rowSpec(row).cells)
        for (const QString *text : {&c.text, &c.trailing, &c.secondary, &c.third})
            if (!text->isEmpty())
                parts << *text;
    return parts.join(QStringLiteral(", "));
}

// The card's counterpart of spokenRow: title, subtitle and badge first, then the lines, with empty
// pieces left out.
QString RecordModelBase::spokenCard(int row) const
{
    const CardSpec card = cardSpec(row);
    QStringList parts;
    for (const QString *text : {&card.title, &card.subtitle, &card.badge})
        if (!text->isEmpty())
            parts << *text;
    for (const CardLine &l : card.lines)
        if (!l.text.isEmpty())
            parts << l.text;
    return parts.join(QStringLiteral(", "));
}

// Answers three roles: the first cell's text for display, the whole row for a screen reader, and
// the names of its actions as the description. Other roles get an empty variant.
QVariant RecordModelBase::data(const QModelIndex &index, int role) const
{
    // An index kept from before the list shrank may lie past the end; it gets an empty answer and
    // no spec is asked for.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole) {
        const RowSpec look = rowSpec(index.row());
        return look.cells.empty() ? QString() : look.cells.front().text;
    }
    if (role == Qt::AccessibleTextRole) {
        // Everything the row (or, for a grid, the card) shows, in reading order.
        const QString row = spokenRow(index.row());
        return row.isEmpty() ? spokenCard(index.row()) : row;
    }
    if (role == Qt::AccessibleDescriptionRole) {
        // The row's actions come first, the card's only if the row has none. Tooltips "Edit" and
        // "Delete" read "Actions: Edit, Delete (menu key)".
        std::vector<RowAction> actions = rowSpec(index.row()).actions;
        if (actions.empty())
            actions = cardSpec(index.row()).actions;
        if (actions.empty())
            return {};
        QStringList names;
        for (const RowAction &a : actions)
            names << a.tooltip;
        return QStringLiteral("Actions: ") + names.join(QStringLiteral(", "))
               + QStringLiteral(" (menu key)");
    }
    return {};
}

// ---- geometry ----

namespace {

// Both the measuring in actionWidth and the drawing in paintLabelAction take this font, so a label
// fits the button made for it.
QFont labelActionFont() { return appFont(13, 500); }
// Icon actions sit 2 apart, a text button 8 from its neighbours.
constexpr int kIconGap = 2;
constexpr int kLabelGap = 8;

// The order is kept, so index i means the same action in layout, hit testing and painting.
std::vector<int> widthsOf(const std::vector<RowAction> &actions, int side)
{
    std::vector<int> out;
    for (const RowAction &a : actions)
        out.push_back(actionWidth(a, side));
    return out;
}

// The total width of the actions with their gaps. A width other than side marks a text button.
// With side 32, widths 32, 32 and 90 give 32 + 2 + 32 + 8 + 90 = 164. The gap rule must stay the
// same as in layoutRow, or the actions no longer fill the room reserved for them.
int spanOf(const std::vector<int> &widths, int side)
{
    int w = 0;
    for (size_t i = 0; i < widths.size(); ++i)
        w += widths[i] + (i == 0 ? 0 : (widths[i] != side || widths[i - 1] != side ? kLabelGap : kIconGap));
    return w;
}

} // namespace

// An icon action is a square of side. A labelled one adds 28 to its text, 14 on each side as the
// label is centred, and never gets narrower than side.
int actionWidth(const RowAction &action, int side)
{
    if (action.label.isEmpty())
        return side;
    return std::max(side, lineAdvance(action.label, labelActionFont()) + 28);
}

// The height of a cell's stacked lines: the main line, then 2 plus the line height for each of
// secondary and third that is set. The trailing text adds nothing, as it shares the main line. The
// main line counts even when its text is empty but a lower one is not, because paintCell steps
// over it as well.
int cellLinesHeight(const Cell &cell)
{
    if (cell.kind != Cell::Kind::text || (cell.text.isEmpty() && cell.secondary.isEmpty() && cell.third.isEmpty()))
        return 0;
    const QFontMetrics fm(cell.font.value_or(appFont(14, 500)));
    const QFontMetrics sm(cell.secondaryFont.value_or(appFont(12)));
    const QFontMetrics tm(appFont(12));
    return fm.height() + (cell.secondary.isEmpty() ? 0 : 2 + sm.height()) + (cell.third.isEmpty() ? 0 : 2 + tm.height());
}

// For icon actions given by number: three actions take three sides and two gaps. The max keeps
// zero actions from yielding a negative gap.
int trailingWidth(int actions, bool chevron)
{
    int w = actions * kActionSide + std::max(0, actions - 1) * kIconGap;
    if (chevron)
        w += (w ? 4 : 0) + kChevronSide;
    return w;
}

// For actions at hand, text buttons included. The 4 before the chevron is added only if an action
// stands there to be set apart from.
int trailingWidth(const std::vector<RowAction> &actions, bool chevron, int side)
{
    int w = spanOf(widthsOf(actions, side), side);
    if (chevron)
        w += (w ? 4 : 0) + kChevronSide;
    return w;
}

// Cuts a row from both ends: the check slot from the left, the tail of actions and chevron from
// the right, then the cells share what is left. The caller measures trailing and must pass a fixed
// entry for each weight. A fixed width above 0 wins over the weight. Cells and actions come back
// in the order they were given.
RowGeometry layoutRow(const QRect &rect, const std::vector<int> &weights, const std::vector<int> &fixed,
                      bool selectMode, int trailing, const std::vector<int> &actionWidths, bool chevron,
                      bool checkColumn, int actionSide, int padX)
{
    RowGeometry g;
    QRect inner = rect.adjusted(padX, 0, -padX, 0);
    if (selectMode || checkColumn) {
        // The slot has the full height of the row, so the place to click is larger than the box
        // that is painted in it.
        g.check = QRect(inner.left(), inner.top(), kCheckSlot, inner.height());
        inner.setLeft(inner.left() + kCheckSlot);
    }
    if (trailing > 0) {
        // QRect's right() is the last pixel inside, hence the + 1: with a right edge of 299 and a
        // tail of 100 the tail starts at 200 and covers 200 to 299.
        const QRect tail(inner.right() - trailing + 1, inner.top(), trailing, inner.height());
        inner.setRight(tail.left() - 8);
        int x = tail.left();
        const int cy = tail.center().y() - actionSide / 2;
        // In select mode the tail stays reserved although nothing is put in it, so the columns do
        // not shift when the mode changes.
        if (!selectMode) {
            for (size_t i = 0; i < actionWidths.size(); ++i) {
                // The same gap rule as in spanOf, which measured the room these actions are placed
                // in.
                if (i > 0)
                    x += actionWidths[i] != actionSide || actionWidths[i - 1] != actionSide ? kLabelGap : kIconGap;
                g.actions.push_back(QRect(x, cy, actionWidths[i], actionSide));
                x += actionWidths[i];
            }
            if (chevron) {
                // The chevron is tied to the tail's right end and not to the last action, so it
                // stays in one column when a fixed tail is wider than the actions need.
                const int cx = tail.right() - kChevronSide + 1;
                g.chevron = QRect(cx, tail.center().y() - kChevronSide / 2, kChevronSide, kChevronSide);
            }
        }
    }
    const int fixedSum = std::accumulate(fixed.begin(), fixed.end(), 0);
    int weightSum = 0;
    // Fixed columns take no part in the sharing, and a negative weight counts as 0.
    for (size_t i = 0; i < weights.size(); ++i)
        if (fixed[i] <= 0)
            weightSum += std::max(0, weights[i]);
    const int gap = 12;
    const int gaps = weights.empty() ? 0 : int(weights.size() - 1) * gap;
    // In a row too narrow for its fixed columns the rest is 0: weighted cells get no width and
    // paintCell skips them.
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
            // Widths are differences of running totals, so rounding never adds up. With 100 free
            // and weights 1, 1, 1 the ends are 33, 66 and 100, which gives 33, 33 and 34. A weight
            // sum of 0 must not reach the division.
            const int end = weightSum ? free * given / weightSum : 0;
            const int start = weightSum ? free * (given - std::max(0, weights[i])) / weightSum : 0;
            w = end - start;
        }
        g.cells.push_back(QRect(x, inner.top(), w, inner.height()));
        x += w + gap;
    }
    return g;
}

int badgeWidth(const QString &label) { return StatusBadge::sizeFor(label).width(); }

// Centres the pill on the height of rect and cuts it to rect's width. The result is the width
// drawn, which is below badgeWidth when the room is narrow.
int paintBadge(QPainter &p, const QRect &rect, const QString &label, const QColor &color)
{
    const QSize want = StatusBadge::sizeFor(label);
    const int w = std::min(rect.width(), want.width());
    StatusBadge::paintPill(p, QRectF(rect.left(), rect.center().y() - want.height() / 2.0 + 0.5, w, want.height()),
                           label, color);
    return w;
}

void paintCheckBox(QPainter &p, const QRect &slot, bool checked, bool hovered)
{
    const VisionColors &c = vc();
    // ListHeader::shapeFocusRing repeats this place: its box of 19 at left + 1 and centre - 9
    // encloses this one of 17 at left + 1.5 and centre - 8.5. Move the two together.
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

// ---- background fades ----

BackgroundFade::BackgroundFade(int durationMs, QObject *parent) : QObject(parent), _duration(durationMs)
{
    // Entries store their start as a time on this clock, so it has to run before the first mix.
    _clock.start();
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, &BackgroundFade::tick);
}

// A linear share of the fade done so far, held between 0 and 1. A duration of 0 or less counts as
// finished, which also keeps it out of the division.
qreal BackgroundFade::progress(const Entry &e) const
{
    if (_duration <= 0)
        return 1;
    return std::clamp(qreal(_clock.elapsed() - e.start) / _duration, qreal(0), qreal(1));
}

// Called while painting with the look a key should have now; compares it with the look stored and
// starts or turns a fade if they differ. Look 0 stands for no background. A key not yet known that
// asks for 0 gets no entry, so rows that were never tinted cost nothing here.
BackgroundFade::Mix BackgroundFade::mix(const QString &key, int look)
{
    auto it = _entries.find(key);
    if (it == _entries.end()) {
        if (look == 0)
            return {0, 0, 1};
        // A key seen for the first time fades in from nothing.
        it = _entries.insert(key, {0, look, _clock.elapsed()});
    } else if (it->to != look) {
        // Part way through a fade the nearer end is the one shown.
        const int shown = progress(*it) >= 0.5 ? it->to : it->from;
        *it = {shown, look, _clock.elapsed()};
    }
    const qreal t = progress(*it);
    // The timer is started from painting and stops itself in tick, so it does not run while
    // nothing moves.
    if (t < 1 && !_timer.isActive())
        _timer.start();
    return {it->from, it->to, t};
}

bool BackgroundFade::running() const
{
    for (const Entry &e : _entries)
        if (progress(e) < 1)
            return true;
    return false;
}

// The frame is announced before the check for running fades. The other way round the last step
// would not be painted and a row would keep a half mixed colour.
void BackgroundFade::tick()
{
    Q_EMIT frame();
    if (running())
        return;
    _timer.stop();
    // Finished entries that ended at 0 are dropped, which looks the same, since mix answers an
    // unknown key at look 0 with no background. Entries at another look stay, or their rows would
    // fade in again on the next paint.
    for (auto it = _entries.begin(); it != _entries.end();)
        it = it->to == 0 ? _entries.erase(it) : std::next(it);
}

// Mixes channel by channel, but an end that is fully transparent borrows the other end's colour so
// that only its alpha moves. Halfway from transparent to opaque white this gives white at alpha
// 128; mixing with transparent's own black would pass through grey.
QColor blendLooks(const QColor &from, const QColor &to, qreal t)
{
    if (t >= 1)
        return to;
    if (t <= 0)
        return from;
    QColor a = from.alpha() == 0 ? to : from;
    QColor b = to.alpha() == 0 ? from : to;
    if (from.alpha() == 0)
        a.setAlpha(0);
    if (to.alpha() == 0)
        b.setAlpha(0);
    auto mixed = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mixed(a.red(), b.red()), mixed(a.green(), b.green()), mixed(a.blue(), b.blue()),
                  mixed(a.alpha(), b.alpha()));
}


// ---- the delegate ----

class RowDelegate : public QStyledItemDelegate {
public:
    // The view is both the parent and the source of all state: hover, geometry, ticks and busy
    // rows are read from it during each paint and none is kept here.
    explicit RowDelegate(RecordList *view) : QStyledItemDelegate(view), _view(view) {}

    // The same height as visualRect gives the row. The width is nominal, as visualRect spans the
    // viewport.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(200, _view->lineHeight(index.row()) + (_view->_detail ? _view->extraHeight(index.row()) : 0));
    }

    // Paints from back to front: tile or background and divider, focus ring, check box, leading
    // icon, cells, then actions and chevron. The rectangle of an open row includes its detail, so
    // the background runs on behind the detail.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const VisionColors &c = vc();
        const int row = index.row();
        const RowSpec look = _view->recordModel()->rowSpec(row);
        const RecordList::Hit hover = _view->hovered();
        const bool hovered = hover.row == row;
        const bool tiles = _view->_tileGap > 0;
        const QRect r = tiles ? _view->tileRect(option.rect) : option.rect;
        if (tiles) {
            // The tile: the fill colour, a touch of the accent under the pointer.
            QColor back = c.fill;
            if (hovered) {
                const QColor a = QColor::fromRgba(brand::accent);
                // Each channel goes 8 percent of the way to the accent: a fill of 0.90 and an
                // accent of 0.40 give 0.86.
                const double t = 0.08;
                back = QColor::fromRgbF(back.redF() + (a.redF() - back.redF()) * t,
                                        back.greenF() + (a.greenF() - back.greenF()) * t,
                                        back.blueF() + (a.blueF() - back.blueF()) * t);
            }
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(back);
            p->drawRoundedRect(QRectF(r), 12, 12);
            p->restore();
        } else {
            // Asking for the background is also what moves the row's fade on, so it has to happen
            // on each paint.
            if (const QColor bg = _view->rowBackground(row); bg.alpha() > 0)
                p->fillRect(r, bg);
            // The divider takes the bottom line of pixels of the row, below the detail if the row
            // is open. The last row has none.
            if (_view->_dividers && row < _view->model()->rowCount() - 1)
                p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c.divider);
        }
        // The ring shows just for keyboard use. Drawn 3 inside with a pen of 2, it stays within
        // the row and is not cut by its neighbours' repaint.
        if (_view->_input.keyboardFocus() && _view->currentIndex().row() == row) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(QColor::fromRgba(brand::accent), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(r).adjusted(3, 3, -3, -3), 8, 8);
            p->restore();
        }

        // Passing the spec already at hand saves describing the row twice and makes sure the
        // rectangles belong to the contents painted in them.
        const RowGeometry g = _view->rowGeometry(row, look);
        if (_view->selectMode() || _view->checkColumn()) {
            // Ticks are looked up by record id, so they follow a record that changes its row.
            // Without a selection set the box is shown empty.
            const bool checked = _view->_selection && _view->_selection->contains(_view->recordModel()->rowId(row));
            paintCheckBox(*p, g.check, checked, hovered && hover.check);
        }
        if (g.lead.isValid())
            paintIcon(*p, g.lead, look.lead, c.textSecondary, kLeadIcon);
        for (size_t i = 0; i < look.cells.size() && i < g.cells.size(); ++i)
            paintCell(*p, look.cells[i], g.cells[i]);
        if (!_view->selectMode()) {
            const QString id = _view->_busy ? _view->recordModel()->rowId(row) : QString();
            const bool busy = _view->_busy && _view->_busy->contains(id);
            // When this spinner is shown, rowGeometry has returned no action rectangles, so the
            // loop below paints nothing over it.
            if (g.spinner.isValid())
                paintSpinner(*p, QRectF(g.spinner), 2, QColor::fromRgba(brand::accent), spinnerPhase());
            for (size_t i = 0; i < look.actions.size() && i < g.actions.size(); ++i) {
                const RowAction &a = look.actions[i];
                const QRect ar = g.actions[i];
                const QColor color = a.color.value_or(c.textSecondary);
                // Only the action that is running spins. The row's other actions are muted, since
                // a busy row accepts none of them.
                const bool spins = busy && _view->_busy->spins(id, a.id);
                if (!a.label.isEmpty()) {
                    const bool live = !busy && a.enabled;
                    // A spinning button keeps its own colour for the spinner; one that is disabled
                    // or waiting for another action turns muted.
                    paintLabelAction(*p, ar, a.label, live || spins ? color : c.textMuted,
                                     live && hovered && hover.action == int(i), spins, a.filled);
                    continue;
                }
                if (busy || !a.enabled) {
                    // A running request: a spinner, or the icon muted, and no hover.
                    if (spins)
                        paintSpinner(*p, QRectF(ar.center().x() - 7.5, ar.center().y() - 7.5, 16, 16), 2, color,
                                     spinnerPhase());
                    else
                        paintIcon(*p, ar, a.icon, c.textMuted, 17);
                    continue;
                }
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
            if (look.chevron && !g.chevron.isNull()) {
                // An expandable row shows with its chevron whether it is open; in other lists it
                // just points onward.
                if (_view->expandable())
                    paintIcon(*p, g.chevron,
                              _view->isOpen(row) ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                              c.textSecondary, 20);
                else
                    paintIcon(*p, g.chevron, QStringLiteral("chevron_right"), c.textMuted, 20);
            }
        }
    }

private:
    // An outlined text button; its spinner in place of the label while it runs.
    static void paintLabelAction(QPainter &p, const QRect &rect, const QString &label, const QColor &color,
                                 bool hovered, bool spinning, bool filled)
    {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the outline of width 1 on whole pixels, so it is drawn sharp
        // and inside rect.
        const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (filled) {
            // The colour itself, a touch lighter under the pointer.
            p.setPen(Qt::NoPen);
            p.setBrush(hovered ? color.lighter(112) : color);
        } else {
            p.setBrush(hovered ? QBrush(withAlphaF(color, 0.10)) : QBrush(Qt::NoBrush));
            p.setPen(QPen(withAlphaF(color, 0.40), 1));
        }
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.restore();
        // On a filled button the colour is the background, so the label and the spinner are drawn
        // in white.
        const QColor ink = filled ? QColor(Qt::white) : color;
        if (spinning) {
            paintSpinner(p, QRectF(rect.center().x() - 7.5, rect.center().y() - 7.5, 16, 16), 2, ink, spinnerPhase());
            return;
        }
        p.setFont(labelActionFont());
        p.setPen(ink);
        p.drawText(rect, Qt::AlignCenter, label);
    }

    // The rectangle is passed by value because it is used up from the left: swatches, icon and dot
    // each take their room and move its left edge, and the text lines share what remains.
    static void paintCell(QPainter &p, const Cell &cell, QRect rect)
    {
        if (cell.kind == Cell::Kind::empty || rect.width() <= 0)
            return;
        if (cell.kind == Cell::Kind::badge) {
            paintBadge(p, rect, cell.text, cell.badgeColor.value_or(vc().textMuted));
            return;
        }
        const VisionColors &c = vc();
        if (!cell.swatches.empty()) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            int x = rect.left();
            const qreal top = rect.center().y() - Cell::kSwatchSide / 2.0 + 0.5;
            for (const std::optional<QColor> &colour : cell.swatches) {
                // An absent colour is not drawn but still takes its place, so the swatches of
                // different rows stay in line.
                if (colour) {
                    p.setPen(QPen(c.border, 1));
                    p.setBrush(*colour);
                    p.drawRoundedRect(QRectF(x + 0.5, top, Cell::kSwatchSide - 1, Cell::kSwatchSide - 1), 5, 5);
                }
                x += Cell::kSwatchSide + Cell::kSwatchGap;
            }
            p.restore();
            rect.setLeft(x);
        }
        if (!cell.icon.isEmpty() && cell.tile > 0) {
            const QRectF tile(rect.left(), rect.center().y() - cell.tile / 2, cell.tile, cell.tile);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(c.fill);
            p.drawRoundedRect(tile, 0.32 * cell.tile, 0.32 * cell.tile);
            p.restore();
            paintIcon(p, tile, cell.icon, cell.iconTint.color(), cell.iconSize);
            rect.setLeft(int(tile.right()) + (cell.text.isEmpty() ? 0 : 12));
        } else if (!cell.icon.isEmpty()) {
            const QRect ir(rect.left(), rect.center().y() - cell.iconSize / 2, cell.iconSize, cell.iconSize);
            paintIcon(p, ir, cell.icon, cell.iconTint.color(), cell.iconSize);
            // The right() of a QRect is its last pixel, hence the + 1. The tile above is a QRectF,
            // whose right() already lies behind it.
            rect.setLeft(ir.right() + 1 + (cell.text.isEmpty() ? 0 : 10));
        }
        if (cell.dot) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(*cell.dot);
            p.drawEllipse(QRectF(rect.left(), rect.top() + (rect.height() - 8) / 2.0, 8, 8));
            p.restore();
            // 8 for the dot and 8 of space.
            rect.setLeft(rect.left() + 16);
        }
        if (cell.text.isEmpty() && cell.secondary.isEmpty() && cell.third.isEmpty())
            return;
        const QFont main = cell.font.value_or(appFont(14, 500));
        const QFontMetrics fm(main);
        const QFont second = cell.secondaryFont.value_or(appFont(12));
        const QFontMetrics sm(second);
        const QFont small = appFont(12);
        const QFontMetrics tm(small);
        const bool two = !cell.secondary.isEmpty();
        const bool three = !cell.third.isEmpty();
        const int total = cellLinesHeight(cell);
        // Centres the block of lines. In a cell from 0 to 59 the centre rounds down to 29; with 36
        // of lines the top is 29 - 18 + 1 = 12, which leaves 12 above and 12 below.
        int top = rect.center().y() - total / 2 + 1;
        const Qt::Alignment across = cell.align & Qt::AlignHorizontal_Mask;
        p.setFont(main);
        p.setPen(cell.tint.color());
        // Wraps only a text that is too wide and has no secondary line. The wrapped lines then
        // have the cell to themselves, centred by their real number and not by the maximum.
        if (!two && cell.maxLines > 1 && lineAdvance(cell.text, main) > rect.width()) {
            const QStringList lines = wrappedLines(cell.text, main, rect.width(), cell.maxLines);
            int y = rect.center().y() - int(lines.size()) * fm.height() / 2 + 1;
            for (const QString &line : lines) {
                p.drawText(QRect(rect.left(), y, rect.width(), fm.height()), across | Qt::AlignVCenter, isolated(line));
                y += fm.height();
            }
            return;
        }
        // Server text, each piece drawn as one isolated run (server_text.h).
        if (!cell.trailing.isEmpty()) {
            // The trailing piece follows the end of the text and not the edge of the cell, and
            // takes at most half of it. In a cell of 200 with a trailing piece of 50 the text may
            // use 200 - 50 - 8 = 142; a text of 60 puts the piece at 68.
            const QFont tf = cell.trailingFont.value_or(appFont(12));
            const int gap = 8;
            // A pixel of slack: elidedText cuts a text exactly as wide as its room.
            const int tw = std::min(cell.trailingBadge ? badgeWidth(cell.trailing)
                                                       : lineAdvance(cell.trailing, tf) + 2,
                                    rect.width() / 2);
            const int room = std::max(0, rect.width() - tw - gap);
            const QString shownMain = elidedLine(cell.text, main, room);
            const int mw = std::min(lineAdvance(shownMain, main), room);
            p.drawText(QRect(rect.left(), top, room, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       isolated(shownMain));
            if (cell.trailingBadge) {
                paintBadge(p, QRect(rect.left() + mw + gap, top, tw, fm.height()), cell.trailing,
                           *cell.trailingBadge);
            } else {
                p.setFont(tf);
                p.setPen(c.textMuted);
                p.drawText(QRect(rect.left() + mw + gap, top, tw, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                           isolated(elidedLine(cell.trailing, tf, tw)));
            }
            p.setFont(main);
        } else {
            p.drawText(QRect(rect.left(), top, rect.width(), fm.height()), across | Qt::AlignVCenter,
                       isolated(elidedLine(cell.text, main, rect.width())));
        }
        // Steps over the main line even if it was empty, as cellLinesHeight counted it.
        top += fm.height() + 2;
        if (two) {
            p.setFont(second);
            p.setPen(c.textMuted);
            p.drawText(QRect(rect.left(), top, rect.width(), sm.height()), across | Qt::AlignVCenter,
                       isolated(elidedLine(cell.secondary, second, rect.width())));
            top += sm.height() + 2;
        }
        if (three) {
            p.setFont(small);
            p.setPen(c.textMuted);
            p.drawText(QRect(rect.left(), top, rect.width(), tm.height()), across | Qt::AlignVCenter,
                       isolated(elidedLine(cell.third, small, rect.width())));
        }
    }

    RecordList *_view;
};

// ---- picks ----

namespace {

// Picks rows by an explicit list: at turns a shown row into the index stored there, rowOf turns an
// index back by a linear search and gives -1 if it was not picked. at needs a row below size.
class ExplicitPick : public RowPick {
public:
    explicit ExplicitPick(QList<qsizetype> rows) : _rows(std::move(rows)) {}
    qsizetype size() const override { return _rows.size(); }
    qsizetype at(qsizetype row) const override { return _rows.at(row); }
    qsizetype rowOf(qsizetype index) const override { return _rows.indexOf(index); }

private:
    QList<qsizetype> _rows;
};

} // namespace

std::shared_ptr<const RowPick> explicitPick(QList<qsizetype> rows)
{
    return std::make_shared<ExplicitPick>(std::move(rows));
}

// ---- the view ----

RecordList::RecordList(RecordModelBase *model, QWidget *parent)
    : ItemInputView(parent), _model(model)
{
    // The hooks capture this and read the list's state when they are called, so later changes of
    // mode need no new hooks.
    setInputHooks(inputHooks());
    // The list adopts a model without an owner. One that already has a parent is left with it, so
    // a grid and a list can share one model.
    if (!model->parent())
        model->setParent(this);
    setModel(model);
    setItemDelegate(new RowDelegate(this));
    // Holds as long as rows have one height; setExpandable and setGrowingRows take it back.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    // Qt's own selection stays out of use: the ticks live in _selection, by record id.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(24);
    // The size hint is the greatest height the list takes, so a short list does not stretch over
    // free space.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // A reset invalidates the persistent indexes of the open rows, so their details have to go
        // before anything measures or places rows.
        closeAll();
        updateGeometry();
        // The row number under the pointer may now belong to another record.
        _input.setHover({});
        if (_model->rowCount() > 0 && !currentIndex().isValid())
            setCurrentIndex(_model->index(0));
        placeFooter();
        itemsChanged(this);
    });
    // A further page, or a reload applied by id: the rows in view stay
    // where they are.
    auto rowsChanged = [this] {
        // Unlike a reset this keeps the open details and the current row. placeFooter drops the
        // details whose rows were removed, and the first row becomes current only if there is
        // none.
        updateGeometry();
        if (_model->rowCount() > 0 && !currentIndex().isValid())
            setCurrentIndex(_model->index(0));
        placeFooter();
        itemsChanged(this);
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, rowsChanged);
    // The callback reads _busy when it is asked, so another set of busy rows needs no new spinner.
    _spin = new BusySpin(this, [this](int row) { return _busy && _busy->contains(_model->rowId(row)); });
}

void RecordList::setBusyRows(BusyRows *busy)
{
    // The list drops its connection to the set it leaves, or changes there would go on clearing
    // this list's hover.
    if (_busy)
        disconnect(_busy, nullptr, this, nullptr);
    _busy = busy;
    if (busy)
        connect(busy, &BusyRows::changed, this, [this] {
            _spin->update(_busy);
            // The pointer over an action that stopped (or started) running.
            _input.setHover({});
            // A row whose spinner stands for its actions has none meanwhile.
            itemsChanged(this);
        });
    // The set may already hold running rows, and changed fires only on the next change.
    _spin->update(busy);
}

// The action number plays no part: one running request blocks all actions of its row. Testing for
// an empty set first saves asking for the row's id.
bool RecordList::actionBusy(int row, int) const
{
    return _busy && !_busy->isEmpty() && _busy->contains(_model->rowId(row));
}

// True when one spinner stands in for all of the row's actions. Such a row is also not hovered,
// clicked or activated until the request ends. In select mode actions are hidden, so there is
// nothing to stand in for.
bool RecordList::spinnerShown(int row, const RowSpec &look) const
{
    return look.spinnerForActions && !look.actions.empty() && !_selectMode && _busy
           && _busy->contains(_model->rowId(row));
}

bool RecordList::actionEnabled(int row, int action) const
{
    const RowSpec look = _model->rowSpec(row);
    // A negative action turns into a huge number in the cast and fails the bound, so no separate
    // test is needed.
    return size_t(action) < look.actions.size() && look.actions[size_t(action)].enabled;
}

// The list takes ownership: the old footer is deleted and the new one becomes a child of the
// viewport, where it is clipped and scrolled with the rows. Null just removes the footer. Setting
// the same one again must return early, or it would be deleted and then used.
void RecordList::setFooter(QWidget *footer)
{
    if (_footer == footer)
        return;
    delete _footer;
    _footer = footer;
    if (footer) {
        footer->setParent(viewport());
        footer->installEventFilter(this);
        // A key press that reaches a control of the footer brings it into
        // view; assistive technology finds it after the last row.
        for (QWidget *w : footer->findChildren<QWidget *>())
            if (w->focusPolicy() & Qt::TabFocus) {
                w->installEventFilter(this);
                markItemsFooter(w, this);
            }
        footer->show();
    }
    // The first call brings the scroll range up to date, the second asks the surrounding layout
    // for a new height, as the size hint includes the footer.
    updateGeometries();
    updateGeometry();
}

int RecordList::footerHeight() const
{
    // isHidden and not isVisible, so the footer counts while the list itself is not on screen yet.
    // A size hint without a valid height is -1 and is raised to 0.
    return _footer && !_footer->isHidden() ? std::max(0, _footer->sizeHint().height()) : 0;
}

// Also the place from which open details are moved, so it has work to do without a footer. It must
// run after each change of scroll offset, width or row heights.
void RecordList::placeFooter()
{
    placeDetails();
    if (!_footer)
        return;
    const int top = rowsHeight() - verticalOffset();
    _footer->setGeometry(0, top, viewport()->width(), footerHeight());
}

// Details made by the previous function are closed first. An empty function turns expanding off.
// detailPad is the room left below a detail and is part of the row's height.
void RecordList::setExpandable(std::function<QWidget *(int row)> detail, int detailPad)
{
    closeAll();
    _detail = std::move(detail);
    _detailPad = std::max(0, detailPad);
    // Open rows are taller than closed ones.
    setUniformItemSizes(!_detail && _growPad < 0);
    doItemsLayout();
}

bool RecordList::isOpen(int row) const { return detailOf(row) != nullptr; }

QWidget *RecordList::detailOf(int row) const
{
    for (const OpenRow &open : _open)
        if (open.index.isValid() && open.index.row() == row)
            return open.detail;
    return nullptr;
}

// Does nothing if rows are not expandable, the row is out of range or is already in the wanted
// state. If the function returns no widget, the row stays closed and no signal is sent. The list
// owns the detail and deletes it on closing.
void RecordList::setOpen(int row, bool open)
{
    if (!_detail || row < 0 || row >= _model->rowCount() || isOpen(row) == open)
        return;
    if (open) {
        QWidget *detail = _detail(row);
        if (!detail)
            return;
        detail->setParent(viewport());
        detail->show();
        // Tab goes from the list into the open detail before what follows.
        QWidget *stop = detail;
        // Takes the first descendant that accepts Tab, or else the detail itself if it does.
        for (QWidget *w : detail->findChildren<QWidget *>())
            if (w->focusPolicy() & Qt::TabFocus) {
                stop = w;
                break;
            }
        if (stop->focusPolicy() & Qt::TabFocus)
            QWidget::setTabOrder(this, stop);
        // The filter goes on the detail and on each widget inside it that exists now, because a
        // wheel event arrives at the innermost widget under the pointer.
        detail->installEventFilter(this);
        for (QWidget *w : detail->findChildren<QWidget *>())
            w->installEventFilter(this);
        // A persistent index moves with its record when rows are added or removed above it.
        _open.push_back({QPersistentModelIndex(_model->index(row)), detail});
    } else {
        for (auto it = _open.begin(); it != _open.end(); ++it) {
            if (it->index.isValid() && it->index.row() == row) {
                delete it->detail.data();
                _open.erase(it);
                break;
            }
        }
    }
    // Everything is measured and placed again before rowOpenChanged, so a slot that scrolls to the
    // row finds the new positions.
    doItemsLayout();
    updateGeometries();
    updateGeometry();
    viewport()->update();
    itemStateChanged(this, row, false, true);
    Q_EMIT rowOpenChanged(row, open);
}

// Sends no rowOpenChanged and does no layout; both are left to the caller.
void RecordList::closeAll()
{
    for (OpenRow &open : _open)
        delete open.detail.data();
    _open.clear();
}

// What an open detail adds below the row's own line. It uses the size hint, which is known before
// the detail is placed. rowTop and rowAt add up the same sum, and the three must agree or clicks
// would land on the wrong row.
int RecordList::extraHeight(int row) const
{
    const QWidget *detail = detailOf(row);
    return detail ? detail->sizeHint().height() + _detailPad : 0;
}

// The row's own line without its detail. With growing rows it is the tallest cell plus the padding
// above and below, at least _rowHeight: with 56 and a padding of 12, lines of 35 give 59, and
// lines of 20 give 44, raised to 56. This describes the row on each call.
int RecordList::lineHeight(int row) const
{
    if (_growPad < 0 || row < 0 || row >= _model->rowCount())
        return _rowHeight;
    const RowSpec look = _model->rowSpec(row);
    int lines = 0;
    for (const Cell &cell : look.cells)
        lines = std::max(lines, cellLinesHeight(cell));
    return std::max(_rowHeight, lines + 2 * _growPad);
}

void RecordList::setGrowingRows(int padY)
{
    // A negative _growPad means rows do not grow, so a padding of 0 still turns growing on.
    _growPad = std::max(0, padY);
    // Rows of different heights.
    setUniformItemSizes(false);
    doItemsLayout();
    updateGeometry();
}

// The row's top in content coordinates, before scrolling. With rows of 56 and row 2 open by 108,
// row 5 starts at 5 * 56 + 108 = 388. The row count itself is a valid argument and gives the
// height of all rows. Growing rows are added up one by one, so the cost rises with the row number.
int RecordList::rowTop(int row) const
{
    int top = 0;
    if (_growPad < 0) {
        top = row * _rowHeight;
    } else {
        for (int r = 0; r < row && r < _model->rowCount(); ++r)
            top += lineHeight(r);
        top += std::max(0, row - _model->rowCount()) * _rowHeight;
    }
    for (const OpenRow &open : _open)
        if (open.index.isValid() && open.index.row() < row && open.detail)
            top += open.detail->sizeHint().height() + _detailPad;
    return top;
}

int RecordList::rowsHeight() const { return rowTop(_model->rowCount()); }

void RecordList::placeDetails()
{
    // Rows removed under an open detail take it with them.
    for (auto it = _open.begin(); it != _open.end();) {
        if (!it->index.isValid() || !it->detail) {
            // The detail may be gone already while its row remains; deleting null does nothing.
            delete it->detail.data();
            it = _open.erase(it);
        } else {
            ++it;
        }
    }
    for (const OpenRow &open : _open) {
        // The rows' own arithmetic, as for the footer: the view's item
        // layout may still be pending.
        const int top = rowTop(open.index.row()) + lineHeight(open.index.row()) - verticalOffset();
        // As wide as the row inside its padding, and as high as extraHeight assumed; _detailPad
        // stays free below it.
        open.detail->setGeometry(_padX, top, std::max(0, viewport()->width() - 2 * _padX),
                                 open.detail->sizeHint().height());
    }
}

void RecordList::updateGeometries()
{
    // Skips QListView's version on purpose, as that would set the range from an item layout these
    // rows do not use.
    QAbstractItemView::updateGeometries();
    // The rows' own arithmetic, the footer scrolled as one more row under
    // the last.
    QScrollBar *bar = verticalScrollBar();
    const int h = viewport()->height();
    bar->setPageStep(h);
    // With 960 of rows, a footer of 40 and a viewport of 300 the range ends at 700. A shorter
    // range can pull the scroll value back, so the footer is placed after it.
    bar->setRange(0, std::max(0, rowsHeight() + footerHeight() - h));
    horizontalScrollBar()->setRange(0, 0);
    placeFooter();
}

void RecordList::doItemsLayout()
{
    // QListView's own layout would walk every row; the base only brings
    // the scroll range and the viewport up to date.
    QAbstractItemView::doItemsLayout();
}

// The reverse of rowTop: content y to row, and -1 above the first row, below the last or in an
// empty list. With rows of 56 and row 2 open by 108, y = 300 lies past the end of row 2 at 276, so
// the shift is 108 and (300 - 108) / 56 gives row 3.
int RecordList::rowAt(int y) const
{
    const int n = _model->rowCount();
    if (y < 0 || n <= 0 || _rowHeight <= 0)
        return -1;
    if (_growPad >= 0) {
        // Rows of their own heights (lists of a few hundred): top down.
        int top = 0;
        for (int row = 0; row < n; ++row) {
            top += lineHeight(row) + extraHeight(row);
            if (y < top)
                return row;
        }
        return -1;
    }
    // Open rows, top down, each shifting the rows below it by its detail.
    std::vector<std::pair<int, int>> open;
    for (const OpenRow &o : _open)
        if (o.index.isValid() && o.detail)
            open.emplace_back(o.index.row(), o.detail->sizeHint().height() + _detailPad);
    // _open is in the order of opening, but the shift below only adds up right from top to bottom.
    std::sort(open.begin(), open.end());
    qint64 shift = 0;
    for (const auto &[row, extra] : open) {
        const qint64 top = qint64(row) * _rowHeight + shift;
        if (y < top)
            break;
        // A point in the detail still belongs to the open row; hitAt tells the two apart.
        if (y < top + _rowHeight + extra)
            return row;
        shift += extra;
    }
    const qint64 row = (y - shift) / _rowHeight;
    return row < n ? int(row) : -1;
}

// Line and detail together, in viewport coordinates. An index of another model or past the end
// gives an empty rectangle.
QRect RecordList::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != _model || index.row() >= _model->rowCount())
        return {};
    return QRect(0, rowTop(index.row()) - verticalOffset(), viewport()->width(),
                 lineHeight(index.row()) + extraHeight(index.row()));
}

QModelIndex RecordList::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = rowAt(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : _model->index(row, 0, rootIndex());
}

int RecordList::verticalOffset() const { return verticalScrollBar()->value(); }

// EnsureVisible moves as little as it can: with a view of 300 at 100, a row from 380 to 436
// scrolls to 136. A row higher than the view is shown from its top. The scroll bar limits values
// out of range.
void RecordList::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != _model)
        return;
    updateGeometries(); // rows just added may not be in the range yet
    const int top = rowTop(index.row());
    const int height = lineHeight(index.row()) + extraHeight(index.row());
    const int view = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    int value = bar->value();
    switch (hint) {
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = top + height - view;
        break;
    case PositionAtCenter:
        value = top + height / 2 - view / 2;
        break;
    case EnsureVisible:
        if (top < value || height > view)
            value = top;
        else if (top + height > value + view)
            value = top + height - view;
        break;
    }
    bar->setValue(value);
}

// Without a current row, up and down both go to the first row. Steps past either end stop there,
// and left and right stay on the row.
QModelIndex RecordList::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int n = _model->rowCount();
    if (n <= 0)
        return {};
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : -1;
    // A page counts rows of the base height, at least one; the inner max guards the division.
    const int page = std::max(1, viewport()->height() / std::max(1, _rowHeight));
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = row < 0 ? 0 : row - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = row < 0 ? 0 : row + 1;
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row = row < 0 ? page : row + page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = n - 1;
        break;
    case MoveLeft:
    case MoveRight:
        return current;
    }
    return _model->index(std::clamp(row, 0, n - 1), 0, rootIndex());
}

void RecordList::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags)
{
    if (!selectionModel())
        return;
    const QRect r = rect.normalized();
    const int last = _model->rowCount() - 1;
    int first = rowAt(std::max(0, r.top() + verticalOffset()));
    int end = rowAt(r.bottom() + verticalOffset());
    // A rectangle that starts below the last row selects nothing, while one that merely ends there
    // reaches to the last row.
    if (first < 0)
        return;
    if (end < 0)
        end = last;
    selectionModel()->select(QItemSelection(_model->index(first, 0), _model->index(end, 0)), flags);
}

QRegion RecordList::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.model() != _model)
            continue;
        // The rows of a range touch each other, so one rectangle from the first to the last covers
        // them all.
        const QRect top = visualRect(_model->index(range.top(), 0));
        const QRect bottom = visualRect(_model->index(range.bottom(), 0));
        region += QRect(top.topLeft(), bottom.bottomRight());
    }
    return region;
}

QSize RecordList::viewportSizeHint() const
{
    return QSize(viewport()->width(), rowsHeight() + footerHeight());
}

void RecordList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // QListView would name the row by its own layout, which these rows do
    // not use: the row is its place in the list, told as the focus only
    // while the list has the keyboard (the kit's item views do so).
    ItemInputView<QListView>::currentChanged(current, previous);
}

// Stands in for QListView's painting: it starts at the row under the top of the exposed area and
// stops at the first row below it, so rows out of view are not described. A result of -1 means the
// area lies below the last row.
void RecordList::paintEvent(QPaintEvent *event)
{
    const int n = _model->rowCount();
    if (n <= 0)
        return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    int row = rowAt(std::max(0, area.top()) + verticalOffset());
    if (row < 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    for (; row < n; ++row) {
        const QModelIndex index = _model->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        if (option.rect.top() > area.bottom())
            break;
        option.state = isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
        if (index == current && hasFocus())
            option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void RecordList::scrollContentsBy(int dx, int dy)
{
    QAbstractItemView::scrollContentsBy(dx, dy);
    // Footer and details are real widgets in the viewport and have to be moved with each scroll
    // step.
    placeFooter();
}

// Handles three things: the wheel over an open detail, the footer appearing, vanishing or changing
// its size, and the keyboard focus entering the footer.
bool RecordList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && watched->isWidgetType() && !_open.empty()) {
        // The wheel over an open detail scrolls the list, unless the detail
        // itself scrolls up and down (a result taller than its box).
        auto *w = static_cast<QWidget *>(watched);
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const bool inDetail = std::any_of(_open.begin(), _open.end(), [w](const OpenRow &open) {
            return open.detail && (open.detail == w || open.detail->isAncestorOf(w));
        });
        // A mainly sideways movement is left to the detail.
        if (inDetail && qAbs(wheel->angleDelta().y()) > qAbs(wheel->angleDelta().x())) {
            // Looks from the widget under the pointer upwards for a scroll area with a vertical
            // bar. The loop ends at the viewport, so the list, itself a scroll area, is never
            // taken for one.
            for (QWidget *up = w; up && up != viewport(); up = up->parentWidget())
                if (auto *area = qobject_cast<QAbstractScrollArea *>(up); area && area->verticalScrollBar()->isVisibleTo(area))
                    return QListView::eventFilter(watched, event);
            // The bar gets the event in place of the detail; returning true keeps the detail from
            // handling it too.
            QCoreApplication::sendEvent(verticalScrollBar(), event);
            return true;
        }
    }
    if (_footer && watched == _footer) {
        switch (event->type()) {
        case QEvent::ShowToParent: // also while the list itself is hidden
        case QEvent::HideToParent:
            itemsChanged(this); // "Load more" came or went
            updateGeometries();
            updateGeometry();
            break;
        case QEvent::LayoutRequest:
            updateGeometries();
            updateGeometry();
            break;
        default:
            break;
        }
    } else if (_footer && event->type() == QEvent::FocusIn && watched->isWidgetType()
               && _footer->isAncestorOf(static_cast<QWidget *>(watched))) {
        // The footer is the last thing in the content, so the end of the range shows it.
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    return QListView::eventFilter(watched, event);
}

void RecordList::setSelectMode(bool on)
{
    if (_selectMode == on)
        return;
    _selectMode = on;
    // No row height depends on the mode, so a repaint is enough and no layout is needed.
    viewport()->update();
    // Every row gains or loses its check box and its actions.
    itemsChanged(this);
}

int RecordList::rowOfId(const QString &id) const { return _model->rowOf(id); }

// Follows the same rules as the input hooks, so what is announced is what a click would do: no
// expanding in select mode, and no activation while a spinner stands for the actions. The name
// falls back to the card's text, as in data.
ItemFacts RecordList::itemFacts(int row) const
{
    ItemFacts facts;
    facts.name = _model->spokenRow(row);
    if (facts.name.isEmpty())
        facts.name = _model->spokenCard(row);
    facts.checkable = _selectMode || _checkColumn;
    facts.checked = facts.checkable && _selection && _selection->contains(_model->rowId(row));
    facts.expandable = bool(_detail) && !_selectMode;
    facts.expanded = facts.expandable && isOpen(row);
    facts.activatable = (_activatable || _selectMode) && !spinnerShown(row, _model->rowSpec(row));
    return facts;
}

QWidget *RecordList::itemsFooter() const
{
    if (!_footer || _footer->isHidden())
        return nullptr;
    // The footer's control (its button), or the footer itself.
    for (QWidget *w : _footer->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isHidden())
            return w;
    return _footer;
}

void RecordList::setRowPadding(int padX)
{
    _padX = std::max(0, padX);
    viewport()->update();
}

// For growing rows this is the least height, otherwise the height of each row.
void RecordList::setRowHeight(int height)
{
    _rowHeight = height;
    doItemsLayout();
}

// A width above 0 gives each row the same tail, whatever actions it carries, so the columns line
// up with a header that has the same value. With 0 each row measures its own.
void RecordList::setTrailingWidth(int width)
{
    _trailingWidth = width;
    viewport()->update();
}

// A gap of 0 turns tiles off and restores the standard padding. The gap is taken out of the row's
// height, so rows keep their positions.
void RecordList::setTiles(int gap, int padX)
{
    _tileGap = std::max(0, gap);
    _padX = _tileGap > 0 ? std::max(0, padX) : kRowPadX;
    viewport()->update();
}

void RecordList::setDividers(bool on)
{
    _dividers = on;
    viewport()->update();
}

QRect RecordList::tileRect(const QRect &rowRect) const
{
    if (_tileGap <= 0)
        return rowRect;
    // Half the gap above and below each tile: gap between two tiles.
    const int top = _tileGap / 2;
    return rowRect.adjusted(0, top, 0, -(_tileGap - top));
}

void RecordList::setCheckColumn(bool on)
{
    _checkColumn = on;
    viewport()->update();
    itemsChanged(this);
}

void RecordList::setActionSide(int side)
{
    _actionSide = side;
    viewport()->update();
}

void RecordList::setRowTints(RowTints tints)
{
    _tints = tints;
    // A new fade also forgets the looks stored so far, which may refer to a tint that is no longer
    // set.
    delete _fade;
    _fade = nullptr;
    if (_tints.fadeMs > 0) {
        _fade = new BackgroundFade(_tints.fadeMs, this);
        connect(_fade, &BackgroundFade::frame, viewport(), qOverload<>(&QWidget::update));
    }
    viewport()->update();
}

void RecordList::setRowsActivatable(bool on, bool tabStop)
{
    _activatable = on;
    // Rows that only show are no Tab stop either, unless they carry actions.
    setFocusPolicy(on || tabStop ? Qt::StrongFocus : Qt::NoFocus);
    viewport()->unsetCursor();
    setHover({});
    viewport()->update();
}

// Picks a look by number, 2 ticked, 1 hovered, 0 none, with the tick winning over the pointer. The
// numbers are what the fade stores, and 0 has to stay the one for no background because
// BackgroundFade drops entries that end there. Although const, the call moves the fade on.
QColor RecordList::rowBackground(int row) const
{
    if (row < 0 || row >= _model->rowCount())
        return QColor(Qt::transparent);
    const bool ticked = _tints.selected && _selection && _selection->contains(_model->rowId(row));
    const bool hovered = _activatable && _input.hover().row == row && !spinnerShown(row, _model->rowSpec(row));
    const int look = ticked ? 2 : hovered ? 1 : 0;
    auto colorOf = [this](int l) {
        // Look 2 is chosen only while a selected tint is set, and setRowTints discards the stored
        // looks, so the tint is there to read.
        if (l == 2)
            return *_tints.selected;
        if (l == 1) {
            QColor tint = vc().fill;
            tint.setAlphaF(float(_tints.hoverAlpha));
            return tint;
        }
        return QColor(Qt::transparent);
    };
    if (!_fade)
        return colorOf(look);
    const BackgroundFade::Mix m = _fade->mix(_model->rowId(row), look);
    return blendLooks(colorOf(m.from), colorOf(m.to), m.t);
}

int RecordList::trailing(const RowSpec &look) const
{
    if (_trailingWidth > 0)
        return _trailingWidth;
    return trailingWidth(look.actions, look.chevron, _actionSide);
}

RowGeometry RecordList::rowGeometry(int row) const { return rowGeometry(row, _model->rowSpec(row)); }

// Works inwards: the row's line without its detail, the tile within it, the room left by a leading
// icon, then layoutRow for the rest. All rectangles are in viewport coordinates.
RowGeometry RecordList::rowGeometry(int row, const RowSpec &look) const
{
    QRect line = visualRect(_model->index(row));
    if (_detail) // an open row's own line is its top; its detail lies below
        line.setHeight(lineHeight(row));
    const QRect r = tileRect(line);
    std::vector<int> weights, fixed;
    for (const Cell &cell : look.cells) {
        weights.push_back(cell.weight);
        fixed.push_back(cell.fixed);
    }
    // A leading icon shifts the cells right; the check box replaces it.
    const bool lead = !look.lead.isEmpty() && !_selectMode && !_checkColumn;
    QRect area = r;
    if (lead)
        area.setLeft(r.left() + kLeadIcon + kLeadGap);
    // A busy row's one spinner takes the actions' place (and only its room).
    const bool spinner = spinnerShown(row, look);
    int tail = trailing(look);
    // The spinner's tail is the spinner with a gap on each side, plus the chevron if there is one.
    // A fixed trailing width is kept, so the columns do not move when a request starts.
    if (spinner && _trailingWidth <= 0)
        tail = kRowSpinner + 2 * kRowSpinnerGap + (look.chevron ? 4 + kChevronSide : 0);
    RowGeometry g = layoutRow(area, weights, fixed, _selectMode, tail,
                              spinner ? std::vector<int>{} : widthsOf(look.actions, _actionSide), look.chevron,
                              _checkColumn, _actionSide, _padX);
    if (lead)
        g.lead = QRect(r.left() + _padX, r.center().y() - kLeadIcon / 2, kLeadIcon, kLeadIcon);
    // The same sum as the left edge of the tail in layoutRow, so the spinner stands one gap inside
    // the tail.
    if (spinner)
        g.spinner = QRect(r.right() - _padX - tail + 1 + kRowSpinnerGap, r.center().y() - kRowSpinner / 2, kRowSpinner,
                          kRowSpinner);
    return g;
}

// Finds the row, then the part of it. A hit without a row means nothing is there; a hit with a row
// but no action or check means the row itself. In select mode actions are not tested, as they are
// not shown.
RecordList::Hit RecordList::hitAt(const QPoint &pos) const
{
    Hit hit;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return hit;
    if (_detail && pos.y() - visualRect(index).top() >= lineHeight(index.row()))
        return hit; // the open detail's margin
    hit.row = index.row();
    const RowGeometry g = rowGeometry(hit.row);
    if (_selectMode || _checkColumn)
        hit.check = g.check.contains(pos);
    if (_selectMode)
        return hit;
    for (size_t i = 0; i < g.actions.size(); ++i)
        if (g.actions[i].contains(pos))
            hit.action = int(i);
    return hit;
}











// Ties the shared input handling to this list. Mouse and keyboard follow one order: a row with its
// spinner does nothing, select mode toggles, an expandable row opens or closes, and other rows are
// activated if the list allows it.
ItemInput::Hooks RecordList::inputHooks()
{
    ItemInput::Hooks hooks;
    hooks.hitAt = [this](const QPoint &pos) { return hitAt(pos); };
    hooks.clickable = [this](const Hit &hit) {
        if (spinnerShown(hit.row, _model->rowSpec(hit.row)))
            return false;
        if (hit.action >= 0)
            return !actionBusy(hit.row, hit.action) && actionEnabled(hit.row, hit.action);
        return _activatable || hit.check;
    };
    hooks.action = [this](int row, int action) {
        // A row whose request runs does nothing until it ends.
        if (actionBusy(row, action))
            return;
        // Described anew, since the row may have changed after the press; the bound and the
        // enabled flag are checked again on this state.
        const RowSpec look = _model->rowSpec(row);
        if (size_t(action) >= look.actions.size() || !look.actions[size_t(action)].enabled)
            return;
        // The row acted on is the current one before anything the action
        // opens: a reader hears that row, never the one current before.
        if (currentIndex().row() != row)
            setCurrentIndex(_model->index(row));
        // look is a copy, so the id passed on stays valid even if a slot changes the model.
        Q_EMIT actionTriggered(row, look.actions[size_t(action)].id);
    };
    hooks.actions = [this](int row) {
        std::vector<ItemAction> out;
        if (_selectMode)
            return out;
        const RowSpec look = _model->rowSpec(row);
        // actionBusy does not depend on the action, so 0 stands for the whole row.
        const bool busy = actionBusy(row, 0);
        for (const RowAction &a : look.actions)
            out.push_back({a.id, a.tooltip, !busy && a.enabled});
        return out;
    };
    hooks.click = [this](const Hit &pressed, const Hit &hit) {
        if (spinnerShown(hit.row, _model->rowSpec(hit.row)))
            return;
        // In a check column both press and release have to be on the box. A press that slides off
        // it onto the row counts as a click on the row.
        if (_selectMode || (_checkColumn && hit.check && pressed.check))
            Q_EMIT rowToggled(hit.row);
        else if (_activatable && _detail)
            setOpen(hit.row, !isOpen(hit.row));
        else if (_activatable)
            Q_EMIT rowActivated(hit.row);
    };
    hooks.enter = [this](int row) {
        if (spinnerShown(row, _model->rowSpec(row)))
            return;
        if (_selectMode)
            Q_EMIT rowToggled(row);
        else if (_activatable && _detail)
            setOpen(row, !isOpen(row));
        else if (_activatable)
            Q_EMIT rowActivated(row);
    };
    // In a check column outside select mode Space ticks the row, while Enter opens or activates
    // it.
    hooks.space = [this](int row) {
        if (_selectMode || _checkColumn)
            Q_EMIT rowToggled(row);
    };
    // The action must be one that hitAt reported for this row, as neither index is checked here.
    hooks.tooltip = [this](int row, int action) {
        const RowSpec look = _model->rowSpec(row);
        return std::pair{look.actions[size_t(action)].tooltip, rowGeometry(row).actions[size_t(action)]};
    };
    return hooks;
}

// Three rows of 56 and a footer of 40 ask for 208. An empty list still asks for one row, and the
// cap keeps a very long list from asking for an extreme height.
QSize RecordList::sizeHint() const
{
    // As tall as all rows, so a short list makes a short card; the layout
    // gives less when the rows do not fit, and the list scrolls.
    return QSize(400, std::min(100000, std::max(_rowHeight, rowsHeight()) + footerHeight()));
}

QSize RecordList::minimumSizeHint() const
{
    // With this set the list may not become shorter than its rows, which is why setFitsRows can
    // switch the scroll bar off.
    if (_fitsRows)
        return QSize(200, sizeHint().height());
    return QSize(200, std::min(_model->rowCount(), 2) * _rowHeight);
}

void RecordList::setFitsRows(bool on)
{
    _fitsRows = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateGeometry();
}

// ---- header ----

ListHeader::ListHeader(std::vector<Column> columns, QWidget *parent) : QWidget(parent), _columns(std::move(columns))
{
    // Without tracking, moves arrive only while a button is down and the cursor would not change
    // over a caption.
    setMouseTracking(true);
    setFixedHeight(40);
}

// Makes room for the check slot, so the captions shift just as the list's cells do. List and
// header have to be switched together.
void ListHeader::setSelectMode(bool on)
{
    _selectMode = on;
    update();
}

void ListHeader::setCheckColumn(bool on)
{
    _checkColumn = on;
    update();
}

void ListHeader::setCheckAll(bool on)
{
    _checkAll = on;
    // The header becomes a Tab stop just while it has the box, since that is the one thing the
    // keyboard can work in it.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(on ? QStringLiteral("Select all") : QString());
    shapeFocusRing();
    update();
}

// Draws the focus ring around the box and not around the header. The margins count from the
// header's edges, so they must be computed again when its width or inset changes.
void ListHeader::shapeFocusRing()
{
    if (!_checkAll)
        return;
    const QRect slot = geometry().check;
    const QRect box(slot.left() + 1, slot.center().y() - 9, 19, 19);
    FocusRing::setShape(this, 5, QMargins(box.left(), box.top(), width() - box.right() - 1,
                                          height() - box.bottom() - 1));
}

void ListHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    shapeFocusRing();
}

void ListHeader::keyPressEvent(QKeyEvent *event)
{
    if (_checkAll && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
                      || event->key() == Qt::Key_Enter)) {
        Q_EMIT checkAllToggled();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ListHeader::setAllChecked(bool checked)
{
    _allChecked = checked;
    update();
}

QRect ListHeader::checkRect() const
{
    if (!_checkAll)
        return {};
    return geometry().check;
}

void ListHeader::setCaptionTint(Tint tint)
{
    _captionTint = std::move(tint);
    update();
}

void ListHeader::setTrailingWidth(int width)
{
    _trailing = width;
    update();
}

void ListHeader::setRowPadding(int padX)
{
    _padX = std::max(0, padX);
    update();
}

// The viewport is watched and not the list: a scroll bar that appears narrows the viewport while
// the list keeps its size.
void ListHeader::alignWith(QAbstractScrollArea *list)
{
    _aligned = list;
    _alignedPort = list->viewport();
    list->viewport()->installEventFilter(this);
    followViewport();
}

bool ListHeader::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && _alignedPort &&
        watched == _alignedPort.data())
        followViewport();
    return QWidget::eventFilter(watched, event);
}

void ListHeader::followViewport()
{
    // Not a scroll area any more once its destructor has begun.
    auto *list = qobject_cast<QAbstractScrollArea *>(_aligned.data());
    if (!list || !_alignedPort)
        return;
    const QRect port = _alignedPort->geometry();
    // A list of 400 whose viewport covers 0 to 387 gives a right inset of 400 - 387 - 1 = 12. This
    // assumes the header is as wide as the list and stands straight above it.
    const QMargins inset(port.left(), 0, std::max(0, list->width() - port.right() - 1), 0);
    if (inset == _inset)
        return;
    _inset = inset;
    shapeFocusRing();
    update();
}

// Sets just what the arrow shows. Sorting is up to whoever receives sortRequested, who then
// reports the new order here.
void ListHeader::setSort(int sortKey, bool ascending)
{
    _sortKey = sortKey;
    _ascending = ascending;
    update();
}

// Hides QWidget::geometry(): this one returns the layout of the columns, not the widget's place in
// its parent. It goes through the same layoutRow as the rows, so captions stand over their cells
// as long as weights, padding, trailing width and check slot match the list's.
RowGeometry ListHeader::geometry() const
{
    std::vector<int> weights, fixed;
    for (const Column &c : _columns) {
        weights.push_back(c.weight);
        fixed.push_back(c.fixed);
    }
    return layoutRow(rect().marginsRemoved(_inset), weights, fixed, _selectMode, _trailing, {}, false,
                     _checkColumn || _checkAll, kActionSide, _padX);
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
        p.setPen(sorted ? c.text : _captionTint.color());
        // Room for the arrow, 2 of space and 14 of icon. In a column of 100 a long caption is cut
        // to 84 and the arrow covers 86 to 99, still inside the column.
        const int arrow = sorted ? 16 : 0;
        const QString shown = fm.elidedText(caption, Qt::ElideRight, std::max(0, r.width() - arrow));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (sorted) {
            const int x = r.left() + fm.horizontalAdvance(shown) + 2;
            paintIcon(p, QRect(x, r.center().y() - 7, 14, 14),
                      _ascending ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), c.text, 14);
        }
    }
    if (_checkAll)
        paintCheckBox(p, g.check, _allChecked, false);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

void ListHeader::mouseMoveEvent(QMouseEvent *event)
{
    const RowGeometry g = geometry();
    bool over = _checkAll && g.check.contains(event->position().toPoint());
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
    // The box is tested first and ends the handling, so one click cannot both tick all and sort.
    if (_checkAll && g.check.contains(event->position().toPoint())) {
        Q_EMIT checkAllToggled();
        return;
    }
    for (size_t i = 0; i < _columns.size() && i < g.cells.size(); ++i)
        if (_columns[i].sortKey >= 0 && g.cells[i].contains(event->position().toPoint()))
            Q_EMIT sortRequested(_columns[i].sortKey);
}

} // namespace ruvo::ui

#include "moc_record_list.cpp"
