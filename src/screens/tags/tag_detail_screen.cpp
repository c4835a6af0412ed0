/*
 * Shows one tag as a page of cards and keeps it current from four loads. The constructor builds
 * the widgets once, and from then on the redraw methods only write into them. A loaded tag goes
 * through _refresh() to _fill(), while _loaded() starts the readings, alerts and events, whose
 * loaders were each given a redraw of their own. The readings take a detour: the chart keeps the
 * list and the log is handed the chart's copy, along with its thresholds. The functions in
 * tagdetail turn records into texts without touching a widget.
 */
#include "screens/tags/tag_detail_screen.h"

#include "screens/tags/tag_form_dialog.h"
#include "widgets/card_page.h"
#include "widgets/layout_util.h"
#include "widgets/list_controls.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"
#include "widgets/server_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvo {

namespace {

const QString kEmDash = QStringLiteral("\u2014");
// Stands for one missing end of a threshold range; a range with neither end gets the em dash
// instead.
const QString kEnDash = QStringLiteral("\u2013");
const QString kDetailSeparator = QStringLiteral(" \u00B7 ");

// Rounds to one decimal and writes a point whatever the locale: 7.96 becomes "8.0" and 5 becomes
// "5.0".
QString oneDecimalPlace(double v) { return QString::number(v, 'f', 1); }

// The label starts empty; the redraw of its card writes "Loading…" or the number of entries into
// it.
ui::TextLabel *countLabel(const QString &name)
{
    auto *label = new ui::TextLabel({}, appFont(12), Role::textSecondary);
    label->setObjectName(name);
    return label;
}

// With the layout's spacing at 0, each gap inside a card comes from an explicit addSpacing() or
// from a row's own margins.
ui::VisionCard *card(const QString &name)
{
    auto *c = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
    c->setObjectName(name);
    c->contentLayout()->setSpacing(0);
    return c;
}

} // namespace

// ---- texts ----

