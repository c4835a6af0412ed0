/*
 * Builds a hub page as a column of title row, subtitle and a grid with one card per entry. Mouse
 * taps, key presses and the screen reader's press action all end in HubTile::activate, which hands
 * the tile and its route to _openEntry. hubPage makes the grid, the grid makes its tiles in entry
 * order, and the first tile made also registers the accessibility factory for the process. A tile
 * keeps its own copy of its entry, so the table passed in may go once the page is built.
 */
#include "widgets/hub_grid.h"

#include "theme/app_theme.h"
#include "theme/focus_ring.h"
#include "widgets/card_page.h"
#include "widgets/clamped_label.h"
#include "widgets/page_title_row.h"
#include "widgets/screen_helpers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace ruvo::ui {

namespace {

// A tile reads as a button named by its title, pressed by the screen
// reader's default action.
class HubTileAccessible : public QAccessibleWidget {
public:
    explicit HubTileAccessible(QWidget *tile) : QAccessibleWidget(tile, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // The cast holds because hubTileAccessible makes this interface for HubTile objects only.
        if (name == pressAction())
            static_cast<HubTile *>(widget())->activate();
    }
};

// Null tells Qt to go on looking, so other widgets keep their usual interfaces. The name is taken
// from the meta-object because it includes the namespace.
QAccessibleInterface *hubTileAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(HubTile::staticMetaObject.className()) && object && object->isWidgetType())
        return new HubTileAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void installAccessibility()
{
    // The initialiser of a local static runs once, so later tiles do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&hubTileAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace

HubTile::HubTile(HubEntry entry, QWidget *parent)
    : VisionCard(nullptr, QMargins(22, 22, 22, 22), false, {}, parent), _entry(std::move(entry))
{
    installAccessibility();
    setObjectName(QStringLiteral("hubTile:") + _entry.route);
    setAccessibleName(_entry.title);
    setAccessibleDescription(_entry.description);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setShape(this, glassCardDecoration(false).radius);
    // The tap goes through a guard: the location change replaces the hub.
    QPointer<HubTile> self(this);
    setOnTap([self] {
        if (self)
            self->activate();
    });

    QVBoxLayout *column = contentLayout();
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new IconBox({.icon = _entry.icon, .size = 44, .gradient = true,
                                .iconColor = Tint(QColor(Qt::white))}),
                   0, Qt::AlignTop);
    top->addStretch(1);
    top->addWidget(new IconBox({.icon = QStringLiteral("chevron_right"), .size = 20,
                                .background = Tint(QColor(Qt::transparent)), .iconColor = Tint(Role::textMuted),
                                .iconSize = 20}),
                   0, Qt::AlignVCenter);
    column->addLayout(top);
    // Takes the spare height, so the texts sit at the bottom of the tile whether the description
    // needs one line or two.
    column->addStretch(1);
    auto *title = new TextLabel(_entry.title, appFont(16, 600), Role::textStrong);
    title->setObjectName(QStringLiteral("hubTileTitle"));
    title->setElided(true);
    column->addWidget(title);
    column->addSpacing(4);
    _description = new ClampedLabel(_entry.description, appFont(12), Role::textSecondary, 2);
    _description->setObjectName(QStringLiteral("hubTileDescription"));
    column->addWidget(_description);
}

void HubTile::activate() { _openEntry(this, _entry.route); }

void HubTile::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        // A held key opens the entry once, on its first press. The repeats are still accepted, so
        // they do not travel on to a parent widget.
        if (!event->isAutoRepeat())
            activate();
        event->accept();
        return;
    default:
        VisionCard::keyPressEvent(event);
    }
}

HubGrid::HubGrid(const std::vector<HubEntry> &entries, QWidget *parent)
    : TileGrid(clamped(kMinTileWidth, kMaxColumns), parent)
{
    setObjectName(QStringLiteral("hubGrid"));
    setTileHeight(kTileHeight);
    // Room for three columns at their least width and the two gaps between them: with gaps of 16,
    // 3 * 320 + 2 * 16 = 992.
    setPreferredWidth(kMaxColumns * kMinTileWidth + (kMaxColumns - 1) * kGap);
    for (const HubEntry &entry : entries)
        addTile(new HubTile(entry));
}

// The cast relies on each tile being a HubTile, as those added by the constructor are.
HubTile *HubGrid::tileAt(int index) const { return static_cast<HubTile *>(tile(index)); }

HubGrid *hubPage(QWidget *screen, const HubSpec &content)
{
    auto *page = new CardPage(screen, QWIDGETSIZE_MAX);
    page->setObjectName(QStringLiteral("hubPage"));
    QVBoxLayout *column = page->column();
    // With no spacing of its own, the column shows exactly the gaps added below: 4 above the
    // subtitle and 20 above the grid.
    column->setSpacing(0);
    auto *title = new PageTitleRow(content.title);
    if (content.back)
        title->setBackToHub(*content.back);
    column->addWidget(title);
    column->addSpacing(4);
    auto *subtitle = new TextLabel(content.subtitle, appFont(13), Role::textSecondary);
    subtitle->setObjectName(QStringLiteral("hubSubtitle"));
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addSpacing(20);
    auto *grid = new HubGrid(content.entries);
    column->addWidget(grid);
    page->addStretch();
    return grid;
}

} // namespace ruvo::ui

#include "moc_hub_grid.cpp"
