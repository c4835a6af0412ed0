/*
 * Builds the audit page, with authentication events on one tab and sessions on the other. Each tab
 * has its own paging loader, record model and list, and static row builders turn the raw JSON
 * records into cells, trying alternative field names. Both loaders share one refresh callback,
 * which sets the two tab bodies from the loaders' state, so the pages must be built before it
 * first runs. Revoking a session asks for confirmation, marks the row busy and then reloads the
 * session list with the current filter.
 */
#include "screens/admin_audit_screen.h"

#include "theme/app_theme.h"
#include "widgets/form_dialog.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"
#include "widgets/tab_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kHub = QStringLiteral("/admin/system-administration");
const QString kRevokeAction = QStringLiteral("revoke");
const QString kDot = QStringLiteral(" \u00b7 ");

// Gives an empty string for a record without an id. The models use it as the row key, and _revoke
// takes the empty value as nothing to revoke.
QString recordId(const Json &record) { return read::firstText(record, "id").value_or(QString()); }

ui::Cell timeCell(const Json &value)
{
    ui::Cell when = ui::Cell::textCell(ui::_fmtTs(value));
    when.fixed = 170;
    when.align = Qt::AlignRight;
    when.font = appFont(12);
    when.tint = Role::textMuted;
    return when;
}

// A list that pages inside its tab, over the tab's state view.
ui::RecordList *pagedList(ui::RecordModelBase *model, const QString &name)
{
    auto *list = new ui::RecordList(model);
    list->setObjectName(name);
    list->setRowsActivatable(false, true);
    list->setRowHeight(62);
    return list;
}

} // namespace

// A session is active while neither field holds a value: firstPresent then yields null. The icon,
// the badge and the Revoke action in _sessionRow all follow this one answer, so a rule changed
// here changes them together.
bool AdminAuditScreen::isActive(const Json &session)
{
    return read::firstPresent(session, "ended_at", "revoked_at").is_null();
}

ui::RowSpec AdminAuditScreen::_eventRow(const Json &event)
{
    const Json &success = read::firstPresent(event, "success");
    const QString kind = ui::_humanize(read::firstText(event, "event_type", "event").value_or(QStringLiteral("event")), u"_.");
    ui::Cell what = ui::Cell::textCell(kind, read::shown(event, "email", "user_id") + kDot
                                                 + read::shown(event, "ip", "ip_address"));
    what.font = appFont(14, 600);
    what.icon = QStringLiteral("key");
    // Only an explicit false turns the icon red; an event that reports no outcome keeps the
    // neutral tint.
    what.iconTint = success == Json(false) ? ui::Tint(QColor::fromRgba(brand::red)) : ui::Tint(Role::textSecondary);
    what.secondaryFont = appFont(12);
    std::vector<ui::Cell> cells{what};
    // Without an outcome the badge is left out instead of showing a failure, so a row has two or
    // three cells.
    if (!success.is_null())
        cells.push_back(ui::badgeCell(ui::outcomeLook(success == Json(true)), 12));
    cells.push_back(timeCell(read::firstPresent(event, "created_at", "timestamp")));
    return ui::RowSpec{.cells = cells, .actions = {}};
}

ui::RowSpec AdminAuditScreen::_sessionRow(const Json &session)
{
    const bool active = isActive(session);
    QString line = read::shown(session, "ip", "ip_address") + QStringLiteral(" \u00b7 started ")
        + ui::_fmtTs(read::firstPresent(session, "created_at"));
    if (!active)
        line += QStringLiteral(" \u00b7 ended ") + ui::_fmtTs(read::firstPresent(session, "ended_at", "revoked_at"));
    ui::Cell who = ui::Cell::textCell(read::shown(session, "email", "user_id"), line);
    who.font = appFont(14, 600);
    who.icon = QStringLiteral("devices");
    who.iconTint = active ? ui::Tint(QColor::fromRgba(brand::green)) : ui::Tint(Role::textSecondary);
    who.secondaryFont = appFont(12);
    std::vector<ui::RowAction> actions;
    // An ended session gets an empty action list, so its row offers nothing to revoke.
    if (active)
        actions.push_back(ui::RowAction{.id = kRevokeAction,
                                        .icon = {},
                                        .tooltip = QStringLiteral("Revoke this session"),
                                        .color = QColor::fromRgba(brand::red),
                                        .label = QStringLiteral("Revoke")});
    return ui::RowSpec{.cells = {who, ui::badgeCell(ui::flagLook(active, QStringLiteral("ACTIVE"), QStringLiteral("ENDED")), 12)},
                       .actions = actions};
}

