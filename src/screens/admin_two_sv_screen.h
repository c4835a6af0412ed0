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

class QButtonGroup;
class QGraphicsOpacityEffect;
class QRadioButton;

namespace ruvo {

namespace ui {
class CardPage;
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
    // Sends the policy as held (the enforcement also with the switch off).
    void _saveSettings();
    // Asks, resets the user's enrollment, reloads.
    void _reset(const Json &user);

    bool enabled() const { return _enabled; }
    const QString &enforcement() const { return _enforcement; }
    bool saving() const { return _saving; }

protected:
    void actionStateChanged() override { _refresh(); }

private:
    void _refresh();
    void _applySettings(const Json &settings, bool keepMissing);
    QWidget *_settingsCard();
    QWidget *_usersCard();

    bool _enabled = false;
    QString _enforcement = QStringLiteral("optional");
    bool _saving = false;

    ui::Loader<Json> _settings;
    ui::Loader<QList<Json>> _users;
    ui::ContentStack *_body;
    ui::Switch *_switch = nullptr;
    QWidget *_radios = nullptr;
    QGraphicsOpacityEffect *_radiosFade = nullptr;
    QButtonGroup *_radioGroup = nullptr;
    QList<QRadioButton *> _radioButtons;
    ui::Button *_save = nullptr;
    ui::RecordListModel<Json> *_userModel = nullptr;
    ui::RecordList *_userList = nullptr;
    ui::TextLabel *_noUsers = nullptr;
    ui::BusyRows _resetting;
};

} // namespace ruvo
