/*
 * Builds one page from a policy card and a user card and redraws both from a single place,
 * `_refresh()`. `_load()` fetches the settings and asks for the users only from the settings'
 * success callback. A save puts the server's reply into the controls through `_applySettings()`,
 * as a load does, while a reset of one user runs the whole load again. `_saving` and `_resetting`
 * hold what is in progress. Both cards must exist before the first `_refresh()`, which uses their
 * widgets without null checks.
 */
#include "screens/admin_two_sv_screen.h"

#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/form_dialog.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kHub = QStringLiteral("/admin/system-administration");
const QString kResetAction = QStringLiteral("reset");

// A user without a readable id gives an empty string, which `_reset()` takes as a reason to do
// nothing.
QString userId(const Json &user) { return read::firstText(user, "id").value_or(QString()); }

// The trimmed full name leads and the email is the second text; with a missing or blank name the
// email leads alone. So " Ann " shows as "Ann" with the email, and a name of two spaces shows just
// the email.
ui::RowSpec userRow(const Json &user)
{
    const OptText fullName = read::firstText(user, "full_name");
    const QString email = read::shown(user, "email");
    const bool byName = fullName && !fullName->trimmed().isEmpty();
    ui::Cell who = ui::Cell::textCell(byName ? fullName->trimmed() : email, byName ? email : QString(), 1);
    who.icon = QStringLiteral("person");
    who.font = appFont(14, 600);
    std::vector<ui::Cell> cells{who};
    // Compared with a JSON true, so a text such as "true" earns no badge; the enrollment test
    // below is equally strict.
    if (member(user, "is_superuser") == Json(true)) {
        cells.push_back(ui::badgeCell({QStringLiteral("SUPERUSER"), ui::Tint(QColor::fromRgba(brand::accent))}, 8));
    }
    // One flag drives both the badge and the action, so "Reset" is disabled on rows that show NOT
    // ENROLLED.
    const bool enrolled = member(user, "totp_enabled") == Json(true);
    cells.push_back(ui::badgeCell(ui::flagLook(enrolled, QStringLiteral("ENROLLED"), QStringLiteral("NOT ENROLLED")), 8));
    return ui::RowSpec{.cells = cells,
                       .actions = {ui::RowAction{.id = kResetAction,
                                                 .icon = {},
                                                 .tooltip = QStringLiteral("Reset two-step verification"),
                                                 .color = QColor::fromRgba(brand::red),
                                                 .label = QStringLiteral("Reset"),
                                                 .enabled = enrolled}}};
}

} // namespace

// Built on the first call and returned by reference afterwards. The list order is the order of the
// radios, and "optional" has to stay among the values because the enforcement field names it as
// its initial value.
const QList<AdminTwoSvScreen::Enforcement> &AdminTwoSvScreen::_enforcementOptions()
{
    static const QList<Enforcement> options{
        {QStringLiteral("optional"), QStringLiteral("Optional")},
        {QStringLiteral("required_superusers"), QStringLiteral("Required for superusers")},
        {QStringLiteral("required_all"), QStringLiteral("Required for all")},
    };
    return options;
}

