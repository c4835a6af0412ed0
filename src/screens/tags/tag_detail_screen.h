#pragma once
// The page of one sensor tag at "/tags/:id": the header, the facts grid,
// the readings chart, the alerts with their Acknowledge action, the asset
// details, the latest events and the readings log.
//
// The tag list pushes it with the loaded Tag attached: that tag shows at
// once and is fetched again. The map opens it with nothing attached: a
// spinner shows until the tag arrives. The page loads once, when first
// shown, and does not follow a change of organisation; every later load
// (Retry, after an edit) uses the organisation then selected. Each
// successful tag load starts the readings, alerts and events loads; each
// of them, and each range chosen on the chart, applies only its newest
// answer.
//
// The texts the page builds from a tag, an alert or an event are plain
// functions in ruvo::tagdetail below, tested on their own.

#include "screens/tags/readings_chart.h"
#include "screens/tags/readings_log.h"
#include "widgets/detail_screen.h"
#include "widgets/facts_grid.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ruvo {

namespace tagdetail {

// The eight facts of the grid, labels as written (the grid upper-cases
// them): Type, Chip, Battery, Readings, Thresholds, Last reader, SKU, Last
// seen.
std::vector<ui::FactsGrid::Fact> _infoFacts(const Tag &tag);
// "3.01 V" for 3012 millivolts; "—" when missing.
QString batteryText(const OptInt &millivolts);
// "20.0 … 80.0 %", "– … 8.0 " (no unit), "—" when neither is set.
QString thresholdsText(const Tag &tag);

// Newest trigger first; an alert without a trigger time after every dated
// one (in the order received).
void sortAlerts(QList<TagAlert> &alerts);
// "Triggered Mar 7 14:05 · resolved Mar 7 15:10", "—" when no time is set.
QString _alertSubtitle(const TagAlert &alert);
// "Value 5.3 · threshold —"; none when neither value is set.
std::optional<QString> alertValues(const TagAlert &alert);

// The building, floor, zone and room that are not blank, joined with " · "
// as they are; none when no part is left.
OptText _location(const Tag &tag);
// The asset card's rows (label, value) that are present, in order.
std::vector<std::pair<QString, QString>> assetRows(const Tag &tag);

// "52.52001, 13.40495"; none when both are 0.
OptText eventPosition(const TagEvent &event);
// "Mar 7 14:05": the alerts' and the events' times.
QString shortTime(const QDateTime &time);

} // namespace tagdetail

class TagDetailScreen : public ui::DetailScreen<Tag> {
    Q_OBJECT
public:
    TagDetailScreen(QString id, std::optional<Tag> tag, QWidget *parent = nullptr);


    // The loads and actions of the page (also its "Retry"s).
    void _loadReadings();
    void _loadAlerts();
    void _loadEvents();
    void _acknowledge(const TagAlert &alert);
    void _edit();

    ReadingsCard *chartCard() const { return _chart; }
    ReadingsLogCard *logCard() const { return _log; }
    // The alerts as shown (sorted) and the events as received.
    const QList<TagAlert> &alerts() const { return _alerts.get(); }
    const QList<TagEvent> &events() const { return _events.get(); }
    const std::optional<QString> &acknowledging() const { return _acknowledging; }

protected:
    void _refresh() override;
    void _loaded(Tag &tag) override;

private:
    QWidget *_header();
    QWidget *_alertsCard();
    QWidget *_alertRow(const TagAlert &alert);
    QWidget *_assetCard();
    QWidget *_eventsCard();
    // The page's texts and rows for the tag (the redraw, before showing it).
    void _fill(const Tag &tag);
    void _refreshAssets(const Tag &tag);
    void _refreshReadings();
    void _refreshAlerts();
    void _refreshAcknowledging();
    void _refreshEvents();

    ui::Loader<QList<TagReading>> _readings;
    ui::Loader<QList<TagAlert>> _alerts;
    ui::Loader<QList<TagEvent>> _events;
    std::optional<QString> _acknowledging;

    ui::ContentStack *_stack;
    ui::TextLabel *_name;
    ui::TextLabel *_epc;
    ui::StatusBadge *_stateBadge;
    ui::FactsGrid *_facts;
    ReadingsCard *_chart;
    ReadingsLogCard *_log;
    ui::TextLabel *_alertsCount;
    ui::StateView *_alertsState;
    QWidget *_alertRows;
    std::vector<std::pair<QString, ui::Button *>> _ackButtons;
    QWidget *_assetRows;
    // The asset rows shown (label, value), reused while their labels stay.
    std::vector<std::pair<ui::TextLabel *, ui::TextLabel *>> _assetLines;
    ui::TextLabel *_eventsCount;
    ui::StateView *_eventsState;
    ui::RecordListModel<TagEvent> *_eventsModel;
    ui::RecordList *_eventsList;
};

} // namespace ruvo