namespace tagdetail {

// Dividing by 1000.0 keeps the fraction, so 2987 gives "2.99 V". A present 0 is a reading like
// others and gives "0.00 V".
QString batteryText(const OptInt &millivolts)
{
    if (!millivolts)
        return kEmDash;
    return QString::number(double(*millivolts) / 1000.0, 'f', 2) + QStringLiteral(" V");
}

// The unit follows the upper end whether or not that end is set: a minimum of 20 alone with "%"
// gives "20.0 … – %".
QString thresholdsText(const Tag &tag)
{
    if (!tag.minThreshold && !tag.maxThreshold)
        return kEmDash;
    return (tag.minThreshold ? oneDecimalPlace(*tag.minThreshold) : kEnDash) + QStringLiteral(" \u2026 ") +
           (tag.maxThreshold ? oneDecimalPlace(*tag.maxThreshold) : kEnDash) + QLatin1Char(' ') +
           tag.unit.value_or(QString());
}

// Only a missing value turns into the dash; a text that is present but empty is passed on as it
// is. The order here is the order handed to the grid.
std::vector<ui::FactsGrid::Fact> _infoFacts(const Tag &tag)
{
    return {
        {QStringLiteral("Type"), tag.tagType.value_or(kEmDash)},
        {QStringLiteral("Chip"), tag.chipType.value_or(kEmDash)},
        {QStringLiteral("Battery"), batteryText(tag.batteryStatus)},
        {QStringLiteral("Readings"), QString::number(read::shownCount(tag.readingCount))},
        {QStringLiteral("Thresholds"), thresholdsText(tag)},
        {QStringLiteral("Last reader"), tag.lastSeenByReaderName.value_or(kEmDash)},
        {QStringLiteral("SKU"), tag.sku.value_or(kEmDash)},
        {QStringLiteral("Last seen"),
         tag.lastSeenAt ? ui::formatLocal(*tag.lastSeenAt, QStringLiteral("MMM d, yyyy HH:mm")) : kEmDash},
    };
}

void sortAlerts(QList<TagAlert> &alerts)
{
    // Two undated alerts compare as equal in both directions, which the sort requires of its
    // comparison, and the stable sort then keeps them as received. For example undated A, 10:00,
    // undated B, 12:00 becomes 12:00, 10:00, A, B.
    std::stable_sort(alerts.begin(), alerts.end(), [](const TagAlert &a, const TagAlert &b) {
        if (!a.triggeredAt || !b.triggeredAt)
            return a.triggeredAt.has_value() && !b.triggeredAt.has_value();
        return *a.triggeredAt > *b.triggeredAt;
    });
}

// The format has no year, so times a year apart read the same; the "Last seen" fact uses a longer
// format with the year.
QString shortTime(const QDateTime &time) { return ui::formatLocal(time, QStringLiteral("MMM d HH:mm")); }

// The parts stand in a fixed order, not by time: an alert acknowledged before it was resolved
// still names the resolution first.
QString _alertSubtitle(const TagAlert &alert)
{
    QStringList parts;
    if (alert.triggeredAt)
        parts << QStringLiteral("Triggered ") + shortTime(*alert.triggeredAt);
    if (alert.resolvedAt)
        parts << QStringLiteral("resolved ") + shortTime(*alert.resolvedAt);
    if (alert.acknowledgedAt)
        parts << QStringLiteral("acknowledged ") + shortTime(*alert.acknowledgedAt);
    return parts.isEmpty() ? kEmDash : parts.join(kDetailSeparator);
}

// One number is enough for a line, with the dash in place of the other. Without either, the empty
// result tells _alertRow() to leave the line out altogether.
std::optional<QString> alertValues(const TagAlert &alert)
{
    if (!alert.triggerValue && !alert.thresholdValue)
        return std::nullopt;
    return QStringLiteral("Value ") + (alert.triggerValue ? oneDecimalPlace(*alert.triggerValue) : kEmDash) +
           QStringLiteral(" \u00B7 threshold ") + (alert.thresholdValue ? oneDecimalPlace(*alert.thresholdValue) : kEmDash);
}

// Trimming only decides whether a part counts; the part itself is joined with its spaces. Building
// "HQ", floor " ", no zone and room "12" give "HQ · 12".
OptText _location(const Tag &tag)
{
    QStringList parts;
    for (const OptText &part : {tag.locationBuilding, tag.locationFloor, tag.locationZone, tag.locationRoom})
        if (part && !part->trimmed().isEmpty())
            parts << *part;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(kDetailSeparator);
}

// The labels returned here also decide whether _refreshAssets() can reuse its rows, so a tag that
// gains or loses one of these values makes it build them again.
std::vector<std::pair<QString, QString>> assetRows(const Tag &tag)
{
    std::vector<std::pair<QString, QString>> rows;
    // Skips missing values only: an empty text still gets a row. The labels are read as Latin-1,
    // so a label outside that set needs another conversion.
    auto add = [&rows](const char *label, const OptText &value) {
        if (value)
            rows.emplace_back(QString::fromLatin1(label), *value);
    };
    add("Description", tag.description);
    add("Category", tag.category);
    add("Serial number", tag.serialNumber);
    add("SKU", tag.sku);
    add("Location", _location(tag));
    add("Assigned to", tag.assignedTo);
    // The date and the asset value are tested here and not in add(), because they must exist
    // before they can be formatted.
    if (tag.acquisitionDate)
        add("Acquired", ui::formatLocal(*tag.acquisitionDate, QStringLiteral("MMM d, yyyy")));
    if (tag.assetValue)
        add("Asset value", QString::number(*tag.assetValue, 'f', 2));
    add("Asset status", tag.assetStatus);
    add("Notes", tag.notes);
    return rows;
}

// A position is dropped only when both numbers are exactly 0. Latitude 0 with longitude 9.5 is
// kept and gives "0.00000, 9.50000".
OptText eventPosition(const TagEvent &event)
{
    if (event.lat == 0 && event.lon == 0)
        return std::nullopt;
    return QString::number(event.lat, 'f', 5) + QStringLiteral(", ") + QString::number(event.lon, 'f', 5);
}

} // namespace tagdetail

// ---- the screen ----


