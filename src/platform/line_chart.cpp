#include "platform/line_chart.h"

#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ruvo::chart {

namespace {

// No axis or grid draws more than this many lines or labels, whatever the
// range and interval say (a range of huge values with a small interval
// would otherwise loop for ever: beyond 2^53 adding 1 changes nothing).
constexpr int kMaxMarks = 200;
// The curve's tension: how far the control points reach towards the
// neighbours, as a share of the distance between them.
constexpr qreal kSmoothness = 0.35;

bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// True when the points' x never decreases over the finite points, so the
// visible stretch can be found by bisection.
bool sortedByX(const QList<QPointF> &points)
{
    double last = -std::numeric_limits<double>::infinity();
    for (const QPointF &p : points) {
        if (!finite(p))
            continue;
        if (p.x() < last)
            return false;
        last = p.x();
    }
    return true;
}

// The first index at or after i whose point is finite (points.size() when none).
int nextFinite(const QList<QPointF> &points, int i)
{
    while (i < points.size() && !finite(points[i]))
        ++i;
    return i;
}

// The first index i whose next finite point (at or after i) has x at or
// beyond the target (strictly beyond when `after`); the size when none.
// Gaps do not disturb the bisection: the next finite point's x never
// decreases with i.
int bisect(const QList<QPointF> &points, double x, bool after)
{
    int lo = 0, hi = int(points.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int f = nextFinite(points, mid);
        if (f < points.size() && (after ? points[f].x() <= x : points[f].x() < x))
            lo = f + 1;
        else
            hi = mid;
    }
    return lo;
}

// The indices worth drawing for an x range: with x in order, those in the
// range and one more on each side; else all of them.
std::pair<int, int> visibleSpan(const QList<QPointF> &points, bool sorted, double minX, double maxX)
{
    const int last = int(points.size()) - 1;
    if (!sorted)
        return {0, last};
    return {std::max(0, bisect(points, minX, false) - 1), std::min(last, bisect(points, maxX, true))};
}

// The pixel path of one run of points, straight or as a smooth curve
// through every point.
QPainterPath runPath(const QList<QPointF> &px, bool curved)
{
    QPainterPath path(px.first());
    if (!curved || px.size() < 3) {
        for (int i = 1; i < px.size(); ++i)
            path.lineTo(px[i]);
        return path;
    }
    const qreal k = kSmoothness / 2;
    for (int i = 0; i + 1 < px.size(); ++i) {
        const QPointF p0 = px[std::max(i - 1, 0)], p1 = px[i], p2 = px[i + 1];
        const QPointF p3 = px[std::min<int>(i + 2, px.size() - 1)];
        path.cubicTo(p1 + (p2 - p0) * k, p2 - (p3 - p1) * k, p2);
    }
    return path;
}

// The edge of a dense run's fill: one point per pixel column, the column's
// highest (top) or lowest, plus the run's two ends. It lies within the
// band the line covers, and a plain polygon fills much faster than the
// zigzag itself.
QPolygonF envelope(const QList<QPointF> &px, bool top)
{
    QPolygonF out;
    out.reserve(qsizetype(std::abs(px.last().x() - px.first().x())) + 4);
    out.append(px.first());
    int i = 0;
    const int n = int(px.size());
    while (i < n) {
        const double column = std::floor(px[i].x());
        QPointF best = px[i];
        int j = i;
        for (; j < n && std::floor(px[j].x()) == column; ++j)
            if (top ? px[j].y() < best.y() : px[j].y() > best.y())
                best = px[j];
        out.append(QPointF(column + 0.5, best.y()));
        i = j;
    }
    out.append(px.last());
    return out;
}

// The fill between a dense run's envelope and an edge row, drawn as one
// image: in each pixel column the rows whose centres the aliased polygon
// through the envelope covers, in the brush's colour for the row. Scan-
// converting a polygon of a thousand edges cost several times more than
// writing those pixels. False when it cannot be done so (a scaled
// painter, a run out of x order): the caller draws the polygon.
bool fillColumns(QPainter &p, const QPolygonF &top, bool below, qreal edge, const QBrush &brush, const QRectF &bounds)
{
    QPaintDevice *device = p.device();
    if (!device || device->devicePixelRatioF() != 1.0 || !p.transform().isIdentity() || top.size() < 2)
        return false;
    // The column centres in order (the run's own ends may lie either side
    // of their column's centre).
    for (qsizetype i = 2; i + 1 < top.size(); ++i)
        if (!(top[i].x() > top[i - 1].x()))
            return false;
    if (!(top.last().x() >= top.first().x()))
        return false;
    const QRect area = bounds.toAlignedRect() & QRect(0, 0, device->width(), device->height());
    // The columns whose centres lie within the run.
    const int c0 = std::max(int(std::ceil(top.first().x() - 0.5)), area.left());
    const int c1 = std::min(int(std::floor(top.last().x() - 0.5)), area.right());
    if (area.isEmpty() || c1 < c0)
        return true;
    const int edgeRow = int(std::ceil(edge - 0.5));
    std::vector<std::pair<int, int>> rows(size_t(c1 - c0 + 1)); // [from, to) per column
    int rTop = area.bottom() + 1, rEnd = area.top();
    qsizetype k = 0;
    for (int c = c0; c <= c1; ++c) {
        const double x = c + 0.5;
        while (k + 2 < top.size() && top[k + 1].x() < x)
            ++k;
        const QPointF a = top[k], b = top[k + 1];
        const double y = b.x() > a.x() ? a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()) : b.y();
        const int lineRow = int(std::ceil(std::clamp(y, -1e6, 1e6) - 0.5));
        const int from = std::max(below ? lineRow : edgeRow, area.top());
        const int to = std::min(below ? edgeRow : lineRow, area.bottom() + 1);
        rows[size_t(c - c0)] = {from, to};
        if (to > from) {
            rTop = std::min(rTop, from);
            rEnd = std::max(rEnd, to);
        }
    }
    if (rEnd <= rTop)
        return true;
    // The brush's colour on each row, as the painter works it out.
    QImage strip(1, rEnd - rTop, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter sp(&strip);
        sp.setCompositionMode(QPainter::CompositionMode_Source);
        sp.translate(-c0, -rTop);
        sp.fillRect(QRect(c0, rTop, 1, rEnd - rTop), brush);
    }
    QImage image(c1 - c0 + 1, rEnd - rTop, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int r = rTop; r < rEnd; ++r) {
        const QRgb colour = reinterpret_cast<const QRgb *>(strip.constScanLine(r - rTop))[0];
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(r - rTop));
        for (size_t c = 0; c < rows.size(); ++c)
            if (r >= rows[c].first && r < rows[c].second)
                line[c] = colour;
    }
    p.drawImage(QPoint(c0, rTop), image);
    return true;
}

