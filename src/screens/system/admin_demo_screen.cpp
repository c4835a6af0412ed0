/*
 * Shows the demo settings, their statistics, an edit form and the purge log, all filled by one
 * load. _load starts the purge section, whose request brings the settings along with the log; the
 * settings go into _settings and the form, and the section's changed signal runs _refresh to draw
 * the status card and the statistics. An action runs through _runAction and ends with the
 * section's reload, while a save replaces _settings with the reply and calls _refresh itself.
 * _syncButtons combines the action flags with the form's saving state, so a change of either has
 * to lead to it.
 */
#include "screens/system/admin_demo_screen.h"
#include "screens/system/system_hub.h"

#include "core/readers.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/layout_util.h"
#include "widgets/page_title_row.h"
#include "widgets/settings_section.h"
#include "widgets/tool_page.h"
#include "widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// The object name is built from the key, "purge" giving "purgeButton". _syncButtons finds the
// button to mark busy by this name, so the key has to be the one busyAction returns for the
// action.
ui::Button *actionButton(const QString &key, const QString &label, const QString &icon, QRgb color)
{
    auto *button = new ui::Button(label, ui::Button::Kind::outlined, QColor::fromRgba(color));
    button->setObjectName(key + QStringLiteral("Button"));
    button->setIconName(icon);
    return button;
}

// A run without an "id" is identified by its time, under the first of the three keys that is
// present. With none of them the id is empty.
QString runId(const Json &run)
{
    return read::firstText(run, "id", "purged_at", "created_at", "timestamp").value_or(QString());
}

// The time is looked for under the same keys, in the same order, as the fallback in runId, so a
// run identified by its time also shows that time.
ui::RowSpec runRow(const Json &run)
{
    ui::Cell when = ui::Cell::textCell(ui::_fmtTsMinutes(read::firstPresent(run, "purged_at", "created_at", "timestamp")));
    when.icon = QStringLiteral("cleaning_services");
    when.font = appFont(13, 500);
    when.tint = Role::text;
    ui::Cell detail = ui::Cell::textCell(AdminDemoScreen::purgeDetail(run));
    detail.align = Qt::AlignRight;
    detail.font = appFont(12);
    detail.tint = Role::textSecondary;
    return ui::RowSpec{.cells = {when, detail}, .actions = {}};
}

} // namespace

// A count of 12 with the status "ok" reads "12 record(s) · ok", and the status alone reads "ok".
// Joining a list puts the separator only between two parts, never at an end.
QString AdminDemoScreen::purgeDetail(const Json &run)
{
    QStringList parts;
    if (const OptText count = read::firstText(run, "records_deleted", "deleted", "count"))
        parts << *count + QStringLiteral(" record(s)");
    if (const OptText outcome = read::firstText(run, "status", "result"))
        parts << *outcome;
    return parts.join(QStringLiteral(" \u00B7 "));
}

