#pragma once
// The addresses the server refuses ("/admin/ip-bans"): the first 100 bans,
// lifting one, banning one by hand, and the three thresholds of the
// server's own bans after repeated failed sign-ins.
//
// The bans load first and the auto-ban settings after them, as one load;
// the settings are secondary: their failure leaves the fields empty, never
// an error. "Save" checks and sends only the settings the user edited that
// now differ from the stored ones (whole numbers compared on 64 bits).

#include "widgets/list_section.h"

#include <QDateTime>
#include <QList>

namespace ruvo {

namespace ui {
class FormDialog;
class SettingsSection;
} // namespace ui

class AdminIpBansScreen : public ui::Screen {
    Q_OBJECT
public:
    // What one load gives: the bans, then the settings (none on failure).
    struct Loaded {
        QList<Json> bans;
        Json settings = Json::object();
        friend const QList<Json> &recordsOf(const Loaded &loaded) { return loaded.bans; }
    };

    explicit AdminIpBansScreen(QWidget *parent = nullptr);

    // The remaining time of a ban at `now`: "—" without a readable expiry,
    // "expired" past it, else "59s left", "1m left", "2h 0m left".
    static QString _remaining(const Json &ban, const QDateTime &now);
    QString _remaining(const Json &ban) const { return _remaining(ban, QDateTime::currentDateTimeUtc()); }

    void _load();
    void _banDialog();

    // The dialog of the running manual ban, if any (for tests).
    ui::FormDialog *banDialog() const { return _dialog; }
    bool saving() const;

private:
    ui::ListSection<Json, Loaded> *_bans;
    ui::SettingsSection *_settings;
    QPointer<ui::FormDialog> _dialog;
};

} // namespace ruvo
