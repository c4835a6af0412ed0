/*
 * Shows a list of readings as a paged table, with chips for the time zone and the rows per page.
 * Free functions work out the paging and the texts, while the card holds the list, the row choice,
 * the stored page, the unit, the zone and the thresholds. Changes to the list, the page or the row
 * choice run _refresh, which hands the model the rows of one page. Changes that affect only cell
 * contents ask the model to refresh the rows it has. Those rows carry just a position and a
 * number, so _logRow looks each reading up in the card's current list.
 */
#include "screens/tags/readings_log.h"

#include "widgets/card_page.h"
#include "widgets/wrap_layout.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvo {

// ---- the rules ----

namespace readings {

// A negative row count stands for all rows, here and in logPaging.
QString logRowsLabel(int rows) { return rows < 0 ? QStringLiteral("All") : QString::number(rows); }

// Turns the stored choices into a valid page whatever the list size. With n = 120, logRows = 50
// and logPage = 5 there are (120 + 49) / 50 = 3 pages, the page is held at 2, and the rows run
// from 100 up to but not including 120. An empty list gives one page with first and end both 0.
LogPaging logPaging(qsizetype n, int logRows, int logPage)
{
    LogPaging p;
    const qsizetype count = std::max<qsizetype>(n, 0);
    qsizetype r = logRows < 0 ? (count > 0 ? count : 1) : logRows;
    // The row count is a divisor below, so a choice of 0 has to be raised to 1.
    r = std::max<qsizetype>(r, 1);
    // Rounds up so that a partly filled last page counts. The minimum of one page also keeps the
    // clamp's upper bound from falling below its lower bound, which std::clamp does not allow.
    const qsizetype pages = std::max<qsizetype>((count + r - 1) / r, 1);
    const qsizetype page = std::clamp<qsizetype>(logPage, 0, pages - 1);
    p.rows = int(r);
    p.pages = int(pages);
    p.page = int(page);
    p.first = int(page * r);
    // One past the last row, cut to the list length because the last page may be short.
    p.end = int(std::min(page * r + r, count));
    return p;
}

// There is no default case, so a compiler that checks enum switches can point out a status added
// later; until it is handled, such a status would read "In range".
QString logStatusText(Status status)
{
    switch (status) {
    case Status::aboveHigh:
        return QStringLiteral("Above high");
    case Status::belowLow:
        return QStringLiteral("Below low");
    case Status::inRange:
        break;
    }
    return QStringLiteral("In range");
}

// In-range rows are green here, while the chart's statusColor uses the accent for them.
QColor logStatusColor(Status status)
{
    switch (status) {
    case Status::aboveHigh:
        return QColor::fromRgba(brand::error); // 0xFFEF4444
    case Status::belowLow:
        return QColor::fromRgba(brand::purple);
    case Status::inRange:
        break;
    }
    return QColor::fromRgba(brand::green);
}

// The fixed English locale keeps the digits the same whatever the user's system locale is. Only
// UTC times carry a suffix; local ones are unmarked.
QString logTime(const QDateTime &time, bool utc)
{
    static const QLocale enUs(QLocale::English, QLocale::UnitedStates);
    const QString text = enUs.toString(inZone(time, utc), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return utc ? text + QStringLiteral(" UTC") : text;
}

QString logValue(double value, const OptText &unit)
{
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + unit.value_or(QString());
}

// first counts from 0 and end is exclusive, so only first needs 1 added: 100 and 120 out of 120
// read "Showing 101–120 of 120". For an empty list it would read 1–0, but _refresh calls it only
// when there are readings.
QString showingText(const LogPaging &paging, qsizetype n)
{
    return QStringLiteral("Showing %1\u2013%2 of %3").arg(paging.first + 1).arg(paging.end).arg(n);
}

QString pageText(const LogPaging &paging) { return QStringLiteral("Page %1 / %2").arg(paging.page + 1).arg(paging.pages); }

} // namespace readings

namespace {

// A page button: the icon at 18 in the text colour; disabled, in textMuted
// at 40 % and without an action.
class NavButton : public QAbstractButton {
public:
    NavButton(const QString &icon, const QString &tooltip, const QString &name) : _icon(icon)
    {
        setObjectName(name);
        setToolTip(tooltip); // any text: shown through plainToolTip
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(32, 32); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VisionColors &c = vc();
        // The enabled check matters because _hovered can still be true when a click on the last
        // step disables the button under the pointer.
        if (isEnabled() && (_hovered || isDown())) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.fill);
            // The inset of 1 keeps the smoothed edge of the circle from being cut off at the
            // widget's border.
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        QColor tint = isEnabled() ? c.text : c.textMuted;
        if (!isEnabled())
            tint.setAlphaF(tint.alphaF() * 0.4);
        ui::paintIcon(p, QRectF(rect()), _icon, tint, 18);
    }
    void enterEvent(QEnterEvent *) override
    {
        _hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        _hovered = false;
        update();
    }
    void changeEvent(QEvent *event) override
    {
        // _refresh enables and disables these buttons as the page changes, so the cursor has to
        // follow each time.
        if (event->type() == QEvent::EnabledChange)
            setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The base class also reacts to this event: it releases a button that is disabled while
        // held down.
        QAbstractButton::changeEvent(event);
    }

private:
    QString _icon;
    bool _hovered = false;
};

// A caption of the control rows: "Time", "Rows".
ui::TextLabel *controlCaption(const QString &text)
{
    return new ui::TextLabel(text, appFont(11, 600), Role::textSecondary);
}

// A StateView in a box of a fixed height, without its own margins.
QWidget *stateArea(int height, ui::StateView::State state, const QString &name)
{
    auto *view = new ui::StateView(std::move(state));
    view->setObjectName(name);
    // Relies on the StateView having its layout as soon as it is constructed.
    view->layout()->setContentsMargins(0, 0, 0, 0);
    view->setFixedHeight(height);
    return view;
}

} // namespace

