/*
 * Shows the active IP bans, lets the user lift one or add one, and edits the automatic ban
 * settings. _load reads the bans and, once they have arrived, the settings; lifting or adding a
 * ban runs that whole chain again, while saving settings takes the server's reply instead. The ban
 * dialog relies on banRequest, a plain function of its three texts, both to check the input and to
 * build the request. _refresh derives the page state and the Save button from the two loaders and
 * the saving flag.
 */
#include "screens/admin_ip_bans_screen.h"

#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/form_dialog.h"
#include "widgets/page_title_row.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kHub = QStringLiteral("/admin/system-administration");
const QString kUnbanAction = QStringLiteral("unban");
const QString kDurationMessage = QStringLiteral("Ban duration must be a positive whole number of seconds.");

QString banId(const Json &ban) { return read::firstText(ban, "id").value_or(QString()); }

ui::RowSpec banRow(const Json &ban)
{
    QStringList parts;
    const OptText reason = read::firstText(ban, "reason");
    if (reason && !reason->isEmpty())
        parts << *reason;
    parts << QStringLiteral("banned ") + ui::_fmtTsMinutes(read::firstPresent(ban, "created_at", "banned_at"));
    parts << AdminIpBansScreen::_remaining(ban, QDateTime::currentDateTimeUtc());
    ui::Cell address = ui::Cell::textCell(read::shown(ban, "ip", "ip_address"), parts.join(QStringLiteral(" \u00b7 ")));
    address.icon = QStringLiteral("block");
    address.iconTint = QColor::fromRgba(brand::red);
    address.font = appFont(14, 600);
    return ui::RowSpec{.cells = {address},
                       .actions = {ui::RowAction{.id = kUnbanAction,
                                                 .icon = {},
                                                 .tooltip = QStringLiteral("Lift this ban"),
                                                 .color = QColor::fromRgba(brand::accent),
                                                 .label = QStringLiteral("Unban")}}};
}

} // namespace

// _settingsCard picks these by position, so changing the order would tie the captions to the wrong
// settings.
const QList<std::string> &AdminIpBansScreen::settingsKeys()
{
    static const QList<std::string> keys{"attempts_threshold", "window_seconds", "ban_seconds"};
    return keys;
}

// Turns the expiry into a short text. A dash stands for an expiry that is absent or cannot be read
// as a date, so neither is taken for an expired ban.
QString AdminIpBansScreen::_remaining(const Json &ban, const QDateTime &now)
{
    const Json &expiry = read::firstPresent(ban, "expires_at", "expiry", "banned_until");
    if (expiry.is_null())
        return QStringLiteral("\u2014");
    const OptDate until = read::parseIsoDate(read::textForm(expiry));
    if (!until)
        return QStringLiteral("\u2014");
    const qint64 ms = now.msecsTo(*until);
    // Strictly negative: a ban that ends at this very moment still reads "0s left".
    if (ms < 0)
        return QStringLiteral("expired");
    // Whole-number division rounds down. 59,999 ms give 59 s and "59s left"; 3,599,000 ms give 59
    // min and "59m left"; 7,500,000 ms give 7,500 s, 125 min and 2 h, hence "2h 5m left".
    const qint64 s = ms / 1000;
    const qint64 m = s / 60;
    const qint64 h = s / 3600;
    if (h < 1)
        return m < 1 ? QString::number(s) + QStringLiteral("s left") : QString::number(m) + QStringLiteral("m left");
    // m counts the minutes of the whole span, so the full hours are taken off with % 60. There is
    // no unit for days: 90,000 s read "25h 0m left".
    return QStringLiteral("%1h %2m left").arg(h).arg(m % 60);
}

// There are three results: a null body without an error for a blank address, a null body with an
// error for a bad duration, and a filled body. The dialog's precheck tells them apart. The address
// is looked at first, so a blank one hides a bad duration.
AdminIpBansScreen::BanRequest AdminIpBansScreen::banRequest(const QString &address, const QString &reason,
                                                           const QString &duration)
{
    const QString ip = address.trimmed();
    if (ip.isEmpty())
        return {};
    Json body = {{"ip", ip.toStdString()}};
    const QString why = reason.trimmed();
    if (!why.isEmpty())
        body["reason"] = why.toStdString();
    const QString seconds = duration.trimmed();
    if (!seconds.isEmpty()) {
        // "1h" or "-5" would otherwise go unsent and the server would ban
        // for its own default, which the user did not ask for.
        const OptInt value = read::parseInt(seconds);
        // Zero is refused along with negative and unreadable values; "3600" passes and goes out as
        // a number, not as text.
        if (!value || *value < 1)
            return {Json(), kDurationMessage};
        body["ban_seconds"] = *value;
    }
    return {body, std::nullopt};
}

