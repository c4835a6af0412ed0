#pragma once
// Our own line chart: line series drawn with QPainter, with the few
// facilities the screens need and nothing else. It knows nothing of tags.
//
//   chart::Model m;
//   m.minX = 0; m.maxX = 99; m.minY = 0; m.maxY = 24;
//   chart::Series s;
//   s.points = points;                       // {NaN, NaN} breaks line and fill
//   s.color = QColor::fromRgba(brand::accent);
//   s.width = 2.5;
//   s.fill = chart::AreaFill{.color = top, .bottomColor = clear};
//   m.series.append(s);
//   chartWidget->setModel(std::move(m));
//
// Why not Qt Charts: it joins a line across a missing point, so a gap in
// the data looks like data, and its licence does not fit.
//
// Geometry: the plot fills the widget less the reserved strips of the left
// and bottom labels; x and y map linearly from the model's ranges.
//
// Colours: series, fills, dots and dashed lines are fixed colours of the
// model; the chart's own chrome (grid, labels, markers, tooltip box) takes
// palette roles resolved through vc() at paint time, so a theme change only
// repaints. The drawn chart (without the hover marker and tooltip) is kept
// as a pixmap until the model, the size or the palette changes, so a hover
// move only paints the marker and the tooltip.

#include "theme/app_theme.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace ruvo::chart {

// A dot on a point: a filled circle, optionally with a ring around it.
struct Dot {
    qreal radius = 2;
    QColor color;
    qreal ringWidth = 0;
    QColor ringColor = Qt::white;
};

// The shaded area of a series. Side below: from the line down to the plot's
// bottom, or to cutOff and only where the line lies above it. Side above:
// from the line up to the plot's top, or to cutOff and only where the line
// lies below it.
struct AreaFill {
    enum class Side { below, above };
    Side side = Side::below;
    QColor color;                                    // plain fill, or the gradient's top colour
    std::optional<QColor> bottomColor = std::nullopt; // set: a vertical gradient from color to it
    std::optional<double> cutOff = std::nullopt;
};

struct Series {
    // Points in data coordinates; one with a NaN coordinate is a gap that
    // breaks both the line and its fill.
    QList<QPointF> points;
    QColor color;
    qreal width = 2; // 0: no line is drawn
    bool curved = false;
    std::optional<AreaFill> fill = std::nullopt;
    // The dot of a point (by index into points), none for no dot. Unset:
    // no dots at all.
    std::function<std::optional<Dot>(int index)> dot = {};

    // Touch: a touchable series gets a marker (a vertical line from the
    // plot's bottom to the point and a dot in markerColor) and a tooltip
    // line at the point the pointer picks; others give neither.
    bool touchable = false;
    std::function<QColor(int index)> markerColor = {};
    std::function<QString(int index)> tooltip = {}; // empty text: no line
};

// A horizontal dashed line across the plot with an optional label at one of
// the plot's corners, above the line for a top corner, below it for a
// bottom one.
struct HorizontalLine {
    double y = 0;
    QColor color;
    qreal width = 1;
    QList<qreal> dashes = {}; // dash and gap lengths in pixels; empty: solid
    QString label = {};
    QColor labelColor;
    QFont labelFont = appFont(10);
    Qt::Corner labelCorner = Qt::TopRightCorner;
    qreal labelPadding = 6;
};

// The labels of one side: a reserved strip, and a label at the range's two
// ends and at every multiple of the interval between them. The text of a
// value may be empty (no label) and may hold a line break.
struct SideLabels {
    int reserved = 0;
    std::optional<double> interval = std::nullopt;
    std::function<QString(double value)> text = {};
    QFont font = appFont(10);
    Role color = Role::textMuted;
    qreal lineHeight = 1.0; // as a multiple of the font's height
    int gap = 8;            // between the plot's edge and the text
};

struct Model {
    QList<Series> series; // drawn in this order, the first at the back
    QList<HorizontalLine> lines; // drawn over the series
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    // Horizontal grid lines at every multiple of the interval in the y range.
    std::optional<double> gridInterval = std::nullopt;
    Role gridColor = Role::border;
    qreal gridWidth = 1;
    SideLabels left;
    SideLabels bottom;
    // Hover and touch markers and tooltips.
    bool touchEnabled = true;
    qreal touchDistance = 10; // pixels along x
    Role markerLineColor = Role::border;
};

// The values of a range that get a side label: the two ends and the
// multiples of interval between them, ascending (at most 200 of them).
QList<double> labelPositions(double min, double max, std::optional<double> interval);
// The multiples of interval within [min, max] (at most 200 of them).
QList<double> multiplesWithin(double min, double max, double interval);

// The chart widget.
class LineChart : public QWidget {
    Q_OBJECT
public:
    explicit LineChart(QWidget *parent = nullptr);

    void setModel(Model model);
    const Model &model() const { return _model; }

    // The plot's rectangle in widget coordinates.
    QRectF plotRect() const;
    QPointF toPixel(QPointF data) const;

    // The point picked for touch on a series (nearest along x within the
    // touch distance), none when nothing lies near or touch is off.
    std::optional<int> pick(int seriesIndex, qreal pointerX) const;
    // The pointer position the markers and tooltip are shown for, if any.
    std::optional<QPointF> touchPosition() const { return _touch; }
    // Shows the markers and tooltip for a pointer at pos (none clears).
    void setTouchPosition(std::optional<QPointF> pos);
    // The tooltip lines shown now (for the current touch position).
    QStringList tooltipLines() const;

    QSize sizeHint() const override { return QSize(400, 280); }

Q_SIGNALS:
    void touchChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    struct Picked {
        int series;
        int index;
    };
    QList<Picked> pickedPoints() const;
    void paintBase(QPainter &p) const;
    void paintSeries(QPainter &p, const Series &s) const;
    void paintOverlay(QPainter &p) const;

    Model _model;
    std::optional<QPointF> _touch;
    // The drawn chart and what it was drawn for.
    QPixmap _base;
    bool _baseValid = false;
    VisionColors _baseColors;
};

// Recognises horizontal pan drags of the left button on a widget without
// taking the events from it: the widget (and what lies below the filter)
// still gets every press, move and release. Phases: started at the press
// position once the pointer has moved, updated on every move, ended on the
// release, cancelled when the widget is hidden, loses the mouse or Escape
// is pressed during the drag.
class PanDragRecognizer : public QObject {
    Q_OBJECT
public:
    explicit PanDragRecognizer(QWidget *target);
    bool active() const { return _active; }
    void cancel();

Q_SIGNALS:
    void started(QPointF pos);
    void updated(QPointF pos);
    void ended(QPointF pos);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _target;
    bool _pressed = false;
    bool _active = false;
    QPointF _pressPos;
};

} // namespace ruvo::chart
