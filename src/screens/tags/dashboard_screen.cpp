/*
 * Builds the home screen and redraws it from two sources: the session (user and organisation) and
 * the loader that holds the figures of the latest load. The page's load triggers end in _load(),
 * which hands loadFigures() to the loader; the loader was given _refresh() as its callback, and a
 * session change calls _refresh() as well. _refresh() reads both sources afresh and sets the
 * widgets from them, so it can run at any moment and in any number. The one thing remembered
 * between runs is _rowsStale, which decides whether the detection rows are built again.
 */
#include "screens/tags/dashboard_screen.h"

#include "core/errors.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/error_texts.h"
#include "widgets/layout_util.h"
#include "widgets/list_controls.h"
#include "widgets/pull_refresh.h"
#include "widgets/tile_grid.h"
#include "widgets/vision_widgets.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace ruvo {

namespace {


// The three requests of one load, one after the other. The recent
// detections fail silently: the card then shows none.
QCoro::Task<DashboardScreen::Figures> loadFigures(ApiClient api, QString org)
{
    // The parameters are taken by value, so the coroutine owns its client and organisation across
    // the suspensions. A failure of the first or second request leaves as an exception: the later
    // requests are then not made and no figures come back.
    DashboardScreen::Figures figures;
    auto tags = api.tags(org, 1);
    const Paginated<Tag> tagPage = co_await std::move(tags);
    // The page's total is kept and its items are dropped, so the tile counts what the server
    // reports and not what this page holds.
    figures.tagCount = tagPage.total;
    auto readers = api.readers(org, 100);
    const Paginated<Reader> readerPage = co_await std::move(readers);
    figures.readerCount = readerPage.total;
    try {
        auto recent = api.recentActivity(org);
        figures.recent = co_await std::move(recent);
    } catch (const Cancelled &) {
        // This handler must stand before the general one. Otherwise a cancelled load would be
        // taken for a failed third request and would go on to return figures.
        throw; // the screen is gone
    } catch (...) {
        // The two counts fetched before stay in place, so the tiles can still show them beside an
        // empty list.
        figures.recent.clear();
    }
    co_return figures;
}

} // namespace

