#include "screens/tags/tag_map_screen.h"

#include "core/background_pool.h"
#include "core/clock.h"
#include "theme/app_theme.h"
#include "widgets/form_dialog.h"
#include "widgets/looks.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numeric>
#include <utility>

namespace ruvo {

QString relativeTime(const QDateTime &moment, const QDateTime &now)
{
    const qint64 seconds = moment.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    const qint64 hours = minutes / 60;
    if (hours <= 23)
        return QString::number(hours) + QStringLiteral("h ago");
    return QString::number(hours / 24) + QStringLiteral("d ago");
}

namespace {

const QString kNoTagsOnMap = QStringLiteral("No tags have a known location");
constexpr int kControlsInset = 16;        // the controls' distance from the map's edges
constexpr int kButtonGap = 8;    // between "Zoom in" and "Zoom out"
constexpr int kCornerRadius = 20;
constexpr int kMapRowHeight = 78;   // a 72 high tile and the 6 between two
constexpr int kRowGap = 6;

QFont monospace(int pixelSize)
{
    QFont f = appFont(pixelSize);
    f.setStyleHint(QFont::Monospace);
    f.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Consolas"), QStringLiteral("Menlo"),
                   QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    return f;
}

// A card over the map. The dark card look is translucent, meant for the
// dark page; over the light map tiles it would leave white text on a pale
// grey. The surface goes under it opaque, so its text reads in both looks.
class MapInfoCard : public ui::VisionCard {
public:
    explicit MapInfoCard(QMargins insets) : VisionCard(nullptr, insets) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(vc().surface);
            const qreal r = glassCardDecoration(false).radius;
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        }
        VisionCard::paintEvent(event);
    }
};

// A 38 x 38 button over the map: an icon, its text as tooltip; active it is
// filled with the accent and shows its icon in white, inactive it has the
// surface colour and a border. "Active" is the checked state, which only
// the screen sets: a click does not flip it.
class MapButton : public QAbstractButton {
public:
    MapButton(const QString &icon, const QString &tooltip, const QString &name, QWidget *parent)
        : QAbstractButton(parent), _icon(icon)
    {
        setObjectName(name);
        setToolTip(tooltip); // any text: shown through plainToolTip
        setAccessibleName(tooltip);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(38, 38);
    }
    QSize sizeHint() const override { return {38, 38}; }

protected:
    void nextCheckState() override {}
    void enterEvent(QEnterEvent *) override
    {
        _hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        _hovered = false;
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        const VisionColors &c = vc();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool active = isChecked();
        QColor fill = active ? QColor::fromRgba(brand::accent) : c.surface;
        if (isDown())
            fill = fill.darker(112);
        else if (_hovered && !active)
            fill = c.fill;
        p.setBrush(fill);
        p.setPen(active ? QPen(Qt::NoPen) : QPen(c.border, 1));
        p.drawRoundedRect(box, 10, 10);
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor::fromRgba(brand::accent), 2));
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
        }
        ui::paintIcon(p, rect(), _icon, active ? QColor(Qt::white) : c.textStrong, 20);
    }

private:
    QString _icon;
    bool _hovered = false;
};

// The map area's rounded corners: the page background outside a rounded
// rectangle and a border on it, over the map; it takes no pointer.
class MapFrame : public QWidget {
public:
    explicit MapFrame(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("mapFrame"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VisionColors &c = vc();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRoundedRect(box, kCornerRadius, kCornerRadius);
        p.fillPath(outside.subtracted(inside), c.background);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c.border, 1));
        p.drawRoundedRect(box, kCornerRadius, kCornerRadius);
    }
};

// The map area: its children are placed by the screen on every resize.
class MapArea : public QWidget {
public:
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (onResize)
            onResize();
    }
};

ui::RowSpec tagRow(const MapTag &t)
{
    ui::Cell main = ui::Cell::textCell(t.name, t.epcid);
    main.secondaryFont = monospace(12);
    if (t.lastSeenAt)
        main.third = QStringLiteral("Seen ") + relativeTime(*t.lastSeenAt, clock::now());
    ui::RowSpec look;
    look.cells.push_back(std::move(main));
    if (t.state) {
        ui::Cell badge = ui::Cell::badge(*t.state, ui::stateColor(t.state), 0);
        badge.fixed = std::min(ui::badgeWidth(*t.state), 110);
        look.cells.push_back(std::move(badge));
    }
    look.actions.push_back({QStringLiteral("open"), QStringLiteral("open_in_new"), QStringLiteral("Open details")});
    return look;
}

} // namespace