AdminDemoScreen::AdminDemoScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("adminDemoScreen"));
    auto *page = new ui::ToolPage(this, QStringLiteral("Demo Mode"), systemHub(),
                                  ui::ToolPage::Layout::loaded);
    page->header()->setObjectName(QStringLiteral("demoHeader"));
    page->body()->setObjectName(QStringLiteral("demoBody"));
    // Creates the badge, the value rows and the three action buttons, which _refresh and
    // _syncButtons use without a null check.
    page->addSection(_statusCard());

    _statsCard = ui::titledCard(QStringLiteral("Stats"), QStringLiteral("statsCard"));
    // The rows sit in a holder with a layout of their own, so that _refresh can clear that layout
    // without removing the card's title.
    auto *statsHolder = new QWidget;
    _statsRows = new QVBoxLayout(statsHolder);
    _statsRows->setContentsMargins(0, 0, 0, 0);
    _statsRows->setSpacing(10);
    _statsCard->contentLayout()->addWidget(statsHolder);
    page->addSection(_statsCard);

    // Only what the user edits is checked and sent, so a stored 24.0
    // (shown as 24) never blocks or rewrites anything; an emptied field
    // never clears a setting.
    _settingsForm = new ui::SettingsSection(this, QStringLiteral("Settings"), QStringLiteral("settingsCard"),
                                            ui::SettingsSection::Arrangement::row);
    // Whole hours from 1 to 168, both ends included. The key is the one _refresh reads for the
    // status card, so a new name has to be changed in both places.
    _settingsForm
        ->intInput(QStringLiteral("Purge interval (hours, 1\u2013168)"), "purge_interval_hours",
                   {.min = 1,
                    .max = 168,
                    .message = QStringLiteral("Purge interval must be a whole number between 1 and 168 hours.")},
                   QStringLiteral("e.g. 24"))
        ->setObjectName(QStringLiteral("intervalField"));
    // Has a lower bound only: 0 is accepted, a negative number is refused, and no maximum is set
    // here.
    _settingsForm
        ->intInput(QStringLiteral("Visitor cap"), "visitor_cap",
                   {.min = 0, .message = QStringLiteral("Visitor cap must be a non-negative whole number.")},
                   QStringLiteral("e.g. 50"))
        ->setObjectName(QStringLiteral("capField"));
    // The reply is the settings now; the purge log is not read again.
    _settingsForm->setSave([](ApiClient api, Json body) { return api.updateDemoSettings(body); },
                           {.saved = QStringLiteral("Demo settings saved."),
                            .applied = [this](const Json &reply, const Json &) {
                                // A reply that is not an object is replaced by an empty one, so
                                // _settings remains an object for the lookups in _refresh.
                                _settings = reply.is_object() ? reply : Json::object();
                                // A save does not pass through the purge section, whose signal
                                // otherwise triggers the drawing, so it is called directly.
                                _refresh();
                            }});
    // Locks the action buttons when a save begins and frees them when it ends.
    connect(_settingsForm, &ui::SettingsSection::savingChanged, this, [this] { _syncButtons(); });
    page->addSection(_settingsForm);

    // The second template argument makes one load carry the settings as well as the runs.
    // Reloading this section therefore also renews the status card and the form.
    _purges = new ui::ListSection<Json, Loaded>(this, {.row = runRow,
                                                       .id = runId,
                                                       .emptyText = QStringLiteral("No purge runs recorded yet."),
                                                       .rule = ui::LoadRule::feature,
                                                       .look = {.fitsRows = true,
                                                                .rowHeight = 44,
                                                                .rowPadding = 0,
                                                                .activatable = false,
                                                                .tabStop = false,
                                                                .title = QStringLiteral("Recent purges"),
                                                                .stateOnPage = true},
                                                       .name = QStringLiteral("Purge runs")});
    _purges->setNames(QStringLiteral("purgeList"), QStringLiteral("purgeArea"), QStringLiteral("purgeCard"));
    _purges->emptyLine()->setObjectName(QStringLiteral("noRuns"));
    page->addSection(_purges);
    // The page follows this section because it carries the load for the whole screen, not just for
    // the purge log.
    page->followLoad(_purges);
    // The load callback stores the settings without drawing them; this signal brings them to the
    // status card and the statistics.
    connect(_purges, &ui::ListSectionBase::changed, this, [this] { _refresh(); });

    loadWhenShown([this] { _load(); });
    // Draws once from the empty settings, giving the "DISABLED" badge, a visible "Enable" button
    // and a hidden statistics card. It has to stay after the creation of the form and the cards,
    // which it uses.
    _refresh();
}

