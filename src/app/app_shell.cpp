#include "app/app_shell.h"

#include "app/router.h"
#include "state/app_state.h"
#include "theme/app_theme.h"
#include "theme/app_style.h"
#include "theme/focus_ring.h"
#include "widgets/accessibility.h"
#include "widgets/brand_mark.h"
#include "widgets/icons.h"
#include "widgets/server_text.h"
#include "widgets/vision_widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace ruvo {
namespace {

constexpr QRgb kSelectedBlue = brand::darkBlue; // 0xFF1F6C96

QColor blend(const QColor &a, const QColor &b, qreal t)
{
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

// A widget that fills itself with a palette colour and draws edge lines in
// the border colour, read at paint time.
class Panel : public QWidget {
public:
    Panel(Role fill, Qt::Edges lines, QWidget *parent = nullptr)
        : QWidget(parent), _fill(fill), _lines(lines) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), vc().role(_fill));
        p.setPen(QPen(vc().border, 1));
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (_lines & Qt::RightEdge)
            p.drawLine(r.topRight(), r.bottomRight());
        if (_lines & Qt::BottomEdge)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    }

private:
    Role _fill;
    Qt::Edges _lines;
};

// One sidebar entry: icon tile and label, hover and selection backgrounds
// blended over 150 ms. Enter or Space opens it and takes the keyboard into
// the page; a click opens it without taking the keyboard focus.
class SidebarTile : public QWidget {
public:
    // byKeyboard: Enter, Space or a screen reader's press.
    SidebarTile(NavItem item, std::function<void(bool byKeyboard)> onClick, QWidget *parent = nullptr)
        : QWidget(parent), _item(std::move(item)), _onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("navTile:") + _item.path);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus); // the entry list makes one of them the tab stop
        setAccessibleName(_item.label);
        // Painted, so a screen reader is told it is a button it can press.
        ui::setAccessibleRole(this, QAccessible::Button, [this] { activate(true); });
        FocusRing::setShape(this, 12, QMargins(0, 2, 0, 2)); // the entry's box
        _fade = new QVariantAnimation(this);
        _fade->setDuration(150);
        _fade->setStartValue(0.0);
        _fade->setEndValue(1.0);
        connect(_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    const NavItem &item() const { return _item; }
    bool selected() const { return _selected; }
    bool hovered() const { return _hovered; }

    void setSelected(bool selected)
    {
        if (selected == _selected)
            return;
        startFade();
        _selected = selected;
        // The selection is painted only: say it to a screen reader too.
        setAccessibleDescription(selected ? QStringLiteral("Current page") : QString());
    }

    // The background for the current state in the palette in force.
    QColor background() const { return backgroundFor(_selected, _hovered); }

protected:
    void enterEvent(QEnterEvent *) override
    {
        startFade();
        _hovered = true;
    }
    void leaveEvent(QEvent *) override
    {
        startFade();
        _hovered = false;
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            activate(false); // also when already selected
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!e->isAutoRepeat())
                activate(true);
            e->accept();
            return;
        default:
            QWidget::keyPressEvent(e); // arrows go up to the entry list
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        const VisionColors &c = vc();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal t = _fade->state() == QAbstractAnimation::Running ? _fade->currentValue().toReal() : 1.0;
        const QColor bg = blend(backgroundFor(_fromSelected, _fromHovered), background(), t);
        const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
        if (bg.alpha() > 0) {
            QPainterPath path;
            path.addRoundedRect(box, 12, 12);
            p.fillPath(path, bg);
        }
        const QRectF tile(box.left() + 10, box.center().y() - 16, 32, 32);
        QPainterPath tilePath;
        tilePath.addRoundedRect(tile, 9, 9);
        if (_selected)
            p.fillPath(tilePath, brandGradient(tile));
        else
            p.fillPath(tilePath, c.fill);
        ui::paintIcon(p, tile, _item.icon, _selected ? QColor(Qt::white) : c.textSecondary, 18);

        QColor labelColor = c.text;
        if (_selected)
            labelColor = c.isDark ? QColor(Qt::white) : QColor::fromRgba(kSelectedBlue);
        p.setPen(labelColor);
        p.setFont(appFont(14, _selected ? 600 : 500));
        p.drawText(QRectF(tile.right() + 12, box.top(), box.right() - tile.right() - 16, box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, _item.label);
    }

private:
    void activate(bool byKeyboard)
    {
        if (_onClick) {
            auto run = _onClick; // the location change may redraw the shell
            run(byKeyboard);
        }
    }

    QColor backgroundFor(bool selected, bool hovered) const
    {
        const VisionColors &c = vc();
        if (selected)
            return c.isDark ? QColor(Qt::transparent) : QColor::fromRgba(0x1F1F6C96);
        if (hovered)
            return withAlpha(c.fill, 0x80);
        return QColor(Qt::transparent);
    }

    void startFade()
    {
        _fromSelected = _selected;
        _fromHovered = _hovered;
        _fade->stop();
        _fade->start();
    }

    NavItem _item;
    std::function<void(bool)> _onClick;
    bool _selected = false;
    bool _hovered = false;
    bool _fromSelected = false;
    bool _fromHovered = false;
    QVariantAnimation *_fade;
};