// ---- the card ----

ReadingsLogCard::ReadingsLogCard(QWidget *parent)
    : ui::VisionCard(nullptr, QMargins(22, 22, 22, 22), false, {}, parent)
{
    setObjectName(QStringLiteral("readingsLogCard"));
    QVBoxLayout *column = contentLayout();
    column->setSpacing(0);

    _count = new ui::TextLabel({}, appFont(12), Role::textSecondary);
    _count->setObjectName(QStringLiteral("logCount"));
    column->addWidget(ui::sectionHeading(QStringLiteral("Temperature log"), _count));
    column->addSpacing(14);

    _loadingArea = stateArea(80, {.loading = true}, QStringLiteral("logLoading"));
    column->addWidget(_loadingArea);
    _emptyArea = stateArea(60, {.empty = true, .emptyMessage = QStringLiteral("No readings")},
                           QStringLiteral("logEmpty"));
    column->addWidget(_emptyArea);

    // Holds the controls, the table and the pagination together, so _refresh can show or hide them
    // as one.
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("logContent"));
    auto *body = new QVBoxLayout(_content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    // The controls: the time row and the rows row, wrapping.
    auto *controls = new QWidget;
    controls->setObjectName(QStringLiteral("logControls"));
    auto *wrap = new ui::WrapLayout(16, 12, controls);
    auto *timeRow = new QWidget;
    auto *time = new QHBoxLayout(timeRow);
    time->setContentsMargins(0, 0, 0, 0);
    time->setSpacing(8);
    time->addWidget(controlCaption(QStringLiteral("Time")), 0, Qt::AlignVCenter);
    // The starting selection of the two chips is written out here, not read from _utc, so it must
    // agree with that member's initial value.
    _localChip = _rangeChip(QStringLiteral("Local"), true, [this] { _setUtc(false); });
    _localChip->setObjectName(QStringLiteral("logLocalChip"));
    time->addWidget(_localChip, 0, Qt::AlignVCenter);
    _utcChip = _rangeChip(QStringLiteral("UTC"), false, [this] { _setUtc(true); });
    _utcChip->setObjectName(QStringLiteral("logUtcChip"));
    time->addWidget(_utcChip, 0, Qt::AlignVCenter);
    wrap->addWidget(timeRow);
    auto *rowsRow = new QWidget;
    auto *rows = new QHBoxLayout(rowsRow);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    rows->addWidget(controlCaption(QStringLiteral("Rows")), 0, Qt::AlignVCenter);
    // The chips are appended in the order of kLogRowChoices, because _refresh matches them to the
    // choices by index.
    for (int choice : readings::kLogRowChoices) {
        RangeChip *chip = _rangeChip(readings::logRowsLabel(choice), choice == _logRows,
                                     [this, choice] { _setRows(choice); });
        chip->setObjectName(QStringLiteral("logRows%1").arg(choice < 0 ? QStringLiteral("All") : QString::number(choice)));
        _rowChips.append(chip);
        rows->addWidget(chip, 0, Qt::AlignVCenter);
    }
    wrap->addWidget(rowsRow);
    body->addWidget(controls);
    body->addSpacing(16);

    // The table: its header and only the rows of the shown page.
    auto *header = new ui::ListHeader({{.caption = QStringLiteral("#"), .weight = 0, .fixed = 56},
                                       {.caption = QStringLiteral("Timestamp"), .weight = 4},
                                       {.caption = QStringLiteral("Value"), .weight = 2},
                                       {.caption = QStringLiteral("Status"), .weight = 3}});
    header->setObjectName(QStringLiteral("logHeader"));
    header->setRowPadding(0);
    body->addWidget(header);
    // The cell callback captures the card because a row's text and colours depend on its readings,
    // unit, zone and thresholds.
    _model = new ui::RecordListModel<LogRow>([this](const LogRow &row) { return _logRow(row); },
                                             [](const LogRow &row) { return QString::number(row.number); });
    _table = new ui::RecordList(_model);
    _table->setAccessibleName(QStringLiteral("Readings"));
    _table->setObjectName(QStringLiteral("logTable"));
    _table->setRowsActivatable(false);
    _table->setRowPadding(0);
    _table->setRowHeight(32);
    // The page scrolls, not the table: it is as tall as its rows.
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height comes from _refresh, which sets it again for each page.
    _table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    body->addWidget(_table);
    body->addSpacing(16);

    // The pagination row.
    auto *pagination = new QHBoxLayout;
    pagination->setContentsMargins(0, 0, 0, 0);
    pagination->setSpacing(0);
    _showing = new ui::TextLabel({}, appFont(12), Role::textSecondary);
    _showing->setObjectName(QStringLiteral("logShowing"));
    pagination->addWidget(_showing, 0, Qt::AlignVCenter);
    pagination->addStretch(1);
    _first = new NavButton(QStringLiteral("first_page"), QStringLiteral("First page"), QStringLiteral("logFirstPage"));
    _prev = new NavButton(QStringLiteral("chevron_left"), QStringLiteral("Previous page"), QStringLiteral("logPrevPage"));
    _next = new NavButton(QStringLiteral("chevron_right"), QStringLiteral("Next page"), QStringLiteral("logNextPage"));
    _last = new NavButton(QStringLiteral("last_page"), QStringLiteral("Last page"), QStringLiteral("logLastPage"));
    _pageLabel = new ui::TextLabel({}, appFont(12, 600), Role::text);
    _pageLabel->setObjectName(QStringLiteral("logPageLabel"));
    pagination->addWidget(_first, 0, Qt::AlignVCenter);
    pagination->addWidget(_prev, 0, Qt::AlignVCenter);
    pagination->addSpacing(8);
    pagination->addWidget(_pageLabel, 0, Qt::AlignVCenter);
    pagination->addSpacing(8);
    pagination->addWidget(_next, 0, Qt::AlignVCenter);
    pagination->addWidget(_last, 0, Qt::AlignVCenter);
    body->addLayout(pagination);
    column->addWidget(_content);

    // The buttons work from the page shown, not from the stored one.
    connect(_first, &QAbstractButton::clicked, this, [this] { _setPage(0); });
    // Say page 5 is stored but only 3 pages exist, so page 2 is shown. Going back from the shown
    // page gives 1; from the stored one it would give 4, be held at 2, and the click would seem to
    // do nothing.
    connect(_prev, &QAbstractButton::clicked, this, [this] { _setPage(paging().page - 1); });
    connect(_next, &QAbstractButton::clicked, this, [this] { _setPage(paging().page + 1); });
    connect(_last, &QAbstractButton::clicked, this, [this] { _setPage(paging().pages - 1); });

    // Comes last because it touches the widgets and the model created above.
    _refresh();
}