QWidget *AdminDemoScreen::_statusCard()
{
    auto *card = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
    card->setObjectName(QStringLiteral("statusCard"));
    card->contentLayout()->setSpacing(10);
    // The starting label and colour equal what _refresh draws for empty settings, so the badge
    // does not change before a load.
    _enabledBadge = new ui::StatusBadge(QStringLiteral("DISABLED"), Role::textMuted);
    _enabledBadge->setObjectName(QStringLiteral("enabledBadge"));
    auto *heading = new QWidget;
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(12);
    headingRow->addWidget(ui::sectionTitle(QStringLiteral("Status")), 0, Qt::AlignVCenter);
    headingRow->addWidget(_enabledBadge, 0, Qt::AlignVCenter);
    headingRow->addStretch(1);
    card->contentLayout()->addWidget(heading);
    card->contentLayout()->addSpacing(4);
    _intervalRow = ui::addLabelValueRow(card, QStringLiteral("Purge interval"), QStringLiteral("intervalValue"));
    _capRow = ui::addLabelValueRow(card, QStringLiteral("Visitor cap"), QStringLiteral("capValue"));
    _lastRow = ui::addLabelValueRow(card, QStringLiteral("Last purge"), QStringLiteral("lastPurgeValue"));
    _nextRow = ui::addLabelValueRow(card, QStringLiteral("Next purge"), QStringLiteral("nextPurgeValue"));

    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("demoActions"));
    auto *wrap = new ui::WrapLayout(12, 12, actions);
    wrap->setContentsMargins(0, 8, 0, 0);
    // Both buttons are created here, but _refresh shows only the one that fits the current state.
    _enableButton = actionButton(QStringLiteral("enable"), QStringLiteral("Enable"), QStringLiteral("play_arrow"),
                                 brand::green);
    _disableButton = actionButton(QStringLiteral("disable"), QStringLiteral("Disable"), QStringLiteral("pause"),
                                  brand::orange);
    _purgeButton = actionButton(QStringLiteral("purge"), QStringLiteral("Purge now"),
                                QStringLiteral("cleaning_services"), brand::red);
    wrap->addWidget(_enableButton);
    wrap->addWidget(_disableButton);
    wrap->addWidget(_purgeButton);
    card->contentLayout()->addWidget(actions);

    // The key given to _runAction here selects the busy flag, and it has to match the key used for
    // the button above.
    connect(_enableButton, &QAbstractButton::clicked, this, [this] {
        _runAction(QStringLiteral("enable"), [](ApiClient api) { return api.demoEnable(); },
                   QStringLiteral("Demo mode enabled."));
    });
    connect(_disableButton, &QAbstractButton::clicked, this, [this] {
        _runAction(QStringLiteral("disable"), [](ApiClient api) { return api.demoDisable(); },
                   QStringLiteral("Demo mode disabled."));
    });
    // The only one of the three actions that passes a confirmation, because the purge cannot be
    // undone. The other two leave that argument at its empty default.
    connect(_purgeButton, &QAbstractButton::clicked, this, [this] {
        _runAction(QStringLiteral("purge"), [](ApiClient api) { return api.demoPurgeNow(); },
                   QStringLiteral("Demo data purged."),
                   ui::Confirmation{.title = QStringLiteral("Purge demo data"),
                                    .message = QStringLiteral("Wipe all demo data now? This permanently removes "
                                                              "visitor-created records and cannot be undone."),
                                    .action = QStringLiteral("Purge now")});
    });
    return card;
}

// Derives the key from the flags, so there is no separate value to keep in step. An empty result
// means that no action runs, which is what _runAction and _syncButtons test for.
QString AdminDemoScreen::busyAction() const
{
    if (_enabling)
        return QStringLiteral("enable");
    if (_disabling)
        return QStringLiteral("disable");
    if (_purging)
        return QStringLiteral("purge");
    return {};
}

// The form owns this state, so neither this method nor _syncButtons, which calls it, may run
// before the form is created.
bool AdminDemoScreen::saving() const { return _settingsForm->saving(); }

