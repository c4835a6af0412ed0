#pragma once
// The sign-in audit ("/admin/audit"): the server's authentication events
// and its sign-in sessions, each in a tab and paged by 50 with "Load more",
// and the revocation of a session that is still active. Both lists load
// when the screen is first shown, whichever tab is in front; each has its
// own loading, error and paging, so one may fail while the other shows.
//
// A further page of sessions that arrives after the list began again (the
// "Active sessions only" switch, a revocation) belonged to the earlier
// list and is dropped (ui::PagedLoader).

#include "widgets/list_section.h"

namespace ruvo {

namespace ui {
class Switch;
} // namespace ui

class AdminAuditScreen : public ui::Screen {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    explicit AdminAuditScreen(QWidget *parent = nullptr);

    // A session has neither "ended_at" nor "revoked_at".
    static bool isActive(const Json &session);
    // The rows as the lists describe them (shared with the benchmark).
    static ui::RowSpec _eventRow(const Json &event);
    static ui::RowSpec _sessionRow(const Json &session);

    void _loadEvents();
    void _loadSessions();

    ui::ListSection<Json> *events() const { return _events; }
    ui::ListSection<Json> *sessions() const { return _sessions; }
    bool activeOnly() const { return _activeOnly; }

private:
    QWidget *_sessionsPage();

    bool _activeOnly = false;
    ui::ListSection<Json> *_events;
    ui::ListSection<Json> *_sessions;
    ui::Switch *_activeSwitch = nullptr;
};

} // namespace ruvo
