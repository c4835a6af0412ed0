#pragma once
// The demo mode controls ("/admin/demo"), server-wide: whether the public
// demo is on, its purge interval and visitor cap, the statistics the server
// reports and the recent purge runs; turn it on or off, purge at once, and
// change the two settings. A server without the feature (404) shows
// "Not available on this server." without "Retry" and is asked nothing more.
//
// A load reads the settings, then the purge log (a failing log reads as
// empty). An action ("Enable", "Disable", "Purge now") reloads everything
// once it succeeded and stays busy until that reload ended; "Save" checks
// and sends only the settings the user edited that now differ from the
// stored ones, and shows the reply without reloading.
// The actions and the save keep separate busy flags: the three action
// buttons are disabled while either runs, "Save" only while a save runs.

#include "core/json.h"
#include "widgets/screen_kit.h"

#include <QList>
#include <functional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace ruvo {

namespace ui {
class ContentStack;
class FieldSet;
class LabelValueRow;
class VisionCard;
class StatusBadge;
class Button;
class TextLabel;
} // namespace ui

class AdminDemoScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit AdminDemoScreen(QWidget *parent = nullptr);

    // The right-hand text of a purge run: the count + " record(s)" and the
    // outcome, those present, joined by " · " (empty when neither is).
    static QString purgeDetail(const Json &run);

    const ui::Loader<Json> &settings() const { return _settings; }
    bool loadingAll() const { return _loading; }
    const QString &busyAction() const { return _action; }
    bool saving() const { return _saving; }

    void _load();

private:
    QWidget *_statusCard();
    QWidget *_settingsCard();
    void _refresh();
    void _loaded();
    void _fillFields(const Json &settings);
    void _runAction(const QString &key, std::function<QCoro::Task<void>(ApiClient)> operation, const QString &message);
    void _confirmPurge();
    void _save();
    void _syncButtons();

    ui::Loader<Json> _settings;
    ui::Loader<QList<Json>> _purgeLog;
    bool _loading = true;
    std::vector<std::function<void()>> _afterLoad; // run once the load in progress ended
    QString _action;                               // "enable", "disable" or "purge" while it runs
    bool _saving = false;

    ui::ContentStack *_body;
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
    ui::FieldSet *_settingsForm;
    QLineEdit *_intervalField;
    QLineEdit *_capField;
    ui::Button *_saveButton;
    ui::TextLabel *_noRuns;
    ui::RecordListModel<Json> *_runModel;
    ui::RecordList *_runList;
};

} // namespace ruvo
