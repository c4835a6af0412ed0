#pragma once
// The tag map ("/tag-map"): every located tag of the selected organisation
// on the tile map, grouped into clusters, beside a list of the same tags.
//
// The map draws the tags in view (all of them until the camera has first
// reported after a load), clustered by the radius of 64 screen pixels at the
// last reported zoom and centre. A click on a count bubble narrows the side
// list to its members and zooms in on them; a click on a pin, or "Open
// details" in the list, replaces the location with the tag's detail. Zoom
// with the buttons, the map's own gestures, or by drawing a box (box mode
// ends after every drag and turns the gestures off while it is armed).
//
// Each camera report costs what the cluster cells in view cost, not the
// tags in view: the clusters come from the position index's groups, and
// the side list's rows from a pick that finds a row only when it is shown;
// the rows keep their places from one report to the next.

#include "platform/tile_map.h"
#include "screens/tags/tag_clustering.h"
#include "screens/tags/tag_map_load.h"
#include "screens/tags/tag_positions.h"
#include "widgets/record_list.h"
#include "widgets/screen_kit.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSet>
#include <optional>

class QLineEdit;

namespace ruvo {

// How long ago a moment was, from `now`: "just now" under a minute (and for
// a moment in the future), "12m ago" under an hour, "5h ago" up to 23 whole
// hours, else "3d ago".
QString relativeTime(const QDateTime &moment, const QDateTime &now);

class TagMapScreen : public ui::Screen {
    Q_OBJECT
public:
    // The camera before the first fit.
    static constexpr double kInitialZoom = 4;
    static constexpr GeoPoint kInitialCenter{45.5017, -73.5673};
    static constexpr double kMaxZoom = 19;
    // Cluster clicks and the zoom buttons stay within these levels.
    static constexpr double kMinStepZoom = 1;
    static constexpr int kFitMargin = 48;
    static constexpr int kBoxMargin = 20;
    static constexpr double kMinBoxDrag = 12;
    static constexpr double kSingleTagZoom = 13;
    static constexpr double kFlyToZoom = 16;
    static constexpr int kListWidth = 300;

    explicit TagMapScreen(QWidget *parent = nullptr);
    ~TagMapScreen() override;

    // What the screen shows, for tests.
    TileMapView *map() const { return _map; }
    const QList<MapTag> &tags() const;
    const QList<Cluster> &clusters() const { return _clusters; }
    bool cameraReady() const { return _cameraReady; }
    bool boxMode() const { return _boxMode; }
    const std::optional<QSet<QString>> &clusterFilter() const { return _clusterFilter; }
    ui::RecordList *list() const { return _list; }
    ui::SubsetListModel<MapTag> *listModel() const { return _listModel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _load();
    void _fitToTags();
    // Everything in line with the state (the screen's build).
    void _refresh();
    // The markers, the resolution card and the controls over the map.
    void _buildMapStack();
    // The side list: scope, search, counter and rows.
    void _buildListPanel();
    MapMarker _markerFor(const Cluster &cluster) const;
    // Pins take the colours of the palette in force (during a theme change
    // every frame of it).
    void _recolourPins();

    void _onCamera(const MapCamera &camera);
    void _onMarkerClicked(int index);
    void _onClusterTap(const Cluster &cluster);
    void _zoomBy(int step);
    void _setBoxMode(bool on);
    void _onBoxPanStart(QPointF position);
    void _onBoxPanUpdate(QPointF position);
    void _onBoxPanEnd();
    void _onBoxPanCancel();
    void _flyTo(const MapTag &tag);
    void _resetFilter();
    void _openTag(const QString &id);
    void _layoutMapControls();
    // The list shown before (and what was built over it) freed on a
    // worker; `next` is held in its place.
    void _retireShown(const QList<MapTag> &next, bool afterRedraw);

    // The tags with their index and first clusters, built on a worker.
    ui::Loader<std::shared_ptr<TagMapLoad>> _tags;
    // The loaded list, held here too so that the one shown before outlives
    // its other holders and is freed on a worker (_retireShown).
    QList<MapTag> _shownTags;
    double _zoom = kInitialZoom;
    GeoPoint _center = kInitialCenter;
    bool _cameraReady = false;
    bool _boxMode = false;
    std::optional<QPointF> _boxStart;
    std::optional<QPointF> _boxEnd;
    QString _query;
    std::optional<QSet<QString>> _clusterFilter;
    QList<qsizetype> _selectionRows; // the tags whose id is in the filter

    quint64 _loadSerial = 0;
    // What the content and the list body show now (set only on a change).
    std::optional<ui::LoadState> _shownLoad;
    std::optional<bool> _listEmpty;

    // The lower-cased names and EPCs of the loaded tags, made on the first
    // search over them, and the tags the last search found.
    struct SearchIndex {
        QList<MapTag> source;
        QStringList names;
        QStringList epcs;
        QString query;
        bool searched = false;
        QList<qsizetype> found; // in list order
    };
    const QList<qsizetype> &_found(const QString &query);
    SearchIndex _lowered;

    // The loaded tags by position (built with the load).
    TagPositionIndex _positions;
    // The clusters of every loaded tag at the radius of the camera when the
    // load began, built with it: drawn until the camera reports.
    QList<Cluster> _firstClusters;
    double _firstRadius = 0;

    // Derived on every redraw of the map.
    GeoBounds _view;          // the camera's visible bounds, once it has reported
    QList<Cluster> _clusters;
    // The tags the markers were made of (shared, not copied).
    QList<MapTag> _markedTags;

    ui::ContentStack *_body = nullptr;
    QWidget *_mapArea = nullptr;
    TileMapView *_map = nullptr;
    ui::VisionCard *_resolutionCard = nullptr;
    ui::TextLabel *_resolutionText = nullptr;
    ui::TextLabel *_locatedText = nullptr;
    QAbstractButton *_boxButton = nullptr;
    QAbstractButton *_zoomInButton = nullptr;
    QAbstractButton *_zoomOutButton = nullptr;
    ui::TextLabel *_noTagsText = nullptr;
    QWidget *_corners = nullptr;

    ui::VisionCard *_listCard = nullptr;
    ui::Button *_resetButton = nullptr;
    QLineEdit *_search = nullptr;
    ui::TextLabel *_counter = nullptr;
    ui::StatusBadge *_scopeBadge = nullptr;
    ui::ContentStack *_listBody = nullptr;
    ui::RecordList *_list = nullptr;
    ui::SubsetListModel<MapTag> *_listModel = nullptr;
};

} // namespace ruvo
