#pragma once
// The readings card of the tag detail screen: the tag's readings as a line
// chart against its low and high thresholds (or thresholds typed on the
// card), the range chips, the sampling interval, the legend, and box-select
// zoom with a pan bar.
//
// The card does not talk to the server. The screen owns the load, a
// ui::Loader<QList<TagReading>> _readings whose change callback runs
// _chart->setLoading(_readings.loading()):
//
//   _chart = new ReadingsCard;
//   _chart->setTag(tag);
//   connect(_chart, &ReadingsCard::rangeChosen, this, [this] { _loadReadings(); });
//
//   void TagDetailScreen::_loadReadings()
//   {
//       const QString tagId = id();
//       const int limit = _chart->rangeLimit();
//       _readings.start([tagId, limit](ApiClient api) { return api.tagReadings(tagId, limit); },
//                       [this](QList<TagReading> &list) { _chart->setReadings(list); }, // sorts, clears the zoom
//                       [this] { _chart->setReadings({}, ReadingsCard::KeepZoom); });   // a failure keeps it
//   }
//
//   // the log's "Local"/"UTC" chips: _chart->setUtc(utc);
//   // the log's status column: _chart->thresholds(), signal thresholdsChanged()
//
// The rules the card draws by are plain functions in ruvo::readings below,
// tested on their own.

#include "widgets/filter_chip.h"
#include "models/models.h"
#include "platform/line_chart.h"
#include "widgets/vision_widgets.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <utility>

class QLabel;
class QStackedLayout;