// Both loaders are handed `_refresh()`, which reads widgets from both cards. That is why the cards
// are built first, the load is registered after them, and the closing `_refresh()` comes last.
AdminTwoSvScreen::AdminTwoSvScreen(QWidget *parent)
    : ui::Screen(parent), _settings(this, [this] { _refresh(); }, ui::LoadRule::feature),
      _users(this, [this] { _refresh(); })
{
    setObjectName(QStringLiteral("adminTwoSvScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *header = new ui::PageTitleRow(QStringLiteral("Two-Step Verification"));
    header->setBackToHub(kHub);
    column->addWidget(header);

    auto *host = new QWidget;
    auto *page = new ui::CardPage(host);
    page->setObjectName(QStringLiteral("twoSvPage"));
    page->addCard(_settingsCard());
    page->addCard(_usersCard());
    page->addStretch();
    // The title row sits in the outer column, not in this stack, so the way back to the hub stays
    // in place whatever state `_refresh()` sets on the body.
    _body = new ui::ContentStack(host);
    _body->setObjectName(QStringLiteral("twoSvBody"));
    column->addWidget(_body, 1);

    // Marking a row busy changes no record in the model, so the list is told to repaint here.
    connect(&_resetting, &ui::BusyRows::changed, this, [this] { _userList->viewport()->update(); });
    loadWhenShown([this] { _load(); });
    _refresh();
}

// The field set `_policy` holds the values of both controls: `_applySettings()` fills it and
// `_saveSettings()` takes the request body from it. The keys given here must match the ones used
// there and in `enforcement()`.
QWidget *AdminTwoSvScreen::_settingsCard()
{
    auto *card = ui::titledCard(QStringLiteral("Policy"), QStringLiteral("policyCard"));
    QVBoxLayout *content = card->contentLayout();
    content->setSpacing(12);

    auto *switchRow = new QHBoxLayout;
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(new ui::TextLabel(QStringLiteral("Allow two-step verification"), appFont(14, 500), Role::text));
    words->addWidget(new ui::TextLabel(QStringLiteral("Let users protect their accounts with an authenticator app."),
                                       appFont(12), Role::textSecondary));
    switchRow->addLayout(words, 1);
    // The policy's two controls are kit fields: a save sends both keys,
    // each as stored unless the user changed it (a stored "enabled" of 1,
    // shown off, goes back as 1; an enforcement of 2 or null as it came).
    using Kind = ui::Field::Kind;
    _policy = new ui::FieldSet(this);
    // The cast relies on `Kind::toggle` producing a `ui::Switch`. It is unchecked, so with another
    // kind `enabled()` and `_refresh()` would call through a pointer of the wrong type.
    _switch = static_cast<ui::Switch *>(_policy->add(
        {.caption = QStringLiteral("Allow two-step verification"), .key = "enabled", .kind = Kind::toggle,
         .onEdit = ui::Send::always},
        Json()));
    _switch->setObjectName(QStringLiteral("allowSwitch"));
    _switch->setAccessibleDescription(QStringLiteral("Let users protect their accounts with an authenticator app."));
    switchRow->addWidget(_switch, 0, Qt::AlignVCenter);
    content->addLayout(switchRow);

    std::vector<ui::Dropdown::Choice> options;
    for (const Enforcement &option : _enforcementOptions())
        options.push_back({option.value, option.label});
    _radios = new QWidget;
    _radios->setObjectName(QStringLiteral("enforcementGroup"));
    auto *radios = new QVBoxLayout(_radios);
    radios->setContentsMargins(0, 4, 0, 0);
    radios->setSpacing(6);
    radios->addWidget(ui::_label(QStringLiteral("Enforcement")));
    // A stored none selects "Optional"; a value the options lack, none.
    radios->addWidget(_policy->add({.caption = QStringLiteral("Enforcement"),
                                    .key = "enforcement",
                                    .kind = Kind::choice,
                                    .choices = options,
                                    .initial = Json("optional"),
                                    .onEdit = ui::Send::always,
                                    .radios = true},
                                   Json()));
    content->addWidget(_radios);
    // The widget owns its graphics effect: setting another one on `_radios` would delete this one
    // and leave `_radiosFade` dangling.
    _radiosFade = new QGraphicsOpacityEffect(_radios);
    _radios->setGraphicsEffect(_radiosFade);
    // An edit of the switch has to reach the radios at once, since they are live only while it is
    // on.
    connect(_policy, &ui::FieldSet::edited, this, [this] { _refresh(); });

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _save = new ui::Button(QStringLiteral("Save"), ui::Button::Kind::filled);
    _save->setObjectName(QStringLiteral("saveButton"));
    _save->setIconName(QStringLiteral("save"));
    actions->addWidget(_save);
    content->addLayout(actions);
    connect(_save, &QAbstractButton::clicked, this, [this] { _saveSettings(); });
    return card;
}

QWidget *AdminTwoSvScreen::_usersCard()
{
    auto *card = ui::titledCard(QStringLiteral("Users"), QStringLiteral("usersCard"));
    _noUsers = new ui::TextLabel(QStringLiteral("No users."), appFont(13), Role::textMuted);
    _noUsers->setObjectName(QStringLiteral("noUsers"));
    card->contentLayout()->addWidget(_noUsers);
    // The model identifies rows by `userId`, and `_reset()` marks its busy row with the same id.
    _userModel = new ui::RecordListModel<Json>(userRow, userId);
    _userList = new ui::RecordList(_userModel);
    _userList->setObjectName(QStringLiteral("userList"));
    _userList->setAccessibleName(QStringLiteral("Users"));
    _userList->setRowsActivatable(false, true);
    _userList->setRowPadding(0);
    _userList->setFitsRows(true);
    _userList->setBusyRows(&_resetting);
    card->contentLayout()->addWidget(_userList);
    // The action's id is ignored because `userRow` offers just one action; a second one there
    // would need a check here, or it would reset the user too.
    connect(_userList, &ui::RecordList::actionTriggered, this, [this](int row, const QString &) {
        _reset(_userModel->record(row));
    });
    return card;
}

// When the settings cannot be loaded, the success callback does not run and no user request is
// sent.
void AdminTwoSvScreen::_load()
{
    _users.invalidate();
    _settings.start([](ApiClient api) { return api.twoSvSettings(); },
                    [this](Json &settings) {
                        // A null `sent` is not an object, so on a load there is no fallback and a
                        // missing enforcement stays null.
                        _applySettings(settings, Json());
                        // Only now the users, on a client of their own.
                        _users.start([](ApiClient api) { return api.twoSvUsers(); },
                                     [this](QList<Json> &users) { _userModel->setRecords(users); },
                                     [this] { _userModel->setRecords({}); });
                    });
}

bool AdminTwoSvScreen::enabled() const { return _switch->isChecked(); }

QString AdminTwoSvScreen::enforcement() const
{
    const Json value = _policy->value("enforcement");
    return value.is_null() ? QString() : read::textForm(value);
}

// Serves both a load and a save. If {"enabled": true, "enforcement": "required_all"} was sent and
// the reply is just {"enabled": true}, the enforcement is filled with "required_all". The switch
// has no such fallback.
void AdminTwoSvScreen::_applySettings(const Json &settings, const Json &sent)
{
    _policy->fill("enabled", read::firstPresent(settings, "enabled"));
    // A reply without the enforcement keeps the one that was sent.
    const Json &enforcement = read::firstPresent(settings, "enforcement");
    _policy->fill("enforcement", enforcement.is_null() && sent.is_object() ? member(sent, "enforcement") : enforcement);
}

void AdminTwoSvScreen::_saveSettings()
{
    if (_saving)
        return;
    // Taken once and copied into both callbacks, so the fallback for the reply is exactly the body
    // that was sent.
    const Json policy = _policy->editBody();
    act([policy](ApiClient api) { return api.updateTwoSvSettings(policy); }, {.busy = &_saving},
        [this, policy](Json reply) {
            // The reply may turn the switch, and the radios follow it only through `_refresh()`,
            // so the controls are filled before the redraw.
            _applySettings(reply, policy);
            _refresh();
            _snack(QStringLiteral("Two-step verification policy saved."));
        });
}

void AdminTwoSvScreen::_reset(const Json &user)
{
    const QString id = userId(user);
    // Without an id there is neither a user to name in the request nor a row to mark as busy.
    if (id.isEmpty())
        return;
    // The question names the user by full name, else by email, else by id, so it is never left
    // without a subject.
    const QString name = read::firstText(user, "full_name", "email").value_or(id);
    act([id](ApiClient api) { return api.resetUserTwoSv(id); },
        {.confirm = ui::Confirmation{.title = QStringLiteral("Reset two-step verification"),
                                     .message = QStringLiteral("Clear two-step verification enrollment for \"%1\"? "
                                                               "They will be able to sign in without a second "
                                                               "factor until they re-enroll."),
                                     .action = QStringLiteral("Reset"),
                                     .subject = name},
         .busyRow = {&_resetting, id}},
        [this] {
            // The badge and the state of "Reset" come from the loaded records, so they change only
            // with a new load.
            _snack(QStringLiteral("Enrollment reset."));
            _load();
        });
}

// Derives every visible state afresh from the loaders, `_saving`, the switch and the model, so it
// can be called at any time after construction.
void AdminTwoSvScreen::_refresh()
{
    const bool loading = _settings.loading() || _users.loading();
    ui::StateView::State view = _settings.view(false, {}, [this] { _load(); });
    // The loading state spans both requests: with the settings loaded and the users still running
    // it stays on. Missing or failed settings switch it off, so that their own message shows.
    view.loading = loading && !_settings.missing() && !_settings.error();
    _body->set(view);

    _switch->setEnabled(!_saving);
    // The radios are dimmed and locked while the switch is off, but keep their value, which a save
    // still sends.
    const bool radiosLive = _switch->isChecked() && !_saving;
    _radios->setEnabled(radiosLive);
    _radiosFade->setOpacity(radiosLive ? 1.0 : 0.5);
    _save->setBusy(_saving);
    _save->setEnabled(!_saving);

    // An empty list and a failed user request both leave zero rows, so both show the text in place
    // of the list.
    const bool none = _userModel->rowCount() == 0;
    _noUsers->setVisible(none);
    _userList->setVisible(!none);
}

} // namespace ruvo