AdminAuditScreen::AdminAuditScreen(QWidget *parent)
    : ui::Screen(parent), _events(this, [this] { _refresh(); }, kPageSize, ui::LoadRule::permission),
      _sessions(this, [this] { _refresh(); }, kPageSize, ui::LoadRule::permission)
{
    setObjectName(QStringLiteral("adminAuditScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new ui::PageTitleRow(QStringLiteral("Audit Log"));
    header->setBackToHub(kHub);
    column->addWidget(header);

    // _eventsPage and _sessionsPage create the lists, bodies and switch that the connection and
    // _refresh below dereference, so the tabs have to be added first.
    _tabs = new ui::TabView;
    _tabs->setObjectName(QStringLiteral("auditTabs"));
    _tabs->addTab(QStringLiteral("Auth events"), _eventsPage());
    _tabs->addTab(QStringLiteral("Sessions"), _sessionsPage());
    column->addWidget(_tabs, 1);

    // A row going busy changes no record, so the list is told to repaint by hand.
    connect(&_revoking, &ui::BusyRows::changed, this, [this] { _sessionList->viewport()->update(); });
    // Both lists at once, whichever tab is in front.
    loadWhenShown([this] {
        _loadEvents();
        _loadSessions();
    });
    _refresh();
}

QWidget *AdminAuditScreen::_eventsPage()
{
    _eventModel = new ui::RecordListModel<Json>(_eventRow, recordId);
    _eventList = pagedList(_eventModel, QStringLiteral("eventList"));
    _events.attach(_eventModel, _eventList);
    auto *card = new ui::VisionCard(_eventList, QMargins(0, 0, 0, 0));
    card->setObjectName(QStringLiteral("eventsCard"));
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 4);
    holderColumn->addWidget(card);
    holderColumn->addStretch(1);
    _eventsBody = new ui::ContentStack(holder);
    _eventsBody->setObjectName(QStringLiteral("eventsBody"));
    return _eventsBody;
}

QWidget *AdminAuditScreen::_sessionsPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QWidget *switchRow = ui::_switch(QStringLiteral("Active sessions only"), false, [this](bool on) {
        // The flag is stored before the load because _loadSessions copies it into the request.
        _activeOnly = on;
        _loadSessions();
    }, true);
    switchRow->setObjectName(QStringLiteral("activeOnlyRow"));
    // The kit hands back the whole row, so the switch is found by the object name "switch". The
    // lookup must come before the rename on the next line.
    _activeSwitch = switchRow->findChild<ui::Switch *>(QStringLiteral("switch"));
    _activeSwitch->setObjectName(QStringLiteral("activeOnlySwitch"));
    column->addWidget(switchRow);

    _sessionModel = new ui::RecordListModel<Json>(_sessionRow, recordId);
    _sessionList = pagedList(_sessionModel, QStringLiteral("sessionList"));
    _sessionList->setBusyRows(&_revoking);
    _sessions.attach(_sessionModel, _sessionList);
    // The action id is ignored because _sessionRow offers a single action.
    connect(_sessionList, &ui::RecordList::actionTriggered, this,
            [this](int row, const QString &) { _revoke(_sessionModel->record(row)); });
    auto *card = new ui::VisionCard(_sessionList, QMargins(0, 0, 0, 0));
    card->setObjectName(QStringLiteral("sessionsCard"));
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 4);
    holderColumn->addWidget(card);
    holderColumn->addStretch(1);
    _sessionsBody = new ui::ContentStack(holder);
    _sessionsBody->setObjectName(QStringLiteral("sessionsBody"));
    column->addWidget(_sessionsBody, 1);
    return page;
}

void AdminAuditScreen::_loadEvents()
{
    _events.start([](ApiClient api, int skip) { return api.authEvents(skip); });
}

void AdminAuditScreen::_loadSessions()
{
    // The filter is copied when the load starts, so a page fetched later with a larger skip still
    // uses the filter of the first page.
    _sessions.start([active = _activeOnly](ApiClient api, int skip) { return api.adminSessions(active, skip); });
}

void AdminAuditScreen::_revoke(const Json &session)
{
    const QString id = recordId(session);
    // The request addresses the session by id, so a record without one is dropped silently.
    if (id.isEmpty())
        return;
    const QString name = read::firstText(session, "email", "user_id").value_or(id);
    // The lambda holds its own copy of the id because the request runs after the user has
    // answered, when the record passed in may no longer exist.
    act([id](ApiClient api) { return api.revokeSession(id); },
        {.confirm = ui::Confirmation{.title = QStringLiteral("Revoke session"),
                                     .message = QStringLiteral("Revoke the session for \"") + name
                                         + QStringLiteral("\"? They will be signed out."),
                                     .action = QStringLiteral("Revoke")},
         .busyRow = {&_revoking, id}},
        [this] {
            _snack(QStringLiteral("Session revoked."));
            _loadSessions();
        });
}

void AdminAuditScreen::_refresh()
{
    _eventsBody->set(_events.view(QStringLiteral("No authentication events"), [this] { _loadEvents(); }));
    _sessionsBody->set(_sessions.view(QStringLiteral("No sessions"), [this] { _loadSessions(); }));
    // Locked while sessions load, so toggling the filter cannot start a second load over a running
    // one.
    _activeSwitch->setEnabled(!_sessions.loading());
}

} // namespace ruvo