TagDetailScreen::TagDetailScreen(QString id, std::optional<Tag> tag, QWidget *parent)
    : DetailScreen(std::move(id), std::move(tag),
                   {.load = [](ApiClient api, QString org, QString id) { return api.tag(org, id); }}, parent),
      _readings(this, [this] { _refreshReadings(); }), _alerts(this, [this] { _refreshAlerts(); }),
      _events(this, [this] { _refreshEvents(); })
{
    setObjectName(QStringLiteral("tagDetailScreen"));
    // No readings until the first load starts (after the tag was fetched).
    _readings.setValue({}, false, false);

    // Created without a parent, as the content stack below is given this host.
    auto *host = new QWidget;
    auto *page = new ui::CardPage(host, QWIDGETSIZE_MAX);
    page->setObjectName(QStringLiteral("tagDetailPage"));
    page->column()->setSpacing(24);
    page->addCard(_header());
    _facts = new ui::FactsGrid;
    page->addCard(_facts);
    _chart = new ReadingsCard;
    page->addCard(_chart);
    page->addCard(_alertsCard());
    page->addCard(_assetCard());
    page->addCard(_eventsCard());
    _log = new ReadingsLogCard;
    page->addCard(_log);
    page->addStretch();

    _stack = new ui::ContentStack(host);
    _stack->setObjectName(QStringLiteral("tagDetailStack"));
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(_stack);

    // The signal only triggers the load; _loadReadings() asks the chart itself for the limit that
    // belongs to the chosen range.
    connect(_chart, &ReadingsCard::rangeChosen, this, [this] { _loadReadings(); });
    // These two connections keep the cards in step, in opposite directions: thresholds go from the
    // chart to the log, the UTC setting from the log to the chart.
    connect(_chart, &ReadingsCard::thresholdsChanged, this, [this] { _log->setThresholds(_chart->thresholds()); });
    connect(_log, &ReadingsLogCard::utcChanged, _chart, &ReadingsCard::setUtc);
    // The state's colour comes from the palette in force.
    connect(&ThemeController::instance(), &ThemeController::frame, this, [this] {
        // The badge was given a finished colour in _fill(), so it must be worked out again for the
        // new palette. Before a tag is there, no state exists to take a colour from.
        if (record().hasValue())
            _stateBadge->setColor(ui::stateColor(record().value()->state));
    });

    // The first draw comes last because the redraws write to widgets created above. With a tag
    // attached this already fills the page; being called from the constructor, _refresh() runs
    // this class's version.
    _refresh();
    _refreshReadings();
    _refreshAlerts();
    _refreshEvents();
}

// ---- loads and actions ----

void TagDetailScreen::_loaded(Tag &)
{
    // The three loads start together and none waits for another, so their cards can fill in any
    // order.
    _loadReadings();
    _loadAlerts();
    _loadEvents();
}

void TagDetailScreen::_loadReadings()
{
    // The id and the limit are copied into the request, which therefore does not depend on the
    // screen or on a range chosen later.
    const QString tagId = id();
    const int limit = _chart->rangeLimit();
    _readings.start([tagId, limit](ApiClient api) { return api.tagReadings(tagId, limit); },
                    [this](QList<TagReading> &list) {
                        _chart->setReadings(list); // sorts and clears the zoom
                        _log->resetPage();
                    },
                    // A failure empties the list silently; zoom and page stay.
                    [this] { _chart->setReadings({}, ReadingsCard::KeepZoom); });
}

void TagDetailScreen::_loadAlerts()
{
    const QString tagId = id();
    // Sorting happens in the loader's own list as the answer comes in, so the redraw and alerts()
    // both find it in order.
    _alerts.start([tagId](ApiClient api) { return api.tagAlerts(tagId); },
                  [](QList<TagAlert> &alerts) { tagdetail::sortAlerts(alerts); });
}

void TagDetailScreen::_loadEvents()
{
    // Without an organisation nothing happens, the card keeps its state.
    if (!currentOrgId())
        return;
    // This request names the organisation as well as the tag, unlike those for the readings and
    // the alerts, hence the check above.
    const QString tagId = id();
    _events.start([tagId](ApiClient api, QString org) { return api.tagEvents(org, tagId); });
}