// Keeps the row choice and the stored page; resetPage is the separate call for returning to the
// start. The refresh must follow at once, since the model's rows still hold positions in the list
// just replaced.
void ReadingsLogCard::setReadings(QList<TagReading> list, bool loading)
{
    _readings = std::move(list);
    _readingsLoading = loading;
    _refresh();
}

// The unit affects only cell text, so neither the paging nor the set of rows is rebuilt.
void ReadingsLogCard::setUnit(const OptText &unit)
{
    if (unit == _unit)
        return;
    _unit = unit;
    _model->refreshAll();
}

void ReadingsLogCard::setThresholds(const readings::Thresholds &t)
{
    if (t.low == _thresholds.low && t.high == _thresholds.high)
        return;
    _thresholds = t;
    _model->refreshAll();
}

void ReadingsLogCard::resetPage()
{
    if (_logPage == 0)
        return;
    _logPage = 0;
    _refresh();
}

// Worked out afresh on each call, and the held page is not written back to _logPage. If the list
// shrinks and later grows again, the stored page comes back into view.
readings::LogPaging ReadingsLogCard::paging() const
{
    return readings::logPaging(_readings.size(), _logRows, _logPage);
}

// Tapping the chip already selected runs all of this again, including the signal. The signal goes
// out last, so listeners find the card already switched.
void ReadingsLogCard::_setUtc(bool utc)
{
    _utc = utc;
    _localChip->setSelected(!utc);
    _utcChip->setSelected(utc);
    _model->refreshAll();
    emit utcChanged(utc);
}

