/*
 * Shows the active IP bans with a command to lift each one, a dialog that adds a ban, and a card
 * of auto-ban settings. The list section runs the one load for the whole screen: `_load` gives it
 * `bansAndSettings`, it shows the bans, and the callback passes the settings of the same result to
 * the settings section. A ban made in the dialog calls `_load` again, so both sections are renewed
 * together. Both sections must exist before the load can run, which is why the constructor
 * registers the load last.
 */
#include "screens/system/admin_ip_bans_screen.h"
#include "screens/system/system_hub.h"

#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/form_dialog.h"
#include "widgets/page_title_row.h"
#include "widgets/settings_section.h"
#include "widgets/tool_page.h"

#include <QLineEdit>

namespace ruvo {

namespace {


// Gives an empty string when the ban has no readable id. The "Lift ban" prompt also falls back to
// this text when a ban carries no address.
QString banId(const Json &ban) { return read::firstText(ban, "id").value_or(QString()); }

// Puts a whole ban into one cell: the address as its text, and below it the known facts joined by
// dots, such as "spam · banned (time) · 5m left". The remaining time is worked out when the row is
// built and does not count down by itself.
ui::RowSpec banRow(const Json &ban)
{
    QStringList parts;
    const OptText reason = read::firstText(ban, "reason");
    // A missing or empty reason adds no part, so the line then starts with "banned" and not with a
    // stray separator.
    if (reason && !reason->isEmpty())
        parts << *reason;
    parts << QStringLiteral("banned ") + ui::_fmtTsMinutes(read::firstPresent(ban, "created_at", "banned_at"));
    parts << AdminIpBansScreen::_remaining(ban, QDateTime::currentDateTimeUtc());
    ui::Cell address = ui::Cell::textCell(read::shown(ban, "ip", "ip_address"), parts.join(QStringLiteral(" \u00b7 ")));
    address.icon = QStringLiteral("block");
    address.iconTint = QColor::fromRgba(brand::red);
    address.font = appFont(14, 600);
    return ui::RowSpec{.cells = {address},
                       .actions = {ui::RowAction{.id = QStringLiteral("unban"),
                                                 .icon = {},
                                                 .tooltip = QStringLiteral("Lift this ban"),
                                                 .color = QColor::fromRgba(brand::accent),
                                                 .label = QStringLiteral("Unban")}}};
}

// The bans, then the settings: one load. The settings are secondary: a
// failure gives none, without a word.
QCoro::Task<AdminIpBansScreen::Loaded> bansAndSettings(ApiClient api)
{
    // The bans are awaited outside the `try`, so their failure leaves this coroutine and fails the
    // load. The settings are requested only once the bans are in.
    auto bans = api.ipBans();
    QList<Json> held = co_await std::move(bans);
    AdminIpBansScreen::Loaded loaded;
    loaded.bans = std::move(held);
    try {
        auto settings = api.ipBanSettings();
        Json stored = co_await std::move(settings);
        // A reply that is not an object is dropped, and `settings` keeps the empty object it
        // starts with, the same result as a failed request.
        if (stored.is_object())
            loaded.settings = std::move(stored);
    } catch (...) {
    }
    co_return loaded;
}

// A whole number of seconds or attempts, 0 or more: its rule names the key.
ui::WholeRule settingRule(const char *key)
{
    // Zero passes here, unlike in the ban dialog, where a duration must be at least 1.
    return {.min = 0,
            .hex = false,
            .message = ui::_humanize(QString::fromLatin1(key)) + QStringLiteral(" must be a non-negative whole number.")};
}

} // namespace

// Works only from its two arguments, so the same ban and `now` give the same text. An expiry that
// is null or cannot be read as a date gives a dash.
QString AdminIpBansScreen::_remaining(const Json &ban, const QDateTime &now)
{
    const Json &expiry = read::firstPresent(ban, "expires_at", "expiry", "banned_until");
    if (expiry.is_null())
        return QStringLiteral("\u2014");
    const OptDate until = read::parseIsoDate(read::textForm(expiry));
    if (!until)
        return QStringLiteral("\u2014");
    const qint64 ms = now.msecsTo(*until);
    // Tested on the milliseconds, before the division: 500 ms past the expiry is -500, which would
    // divide to 0 and read "0s left". Exactly at the expiry the result is still "0s left".
    if (ms < 0)
        return QStringLiteral("expired");
    // Whole-number divisions round down, and each unit counts the full time, not a remainder. For
    // 5,430,000 ms, `s` is 5430, `m` is 90 and `h` is 1.
    const qint64 s = ms / 1000;
    const qint64 m = s / 60;
    const qint64 h = s / 3600;
    // Below an hour one unit is enough: 45 seconds give "45s left", and 3599 seconds give "59m
    // left".
    if (h < 1)
        return m < 1 ? QString::number(s) + QStringLiteral("s left") : QString::number(m) + QStringLiteral("m left");
    // Since `m` holds all the minutes, those of the full hours are taken off: 90 % 60 gives "1h
    // 30m left". Hours are not split into days, so 50 hours read "50h 0m left".
    return QStringLiteral("%1h %2m left").arg(h).arg(m % 60);
}

AdminIpBansScreen::AdminIpBansScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("adminIpBansScreen"));
    auto *page = new ui::ToolPage(this, QStringLiteral("IP Bans"), systemHub(), ui::ToolPage::Layout::loaded);
    page->body()->setObjectName(QStringLiteral("ipBansBody"));
    page->scroll()->setObjectName(QStringLiteral("ipBansPage"));
    auto *ban = new ui::Button(QStringLiteral("Ban an IP"), ui::Button::Kind::filled, QColor::fromRgba(brand::red));
    ban->setObjectName(QStringLiteral("banButton"));
    ban->setIconName(QStringLiteral("add"));
    page->header()->addAction(ban);
    connect(ban, &QAbstractButton::clicked, this, [this] { _banDialog(); });

    // The rows open nothing; the list stays a Tab stop for their "Unban".
    _bans = new ui::ListSection<Json, Loaded>(this, {.row = banRow,
                                                     .id = banId,
                                                     .emptyText = QStringLiteral("No active bans."),
                                                     .rule = ui::LoadRule::permission,
                                                     .look = {.fitsRows = true,
                                                              .rowPadding = 0,
                                                              .activatable = false,
                                                              .title = QStringLiteral("Active bans"),
                                                              .dividers = false,
                                                              .stateOnPage = true},
                                                     .name = QStringLiteral("IP bans")});
    _bans->setNames(QStringLiteral("banList"), QStringLiteral("bansArea"), QStringLiteral("bansCard"));
    _bans->emptyLine()->setObjectName(QStringLiteral("noBans"));
    // The subject names the ban by its address, or by its id when it has none. The request itself
    // needs only the id.
    _bans->addCommand({.action = QStringLiteral("unban"),
                       .confirm = ui::Confirmation{.title = QStringLiteral("Lift ban"),
                                                   .message = QStringLiteral("Remove the ban on \"%1\"?"),
                                                   .action = QStringLiteral("Unban")},
                       .subject = [](const Json &b) { return read::firstText(b, "ip", "ip_address").value_or(banId(b)); },
                       .run = [](ApiClient api, QString id, Json) { return api.unbanIp(id); },
                       .snack = QStringLiteral("Ban lifted.")});

    // Only what the user edits is checked and sent, so a stored 300.0
    // (shown as 300) never blocks or rewrites anything; an emptied field
    // is left out (a setting cannot be cleared from here).
    _settings = new ui::SettingsSection(this, QStringLiteral("Auto-ban settings"), QStringLiteral("banSettingsCard"));
    // The key is written twice for each input, once for the stored setting and once for the error
    // message. Both must name the same setting, or the message speaks of another field.
    _settings->intInput(QStringLiteral("Failed attempts threshold"), "attempts_threshold",
                        settingRule("attempts_threshold"), QStringLiteral("e.g. 5"))
        ->setObjectName(QStringLiteral("attemptsThreshold"));
    _settings->intInput(QStringLiteral("Window (seconds)"), "window_seconds", settingRule("window_seconds"),
                        QStringLiteral("e.g. 300"))
        ->setObjectName(QStringLiteral("windowSeconds"));
    _settings->intInput(QStringLiteral("Ban duration (seconds)"), "ban_seconds", settingRule("ban_seconds"),
                        QStringLiteral("e.g. 3600"))
        ->setObjectName(QStringLiteral("banSeconds"));
    _settings->saveButton()->setObjectName(QStringLiteral("saveSettings"));
    _settings->setSave([](ApiClient api, Json changes) { return api.updateIpBanSettings(changes); },
                       {.saved = QStringLiteral("Ban settings saved.")});

    page->addSection(_bans);
    page->addSection(_settings);
    // The page follows the list because the list runs the load for both sections; the settings
    // section has none of its own.
    page->followLoad(_bans);
    // `_load` uses `_bans` and `_settings`, which have no initial value, so it is registered only
    // after both are set.
    loadWhenShown([this] { _load(); });
}