void TagDetailScreen::_acknowledge(const TagAlert &alert)
{
    // The running request is remembered by the alert's id and not by its button, since a redraw of
    // the alerts replaces the buttons. When the request ends the mark is cleared, and after a
    // success the alerts are loaded again; the row changes its button for a badge only with that
    // answer.
    _acknowledging = alert.id;
    _refreshAcknowledging();
    const QString tagId = id();
    // The request names the tag, never the alert.
    act([tagId](ApiClient api) { return api.acknowledgeAlert(tagId); },
        {.finally =
             [this] {
                 _acknowledging.reset();
                 _refreshAcknowledging();
             }},
        [this](Json) { _loadAlerts(); });
}

void TagDetailScreen::_edit()
{
    // The dialog is filled from the tag, so without one there is nothing to edit. Its callback
    // loads the tag again, and through _loaded() the readings, alerts and events too.
    if (!record().hasValue())
        return;
    openDialog(new TagFormDialog(this, *record().value()), [this] { _load(); });
}

// ---- building ----

QWidget *TagDetailScreen::_header()
{
    auto *header = new ui::PageTitleRow({}, ui::PageTitleRow::Look::detail);
    header->setObjectName(QStringLiteral("tagHeader"));
    header->setBackAction([this] { _go(QStringLiteral("/tags")); });
    header->setLeading(new ui::IconBox({.icon = QStringLiteral("memory"), .size = 44, .gradient = true,
                                        .iconColor = ui::Tint::rgba(brand::white)}));
    // The title and subtitle labels are made by the header row; the screen keeps the pointers so
    // that _fill() can set their texts.
    _name = header->title();
    _name->setObjectName(QStringLiteral("tagName"));
    _epc = header->subtitle();
    _epc->setObjectName(QStringLiteral("tagEpc"));
    _stateBadge = new ui::StatusBadge(kEmDash, Role::textMuted);
    _stateBadge->setObjectName(QStringLiteral("stateBadge"));
    header->addBesideTitle(_stateBadge);
    auto *edit = ui::_cardIconAction(QStringLiteral("edit"), QStringLiteral("Edit tag"), [this] { _edit(); });
    edit->setObjectName(QStringLiteral("editButton"));
    header->addAction(edit);
    return header;
}