// The column of sidebar entries: one tab stop (the selected entry, or the
// one last moved to), Up and Down (Home and End) move between entries.
class SidebarEntries : public QWidget {
public:
    SidebarEntries(QScrollArea *scroll, QWidget *parent = nullptr) : QWidget(parent), _scroll(scroll)
    {
        setObjectName(QStringLiteral("sidebarList"));
    }

    void add(SidebarTile *tile) { _tiles.append(tile); }

    // Makes the tile the one Tab reaches.
    void setTabStop(SidebarTile *stop)
    {
        if (stop)
            stop->setFocusPolicy(Qt::TabFocus);
        for (SidebarTile *t : _tiles) {
            if (t != stop)
                t->setFocusPolicy(Qt::NoFocus);
        }
    }

    SidebarTile *focused() const
    {
        for (SidebarTile *t : _tiles) {
            if (t->hasFocus())
                return t;
        }
        return nullptr;
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        SidebarTile *from = focused();
        const int at = int(_tiles.indexOf(from));
        int to = -1;
        switch (e->key()) {
        case Qt::Key_Up:
            to = at - 1;
            break;
        case Qt::Key_Down:
            to = at + 1;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = int(_tiles.size()) - 1;
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
        }
        e->accept();
        if (!from || to < 0 || to >= _tiles.size() || to == at)
            return;
        SidebarTile *next = _tiles[to];
        setTabStop(next);
        next->setFocus(Qt::OtherFocusReason);
        _scroll->ensureWidgetVisible(next, 0, 8);
    }

private:
    QScrollArea *_scroll;
    QList<SidebarTile *> _tiles;
};

// The round avatar with the first letter of the display name.
class Avatar : public QWidget {
public:
    explicit Avatar(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("avatar"));
        setFixedSize(36, 36);
    }
    void setLetter(const QString &letter)
    {
        _letter = letter;
        update();
    }
    const QString &letter() const { return _letter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kSelectedBlue));
        p.drawEllipse(QRectF(rect()));
        p.setPen(Qt::white);
        p.setFont(appFont(15, 700));
        p.drawText(rect(), Qt::AlignCenter, _letter);
    }

private:
    QString _letter = QStringLiteral("?");
};

// A flat icon button whose icon is tinted at paint time.
QToolButton *iconButton(const QString &objectName, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(36, 36);
    return b;
}