namespace ruvo {

namespace readings {

// The range chips: how many readings a load asks for.
struct ReadingsRange {
    QString label;
    int limit;
};
const std::array<ReadingsRange, 4> &readingsRanges();
inline constexpr int kDefaultRangeIndex = 3; // "All" (a limit of 4096)

// The thresholds in force: the typed override when set, else the tag's own.
struct Thresholds {
    OptDouble low;
    OptDouble high;
};
Thresholds effectiveThresholds(const Tag &tag, OptDouble minOverride, OptDouble maxOverride);

// Above high when the high threshold is set and the value is greater; else
// below low when the low threshold is set and the value is less; else in
// range. Both comparisons are strict. The readings log uses it too.
enum class Status { inRange, aboveHigh, belowLow };
Status statusOf(double value, const Thresholds &t);
// The colour of a status on the chart (accent, red 0xFFEF4444, purple).
QColor statusColor(Status status);

// The stretch of the list in view: start = zoomStart or 0, end = zoomEnd or
// the last position, held inside the list.
struct Window {
    int start = 0;
    int end = -1;
    int count() const { return end - start + 1; }
};
Window windowOf(int n, std::optional<int> zoomStart, std::optional<int> zoomEnd);
// "Viewing k of n": with zoomEnd none, n − (zoomStart or 0); else
// zoomEnd − (zoomStart or 0) + 1.
int _visiblePointCount(int n, std::optional<int> zoomStart, std::optional<int> zoomEnd);

// The y axis of the window's values [dMin, dMax].
struct YRange {
    double minY = 0;
    double maxY = 1;
    double step = 0.5;
    bool operator==(const YRange &) const = default;
};
YRange valueRange(double dMin, double dMax, const Thresholds &t);
// Over the readings of the window.
YRange valueRange(const QList<TagReading> &readings, Window w, const Thresholds &t);
// The left label of a value: one decimal; empty within 0.001 of either end.
QString leftLabel(double value, const YRange &range);

// Bottom labels: interval k = max(ceil(m / 4), 1) readings; labels at the
// window's ends and every multiple of k between them.
int bottomInterval(int visibleCount);
QList<double> bottomLabelPositions(Window w);
// Whole seconds from the window's first reading to its last.
qint64 windowSpanSeconds(const QList<TagReading> &readings, Window w);
// Times with seconds when the window spans less than 600 seconds.
bool timesWithSeconds(qint64 spanSeconds);
// The label at x: reading int(x)'s "MM/dd" over its "HH:mm:ss" or "HH:mm";
// empty outside the list.
QString bottomLabel(double x, const QList<TagReading> &readings, bool withSeconds, bool utc);

// A time as the chart and the log show it: UTC when utc, else local time.
QDateTime inZone(const QDateTime &time, bool utc);

// Smooth curves for windows of at most 500 readings; in-range dots for at
// most 200.
bool curvedFor(int visibleCount);
bool inRangeDotsFor(int visibleCount);

// The tooltip of a reading: "23.91 °C  ▲ above high\nMar 7 · 14:05:09 UTC".
QString tooltipText(const TagReading &reading, const QString &unit, const Thresholds &t, bool utc);

// Legend and threshold line texts: "Above high (8.0°C)", "High 8.0°C".
QString aboveHighLegend(double high, const QString &unit);
QString belowLowLegend(double low, const QString &unit);
QString highLineLabel(double high, const QString &unit);
QString lowLineLabel(double low, const QString &unit);

// The typical gap between readings over the whole list: the upper median
// of the gaps greater than 0 whole seconds; none with fewer than 2 readings
// or no such gap.
std::optional<qint64> _samplingIntervalSeconds(const QList<TagReading> &readings);
// "HH:mm:ss" of a number of seconds; hours do not wrap at 24.
QString _fmtHms(qint64 seconds);

// A threshold input's text as an override: trimmed, empty gives none, text
// that is not a finite decimal number gives none ("inf", "nan", "1e400").
OptDouble parseThreshold(const QString &text);

// Everything the chart is drawn from.
struct ChartInput {
    const QList<TagReading> *readings = nullptr; // sorted oldest first, at least 2
    Thresholds thresholds;
    Window window;
    QString unit;
    bool utc = false;
    bool boxSelect = false; // tooltips and markers are off while set
};
// The chart's model: the area, above, below and main series, the threshold
// lines, ranges, grid, labels and tooltips.
chart::Model chartModel(const ChartInput &in);
// Where the main line sits in the model's series.
int mainSeriesIndex(const ChartInput &in);

// Box-select zoom. The plotted stretch is taken to run from 40 px to the
// right edge of the chart area of width W.
inline constexpr double kDragLeft = 40;
inline constexpr double kMinDrag = 8; // a drag must be longer than this
int _dxToIndex(double x, double W, Window w);
// The new zoom window (start, end) for a finished drag, against the window
// before it; none when the drag is too short or covers one reading.
std::optional<std::pair<int, int>> _applyDragZoom(std::optional<double> dragStartX,
                                                  std::optional<double> dragEndX, double W, Window w);

// The pan bar of width B for n readings and window w.
struct PanBar {
    bool empty = true;
    double w = 0, t = 0; // window width and last position, as reals
    double thumb = 0, track = 0, room = 0, left = 0;
};
PanBar panBarGeometry(int n, Window w, double B);
// The window for a thumb wanted at left edge p; none when it does not move.
std::optional<std::pair<int, int>> moveToLeft(const PanBar &bar, double p, std::optional<int> zoomStart);

// The hint line under the chart.
QString hintText(bool boxSelect, bool zoomed);

// The band of a running box-select drag: the accent at 15 % between the two
// positions (held inside the width), edged by two 1.5 wide lines at 60 %.
struct SelectionPainter {
    double startX = 0;
    double endX = 0;
    QColor color = QColor::fromRgba(brand::accent);
    // The band's left and right edges for a painted width.
    std::pair<double, double> edges(double width) const;
    void paint(QPainter &painter, QSizeF size) const;
    // Painting again is needed only when an edge moved (not the colour).
    bool shouldRepaint(const SelectionPainter &old) const;
};

} // namespace readings

// The range chips (and the readings log's "Local", "UTC" and row-count
// chips) are the kit's filter chip in the accent colour; every click runs
// onTap.
using RangeChip = ui::FilterChip;
RangeChip *_rangeChip(const QString &label, bool selected, std::function<void()> onTap);

// A dense threshold input, 116 wide: an outlined field with a floating
// label, a hint, the suffix "°C" and text of size 13. The line edit inside
// carries the objectName given; the box is named that plus "Box".
class ThresholdInput : public QWidget {
    Q_OBJECT
public:
    ThresholdInput(const QString &label, const QString &objectName, QWidget *parent = nullptr);
    QLineEdit *lineEdit() const { return _edit; }
    void setHint(const QString &hint);
    QString hint() const { return _hint; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    bool floating() const;
    void sync();

    QString _label;
    QString _hint;
    QLineEdit *_edit;
    QWidget *_restingLabel = nullptr;
};
// The input with its label and hint; every change of its text runs onChange
// with the parsed override (parseThreshold).
ThresholdInput *_threshInput(const QString &objectName, const std::optional<QString> &hint,
                             const QString &label, std::function<void(OptDouble)> onChange);

// The whole readings card (a ui::VisionCard, inner spacing 22).
class ReadingsCard : public ui::VisionCard {
    Q_OBJECT
public:
    enum ZoomRule { ResetZoom, KeepZoom };

