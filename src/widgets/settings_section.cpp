/*
 * Builds a titled card of settings fields with one Save button and sends the edits as a single
 * request. The field methods add a control to the shared field set, then hand its outer box to
 * place(), which records it by key and lays it out. save() checks the fields, sends their edit
 * body through act() and fills the card again from the reply. Edits, fills and each flip of the
 * saving flag end in sync(), which derives what is enabled from that flag and the toggles. Call
 * setSave() before a save can send anything, and add a field before enableWith() names it.
 */
#include "widgets/settings_section.h"

#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/screen_kit.h"
#include "widgets/snack.h"
#include "widgets/vision_widgets.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ruvo::ui {

SettingsSection::SettingsSection(QWidget *parent, const QString &title, const QString &cardName,
                                 Arrangement arrangement)
    : QWidget(parent), _arrangement(arrangement), _fields(new FieldSet(this))
{
    setObjectName(cardName + QStringLiteral("Section"));
    auto *column = new QVBoxLayout(this);
    // Room below the card for its shadow.
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    _card = titledCard(title, cardName);
    column->addWidget(_card);
    QVBoxLayout *content = _card->contentLayout();
    _save = new Button(QStringLiteral("Save"), Button::Kind::filled);
    _save->setObjectName(QStringLiteral("saveButton"));
    _save->setIconName(QStringLiteral("save"));
    if (arrangement == Arrangement::row) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(_save, 0, Qt::AlignBottom);
        content->addLayout(row);
        // Here Save sits in the same layout as the fields, so place() has to insert in front of
        // it; in the column arrangement the fields have a layout of their own.
        _items = row;
    } else {
        content->setSpacing(12);
        auto *items = new QVBoxLayout;
        items->setSpacing(12);
        content->addLayout(items);
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        actions->addWidget(_save);
        content->addLayout(actions);
        _items = items;
    }
    connect(_save, &QAbstractButton::clicked, this, [this] { save(); });
    // sync() runs before the signal is passed on, so listeners find the followers already matching
    // the new toggle value.
    connect(_fields, &FieldSet::edited, this, [this](const std::string &key) {
        sync();
        Q_EMIT edited(key);
    });
    sync();
}

void SettingsSection::place(const std::string &key, QWidget *box)
{
    // Keeps the outermost widget, not the bare control, so that enableWith() can dim the caption
    // too.
    _boxes.push_back({key, box});
    // Save stays last: with Save alone the count is 1 and the first box goes in at index 0, the
    // second at index 1.
    if (_arrangement == Arrangement::row)
        _items->insertWidget(_items->count() - 1, box, 1); // before "Save"
    else
        _items->addWidget(box);
}

QLineEdit *SettingsSection::intInput(const QString &caption, std::string key, WholeRule rule, const QString &hint)
{
    QLineEdit *field =
        lineEdit(_fields->add({.caption = caption, .key = key, .kind = Field::Kind::whole, .whole = rule}, Json()));
    place(key, _field(caption, field, hint));
    // Enter takes the same path as the button, so its checks and the guard against a second save
    // apply here too.
    connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
    return field;
}

Switch *SettingsSection::toggle(const QString &caption, std::string key, const QString &subtitle, Send onEdit)
{
    // The cast is unchecked and relies on the field set making a Switch for the toggle kind.
    auto *sw = static_cast<Switch *>(
        _fields->add({.caption = caption, .key = key, .kind = Field::Kind::toggle, .onEdit = onEdit}, Json()));
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(new TextLabel(caption, appFont(14, 500), Role::text));
    if (!subtitle.isEmpty()) {
        auto *line = new TextLabel(subtitle, appFont(12), Role::textSecondary);
        line->setWordWrap(true);
        words->addWidget(line);
    }
    layout->addLayout(words, 1);
    layout->addWidget(sw, 0, Qt::AlignVCenter);
    nameField(sw, caption);
    place(key, row);
    return sw;
}