// The picture of a dot, centred in a square pixmap; cached by look. The
// look is found by its numbers: a chart stamps thousands of dots, and a
// key written out as text cost more than the stamping.
QPixmap dotStamp(const Dot &dot, qreal dpr)
{
    struct Look {
        qreal radius;
        QRgb color;
        qreal ringWidth;
        QRgb ringColor;
        qreal dpr;
        bool operator==(const Look &) const = default;
    };
    static std::vector<std::pair<Look, QPixmap>> stamps;
    const Look look{dot.radius, dot.color.rgba(), dot.ringWidth, dot.ringColor.rgba(), dpr};
    for (const auto &[known, pixmap] : stamps)
        if (known == look)
            return pixmap;
    if (stamps.size() > 256)
        stamps.clear(); // looks come from a handful of constants; never grow
    const qreal outer = dot.radius + std::max<qreal>(dot.ringWidth, 0);
    const int side = int(std::ceil(2 * outer + 2));
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter q(&pm);
    q.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2.0, side / 2.0);
    q.setPen(Qt::NoPen);
    q.setBrush(dot.color);
    q.drawEllipse(c, dot.radius, dot.radius);
    if (dot.ringWidth > 0) {
        q.setPen(QPen(dot.ringColor, dot.ringWidth));
        q.setBrush(Qt::NoBrush);
        const qreal r = dot.radius + dot.ringWidth / 2;
        q.drawEllipse(c, r, r);
    }
    q.end();
    stamps.emplace_back(look, pm);
    return pm;
}

// More points than pixels across: drawn through the fast path below.
bool dense(const QList<QPointF> &px)
{
    return px.size() >= 3 && px.size() > std::abs(px.last().x() - px.first().x());
}