void AdminDemoScreen::_load()
{
    // What was typed gives way to the server's values.
    _purges->start(
        [](ApiClient api) {
            // The two requests are handed over as functions, so that the helper can send the
            // second after the first and return both results as one.
            return ui::settingsThenList(
                api, [](ApiClient a) { return a.demoSettings(); }, [](ApiClient a) { return a.demoPurgeLog(); });
        },
        [this](Loaded &loaded) {
            // The status card and the form are given the same settings object, so they agree after
            // a load.
            _settings = loaded.settings;
            _settingsForm->fill(loaded.settings);
        });
}

// Redraws everything from _settings and sends no request, so it can be called again at any time
// after construction.
void AdminDemoScreen::_refresh()
{
    const Json &s = _settings;
    // Only a JSON true counts as enabled. A missing or null value reads as disabled, which is also
    // the case before the first load.
    const bool enabled = read::firstPresent(s, "enabled") == Json(true);
    _enabledBadge->setLabel(enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"));
    _enabledBadge->setColor(enabled ? ui::Tint(QColor::fromRgba(brand::green)) : ui::Tint(Role::textMuted));
    _intervalRow->setValue(read::shown(s, "purge_interval_hours") + QStringLiteral(" h"));
    _capRow->setValue(read::shown(s, "visitor_cap"));
    _lastRow->setValue(ui::_fmtTsMinutes(read::firstPresent(s, "last_purge_at")));
    _nextRow->setValue(ui::_fmtTsMinutes(read::firstPresent(s, "next_purge_at")));
    // Opposite conditions, so exactly one of the two buttons is offered.
    _enableButton->setVisible(!enabled);
    _disableButton->setVisible(enabled);

    const Json &stats = read::firstPresent(s, "stats");
    const bool showStats = stats.is_object() && !stats.empty();
    // Cleared even when no statistics follow. This method runs on each change of the purge
    // section, and without the clearing each run would add the same rows again below the old ones.
    ui::clearLayout(_statsRows);
    if (showStats) {
        for (const auto &[key, value] : stats.items()) {
            // The rows are not fixed in advance: each entry the server sends becomes one, with its
            // key made readable as the label.
            auto *row = new ui::LabelValueRow(ui::_humanize(QString::fromStdString(key)), read::textForm(value));
            row->setObjectName(QStringLiteral("statRow"));
            _statsRows->addWidget(row);
        }
    }
    _statsCard->setVisible(showStats);
    _syncButtons();
}

// While a purge runs, the running key is "purge", so all three buttons are disabled and
// "purgeButton" alone is marked busy. While the form saves, the key is empty, so all three are
// disabled and none is marked busy.
void AdminDemoScreen::_syncButtons()
{
    const QString running = busyAction();
    const bool acting = !running.isEmpty() || saving();
    for (ui::Button *b : {_enableButton, _disableButton, _purgeButton}) {
        b->setBusy(!running.isEmpty() && b->objectName() == running + QStringLiteral("Button"));
        b->setEnabled(!acting);
    }
}

// The reload step at the end repeats the whole load, so the badge and the offered button follow
// what the server then reports and not an assumption made here. The message is copied into the
// closing function because that function may run after this call has returned.
void AdminDemoScreen::_runAction(const QString &key, std::function<QCoro::Task<void>(ApiClient)> operation,
                                 const QString &message, std::optional<ui::Confirmation> confirm)
{
    // Refuses a second action, or one during a save, even if the call does not come from a button
    // that _syncButtons has disabled.
    if (!busyAction().isEmpty() || saving())
        return;
    // Picks the member flag that act is to use as the busy state. A key other than "enable" or
    // "disable" falls through to the purge flag, so a new action needs a flag and a branch of its
    // own, here and in busyAction.
    bool *running = key == QLatin1String("enable") ? &_enabling : key == QLatin1String("disable") ? &_disabling : &_purging;
    // Busy until the reload it starts has ended; a failure reloads nothing.
    act(std::move(operation), {.confirm = std::move(confirm), .busy = running, .reload = {_purges->reloadStep()}},
        [this, message] { _snack(message); });
}

} // namespace ruvo

#include "moc_admin_demo_screen.cpp"