QWidget *SettingsSection::radios(const QString &caption, std::string key, std::vector<Dropdown::Choice> choices,
                                 Json initial, Send onEdit)
{
    const QString name = QString::fromStdString(key) + QStringLiteral("Group");
    QWidget *buttons = _fields->add({.caption = caption,
                                     .key = key,
                                     .kind = Field::Kind::choice,
                                     .choices = std::move(choices),
                                     .initial = std::move(initial),
                                     .onEdit = onEdit,
                                     .radios = true},
                                    Json());
    auto *group = new QWidget;
    group->setObjectName(name);
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    column->addWidget(_label(caption));
    column->addWidget(buttons);
    place(key, group);
    return group;
}

void SettingsSection::enableWith(const std::string &key, const std::string &toggle)
{
    // The box round the control, its caption included.
    QWidget *box = nullptr;
    for (const auto &[k, b] : _boxes)
        if (k == key)
            box = b;
    // A key not placed yet is ignored without notice. The toggle, by contrast, is looked up at
    // each sync(), so it may be added later.
    if (!box)
        return;
    auto *fade = new QGraphicsOpacityEffect(box);
    box->setGraphicsEffect(fade);
    _followers.push_back({key, toggle, box, fade});
    sync();
}

void SettingsSection::setSave(std::function<QCoro::Task<Json>(ApiClient, Json)> send, SaveRule rule)
{
    _send = std::move(send);
    _rule = std::move(rule);
}

QWidget *SettingsSection::control(const std::string &key) const { return _fields->control(key); }

void SettingsSection::fill(const Json &settings)
{
    // A reply that is not an object, null for instance, reaches the field set as an empty object.
    _fields->fillFrom(settings.is_object() ? settings : Json::object());
    sync();
}

void SettingsSection::fill(const std::string &key, const Json &stored)
{
    _fields->fill(key, stored);
    sync();
}

void SettingsSection::save()
{
    if (_saving || !_send)
        return;
    // The edited fields in order: the first that fails stops the save.
    if (const std::optional<QString> problem = _fields->firstProblem()) {
        _snack(this, *problem);
        return;
    }
    const Json changes = _fields->editBody();
    // With nothing to send, no request starts and the busy flag is never set.
    if (changes.empty()) {
        _snack(this, _rule.unchanged);
        return;
    }
    QPointer<SettingsSection> self(this);
    // The operation captures copies of the sender and the body, so it touches no member of this
    // widget while the request runs.
    auto send = _send;
    // On success the reply is filled in while _saving is still true; act() then clears the flag,
    // and `changed` calls sync() again to unlock the controls. On failure nothing is refilled, so
    // the entered values stay, and act() shows the error text.
    act(
        this, [send, changes](ApiClient api) { return send(api, changes); },
        {.busy = &_saving,
         .changed =
             [self] {
                 if (!self)
                     return;
                 self->sync();
                 Q_EMIT self->savingChanged();
             }},
        [self, changes](Json reply) {
            if (!self)
                return;
            self->fill(reply);
            if (self->_rule.applied)
                self->_rule.applied(reply, changes);
            if (!self->_rule.saved.isEmpty())
                _snack(self, self->_rule.saved);
        });
}

void SettingsSection::sync()
{
    _save->setBusy(_saving);
    _save->setEnabled(!_saving);
    for (size_t i = 0; i < _fields->size(); ++i)
        if (_fields->field(i).kind == Field::Kind::toggle)
            _fields->control(i)->setEnabled(!_saving);
    for (const Follower &f : _followers) {
        // Without a matching switch the cast gives null and the box stays disabled at half
        // opacity, as it does when the switch is off or a save is running.
        const auto *sw = qobject_cast<const Switch *>(control(f.toggle));
        const bool live = sw && sw->isChecked() && !_saving;
        f.box->setEnabled(live);
        f.fade->setOpacity(live ? 1.0 : 0.5);
    }
}

} // namespace ruvo::ui

#include "moc_settings_section.cpp"