TagMapScreen::TagMapScreen(QWidget *parent) : ui::Screen(parent), _tags(this, [this] { _refresh(); })
{
    setObjectName(QStringLiteral("tagMapScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("tagMapContent"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 4); // room for the list card's shadow
    row->setSpacing(12);

    // ---- the map area ----
    auto *area = new MapArea;
    area->setObjectName(QStringLiteral("mapArea"));
    area->setMinimumSize(200, 200);
    area->onResize = [this] { _layoutMapControls(); };
    _mapArea = area;
    _map = new TileMapView(kInitialCenter, kInitialZoom, area);
    _map->setObjectName(QStringLiteral("tagMap"));
    _map->setZoomRange(TileMapView::kDefaultMinZoom, kMaxZoom);
    _map->dragOverlay()->setPainter([this](QPainter &p) {
        // The zoom box, while both corners are known.
        if (!_boxStart || !_boxEnd)
            return;
        const QColor accent = QColor::fromRgba(brand::accent);
        QColor fill = accent;
        fill.setAlphaF(0.12);
        p.setBrush(fill);
        p.setPen(QPen(accent, 2));
        p.drawRect(QRectF(*_boxStart, *_boxEnd).normalized());
    });

    _resolutionCard = new MapInfoCard(QMargins(14, 10, 14, 10));
    _resolutionCard->setParent(area);
    _resolutionCard->setObjectName(QStringLiteral("resolutionCard"));
    _resolutionCard->contentLayout()->setSpacing(2);
    _resolutionText = new ui::TextLabel({}, appFont(12, 600), Role::textStrong);
    _resolutionText->setObjectName(QStringLiteral("resolutionText"));
    _locatedText = new ui::TextLabel({}, appFont(12), Role::textSecondary);
    _locatedText->setObjectName(QStringLiteral("locatedCount"));
    _resolutionCard->contentLayout()->addWidget(_resolutionText);
    _resolutionCard->contentLayout()->addWidget(_locatedText);

    _noTagsText = new ui::TextLabel(kNoTagsOnMap, appFont(14, 500), Role::textSecondary, area);
    _noTagsText->setObjectName(QStringLiteral("noTagsOnMap"));
    _noTagsText->setAlignment(Qt::AlignCenter);
    _noTagsText->setAttribute(Qt::WA_TransparentForMouseEvents);

    _boxButton = new MapButton(QStringLiteral("highlight_alt"), QStringLiteral("Draw a box to zoom"),
                               QStringLiteral("boxZoomButton"), area);
    _zoomInButton = new MapButton(QStringLiteral("add"), QStringLiteral("Zoom in"), QStringLiteral("zoomInButton"),
                                  area);
    _zoomOutButton = new MapButton(QStringLiteral("remove"), QStringLiteral("Zoom out"),
                                   QStringLiteral("zoomOutButton"), area);
    _corners = new MapFrame(area);
    row->addWidget(area, 1);

    // ---- the side list ----
    _listCard = new ui::VisionCard(nullptr, QMargins(16, 16, 16, 16));
    _listCard->setObjectName(QStringLiteral("tagListCard"));
    _listCard->setFixedWidth(kListWidth);
    QVBoxLayout *panel = _listCard->contentLayout();
    panel->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = new ui::TextLabel(QStringLiteral("Located tags"), type::titleMedium(), Role::textStrong);
    title->setObjectName(QStringLiteral("listTitle"));
    header->addWidget(title, 1, Qt::AlignVCenter);
    _resetButton = new ui::Button(QStringLiteral("Reset filter"), ui::Button::Kind::text);
    _resetButton->setObjectName(QStringLiteral("resetFilterButton"));
    _resetButton->setIconName(QStringLiteral("close"));
    _resetButton->setPadding(8, 6);
    header->addWidget(_resetButton, 0, Qt::AlignVCenter);
    auto *headerBox = new QWidget;
    headerBox->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    headerBox->setFixedHeight(36);
    panel->addWidget(headerBox);
    panel->addSpacing(10);

    ui::TextField *search = ui::textField(QStringLiteral("Search name or EPC\u2026"));
    search->setObjectName(QStringLiteral("searchField"));
    search->setLeadingIcon(QStringLiteral("search"));
    ui::nameField(search, QStringLiteral("Search tags"));
    _search = search;
    panel->addWidget(_search);
    panel->addSpacing(12);

    auto *counterRow = new QHBoxLayout;
    counterRow->setSpacing(8);
    _counter = new ui::TextLabel({}, appFont(13), Role::textSecondary);
    _counter->setObjectName(QStringLiteral("listCounter"));
    counterRow->addWidget(_counter, 1, Qt::AlignVCenter);
    _scopeBadge = new ui::StatusBadge(QStringLiteral("all"), QColor::fromRgba(brand::accent));
    _scopeBadge->setObjectName(QStringLiteral("scopeBadge"));
    counterRow->addWidget(_scopeBadge, 0, Qt::AlignVCenter);
    panel->addLayout(counterRow);
    panel->addSpacing(10 - kRowGap / 2);

    _listModel = new ui::SubsetListModel<MapTag>(tagRow);
    _list = new ui::RecordList(_listModel);
    _list->setObjectName(QStringLiteral("tagList"));
    _list->setAccessibleName(QStringLiteral("Tags"));
    _list->setRowHeight(kMapRowHeight);
    _list->setTiles(kRowGap, 12);
    _list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _listBody = new ui::ContentStack(_list);
    _listBody->setObjectName(QStringLiteral("tagListBody"));
    panel->addWidget(_listBody, 1);
    row->addWidget(_listCard);

    _body = new ui::ContentStack(content);
    _body->setObjectName(QStringLiteral("tagMapBody"));
    column->addWidget(_body);

    // ---- wiring ----
    connect(_map, &TileMapView::cameraChanged, this, &TagMapScreen::_onCamera);
    // A resize shows more or less of the world: the set in view changes.
    connect(_map, &TileMapView::viewResized, this, [this](const MapCamera &) {
        if (_cameraReady)
            _refresh();
    });
    connect(_map, &TileMapView::markerClicked, this, &TagMapScreen::_onMarkerClicked);
    connect(&ThemeController::instance(), &ThemeController::frame, this, &TagMapScreen::_recolourPins);
    MapDragOverlay *overlay = _map->dragOverlay();
    connect(overlay, &MapDragOverlay::dragStarted, this, &TagMapScreen::_onBoxPanStart);
    connect(overlay, &MapDragOverlay::dragMoved, this, &TagMapScreen::_onBoxPanUpdate);
    connect(overlay, &MapDragOverlay::dragEnded, this, &TagMapScreen::_onBoxPanEnd);
    connect(overlay, &MapDragOverlay::dragCancelled, this, &TagMapScreen::_onBoxPanCancel);
    connect(_boxButton, &QAbstractButton::clicked, this, [this] { _setBoxMode(!_boxMode); });
    connect(_zoomInButton, &QAbstractButton::clicked, this, [this] { _zoomBy(+1); });
    connect(_zoomOutButton, &QAbstractButton::clicked, this, [this] { _zoomBy(-1); });
    connect(_resetButton, &QAbstractButton::clicked, this, [this] { _resetFilter(); });
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text;
        _buildListPanel();
    });
    connect(_list, &ui::RecordList::rowActivated, this, [this](int row) { _flyTo(_listModel->record(row)); });
    connect(_list, &ui::RecordList::actionTriggered, this, [this](int row, const QString &action) {
        if (action == QLatin1String("open"))
            _openTag(_listModel->record(row).id);
    });

    followOrganisation([this] { _load(); });
    _refresh();
}

