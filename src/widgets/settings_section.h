#pragma once
// A settings section: a titled card of settings, each one call on the form
// kit's field kinds, and a "Save" that checks and sends only what the user
// edited (a field counts as changed because the user edited it, never by
// reading the control back; see form_dialog.h):
//
//   _settings = new ui::SettingsSection(this, QStringLiteral("Auto-ban settings"),
//                                       QStringLiteral("banSettingsCard"));
//   _settings->intInput(QStringLiteral("Window (seconds)"), "window_seconds",
//                       {.min = 0, .hex = false, .message = QStringLiteral("Window seconds must be ...")},
//                       QStringLiteral("e.g. 300"));
//   _settings->setSave([](ApiClient api, Json changes) { return api.updateIpBanSettings(changes); },
//                      {.saved = QStringLiteral("Ban settings saved.")});
//   ...
//   _settings->fill(settings); // on every load: what was typed gives way
//
// "Save" (and Enter in a one-line field): the first edited field that fails
// its check goes to the snack bar and nothing is sent; an edit of nothing
// says "No changes to save." and sends nothing; otherwise the button turns
// busy (a white spinner, disabled) while the changes go, the reply fills
// the fields and the snack says so. A failure goes to the snack bar by the
// action error rule and keeps what the user typed. A key that must always
// go (Send::always) sends its stored value exactly as it came while the
// user leaves it alone.
//
// The section lays its fields out in a column (the Save button at the right
// under them) or in one row (the Save button at its end). Switches and the
// fields that follow a switch take no input while a save runs.

#include "api/api_client.h"
#include "core/json.h"
#include "widgets/form_fields.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class QBoxLayout;
class QGraphicsOpacityEffect;
class QLineEdit;

namespace ruvo::ui {

class Button;
class Switch;
class VisionCard;

// A settings card's values and the list shown under them, read as one
// load: the settings, then the list. The list is secondary: when its
// request fails it is empty, without a word.
struct SettingsAndList {
    Json settings = Json::object();
    QList<Json> list;
    friend const QList<Json> &recordsOf(const SettingsAndList &loaded) { return loaded.list; }
};
// The operations take the client and give a task, by value like every
// sequential load (screen_kit.h):
//
//   _users->start([](ApiClient api) {
//       return ui::settingsThenList(api, [](ApiClient a) { return a.twoSvSettings(); },
//                                   [](ApiClient a) { return a.twoSvUsers(); });
//   });
template <typename SettingsOp, typename ListOp>
QCoro::Task<SettingsAndList> settingsThenList(ApiClient api, SettingsOp settingsOp, ListOp listOp)
{
    auto settings = settingsOp(api);
    Json stored = co_await std::move(settings);
    SettingsAndList loaded;
    if (stored.is_object())
        loaded.settings = std::move(stored);
    try {
        auto list = listOp(api);
        QList<Json> held = co_await std::move(list);
        loaded.list = std::move(held);
    } catch (...) {
    }
    co_return loaded;
}

class SettingsSection : public QWidget {
    Q_OBJECT
public:
    enum class Arrangement { column, row };

    SettingsSection(QWidget *parent, const QString &title, const QString &cardName,
                    Arrangement arrangement = Arrangement::column);

    // A whole-number setting: its caption (12 px, textSecondary) over a text
    // field with the hint; checked by the rule on save.
    QLineEdit *intInput(const QString &caption, std::string key, WholeRule rule, const QString &hint = {});
    // An on/off setting: the caption (14 px, medium) with a smaller line
    // under it and the switch at the right of the row.
    Switch *toggle(const QString &caption, std::string key, const QString &subtitle = {},
                   Send onEdit = Send::whenChanged);
    // One of a few values as radio buttons under an upper-case caption; a
    // stored none selects `initial`, a value they lack selects none. The
    // group (the caption and the buttons) is named key + "Group".
    QWidget *radios(const QString &caption, std::string key, std::vector<Dropdown::Choice> choices, Json initial,
                    Send onEdit = Send::whenChanged);
    // The field takes input only while the switch of `toggle` is on (and no
    // save runs); otherwise it is drawn at half opacity.
    void enableWith(const std::string &key, const std::string &toggle);

    struct SaveRule {
        // The snack after a success.
        QString saved;
        // The snack when the user edited nothing that would be sent.
        QString unchanged = QStringLiteral("No changes to save.");
        // After a success, once the reply filled the fields: the reply and
        // what was sent.
        std::function<void(const Json &reply, const Json &sent)> applied = {};
    };
    // The request of "Save", given the changes; its answer is the settings
    // now.
    void setSave(std::function<QCoro::Task<Json>(ApiClient, Json)> send, SaveRule rule);
    // Checks and sends (what "Save" and Enter do).
    void save();

    // Shows stored settings (a load, a save's reply): each field the value of
    // its key (missing: empty), the user's edits forgotten.
    void fill(const Json &settings);
    // Shows one stored value.
    void fill(const std::string &key, const Json &stored);

    FieldSet *fields() const { return _fields; }
    QWidget *control(const std::string &key) const;
    Button *saveButton() const { return _save; }
    VisionCard *card() const { return _card; }
    bool saving() const { return _saving; }

Q_SIGNALS:
    // A save began or ended.
    void savingChanged();
    // The user edited a field.
    void edited(const std::string &key);

private:
    struct Follower {
        std::string key;
        std::string toggle;
        QWidget *box;
        QGraphicsOpacityEffect *fade;
    };
    void place(const std::string &key, QWidget *box);
    void sync();

    VisionCard *_card;
    QBoxLayout *_items;
    Arrangement _arrangement;
    FieldSet *_fields;
    Button *_save;
    bool _saving = false;
    std::function<QCoro::Task<Json>(ApiClient, Json)> _send;
    SaveRule _rule;
    std::vector<std::pair<std::string, QWidget *>> _boxes; // each field's box, by key
    std::vector<Follower> _followers;
};

} // namespace ruvo::ui