// Covers the settings card alone; a ban being added or lifted does not count.
bool AdminIpBansScreen::saving() const { return _settings->saving(); }

// The callback also runs when the settings request failed: `fill` then gets an empty object.
void AdminIpBansScreen::_load()
{
    // Edits not yet saved give way to what the server holds.
    _bans->start([](ApiClient api) { return bansAndSettings(api); },
                 [this](Loaded &loaded) { _settings->fill(loaded.settings); });
}

void AdminIpBansScreen::_banDialog()
{
    auto *dialog = new ui::FormDialog(this, QStringLiteral("ban"), false, 360);
    dialog->setObjectName(QStringLiteral("banDialog"));
    dialog->setTitle(QStringLiteral("Ban an IP"));
    dialog->setCreateLabel(QStringLiteral("Ban"));
    dialog->submitButton()->setTint(QColor::fromRgba(brand::red));
    dialog->setValidationInErrorLine(true);
    // "1h" or "-5" would otherwise go unsent and the server would ban for
    // its own default, which the user did not ask for. A blank address
    // bans nothing, whatever the duration says.
    const ui::Validator seconds = ui::wholeNumber(
        {.min = 1, .hex = false, .message = QStringLiteral("Ban duration must be a positive whole number of seconds.")});
    // The callbacks below keep a guarded pointer, which turns null when the dialog is destroyed,
    // so each tests it before reading a field.
    QPointer<ui::FormDialog> form(dialog);
    const ui::FormSpec<> fields{{
        ui::Field{.caption = QStringLiteral("IP address"), .key = "ip", .hint = QStringLiteral("e.g. 192.0.2.10")},
        ui::Field{.caption = QStringLiteral("Reason (optional)"), .key = "reason"},
        ui::Field{.caption = QStringLiteral("Ban duration (seconds, optional)"),
                  .key = "ban_seconds",
                  .kind = ui::Field::Kind::whole,
                  .validate = [form, seconds](const std::optional<QString> &text) -> std::optional<QString> {
                      // While the address is blank no duration is refused, not even "1h".
                      if (!form || form->value("ip").is_null())
                          return std::nullopt;
                      return seconds(text);
                  },
                  .whole = {.min = 1, .hex = false}},
    }};
    dialog->describe(fields);
    dialog->control("ip")->setObjectName(QStringLiteral("banAddress"));
    dialog->control("reason")->setObjectName(QStringLiteral("banReason"));
    dialog->control("ban_seconds")->setObjectName(QStringLiteral("banDuration"));
    // A blank address closes the dialog and bans nothing.
    dialog->setPrecheck([form]() -> std::optional<QString> {
        // The two results differ: an empty text ends the submission here, while `nullopt` lets it
        // go on to the request.
        if (form && form->value("ip").is_null())
            return QString();
        return std::nullopt;
    });
    dialog->setSubmit([](ApiClient api, Json body) { return api.banIp(body); });
    // Held as a `QPointer`, so `banDialog()` gives null once the dialog is destroyed.
    _dialog = dialog;
    // The new ban is not added to the list by hand: the reload fetches it, and with it the
    // settings, which replaces threshold edits not yet saved.
    openDialog(dialog, [this] {
        _snack(QStringLiteral("IP banned."));
        _load();
    });
}

} // namespace ruvo

#include "moc_admin_ip_bans_screen.cpp"
