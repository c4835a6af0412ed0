#pragma once
// The home screen: a greeting, four figures of the selected organisation
// (its tags, its readers, the detections of the last hour, its name) and
// the card of those recent detections.
//
// One load asks, one after the other, for the tag count, the reader count
// and the recent detections; a failure of the last one is silent (the card
// then shows none). It runs when the screen is first shown, whenever the
// selected organisation changes, on "Retry", on F5 and when the user pulls
// the page down past its top (wheel or drag). The newest load wins.

#include "models/models.h"
#include "widgets/screen_kit.h"

#include <QList>

class QVBoxLayout;

namespace ruvo {

namespace ui {
class CardPage;
class PullToRefresh;
class StatCard;
} // namespace ui

class DashboardScreen : public ui::Screen {
    Q_OBJECT
public:
    // What one load brings.
    struct Figures {
        qint64 tagCount = 0;
        qint64 readerCount = 0;
        QList<RecentActivity> recent; // as received, at most 10
    };

    explicit DashboardScreen(QWidget *parent = nullptr);

    // Loads the figures (also "Retry", F5 and the pull past the top).
    void _load();

    const ui::Loader<Figures> &figures() const { return _figures; }
    ui::PullToRefresh *pullToRefresh() const { return _pull; }
    ui::CardPage *page() const { return _page; }

    // The figure tiles' columns for a grid of that width: 4 from 900 up,
    // else 2 (the tiles are laid out by ui::TileGrid).
    static int columnsFor(int width) { return width >= 900 ? 4 : 2; }

private:
    void _refresh();
    void _refreshRecent();
    QWidget *_activityRow(const RecentActivity &entry);

    ui::Loader<Figures> _figures{this, [this] { _refresh(); }};

    ui::CardPage *_page;
    ui::PullToRefresh *_pull;
    ui::TextLabel *_greeting;
    ui::TextLabel *_overview;
    QWidget *_content;  // the tiles and the card
    ui::StateView *_errorView;
    ui::StatCard *_tagsTile;
    ui::StatCard *_readersTile;
    ui::StatCard *_recentTile;
    ui::StatCard *_orgTile;
    ui::Spinner *_recentSpinner;
    ui::TextLabel *_recentEmpty;
    QWidget *_recentRows;
    QVBoxLayout *_recentLayout;
    // A new answer arrived: the rows are built again (only then, so a theme
    // switch repaints them rather than recreating them).
    bool _rowsStale = true;
};

} // namespace ruvo
