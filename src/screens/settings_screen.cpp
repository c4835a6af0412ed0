/*
 * Builds its cards once in the constructor and afterwards only rewrites label texts. Each _row
 * call adds a caption and a value label to a card and hands back the value label, which a member
 * keeps for _refresh. The session's changed signal runs _refresh, and one direct call at the end
 * of the constructor gives the first texts. The two-step verification card is created here but
 * receives nothing from _refresh. Without a state the page is still built, with its value labels
 * left empty.
 */
#include "screens/settings_screen.h"

#include "screens/two_sv_card.h"
#include "state/app_state.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/vision_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo {

namespace {

const QString kNone = QStringLiteral("\u2014");

} // namespace

// The signal is connected and _refresh called last, because _refresh writes through label pointers
// that have no value until the _row calls above have run.
SettingsScreen::SettingsScreen(AppState *state, QWidget *parent) : ui::Screen(parent), _state(state)
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto *page = new ui::CardPage(this);
    page->setObjectName(QStringLiteral("settingsScroll"));

    auto *account = ui::titledCard(QStringLiteral("Account"), QStringLiteral("accountCard"));
    _name = _row(account, QStringLiteral("Name"), QStringLiteral("nameValue"));
    _email = _row(account, QStringLiteral("Email"), QStringLiteral("emailValue"));
    _role = _row(account, QStringLiteral("Role"), QStringLiteral("roleValue"));
    _status = _row(account, QStringLiteral("Status"), QStringLiteral("statusValue"));
    page->addCard(account);

    auto *connection = ui::titledCard(QStringLiteral("Connection"), QStringLiteral("connectionCard"));
    _server = _row(connection, QStringLiteral("API server"), QStringLiteral("serverValue"));
    _organisation = _row(connection, QStringLiteral("Organisation"), QStringLiteral("organisationValue"));
    _organisationCount =
        _row(connection, QStringLiteral("Organisations"), QStringLiteral("organisationCountValue"));
    page->addCard(connection);

    _twoSv = new TwoStepVerificationSection;
    page->addCard(_twoSv);

    auto *signOut = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
    signOut->setObjectName(QStringLiteral("signOutCard"));
    auto *signOutRow = new QHBoxLayout;
    signOutRow->setSpacing(16);
    auto *words = new QVBoxLayout;
    words->setSpacing(4);
    words->addWidget(new ui::TextLabel(QStringLiteral("Sign out"), type::titleMedium(), Role::textStrong));
    words->addWidget(new ui::TextLabel(QStringLiteral("End your session on this device"),
                                       type::bodyMedium(), Role::textSecondary));
    signOutRow->addLayout(words, 1);
    auto *signOutButton = new ui::Button(QStringLiteral("Sign out"), ui::Button::Kind::outlined,
                                         QColor::fromRgba(brand::red));
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    signOutButton->setIconName(QStringLiteral("logout"));
    signOutButton->setOutlineAlpha(0x80);
    signOutRow->addWidget(signOutButton, 0, Qt::AlignVCenter);
    signOut->contentLayout()->addLayout(signOutRow);
    page->addCard(signOut);
    page->addStretch();

    // No confirmation: the redirect then shows the sign-in page.
    connect(signOutButton, &QAbstractButton::clicked, this, [this] {
        // The state is held by a QPointer, which turns null once the object is destroyed, so a
        // click after that does nothing.
        if (_state)
            _state->logout();
    });
    if (_state)
        connect(_state, &AppState::changed, this, &SettingsScreen::_refresh);
    _refresh();
}

// The cast below is unchecked, so the card has to be a ui::VisionCard, as the titled cards passed
// by the constructor are.
ui::TextLabel *SettingsScreen::_row(QWidget *card, const QString &label, const QString &name)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *caption = new ui::TextLabel(label, type::bodyMedium(), Role::textSecondary);
    // One fixed width for all captions makes the values of a card start in the same column. The
    // top alignment keeps a caption beside the first line of a value that wraps.
    caption->setFixedWidth(140);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(caption, 0, Qt::AlignTop);
    auto *value = new ui::TextLabel({}, type::bodyMedium(), Role::text);
    value->setObjectName(name);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value, 1);
    static_cast<ui::VisionCard *>(card)->contentLayout()->addLayout(row);
    return value;
}

void SettingsScreen::_refresh()
{
    if (!_state)
        return;
    // The user may be absent, so it is tested before each access. Without one, name and email show
    // the dash, while the two tests for role and status come out false and give "Member" and
    // "Inactive".
    const auto &user = _state->user();
    _name->setText(user ? user->displayName() : kNone);
    _email->setText(user ? user->email : kNone);
    _role->setText(user && user->isSuperuser ? QStringLiteral("Superuser") : QStringLiteral("Member"));
    _status->setText(user && user->isActive ? QStringLiteral("Active") : QStringLiteral("Inactive"));
    _server->setText(_state->baseUrl());
    _organisation->setText(_state->currentOrg() ? _state->currentOrg()->name : kNone);
    _organisationCount->setText(QString::number(_state->organisations().size()));
}

} // namespace ruvo
