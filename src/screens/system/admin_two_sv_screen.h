#pragma once
// The server-wide two-step verification policy ("/admin/2sv"): whether
// users may enrol an authenticator app and for whom it is required, and
// which users have enrolled, with a reset of one user's enrollment.
//
// The settings load first and the users after them, as one load; a server
// without the feature answers 404 for the settings, and the screen then
// says "Not available on this server." without asking for the users. The
// user list is secondary: its failure shows "No users.", never an error.
// "Save" sends both keys of the policy (the enforcement also with the
// switch off): each as the server sent it unless the user changed it, then
// as shown.

#include "widgets/list_section.h"
#include "widgets/settings_section.h"

#include <QList>

namespace ruvo {

namespace ui {
class SettingsSection;
} // namespace ui

class AdminTwoSvScreen : public ui::Screen {
    Q_OBJECT
public:
    // The enforcement values with their labels, in display order.
    struct Enforcement {
        QString value;
        QString label;
    };
    static const QList<Enforcement> &_enforcementOptions();

    // What one load gives: the settings, then the list (none on failure).
    using Loaded = ui::SettingsAndList;

    explicit AdminTwoSvScreen(QWidget *parent = nullptr);

    void _load();
    bool saving() const;

private:
    ui::SettingsSection *_policy;
    ui::ListSection<Json, Loaded> *_users;
};

} // namespace ruvo
