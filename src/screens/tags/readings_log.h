#pragma once
// The readings log of the tag detail screen: the loaded readings as a paged
// table, newest first, each with its number, time, value and status against
// the thresholds in force. The card also holds the choice of local time or
// UTC, which the readings chart follows, and how many rows a page shows.
//
// It loads nothing: the screen hands it the chart card's readings list.
//
//   auto *log = new ReadingsLogCard;
//   connect(log, &ReadingsLogCard::utcChanged, chartCard, &ReadingsCard::setUtc);
//   log->setReadings(chartCard->readingsList(), loading);
//   log->setThresholds(chartCard->thresholds());
//   // after a successful load: log->resetPage();
//
// The paging rules are plain functions in ruvo::readings, tested on their own.

#include "models/models.h"
#include "screens/tags/readings_chart.h"
#include "widgets/record_list.h"
#include "widgets/vision_widgets.h"

#include <QList>
#include <QString>
#include <array>

namespace ruvo {

namespace readings {

// The row-count chips in order; -1 is "All".
inline constexpr std::array<int, 7> kLogRowChoices = {100, 200, 500, 1000, 2000, 3000, -1};
inline constexpr int kDefaultLogRows = 100;
QString logRowsLabel(int rows);

// One page of the log over n readings.
struct LogPaging {
    int rows = 1;  // rows per page r (n, or 1 when n is 0, for "All")
    int pages = 1; // P = ceil(n / r), at least 1
    int page = 0;  // the page shown: the stored page held in 0..P-1
    int first = 0; // f = page × r
    int end = 0;   // e = min(f + r, n): the page shows table rows f..e-1
    bool operator==(const LogPaging &) const = default;
};
LogPaging logPaging(qsizetype n, int logRows, int logPage);
// Table row k shows the reading at list position n − k − 1 (newest first),
// numbered n − k.
inline int logPosition(qsizetype n, int k) { return int(n) - k - 1; }
inline int logNumber(qsizetype n, int k) { return int(n) - k; }

// "Above high" red, "Below low" purple, "In range" green.
QString logStatusText(Status status);
QColor logStatusColor(Status status);
// "yyyy-MM-dd HH:mm:ss" in local time, or in UTC followed by " UTC".
QString logTime(const QDateTime &time, bool utc);
// The value with 2 decimals, a blank and the unit (nothing without one).
QString logValue(double value, const OptText &unit);
// "Showing 1–100 of 250" and "Page 1 / 3".
QString showingText(const LogPaging &paging, qsizetype n);
QString pageText(const LogPaging &paging);

} // namespace readings


// The "Temperature log" card (a ui::VisionCard, inner spacing 22).
class ReadingsLogCard : public ui::VisionCard {
    Q_OBJECT
public:
    explicit ReadingsLogCard(QWidget *parent = nullptr);

    // The readings (oldest first, as the chart card keeps them) and whether
    // a readings load runs. The stored page is kept.
    void setReadings(QList<TagReading> readings, bool loading);
    void setUnit(const OptText &unit);
    void setThresholds(const readings::Thresholds &thresholds);
    // Back to the first page (after every successful readings load).
    void resetPage();

    bool utc() const { return _utc; }
    int logRows() const { return _logRows; }
    int logPage() const { return _logPage; }
    readings::LogPaging paging() const;
    ui::RecordList *table() const { return _table; }

Q_SIGNALS:
    // "Local" or "UTC" was chosen (also when it already was).
    void utcChanged(bool utc);

private:
    struct LogRow {
        int position; // in the readings list
        int number;   // shown in "#"
    };
    ui::RowSpec _logRow(const LogRow &row) const;
    void _setUtc(bool utc);
    void _setRows(int rows);
    void _setPage(int page);
    void _refresh();

    QList<TagReading> _readings;
    bool _readingsLoading = false;
    OptText _unit;
    readings::Thresholds _thresholds;
    bool _utc = false;
    int _logRows = readings::kDefaultLogRows;
    int _logPage = 0;

    ui::TextLabel *_count;
    QWidget *_loadingArea;
    QWidget *_emptyArea;
    QWidget *_content;
    ui::FilterChip *_localChip;
    ui::FilterChip *_utcChip;
    QList<ui::FilterChip *> _rowChips;
    ui::RecordListModel<LogRow> *_model;
    ui::RecordList *_table;
    ui::TextLabel *_showing;
    ui::TextLabel *_pageLabel;
    QAbstractButton *_first;
    QAbstractButton *_prev;
    QAbstractButton *_next;
    QAbstractButton *_last;
};

} // namespace ruvo
