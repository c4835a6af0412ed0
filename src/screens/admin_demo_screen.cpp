/*
 * Runs the demo mode page: a status card with actions, server statistics, two editable settings
 * and recent purges. A load is a chain, settings first and the purge log after, and it ends in
 * _loaded, which fills the widgets, clears the loading flag and runs callbacks queued by an
 * action. _refresh redraws from the loaders' state and needs the widgets the constructor builds.
 * Actions and the save go through act and guard themselves with two flags, _action and _saving,
 * which _syncButtons turns into button states.
 */
#include "screens/admin_demo_screen.h"

#include "core/readers.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/error_texts.h"
#include "widgets/form_dialog.h"
#include "widgets/page_title_row.h"
#include "widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ruvo {

namespace {


// The object name is more than a label: _syncButtons compares it with _action plus "Button", so
// the key has to be the one given to _runAction. The key "purge" makes "purgeButton".
ui::Button *actionButton(const QString &key, const QString &label, const QString &icon, QRgb color)
{
    auto *button = new ui::Button(label, ui::Button::Kind::outlined, QColor::fromRgba(color));
    button->setObjectName(key + QStringLiteral("Button"));
    button->setIconName(icon);
    return button;
}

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

// A count of 12 with the status "ok" reads "12 record(s) · ok"; with only one of them there is no
// separator, since join puts it between parts.
QString AdminDemoScreen::purgeDetail(const Json &run)
{
    QStringList parts;
    if (const OptText count = read::firstText(run, "records_deleted", "deleted", "count"))
        parts << *count + QStringLiteral(" record(s)");
    if (const OptText outcome = read::firstText(run, "status", "result"))
        parts << *outcome;
    return parts.join(QStringLiteral(" \u00B7 "));
}

AdminDemoScreen::AdminDemoScreen(QWidget *parent)
    : ui::Screen(parent), _settings(this, [this] { _refresh(); }, ui::LoadRule::feature),
      _purgeLog(this, [this] { _refresh(); })
{
    setObjectName(QStringLiteral("adminDemoScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new ui::PageTitleRow(QStringLiteral("Demo Mode"));
    header->setObjectName(QStringLiteral("demoHeader"));
    header->setBackToHub(QStringLiteral("/admin/system-administration"));
    column->addWidget(header);
    column->addSpacing(16);

    auto *content = new QWidget;
    auto *page = new ui::CardPage(content);
    page->addCard(_statusCard());

    _statsCard = ui::titledCard(QStringLiteral("Stats"), QStringLiteral("statsCard"));
    // The rows get a holder of their own because _refresh empties this layout completely; the
    // card's title lies outside it and survives.
    auto *statsHolder = new QWidget;
    _statsRows = new QVBoxLayout(statsHolder);
    _statsRows->setContentsMargins(0, 0, 0, 0);
    _statsRows->setSpacing(10);
    _statsCard->contentLayout()->addWidget(statsHolder);
    page->addCard(_statsCard);

    page->addCard(_settingsCard());

    auto *purges = ui::titledCard(QStringLiteral("Recent purges"), QStringLiteral("purgeCard"));
    _noRuns = new ui::TextLabel(QStringLiteral("No purge runs recorded yet."), appFont(13), Role::textMuted);
    _noRuns->setObjectName(QStringLiteral("noRuns"));
    purges->contentLayout()->addWidget(_noRuns);
    // A run without an id is keyed by its time, tried in the same order of fields as runRow shows
    // it.
    _runModel = new ui::RecordListModel<Json>(runRow, [](const Json &run) {
        return read::firstText(run, "id", "purged_at", "created_at", "timestamp").value_or(QString());
    });
    _runList = new ui::RecordList(_runModel);
    _runList->setObjectName(QStringLiteral("purgeList"));
    _runList->setAccessibleName(QStringLiteral("Purge runs"));
    _runList->setRowHeight(44);
    _runList->setRowPadding(0);
    _runList->setRowsActivatable(false);
    // The page scrolls; the list shows all its rows (at most 50).
    _runList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    purges->contentLayout()->addWidget(_runList);
    page->addCard(purges);
    page->addStretch();

    _body = new ui::ContentStack(content);
    _body->setObjectName(QStringLiteral("demoBody"));
    column->addWidget(_body, 1);

    loadWhenShown([this] { _load(); });
    // _loading starts true, so this first call shows the page as loading before the settings have
    // arrived. It comes last because it touches widgets made by the cards above.
    _refresh();
}

QWidget *AdminDemoScreen::_statusCard()
{
    auto *card = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
    card->setObjectName(QStringLiteral("statusCard"));
    card->contentLayout()->setSpacing(10);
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

    connect(_enableButton, &QAbstractButton::clicked, this, [this] {
        _runAction(QStringLiteral("enable"), [](ApiClient api) { return api.demoEnable(); },
                   QStringLiteral("Demo mode enabled."));
    });
    connect(_disableButton, &QAbstractButton::clicked, this, [this] {
        _runAction(QStringLiteral("disable"), [](ApiClient api) { return api.demoDisable(); },
                   QStringLiteral("Demo mode disabled."));
    });
    // Purging alone goes through a confirmation; enabling and disabling start at once.
    connect(_purgeButton, &QAbstractButton::clicked, this, [this] { _confirmPurge(); });
    return card;
}

QWidget *AdminDemoScreen::_settingsCard()
{
    auto *card = ui::titledCard(QStringLiteral("Settings"), QStringLiteral("settingsCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    // Kit fields: only what the user edits is checked and sent, so a stored
    // 24.0 (shown as 24) never blocks or rewrites anything.
    using Kind = ui::Field::Kind;
    _settingsForm = new ui::FieldSet(this);
    // Whole hours from 1 to 168, the upper end being seven days. The key is also the field name in
    // the JSON read from and sent to the server.
    _intervalField = ui::lineEdit(_settingsForm->add(
        {.caption = QStringLiteral("Purge interval"),
         .key = "purge_interval_hours",
         .kind = Kind::whole,
         .whole = {.min = 1,
                   .max = 168,
                   .message = QStringLiteral("Purge interval must be a whole number between 1 and 168 hours.")}},
        Json()));
    _intervalField->setObjectName(QStringLiteral("intervalField"));
    _capField = ui::lineEdit(_settingsForm->add(
        {.caption = QStringLiteral("Visitor cap"),
         .key = "visitor_cap",
         .kind = Kind::whole,
         .whole = {.min = 0, .message = QStringLiteral("Visitor cap must be a non-negative whole number.")}},
        Json()));
    _capField->setObjectName(QStringLiteral("capField"));
    row->addWidget(ui::_field(QStringLiteral("Purge interval (hours, 1\u2013168)"), _intervalField,
                              QStringLiteral("e.g. 24")),
                   1);
    row->addWidget(ui::_field(QStringLiteral("Visitor cap"), _capField, QStringLiteral("e.g. 50")), 1);
    _saveButton = new ui::Button(QStringLiteral("Save"), ui::Button::Kind::filled);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setIconName(QStringLiteral("save"));
    row->addWidget(_saveButton, 0, Qt::AlignBottom);
    card->contentLayout()->addLayout(row);
    connect(_saveButton, &QAbstractButton::clicked, this, [this] { _save(); });
    connect(_intervalField, &QLineEdit::returnPressed, this, [this] { _save(); });
    connect(_capField, &QLineEdit::returnPressed, this, [this] { _save(); });
    return card;
}

void AdminDemoScreen::_load()
{
    // Spans both requests. Between the settings reply and the log reply the settings loader alone
    // would count as finished.
    _loading = true;
    // A purge log still on the wire belongs to the load this one replaces.
    _purgeLog.invalidate();
    // There are three ways out, and each one ends in _loaded: settings and log read, settings read
    // but log failed, settings failed. The callbacks waiting in _afterLoad depend on that.
    _settings.start([](ApiClient api) { return api.demoSettings(); },
                    [this](Json &) {
                        _purgeLog.start([](ApiClient api) { return api.demoPurgeLog(); },
                                        [this](QList<Json> &) { _loaded(); },
                                        [this] {
                                            // Not shown: the log reads as empty.
                                            _purgeLog.setValue({}, false, false);
                                            _loaded();
                                        });
                    },
                    [this] {
                        _loading = false;
                        _loaded();
                    });
}

// Fills the form and the purge list only when the settings were read; after a failure both keep
// what they held, and the page shows the failure instead.
void AdminDemoScreen::_loaded()
{
    if (!_settings.error() && !_settings.missing()) {
        _fillFields(_settings.get());
        _runModel->setRecords(_purgeLog.get());
    }
    // Cleared before _refresh, which would otherwise still show the page as loading.
    _loading = false;
    _refresh();
    std::vector<std::function<void()>> waiting;
    // The list is swapped out before it is run, so each callback runs once and one that queues
    // another or starts a new load does not change the vector being walked.
    waiting.swap(_afterLoad);
    for (auto &then : waiting)
        then();
}

void AdminDemoScreen::_fillFields(const Json &settings)
{
    // What was typed gives way to the server's values.
    _settingsForm->fillFrom(settings);
}

void AdminDemoScreen::_refresh()
{
    ui::StateView::State view = _settings.view(false, {}, [this] { _load(); });
    // Keeps the page loading while the purge log is still being read, when the settings loader is
    // already done. An error or a missing feature takes precedence, or the loading state would
    // cover it.
    view.loading = view.loading || (_loading && !view.error && !_settings.missing());
    _body->set(view);

    const Json &s = _settings.get();
    const bool enabled = read::firstPresent(s, "enabled") == Json(true);
    _enabledBadge->setLabel(enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"));
    _enabledBadge->setColor(enabled ? ui::Tint(QColor::fromRgba(brand::green)) : ui::Tint(Role::textMuted));
    _intervalRow->setValue(read::shown(s, "purge_interval_hours") + QStringLiteral(" h"));
    _capRow->setValue(read::shown(s, "visitor_cap"));
    _lastRow->setValue(ui::_fmtTsMinutes(read::firstPresent(s, "last_purge_at")));
    _nextRow->setValue(ui::_fmtTsMinutes(read::firstPresent(s, "next_purge_at")));
    _enableButton->setVisible(!enabled);
    _disableButton->setVisible(enabled);

    const Json &stats = read::firstPresent(s, "stats");
    const bool showStats = stats.is_object() && !stats.empty();
    // The statistics are rebuilt from nothing on each refresh. Taking an item from a layout does
    // not delete its widget, so widget and item are deleted separately; takeAt gives null when the
    // layout is empty, which ends the loop.
    while (QLayoutItem *item = _statsRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (showStats) {
        for (const auto &[key, value] : stats.items()) {
            auto *row = new ui::LabelValueRow(ui::_humanize(QString::fromStdString(key)), read::textForm(value));
            row->setObjectName(QStringLiteral("statRow"));
            _statsRows->addWidget(row);
        }
    }
    // Hidden when the statistics are missing, not an object or empty, so no bare title remains.
    _statsCard->setVisible(showStats);

    const bool noRuns = _runModel->rowCount() == 0;
    _noRuns->setVisible(noRuns);
    _runList->setVisible(!noRuns);
    _syncButtons();
}

void AdminDemoScreen::_syncButtons()
{
    const bool acting = !_action.isEmpty() || _saving;
    for (ui::Button *b : {_enableButton, _disableButton, _purgeButton}) {
        // With _action "purge" only purgeButton matches and shows busy. With no action the text is
        // just "Button", which matches none of the three.
        b->setBusy(b->objectName() == _action + QStringLiteral("Button"));
        b->setEnabled(!acting);
    }
    _saveButton->setBusy(_saving);
}

// Runs one of the three server actions under its key. The key marks the action as running from
// here until clear empties it, on failure straight away and on success after the reload.
void AdminDemoScreen::_runAction(const QString &key, std::function<QCoro::Task<void>(ApiClient)> operation,
                                 const QString &message)
{
    if (!_action.isEmpty() || _saving)
        return;
    _action = key;
    _syncButtons();
    QPointer<AdminDemoScreen> self(this);
    auto clear = [self] {
        self->_action.clear();
        self->_syncButtons();
    };
    act(std::move(operation),
        {.failed =
             [self, clear](std::exception_ptr failure) {
                 self->_snack(ui::actionErrorText(failure));
                 clear();
             }},
        [self, message, clear] {
            self->_snack(message);
            // Busy until the reload has ended.
            self->_afterLoad.push_back(clear);
            // The callback is queued before the load starts, so _loaded finds it however soon the
            // load ends. _loaded also runs it when the reload fails, so the buttons do not stay
            // locked.
            self->_load();
        });
}

void AdminDemoScreen::_confirmPurge()
{
    QPointer<AdminDemoScreen> self(this);
    ui::kit::confirmThen(this,
                         {.title = QStringLiteral("Purge demo data"),
                          .message = QStringLiteral("Wipe all demo data now? This permanently removes "
                                                    "visitor-created records and cannot be undone."),
                          .action = QStringLiteral("Purge now")},
                         [self] {
                             // The screen may have been closed while the question was open; the
                             // QPointer is then null and nothing is purged.
                             if (self)
                                 self->_runAction(QStringLiteral("purge"),
                                                  [](ApiClient api) { return api.demoPurgeNow(); },
                                                  QStringLiteral("Demo data purged."));
                         });
}

void AdminDemoScreen::_save()
{
    if (_saving)
        return;
    // The fields the user edited, interval first: the first invalid one
    // stops the save; an emptied one never clears a setting.
    if (const std::optional<QString> problem = _settingsForm->firstProblem()) {
        _snack(*problem);
        return;
    }
    // Holds edited values that differ from the stored ones. Typing 24 over a stored 24 leaves it
    // empty, and the save stops here with a notice.
    const Json body = _settingsForm->editBody();
    if (body.empty()) {
        _snack(QStringLiteral("No changes to save."));
        return;
    }
    // Set before the request goes out, so that a second save and the three actions are refused
    // until a reply or a failure clears it.
    _saving = true;
    _syncButtons();
    QPointer<AdminDemoScreen> self(this);
    act([body](ApiClient api) { return api.updateDemoSettings(body); },
        {.failed =
             [self](std::exception_ptr failure) {
                 self->_saving = false;
                 self->_syncButtons();
                 self->_snack(ui::actionErrorText(failure));
             }},
        [self](Json reply) {
            // The reply is the settings now; the purge log is not read again.
            self->_settings.setValue(reply, self->_settings.loading(), false);
            // The reply becomes the base for later comparisons, so pressing Save again without
            // editing sends nothing.
            self->_fillFields(reply);
            // Must come before _refresh, whose _syncButtons would otherwise draw the buttons as
            // still busy.
            self->_saving = false;
            self->_refresh();
            self->_snack(QStringLiteral("Demo settings saved."));
        });
}

} // namespace ruvo
