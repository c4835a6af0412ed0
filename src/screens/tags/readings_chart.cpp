/*
 * Turns a tag's readings and thresholds into a zoomable line chart with a legend, two threshold
 * inputs and a pan bar. The functions in the readings namespace do the arithmetic on what they are
 * passed. ReadingsCard holds the state: the sorted readings, the zoom ends, the typed thresholds
 * and a drag in progress. Its handlers change that state and call _refresh(), which derives the
 * widgets and, given enough readings, a new chart model. A box-select drag and the pan bar both
 * end in a pair of list indexes for the zoom; while a drag runs, only the selection band is
 * redrawn.
 */
#include "screens/tags/readings_chart.h"

#include "core/readers.h"
#include "widgets/layout_util.h"
#include "widgets/wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ruvo {

namespace {

QColor accent() { return QColor::fromRgba(brand::accent); }
QColor aboveColor() { return QColor::fromRgba(brand::error); } // 0xFFEF4444
QColor belowColor() { return QColor::fromRgba(brand::purple); }

const QLocale &enUs()
{
    // A fixed locale keeps month names and digits the same whatever the system language; the
    // static is built on first use.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// A value with that many decimals; past 10^15, where decimals mean
// nothing and the digits run to 300, in two significant digits with an
// exponent (1.2e+308).
QString withDecimals(double v, int decimals)
{
    // A NaN fails the comparison too and takes the second form.
    return std::abs(v) < 1e15 ? QString::number(v, 'f', decimals) : QString::number(v, 'g', 2);
}

QString oneDecimal(double v) { return withDecimals(v, 1); }

} // namespace

// ---- the rules ----

namespace readings {

// The position of an entry is also the number of its chip and the value of _rangeIndex, so the
// order here is the order on screen.
const std::array<ReadingsRange, 4> &readingsRanges()
{
    static const std::array<ReadingsRange, 4> ranges = {{
        {QStringLiteral("Last 100"), 100},
        {QStringLiteral("Last 500"), 500},
        {QStringLiteral("Last 1k"), 1000},
        {QStringLiteral("All"), 4096},
    }};
    return ranges;
}

Thresholds effectiveThresholds(const Tag &tag, OptDouble minOverride, OptDouble maxOverride)
{
    // An override counts by being present, so a typed 0 wins over the stored limit. With 30
    // stored, typing 25 gives 25, and clearing the input gives 30 again.
    return {minOverride ? minOverride : tag.minThreshold, maxOverride ? maxOverride : tag.maxThreshold};
}

// A value equal to a threshold is in range, and so is a NaN, which fails both comparisons. The
// high limit is tested first: with high 10 and low 20, a value of 15 counts as above high.
Status statusOf(double value, const Thresholds &t)
{
    if (t.high && value > *t.high)
        return Status::aboveHigh;
    if (t.low && value < *t.low)
        return Status::belowLow;
    return Status::inRange;
}

QColor statusColor(Status status)
{
    switch (status) {
    case Status::aboveHigh:
        return aboveColor();
    case Status::belowLow:
        return belowColor();
    case Status::inRange:
        break;
    }
    return accent();
}

// Both ends are list indexes and both are included; an unset end means that end of the list. A
// zoom of 40 to 79 over a list cut to 60 readings becomes 40 to 59, and over 30 readings 29 to 29.
Window windowOf(int n, std::optional<int> zoomStart, std::optional<int> zoomEnd)
{
    Window w;
    w.end = zoomEnd.value_or(n - 1);
    w.start = zoomStart.value_or(0);
    // A window kept over a shorter list (a failed load keeps the zoom)
    // never reaches past it.
    w.end = std::clamp(w.end, 0, std::max(n - 1, 0));
    // The end is settled first because the start is held at or below it.
    w.start = std::clamp(w.start, 0, w.end);
    // For an empty list the end lies before the start, so a loop over the window runs zero times.
    if (n <= 0)
        w = Window{0, -1};
    return w;
}

int _visiblePointCount(int n, std::optional<int> zoomStart, std::optional<int> zoomEnd)
{
    if (!zoomEnd)
        return n - zoomStart.value_or(0);
    // Both ends are visible, hence the 1: a zoom of 10 to 19 shows ten points.
    return *zoomEnd - zoomStart.value_or(0) + 1;
}

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

// hi − lo (hi ≥ lo) without overflowing to infinity: readings may lie at
// both ends of the number line. Past the largest double it is held there.
double spanOf(double lo, double hi)
{
    // Each end is halved before the subtraction. From -1.7e308 to 1.7e308 the plain difference
    // would be infinite; the half, 1.7e308, still fits and exceeds half the largest double, so the
    // largest double is returned.
    const double half = hi / 2 - lo / 2;
    return half > kLargest / 2 ? kLargest : 2 * half;
}

// Brings an infinity back to the largest double of the same sign, for ends that overflow when
// padded or snapped.
double finiteOr(double v) { return std::clamp(v, -kLargest, kLargest); }

} // namespace

// Picks the value axis in three stages: raw ends from readings and thresholds, padding, then ends
// snapped outward to multiples of a step. Readings from 20 to 24 without thresholds are padded by
// 0.5 to 19.5 and 24.5; an eighth of that span, 0.625, rounds up to a step of 1, and the axis runs
// from 19 to 25.
YRange valueRange(double dMin, double dMax, const Thresholds &t)
{
    // The window overload passes infinities when it finds no finite reading; the axis is then laid
    // out around zero.
    if (!std::isfinite(dMin) || !std::isfinite(dMax))
        dMin = dMax = 0;
    // Thresholds reach here finite (the inputs and the models drop the
    // rest); a stray one is left out rather than poisoning the step.
    const OptDouble low = t.low && std::isfinite(*t.low) ? t.low : std::nullopt;
    const OptDouble high = t.high && std::isfinite(*t.high) ? t.high : std::nullopt;
    double lo, hi;
    if (low && high && *high > *low) {
        // Both thresholds: the band plus a quarter of it each side, no
        // further padding.
        const double pad = spanOf(*low, *high) * 0.25;
        // Readings beyond the padded band still widen it. Thresholds 10 and 30 give a pad of 5, so
        // the ends are at least as wide as 5 and 35; the step becomes 4 and the axis 4 to 36.
        lo = std::min(finiteOr(*low - pad), dMin);
        hi = std::max(finiteOr(*high + pad), dMax);
    } else {
        // Equal readings count as a span of 1; with a span of zero no threshold away from the
        // value would be near enough to be included.
        const double span = dMax == dMin ? 1 : spanOf(dMin, dMax);
        const double reach = 2 * span; // may be infinite: then every threshold is within it
        lo = dMin;
        hi = dMax;
        // A lone threshold stretches the axis only when it is within twice the readings' span, so
        // a distant one does not flatten the curve. For readings from 20 to 24 the reach is 8: a
        // high limit of 30 is taken in, one of 40 is left outside.
        if (low && *low >= dMin - reach)
            lo = std::min(dMin, *low);
        if (high && *high <= dMax + reach)
            hi = std::max(dMax, *high);
        // The least pad of 0.5 gives flat readings an axis with some height.
        const double pad = std::max(0.12 * spanOf(lo, hi), 0.5);
        lo = finiteOr(lo - pad);
        hi = finiteOr(hi + pad);
    }
    // Far out on the number line a pad of 0.5 is lost in rounding: widen
    // by a part of the magnitude instead, so the ends still differ.
    if (!(hi > lo)) {
        // At 1e20, for example, adding 0.5 changes nothing and the ends stay equal; a billionth of
        // the magnitude, 1e11, does separate them.
        const double room = std::max(std::abs(lo), std::abs(hi)) * 1e-9;
        lo = finiteOr(lo - room);
        hi = finiteOr(hi + room);
    }
    // Rounding noise must not push a step that is a multiple of 0.5 to the
    // next one, nor an end that is a multiple of the step one step out.
    const double eps = 1e-9;
    double step = spanOf(lo, hi) / 8;
    // An eighth of the span is rounded up to a multiple of 0.5, which holds the axis to about
    // eight steps: 3.75 becomes 4, and anything up to 0.5 becomes 0.5.
    step = step > 0.5 ? std::ceil(step / 0.5 - eps) * 0.5 : 0.5;
    if (!std::isfinite(step))
        step = 0.5;
    YRange r;
    r.step = step;
    // Floor for the lower end and ceiling for the upper one, so snapping widens the range and the
    // grid starts on a multiple of the step.
    r.minY = finiteOr(std::floor(lo / step + eps) * step);
    r.maxY = finiteOr(std::ceil(hi / step - eps) * step);
    // The chart needs a range of some height; should both ends land on the same multiple, the top
    // moves up by one step.
    if (!(r.maxY > r.minY))
        r.maxY = finiteOr(r.minY + step);
    return r;
}

YRange valueRange(const QList<TagReading> &list, Window w, const Thresholds &t)
{
    // Starting with the ends inverted lets the first finite reading set both. When none turns up
    // they stay infinite, which the other overload recognises.
    double dMin = std::numeric_limits<double>::infinity(), dMax = -dMin;
    for (int i = std::max(w.start, 0); i <= w.end && i < list.size(); ++i) {
        const double v = list[i].value;
        // One NaN or infinite reading would otherwise spoil the axis for the whole window.
        if (!std::isfinite(v))
            continue;
        dMin = std::min(dMin, v);
        dMax = std::max(dMax, v);
    }
    return valueRange(dMin, dMax, t);
}

QString leftLabel(double value, const YRange &range)
{
    // The edges stay unlabelled; far out on the number line 0.001 is lost
    // in rounding, so the margin grows with the step.
    const double edge = std::max(0.001, range.step * 1e-6);
    if (value < range.minY + edge || value > range.maxY - edge)
        return {};
    // A multiple of the step that misses zero by rounding noise gets the same label as zero
    // itself.
    return oneDecimal(std::abs(value) < 1e-9 ? 0.0 : value);
}

// A quarter of the visible points, rounded up: 100 points give 25, 101 give 26. The lower bound of
// 1 keeps the interval usable for an empty window.
int bottomInterval(int visibleCount) { return std::max((visibleCount + 3) / 4, 1); }

QList<double> bottomLabelPositions(Window w)
{
    return chart::labelPositions(w.start, w.end, double(bottomInterval(w.count())));
}

qint64 windowSpanSeconds(const QList<TagReading> &list, Window w)
{
    // A window that does not fit the list counts as no time at all, so its labels would be written
    // with seconds.
    if (w.start < 0 || w.end >= list.size() || w.end < w.start)
        return 0;
    return list[w.start].timestamp.msecsTo(list[w.end].timestamp) / 1000;
}

// From ten minutes on, hours and minutes are enough. In a window of three minutes, neighbouring
// labels could fall in the same minute and read alike without seconds.
bool timesWithSeconds(qint64 spanSeconds) { return spanSeconds < 600; }

QDateTime inZone(const QDateTime &time, bool utc) { return utc ? time.toUTC() : time.toLocalTime(); }

QString bottomLabel(double x, const QList<TagReading> &list, bool withSeconds, bool utc)
{
    if (!std::isfinite(x))
        return {};
    // The chart's x is the index in the list, and a position between two readings takes the label
    // of the earlier one. The bounds are checked as doubles, before the cast, because converting a
    // double outside the range of int is undefined.
    const double i = std::trunc(x);
    if (i < 0 || i > double(list.size() - 1))
        return {};
    const QDateTime t = inZone(list[int(i)].timestamp, utc);
    return enUs().toString(t, QStringLiteral("MM/dd")) + QLatin1Char('\n') +
           enUs().toString(t, withSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

// Both limits include their own number: 500 visible points are still curved and 200 still get
// dots. They go by the visible count, so zooming in brings curve and dots back.
bool curvedFor(int visibleCount) { return visibleCount <= 500; }
bool inRangeDotsFor(int visibleCount) { return visibleCount <= 200; }

QString tooltipText(const TagReading &reading, const QString &unit, const Thresholds &t, bool utc)
{
    // Two decimals here against one on the axis. The first line holds value, unit and, beyond a
    // threshold, an arrow with words; the second holds the time, marked as UTC when that zone is
    // chosen.
    QString text = withDecimals(reading.value, 2) + QLatin1Char(' ') + unit;
    switch (statusOf(reading.value, t)) {
    case Status::aboveHigh:
        text += QStringLiteral("  \u25B2 above high");
        break;
    case Status::belowLow:
        text += QStringLiteral("  \u25BC below low");
        break;
    case Status::inRange:
        break;
    }
    text += QLatin1Char('\n') + enUs().toString(inZone(reading.timestamp, utc), QStringLiteral("MMM d \u00B7 HH:mm:ss"));
    if (utc)
        text += QStringLiteral(" UTC");
    return text;
}

QString aboveHighLegend(double high, const QString &unit)
{
    return QStringLiteral("Above high (") + oneDecimal(high) + unit + QLatin1Char(')');
}
QString belowLowLegend(double low, const QString &unit)
{
    return QStringLiteral("Below low (") + oneDecimal(low) + unit + QLatin1Char(')');
}
QString highLineLabel(double high, const QString &unit) { return QStringLiteral("High ") + oneDecimal(high) + unit; }
QString lowLineLabel(double low, const QString &unit) { return QStringLiteral("Low ") + oneDecimal(low) + unit; }

// Returns the median gap between neighbours, so a few long pauses do not distort it: gaps of 60,
// 0, 3600 and 60 seconds lose the zero and give 60. The list must be sorted by time, as
// setReadings() leaves it, because gaps that are not positive are dropped.
std::optional<qint64> _samplingIntervalSeconds(const QList<TagReading> &list)
{
    if (list.size() < 2)
        return std::nullopt;
    QList<qint64> gaps;
    gaps.reserve(list.size() - 1);
    for (int i = 1; i < list.size(); ++i) {
        // Whole seconds, truncated toward zero.
        const qint64 gap = list[i - 1].timestamp.msecsTo(list[i].timestamp) / 1000;
        if (gap > 0)
            gaps.append(gap);
    }
    if (gaps.isEmpty())
        return std::nullopt;
    // With an even number of gaps this is the upper of the two middle ones: 10 and 20 give 20.
    const auto mid = gaps.begin() + gaps.size() / 2;
    // Puts the right value at the middle position without sorting the rest. The reordering touches
    // the local gaps, not the readings.
    std::nth_element(gaps.begin(), mid, gaps.end());
    return *mid;
}

QString _fmtHms(qint64 seconds)
{
    auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Hours are not wrapped into days: 3725 seconds read 01:02:05 and 90000 read 25:00:00.
    return two(seconds / 3600) + QLatin1Char(':') + two((seconds % 3600) / 60) + QLatin1Char(':') + two(seconds % 60);
}

OptDouble parseThreshold(const QString &text)
{
    const QString t = text.trimmed();
    // No value means no override, so an emptied input falls back to the stored threshold in
    // effectiveThresholds().
    if (t.isEmpty())
        return std::nullopt;
    return read::parseDouble(t); // none for anything but a finite decimal number
}

// Gives the place of the readings' own line among the series chartModel() builds: after the area
// fill and after the above and below fills where those exist. With readings above the high limit
// and none below the low one it is 2. It must follow the append order there.
int mainSeriesIndex(const ChartInput &in)
{
    bool anyAbove = false, anyBelow = false;
    for (const TagReading &r : *in.readings) {
        const Status s = statusOf(r.value, in.thresholds);
        anyAbove |= s == Status::aboveHigh;
        anyBelow |= s == Status::belowLow;
    }
    return 1 + int(anyAbove) + int(anyBelow);
}

chart::Model chartModel(const ChartInput &in)
{
    // The list is implicitly shared: the label and tooltip functions keep
    // a cheap copy that stays valid whatever happens to the card's list.
    const QList<TagReading> list = *in.readings;
    const int n = int(list.size());
    const Window w = in.window;
    // The visible count, not the length of the list, decides on curve, dots and label spacing.
    const int m = w.count();
    const bool curved = curvedFor(m);
    const bool dots = inRangeDotsFor(m);
    const Thresholds t = in.thresholds;

    const QPointF gap(qQNaN(), qQNaN());
    // All three lists are as long as the readings, with a NaN point where a reading does not
    // belong. An index therefore means the same reading in each series, and a stretch beyond a
    // threshold ends where the values return.
    QList<QPointF> mainPts(n), abovePts(n), belowPts(n);
    QList<Status> statuses(n);
    bool anyAbove = false, anyBelow = false;
    for (int i = 0; i < n; ++i) {
        const QPointF pt(i, list[i].value);
        const Status s = statusOf(list[i].value, t);
        statuses[i] = s;
        mainPts[i] = pt;
        abovePts[i] = s == Status::aboveHigh ? pt : gap;
        belowPts[i] = s == Status::belowLow ? pt : gap;
        anyAbove |= s == Status::aboveHigh;
        anyBelow |= s == Status::belowLow;
    }

    // The axis fits the window alone, while the series hold the whole list; minX and maxX below
    // choose the part in view.
    const YRange y = valueRange(list, w, t);
    chart::Model model;
    model.minX = w.start;
    model.maxX = w.end;
    model.minY = y.minY;
    model.maxY = y.maxY;
    model.gridInterval = y.step;
    model.gridColor = Role::border;

    model.left.interval = y.step;
    model.left.text = [y](double v) { return leftLabel(v, y); };
    model.left.font = appFont(10);
    // 44 wide, or as wide as the widest label (1.2e+308 is wider).
    const QFontMetrics labels(model.left.font);
    int widest = 0;
    // Measures the label of each step on the axis, so the reserved width fits the longest text,
    // with 8 to spare.
    for (double v : chart::multiplesWithin(y.minY, y.maxY, y.step))
        widest = std::max(widest, labels.horizontalAdvance(leftLabel(v, y)));
    model.left.reserved = std::max(44, widest + 8);
    model.left.color = Role::textMuted;

    const bool withSeconds = timesWithSeconds(windowSpanSeconds(list, w));
    const bool utc = in.utc;
    model.bottom.reserved = 40;
    model.bottom.interval = double(bottomInterval(m));
    // List and flags are captured by value, because the chart calls this function after
    // chartModel() has returned.
    model.bottom.text = [list, withSeconds, utc](double x) { return bottomLabel(x, list, withSeconds, utc); };
    model.bottom.font = appFont(10);
    model.bottom.color = Role::textMuted;
    model.bottom.lineHeight = 1.25;
    model.bottom.gap = 6;

    // Fill-only series (no line of their own): the area under the readings,
    // and the stretches beyond a threshold.
    auto fill = [](QList<QPointF> points, chart::AreaFill how, bool smooth = false) {
        chart::Series s;
        s.points = std::move(points);
        s.color = Qt::transparent;
        s.width = 0;
        s.curved = smooth;
        s.fill = how;
        return s;
    };
    // A copy of the points goes in here, since the line further down needs the same ones and takes
    // them by move.
    model.series.append(fill(mainPts,
                             chart::AreaFill{.side = chart::AreaFill::Side::below,
                                             .color = withAlphaF(accent(), 0.28),
                                             .bottomColor = withAlphaF(accent(), 0.0)},
                             curved));
    // A status above high exists only with a high threshold, so the cut-off is set whenever this
    // fill is added.
    if (anyAbove)
        model.series.append(fill(std::move(abovePts), chart::AreaFill{.side = chart::AreaFill::Side::below,
                                                                      .color = withAlphaF(aboveColor(), 0.30),
                                                                      .cutOff = t.high}));
    // The mirror image of the fill before it: from the readings upwards, with the low threshold as
    // cut-off.
    if (anyBelow)
        model.series.append(fill(std::move(belowPts), chart::AreaFill{.side = chart::AreaFill::Side::above,
                                                                      .color = withAlphaF(belowColor(), 0.30),
                                                                      .cutOff = t.low}));
    chart::Series line;
    line.points = std::move(mainPts);
    line.color = accent();
    line.width = 2.5;
    line.curved = curved;
    // Readings beyond a threshold keep a dot at every zoom level, so a single outlier stays
    // visible in a long list; in-range ones get theirs only while few points are visible.
    line.dot = [statuses, dots](int i) -> std::optional<chart::Dot> {
        switch (statuses[i]) {
        case Status::aboveHigh:
            return chart::Dot{2.2, aboveColor(), 0.8, Qt::white};
        case Status::belowLow:
            return chart::Dot{2.2, belowColor(), 0.8, Qt::white};
        case Status::inRange:
            break;
        }
        if (!dots)
            return std::nullopt;
        return chart::Dot{1.4, accent(), 0, Qt::white};
    };
    line.touchable = true;
    line.markerColor = [statuses](int i) { return statusColor(statuses[i]); };
    const QString unit = in.unit;
    line.tooltip = [list, unit, t, utc](int i) { return tooltipText(list[i], unit, t, utc); };
    model.series.append(std::move(line));

    // The line is added whenever the threshold is set, even if valueRange() left it outside the
    // axis.
    if (t.high)
        model.lines.append({.y = *t.high, .color = withAlphaF(aboveColor(), 0.7), .width = 1.5, .dashes = {8, 4},
                            .label = highLineLabel(*t.high, in.unit), .labelColor = aboveColor(),
                            .labelFont = appFont(10), .labelCorner = Qt::TopRightCorner, .labelPadding = 6});
    if (t.low)
        model.lines.append({.y = *t.low, .color = withAlphaF(belowColor(), 0.7), .width = 1.5, .dashes = {8, 4},
                            .label = lowLineLabel(*t.low, in.unit), .labelColor = belowColor(),
                            .labelFont = appFont(10), .labelCorner = Qt::BottomRightCorner, .labelPadding = 6});

    // While box select is armed, the pointer belongs to the selection drag and not to the
    // tooltips.
    model.touchEnabled = !in.boxSelect;
    model.touchDistance = 10;
    model.markerLineColor = Role::border;
    return model;
}

int _dxToIndex(double x, double W, Window w)
{
    if (W - kDragLeft > 0 && w.end > w.start) {
        // The position is taken as a fraction of the plot width right of kDragLeft and held
        // between 0 and 1, so a pointer outside the plot picks the window's first or last reading.
        // Halfway across a window of 100 to 199 gives 49.5, rounded to 50, and so reading 150.
        const double f = std::clamp((x - kDragLeft) / (W - kDragLeft), 0.0, 1.0);
        return w.start + int(std::round(f * (w.end - w.start))); // halves away from zero
    }
    // A chart without plot width or a window of one reading has just one answer; returning here
    // also keeps the division from meeting zero.
    return w.start;
}

std::optional<std::pair<int, int>> _applyDragZoom(std::optional<double> dragStartX, std::optional<double> dragEndX,
                                                  double W, Window w)
{
    // Written as a negated comparison, so a distance that is NaN is refused together with one too
    // short to be a drag.
    if (!dragStartX || !dragEndX || !(std::abs(*dragEndX - *dragStartX) > kMinDrag))
        return std::nullopt;
    const int i = _dxToIndex(*dragStartX, W, w);
    const int j = _dxToIndex(*dragEndX, W, w);
    // The drag may run in either direction; the pair is put in list order.
    const int lo = std::min(i, j), hi = std::max(i, j);
    // Both ends on the same reading would leave a window without a line to draw.
    if (hi - lo < 1)
        return std::nullopt;
    return std::pair{lo, hi};
}

// Works out the thumb from the window. Some figures are in reading steps (w visible, t in the
// list, room the difference), the others in the unit of the bar width B. For 101 readings, a
// window of 25 to 75 and a bar of 400, w is 50 and t 100, the thumb is 200 wide, 200 of track
// remain, and left is 25 / 50 * 200 = 100.
PanBar panBarGeometry(int n, Window win, double B)
{
    PanBar bar;
    bar.w = double(win.end - win.start);
    bar.t = double(n - 1);
    // With the whole list in view, or fewer than two readings, there is nothing to pan; this also
    // guards the divisions below.
    if (bar.t <= 0 || bar.w >= bar.t) {
        bar.empty = true;
        return bar;
    }
    bar.empty = false;
    // A deep zoom into a long list would shrink the thumb to a sliver, so it keeps a width of at
    // least 36.
    bar.thumb = std::max(bar.w / bar.t * B, 36.0);
    // The track is the distance the thumb can travel, not the bar's width. On a bar narrower than
    // the thumb it is zero, and moveToLeft() then refuses to move.
    bar.track = std::max(B - bar.thumb, 0.0);
    bar.room = bar.t - bar.w;
    bar.left = bar.room > 0 ? win.start / bar.room * bar.track : 0;
    return bar;
}

std::optional<std::pair<int, int>> moveToLeft(const PanBar &bar, double p, std::optional<int> zoomStart)
{
    if (bar.empty || bar.track <= 0 || bar.room <= 0 || !std::isfinite(p))
        return std::nullopt;
    // The inverse of the left position in panBarGeometry(): with a track of 200 and room 50, a
    // position of 100 gives start 25. Clamping keeps the thumb on the track and thereby the window
    // inside the list.
    const int s = int(std::round(std::clamp(p, 0.0, bar.track) / bar.track * bar.room));
    // The same start means the same window, so the caller can skip a rebuild for small pointer
    // movements.
    if (zoomStart && *zoomStart == s)
        return std::nullopt;
    // The width of the window is carried over; panning moves both ends by the same amount.
    return std::pair{s, int(std::round(s + bar.w))};
}

// An armed box select takes precedence over the zoom state, because it says what the next drag
// will do.
QString hintText(bool boxSelect, bool zoomed)
{
    if (boxSelect)
        return QStringLiteral("Box select armed \u2014 drag anywhere on the chart to zoom");
    if (!zoomed)
        return QStringLiteral("Enable Box select, then drag anywhere to zoom into a range");
    return QStringLiteral("Enable Box select to re-zoom \u00B7 use the drag box to reset");
}

std::pair<double, double> SelectionPainter::edges(double width) const
{
    // A drag may run leftwards or leave the chart, so the ends are ordered and held inside it:
    // from 300 to 120 on a width of 250 gives 120 and 250. The lower bound of zero keeps the
    // clamp's limits in order.
    const double left = std::clamp(std::min(startX, endX), 0.0, std::max(width, 0.0));
    const double right = std::clamp(std::max(startX, endX), 0.0, std::max(width, 0.0));
    return {left, right};
}

void SelectionPainter::paint(QPainter &painter, QSizeF size) const
{
    const auto [left, right] = edges(size.width());
    // Saved and restored, so the caller's pen and render hints are unchanged afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(left, 0, right - left, size.height()), withAlphaF(color, 0.15));
    painter.setPen(QPen(withAlphaF(color, 0.60), 1.5));
    painter.drawLine(QPointF(left, 0), QPointF(left, size.height()));
    painter.drawLine(QPointF(right, 0), QPointF(right, size.height()));
    painter.restore();
}

bool SelectionPainter::shouldRepaint(const SelectionPainter &old) const
{
    // Compares the two ends alone; the card passes the accent colour for every band it shows.
    return old.startX != startX || old.endX != endX;
}

} // namespace readings

// ---- the card's pieces ----

namespace {

// The "Box select" toggle: radius 8, 10 by 6 of inner spacing, the
// selection-area icon (15), 6 of space, the text (12, semi-bold).
class BoxSelectToggle : public QAbstractButton {
public:
    BoxSelectToggle()
    {
        setText(QStringLiteral("Box select"));
        setFont(appFont(12, 600));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The button keeps no toggle state of its own making: a click flips the card's _boxSelect, and
    // _refresh() passes the result back through here.
    void setArmed(bool armed)
    {
        if (_armed != armed) {
            _armed = armed;
            update();
        }
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // Adds up the same parts paintEvent() lays out, so spacing or icon size has to change in
        // both; the text starts at 10 + 15 + 6 = 31.
        return QSize(10 + 15 + 6 + fm.horizontalAdvance(text()) + 10, std::max(fm.height(), 15) + 12);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VisionColors &c = vc();
        const QColor fg = _armed ? accent() : c.textSecondary;
        p.setBrush(_armed ? withAlphaF(accent(), 0.18) : c.fill);
        p.setPen(QPen(_armed ? accent() : c.border, 1));
        // Moved in by half a pixel, so the one-pixel outline falls inside the widget and is not
        // cut at its edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        ui::paintIcon(p, QRectF(10, (height() - 15) / 2.0, 15, 15), QStringLiteral("highlight_alt"), fg, 15);
        p.setFont(font());
        p.setPen(fg);
        p.drawText(QRectF(10 + 15 + 6, 0, width() - 31, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    bool _armed = false;
};

// The zoom pill: "Viewing k of n" and a close icon; a tap resets the zoom.
class ZoomPill : public QAbstractButton {
public:
    ZoomPill()
    {
        setFont(appFont(11, 600));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // The width follows the text, so the layout has to ask again when "Viewing k of n" changes
        // length.
        return QSize(10 + fm.horizontalAdvance(text()) + 6 + 13 + 10, std::max(fm.height(), 13) + 10);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(withAlphaF(accent(), 0.16));
        p.setPen(QPen(withAlphaF(accent(), 0.5), 1));
        // A radius of half the height makes the ends full half circles.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const int textW = QFontMetrics(font()).horizontalAdvance(text());
        p.setFont(font());
        p.setPen(accent());
        p.drawText(QRectF(10, 0, textW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        ui::paintIcon(p, QRectF(10 + textW + 6, (height() - 13) / 2.0, 13, 13), QStringLiteral("close"), accent(), 13);
    }
};

// A filled, outlined pill around one text (the sampling interval).
class ValuePill : public QWidget {
public:
    ValuePill()
    {
        setFont(appFont(12, 600));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setText(const QString &text)
    {
        _text = text;
        // The text is painted by hand, so it is also given as the accessible name for screen
        // readers.
        setAccessibleName(text);
        // The size hint depends on the text; without this the pill would keep its old width.
        updateGeometry();
        update();
    }
    QString text() const { return _text; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return QSize(fm.horizontalAdvance(_text) + 20, fm.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VisionColors &c = vc();
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(c.fill);
        p.setPen(QPen(c.border, 1));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(font());
        p.setPen(c.text);
        p.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

// A legend entry: a dot 10 across, 6 of space, the label (11, textSecondary).
class LegendItem : public QWidget {
public:
    // Label and colour are fixed at construction; when a threshold changes, _refresh() replaces
    // the items.
    LegendItem(const QString &label, QColor color) : _label(label), _color(color)
    {
        setFont(appFont(11));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(label);
    }
    QString label() const { return _label; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return QSize(10 + 6 + fm.horizontalAdvance(_label) + 1, std::max(fm.height(), 10));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        p.drawEllipse(QRectF(0, (height() - 10) / 2.0, 10, 10));
        p.setFont(font());
        p.setPen(vc().textSecondary);
        p.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
    }

private:
    QString _label;
    QColor _color;
};

// The selection band over the chart; it takes no pointer events.
class SelectionLayer : public QWidget {
public:
    explicit SelectionLayer(QWidget *parent) : QWidget(parent)
    {
        // The band covers the chart, and the mouse events must reach the chart beneath, which the
        // drag recognizer watches.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("selectionBand"));
    }
    void setPainter(const readings::SelectionPainter &painter)
    {
        // Compared before the new painter is stored, since afterwards there would be no old one to
        // compare with.
        const bool repaint = painter.shouldRepaint(_painter);
        _painter = painter;
        if (repaint)
            update();
    }
    const readings::SelectionPainter &painter() const { return _painter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        _painter.paint(p, QSizeF(size()));
    }

private:
    readings::SelectionPainter _painter;
};

// The pan bar: an 18-high area with the track and the thumb; a press
// centres the thumb under the pointer and a drag carries it along.
class PanBarView : public QWidget {
public:
    // The bar stores no position: it asks for the geometry at its current width when it paints and
    // when the pointer moves it, and it reports the wanted left edge. The card stays the one owner
    // of the window.
    PanBarView(std::function<readings::PanBar(double)> geometry, std::function<void(double)> moveTo)
        : _geometry(std::move(geometry)), _moveTo(std::move(moveTo))
    {
        setFixedHeight(18);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("panBar"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const readings::PanBar bar = _geometry(width());
        if (bar.empty)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VisionColors &c = vc();
        const QRectF track(0.5, (height() - 6) / 2.0 + 0.5, width() - 1.0, 5);
        p.setBrush(c.fill);
        p.setPen(QPen(c.border, 1));
        p.drawRoundedRect(track, 2.5, 2.5);
        const QRectF thumb(bar.left + 0.5, 3.5, bar.thumb - 1, 11);
        p.setBrush(withAlphaF(accent(), 0.55));
        p.setPen(QPen(withAlphaF(accent(), 0.80), 1));
        p.drawRoundedRect(thumb, 5.5, 5.5);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        follow(e->position().x());
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (e->buttons() & Qt::LeftButton)
            follow(e->position().x());
    }

private:
    // The thumb's centre follows the pointer: a drag by dx asks for the
    // pressed position plus dx, measured unrounded, so a slow drag moves
    // the window as surely as a fast one.
    void follow(double x)
    {
        const readings::PanBar bar = _geometry(width());
        if (bar.empty)
            return;
        // Half the thumb's width turns the pointer into a left edge: at 200 with a thumb of 200 it
        // asks for 100. The result may lie off the track; moveToLeft() clamps it.
        _moveTo(x - bar.thumb / 2);
    }

    std::function<readings::PanBar(double)> _geometry;
    std::function<void(double)> _moveTo;
};

// Wraps a widget in a box that carries its margins, so hiding the box takes the spacing away as
// well. The box's layout becomes responsible for the content.
QWidget *slot(QWidget *content, QMargins margins, Qt::Alignment align = {})
{
    auto *box = new QWidget;
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(margins);
    l->setSpacing(0);
    l->addWidget(content, 0, align);
    return box;
}

} // namespace

// ---- RangeChip ----

RangeChip *_rangeChip(const QString &label, bool selected, std::function<void()> onTap)
{
    return ui::_filterChip(label, selected, std::move(onTap));
}

// ---- ThresholdInput ----

namespace {
// The label of an empty, unfocused input, where its text would be.
class RestingLabel : public QWidget {
public:
    RestingLabel(const QString &label, QWidget *parent) : QWidget(parent), _label(label)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(appFont(13));
        p.setPen(vc().textSecondary);
        p.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, _label);
    }

private:
    QString _label;
};

constexpr int kInputWidth = 116;
constexpr int kLabelRoom = 7; // above the box, for the floating label
constexpr int kBoxHeight = 40;
constexpr int kInputPadX = 12;
const QString kSuffix = QStringLiteral("\u00B0C");
} // namespace

ThresholdInput::ThresholdInput(const QString &label, const QString &objectName, QWidget *parent)
    : QWidget(parent), _label(label), _edit(new QLineEdit(this))
{
    setObjectName(objectName + QStringLiteral("Box"));
    setFixedSize(kInputWidth, kLabelRoom + kBoxHeight);
    setCursor(Qt::IBeamCursor);
    _edit->setObjectName(objectName);
    _edit->setFrame(false);
    _edit->setFont(appFont(13));
    _edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _edit->setAccessibleName(label);
    // A line edit has no signal for a change of focus, which the floating label depends on, so its
    // focus events are watched instead.
    _edit->installEventFilter(this);
    // The resting label lies where the text goes, so it is drawn on a
    // layer over the field (which paints its own fill).
    _restingLabel = new RestingLabel(label, this);
    connect(_edit, &QLineEdit::textChanged, this, [this] { sync(); });
    sync();
}

void ThresholdInput::setHint(const QString &hint)
{
    _hint = hint;
    sync();
}

QSize ThresholdInput::sizeHint() const { return QSize(kInputWidth, kLabelRoom + kBoxHeight); }

// The label floats when the field has focus or text, so it rests in the field only when it would
// cover nothing.
bool ThresholdInput::floating() const { return _edit->hasFocus() || !_edit->text().isEmpty(); }

// Brings placeholder, geometry and resting label in line with focus and text. It is called on a
// change of text, focus, hint or size and can be repeated without harm.
void ThresholdInput::sync()
{
    // The hint shows only while the label floats above an empty field.
    const QString placeholder = _edit->hasFocus() ? _hint : QString();
    if (_edit->placeholderText() != placeholder)
        _edit->setPlaceholderText(placeholder);
    const int suffixW = QFontMetrics(appFont(13)).horizontalAdvance(kSuffix);
    const int h = _edit->sizeHint().height();
    // The field ends before the unit painted at the right, with 4 of space between, so a long
    // number does not run into it.
    _edit->setGeometry(kInputPadX, kLabelRoom + (kBoxHeight - h) / 2, width() - 2 * kInputPadX - suffixW - 4, h);
    if (_restingLabel) {
        _restingLabel->setGeometry(_edit->geometry());
        _restingLabel->setVisible(!floating());
        _restingLabel->raise();
    }
    update();
}

void ThresholdInput::resizeEvent(QResizeEvent *) { sync(); }

bool ThresholdInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        sync();
    // The events are only observed; returning false lets the field handle them as usual.
    return false;
}

// A press on the frame, the label or the unit lands on this widget and is passed on as focus for
// the field.
void ThresholdInput::mousePressEvent(QMouseEvent *) { _edit->setFocus(Qt::MouseFocusReason); }

void ThresholdInput::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VisionColors &c = vc();
    const bool focused = _edit->hasFocus();
    const bool up = floating();
    const qreal lw = focused ? 1.5 : 1.0;
    // Moved in by half the pen's width, so the thicker outline of a focused input stays within the
    // widget.
    const QRectF box = QRectF(0, kLabelRoom, width(), kBoxHeight).adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2);
    const qreal radius = 12;

    p.setPen(Qt::NoPen);
    p.setBrush(c.fill);
    p.drawRoundedRect(box, radius, radius);

    // The outline, with a gap in the top edge for the floating label.
    const QFont small = appFont(12);
    const qreal labelW = QFontMetricsF(small).horizontalAdvance(_label);
    QPainterPath outline;
    if (up) {
        const qreal gapFrom = kInputPadX - 4, gapTo = kInputPadX + labelW + 4;
        // Starts right of the label, runs clockwise through the four corners and stops left of the
        // label. The path is left open, so the pen draws nothing behind the text.
        outline.moveTo(box.left() + gapTo, box.top());
        outline.lineTo(box.right() - radius, box.top());
        outline.arcTo(QRectF(box.right() - 2 * radius, box.top(), 2 * radius, 2 * radius), 90, -90);
        outline.lineTo(box.right(), box.bottom() - radius);
        outline.arcTo(QRectF(box.right() - 2 * radius, box.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
        outline.lineTo(box.left() + radius, box.bottom());
        outline.arcTo(QRectF(box.left(), box.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
        outline.lineTo(box.left(), box.top() + radius);
        outline.arcTo(QRectF(box.left(), box.top(), 2 * radius, 2 * radius), 180, -90);
        outline.lineTo(box.left() + gapFrom, box.top());
    } else {
        outline.addRoundedRect(box, radius, radius);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(focused ? accent() : c.border, lw));
    p.drawPath(outline);

    // While the label rests, RestingLabel draws it, and the unit is left out.
    if (up) {
        p.setFont(small);
        p.setPen(focused ? accent() : c.textSecondary);
        const qreal h = QFontMetricsF(small).height();
        // Centred on the top edge of the box, half above it; the room above the box exists for
        // this.
        p.drawText(QRectF(kInputPadX, kLabelRoom - h / 2, labelW + 1, h), Qt::AlignLeft | Qt::AlignVCenter, _label);
        p.setFont(appFont(13));
        p.setPen(c.textSecondary);
        p.drawText(QRectF(0, kLabelRoom, width() - kInputPadX, kBoxHeight), Qt::AlignRight | Qt::AlignVCenter, kSuffix);
    }
}

ThresholdInput *_threshInput(const QString &objectName, const std::optional<QString> &hint, const QString &label,
                             std::function<void(OptDouble)> onChange)
{
    auto *input = new ThresholdInput(label, objectName);
    input->setHint(hint.value_or(QString()));
    QObject::connect(input->lineEdit(), &QLineEdit::textChanged, input,
                     [onChange = std::move(onChange)](const QString &text) {
                         // Runs on each change of text, not just at the end of the editing. Text
                         // that is no number gives no value, so the stored threshold applies until
                         // the text can be read.
                         if (onChange)
                             onChange(readings::parseThreshold(text));
                     });
    return input;
}

// ---- ReadingsCard ----

ReadingsCard::ReadingsCard(QWidget *parent) : ui::VisionCard(nullptr, QMargins(22, 22, 22, 22), false, {}, parent)
{
    setObjectName(QStringLiteral("readingsCard"));
    QVBoxLayout *column = contentLayout();
    column->setSpacing(0);

    // Heading: the title; at its right the toggle, the count and the pill.
    auto *heading = new QHBoxLayout;
    heading->setSpacing(0);
    auto *title = new ui::TextLabel(QStringLiteral("Readings"), type::titleMedium(), Role::textStrong);
    title->setObjectName(QStringLiteral("sectionTitle"));
    heading->addWidget(title, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    auto *toggle = new BoxSelectToggle;
    toggle->setObjectName(QStringLiteral("boxSelectToggle"));
    _toggleButton = toggle;
    // The box, not the button, is what _refresh() hides, so the 12 at its right goes too.
    _boxToggle = slot(toggle, QMargins(0, 0, 12, 0));
    heading->addWidget(_boxToggle, 0, Qt::AlignVCenter);
    auto *counts = new QVBoxLayout;
    counts->setSpacing(0);
    _countLabel = new ui::TextLabel({}, appFont(12), Role::textSecondary);
    _countLabel->setObjectName(QStringLiteral("pointCount"));
    _countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counts->addWidget(_countLabel, 0, Qt::AlignRight);
    auto *pill = new ZoomPill;
    pill->setObjectName(QStringLiteral("zoomPill"));
    _pillButton = pill;
    _zoomPill = slot(pill, QMargins(0, 6, 0, 0), Qt::AlignRight);
    counts->addWidget(_zoomPill, 0, Qt::AlignRight);
    heading->addLayout(counts);
    column->addLayout(heading);
    column->addSpacing(12);

    // Range chips and the sampling interval, then the two inputs.
    auto *controls = new QHBoxLayout;
    controls->setSpacing(0);
    auto *chipBox = new QWidget;
    chipBox->setObjectName(QStringLiteral("rangeChips"));
    auto *chips = new ui::WrapLayout(8, 8, chipBox);
    const auto &ranges = readings::readingsRanges();
    for (int i = 0; i < int(ranges.size()); ++i) {
        // Each chip keeps its own index, which _onRangeChip() compares with _rangeIndex.
        RangeChip *chip = _rangeChip(ranges[i].label, i == _rangeIndex, [this, i] { _onRangeChip(i); });
        chip->setObjectName(QStringLiteral("rangeChip%1").arg(i));
        _chips.append(chip);
        chips->addWidget(chip);
    }
    _sampling = new QWidget;
    _sampling->setObjectName(QStringLiteral("samplingInterval"));
    auto *sampling = new QHBoxLayout(_sampling);
    sampling->setContentsMargins(0, 0, 0, 0);
    sampling->setSpacing(8);
    sampling->addWidget(new ui::TextLabel(QStringLiteral("Sampling interval"), appFont(11, 600), Role::textSecondary),
                        0, Qt::AlignVCenter);
    auto *samplingValue = new ValuePill;
    samplingValue->setObjectName(QStringLiteral("samplingIntervalValue"));
    _samplingValue = samplingValue;
    sampling->addWidget(samplingValue, 0, Qt::AlignVCenter);
    chips->addWidget(_sampling);
    controls->addWidget(chipBox, 1, Qt::AlignVCenter);
    controls->addSpacing(12);
    _minInput = _threshInput(QStringLiteral("minInput"), std::nullopt, QStringLiteral("Min"), [this](OptDouble v) {
        // Stored before the refresh and the signal, because thresholds() reads it for the redraw
        // and for whoever answers the signal.
        _minOverride = v;
        _refresh();
        emit thresholdsChanged();
    });
    controls->addWidget(_minInput, 0, Qt::AlignVCenter);
    controls->addSpacing(8);
    _maxInput = _threshInput(QStringLiteral("maxInput"), std::nullopt, QStringLiteral("Max"), [this](OptDouble v) {
        _maxOverride = v;
        _refresh();
        emit thresholdsChanged();
    });
    controls->addWidget(_maxInput, 0, Qt::AlignVCenter);
    column->addLayout(controls);

    // The legend.
    _legendGap = new QWidget;
    // A widget in place of layout spacing, because the gap has to disappear together with the
    // legend.
    _legendGap->setFixedHeight(16);
    column->addWidget(_legendGap);
    _legend = new QWidget;
    _legend->setObjectName(QStringLiteral("legend"));
    // The layout installs itself on the legend widget; _refresh() fetches it from there to refill
    // it.
    new ui::WrapLayout(16, 8, _legend);
    column->addWidget(_legend);
    column->addSpacing(20);

    // The 280-high chart area: spinner, chart or the empty text.
    _chartArea = new QWidget;
    _chartArea->setObjectName(QStringLiteral("chartArea"));
    // The fixed height keeps the card from jumping when spinner, chart and empty text take turns.
    _chartArea->setFixedHeight(280);
    _areaStack = new QStackedLayout(_chartArea);
    _areaStack->setContentsMargins(0, 0, 0, 0);
    _spinnerPage = new ui::StateView(ui::StateView::State{.loading = true});
    _spinnerPage->setObjectName(QStringLiteral("chartSpinner"));
    _areaStack->addWidget(_spinnerPage);
    _emptyText = new ui::TextLabel(QStringLiteral("Not enough readings to chart"), type::bodyMedium(), Role::textMuted);
    _emptyText->setObjectName(QStringLiteral("chartEmpty"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _areaStack->addWidget(_emptyText);
    _chart = new chart::LineChart;
    _chart->setObjectName(QStringLiteral("readingsChart"));
    _areaStack->addWidget(_chart);
    // The band is a child of the chart and in no layout; eventFilter() gives it the chart's size
    // whenever that changes.
    _band = new SelectionLayer(_chart);
    _band->hide();
    _chart->installEventFilter(this);
    _drag = new chart::PanDragRecognizer(_chart);
    // The gestures are forwarded whether or not box select is armed; _dragStart() decides whether
    // one counts.
    connect(_drag, &chart::PanDragRecognizer::started, this, [this](QPointF pos) { _dragStart(pos.x()); });
    connect(_drag, &chart::PanDragRecognizer::updated, this, [this](QPointF pos) { _dragUpdate(pos.x()); });
    connect(_drag, &chart::PanDragRecognizer::ended, this, [this] { _dragEnd(); });
    connect(_drag, &chart::PanDragRecognizer::cancelled, this, [this] { _dragCancel(); });
    column->addWidget(_chartArea);

    // The pan bar and the hint line.
    auto *panBar = new PanBarView(
        [this](double B) {
            // Read at the time of asking, so the bar follows the current readings and zoom.
            return readings::panBarGeometry(int(_readings.size()), window(), B);
        },
        [this](double p) { _panTo(p); });
    _panBar = panBar;
    _panGap = slot(panBar, QMargins(0, 10, 0, 0));
    column->addWidget(_panGap);
    _hint = new ui::TextLabel({}, appFont(11), Role::textMuted);
    _hint->setObjectName(QStringLiteral("chartHint"));
    _hint->setWordWrap(true);
    _hintGap = slot(_hint, QMargins(0, 8, 0, 0));
    column->addWidget(_hintGap);

    connect(toggle, &QAbstractButton::clicked, this, [this] {
        _boxSelect = !_boxSelect;
        // Box select may be switched off while a drag is running, so the recognizer is told as
        // well.
        if (!_boxSelect)
            _drag->cancel();
        _refresh();
    });
    connect(pill, &QAbstractButton::clicked, this, [this] { _resetZoom(); });

    // Sets the first state: without readings the area shows the empty text and the controls that
    // need data are hidden.
    _refresh();
}

void ReadingsCard::setTag(const Tag &tag)
{
    // The typed thresholds are left alone and keep their precedence over the new tag's stored
    // ones.
    _tag = tag;
    // The hints always show the tag's stored thresholds.
    _minInput->setHint(tag.minThreshold ? oneDecimal(*tag.minThreshold) : QString());
    _maxInput->setHint(tag.maxThreshold ? oneDecimal(*tag.maxThreshold) : QString());
    _refresh();
}

void ReadingsCard::setReadings(QList<TagReading> list, ZoomRule rule)
{
    // The index in the list is the chart's x, and spans and gaps assume rising times, so the
    // readings must be in time order. The stable sort keeps readings with equal times as they
    // came.
    std::stable_sort(list.begin(), list.end(),
                     [](const TagReading &a, const TagReading &b) { return a.timestamp < b.timestamp; });
    _readings = std::move(list);
    // Under the other rule the zoom ends stay, and windowOf() fits them to the new list.
    if (rule == ResetZoom)
        _zoomStart = _zoomEnd = std::nullopt;
    // A drag measured against the old list would pick the wrong readings in the new one.
    _drag->cancel();
    _refresh();
}

void ReadingsCard::setLoading(bool loading)
{
    // The old readings are kept during the load, but hasData() is false for that time, so chart,
    // legend and toggle are hidden.
    _readingsLoading = loading;
    if (loading)
        _drag->cancel();
    _refresh();
}

void ReadingsCard::setUtc(bool utc)
{
    if (_utc == utc)
        return;
    _utc = utc;
    _refresh();
}

int ReadingsCard::rangeLimit() const { return readings::readingsRanges()[_rangeIndex].limit; }

readings::Thresholds ReadingsCard::thresholds() const
{
    return readings::effectiveThresholds(_tag, _minOverride, _maxOverride);
}

// One reading makes no line, so two are the minimum for the chart and the controls that depend on
// it.
bool ReadingsCard::hasData() const { return !_readingsLoading && _readings.size() >= 2; }

readings::Window ReadingsCard::window() const { return readings::windowOf(int(_readings.size()), _zoomStart, _zoomEnd); }

void ReadingsCard::_onRangeChip(int index)
{
    if (index == _rangeIndex)
        return; // the selected chip does not reload
    // The chip is marked before the signal goes out. The card fetches nothing itself; the readings
    // of the new range come back through setReadings().
    _rangeIndex = index;
    _refresh();
    emit rangeChosen(index);
}

void ReadingsCard::_resetZoom()
{
    _zoomStart = _zoomEnd = std::nullopt;
    _refresh();
}

void ReadingsCard::_dragStart(double x)
{
    // A refused drag leaves _dragStartX empty, and the update and end handlers go by that, so the
    // rest of the gesture has no effect.
    if (!_boxSelect || !hasData())
        return;
    _dragStartX = _dragEndX = x;
    _refreshBand();
}

void ReadingsCard::_dragUpdate(double x)
{
    if (!_dragStartX)
        return;
    _dragEndX = x;
    _refreshBand();
}

void ReadingsCard::_dragEnd()
{
    if (!_dragStartX)
        return;
    const double W = _chartArea->width();
    // The pixels are mapped onto the current window, so a second drag zooms further in, and the
    // result is again a pair of indexes into the whole list. Too short a drag leaves the zoom as
    // it was.
    if (auto z = readings::_applyDragZoom(_dragStartX, _dragEndX, W, window())) {
        _zoomStart = z->first;
        _zoomEnd = z->second;
    }
    // Cleared whether or not the drag zoomed, so that the refresh hides the band.
    _dragStartX = _dragEndX = std::nullopt;
    _refresh();
}

void ReadingsCard::_dragCancel()
{
    if (!_dragStartX && !_dragEndX)
        return;
    _dragStartX = _dragEndX = std::nullopt;
    // The zoom has not changed, so removing the band is enough.
    _refreshBand();
}

void ReadingsCard::_panTo(double p)
{
    // Worked out afresh from the current window, because each step of a drag moves it.
    const auto bar = readings::panBarGeometry(int(_readings.size()), window(), _panBar->width());
    if (auto z = readings::moveToLeft(bar, p, _zoomStart)) {
        _zoomStart = z->first;
        _zoomEnd = z->second;
        _refresh();
    }
}

bool ReadingsCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _chart && event->type() == QEvent::Resize)
        _band->setGeometry(_chart->rect());
    return ui::VisionCard::eventFilter(watched, event);
}

// Derives the whole card from its state and can be called after any change of it. Hidden parts are
// handled first, the chart is rebuilt when there are data, and band, pan bar and hint follow.
void ReadingsCard::_refresh()
{
    const int n = int(_readings.size());
    const bool data = hasData();
    const bool zoomed = _zoomStart || _zoomEnd;

    _boxToggle->setVisible(data);
    // The member is declared as a more general type; the constructor stored a BoxSelectToggle,
    // which is what makes the cast valid.
    static_cast<BoxSelectToggle *>(_toggleButton)->setArmed(_boxSelect);
    _countLabel->setText(_readingsLoading ? QStringLiteral("Loading\u2026") : QString::number(n) + QStringLiteral(" points"));
    _zoomPill->setVisible(zoomed);
    if (zoomed) {
        _pillButton->setText(
            QStringLiteral("Viewing %1 of %2").arg(readings::_visiblePointCount(n, _zoomStart, _zoomEnd)).arg(n));
        _pillButton->updateGeometry();
    }
    for (int i = 0; i < _chips.size(); ++i)
        _chips[i]->setSelected(i == _rangeIndex);

    // No interval is shown during a load or when no two neighbouring readings are at least a
    // second apart.
    const auto interval = data ? readings::_samplingIntervalSeconds(_readings) : std::nullopt;
    _sampling->setVisible(interval.has_value());
    if (interval)
        static_cast<ValuePill *>(_samplingValue)->setText(readings::_fmtHms(*interval));

    // The legend, rebuilt: its texts follow the thresholds in force.
    const readings::Thresholds t = thresholds();
    const QString unit = _tag.unit.value_or(QString());
    _legendGap->setVisible(data);
    _legend->setVisible(data);
    if (data) {
        QLayout *legend = _legend->layout();
        ui::clearLayout(legend);
        legend->addWidget(new LegendItem(QStringLiteral("In range"), accent()));
        if (t.high)
            legend->addWidget(new LegendItem(readings::aboveHighLegend(*t.high, unit), aboveColor()));
        if (t.low)
            legend->addWidget(new LegendItem(readings::belowLowLegend(*t.low, unit), belowColor()));
    }

    // Loading is asked first, because the old readings are still there while new ones are on their
    // way.
    if (_readingsLoading)
        _areaStack->setCurrentWidget(_spinnerPage);
    else if (n >= 2)
        _areaStack->setCurrentWidget(_chart);
    else
        _areaStack->setCurrentWidget(_emptyText);
    if (data)
        _rebuildChart();

    _refreshBand();
    if (_boxSelect)
        _chart->setCursor(Qt::CrossCursor);
    else
        _chart->unsetCursor();

    // Unzoomed, the window holds the whole list and panBarGeometry() is empty, so the bar and its
    // gap are hidden.
    _panGap->setVisible(data && zoomed);
    // The window can change while the bar keeps its size, so nothing else would make it repaint.
    _panBar->update();
    _hintGap->setVisible(data);
    _hint->setText(readings::hintText(_boxSelect, zoomed));
}

// The band alone: a drag in progress redraws nothing else.
void ReadingsCard::_refreshBand()
{
    const bool dragging = _dragStartX && _dragEndX;
    // Without a drag the layer keeps its last painter; it is hidden, so that does not show.
    if (dragging)
        static_cast<SelectionLayer *>(_band)->setPainter({*_dragStartX, *_dragEndX, accent()});
    _band->setVisible(dragging);
    _band->raise();
}

void ReadingsCard::_rebuildChart()
{
    readings::ChartInput in;
    // The pointer is needed for the length of the call; chartModel() takes its own shared copy of
    // the list for the functions it leaves with the chart.
    in.readings = &_readings;
    in.thresholds = thresholds();
    in.window = window();
    in.unit = _tag.unit.value_or(QString());
    in.utc = _utc;
    in.boxSelect = _boxSelect;
    _chart->setModel(readings::chartModel(in));
}

} // namespace ruvo

#include "moc_readings_chart.cpp"