AdminIpBansScreen::AdminIpBansScreen(QWidget *parent)
    : ui::Screen(parent), _bans(this, [this] { _refresh(); }, ui::LoadRule::permission),
      _settingsLoad(this, [this] { _refresh(); })
{
    setObjectName(QStringLiteral("adminIpBansScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *header = new ui::PageTitleRow(QStringLiteral("IP Bans"));
    header->setBackToHub(kHub);
    auto *ban = new ui::Button(QStringLiteral("Ban an IP"), ui::Button::Kind::filled, QColor::fromRgba(brand::red));
    ban->setObjectName(QStringLiteral("banButton"));
    ban->setIconName(QStringLiteral("add"));
    header->addAction(ban);
    column->addWidget(header);
    connect(ban, &QAbstractButton::clicked, this, [this] { _banDialog(); });

    auto *host = new QWidget;
    auto *page = new ui::CardPage(host);
    page->setObjectName(QStringLiteral("ipBansPage"));
    page->addCard(_bansCard());
    page->addCard(_settingsCard());
    page->addStretch();
    _body = new ui::ContentStack(host);
    _body->setObjectName(QStringLiteral("ipBansBody"));
    column->addWidget(_body, 1);

    connect(&_unbanning, &ui::BusyRows::changed, this, [this] { _banList->viewport()->update(); });
    loadWhenShown([this] { _load(); });
    _refresh();
}

QWidget *AdminIpBansScreen::_bansCard()
{
    auto *card = ui::titledCard(QStringLiteral("Active bans"), QStringLiteral("bansCard"));
    _noBans = new ui::TextLabel(QStringLiteral("No active bans."), appFont(13), Role::textMuted);
    _noBans->setObjectName(QStringLiteral("noBans"));
    card->contentLayout()->addWidget(_noBans);
    _banModel = new ui::RecordListModel<Json>(banRow, banId);
    _banList = new ui::RecordList(_banModel);
    _banList->setObjectName(QStringLiteral("banList"));
    _banList->setAccessibleName(QStringLiteral("IP bans"));
    _banList->setRowsActivatable(false, true);
    _banList->setRowPadding(0);
    _banList->setFitsRows(true);
    // The rows are keyed by banId and _unban marks the same id in _unbanning; the two have to
    // agree for the right row to show busy.
    _banList->setBusyRows(&_unbanning);
    card->contentLayout()->addWidget(_banList);
    connect(_banList, &ui::RecordList::actionTriggered, this,
            [this](int row, const QString &) { _unban(_banModel->record(row)); });
    return card;
}

QWidget *AdminIpBansScreen::_settingsCard()
{
    auto *card = ui::titledCard(QStringLiteral("Auto-ban settings"), QStringLiteral("banSettingsCard"));
    QVBoxLayout *content = card->contentLayout();
    content->setSpacing(12);
    // Kit fields: only what the user edits is checked and sent, so a
    // stored 300.0 (shown as 300) never blocks or rewrites anything.
    _settingsForm = new ui::FieldSet(this);
    // Each call adds a field to _settingsForm, so the order of the calls below is the order in
    // which bad input is reported. The error text is made from the key, not from the caption.
    auto addField = [this, content](const QString &caption, const QString &hint, const std::string &key,
                                    const QString &name) {
        QLineEdit *field = ui::lineEdit(_settingsForm->add(
            {.caption = caption,
             .key = key,
             .kind = ui::Field::Kind::whole,
             .whole = {.min = 0,
                       .hex = false,
                       .message = ui::_humanize(QString::fromStdString(key))
                           + QStringLiteral(" must be a non-negative whole number.")}},
            Json()));
        field->setObjectName(name);
        content->addWidget(ui::_field(caption, field, hint));
        return field;
    };
    const QList<std::string> &keys = settingsKeys();
    _attemptsThreshold = addField(QStringLiteral("Failed attempts threshold"), QStringLiteral("e.g. 5"), keys[0],
                                  QStringLiteral("attemptsThreshold"));
    _windowSeconds = addField(QStringLiteral("Window (seconds)"), QStringLiteral("e.g. 300"), keys[1],
                              QStringLiteral("windowSeconds"));
    _banSeconds = addField(QStringLiteral("Ban duration (seconds)"), QStringLiteral("e.g. 3600"), keys[2],
                           QStringLiteral("banSeconds"));
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _save = new ui::Button(QStringLiteral("Save"), ui::Button::Kind::filled);
    _save->setObjectName(QStringLiteral("saveSettings"));
    _save->setIconName(QStringLiteral("save"));
    actions->addWidget(_save);
    content->addLayout(actions);
    connect(_save, &QAbstractButton::clicked, this, [this] { _saveSettings(); });
    for (QLineEdit *field : {_attemptsThreshold, _windowSeconds, _banSeconds})
        connect(field, &QLineEdit::returnPressed, this, [this] { _saveSettings(); });
    return card;
}

void AdminIpBansScreen::_load()
{
    // Drops a settings reply still under way from an earlier load, which could otherwise fill the
    // fields while the new load is running.
    _settingsLoad.invalidate();
    // The settings are requested from the success callback, so a failed bans request leaves them
    // unread.
    _bans.start([](ApiClient api) { return api.ipBans(); },
                [this](QList<Json> &bans) {
                    _banModel->setRecords(bans);
                    // Only now the settings, on a client of their own; a
                    // failure gives none.
                    _settingsLoad.start([](ApiClient api) { return api.ipBanSettings(); },
                                        [this](Json &settings) { _fillFields(settings); },
                                        [this] { _fillFields(Json::object()); });
                });
}

// A reply that is not an object is stored as an empty one, the same value the failure path passes,
// so the form has an object to read in both cases.
void AdminIpBansScreen::_fillFields(const Json &settings)
{
    _settings = settings.is_object() ? settings : Json::object();
    _settingsForm->fillFrom(_settings);
}

void AdminIpBansScreen::_unban(const Json &ban)
{
    const QString id = banId(ban);
    if (id.isEmpty())
        return;
    const QString label = read::firstText(ban, "ip", "ip_address").value_or(id);
    act([id](ApiClient api) { return api.unbanIp(id); },
        {.confirm = ui::Confirmation{.title = QStringLiteral("Lift ban"),
                                     .message = QStringLiteral("Remove the ban on \"%1\"?"),
                                     .action = QStringLiteral("Unban"),
                                     .subject = label},
         .busyRow = {&_unbanning, id}},
        [this] {
            _snack(QStringLiteral("Ban lifted."));
            // Reloads the settings as well as the bans, so unsaved typing in the settings fields
            // is replaced by the stored values.
            _load();
        });
}

void AdminIpBansScreen::_banDialog()
{
    auto *dialog = new ui::FormDialog(this, QStringLiteral("ban"), false, 360);
    dialog->setObjectName(QStringLiteral("banDialog"));
    dialog->setTitle(QStringLiteral("Ban an IP"));
    dialog->setCreateLabel(QStringLiteral("Ban"));
    dialog->submitButton()->setTint(QColor::fromRgba(brand::red));
    QLineEdit *address = dialog->addTextField(QStringLiteral("IP address"), QStringLiteral("e.g. 192.0.2.10"));
    address->setObjectName(QStringLiteral("banAddress"));
    QLineEdit *reason = dialog->addTextField(QStringLiteral("Reason (optional)"), {});
    reason->setObjectName(QStringLiteral("banReason"));
    QLineEdit *duration = dialog->addTextField(QStringLiteral("Ban duration (seconds, optional)"), {});
    duration->setObjectName(QStringLiteral("banDuration"));
    // Merely a hint to on-screen keyboards; letters can still be typed or pasted, so banRequest
    // checks the text itself.
    duration->setInputMethodHints(Qt::ImhDigitsOnly);
    // Reads the fields anew at each call. The precheck and the body builder share it, so what is
    // checked and what is sent follow the same rules.
    auto request = [address, reason, duration] { return banRequest(address->text(), reason->text(), duration->text()); };
    // A blank address closes the dialog and bans nothing.
    dialog->setPrecheck([request]() -> std::optional<QString> {
        // Maps the three results: an error is returned as the message, a null body as an empty
        // string, and a complete request as no value, which lets the dialog go on to submit.
        const BanRequest r = request();
        if (r.error)
            return r.error;
        if (r.body.is_null())
            return QString();
        return std::nullopt;
    });
    dialog->setBodyBuilder([request] { return request().body; });
    dialog->setSubmit([](ApiClient api, Json body) { return api.banIp(body); });
    _dialog = dialog;
    openDialog(dialog, [this] {
        _snack(QStringLiteral("IP banned."));
        _load();
    });
}

void AdminIpBansScreen::_saveSettings()
{
    if (_saving)
        return;
    // The fields the user edited, in order: the first invalid one stops the
    // save; an emptied one is left out (a setting cannot be cleared from
    // here), as is one that holds the stored number.
    if (const std::optional<QString> problem = _settingsForm->firstProblem()) {
        _snack(*problem);
        return;
    }
    const Json changes = _settingsForm->editBody();
    if (changes.empty()) {
        _snack(QStringLiteral("No changes to save."));
        return;
    }
    // The flag is handed to act, which maintains it while the request runs; the code here just
    // reads it.
    act([changes](ApiClient api) { return api.updateIpBanSettings(changes); }, {.busy = &_saving},
        [this](Json reply) {
            _fillFields(reply);
            _snack(QStringLiteral("Ban settings saved."));
        });
}

// Brings the Save button in line with _saving when the state of an action changes.
void AdminIpBansScreen::actionStateChanged() { _refresh(); }

void AdminIpBansScreen::_refresh()
{
    ui::StateView::State view = _bans.view(false, {}, [this] { _load(); });
    // Replaces the loader's own answer so that the page also counts as loading while the settings
    // are read. A failed bans request wins over that, and a failed settings request leaves the
    // page up with blank fields.
    view.loading = (_bans.loading() || _settingsLoad.loading()) && !_bans.error();
    _body->set(view);
    const bool none = _banModel->rowCount() == 0;
    _noBans->setVisible(none);
    _banList->setVisible(!none);
    _save->setBusy(_saving);
    _save->setEnabled(!_saving);
}

} // namespace ruvo