TagMapScreen::~TagMapScreen()
{
    // Every other holder lets go of the list first, so that a worker's
    // hold is the last.
    _tags.setValue({}, false, /*notify=*/false);
    _listModel->setPick({}, ui::explicitPick({}));
    _retireShown({}, /*afterRedraw=*/false);
}

namespace {

// What was built over a list of tags, freed together.
struct Retired {
    QList<MapTag> tags;
    QList<MapTag> marked;
    QList<Cluster> clusters;
    QList<Cluster> firstClusters;
    TagPositionIndex positions;
    std::shared_ptr<void> search;
};

// Freed on a worker of the background pool (the one replies are decoded on):
// freeing the 120,000 tags of a large fleet and their index holds the UI
// thread some 20 ms.
void freeOnWorker(std::shared_ptr<Retired> retired)
{
    if (QThreadPool *pool = backgroundPool()) // none once the program is ending
        pool->start([retired = std::move(retired)]() mutable { retired.reset(); });
}

} // namespace

void TagMapScreen::_retireShown(const QList<MapTag> &next, bool afterRedraw)
{
    auto retired = std::make_shared<Retired>();
    retired->tags = std::exchange(_shownTags, next);
    retired->marked = std::exchange(_markedTags, {});
    // (Their members hold the tags; a redraw makes new ones.)
    retired->clusters = std::exchange(_clusters, {});
    retired->firstClusters = std::exchange(_firstClusters, {});
    retired->positions = std::exchange(_positions, {});
    retired->search = std::make_shared<SearchIndex>(std::exchange(_lowered, {}));
    if (!afterRedraw) {
        freeOnWorker(std::move(retired));
        return;
    }
    // The list and the markers still show the old tags until the redraw
    // this answer causes; they let go of them there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [retired = std::move(retired)]() mutable { freeOnWorker(std::move(retired)); }, Qt::QueuedConnection);
}