// The rows of the organisation menu: the business icon in the accent and
// the name cut with an ellipsis; the row under the pointer or the arrow
// keys on an accent tint, so the icon stays visible on it.
class OrgRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(120, 40); }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const VisionColors &c = vc();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(4, 2, -4, -2);
        const bool hot = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        if (hot) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor::fromRgba(0x2434A1DD)); // the accent at 14 %
            p->drawRoundedRect(row, 8, 8);
        }
        const QRectF icon(row.left() + 10, row.center().y() - 9, 18, 18);
        ui::paintIcon(*p, icon, QStringLiteral("business"), QColor::fromRgba(brand::accent), 18);
        const auto *combo = qobject_cast<const QComboBox *>(parent());
        const bool current = combo && combo->currentIndex() == index.row();
        QFont f = appFont(14, current ? 600 : 400);
        p->setFont(f);
        p->setPen(hot || current ? c.textStrong : c.text);
        const QRectF text(icon.right() + 10, row.top(), row.right() - icon.right() - 20, row.height());
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                               int(text.width())));
        p->restore();
    }
};

// The organisation drop-down: the business icon, the selected name cut
// with an ellipsis and a chevron, without the stock drop-down frame (the
// box around it draws the border). Its width is the box's, whatever the
// names.
class OrgCombo : public QComboBox {
public:
    explicit OrgCombo(QWidget *parent = nullptr) : QComboBox(parent)
    {
        setObjectName(QStringLiteral("orgSwitcher"));
        setAccessibleName(QStringLiteral("Organisation")); // its value is the organisation's name
        setFrame(false);
        setFont(appFont(14, 500));
        setCursor(Qt::PointingHandCursor);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(8);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setItemDelegate(new OrgRowDelegate(this));
        view()->setTextElideMode(Qt::ElideRight);
        view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        styleDropdownPopup(this, false); // rounded, on the surface; its own rows
        FocusRing::setShape(this, 12);
    }

    void showPopup() override
    {
        QComboBox::showPopup();
        // The list is as wide as the box (long names are cut, not widening
        // it).
        if (QWidget *popup = view()->window(); popup != window()) {
            popup->setGeometry(QRect(mapToGlobal(QPoint(0, 0)).x(), popup->y(), width(), popup->height()));
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VisionColors &c = vc();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const QRectF icon(12, r.center().y() - 9, 18, 18);
        ui::paintIcon(p, icon, QStringLiteral("business"), QColor::fromRgba(brand::accent), 18);
        const QRectF chevron(r.right() - 12 - 20, r.center().y() - 10, 20, 20);
        ui::paintIcon(p, chevron, QStringLiteral("expand_more"), c.textSecondary, 20);
        const QRectF text(icon.right() + 10, 0, chevron.left() - icon.right() - 16, r.height());
        p.setPen(isEnabled() ? c.textStrong : c.textMuted);
        p.setFont(font());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fontMetrics().elidedText(currentText(), Qt::ElideRight, int(text.width())));
    }
};

// The organisation switch: a bordered box filled with fill around the
// drop-down, of a fixed width, so the theme toggle beside it stays put
// whatever the organisation's name.
class OrgBox : public QWidget {
public:
    static constexpr int kWidth = 240;

    explicit OrgBox(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("orgSwitcherBox"));
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        combo = new OrgCombo(this);
        combo->setFixedHeight(42); // the whole box: its focus ring is the box's
        l->addWidget(combo);
        setFixedSize(kWidth, 42);
    }
    QComboBox *combo;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, vc().fill);
        p.setPen(QPen(vc().border, 1));
        p.drawPath(path);
    }
};

} // namespace

// The parts of the frame the refresh updates.
class AppShell::Parts {
public:
    QList<SidebarTile *> tiles;
    SidebarEntries *entries = nullptr;
    ui::TextLabel *title = nullptr;
    QToolButton *themeToggle = nullptr;
    OrgBox *orgBox = nullptr;
    ui::TextLabel *serverVersion = nullptr;
    ui::TextLabel *appVersion = nullptr;
    Avatar *avatar = nullptr;
    ui::TextLabel *userName = nullptr;
    ui::TextLabel *userRole = nullptr;
    QToolButton *signOut = nullptr;
};