QWidget *TagDetailScreen::_alertsCard()
{
    ui::VisionCard *c = card(QStringLiteral("alertsCard"));
    _alertsCount = countLabel(QStringLiteral("alertsCount"));
    c->contentLayout()->addWidget(ui::sectionHeading(QStringLiteral("Alerts"), _alertsCount));
    c->contentLayout()->addSpacing(8);
    _alertsState = new ui::StateView;
    _alertsState->setObjectName(QStringLiteral("alertsState"));
    c->contentLayout()->addWidget(_alertsState);
    // The rows have a box of their own so that they can be hidden, cleared and shown in one go,
    // with the heading and the state view left alone.
    _alertRows = new QWidget;
    _alertRows->setObjectName(QStringLiteral("alertRows"));
    auto *rows = new QVBoxLayout(_alertRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    c->contentLayout()->addWidget(_alertRows);
    return c;
}

// Building a row for an open alert also adds its button to _ackButtons, so rows are made only
// after _refreshAlerts() has emptied that list.
QWidget *TagDetailScreen::_alertRow(const TagAlert &alert)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("alertRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(14);
    const bool resolved = alert.resolvedAt.has_value();
    auto *icon = new ui::IconBox({.icon = resolved ? QStringLiteral("check_circle") : QStringLiteral("warning_amber"),
                                  .size = 24,
                                  .background = ui::Tint(QColor(Qt::transparent)),
                                  .iconColor = ui::Tint::rgba(resolved ? brand::green : brand::red),
                                  .iconSize = 22});
    icon->setObjectName(resolved ? QStringLiteral("alertResolvedIcon") : QStringLiteral("alertOpenIcon"));
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    const QString typeText = alert.alertType.value_or(QStringLiteral("ALERT"));
    auto *type = new ui::TextLabel(typeText, appFont(14, 600), Role::textStrong);
    type->setObjectName(QStringLiteral("alertType"));
    first->addWidget(type, 0, Qt::AlignVCenter);
    if (alert.severity) {
        auto *severity = new ui::StatusBadge(*alert.severity, ui::Tint::rgba(brand::orange));
        severity->setObjectName(QStringLiteral("alertSeverity"));
        first->addWidget(severity, 0, Qt::AlignVCenter);
    }
    first->addStretch(1);
    texts->addLayout(first);
    auto *subtitle = new ui::TextLabel(tagdetail::_alertSubtitle(alert), appFont(12), Role::textSecondary);
    subtitle->setObjectName(QStringLiteral("alertSubtitle"));
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    if (auto values = tagdetail::alertValues(alert)) {
        auto *line = new ui::TextLabel(*values, appFont(12), Role::textMuted);
        line->setObjectName(QStringLiteral("alertValues"));
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);

    // The acknowledgement is tested first: an alert that is both resolved and acknowledged shows
    // the green check icon but the ACKNOWLEDGED badge. Only an alert that is neither gets the
    // button.
    if (alert.acknowledgedAt) {
        auto *badge = new ui::StatusBadge(QStringLiteral("ACKNOWLEDGED"), Role::textMuted);
        badge->setObjectName(QStringLiteral("alertAcknowledged"));
        layout->addWidget(badge, 0, Qt::AlignVCenter);
    } else if (resolved) {
        auto *badge = new ui::StatusBadge(QStringLiteral("RESOLVED"), ui::Tint::rgba(brand::green));
        badge->setObjectName(QStringLiteral("alertResolved"));
        layout->addWidget(badge, 0, Qt::AlignVCenter);
    } else {
        auto *button = new ui::Button(QStringLiteral("Acknowledge"), ui::Button::Kind::outlined,
                                      QColor::fromRgba(brand::accent));
        button->setObjectName(QStringLiteral("acknowledgeButton"));
        button->setPadding(16, 8);
        // Every open alert has a button of this name: its description says
        // which alert it is, as the row beside it does.
        button->setAccessibleDescription(ui::spokenText(typeText + kDetailSeparator + tagdetail::_alertSubtitle(alert)));
        // The click handler holds its own copy of the alert, because the loader's list can be
        // replaced while the row is on screen.
        connect(button, &QAbstractButton::clicked, this, [this, alert] { _acknowledge(alert); });
        _ackButtons.emplace_back(alert.id, button);
        layout->addWidget(button, 0, Qt::AlignVCenter);
    }
    return row;
}

QWidget *TagDetailScreen::_assetCard()
{
    ui::VisionCard *c = card(QStringLiteral("assetCard"));
    auto *edit = new ui::Button(QStringLiteral("Edit"), ui::Button::Kind::text, QColor::fromRgba(brand::accent));
    edit->setObjectName(QStringLiteral("assetEditButton"));
    edit->setIconName(QStringLiteral("edit"));
    edit->setPadding(12, 8);
    connect(edit, &QAbstractButton::clicked, this, [this] { _edit(); });
    c->contentLayout()->addWidget(ui::sectionHeading(QStringLiteral("Asset details"), edit));
    c->contentLayout()->addSpacing(8);
    // Stays empty until _refreshAssets() fills it for the first tag.
    _assetRows = new QWidget;
    _assetRows->setObjectName(QStringLiteral("assetRows"));
    auto *rows = new QVBoxLayout(_assetRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    c->contentLayout()->addWidget(_assetRows);
    return c;
}

QWidget *TagDetailScreen::_eventsCard()
{
    ui::VisionCard *c = card(QStringLiteral("eventsCard"));
    _eventsCount = countLabel(QStringLiteral("eventsCount"));
    c->contentLayout()->addWidget(ui::sectionHeading(QStringLiteral("Events"), _eventsCount));
    c->contentLayout()->addSpacing(8);
    _eventsState = new ui::StateView;
    _eventsState->setObjectName(QStringLiteral("eventsState"));
    c->contentLayout()->addWidget(_eventsState);
    // The first function lays out a row as two cells, the event with its position and the time.
    // The second makes a text out of tag id, time and event name; it includes milliseconds, so two
    // events of one name within the same second still differ.
    _eventsModel = new ui::RecordListModel<TagEvent>(
        [](const TagEvent &e) {
            ui::Cell name = ui::Cell::textCell(e.event.isEmpty() ? kEmDash : e.event,
                                               tagdetail::eventPosition(e).value_or(QString()), 3);
            name.icon = QStringLiteral("bolt");
            name.iconTint = Role::textMuted;
            name.iconSize = 16;
            name.tint = Role::text;
            ui::Cell time = ui::Cell::textCell(tagdetail::shortTime(e.timestamp), {}, 1);
            time.align = Qt::AlignRight;
            time.font = appFont(12);
            time.tint = Role::textSecondary;
            return ui::RowSpec{.cells = {name, time}, .actions = {}};
        },
        [](const TagEvent &e) { return e.tagId + e.timestamp.toString(Qt::ISODateWithMs) + e.event; });
    _eventsList = new ui::RecordList(_eventsModel);
    _eventsList->setObjectName(QStringLiteral("eventsList"));
    _eventsList->setAccessibleName(QStringLiteral("Events"));
    _eventsList->setRowsActivatable(false);
    _eventsList->setRowPadding(0);
    _eventsList->setRowHeight(52);
    // The list never scrolls by itself: _refreshEvents() makes it as tall as all its rows, and it
    // lies in the page at full length.
    _eventsList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _eventsList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    c->contentLayout()->addWidget(_eventsList);
    return c;
}

// ---- redraws ----

void TagDetailScreen::_refresh()
{
    const ui::Loader<Tag> &tag = record();
    // A tag on screen stays while it is fetched again; a failure replaces
    // the page.
    const ui::StateView::State state{
        .loading = tag.loading() && !tag.hasValue(), .error = tag.error(), .onRetry = [this] { _load(); }};
    // With no tag to fill the page from, the state alone decides what shows, be it the spinner of
    // a first load or an error with its Retry.
    if (!tag.hasValue()) {
        _stack->set(state);
        return;
    }
    // The page is filled before the stack shows it: a widget shown inside
    // a visible page makes Qt lay out every layout around it at once, so
    // the first tag's page would be laid out once more for its asset rows.
    _fill(*tag.value());
    _stack->set(state);
}

void TagDetailScreen::_fill(const Tag &t)
{
    _name->setText(t.name);
    _name->setToolTip(t.name); // any text: shown through plainToolTip
    _epc->setText(t.epcid);
    _stateBadge->setLabel(t.state.value_or(kEmDash));
    _stateBadge->setColor(ui::stateColor(t.state));
    _facts->setFacts(tagdetail::_infoFacts(t));
    // The chart gets the tag before the log does, because the log's thresholds are read back from
    // the chart two lines further down.
    _chart->setTag(t);
    _log->setUnit(t.unit);
    _log->setThresholds(_chart->thresholds());

    _refreshAssets(t);
}

void TagDetailScreen::_refreshAssets(const Tag &t)
{
    const auto meta = tagdetail::assetRows(t);
    // The same rows again (the tag fetched anew, an edit's answer): only
    // their texts change.
    bool same = !meta.empty() && meta.size() == _assetLines.size();
    // The labels on screen are in upper case, so the new ones are converted before comparing. An
    // equal count is not enough: SKU and Notes against Category and Notes differ at the first
    // label and lead to new rows.
    for (size_t i = 0; same && i < meta.size(); ++i)
        same = _assetLines[i].first->text() == meta[i].first.toUpper();
    if (same) {
        for (size_t i = 0; i < meta.size(); ++i)
            _assetLines[i].second->setText(meta[i].second);
        return;
    }
    // Other rows: built while the box is hidden and shown at once, so the
    // page is laid out once for all of them, not once for each. A box that
    // is not on screen is left alone: showing it would lay its rows out at
    // once, at whatever width it had, only for the page to do it again.
    const bool onScreen = _assetRows->isVisible();
    if (onScreen)
        _assetRows->hide();
    QLayout *rows = _assetRows->layout();
    ui::clearLayout(rows);
    // These pointers lead to labels of the rows just cleared, so they must go before anything
    // reads the list again.
    _assetLines.clear();
    for (size_t i = 0; i < meta.size(); ++i) {
        // A divider goes before each row but the first, so three rows get two.
        if (i > 0)
            rows->addWidget(ui::_rowDivider());
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("metaRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto *label = new ui::TextLabel(meta[i].first.toUpper(), appFont(11, 600, 0.8), Role::textSecondary);
        label->setObjectName(QStringLiteral("metaLabel"));
        // Each row has a layout of its own; the fixed width is what lines the values up in one
        // column.
        label->setFixedWidth(140);
        line->addWidget(label, 0, Qt::AlignTop);
        auto *value = new ui::TextLabel(meta[i].second, appFont(14, 500), Role::text);
        value->setObjectName(QStringLiteral("metaValue"));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(value, 1, Qt::AlignTop);
        rows->addWidget(row);
        // Kept in the order of meta, so that the next call can match label and value by index.
        _assetLines.emplace_back(label, value);
    }
    // This line is not added to _assetLines. The list stays empty, and a later tag that has values
    // fails the size comparison and builds its rows.
    if (meta.empty()) {
        auto *none = new ui::TextLabel(QStringLiteral("No asset metadata recorded."), type::bodyMedium(), Role::textMuted);
        none->setObjectName(QStringLiteral("assetEmpty"));
        rows->addWidget(none);
    }
    if (onScreen)
        _assetRows->show();
}

void TagDetailScreen::_refreshReadings()
{
    // The log takes its list from the chart, which sorts it, and not from the loader.
    const bool loading = _readings.loading();
    _chart->setLoading(loading);
    _log->setReadings(_chart->readingsList(), loading);
}

void TagDetailScreen::_refreshAlerts()
{
    const QList<TagAlert> &alerts = _alerts.get();
    _alertsCount->setText(_alerts.loading() ? QStringLiteral("Loading\u2026") : QString::number(alerts.size()));
    _alertsState->set(_alerts.view(alerts.isEmpty(), QStringLiteral("No alerts"), [this] { _loadAlerts(); }));
    // The state view and the rows exclude each other: the rows show only when the view has nothing
    // to say, which rules out the "No alerts" text.
    const bool shown = _alertsState->shown() == ui::StateView::Shown::nothing;
    _alertsState->setVisible(!shown);
    _alertRows->setVisible(shown);
    // While loading or after an error the rows already built are left as they are; only the count
    // and what is visible have changed.
    if (_alerts.loading() || _alerts.error())
        return;
    // A new answer: the rows again (never from inside a button's click),
    // built while the box is hidden and shown at once, so the page is laid
    // out once for all of them.
    _ackButtons.clear();
    _alertRows->hide();
    QLayout *rows = _alertRows->layout();
    // The button list was emptied first, so _refreshAcknowledging() cannot reach a button of a
    // cleared row.
    ui::clearLayout(rows);
    for (qsizetype i = 0; i < alerts.size(); ++i) {
        if (i > 0)
            rows->addWidget(ui::_rowDivider());
        rows->addWidget(_alertRow(alerts[i]));
    }
    _alertRows->setVisible(shown);
    // The new buttons know nothing of a request still running, so the one it belongs to is set
    // busy again.
    _refreshAcknowledging();
}

void TagDetailScreen::_refreshAcknowledging()
{
    // Only the row whose request runs spins; the others stay enabled.
    for (const auto &[alertId, button] : _ackButtons)
        button->setBusy(_acknowledging && *_acknowledging == alertId);
}

void TagDetailScreen::_refreshEvents()
{
    const QList<TagEvent> &events = _events.get();
    _eventsCount->setText(_events.loading() ? QStringLiteral("Loading\u2026") : QString::number(events.size()));
    _eventsState->set(_events.view(events.isEmpty(), QStringLiteral("No events"), [this] { _loadEvents(); }));
    const bool shown = _eventsState->shown() == ui::StateView::Shown::nothing;
    _eventsState->setVisible(!shown);
    _eventsList->setVisible(shown);
    // The model and the height keep the last good answer until a new one is there.
    if (_events.loading() || _events.error())
        return;
    _eventsModel->setRecords(events);
    // At least one row's height is kept for an empty list; with rows of 52, ten events make 520.
    // The type is spelled out because 1 is an int and size() a qsizetype, which std::max would not
    // accept together.
    _eventsList->setFixedHeight(std::max<qsizetype>(1, events.size()) * _eventsList->rowHeight());
}

} // namespace ruvo

#include "moc_tag_detail_screen.cpp"
