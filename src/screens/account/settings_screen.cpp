/*
 * Builds a column of four cards once, keeps pointers to the value rows of the first two, and
 * afterwards only rewrites those rows. The constructor ends by registering _refresh() with the
 * session and running it once, so first and later values take the same path. The two-step card is
 * placed here but takes no part in _refresh(). Signing out is handed straight to the session, and
 * nothing here navigates.
 */
#include "screens/account/settings_screen.h"

#include "screens/account/two_sv_card.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/error_texts.h"
#include "widgets/vision_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo {

SettingsScreen::SettingsScreen(QWidget *parent) : ui::Screen(parent)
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
    // 0x80 is 128 out of 255, so the outline is drawn at about half strength.
    signOutButton->setOutlineAlpha(0x80);
    // It signs out at once: a page opened by keyboard never lands on it.
    ui::markDestructive(signOutButton);
    signOutRow->addWidget(signOutButton, 0, Qt::AlignVCenter);
    signOut->contentLayout()->addLayout(signOutRow);
    page->addCard(signOut);
    // Takes up the spare height, so the cards stay together at the top of a tall window.
    page->addStretch();

    // No confirmation: the redirect then shows the sign-in page.
    connect(signOutButton, &QAbstractButton::clicked, this, [this] {
        // The session is looked up at the press, not captured when the page was built; without one
        // the press does nothing.
        if (ui::ScreenContext *session = context())
            session->signOut();
    });
    // _refresh() writes through the row pointers without checking them, so the subscription must
    // come after every row has been created.
    if (ui::ScreenContext *session = context())
        session->onChanged(this, [this] { _refresh(); });
    // Fills the rows at once, so the page does not depend on a first notification to show its
    // values.
    _refresh();
}

// Uses one font for caption and value, and returns the row so that _refresh() can set its value
// later.
ui::LabelValueRow *SettingsScreen::_row(ui::VisionCard *card, const QString &label, const QString &name)
{
    return ui::addLabelValueRow(card, label, name, {},
                                {.captionFont = type::bodyMedium(), .valueFont = type::bodyMedium()});
}

void SettingsScreen::_refresh()
{
    ui::ScreenContext *session = context();
    // Without a session the rows keep whatever they last showed.
    if (!session)
        return;
    const std::optional<UserPublic> user = session->user();
    const std::optional<Organisation> org = session->currentOrganisation();
    _name->setValue(user ? user->displayName() : ui::kDash);
    _email->setValue(user ? user->email : ui::kDash);
    // The user is tested before the flag is read, because reading through an empty optional is
    // undefined behaviour.
    _role->setValue(user && user->isSuperuser ? QStringLiteral("Superuser") : QStringLiteral("Member"));
    _status->setValue(user && user->isActive ? QStringLiteral("Active") : QStringLiteral("Inactive"));
    _server->setValue(session->baseUrl());
    _organisation->setValue(org ? org->name : ui::kDash);
    _organisationCount->setValue(QString::number(session->organisations().size()));
}

} // namespace ruvo

#include "moc_settings_screen.cpp"