const QList<NavItem> &AppShell::navItems()
{
    static const QList<NavItem> items = {
        {QStringLiteral("home"), QStringLiteral("Dashboard"), QStringLiteral("/")},
        {QStringLiteral("wifi_tethering"), QStringLiteral("Readers"), QStringLiteral("/readers")},
        {QStringLiteral("memory"), QStringLiteral("Tags"), QStringLiteral("/tags")},
        {QStringLiteral("category"), QStringLiteral("Catalog"), QStringLiteral("/catalog")},
        {QStringLiteral("admin_panel_settings"), QStringLiteral("Administration"), QStringLiteral("/admin")},
        {QStringLiteral("map"), QStringLiteral("Tag Map"), QStringLiteral("/tag-map")},
        {QStringLiteral("timeline"), QStringLiteral("Events"), QStringLiteral("/events")},
        {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("/settings")},
    };
    return items;
}

bool AppShell::selects(const QString &itemPath, const QString &path)
{
    if (itemPath == QLatin1String("/"))
        return path == QLatin1String("/");
    return path.startsWith(itemPath);
}

QString AppShell::_titleForPath(const QString &path)
{
    for (const NavItem &item : navItems()) {
        if (selects(item.path, path))
            return item.label;
    }
    return QStringLiteral("RUVO");
}

