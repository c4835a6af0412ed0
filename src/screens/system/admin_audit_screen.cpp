/*
 * Shows two paged lists in tabs, authentication events and sign-in sessions, each a list section
 * that is given static functions to turn a JSON record into a row and an id. The constructor
 * builds both sections before it registers the load, which then starts both. The switch above the
 * sessions stores its value in _activeOnly and starts that list again with the new filter.
 * Revoking goes through a command registered on the session list, which shares its action id with
 * the button that _sessionRow puts on active rows.
 */
#include "screens/system/admin_audit_screen.h"
#include "screens/system/system_hub.h"

#include "theme/app_theme.h"
#include "widgets/form_dialog.h"
#include "widgets/looks.h"
#include "widgets/tab_view.h"
#include "widgets/tool_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Used both for the row's button and for the command on the session list. The two have to stay
// equal for the button to lead to the command.
const QString kRevokeAction = QStringLiteral("revoke");
const QString kAuditSeparator = QStringLiteral(" \u00b7 ");

// A record without an "id" gives an empty string, not an error.
QString recordId(const Json &record) { return read::firstText(record, "id").value_or(QString()); }

// The fixed width and right alignment line the times up from row to row, however long the text
// before them is.
ui::Cell timeCell(const Json &value)
{
    ui::Cell when = ui::Cell::textCell(ui::_fmtTs(value));
    when.fixed = 170;
    when.align = Qt::AlignRight;
    when.font = appFont(12);
    when.tint = Role::textMuted;
    return when;
}

// The look of both lists: rows that only show, in a card in their tab.
const ui::SectionLook kAuditLook{.rowHeight = 62, .activatable = false};
} // namespace

// A null result means that no end is recorded under either key. _sessionRow relies on this answer
// for the colour and the badge, and also for whether "Revoke" is offered at all.
bool AdminAuditScreen::isActive(const Json &session)
{
    return read::firstPresent(session, "ended_at", "revoked_at").is_null();
}

// "success" has three cases. True gives a neutral icon and a badge, false a red icon and a badge,
// and a missing or null value a neutral icon and no badge, so that such a row has two cells, not
// three.
ui::RowSpec AdminAuditScreen::_eventRow(const Json &event)
{
    const Json &success = read::firstPresent(event, "success");
    // An event that names no type falls back to the word "event", so the row still has a title.
    const QString kind = ui::_humanize(read::firstText(event, "event_type", "event").value_or(QStringLiteral("event")), u"_.");
    ui::Cell what = ui::Cell::textCell(kind, read::shown(event, "email", "user_id") + kAuditSeparator
                                                 + read::shown(event, "ip", "ip_address"));
    what.font = appFont(14, 600);
    what.icon = QStringLiteral("key");
    // Compared with an explicit JSON false: a missing value is not equal to it and therefore is
    // not painted as a failure.
    what.iconTint = success == Json(false) ? ui::Tint(QColor::fromRgba(brand::red)) : ui::Tint(Role::textSecondary);
    what.secondaryFont = appFont(12);
    std::vector<ui::Cell> cells{what};
    if (!success.is_null())
        cells.push_back(ui::badgeCell(ui::outcomeLook(success == Json(true)), 12));
    cells.push_back(timeCell(read::firstPresent(event, "created_at", "timestamp")));
    return ui::RowSpec{.cells = cells, .actions = {}};
}

// An active session gets a green icon, the line "ip · started time" and the "Revoke" button. An
// ended one gets a neutral icon, " · ended time" added to the line, and no button.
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
    // For an ended session the list of actions stays empty, so its row has nothing to press.
    if (active)
        actions.push_back(ui::RowAction{.id = kRevokeAction,
                                        .icon = {},
                                        .tooltip = QStringLiteral("Revoke this session"),
                                        .color = QColor::fromRgba(brand::red),
                                        .label = QStringLiteral("Revoke")});
    // The badge right after the name, wherever "Revoke" leaves the row's end.
    const ui::StatusLook look = ui::flagLook(active, QStringLiteral("ACTIVE"), QStringLiteral("ENDED"));
    who.trailing = look.label;
    who.trailingBadge = look.tint.color();
    return ui::RowSpec{.cells = {who}, .actions = actions};
}