    explicit ReadingsCard(QWidget *parent = nullptr);

    void setTag(const Tag &tag);
    // A new list (any order; the card keeps it oldest first). A successful
    // load clears the zoom; a failed one hands an empty list with KeepZoom,
    // which leaves the zoom as it was.
    void setReadings(QList<TagReading> readings, ZoomRule rule = ResetZoom);
    void setLoading(bool loading);
    void setUtc(bool utc);

    const QList<TagReading> &readingsList() const { return _readings; }
    bool loading() const { return _readingsLoading; }
    int rangeIndex() const { return _rangeIndex; }
    int rangeLimit() const;
    std::optional<int> zoomStart() const { return _zoomStart; }
    std::optional<int> zoomEnd() const { return _zoomEnd; }
    bool boxSelect() const { return _boxSelect; }
    OptDouble minOverride() const { return _minOverride; }
    OptDouble maxOverride() const { return _maxOverride; }
    // The thresholds in force (overrides, else the tag's).
    readings::Thresholds thresholds() const;
    chart::LineChart *chartView() const { return _chart; }

    void _resetZoom();

Q_SIGNALS:
    // A range chip other than the selected one was tapped; rangeIndex() is
    // already the new one. The screen loads.
    void rangeChosen(int index);
    // A Min or Max override changed.
    void thresholdsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool hasData() const;
    readings::Window window() const;
    void _refresh();
    void _refreshBand();
    void _rebuildChart();
    void _onRangeChip(int index);
    void _dragStart(double x);
    void _dragUpdate(double x);
    void _dragEnd();
    void _dragCancel();
    void _panTo(double pointerX);

    Tag _tag;
    QList<TagReading> _readings;
    bool _readingsLoading = false;
    int _rangeIndex = readings::kDefaultRangeIndex;
    std::optional<int> _zoomStart, _zoomEnd;
    std::optional<double> _dragStartX, _dragEndX;
    bool _boxSelect = false;
    OptDouble _minOverride, _maxOverride;
    bool _utc = false;

    QWidget *_boxToggle;     // the toggle and its 12 of space
    QAbstractButton *_toggleButton;
    ui::TextLabel *_countLabel;
    QWidget *_zoomPill;      // the pill and its 6 of space
    QAbstractButton *_pillButton;
    QList<RangeChip *> _chips;
    QWidget *_sampling;
    QWidget *_samplingValue;
    ThresholdInput *_minInput;
    ThresholdInput *_maxInput;
    QWidget *_legendGap;
    QWidget *_legend;
    QWidget *_chartArea;
    QStackedLayout *_areaStack;
    QWidget *_spinnerPage;
    ui::TextLabel *_emptyText;
    chart::LineChart *_chart;
    QWidget *_band;
    chart::PanDragRecognizer *_drag;
    QWidget *_panGap;
    QWidget *_panBar;
    QWidget *_hintGap;
    ui::TextLabel *_hint;
};

} // namespace ruvo
