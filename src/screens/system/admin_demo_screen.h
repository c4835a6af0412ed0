#pragma once
// The demo mode controls ("/admin/demo"), server-wide: whether the public
// demo is on, its purge interval and visitor cap, the statistics the server
// reports and the recent purge runs; turn it on or off, purge at once, and
// change the two settings. A server without the feature (404) shows
// "Not available on this server." without "Retry" and is asked nothing more.
//
// A load reads the settings, then the purge log (a failing log reads as
// empty), as one load. An action ("Enable", "Disable", "Purge now")
// reloads everything once it succeeded and stays busy until that reload
// ended; "Save" checks and sends only the settings the user edited that now
// differ from the stored ones, and shows the reply without reloading.
// The actions and the save keep separate busy flags: the three action
// buttons are disabled while either runs, "Save" only while a save runs.

#include "widgets/list_section.h"
#include "widgets/settings_section.h"

#include <QList>
#include <functional>

class QVBoxLayout;

namespace ruvo {

namespace ui {
class LabelValueRow;
class SettingsSection;
class StatusBadge;
class VisionCard;
} // namespace ui

class AdminDemoScreen : public ui::Screen {
    Q_OBJECT
public:
    // What one load gives: the settings, then the list (none on failure).
    using Loaded = ui::SettingsAndList;

    explicit AdminDemoScreen(QWidget *parent = nullptr);

    // The right-hand text of a purge run: the count + " record(s)" and the
    // outcome, those present, joined by " · " (empty when neither is).
    static QString purgeDetail(const Json &run);

    bool loadingAll() const { return _purges->loading(); }
    // The key of the running action ("enable", "disable", "purge"), or "".
    QString busyAction() const;
    bool saving() const;

    void _load();

protected:
    void actionStateChanged() override { _syncButtons(); }

private:
    QWidget *_statusCard();
    void _refresh();
    void _runAction(const QString &key, std::function<QCoro::Task<void>(ApiClient)> operation,
                    const QString &message, std::optional<ui::Confirmation> confirm = std::nullopt);
    void _syncButtons();

    // The settings shown: as last loaded, or a save's reply.
    Json _settings = Json::object();
    // One flag per action: the spinner shows on its button.
    bool _enabling = false;
    bool _disabling = false;
    bool _purging = false;

    ui::StatusBadge *_enabledBadge;
    ui::LabelValueRow *_intervalRow;
    ui::LabelValueRow *_capRow;
    ui::LabelValueRow *_lastRow;
    ui::LabelValueRow *_nextRow;
    ui::Button *_enableButton;
    ui::Button *_disableButton;
    ui::Button *_purgeButton;
    ui::VisionCard *_statsCard;
    QVBoxLayout *_statsRows;
    ui::SettingsSection *_settingsForm;
    ui::ListSection<Json, Loaded> *_purges;
};

} // namespace ruvo