// A dense run reduced to what can show: per pixel column its lowest and
// highest point in their order, and the run's two ends. Straight lines
// through them cover the column as the zigzag through every point does,
// at a fraction of the segments.
QList<QPointF> decimated(const QList<QPointF> &px)
{
    QList<QPointF> out;
    const int n = int(px.size());
    out.reserve(std::min<qsizetype>(n, 2 * qsizetype(std::abs(px.last().x() - px.first().x()) + 2) + 2));
    int lastKept = 0;
    out.append(px.first());
    const auto keep = [&](int k) {
        if (k != lastKept) {
            out.append(px[k]);
            lastKept = k;
        }
    };
    int i = 0;
    while (i < n) {
        const double column = std::floor(px[i].x());
        int j = i, lo = i, hi = i;
        while (j < n && std::floor(px[j].x()) == column) {
            if (px[j].y() < px[lo].y())
                lo = j;
            if (px[j].y() > px[hi].y())
                hi = j;
            ++j;
        }
        keep(std::min(lo, hi));
        keep(std::max(lo, hi));
        i = j;
    }
    keep(n - 1);
    return out;
}

// The data-to-pixel mapping of a plot, worked out once for the thousands
// of points of a paint. In halves, so that a range across most of the
// number line (readings of -1e308 and 1e308) does not overflow to
// infinity.
struct Mapping {
    double left, bottom, width, height;
    double halfMinX, halfSpanX, halfMinY, halfSpanY;
    Mapping(const QRectF &plot, const Model &m)
        : left(plot.left()), bottom(plot.bottom()), width(plot.width()), height(plot.height()),
          halfMinX(m.minX / 2), halfSpanX(m.maxX / 2 - m.minX / 2), halfMinY(m.minY / 2),
          halfSpanY(m.maxY / 2 - m.minY / 2)
    {
    }
    QPointF operator()(QPointF data) const
    {
        const double fx = (data.x() / 2 - halfMinX) / halfSpanX;
        const double fy = (data.y() / 2 - halfMinY) / halfSpanY;
        return QPointF(left + fx * width, bottom - fy * height);
    }
};

} // namespace

QList<double> multiplesWithin(double min, double max, double interval)
{
    QList<double> out;
    if (!(interval > 0) || !std::isfinite(min) || !std::isfinite(max) || !std::isfinite(interval) || max < min)
        return out;
    // A whisker of tolerance so that ends which are multiples up to
    // rounding count as multiples.
    const double eps = 1e-9;
    const double first = std::ceil(min / interval - eps);
    const double last = std::floor(max / interval + eps);
    if (!std::isfinite(first) || !std::isfinite(last) || last - first + 1 > kMaxMarks)
        return out;
    for (double k = first; k <= last; k += 1) {
        double v = k * interval;
        if (std::abs(v) < interval * 1e-9)
            v = 0; // never "-0.0"
        out.append(v);
    }
    return out;
}

QList<double> labelPositions(double min, double max, std::optional<double> interval)
{
    QList<double> out;
    if (!std::isfinite(min) || !std::isfinite(max) || max < min)
        return out;
    out.append(min);
    if (interval) {
        const double tolerance = *interval * 1e-9;
        for (double v : multiplesWithin(min, max, *interval))
            if (v > min + tolerance && v < max - tolerance)
                out.append(v);
    }
    if (max > min)
        out.append(max);
    return out;
}

// ---- LineChart ----