DashboardScreen::DashboardScreen(QWidget *parent) : ui::Screen(parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    _figures.setNoOrganisationText(QStringLiteral("No organisation available for this account."));

    // The whole width: the tiles break at 900.
    _page = new ui::CardPage(this, QWIDGETSIZE_MAX);
    _page->setObjectName(QStringLiteral("dashboardScroll"));
    // Pulling starts an ordinary load. The indicator is ended by _refresh(), once the loader no
    // longer reports loading.
    _pull = new ui::PullToRefresh(_page, [this] { _load(); });

    auto *heading = new QWidget;
    auto *headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(4);
    _greeting = new ui::TextLabel({}, type::headlineSmall(), Role::textStrong);
    _greeting->setObjectName(QStringLiteral("greeting"));
    _greeting->setElided(true);
    _overview = new ui::TextLabel({}, type::bodyMedium(), Role::textSecondary);
    _overview->setObjectName(QStringLiteral("overview"));
    _overview->setElided(true);
    headingColumn->addWidget(_greeting);
    headingColumn->addWidget(_overview);
    _page->addCard(heading);

    // The tiles and the card share one container, so _refresh() can swap them for the error view
    // in one step while the greeting stays in place.
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("dashboardContent"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    // The design's own breakpoint: 4 columns from 900 wide, else 2 (never 3).
    auto *grid = new ui::TileGrid([](int width) { return DashboardScreen::columnsFor(width); });
    grid->setObjectName(QStringLiteral("statGrid"));
    grid->setPreferredWidth(900);
    // The tiles start with a dash for a value; _refresh() writes the figures, while titles,
    // captions and icons stay as given here.
    _tagsTile = new ui::StatCard(QStringLiteral("Total Tags"), ui::kDash, QStringLiteral("Registered"),
                                 QStringLiteral("memory"));
    _readersTile = new ui::StatCard(QStringLiteral("Readers"), ui::kDash, QStringLiteral("Configured"),
                                    QStringLiteral("wifi_tethering"));
    _recentTile = new ui::StatCard(QStringLiteral("Recent Detections"), ui::kDash, QStringLiteral("Last 60 min"),
                                   QStringLiteral("timeline"));
    _orgTile = new ui::StatCard(QStringLiteral("Organisation"), ui::kDash, QStringLiteral("Active"),
                                QStringLiteral("business"));
    _tagsTile->setObjectName(QStringLiteral("tagsTile"));
    _readersTile->setObjectName(QStringLiteral("readersTile"));
    _recentTile->setObjectName(QStringLiteral("recentTile"));
    _orgTile->setObjectName(QStringLiteral("orgTile"));
    for (ui::StatCard *tile : {_tagsTile, _readersTile, _recentTile, _orgTile})
        grid->addTile(tile);
    column->addWidget(grid);
    column->addSpacing(24);

    auto *card = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
    card->setObjectName(QStringLiteral("recentCard"));
    auto *title = new QHBoxLayout;
    title->setSpacing(12);
    title->addWidget(ui::sectionTitle(QStringLiteral("Recent Activity")));
    title->addStretch(1);
    auto *badge = new ui::StatusBadge(QStringLiteral("LAST 60 MIN"), QColor::fromRgba(brand::accent));
    badge->setObjectName(QStringLiteral("recentBadge"));
    title->addWidget(badge, 0, Qt::AlignVCenter);
    card->contentLayout()->setSpacing(0);
    card->contentLayout()->addLayout(title);
    card->contentLayout()->addSpacing(16);
    // Spinner, empty text and rows sit in the same card one below the other; _refreshRecent()
    // shows exactly one of the three.
    _recentSpinner = new ui::Spinner;
    _recentSpinner->setObjectName(QStringLiteral("recentSpinner"));
    card->contentLayout()->addWidget(_recentSpinner, 0, Qt::AlignHCenter);
    _recentEmpty = new ui::TextLabel(QStringLiteral("No detections in the last hour"), type::bodyMedium(),
                                     Role::textSecondary);
    _recentEmpty->setObjectName(QStringLiteral("recentEmpty"));
    card->contentLayout()->addWidget(_recentEmpty);
    _recentRows = new QWidget;
    _recentRows->setObjectName(QStringLiteral("recentRows"));
    // Kept as a member because _refreshRecent() empties and refills this layout.
    _recentLayout = new QVBoxLayout(_recentRows);
    _recentLayout->setContentsMargins(0, 0, 0, 0);
    _recentLayout->setSpacing(0);
    card->contentLayout()->addWidget(_recentRows);
    column->addWidget(card);
    _page->addCard(_content);

    _errorView = new ui::StateView;
    _errorView->setObjectName(QStringLiteral("dashboardError"));
    _errorView->setFixedHeight(200);
    _page->addCard(_errorView);
    _page->addStretch();

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // With the window as context, F5 works wherever the keyboard focus lies in this window, not
    // just inside the screen.
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, [this] { _load(); });

    // The greeting and the organisation follow every change of the session.
    if (ui::ScreenContext *session = context())
        session->onChanged(this, [this] { _refresh(); });
    // The session and organisation handlers come after the widgets are built, because both lead to
    // _refresh(), which uses nearly all of them.
    followOrganisation([this] { _load(); });
    // Fills the labels and settles what is visible before the first answer arrives.
    _refresh();
}

void DashboardScreen::_load()
{
    // The request function captures nothing of the screen; it works on the client and organisation
    // it is handed. The second function leaves the widgets alone and raises the flag that makes
    // _refreshRecent() rebuild its rows.
    _figures.start([](ApiClient api, QString org) { return loadFigures(api, org); },
                   [this](Figures &) { _rowsStale = true; });
}

