/*
 * Shows one user's grants in the selected organisation and lets a role preset be chosen and
 * applied. A click on a card reaches choose(), which only records the choice; _apply() sends it
 * and, on success, calls _load() to fetch the grants again. State changes end in _refresh(), which
 * writes the loader's state, the choice and the busy flag into the widgets and has _showGrants()
 * rebuild the list. Presets, cards and radio options share one index, so their order must agree.
 */
#include "screens/admin/user_permissions_screen.h"

#include "api/api_client.h"
#include "core/readers.h"
#include "theme/app_style.h"
#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/accessibility.h"
#include "widgets/clamped_label.h"
#include "widgets/layout_util.h"
#include "widgets/page_title_row.h"
#include "widgets/radio_group.h"
#include "widgets/server_text.h"
#include "widgets/looks.h"
#include "widgets/tile_grid.h"
#include "widgets/tool_page.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Used for the card's own height and for the grid's tile height, which have to match.
constexpr int kCardHeight = 120;
constexpr int kStateHeight = 200;

// One preset as a tappable card: the icon tile, the label over the
// description, and the radio mark; Space or Enter chooses it. The cards
// are one radio group (the group makes them checkable and exclusive).
class PresetCard : public QAbstractButton {
public:
    PresetCard(const UserPermissionsScreen::RolePreset &preset, QWidget *parent = nullptr)
        : QAbstractButton(parent), _icon(preset.icon)
    {
        // The preset without a key is named "preset_none", the others after their key, as in
        // "preset_admin".
        setObjectName(QStringLiteral("preset_") + preset.key.value_or(QStringLiteral("none")));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(preset.label);
        setAccessibleDescription(preset.description);
        FocusRing::setShape(this, 20);
        auto *row = new QHBoxLayout(this);
        // Keeps the texts clear of what paintEvent() draws. Left: inset 22, icon tile 44, gap 14,
        // together 80. Right: inset 22, radio mark 20, gap 8, together 50. Change these together
        // with the painting.
        row->setContentsMargins(22 + 44 + 14, 22, 22 + 20 + 8, 22);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addStretch(1);
        auto *label = new ui::TextLabel(preset.label, appFont(15, 600), Role::textStrong);
        label->setObjectName(QStringLiteral("presetLabel"));
        texts->addWidget(label);
        texts->addWidget(new ui::ClampedLabel(preset.description, appFont(12), Role::textSecondary, 2));
        texts->addStretch(1);
        row->addLayout(texts, 1);
        // The labels lie over the button and would take the clicks meant for it. The loop has to
        // follow addLayout(), which is what makes the labels children of this card.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(kCardHeight);
    }

protected:
    // Paints the whole card except its texts, which are child widgets drawn on top. The checked
    // state alone decides the colours, so the radio group needs no extra call to style a card.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VisionColors &c = vc();
        glassCardDecoration(false).paint(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const bool chosen = isChecked();
        // Centred vertically: at a height of 120 the tile starts at (120 - 44) / 2 = 38 and ends
        // at 82.
        const QRectF tile(22, (height() - 44) / 2.0, 44, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(chosen ? QBrush(brandGradient(tile)) : QBrush(c.fill));
        p.drawRoundedRect(tile, 0.32 * 44, 0.32 * 44);
        ui::paintIcon(p, tile, _icon, chosen ? QColor(Qt::white) : c.textSecondary, 22);
        const QRectF radio(width() - 22 - 20, (height() - 20) / 2.0, 20, 20);
        const QColor ring = chosen ? QColor::fromRgba(brand::accent) : c.textMuted;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ring, 2));
        // Half of the 2 wide pen falls outside the ellipse, so an inset of 1 keeps the ring within
        // its 20 by 20 box. The dot below is inset by 5 and so measures 10 across.
        p.drawEllipse(radio.adjusted(1, 1, -1, -1));
        if (chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(ring);
            p.drawEllipse(radio.adjusted(5, 5, -5, -5));
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys the helper does not take go on to the base class, which handles Space itself.
        if (!pressOnEnter(this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    QString _icon;
};

} // namespace

// The key is what _apply() sends; label, description and icon are only for display. The table is
// built once, so references into it stay valid.
const std::vector<UserPermissionsScreen::RolePreset> &UserPermissionsScreen::presets()
{
    static const std::vector<RolePreset> all{
        {std::nullopt, QStringLiteral("None"), QStringLiteral("No permissions in this organisation"),
         QStringLiteral("block")},
        {QStringLiteral("admin"), QStringLiteral("Admin"),
         QStringLiteral("Full access: read, create, update and delete all resources"), QStringLiteral("shield")},
        {QStringLiteral("operator"), QStringLiteral("Operator"),
         QStringLiteral("Read, create and update resources (no delete)"), QStringLiteral("tune")},
        {QStringLiteral("readonly"), QStringLiteral("Read-only"), QStringLiteral("Read access to organisation data only"),
         QStringLiteral("visibility")},
    };
    return all;
}

// The loader's callback runs _refresh(), which uses widget pointers that have no initial value. No
// load may therefore start before the constructor's body has created them all.
UserPermissionsScreen::UserPermissionsScreen(QString id, std::optional<UserPublic> user, QWidget *parent)
    : ui::Screen(parent), _id(std::move(id)), _user(std::move(user)), _grants(this, [this] { _refresh(); })
{
    setObjectName(QStringLiteral("userPermissionsScreen"));
    // Pushed over the user list, whose back arrow is the shell's: no hub.
    auto *page = new ui::ToolPage(this, QStringLiteral("Permissions"), {});
    page->header()->title()->setObjectName(QStringLiteral("permissionsTitle"));
    _subtitle = page->header()->subtitle();
    _subtitle->setObjectName(QStringLiteral("permissionsSubtitle"));
    _subtitle->setVisible(true); // never empty

    _content = new QWidget;
    _content->setObjectName(QStringLiteral("permissionsContent"));
    auto *content = new QVBoxLayout(_content);
    content->setContentsMargins(0, 4, 4, 8); // room for the focus ring at the right
    content->setSpacing(0);
    _grid = new ui::TileGrid(ui::TileGrid::clamped(320, 2));
    _grid->setObjectName(QStringLiteral("presetGrid"));
    _grid->setTileHeight(kCardHeight);
    // One choice of four: one Tab stop, the arrows move between them.
    _presetGroup = new ui::RadioGroup(_grid, QStringLiteral("Role"));
    // The loop index becomes the option's index in the group and the card's place in _cards, and
    // picked() hands it to choose() as an index into presets().
    for (int i = 0; i < int(presets().size()); ++i) {
        auto *card = new PresetCard(presets()[size_t(i)]);
        _grid->addTile(_presetGroup->addOption(card));
        _cards.push_back(card);
    }
    connect(_presetGroup, &ui::RadioGroup::picked, this, [this](int i) { choose(i); });
    content->addWidget(_grid);
    content->addSpacing(20);

    _grantsCard = new ui::VisionCard;
    _grantsCard->setObjectName(QStringLiteral("grantsCard"));
    auto *heading = new ui::TextLabel(QStringLiteral("Current grants"), appFont(14, 600), Role::textStrong);
    ui::markHeading(heading);
    _grantsCard->contentLayout()->addWidget(heading);
    _grantsCard->contentLayout()->addSpacing(10);
    _grantLines = new QWidget;
    _grantLines->setObjectName(QStringLiteral("grantLines"));
    auto *lines = new QVBoxLayout(_grantLines);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    _grantsCard->contentLayout()->addWidget(_grantLines);
    content->addWidget(_grantsCard);
    content->addSpacing(12);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _applyButton = new ui::Button(QStringLiteral("Apply role"), ui::Button::Kind::filled);
    _applyButton->setObjectName(QStringLiteral("applyRole"));
    _applyButton->setIconName(QStringLiteral("check"));
    buttons->addWidget(_applyButton);
    content->addLayout(buttons);
    // While the grants load, or failed, a box 200 high stands in for all
    // of it.
    _body = new ui::ContentStack(_content);
    _body->setObjectName(QStringLiteral("permissionsBody"));
    _body->stateView()->setObjectName(QStringLiteral("permissionsState"));
    _body->setStateHeights({.loading = kStateHeight, .error = kStateHeight, .empty = kStateHeight});
    page->addSection(_body);

    connect(_applyButton, &QAbstractButton::clicked, this, [this] { _apply(); });
    // The subtitle names the selected organisation.
    if (context())
        context()->onChanged(this, [this] { _refresh(); });
    // Kept at the end, with the first _refresh(), because loading and refreshing both need the
    // complete set of widgets.
    followOrganisation([this] { _load(); });
    _refresh();
}

// Asks for the grants of the whole organisation and cuts the answer down to this user's in the
// second callback, so grants() holds no one else's.
void UserPermissionsScreen::_load()
{
    // A copy, so that the filter does not reach back into the screen.
    const QString id = _id;
    _grants.start([](ApiClient api, QString org) { return api.orgPermissions(org); },
                  [id](QList<Json> &all) {
                      // This user's grants only, by the text form of "user_id".
                      QList<Json> mine;
                      for (Json &grant : all) {
                          // A grant whose user id is null is dropped. The reference points into
                          // the grant, so it must not be read after the move below.
                          const Json &user = read::firstPresent(grant, "user_id");
                          if (!user.is_null() && read::textForm(user) == id)
                              mine.push_back(std::move(grant));
                      }
                      all = std::move(mine);
                  });
}

// Records a preset without sending anything. With four presets 0 to 3 are accepted; -1 or 4 is
// ignored and leaves the earlier choice in place.
void UserPermissionsScreen::choose(int preset)
{
    if (preset < 0 || preset >= int(presets().size()))
        return;
    // Needed beside _roleKey, whose empty value stands both for "None" and for no choice yet.
    _roleChosen = true;
    _roleKey = presets()[size_t(preset)].key;
    _refresh();
}

// Sends the chosen key for this user. It does nothing before a choice, during a running request or
// without a selected organisation.
void UserPermissionsScreen::_apply()
{
    if (!_roleChosen || _applying || !currentOrgId())
        return;
    // "None" has no key to send, so it ends with a message and no request.
    if (!_roleKey) {
        _snack(QStringLiteral("No role applied."));
        return;
    }
    const QString user = _id;
    const QString role = *_roleKey;
    // Nothing in this class sets _applying directly: act() gets its address, and the guard above
    // and _refresh() read it.
    act([user, role](ApiClient api, QString org) { return api.setupUserPermissions(org, user, role); },
        {.busy = &_applying},
        [this] {
            _snack(QStringLiteral("Permissions updated."));
            _load();
        });
}

// Writes the complete state into the widgets on every call instead of tracking what changed, so
// any callback may call it at any time once the widgets exist.
void UserPermissionsScreen::_refresh()
{
    const std::optional<Organisation> org = context() ? context()->currentOrganisation() : std::nullopt;
    // The server's two names are isolated on screen (one cannot turn the
    // sentence round); the program's own words and what a reader is told
    // are not.
    const auto sentence = [&](const auto &named) {
        // Takes the treatment of names as a parameter, so the shown and the spoken sentence cannot
        // drift apart. With neither user nor organisation it reads "Set the access role for User
        // in this organisation."
        return QStringLiteral("Set the access role for ")
            + (_user ? named(_user->displayName()) : QStringLiteral("User")) + QStringLiteral(" in ")
            + (org ? named(org->name) : QStringLiteral("this organisation")) + QLatin1Char('.');
    };
    _subtitle->setText(sentence([](const QString &name) { return ui::isolated(name); }));
    const QString spoken = sentence([](const QString &name) { return ui::spokenText(name); });
    _subtitle->setAccessibleName(spoken);
    _grid->setAccessibleDescription(spoken); // what the choice is for
    _body->set(_grants.view(false, {}, [this] { _load(); }));

    // -1 marks no card. The loop also tests _roleChosen, because the empty _roleKey of a fresh
    // screen equals the key of "None" and would mark that card unasked. For "operator" the result
    // is 2.
    int chosen = -1;
    for (size_t i = 0; i < _cards.size() && _roleChosen; ++i)
        if (presets()[i].key == _roleKey)
            chosen = int(i);
    _presetGroup->setChosen(chosen);
    _applyButton->setBusy(_applying);
    _applyButton->setEnabled(_roleChosen && !_applying);
    _showGrants();
}

// Brings a change of the busy flag to the Apply button.
void UserPermissionsScreen::actionStateChanged() { _refresh(); }

// Rebuilds the lines from the loader's list. The old ones are cleared first, or each refresh would
// append the same grants again.
void UserPermissionsScreen::_showGrants()
{
    QLayout *lines = _grantLines->layout();
    ui::clearLayout(lines);
    const QList<Json> &grants = _grants.get();
    // Without grants the whole card goes, heading included.
    _grantsCard->setVisible(!grants.isEmpty());
    for (const Json &grant : grants) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("grantLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(0);
        row->addWidget(new ui::IconBox({.icon = QStringLiteral("lock"),
                                        .size = 14,
                                        .background = ui::Tint(QColor(Qt::transparent)),
                                        .iconColor = ui::Tint(Role::textMuted),
                                        .iconSize = 14}));
        row->addSpacing(8);
        // The id follows in brackets when there is one: type "tag" with id "12" gives "tag (12)",
        // without an id just "tag".
        QString text = read::shown(grant, "resource_type");
        if (const OptText resource = read::firstText(grant, "resource_id"))
            text += QStringLiteral(" (") + *resource + QLatin1Char(')');
        auto *label = new ui::TextLabel(text, appFont(13), Role::text);
        label->setObjectName(QStringLiteral("grantText"));
        label->setElided(true);
        // The stretch gives the label the spare width and so pushes the badge to the right edge; a
        // longer text is elided.
        row->addWidget(label, 1);
        auto *badge = new ui::StatusBadge(ui::_permissionLabel(read::firstPresent(grant, "permission")),
                                          ui::Tint::rgba(brand::accent));
        badge->setObjectName(QStringLiteral("grantBadge"));
        row->addWidget(badge);
        lines->addWidget(line);
    }
}

} // namespace ruvo

#include "moc_user_permissions_screen.cpp"