// ---- loading ----

const QList<MapTag> &TagMapScreen::tags() const
{
    static const QList<MapTag> none;
    const std::shared_ptr<TagMapLoad> &load = _tags.get();
    return load ? load->tags : none;
}

void TagMapScreen::_load()
{
    // A fit scheduled by an earlier load must not move the camera onto
    // tags that are no longer the ones shown.
    const quint64 serial = ++_loadSerial;
    // The first clusters are made with the load, at the radius of the
    // camera now: the camera stays until the answer's fit moves it.
    const double radius = clusterRadiusKm(_zoom, _center.lat);
    auto op = [radius](ApiClient api, QString org) {
        return ui::kit::thenOnWorker(api.tagsMap(org), [radius](QList<MapTag> tags) {
            return buildTagMapLoad(std::move(tags), radius);
        });
    };
    _tags.start(std::move(op), [this, serial](std::shared_ptr<TagMapLoad> &load) {
        _cameraReady = false;
        _clusterFilter.reset();
        _retireShown(load->tags, /*afterRedraw=*/true);
        _positions = load->positions;
        _firstClusters = std::exchange(load->clusters, {});
        _firstRadius = load->radiusKm;
        // After the redraw that shows the map, once it is laid out.
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == _loadSerial)
                _fitToTags();
        });
    });
}

void TagMapScreen::_fitToTags()
{
    const QList<MapTag> &tags = this->tags();
    if (tags.isEmpty())
        return;
    if (layout())
        layout()->activate();
    if (tags.size() == 1) {
        _map->moveTo({tags.first().lat, tags.first().lon}, kSingleTagZoom);
        return;
    }
    // Tags all at one position give bounds without size: the map ends on
    // that position at its maximum zoom.
    const std::shared_ptr<TagMapLoad> &load = _tags.get();
    if (load && load->bounds)
        _map->fitBounds(*load->bounds, kFitMargin);
}

// ---- redraw ----

void TagMapScreen::_refresh()
{
    const ui::LoadState &state = _tags.state();
    if (!_shownLoad || _shownLoad->loading != state.loading || _shownLoad->error != state.error) {
        _shownLoad = state;
        _body->set({.loading = state.loading, .error = state.error, .empty = false,
                    .onRetry = [this] { _load(); }});
    }
    if (!_body->showsContent())
        return;
    _buildMapStack();
    _buildListPanel();
}