void DashboardScreen::_refresh()
{
    ui::ScreenContext *session = context();
    // Without a screen context both values are empty, and the screen still draws: the greeting has
    // no name, the overview asks for an organisation and the organisation tile shows a dash.
    const std::optional<Organisation> org = session ? session->currentOrganisation() : std::nullopt;
    const std::optional<UserPublic> user = session ? session->user() : std::nullopt;
    _greeting->setText(QStringLiteral("Welcome back, ") + (user ? user->displayName() : QString()));
    _overview->setText(org ? QStringLiteral("Overview of ") + org->name
                           : QStringLiteral("Select an organisation to get started"));

    const bool loading = _figures.loading();
    const std::optional<QString> &error = _figures.error();
    const Figures &f = _figures.get();
    // During a reload the dash comes back, so figures of the previous load are not read as current
    // ones.
    _tagsTile->setValue(loading ? ui::kDash : QString::number(read::shownCount(f.tagCount)));
    _readersTile->setValue(loading ? ui::kDash : QString::number(read::shownCount(f.readerCount)));
    // Unlike the two tiles before it, this one counts the entries received, since no separate
    // total comes with them.
    _recentTile->setValue(loading ? ui::kDash : QString::number(f.recent.size()));
    _orgTile->setValue(org ? org->name : ui::kDash);

    // Content and error view take opposite conditions, so exactly one of them is visible.
    _content->setVisible(!error);
    _errorView->setVisible(error.has_value());
    // Set without an error too, which takes an old message out of the hidden view.
    _errorView->set({.loading = false, .error = error, .onRetry = [this] { _load(); }});
    _refreshRecent();
    // A session change can bring us here while a load is still running; the pull indicator must
    // then stay.
    if (!loading)
        _pull->setRefreshing(false);
}

void DashboardScreen::_refreshRecent()
{
    const bool loading = _figures.loading();
    const QList<RecentActivity> &recent = _figures.get().recent;
    _recentSpinner->setVisible(loading);
    _recentEmpty->setVisible(!loading && recent.isEmpty());
    _recentRows->setVisible(!loading && !recent.isEmpty());
    // Leaving here during a load keeps the flag raised, so the rows are built on a later call,
    // when the figures are in. Without the flag a mere session change would recreate them.
    if (!_rowsStale || loading)
        return;
    _rowsStale = false;
    ui::clearLayout(_recentLayout);
    for (qsizetype i = 0; i < recent.size(); ++i) {
        // A divider goes before each row but the first, so three detections get two dividers.
        if (i > 0)
            _recentLayout->addWidget(ui::_rowDivider());
        _recentLayout->addWidget(_activityRow(recent[i]));
    }
}

// Builds one row: icon, name with the optional EPC below it, then value and time. An absent
// optional part adds no widget, so the row closes up and leaves no blank. The caller's layout
// takes ownership of the row.
QWidget *DashboardScreen::_activityRow(const RecentActivity &entry)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("activityRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(14);
    layout->addWidget(new ui::IconBox(QStringLiteral("sensors"), 36), 0, Qt::AlignVCenter);

    auto *words = new QVBoxLayout;
    words->setSpacing(2);
    auto *name = new ui::TextLabel(entry.name, appFont(14, 600), Role::textStrong);
    name->setObjectName(QStringLiteral("activityName"));
    name->setElided(true);
    words->addWidget(name);
    if (entry.epcid) {
        auto *epc = new ui::TextLabel(*entry.epcid, appFont(12), Role::textMuted);
        epc->setObjectName(QStringLiteral("activityEpc"));
        epc->setElided(true);
        words->addWidget(epc);
    }
    // The stretch gives the texts the spare width and pushes value and time to the right edge.
    layout->addLayout(words, 1);

    // Tests for presence, not for a value other than zero: a reading of 0 is shown as 0.0°, and
    // 21.46 as 21.5°.
    if (entry.value) {
        auto *value = new ui::TextLabel(QString::number(*entry.value, 'f', 1) + QStringLiteral("\u00B0"),
                                        appFont(14, 600), QColor::fromRgba(brand::secondary));
        value->setObjectName(QStringLiteral("activityValue"));
        layout->addWidget(value, 0, Qt::AlignVCenter);
    }
    if (entry.timestamp) {
        auto *time = new ui::TextLabel(ui::formatLocal(*entry.timestamp, QStringLiteral("HH:mm:ss")),
                                       appFont(12, 500), Role::textSecondary);
        time->setObjectName(QStringLiteral("activityTime"));
        layout->addWidget(time, 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace ruvo

#include "moc_dashboard_screen.cpp"
