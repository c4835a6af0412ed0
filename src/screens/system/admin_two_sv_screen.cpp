/*
 * Edits the two-step verification policy and lists the users with their enrollment, which can be
 * reset for one user at a time. The user list runs the single load: `_load` gives it a request for
 * the settings and then the users, and passes the settings of the result on to the policy section.
 * After that the sections work apart, the policy through its own save and the list through its
 * reset command. Both must be built before the load is registered at the end of the constructor.
 */
#include "screens/system/admin_two_sv_screen.h"
#include "screens/system/system_hub.h"

#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"
#include "widgets/settings_section.h"
#include "widgets/tool_page.h"

namespace ruvo {

namespace {

// Falls back to an empty string; the reset prompt uses this id when a user has neither a name nor
// an email.
QString userId(const Json &user) { return read::firstText(user, "id").value_or(QString()); }

// Shows the full name with the email below it, or the email alone when there is no usable name. A
// `full_name` of " Ann " gives "Ann" above the email; one of blanks only gives just the email.
ui::RowSpec userRow(const Json &user)
{
    const OptText fullName = read::firstText(user, "full_name");
    const QString email = read::shown(user, "email");
    // The presence test comes first because the name is read right after it. A name of blanks
    // counts as none, or the row would have an empty heading.
    const bool byName = fullName && !QStringView(*fullName).trimmed().isEmpty();
    ui::Cell who = ui::Cell::textCell(byName ? fullName->trimmed() : email, byName ? email : QString(), 1);
    who.icon = QStringLiteral("person");
    who.font = appFont(14, 600);
    std::vector<ui::Cell> cells{who};
    // Compared with a JSON true, so a null or a number 1 adds no badge.
    if (member(user, "is_superuser") == Json(true)) {
        cells.push_back(ui::badgeCell({QStringLiteral("SUPERUSER"), ui::Tint(QColor::fromRgba(brand::accent))}, 8));
    }
    // One flag drives both the badge and the "Reset" action, so the two cannot disagree. Users who
    // are not enrolled keep the action in their row, but disabled.
    const bool enrolled = member(user, "totp_enabled") == Json(true);
    cells.push_back(ui::badgeCell(ui::flagLook(enrolled, QStringLiteral("ENROLLED"), QStringLiteral("NOT ENROLLED")), 8));
    return ui::RowSpec{.cells = cells,
                       .actions = {ui::RowAction{.id = QStringLiteral("reset"),
                                                 .icon = {},
                                                 .tooltip = QStringLiteral("Reset two-step verification"),
                                                 .color = QColor::fromRgba(brand::red),
                                                 .label = QStringLiteral("Reset"),
                                                 .enabled = enrolled}}};
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The values are what the policy stores and sends; the labels are only shown.
const QList<AdminTwoSvScreen::Enforcement> &AdminTwoSvScreen::_enforcementOptions()
{
    static const QList<Enforcement> options{
        {QStringLiteral("optional"), QStringLiteral("Optional")},
        {QStringLiteral("required_superusers"), QStringLiteral("Required for superusers")},
        {QStringLiteral("required_all"), QStringLiteral("Required for all")},
    };
    return options;
}

AdminTwoSvScreen::AdminTwoSvScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("adminTwoSvScreen"));
    auto *page = new ui::ToolPage(this, QStringLiteral("Two-Step Verification"),
                                  systemHub(), ui::ToolPage::Layout::loaded);
    page->body()->setObjectName(QStringLiteral("twoSvBody"));
    page->scroll()->setObjectName(QStringLiteral("twoSvPage"));