void TagMapScreen::_buildMapStack()
{
    const QList<MapTag> &tags = this->tags();
    const double r = clusterRadiusKm(_zoom, _center.lat);
    const std::shared_ptr<TagMapLoad> &load = _tags.get();
    QList<Cluster> clusters;
    if (_cameraReady) {
        // The tags in the camera's visible bounds, edges included.
        if (!_positions.isFor(tags))
            _positions = load && load->positions.isFor(tags) ? load->positions : TagPositionIndex(tags);
        _view = _map->visibleBounds();
        clusters = clusterInView(_positions, _view, r);
    } else if (_firstRadius == r && !_firstClusters.isEmpty()) {
        clusters = _firstClusters; // made with the load
    } else {
        clusters = clusterByRadius(tags, r);
    }
    // The grid is fixed to the ground: a pan that keeps the same tags in
    // view at the same radius (the whole fleet in view, say) makes the same
    // clusters, and the map keeps its markers.
    bool same = _markedTags.isSharedWith(tags) && clusters.size() == _clusters.size();
    for (qsizetype i = 0; same && i < clusters.size(); ++i) {
        const Cluster &a = clusters[i];
        const Cluster &b = _clusters[i];
        same = a.members.size() == b.members.size() && a.members.firstIndex() == b.members.firstIndex() &&
               a.lat == b.lat && a.lon == b.lon;
    }
    _clusters = std::move(clusters);
    if (!same) {
        _markedTags = tags;
        QList<MapMarker> markers;
        markers.reserve(_clusters.size());
        for (const Cluster &c : std::as_const(_clusters))
            markers.append(_markerFor(c));
        _map->setMarkers(std::move(markers));
    }

    _resolutionText->setText(QStringLiteral("Cluster resolution: ") + fmtRadius(r));
    const qsizetype n = tags.size();
    _locatedText->setText(QString::number(n) + QStringLiteral(" located tag") +
                          (n == 1 ? QString() : QStringLiteral("s")));
    _noTagsText->setVisible(tags.isEmpty());
    _boxButton->setChecked(_boxMode);
    _map->setGesturesEnabled(!_boxMode);
    _map->dragOverlay()->setVisible(_boxMode);
    _map->dragOverlay()->update();
    _layoutMapControls();
}

MapMarker TagMapScreen::_markerFor(const Cluster &cluster) const
{
    const qsizetype n = cluster.members.size();
    if (n == 1) {
        const MapTag &t = cluster.members.first();
        return MapMarker::pin({t.lat, t.lon}, ui::stateColor(t.state), t.name + u'\n' + t.epcid, 30);
    }
    const double diameter = n < 10 ? 34 : n < 100 ? 40 : 46;
    return MapMarker::bubble(cluster.center(), int(std::min<qsizetype>(n, INT_MAX)), diameter);
}

void TagMapScreen::_recolourPins()
{
    QList<MapMarker> markers = _map->markers();
    if (markers.size() != _clusters.size())
        return;
    for (qsizetype i = 0; i < markers.size(); ++i)
        if (markers[i].kind == MapMarker::Kind::pin)
            markers[i].color = ui::stateColor(_clusters[i].members.first().state);
    _map->setMarkers(std::move(markers));
}

namespace {

// Every loaded tag, in list order.
class AllRows : public ui::RowPick {
public:
    explicit AllRows(qsizetype n) : _n(n) {}
    qsizetype size() const override { return _n; }
    qsizetype at(qsizetype row) const override { return row; }
    qsizetype rowOf(qsizetype index) const override { return index >= 0 && index < _n ? index : -1; }

private:
    qsizetype _n;
};

// The tags in view, found as the list shows them.
class ViewRows : public ui::RowPick {
public:
    explicit ViewRows(InViewRows rows) : _rows(std::move(rows)) {}
    qsizetype size() const override { return _rows.size(); }
    qsizetype at(qsizetype row) const override { return _rows.at(row); }
    qsizetype rowOf(qsizetype index) const override { return _rows.rowOf(index); }

private:
    InViewRows _rows;
};

} // namespace

