#pragma once
// The addresses the server refuses ("/admin/ip-bans"): the first 100 bans,
// lifting one, banning one by hand, and the three thresholds of the
// server's own bans after repeated failed sign-ins.
//
// The bans load first and the auto-ban settings after them; the settings
// are secondary: their failure leaves the fields empty, never an error.
// "Save" checks and sends only the settings the user edited that now
// differ from the stored ones (whole numbers compared on 64 bits).

#include "widgets/record_list.h"
#include "widgets/screen_kit.h"

#include <QDateTime>
#include <QList>

class QLineEdit;

namespace ruvo {

namespace ui {
class FieldSet;
class FormDialog;
} // namespace ui

class AdminIpBansScreen : public ui::Screen {
    Q_OBJECT
public:
    // The settings keys, in the order of their fields.
    static const QList<std::string> &settingsKeys();

    explicit AdminIpBansScreen(QWidget *parent = nullptr);

    // The remaining time of a ban at `now`: "—" without a readable expiry,
    // "expired" past it, else "59s left", "1m left", "2h 0m left".
    static QString _remaining(const Json &ban, const QDateTime &now);
    QString _remaining(const Json &ban) const { return _remaining(ban, QDateTime::currentDateTimeUtc()); }
    // The request body of a manual ban from the dialog's three texts, or
    // the message that stops it (a duration that is not blank and not a
    // whole number of 1 or more). A blank address gives an empty body.
    struct BanRequest {
        Json body;
        std::optional<QString> error;
    };
    static BanRequest banRequest(const QString &address, const QString &reason, const QString &duration);

    void _load();
    void _unban(const Json &ban);
    void _banDialog();
    void _saveSettings();

    // The dialog of the running manual ban, if any (for tests).
    ui::FormDialog *banDialog() const { return _dialog; }
    bool saving() const { return _saving; }

protected:
    void actionStateChanged() override;

private:
    void _refresh();
    void _fillFields(const Json &settings);
    QWidget *_bansCard();
    QWidget *_settingsCard();

    bool _saving = false;
    Json _settings = Json::object();
    ui::Loader<QList<Json>> _bans;
    ui::Loader<Json> _settingsLoad;
    ui::ContentStack *_body;
    ui::RecordListModel<Json> *_banModel = nullptr;
    ui::RecordList *_banList = nullptr;
    ui::TextLabel *_noBans = nullptr;
    ui::FieldSet *_settingsForm = nullptr;
    QLineEdit *_attemptsThreshold = nullptr;
    QLineEdit *_windowSeconds = nullptr;
    QLineEdit *_banSeconds = nullptr;
    ui::Button *_save = nullptr;
    ui::BusyRows _unbanning;
    QPointer<ui::FormDialog> _dialog;
};

} // namespace ruvo