LineChart::LineChart(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LineChart::setModel(Model model)
{
    _model = std::move(model);
    // Ranges that can be drawn: finite, and wide enough that their ends
    // differ even far out on the number line.
    const auto usable = [](double &min, double &max) {
        if (!std::isfinite(min) || !std::isfinite(max)) {
            min = 0;
            max = 1;
        }
        if (!(max > min)) {
            const double room = std::max(1.0, std::abs(min) * 1e-9);
            min = std::max(min - room, -std::numeric_limits<double>::max());
            max = std::min(max + room, std::numeric_limits<double>::max());
        }
    };
    usable(_model.minX, _model.maxX);
    usable(_model.minY, _model.maxY);
    _baseValid = false;
    if (!_model.touchEnabled && _touch) {
        _touch.reset();
        emit touchChanged();
    }
    update();
}

QRectF LineChart::plotRect() const
{
    return QRectF(_model.left.reserved, 0, std::max(0, width() - _model.left.reserved),
                  std::max(0, height() - _model.bottom.reserved));
}

QPointF LineChart::toPixel(QPointF data) const { return Mapping(plotRect(), _model)(data); }

std::optional<int> LineChart::pick(int seriesIndex, qreal pointerX) const
{
    if (!_model.touchEnabled || seriesIndex < 0 || seriesIndex >= _model.series.size())
        return std::nullopt;
    const QList<QPointF> &pts = _model.series[seriesIndex].points;
    const QRectF r = plotRect();
    if (r.width() <= 0)
        return std::nullopt;
    // The data x under the pointer, and the touch distance in data units.
    const double span = _model.maxX - _model.minX;
    const double x = _model.minX + (pointerX - r.left()) / r.width() * span;
    const double reach = _model.touchDistance / r.width() * span;
    std::optional<int> best;
    double bestDist = reach;
    auto consider = [&](int i) {
        const QPointF &p = pts[i];
        if (!finite(p) || p.x() < _model.minX || p.x() > _model.maxX)
            return;
        const double d = std::abs(p.x() - x);
        if (d <= bestDist && (!best || d < bestDist)) {
            best = i;
            bestDist = d;
        }
    };
    const auto [from, to] = visibleSpan(pts, sortedByX(pts), x - reach, x + reach);
    for (int i = from; i <= to; ++i)
        consider(i);
    return best;
}

QList<LineChart::Picked> LineChart::pickedPoints() const
{
    QList<Picked> out;
    if (!_touch || !_model.touchEnabled)
        return out;
    for (int s = 0; s < _model.series.size(); ++s) {
        if (!_model.series[s].touchable)
            continue;
        if (auto i = pick(s, _touch->x()))
            out.append({s, *i});
    }
    return out;
}

void LineChart::setTouchPosition(std::optional<QPointF> pos)
{
    if (!_model.touchEnabled)
        pos.reset();
    const auto before = pickedPoints();
    _touch = pos;
    const auto after = pickedPoints();
    const bool same = before.size() == after.size() &&
                      std::equal(before.begin(), before.end(), after.begin(), [](const Picked &a, const Picked &b) {
                          return a.series == b.series && a.index == b.index;
                      });
    if (!same) {
        update();
        emit touchChanged();
    }
}

QStringList LineChart::tooltipLines() const
{
    QStringList lines;
    for (const Picked &p : pickedPoints()) {
        const Series &s = _model.series[p.series];
        if (!s.tooltip)
            continue;
        const QString text = s.tooltip(p.index);
        if (!text.isEmpty())
            lines.append(text);
    }
    return lines;
}

void LineChart::mouseMoveEvent(QMouseEvent *event)
{
    setTouchPosition(event->position());
    QWidget::mouseMoveEvent(event);
}

void LineChart::mousePressEvent(QMouseEvent *event)
{
    // A touch shows the marker and tooltip too; the press is the chart's.
    setTouchPosition(event->position());
    event->accept();
}

void LineChart::leaveEvent(QEvent *event)
{
    setTouchPosition(std::nullopt);
    QWidget::leaveEvent(event);
}

void LineChart::resizeEvent(QResizeEvent *event)
{
    _baseValid = false;
    QWidget::resizeEvent(event);
}

void LineChart::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    const VisionColors &colors = vc();
    if (!_baseValid || _base.size() != pixels || !(_baseColors == colors)) {
        if (_base.size() != pixels || _base.devicePixelRatio() != dpr) {
            _base = QPixmap(pixels);
            _base.setDevicePixelRatio(dpr);
        }
        _base.fill(Qt::transparent);
        QPainter bp(&_base);
        paintBase(bp);
        _baseValid = true;
        _baseColors = colors;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, _base);
    paintOverlay(p);
}