void TagMapScreen::_buildListPanel()
{
    const QList<MapTag> &tags = this->tags();
    const QString q = _query.trimmed().toLower();
    std::shared_ptr<const ui::RowPick> pick;
    QString scope;
    QColor scopeColor = QColor::fromRgba(brand::accent);
    // The rows of a scope narrowed by the search, in list order.
    auto narrowed = [&](auto keep) {
        QList<qsizetype> rows;
        for (const qsizetype i : _found(q))
            if (keep(i))
                rows.append(i);
        return ui::explicitPick(std::move(rows));
    };
    if (_clusterFilter) {
        scope = QStringLiteral("in selection");
        scopeColor = QColor::fromRgba(brand::purple);
        if (q.isEmpty()) {
            pick = ui::explicitPick(_selectionRows);
        } else {
            const QList<qsizetype> &found = _found(q);
            QList<qsizetype> rows;
            std::set_intersection(_selectionRows.begin(), _selectionRows.end(), found.begin(), found.end(),
                                  std::back_inserter(rows));
            pick = ui::explicitPick(std::move(rows));
        }
    } else if (_cameraReady) {
        scope = QStringLiteral("in view");
        if (q.isEmpty()) {
            // The clusters hold exactly the tags in view.
            pick = std::make_shared<ViewRows>(InViewRows(_positions, _view, clusteredCount(_clusters)));
        } else {
            const std::vector<GeoPoint> &points = _positions.points();
            pick = narrowed([&](qsizetype i) { return _view.contains(points[size_t(i)]); });
        }
    } else {
        scope = QStringLiteral("all");
        if (q.isEmpty())
            pick = std::make_shared<AllRows>(tags.size());
        else
            pick = narrowed([](qsizetype) { return true; });
    }

    // Rows keep their places; the tag at the top of a scrolled list stays
    // at the top while it is still listed.
    qsizetype topTag = -1;
    int topRow = -1;
    if (_listModel->rowCount() > 0 && _listModel->source().isSharedWith(tags)) {
        const QModelIndex top = _list->indexAt(QPoint(8, kRowGap));
        if (top.isValid() && top.row() > 0) {
            topRow = top.row();
            topTag = _listModel->sourceIndex(topRow);
        }
    }
    const qsizetype shown = pick->size();
    _listModel->setPick(tags, pick);
    if (topTag >= 0) {
        const qsizetype row = pick->rowOf(topTag);
        if (row >= 0 && row != topRow)
            _list->scrollTo(_listModel->index(int(row)), QAbstractItemView::PositionAtTop);
    }

    _counter->setText(QString::number(shown) + QStringLiteral(" of ") + QString::number(tags.size()) +
                      QStringLiteral(" tags"));
    _scopeBadge->setLabel(scope);
    _scopeBadge->setColor(scopeColor);
    _resetButton->setVisible(_clusterFilter.has_value() || !q.isEmpty());
    if (_listEmpty != (shown == 0)) {
        _listEmpty = shown == 0;
        _listBody->set({.empty = *_listEmpty, .emptyMessage = QStringLiteral("No tags")});
    }
}

const QList<qsizetype> &TagMapScreen::_found(const QString &query)
{
    const QList<MapTag> &tags = this->tags();
    if (!_lowered.source.isSharedWith(tags) || _lowered.names.size() != tags.size()) {
        _lowered = {tags, {}, {}, {}, false, {}};
        _lowered.names.reserve(tags.size());
        _lowered.epcs.reserve(tags.size());
        for (const MapTag &t : tags) {
            _lowered.names.append(t.name.toLower());
            _lowered.epcs.append(t.epcid.toLower());
        }
    }
    if (!_lowered.searched || _lowered.query != query) {
        _lowered.query = query;
        _lowered.searched = true;
        _lowered.found.clear();
        for (qsizetype i = 0; i < tags.size(); ++i)
            if (_lowered.names[i].contains(query) || _lowered.epcs[i].contains(query))
                _lowered.found.append(i);
    }
    return _lowered.found;
}

void TagMapScreen::resizeEvent(QResizeEvent *event)
{
    ui::Screen::resizeEvent(event);
    _layoutMapControls();
}

void TagMapScreen::_layoutMapControls()
{
    const QRect area = _mapArea->rect();
    _map->setGeometry(area);
    _corners->setGeometry(area);
    _resolutionCard->adjustSize();
    _resolutionCard->move(kControlsInset, kControlsInset);
    _boxButton->move(area.width() - kControlsInset - _boxButton->width(), kControlsInset);
    // The zoom buttons sit above the attribution in the bottom-right corner.
    const int bottom = std::min(area.height() - kControlsInset, _map->attributionRect().top() - kButtonGap);
    _zoomOutButton->move(area.width() - kControlsInset - _zoomOutButton->width(), bottom - _zoomOutButton->height());
    _zoomInButton->move(_zoomOutButton->x(), _zoomOutButton->y() - kButtonGap - _zoomInButton->height());
    _noTagsText->setGeometry(area);
    _corners->raise();
}

