#pragma once
// The server-wide two-step verification policy ("/admin/2sv"): whether
// users may enrol an authenticator app and for whom it is required, and
// which users have enrolled, with a reset of one user's enrollment.
//
// The settings load first and the users after them; a server without the
// feature answers 404 for the settings, and the screen then says "Not
// available on this server." without asking for the users. The user list
// is secondary: its failure shows "No users.", never an error.

#include "widgets/record_list.h"
#include "widgets/screen_kit.h"

#include <QList>

class QGraphicsOpacityEffect;

namespace ruvo {

namespace ui {
class CardPage;
class FieldSet;
class Switch;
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

    explicit AdminTwoSvScreen(QWidget *parent = nullptr);

    // The settings, then the users (a failure of the users: none).
    void _load();
    // Sends both keys of the policy (the enforcement also with the switch
    // off): each as the server sent it unless the user changed it, then as
    // shown.
    void _saveSettings();
    // Asks, resets the user's enrollment, reloads.
    void _reset(const Json &user);

    // What the switch and the radios show ("" with no radio selected).
    bool enabled() const;
    QString enforcement() const;
    bool saving() const { return _saving; }

protected:
    void actionStateChanged() override { _refresh(); }

private:
    void _refresh();
    // Fills the controls from the server's settings; a key the answer
    // lacks is null, but the enforcement of a save's reply falls back to
    // the one sent.
    void _applySettings(const Json &settings, const Json &sent);
    QWidget *_settingsCard();
    QWidget *_usersCard();

    bool _saving = false;

    ui::Loader<Json> _settings;
    ui::Loader<QList<Json>> _users;
    ui::ContentStack *_body;
    ui::FieldSet *_policy = nullptr;
    ui::Switch *_switch = nullptr;
    QWidget *_radios = nullptr;
    QGraphicsOpacityEffect *_radiosFade = nullptr;
    ui::Button *_save = nullptr;
    ui::RecordListModel<Json> *_userModel = nullptr;
    ui::RecordList *_userList = nullptr;
    ui::TextLabel *_noUsers = nullptr;
    ui::BusyRows _resetting;
};

} // namespace ruvo