void ReadingsLogCard::_setRows(int rows)
{
    if (rows == _logRows)
        return; // the selected chip does nothing
    _logRows = rows;
    // A page index means a different stretch of the list under another row count, so the view goes
    // back to the start.
    _logPage = 0;
    _refresh();
}

// Takes an index outside the list's pages too, because paging() holds it in range when it is read.
void ReadingsLogCard::_setPage(int page)
{
    _logPage = page;
    _refresh();
}

// row.position must be a valid index into the current _readings, which holds as long as _refresh
// follows every change of the list.
ui::RowSpec ReadingsLogCard::_logRow(const LogRow &row) const
{
    const TagReading &r = _readings.at(row.position);
    const readings::Status status = readings::statusOf(r.value, _thresholds);
    ui::Cell number = ui::Cell::textCell(QString::number(row.number));
    // This width and the weights 4, 2 and 3 below repeat those of the ListHeader in the
    // constructor; change them together or the columns no longer line up with their captions.
    number.fixed = 56;
    number.weight = 0;
    number.font = appFont(12);
    number.tint = Role::textMuted;
    ui::Cell time = ui::Cell::textCell(readings::logTime(r.timestamp, _utc), {}, 4);
    time.font = appFont(13);
    time.tint = Role::text;
    ui::Cell value = ui::Cell::textCell(readings::logValue(r.value, _unit), {}, 2);
    value.font = appFont(13, 600);
    value.tint = Role::text;
    ui::Cell state = ui::Cell::textCell(readings::logStatusText(status), {}, 3);
    state.font = appFont(12);
    state.tint = readings::logStatusColor(status);
    state.dot = readings::logStatusColor(status);
    return {.cells = {number, time, value, state}, .actions = {}};
}

// Brings every widget in line with the stored state. Exactly one of the loading area, the empty
// area and the content is visible, and loading wins even when the list has readings.
void ReadingsLogCard::_refresh()
{
    const qsizetype n = _readings.size();
    _count->setText(_readingsLoading ? QStringLiteral("Loading\u2026") : QString::number(n) + QStringLiteral(" entries"));
    _loadingArea->setVisible(_readingsLoading);
    _emptyArea->setVisible(!_readingsLoading && n == 0);
    const bool shown = !_readingsLoading && n > 0;
    _content->setVisible(shown);
    for (int i = 0; i < _rowChips.size(); ++i)
        _rowChips[i]->setSelected(readings::kLogRowChoices[size_t(i)] == _logRows);
    if (!shown) {
        // Drops the old rows, so that none is left pointing into a list that has since been
        // replaced or emptied.
        _model->setRecords({});
        return;
    }

    // Only the rows of the shown page become rows of the table.
    const readings::LogPaging p = paging();
    QList<LogRow> rows;
    rows.reserve(p.end - p.first);
    // k counts rows in display order; logPosition turns it into an index into the list and
    // logNumber into the number shown.
    for (int k = p.first; k < p.end; ++k)
        rows.append({readings::logPosition(n, k), readings::logNumber(n, k)});
    _model->setRecords(std::move(rows));
    // With the scroll bar off, the table must be exactly as tall as its rows: 20 rows of 32 need
    // 640.
    _table->setFixedHeight(std::max(1, p.end - p.first) * _table->rowHeight());

    _showing->setText(readings::showingText(p, n));
    _pageLabel->setText(readings::pageText(p));
    // With a single page all four buttons are disabled, as page is 0 and pages - 1 is 0 too.
    _first->setEnabled(p.page > 0);
    _prev->setEnabled(p.page > 0);
    _next->setEnabled(p.page < p.pages - 1);
    _last->setEnabled(p.page < p.pages - 1);
}

} // namespace ruvo

#include "moc_readings_log.cpp"