AdminAuditScreen::AdminAuditScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("adminAuditScreen"));
    auto *page = new ui::ToolPage(this, QStringLiteral("Audit Log"), systemHub(), ui::ToolPage::Layout::tabs);
    page->tabs()->setObjectName(QStringLiteral("auditTabs"));

    _events = new ui::ListSection<Json>(this, {.row = _eventRow,
                                               .id = recordId,
                                               .emptyText = QStringLiteral("No authentication events"),
                                               .rule = ui::LoadRule::permission,
                                               .pageSize = kPageSize,
                                               .look = kAuditLook,
                                               .name = QStringLiteral("Authentication events")});
    _events->setNames(QStringLiteral("eventList"), QStringLiteral("eventsBody"), QStringLiteral("eventsCard"));
    page->addTab(QStringLiteral("Auth events"), _events);
    // This call also sets _sessions and _activeSwitch, so it has to come before the load below can
    // run.
    page->addTab(QStringLiteral("Sessions"), _sessionsPage());

    // Both lists at once, whichever tab is in front.
    loadWhenShown([this] {
        _loadEvents();
        _loadSessions();
    });
}

// The handlers set up here use both the switch and the list. The switch handler may mention
// _sessions before it exists, because it reads the member only when the switch is turned.
QWidget *AdminAuditScreen::_sessionsPage()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QWidget *switchRow = ui::_switch(QStringLiteral("Active sessions only"), false, [this](bool on) {
        // Stored before the reload, since _loadSessions reads the filter from this member.
        _activeOnly = on;
        _loadSessions();
    }, true);
    switchRow->setObjectName(QStringLiteral("activeOnlyRow"));
    // The switch is looked up by the name the helper gave it and only then renamed; in the other
    // order the lookup would find nothing. The result is used unchecked, so this depends on the
    // helper keeping the name "switch".
    _activeSwitch = switchRow->findChild<ui::Switch *>(QStringLiteral("switch"));
    _activeSwitch->setObjectName(QStringLiteral("activeOnlySwitch"));
    column->addWidget(switchRow);

    _sessions = new ui::ListSection<Json>(this, {.row = _sessionRow,
                                                 .id = recordId,
                                                 .emptyText = QStringLiteral("No sessions"),
                                                 .rule = ui::LoadRule::permission,
                                                 .pageSize = kPageSize,
                                                 .look = kAuditLook,
                                                 .name = QStringLiteral("Sessions")});
    _sessions->setNames(QStringLiteral("sessionList"), QStringLiteral("sessionsBody"), QStringLiteral("sessionsCard"));
    // The subject names the session by its email, else its user id, else its record id, so that
    // there is still something to show for a session without an account name. The request needs
    // only the id and ignores the record passed along with it.
    _sessions->addCommand(
        {.action = kRevokeAction,
         .confirm = ui::Confirmation{.title = QStringLiteral("Revoke session"),
                                     .message = QStringLiteral("Revoke the session for \"%1\"? They will be signed out."),
                                     .action = QStringLiteral("Revoke")},
         .subject = [](const Json &s) { return read::firstText(s, "email", "user_id").value_or(recordId(s)); },
         .run = [](ApiClient api, QString id, Json) { return api.revokeSession(id); },
         .snack = QStringLiteral("Session revoked.")});
    // The switch rests while the first page of sessions loads.
    connect(_sessions, &ui::ListSectionBase::changed, this,
            [this] { _activeSwitch->setEnabled(!_sessions->loading()); });
    column->addWidget(_sessions, 1);
    return page;
}

// The section calls the function for each page and says through skip how many records to pass
// over. Unlike _loadSessions, no place is given here, so the section's default applies.
void AdminAuditScreen::_loadEvents()
{
    _events->startPages([](ApiClient api, int skip) { return api.authEvents(skip); });
}

// The filter is copied into the function when the list starts, so further pages ask with the same
// filter as the first. Reading _activeOnly inside the function instead could mix filtered and
// unfiltered pages in one list.
void AdminAuditScreen::_loadSessions()
{
    // Another list (the switch), from its top.
    _sessions->startPages(
        [active = _activeOnly](ApiClient api, int skip) { return api.adminSessions(active, skip); },
        ui::Place::reset);
}

} // namespace ruvo

#include "moc_admin_audit_screen.cpp"