void LineChart::paintBase(QPainter &p) const
{
    const VisionColors &c = vc();
    const QRectF plot = plotRect();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    p.setRenderHint(QPainter::Antialiasing);

    // Grid: crisp horizontal lines on whole pixels. A line that wide with
    // square caps is a rectangle, and filling it costs a fraction of
    // stroking it.
    if (_model.gridInterval) {
        const QColor gridColor = c.role(_model.gridColor);
        const qreal w = _model.gridWidth;
        p.setPen(QPen(gridColor, w));
        for (double v : multiplesWithin(_model.minY, _model.maxY, *_model.gridInterval)) {
            const qreal y = std::round(toPixel(QPointF(_model.minX, v)).y()) + 0.5 * std::fmod(w, 2.0);
            if (w > 0)
                p.fillRect(QRectF(plot.left() - w / 2, y - w / 2, plot.width() + w, w), gridColor);
            else
                p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y)); // cosmetic: one pixel
        }
    }

    for (const Series &s : _model.series)
        paintSeries(p, s);

    // Dashed lines and their labels, only within the y range.
    for (const HorizontalLine &line : _model.lines) {
        if (!std::isfinite(line.y) || line.y < _model.minY || line.y > _model.maxY)
            continue;
        const qreal y = toPixel(QPointF(_model.minX, line.y)).y();
        QPen pen(line.color, line.width);
        pen.setCapStyle(Qt::FlatCap);
        if (!line.dashes.isEmpty() && line.width > 0) {
            QList<qreal> pattern;
            for (qreal d : line.dashes)
                pattern.append(d / line.width); // Qt measures dashes in pen widths
            pen.setDashPattern(pattern);
        }
        p.setPen(pen);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        if (line.label.isEmpty())
            continue;
        const QFontMetricsF fm(line.labelFont);
        const qreal w = fm.horizontalAdvance(line.label), h = fm.height();
        const bool right = line.labelCorner == Qt::TopRightCorner || line.labelCorner == Qt::BottomRightCorner;
        const bool top = line.labelCorner == Qt::TopLeftCorner || line.labelCorner == Qt::TopRightCorner;
        const qreal x = right ? plot.right() - line.labelPadding - w : plot.left() + line.labelPadding;
        const qreal ty = top ? y - line.labelPadding / 2 - h : y + line.labelPadding / 2;
        p.setFont(line.labelFont);
        p.setPen(line.labelColor);
        p.drawText(QRectF(x, ty, w + 1, h), Qt::AlignLeft | Qt::AlignVCenter, line.label);
    }

    // Side labels. The ends are placed first; a label between them that
    // would overlap one already placed is left out.
    auto drawLabels = [&](const SideLabels &side, bool vertical) {
        if (!side.text)
            return;
        const double min = vertical ? _model.minY : _model.minX;
        const double max = vertical ? _model.maxY : _model.maxX;
        QList<double> values = labelPositions(min, max, side.interval);
        if (values.size() > 2)
            std::rotate(values.begin() + 1, values.end() - 1, values.end()); // min, max, then the rest
        const QFontMetricsF fm(side.font);
        const qreal lineH = fm.height() * side.lineHeight;
        QList<QRectF> placed;
        p.setFont(side.font);
        p.setPen(c.role(side.color));
        for (double v : values) {
            const QString text = side.text(v);
            if (text.isEmpty())
                continue;
            const QStringList lines = text.split(QLatin1Char('\n'));
            qreal w = 0;
            for (const QString &l : lines)
                w = std::max(w, fm.horizontalAdvance(l));
            const qreal h = lineH * lines.size();
            const QPointF at = toPixel(vertical ? QPointF(_model.minX, v) : QPointF(v, _model.minY));
            QRectF box;
            if (vertical) {
                box = QRectF(plot.left() - side.gap - w, at.y() - h / 2, w, h);
                box.moveTop(std::clamp(box.top(), 0.0, std::max(0.0, height() - h)));
            } else {
                box = QRectF(at.x() - w / 2, plot.bottom() + side.gap, w, h);
                box.moveLeft(std::clamp(box.left(), 0.0, std::max(0.0, width() - w)));
            }
            const QRectF room = box.adjusted(-3, -1, 3, 1);
            if (std::any_of(placed.begin(), placed.end(), [&](const QRectF &r) { return r.intersects(room); }))
                continue;
            placed.append(room);
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(QRectF(box.left(), box.top() + i * lineH, w + 1, lineH),
                           (vertical ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter, lines[i]);
        }
    };
    drawLabels(_model.left, true);
    drawLabels(_model.bottom, false);
}