// ---- camera ----

void TagMapScreen::_onCamera(const MapCamera &camera)
{
    _zoom = camera.zoom;
    _center = camera.center;
    _cameraReady = true;
    _firstClusters = {}; // from now on the clusters of the view
    _refresh();
}

void TagMapScreen::_onMarkerClicked(int index)
{
    if (index < 0 || index >= _clusters.size())
        return;
    const Cluster cluster = _clusters[index];
    if (cluster.members.size() == 1)
        _openTag(cluster.members.first().id);
    else
        _onClusterTap(cluster);
}

void TagMapScreen::_onClusterTap(const Cluster &cluster)
{
    QSet<QString> ids;
    for (const MapTag &t : cluster.members)
        ids.insert(t.id);
    // The tags of the selection, found once: neither the ids nor the loaded
    // tags change until the next click or load.
    _selectionRows.clear();
    const QList<MapTag> &tags = this->tags();
    for (qsizetype i = 0; i < tags.size(); ++i)
        if (ids.contains(tags[i].id))
            _selectionRows.append(i);
    _clusterFilter = std::move(ids);
    _buildListPanel();

    const GeoBounds bounds =
        GeoBounds::around(cluster.members, [](const MapTag &t) { return GeoPoint{t.lat, t.lon}; });
    if (bounds.isPoint())
        _map->moveTo(cluster.center(), std::clamp(_map->camera().zoom + 2, kMinStepZoom, kMaxZoom));
    else
        _map->fitBounds(bounds, kFitMargin);
}

void TagMapScreen::_zoomBy(int step)
{
    const MapCamera camera = _map->camera();
    _map->moveTo(camera.center, std::clamp(camera.zoom + step, kMinStepZoom, kMaxZoom));
}

// ---- box zoom ----

void TagMapScreen::_setBoxMode(bool on)
{
    _boxMode = on;
    _boxStart.reset();
    _boxEnd.reset();
    _refresh();
}

void TagMapScreen::_onBoxPanStart(QPointF position)
{
    _boxStart = position;
    _boxEnd = position;
    _map->dragOverlay()->update();
}

void TagMapScreen::_onBoxPanUpdate(QPointF position)
{
    _boxEnd = position;
    _map->dragOverlay()->update();
}

void TagMapScreen::_onBoxPanEnd()
{
    const std::optional<QPointF> start = std::exchange(_boxStart, std::nullopt);
    const std::optional<QPointF> end = std::exchange(_boxEnd, std::nullopt);
    // Box mode ends after every drag, whatever it drew.
    _boxMode = false;
    _refresh();
    if (!start || !end)
        return;
    if (QLineF(*start, *end).length() < kMinBoxDrag)
        return;
    const GeoPoint a = _map->pointToLatLng(*start);
    const GeoPoint b = _map->pointToLatLng(*end);
    const QList<GeoPoint> corners{a, b};
    _map->fitBounds(GeoBounds::around(corners, [](const GeoPoint &p) { return p; }), kBoxMargin);
}

void TagMapScreen::_onBoxPanCancel()
{
    // The overlay went away mid-drag (the map was hidden): no zoom.
    _boxStart.reset();
    _boxEnd.reset();
    _map->dragOverlay()->update();
}

// ---- the side list ----

void TagMapScreen::_flyTo(const MapTag &tag)
{
    _map->moveTo({tag.lat, tag.lon}, kFlyToZoom);
}

void TagMapScreen::_resetFilter()
{
    _clusterFilter.reset();
    _query.clear();
    {
        const QSignalBlocker quiet(_search);
        _search->clear();
    }
    _buildListPanel();
}

void TagMapScreen::_openTag(const QString &id)
{
    _go(ui::locationWithId(QStringLiteral("/tags/"), id));
}

} // namespace ruvo

#include "moc_tag_map_screen.cpp"