AppShell::AppShell(QWidget *child, AppState *state, Router *router, QWidget *parent)
    : QWidget(parent), _child(child), _state(state), _router(router), _parts(new Parts)
{
    setObjectName(QStringLiteral("appShell"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Sidebar.
    auto *sidebar = new Panel(Role::sidebar, Qt::RightEdge, this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    auto *side = new QVBoxLayout(sidebar);
    side->setContentsMargins(12, 20, 13, 16);
    side->setSpacing(0);
    auto *brand = new ui::BrandMark(36, sidebar);
    brand->setObjectName(QStringLiteral("brandMark"));
    auto *brandRow = new QHBoxLayout;
    brandRow->setContentsMargins(4, 0, 4, 0);
    brandRow->addWidget(brand);
    brandRow->addStretch(1);
    side->addLayout(brandRow);
    side->addSpacing(24);

    auto *scroll = new QScrollArea(sidebar);
    scroll->setObjectName(QStringLiteral("sidebarEntries"));
    scroll->setFocusPolicy(Qt::NoFocus); // the entries take the focus, not their list
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *entries = _parts->entries = new SidebarEntries(scroll, scroll);
    entries->setAutoFillBackground(false);
    auto *entryColumn = new QVBoxLayout(entries);
    // Room for the focus ring around an entry inside the scrolling list.
    entryColumn->setContentsMargins(4, 2, 4, 2);
    entryColumn->setSpacing(2);
    for (const NavItem &item : navItems()) {
        const QString path = item.path;
        auto *tile = new SidebarTile(
            item, [router, path](bool byKeyboard) { byKeyboard ? router->enter(path) : router->go(path); }, entries);
        entryColumn->addWidget(tile);
        entries->add(tile);
        _parts->tiles.append(tile);
    }
    entryColumn->addStretch();
    scroll->setWidget(entries);
    entries->setAutoFillBackground(false); // setWidget turned it on
    scroll->setAutoFillBackground(false);
    side->addWidget(scroll, 1);

    auto *divider = new Panel(Role::border, {}, sidebar);
    divider->setFixedHeight(1);
    auto *dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(4, 0, 4, 0);
    dividerRow->addWidget(divider);
    side->addLayout(dividerRow);
    side->addSpacing(12);

    // User footer.
    auto *footer = new QWidget(sidebar);
    footer->setObjectName(QStringLiteral("userFooter"));
    auto *foot = new QVBoxLayout(footer);
    foot->setContentsMargins(8, 0, 4, 0);
    foot->setSpacing(2);
    _parts->serverVersion = new ui::TextLabel({}, type::labelSmall(), Role::textMuted, footer);
    _parts->serverVersion->setObjectName(QStringLiteral("serverVersion"));
    _parts->appVersion = new ui::TextLabel(QStringLiteral("Dashboard app v1.1.0 (2)"), type::labelSmall(),
                                           Role::textMuted, footer);
    _parts->appVersion->setObjectName(QStringLiteral("appVersion"));
    foot->addWidget(_parts->serverVersion);
    foot->addWidget(_parts->appVersion);
    foot->addSpacing(10);
    auto *userRow = new QHBoxLayout;
    userRow->setSpacing(10);
    _parts->avatar = new Avatar(footer);
    userRow->addWidget(_parts->avatar);
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    _parts->userName = new ui::TextLabel({}, appFont(14, 600), Role::textStrong, footer);
    _parts->userName->setObjectName(QStringLiteral("userName"));
    _parts->userName->setElided(true);
    _parts->userRole = new ui::TextLabel({}, type::bodySmall(), Role::textMuted, footer);
    _parts->userRole->setObjectName(QStringLiteral("userRole"));
    who->addWidget(_parts->userName);
    who->addWidget(_parts->userRole);
    userRow->addLayout(who, 1);
    _parts->signOut = iconButton(QStringLiteral("signOutButton"), footer);
    _parts->signOut->setIcon(ui::themedIcon(QStringLiteral("logout"), Role::textSecondary));
    _parts->signOut->setToolTip(QStringLiteral("Sign out"));
    _parts->signOut->setAccessibleName(QStringLiteral("Sign out")); // an icon: named as its tooltip
    connect(_parts->signOut, &QToolButton::clicked, this, [state] { state->logout(); });
    userRow->addWidget(_parts->signOut);
    foot->addLayout(userRow);
    side->addWidget(footer);
    row->addWidget(sidebar);

    // Top bar above the routed screen.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *topBar = new Panel(Role::background, Qt::BottomEdge, this);
    topBar->setObjectName(QStringLiteral("topBar"));
    topBar->setFixedHeight(kTopBarHeight);
    auto *bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(28, 0, 24, 1);
    bar->setSpacing(12);
    _parts->title = new ui::TextLabel({}, appFont(20, 700), Role::textStrong, topBar);
    _parts->title->setObjectName(QStringLiteral("topBarTitle"));
    bar->addWidget(_parts->title);
    bar->addStretch(1);
    _parts->themeToggle = iconButton(QStringLiteral("themeToggle"), topBar);
    connect(_parts->themeToggle, &QToolButton::clicked, this, [state] { state->toggleTheme(); });
    bar->addWidget(_parts->themeToggle);
    _parts->orgBox = new OrgBox(topBar);
    QComboBox *combo = _parts->orgBox->combo;
    // activated fires also for the entry already selected.
    connect(combo, &QComboBox::activated, this, [this, combo](int index) {
        const auto &orgs = _state->organisations();
        if (index >= 0 && index < orgs.size())
            _state->selectOrganisation(orgs[index]);
        Q_UNUSED(combo);
    });
    bar->addWidget(_parts->orgBox);
    column->addWidget(topBar);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(24, 24, 24, 24);
    content->addWidget(child);
    column->addLayout(content, 1);
    row->addLayout(column, 1);

    // A page without a title of its own is named by its place, should a
    // screen reader rest on it.
    router->setPageNames(&AppShell::_titleForPath);
    // Alt+Left and the mouse's back button go back from every page that has
    // a way back, on every platform. Not the platform's Back: on Windows it
    // is Backspace too, which would leave the page from a button or a list
    // and drop what was typed on it.
    auto *back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this, this, [router] { router->back(); },
                               Qt::WidgetWithChildrenShortcut);
    back->setObjectName(QStringLiteral("backShortcut"));
    qApp->installEventFilter(this);
    connect(router, &Router::locationChanged, this, &AppShell::_refresh);
    connect(state, &AppState::changed, this, &AppShell::_refresh);
    _refresh();
}

AppShell::~AppShell() = default;

bool AppShell::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        _showTabbedTo(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    if (static_cast<QMouseEvent *>(event)->button() != Qt::BackButton || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != this && !isAncestorOf(widget))
        return false; // a dialog, a pop-up: not the shell's
    // Back on the release, as browsers do; the press is taken too, so no
    // control under the pointer acts on it.
    if (event->type() == QEvent::MouseButtonRelease)
        _router->back();
    return true;
}

void AppShell::_showTabbedTo(QWidget *widget, Qt::FocusReason reason)
{
    // A scrolling page shows the control Tab took the focus to only when
    // the Tab started inside it: from the page itself (opened by keyboard
    // with nothing in view to take the focus) or from the sidebar, the
    // control would be ringed out of sight.
    if ((reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) || !isAncestorOf(widget))
        return;
    for (QWidget *up = widget->parentWidget(); up && up != this; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
            area->ensureWidgetVisible(widget, 0, 16);
    }
}

void AppShell::_refresh()
{
    const QString path = _router->currentPath();
    SidebarTile *selected = nullptr;
    for (SidebarTile *tile : _parts->tiles) {
        tile->setSelected(selects(tile->item().path, path));
        if (tile->selected() && !selected)
            selected = tile;
    }
    // Tab reaches the selected entry, unless the keyboard is on another one.
    if (!_parts->entries->focused())
        _parts->entries->setTabStop(selected ? selected : _parts->tiles.first());
    _parts->title->setText(_titleForPath(path));

    const bool dark = _state->themeMode() == ThemeMode::dark;
    _parts->themeToggle->setIcon(ui::themedIcon(dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"),
                                                Role::textSecondary));
    _parts->themeToggle->setToolTip(dark ? QStringLiteral("Switch to light mode")
                                         : QStringLiteral("Switch to dark mode"));
    _parts->themeToggle->setAccessibleName(_parts->themeToggle->toolTip());

    const auto &orgs = _state->organisations();
    _parts->orgBox->setVisible(!orgs.isEmpty());
    QComboBox *combo = _parts->orgBox->combo;
    // An entry holds what it shows of a name (the box measures every entry
    // as its list opens); the organisation is taken by index.
    QStringList names;
    for (const Organisation &o : orgs)
        names << ui::shownLine(o.name);
    bool sameList = combo->count() == names.size();
    for (int i = 0; sameList && i < names.size(); ++i)
        sameList = combo->itemText(i) == names[i];
    if (!sameList) {
        const QSignalBlocker block(combo);
        combo->clear();
        const QIcon business = ui::themedIcon(QStringLiteral("business"), ui::Tint::rgba(brand::accent));
        for (const QString &name : std::as_const(names))
            combo->addItem(business, name);
    }
    int current = -1;
    if (const auto &org = _state->currentOrg()) {
        for (qsizetype i = 0; i < orgs.size(); ++i) {
            if (orgs[i].id == org->id) {
                current = int(i);
                break;
            }
        }
    }
    // Only a change moves the box (Qt then tells a screen reader its new
    // value): a switch is heard once, by the organisation's name, never as
    // the box emptied and filled again with the old one on the way.
    if (combo->currentIndex() != current)
        combo->setCurrentIndex(current);

    _parts->serverVersion->setText(QStringLiteral("Ruvo v") + _state->serverVersion().value_or(QStringLiteral("2.2.13")));
    const auto &user = _state->user();
    const QString name = user ? user->displayName() : QString();
    _parts->avatar->setLetter(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
    _parts->userName->setText(user ? name : QStringLiteral("—"));
    _parts->userRole->setText(user && user->isSuperuser ? QStringLiteral("Superuser") : QStringLiteral("Member"));
}

} // namespace ruvo

#include "moc_app_shell.cpp"
