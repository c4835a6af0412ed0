#pragma once
// The tag list.
//
// The list holds a window of the organisation's tags whose size the user
// chooses ("Show" 100 to 500, or "All" up to 2000, fetched in pages of at
// most 1000); the state chips, the search and the sort work on that window
// only, and the footer says so when the window holds fewer tags than the
// organisation has. Rows open the tag's detail screen with the tag
// attached; tags are created and edited in TagFormDialog and deleted one by
// one or as a selection in one request (to the server's trash).

#include "api/api_client.h"
#include "widgets/list_screen.h"

#include <QColor>
#include <QString>
#include <optional>

class QLineEdit;

namespace ruvo {

namespace ui {
class FilterChip;
class WrapLayout;
} // namespace ui

class TagsScreen : public ui::ListScreen<Tag, Paginated<Tag>> {
    Q_OBJECT
public:
    // The sortable columns, in the header's order.
    enum class SortCol { name, state, battery, readings, lastSeen };

    static constexpr int kAllCap = 2000;   // the window of "All"
    static constexpr int kPageLimit = 1000; // the largest page asked for
    static constexpr int kAll = -1;         // the "Show" value of "All"

    explicit TagsScreen(QWidget *parent = nullptr);

    // The window of `target` tags: pages of at most 1000 from skip 0 on,
    // until the window is full or a page comes back short. The total is the
    // last page's; a page longer than asked for is cut to its limit.
    static QCoro::Task<Paginated<Tag>> loadWindow(ApiClient api, QString org, int target);

    // What the list shows of the loaded tags: those of the state (when one
    // is chosen) whose lower-cased name or EPC contains the lower-cased
    // search (not trimmed), sorted by the column (none keeps the order).
    static QList<Tag> filterAndSort(const QList<Tag> &tags, const std::optional<QString> &state,
                                    const QString &search, std::optional<SortCol> sortCol, bool ascending);
    // The lower-cased names and EPCs of the tags, in their order: what the
    // search and the name sort compare. Derived once per loaded window.
    struct SearchKeys {
        QStringList names;
        QStringList epcs;
    };
    static SearchKeys searchKeys(const QList<Tag> &tags);
    // The same with the window's keys at hand (one keystroke's work).
    static QList<Tag> filterAndSort(const QList<Tag> &tags, const SearchKeys &keys,
                                    const std::optional<QString> &state, const QString &search,
                                    std::optional<SortCol> sortCol, bool ascending);
    // The distinct non-empty states of the tags, sorted by character codes.
    static QStringList statesPresent(const QList<Tag> &tags);
    // The row of one tag.
    static ui::RowSpec tagRow(const Tag &tag);
    static QString columnLabel(SortCol col);

    void _setDisplayCount(int n);
    void _onSort(SortCol col);
    void _setStateFilter(std::optional<QString> state);
    void _setSearch(const QString &text);

    int displayCount() const { return _displayCount; }
    std::optional<SortCol> sortCol() const { return _sortCol; }
    bool ascending() const { return _ascending; }
    const std::optional<QString> &stateFilter() const { return _stateFilter; }
    // The tags shown now (the filtered and sorted window).
    const QList<Tag> &shown() const { return model()->records(); }

protected:
    QList<Tag> visibleRecords() const override;
    std::function<QCoro::Task<Paginated<Tag>>(ApiClient, QString)> listOperation() const override;
    void _open(const Tag &tag) override;
    void redrawAround() override;
    void recordsArrived() override;

private:
    void _rebuildStateChips(const QStringList &states);
    QString _sortText() const;

    int _displayCount = 100;
    std::optional<SortCol> _sortCol;
    bool _ascending = true;
    QString _search;
    SearchKeys _keys;         // of the loaded window
    QStringList _statesShown; // the states of the loaded window
    std::optional<QString> _stateFilter;

    QLineEdit *_searchField;
    ui::ListHeader *_header;
    QWidget *_stateChipBox;
    ui::WrapLayout *_stateChipLayout;
    QStringList _chipStates; // the states the chips stand for now
    std::vector<std::pair<std::optional<QString>, ui::FilterChip *>> _stateChips;
    std::vector<std::pair<int, ui::FilterChip *>> _showChips;
    QWidget *_note;
    ui::TextLabel *_noteText;
    ui::TextLabel *_sortLabel;
    ui::TextLabel *_countsLabel;
};

} // namespace ruvo