void LineChart::paintSeries(QPainter &p, const Series &s) const
{
    const QList<QPointF> &pts = s.points;
    if (pts.isEmpty())
        return;
    const QRectF plot = plotRect();
    const Mapping toPx(plot, _model);

    // The stretch of points that can show: with x in order, the points in
    // the x range and one neighbour on each side (the lines cross the edge).
    const auto [from, to] = visibleSpan(pts, sortedByX(pts), _model.minX, _model.maxX);

    // Runs of consecutive finite points, in pixels.
    QList<QList<QPointF>> runs;
    QList<QPointF> current;
    qreal topPx = plot.bottom();
    for (int i = from; i <= to; ++i) {
        if (!finite(pts[i])) {
            if (!current.isEmpty())
                runs.append(std::move(current));
            current = {};
            continue;
        }
        const QPointF px = toPx(pts[i]);
        if (pts[i].x() >= _model.minX && pts[i].x() <= _model.maxX)
            topPx = std::min(topPx, px.y());
        current.append(px);
    }
    if (!current.isEmpty())
        runs.append(std::move(current));
    // Dense runs: decimated, straight, and the fill without antialiasing
    // (its top edge lies under the line, its sides are a pixel wide anyway).
    QList<bool> denseRun(runs.size());
    for (int r = 0; r < runs.size(); ++r) {
        denseRun[r] = runs[r].size() >= 2 && dense(runs[r]);
        if (denseRun[r])
            runs[r] = decimated(runs[r]);
    }

    p.save();
    // Lines and fills stay inside the plot across; a little room above and
    // below for line caps.
    p.setClipRect(plot.adjusted(0, -4, 0, 4));
    if (s.fill) {
        const AreaFill &f = *s.fill;
        qreal edge = f.side == AreaFill::Side::below ? plot.bottom() : plot.top();
        QRectF clip = plot;
        if (f.cutOff && std::isfinite(*f.cutOff)) {
            edge = toPx(QPointF(_model.minX, *f.cutOff)).y();
            if (f.side == AreaFill::Side::below)
                clip.setBottom(std::min(edge, plot.bottom()));
            else
                clip.setTop(std::max(edge, plot.top()));
        }
        if (clip.height() > 0) {
            p.save();
            p.setClipRect(clip, Qt::IntersectClip);
            QBrush brush(f.color);
            if (f.bottomColor) {
                const qreal top = std::min(topPx, edge), bottom = std::max(topPx, edge);
                QLinearGradient g(0, top, 0, bottom > top ? bottom : top + 1);
                g.setColorAt(0, f.color);
                g.setColorAt(1, *f.bottomColor);
                brush = QBrush(g);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(brush);
            for (int r = 0; r < runs.size(); ++r) {
                const QList<QPointF> &run = runs[r];
                if (run.size() < 2)
                    continue; // one point has no area
                if (denseRun[r]) {
                    const bool below = f.side == AreaFill::Side::below;
                    QPolygonF area = envelope(run, below);
                    if (fillColumns(p, area, below, edge, brush, clip))
                        continue;
                    area.append(QPointF(run.last().x(), edge));
                    area.append(QPointF(run.first().x(), edge));
                    p.setRenderHint(QPainter::Antialiasing, false);
                    p.drawPolygon(area);
                    p.setRenderHint(QPainter::Antialiasing);
                    continue;
                }
                QPainterPath area = runPath(run, s.curved);
                area.lineTo(run.last().x(), edge);
                area.lineTo(run.first().x(), edge);
                area.closeSubpath();
                p.drawPath(area);
            }
            p.restore();
        }
    }
    if (s.width > 0 && s.color.alpha() > 0) {
        const QPen pen(s.color, s.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Separate segments with square ends: at this density they read as
        // one line, and the stroker skips thousands of joins.
        const QPen densePen(s.color, s.width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
        p.setBrush(Qt::NoBrush);
        QList<QLineF> segments;
        for (int r = 0; r < runs.size(); ++r) {
            const QList<QPointF> &run = runs[r];
            if (run.size() < 2)
                continue;
            if (denseRun[r]) {
                segments.clear();
                segments.reserve(run.size() - 1);
                for (int i = 0; i + 1 < run.size(); ++i)
                    segments.append(QLineF(run[i], run[i + 1]));
                p.setPen(densePen);
                p.drawLines(segments);
            } else if (s.curved) {
                p.setPen(pen);
                p.drawPath(runPath(run, true));
            } else {
                p.setPen(pen);
                p.drawPolyline(run.constData(), int(run.size()));
            }
        }
    }
    p.restore();

    if (s.dot) {
        p.save();
        p.setClipRect(rect());
        for (int i = from; i <= to; ++i) {
            const QPointF &d = pts[i];
            if (!finite(d) || d.x() < _model.minX || d.x() > _model.maxX)
                continue;
            const std::optional<Dot> dot = s.dot(i);
            if (!dot)
                continue;
            // Each look is drawn once and stamped: hundreds of
            // out-of-range dots cost a blit each.
            const QPixmap stamp = dotStamp(*dot, p.device() ? p.device()->devicePixelRatioF() : 1.0);
            const QPointF c = toPx(d);
            const qreal half = stamp.width() / stamp.devicePixelRatio() / 2;
            p.drawPixmap(QPoint(int(std::round(c.x() - half)), int(std::round(c.y() - half))), stamp);
        }
        p.restore();
    }
}

void LineChart::paintOverlay(QPainter &p) const
{
    const QList<Picked> picked = pickedPoints();
    if (picked.isEmpty())
        return;
    const VisionColors &c = vc();
    const QRectF plot = plotRect();
    p.setRenderHint(QPainter::Antialiasing);
    std::optional<QPointF> anchor; // the highest marker: the tooltip goes above it
    for (const Picked &pk : picked) {
        const Series &s = _model.series[pk.series];
        const QPointF at = toPixel(s.points[pk.index]);
        const qreal x = std::round(at.x()) + 0.5;
        p.setPen(QPen(c.role(_model.markerLineColor), 1));
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, at.y()));
        p.setPen(QPen(QColor(Qt::white), 1));
        p.setBrush(s.markerColor ? s.markerColor(pk.index) : s.color);
        p.drawEllipse(at, 3.5, 3.5); // radius 3 and a ring 1 wide
        if (!anchor || at.y() < anchor->y())
            anchor = at;
    }
    const QStringList lines = tooltipLines();
    if (lines.isEmpty() || !anchor)
        return;
    const QString text = lines.join(QLatin1Char('\n'));
    const QFont font = appFont(12);
    const QFontMetricsF fm(font);
    const QRectF textBox = fm.boundingRect(QRectF(0, 0, 240, 1000), Qt::AlignHCenter | Qt::TextWordWrap, text);
    const qreal padX = 10, padY = 7;
    QRectF box(0, 0, textBox.width() + 2 * padX, textBox.height() + 2 * padY);
    const qreal gap = 10;
    qreal top = anchor->y() - gap - box.height();
    if (top < 0)
        top = anchor->y() + gap; // no room above: below the point
    box.moveTopLeft(QPointF(anchor->x() - box.width() / 2, top));
    box.moveLeft(std::clamp(box.left(), 0.0, std::max(0.0, width() - box.width())));
    box.moveTop(std::clamp(box.top(), 0.0, std::max(0.0, height() - box.height())));
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.fill);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setFont(font);
    p.setPen(c.text);
    p.drawText(box.adjusted(padX, padY, -padX, -padY), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
}

// ---- PanDragRecognizer ----

PanDragRecognizer::PanDragRecognizer(QWidget *target) : QObject(target), _target(target)
{
    target->installEventFilter(this);
}

void PanDragRecognizer::cancel()
{
    const bool was = _active;
    _pressed = _active = false;
    if (was)
        emit cancelled();
}

bool PanDragRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _target)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            cancel();
            _pressed = true;
            _pressPos = e->position();
        } else {
            cancel(); // another button during a drag ends it without a result
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!_pressed || !(e->buttons() & Qt::LeftButton))
            break;
        if (!_active) {
            _active = true;
            emit started(_pressPos);
        }
        emit updated(e->position());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        const bool was = _active;
        _pressed = _active = false;
        if (was)
            emit ended(e->position());
        break;
    }
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            cancel();
        break;
    case QEvent::Hide:
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
    case QEvent::TouchCancel:
        cancel();
        break;
    default:
        break;
    }
    return false; // the target and what lies below still get the event
}

} // namespace ruvo::chart

#include "moc_line_chart.cpp"