    // Both keys always go, each as stored unless the user changed it (a
    // stored "enabled" of 1, shown off, goes back as 1; an enforcement of 2
    // as it came); a key the server never sent, or sent as null, goes as
    // the screen shows it (off, "optional").
    _policy = new ui::SettingsSection(this, QStringLiteral("Policy"), QStringLiteral("policyCard"));
    _policy->toggle(QStringLiteral("Allow two-step verification"), "enabled",
                    QStringLiteral("Let users protect their accounts with an authenticator app."), ui::Send::always)
        ->setObjectName(QStringLiteral("allowSwitch"));
    // Repeats the switch's visible explanation for assistive tools such as screen readers. The two
    // texts are separate literals, so a change to one must be made in the other.
    _policy->control("enabled")->setAccessibleDescription(
        QStringLiteral("Let users protect their accounts with an authenticator app."));
    std::vector<ui::Dropdown::Choice> options;
    for (const Enforcement &option : _enforcementOptions())
        options.push_back({option.value, option.label});
    // One control for the three options; a stored none selects "Optional",
    // a value the options lack, none.
    _policy->radios(QStringLiteral("Enforcement"), "enforcement", options, Json("optional"), ui::Send::always);
    // Ties the enforcement choice to the switch, as it has no meaning while two-step verification
    // is not allowed.
    _policy->enableWith("enforcement", "enabled");
    // The `applied` callback runs after the server has replied, when the section may be gone; the
    // guarded pointer is null by then and the callback does nothing.
    QPointer<ui::SettingsSection> policy(_policy);
    _policy->setSave([](ApiClient api, Json body) { return api.updateTwoSvSettings(body); },
                     {.saved = QStringLiteral("Two-step verification policy saved."),
                      .applied = [policy](const Json &reply, const Json &sent) {
                          // A reply without the enforcement keeps the one that was sent.
                          if (policy && read::firstPresent(reply, "enforcement").is_null())
                              policy->fill("enforcement", member(sent, "enforcement"));
                      }});

    _users = new ui::ListSection<Json, Loaded>(this, {.row = userRow,
                                                      .id = userId,
                                                      .emptyText = QStringLiteral("No users."),
                                                      .rule = ui::LoadRule::feature,
                                                      .look = {.fitsRows = true,
                                                               .rowPadding = 0,
                                                               .activatable = false,
                                                               .title = QStringLiteral("Users"),
                                                               .dividers = false,
                                                               .stateOnPage = true},
                                                      .name = QStringLiteral("Users")});
    _users->setNames(QStringLiteral("userList"), QStringLiteral("usersArea"), QStringLiteral("usersCard"));
    _users->emptyLine()->setObjectName(QStringLiteral("noUsers"));
    // The prompt names the user by full name, then email, then id, while the request is made with
    // the id alone.
    _users->addCommand(
        {.action = QStringLiteral("reset"),
         .confirm = ui::Confirmation{.title = QStringLiteral("Reset two-step verification"),
                                     .message = QStringLiteral("Clear two-step verification enrollment for \"%1\"? "
                                                               "They will be able to sign in without a second "
                                                               "factor until they re-enroll."),
                                     .action = QStringLiteral("Reset")},
         // The full name as held, blanks and all.
         .subject = [](const Json &u) { return read::firstText(u, "full_name", "email").value_or(userId(u)); },
         .run = [](ApiClient api, QString id, Json) { return api.resetUserTwoSv(id); },
         .snack = QStringLiteral("Enrollment reset.")});

    page->addSection(_policy);
    page->addSection(_users);
    // The page follows the user list because that section runs the load, although the policy is
    // filled by it too.
    page->followLoad(_users);
    // Registered last: `_load` uses `_users` and `_policy`, and neither has a value before the
    // lines above set it.
    loadWhenShown([this] { _load(); });
}

// Tells of the policy only; a reset under way in the user list is not included.
bool AdminTwoSvScreen::saving() const { return _policy->saving(); }

// The list keeps the users of the result, and the callback fills the policy from its settings, so
// each load also replaces policy edits that were not saved.
void AdminTwoSvScreen::_load()
{
    _users->start(
        [](ApiClient api) {
            // The two requests are passed as functions, not as calls already made, so the one for
            // the users need not start before the settings have been answered.
            return ui::settingsThenList(
                api, [](ApiClient a) { return a.twoSvSettings(); }, [](ApiClient a) { return a.twoSvUsers(); });
        },
        [this](Loaded &loaded) { _policy->fill(loaded.settings); });
}

} // namespace ruvo

#include "moc_admin_two_sv_screen.cpp"
