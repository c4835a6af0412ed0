/*
 * Builds four cards once, then keeps their changing values up to date from two sources: the result
 * of the health check and the session. `_check` only records its outcome in `_checking` and
 * `_healthy`, and `_refresh` turns these and the session's data into texts, colours and
 * visibility. `_refresh` always writes the full state, so it can be called at any time after
 * construction, by the check, a session change or a change of action state.
 */
#include "screens/system/admin_system_screen.h"
#include "screens/system/system_hub.h"

#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/error_texts.h"
#include "widgets/list_controls.h"
#include "widgets/page_title_row.h"
#include "widgets/vision_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo {

AdminSystemScreen::AdminSystemScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("adminSystemScreen"));
    auto *page = new ui::CardPage(this);
    page->setObjectName(QStringLiteral("systemPage"));
    QVBoxLayout *column = page->column();

    auto *header = new ui::PageTitleRow(QStringLiteral("System Info"));
    header->setObjectName(QStringLiteral("systemHeader"));
    header->setBackToHub(systemHub());
    // `_refresh` disables this button while a check runs.
    _recheck = ui::_cardIconAction(QStringLiteral("refresh"), QStringLiteral("Re-check"), [this] { _check(); });
    _recheck->setObjectName(QStringLiteral("recheckButton"));
    header->addAction(_recheck);
    column->addWidget(header);

    auto *health = new ui::VisionCard;
    health->setObjectName(QStringLiteral("healthCard"));
    auto *healthRow = new QHBoxLayout;
    healthRow->setSpacing(16);
    healthRow->addWidget(new ui::IconBox({.icon = QStringLiteral("monitor_heart"), .size = 44, .gradient = true,
                                          .iconColor = ui::Tint(QColor(Qt::white))}),
                         0, Qt::AlignVCenter);
    auto *words = new QVBoxLayout;
    words->setSpacing(4);
    words->addWidget(new ui::TextLabel(QStringLiteral("API health"), type::titleMedium(), Role::textStrong));
    _healthLine = new ui::TextLabel({}, type::bodyMedium(), Role::textSecondary);
    _healthLine->setObjectName(QStringLiteral("healthLine"));
    _healthLine->setWordWrap(true);
    words->addWidget(_healthLine);
    healthRow->addLayout(words, 1);
    _spinner = new ui::Spinner(18, 2);
    _spinner->setObjectName(QStringLiteral("healthSpinner"));
    healthRow->addWidget(_spinner, 0, Qt::AlignVCenter);
    // The empty label and the green are placeholders: `_refresh` sets both whenever it shows the
    // badge.
    _badge = new ui::StatusBadge({}, QColor::fromRgba(brand::green));
    _badge->setObjectName(QStringLiteral("healthBadge"));
    healthRow->addWidget(_badge, 0, Qt::AlignVCenter);
    health->contentLayout()->addLayout(healthRow);
    page->addCard(health);

    const ui::LabelValueRow::Look look{.captionFont = type::bodySmall(), .valueFont = appFont(12, 500)};
    auto *endpoint = ui::titledCard(QStringLiteral("Endpoint"), QStringLiteral("endpointCard"));
    // The rows of this card and the next start empty and are kept in members, because `_refresh`
    // fills them from the session.
    _server = ui::addLabelValueRow(endpoint, QStringLiteral("API server"), QStringLiteral("serverValue"), {}, look);
    _organisation = ui::addLabelValueRow(endpoint, QStringLiteral("Organisation"),
                                         QStringLiteral("organisationValue"), {}, look);
    _organisationCount = ui::addLabelValueRow(endpoint, QStringLiteral("Organisations"),
                                              QStringLiteral("organisationCountValue"), {}, look);
    page->addCard(endpoint);

    auto *session = ui::titledCard(QStringLiteral("Session"), QStringLiteral("sessionCard"));
    _signedInAs = ui::addLabelValueRow(session, QStringLiteral("Signed in as"), QStringLiteral("signedInValue"), {},
                                       look);
    _role = ui::addLabelValueRow(session, QStringLiteral("Role"), QStringLiteral("roleValue"), {}, look);
    page->addCard(session);

    auto *build = ui::titledCard(QStringLiteral("Build"), QStringLiteral("buildCard"));
    // The build rows get their values here and are not kept, as nothing changes them later.
    ui::addLabelValueRow(build, QStringLiteral("App"), QStringLiteral("appValue"), QStringLiteral("RUVO Dashboard"),
                         look);
    ui::addLabelValueRow(build, QStringLiteral("Version"), QStringLiteral("versionValue"), kVersion, look);
    ui::addLabelValueRow(build, QStringLiteral("Platform"), QStringLiteral("platformValue"), kPlatform, look);
    page->addCard(build);
    page->addStretch();

    // Without a context there is nothing to subscribe to, and the endpoint and session rows stay
    // empty.
    if (ui::ScreenContext *s = context())
        s->onChanged(this, [this] { _refresh(); });
    loadWhenShown([this] { _check(); });
    // Comes after every widget exists, since `_refresh` uses their pointers unchecked. With no
    // answer yet, it puts the health card on "Checking…" until the first check ends.
    _refresh();
}

// The success and failure callbacks store only the verdict; drawing is left to `finally`, so both
// outcomes go through the same `_refresh`.
void AdminSystemScreen::_check()
{
    act([](ApiClient api) { return api.healthCheck(); },
        {.busy = &_checking,
         // The check never fails; should it, that is an unhealthy server.
         .failed = [this](std::exception_ptr) { _healthy = false; },
         .finally = [this] { _refresh(); }},
        [this](bool healthy) { _healthy = healthy; });
}

void AdminSystemScreen::_refresh()
{
    // `!_healthy` asks whether an answer is held, not whether it is good: a stored `false` is an
    // answer and leads to "UNREACHABLE". During a re-check `_checking` makes this true as well, so
    // the old verdict is hidden until the new one is in. It also keeps `*_healthy` below from
    // being read while empty.
    const bool waiting = _checking || !_healthy;
    _recheck->setEnabled(!_checking);
    _spinner->setVisible(waiting);
    _badge->setVisible(!waiting);
    if (waiting) {
        _healthLine->setText(QStringLiteral("Checking\u2026"));
    } else if (*_healthy) {
        _healthLine->setText(QStringLiteral("Backend is reachable and healthy."));
        _badge->setLabel(QStringLiteral("HEALTHY"));
        _badge->setColor(QColor::fromRgba(brand::green));
    } else {
        _healthLine->setText(QStringLiteral("Backend did not respond to the health check."));
        _badge->setLabel(QStringLiteral("UNREACHABLE"));
        _badge->setColor(QColor::fromRgba(brand::red));
    }

    // Tested only after the health card is drawn, because that part does not depend on the
    // session.
    ui::ScreenContext *session = context();
    if (!session)
        return;
    const std::optional<UserPublic> user = session->user();
    const std::optional<Organisation> org = session->currentOrganisation();
    _server->setValue(session->baseUrl());
    // The dash stands for no current organisation; one that has an empty name shows an empty
    // value.
    _organisation->setValue(org ? org->name : ui::kDash);
    _organisationCount->setValue(QString::number(session->organisations().size()));
    _signedInAs->setValue(user ? user->email : ui::kDash);
    _role->setValue(user && user->isSuperuser ? QStringLiteral("Superuser") : QStringLiteral("Member"));
}

} // namespace ruvo

#include "moc_admin_system_screen.cpp"
