/*
 * Shows an organisation's tags as a list with search, state chips, sortable columns and a choice
 * of how many tags to load. loadWindow fetches that many page by page, recordsArrived derives
 * lower-cased search keys and the states present from them, and visibleRecords filters and sorts
 * the loaded tags in memory. Of the four controls only the "Show" chips start a new load; search,
 * state and sort just refresh the rows. redrawAround brings the chips, the truncation note and the
 * counts into line with the loaded window. The search keys run parallel to the loaded tags by
 * index, so the two must be replaced together.
 */
#include "screens/tags/tags_screen.h"

#include "screens/tags/tag_form_dialog.h"
#include "theme/app_theme.h"
#include "widgets/error_texts.h"
#include "widgets/filter_chip.h"
#include "widgets/form_dialog.h"
#include "widgets/layout_util.h"
#include "widgets/looks.h"
#include "widgets/wrap_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace ruvo {

namespace {

// The last choice is a marker, not a count: listOperation turns it into kAllCap, and its chip
// reads "All".
const std::vector<int> kShowChoices{100, 200, 300, 400, 500, TagsScreen::kAll};

// The state chips and the "Show" selector: side by side, the selector at
// the right, or the chips over the whole width with the selector on a line
// of its own under them, whichever is lower (side by side when equal).
class FilterBar : public QWidget {
public:
    static constexpr int kGap = 24;
    static constexpr int kLineGap = 8;

    // The bar has no QLayout: it adopts both widgets and places them itself in arrange. The size
    // policy must announce height-for-width, or a parent layout would not ask heightForWidth and
    // the bar would keep the height of its size hint when the chips wrap.
    FilterBar(QWidget *states, QWidget *show) : _states(states), _show(show)
    {
        setObjectName(QStringLiteral("tagFilters"));
        states->setParent(this);
        show->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same arithmetic that places the children, so the height promised to the
    // parent layout matches what resizeEvent later uses.
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override
    {
        // Wide enough for both side by side with the chips at their own preferred width.
        const int w = _states->sizeHint().width() + kGap + _show->sizeHint().width();
        return QSize(w, heightForWidth(w));
    }
    // Only the selector sets the least width, since the chips can wrap onto more lines; the height
    // is the one that this narrow width needs.
    QSize minimumSizeHint() const override
    {
        const int w = _show->sizeHint().width();
        return QSize(w, heightForWidth(w));
    }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }
    bool event(QEvent *e) override
    {
        // A chip came or went: the bar's height may change.
        if (e->type() == QEvent::LayoutRequest) {
            // Without a QLayout nobody else answers a child's changed size hint. updateGeometry
            // tells the parent, and the children are also placed at once, because no resize event
            // follows when the bar's own size stays the same.
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(e);
    }

private:
    // Returns the height needed at this width and, with apply, moves the children too. Say the
    // width is 600 and the selector 300 by 32, leaving 276 for the chips. If they wrap to two
    // lines there (72 high) but fit one line over the full width (32), stacking costs 32 + 8 + 32
    // = 72 as well, and side by side wins the tie. Three lines at 276 (112 high) would make it
    // stack.
    int arrange(int width, bool apply) const
    {
        const QSize show = _show->sizeHint();
        // Held at 0 because a bar narrower than the selector and the gap would otherwise ask the
        // chips for a negative width.
        const int besideWidth = std::max(0, width - kGap - show.width());
        const int beside = std::max(_states->heightForWidth(besideWidth), show.height());
        const int statesFull = _states->heightForWidth(width);
        const int stacked = statesFull + kLineGap + show.height();
        if (beside <= stacked) {
            if (apply) {
                // The chips get their own height, not `beside`, which may be the taller
                // selector's.
                _states->setGeometry(0, 0, besideWidth, _states->heightForWidth(besideWidth));
                _show->setGeometry(width - show.width(), 0, show.width(), show.height());
            }
            return beside;
        }
        if (apply) {
            _states->setGeometry(0, 0, width, statesFull);
            _show->setGeometry(width - show.width(), statesFull + kLineGap, show.width(), show.height());
        }
        return stacked;
    }

    QWidget *_states;
    QWidget *_show;
};

} // namespace

// ---- the window, the filter and the sort ----

QCoro::Task<Paginated<Tag>> TagsScreen::loadWindow(ApiClient api, QString org, int target)
{
    // Each round asks for what is still missing, starting after the tags already held. With a page
    // limit of 100, say, a target of 250 takes requests of 100, 100 and 50. The loop ends at the
    // target or at the first short page.
    Paginated<Tag> window;
    while (window.items.size() < target) {
        const int skip = int(window.items.size());
        // At least 1 here, since the loop only runs while fewer than `target` tags are held.
        const int limit = std::min(target - skip, kPageLimit);
        auto request = api.tags(org, limit, skip);
        Paginated<Tag> page = co_await std::move(request);
        // Every page overwrites the total, so the window ends up with the count from the latest
        // answer.
        window.total = read::shownCount(page.total); // a nonsense count shows as 0
        // A server that ignores the limit does not grow the window past it.
        const qsizetype got = page.items.size();
        // `got` was taken before this cut, so the test for a short page below sees what the server
        // really sent.
        if (got > limit)
            page.items.resize(limit);
        window.items.append(std::move(page.items));
        // Fewer than asked for means the list has run out. An empty page ends here too, which
        // keeps the loop from asking for the same offset for ever when the total promises more
        // than arrives.
        if (got < limit)
            break;
    }
    co_return window;
}

// names[i] and epcs[i] belong to tags[i]. Lower-casing once per load spares doing it for each tag
// on every keystroke.
TagsScreen::SearchKeys TagsScreen::searchKeys(const QList<Tag> &tags)
{
    SearchKeys keys;
    keys.names.reserve(tags.size());
    keys.epcs.reserve(tags.size());
    for (const Tag &t : tags) {
        keys.names.append(t.name.toLower());
        keys.epcs.append(t.epcid.toLower());
    }
    return keys;
}

// For callers without keys at hand: it lower-cases every tag on each call, so repeated calls over
// one list are better served by the overload below.
QList<Tag> TagsScreen::filterAndSort(const QList<Tag> &tags, const std::optional<QString> &state,
                                     const QString &search, std::optional<SortCol> sortCol, bool ascending)
{
    return filterAndSort(tags, searchKeys(tags), state, search, sortCol, ascending);
}

// `keys` must come from this very list, since both are read with the same index. Filtering and
// sorting work on indexes into `tags`, and the records are copied only at the end, in their final
// order.
QList<Tag> TagsScreen::filterAndSort(const QList<Tag> &tags, const SearchKeys &keys,
                                     const std::optional<QString> &state, const QString &search,
                                     std::optional<SortCol> sortCol, bool ascending)
{
    const QString q = search.toLower();
    std::vector<int> kept;
    kept.reserve(size_t(tags.size()));
    for (int i = 0; i < int(tags.size()); ++i) {
        const Tag &t = tags[i];
        // No chosen state lets every tag through; with one chosen, a tag that has no state never
        // matches.
        if (state && t.state != *state)
            continue;
        // The query is lower-cased like the keys, so case does not matter, and a hit in either the
        // name or the EPC is enough.
        if (!q.isEmpty() && !keys.names[i].contains(q) && !keys.epcs[i].contains(q))
            continue;
        kept.push_back(i);
    }
    if (sortCol) {
        // The keys once per tag, then a stable sort by them: equal keys keep
        // the server's order, and descending is the exact negation.
        const size_t n = kept.size();
        std::vector<QString> texts;
        std::vector<double> numbers;
        switch (*sortCol) {
        // Sorts on the lower-cased names, so "alpha" comes before "Beta" although capitals have
        // the lower character codes.
        case SortCol::name:
            texts.reserve(n);
            for (int i : kept)
                texts.push_back(keys.names[i]);
            break;
        // A tag without a state counts as empty text and so comes first when ascending.
        case SortCol::state:
            texts.reserve(n);
            for (int i : kept)
                texts.push_back(tags[i].state.value_or(QString()));
            break;
        case SortCol::battery:
            // A missing battery value becomes -1, which puts it below a reading of 0 instead of
            // level with it.
            for (int i : kept)
                numbers.push_back(tags[i].batteryStatus ? double(*tags[i].batteryStatus) / 1000.0 : -1.0);
            break;
        case SortCol::readings:
            for (int i : kept)
                numbers.push_back(double(tags[i].readingCount));
            break;
        case SortCol::lastSeen:
            // A tag never seen counts as the epoch, so it comes before the recently seen ones when
            // ascending.
            for (int i : kept)
                numbers.push_back(tags[i].lastSeenAt ? double(tags[i].lastSeenAt->toMSecsSinceEpoch()) : 0.0);
            break;
        }
        std::vector<size_t> order(n);
        std::iota(order.begin(), order.end(), size_t(0));
        // The switch fills just one of the two key lists. With no tags kept both are empty and
        // this is false, but then nothing is compared either.
        const bool byText = !texts.empty();
        auto cmp = [&](size_t a, size_t b) -> int {
            if (byText) {
                const int c = QString::compare(texts[a], texts[b], Qt::CaseSensitive);
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            }
            return numbers[a] < numbers[b] ? -1 : (numbers[a] > numbers[b] ? 1 : 0);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return ascending ? cmp(a, b) < 0 : cmp(a, b) > 0; });
        std::vector<int> sorted;
        sorted.reserve(n);
        // `order` holds positions in `kept`, not in `tags`, hence the double lookup: kept {2, 5,
        // 7} with order {1, 0, 2} gives {5, 2, 7}.
        for (size_t o : order)
            sorted.push_back(kept[o]);
        kept.swap(sorted);
    }
    QList<Tag> out;
    out.reserve(qsizetype(kept.size()));
    for (int i : kept)
        out.append(tags[i]);
    return out;
}

// Each non-empty state once, compared with case, so "Active" and "active" would get a chip each.
// Sorting makes the result independent of the order of the tags, so a reload that brings the same
// states compares equal in redrawAround and leaves the chips alone.
QStringList TagsScreen::statesPresent(const QList<Tag> &tags)
{
    QSet<QString> seen;
    QStringList states;
    for (const Tag &t : tags)
        if (t.state && !t.state->isEmpty() && !seen.contains(*t.state)) {
            seen.insert(*t.state);
            states.append(*t.state);
        }
    std::sort(states.begin(), states.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return states;
}

QString TagsScreen::columnLabel(SortCol col)
{
    switch (col) {
    case SortCol::name:
        return QStringLiteral("Name");
    case SortCol::state:
        return QStringLiteral("State");
    case SortCol::battery:
        return QStringLiteral("Battery");
    case SortCol::readings:
        return QStringLiteral("Readings");
    case SortCol::lastSeen:
        return QStringLiteral("Last seen");
    }
    // Reached only by a value outside the enum, such as an unknown column key cast to SortCol.
    return {};
}

ui::RowSpec TagsScreen::tagRow(const Tag &tag)
{
    using ui::Cell;
    Cell name = Cell::textCell(tag.name, tag.epcid, 3);
    if (tag.alertActive) {
        name.icon = QStringLiteral("warning_amber");
        name.iconTint = QColor::fromRgba(brand::red);
    }
    Cell state = Cell::badge(tag.state.value_or(ui::kDash), ui::stateColor(tag.state), 2);
    // Starts as the dash for a tag without a battery value; the branch below replaces text, tint
    // and icon when there is one.
    Cell battery = Cell::textCell(ui::kDash, {}, 2);
    battery.font = appFont(13, 500);
    if (tag.batteryStatus) {
        const double volts = double(*tag.batteryStatus) / 1000.0;
        // Judged on the exact value, while the text is rounded to two decimals: 2799 reads "2.80
        // V" and still gets the low-battery icon, 2800 does not.
        const bool low = volts < 2.8;
        battery.text = QString::number(volts, 'f', 2) + QStringLiteral(" V");
        battery.tint = Role::text;
        battery.icon = low ? QStringLiteral("battery_alert") : QStringLiteral("battery_full");
        battery.iconTint = QColor::fromRgba(low ? brand::orange : brand::green);
        battery.iconSize = 16;
    } else {
        battery.tint = Role::textMuted;
    }
    Cell readings = Cell::textCell(QString::number(read::shownCount(tag.readingCount)), {}, 2);
    readings.font = appFont(13, 500);
    readings.tint = Role::text;
    Cell seen = Cell::textCell(tag.lastSeenAt ? ui::formatLocal(*tag.lastSeenAt, QStringLiteral("MMM d HH:mm")) : ui::kDash,
                               {}, 3);
    seen.font = appFont(13);
    seen.tint = tag.lastSeenAt ? ui::Tint(Role::text) : ui::Tint(Role::textMuted);
    return ui::RowSpec{.cells = {name, state, battery, readings, seen},
                       .actions = {ui::editAction(), ui::deleteAction()},
                       .chevron = true};
}

// ---- the screen ----

TagsScreen::TagsScreen(QWidget *parent)
    : ListScreen(
          {
              .noun = QStringLiteral("tag(s)"),
              .createLabel = QStringLiteral("New tag"),
              .emptyText = QStringLiteral("No tags"),
              .deleteTitle = QStringLiteral("Delete tag"),
              .subject = [](const Tag &t) { return t.name; },
              .deleteTail = QStringLiteral("? It will be moved to the trash."),
              .remove = [](ApiClient api, QString org, QString id) { return api.deleteTag(org, id); },
              .bulk = ui::BulkDelete::oneRequest,
              .removeAll = [](ApiClient api, QString org, QStringList ids) { return api.bulkDeleteTags(org, ids); },
              .form = [](QWidget *parent, std::optional<Tag> tag) -> QDialog * {
                  return new TagFormDialog(parent, std::move(tag));
              },
              .row = &TagsScreen::tagRow,
              .bulkDeleteTail = QStringLiteral("? They will be moved to the trash."),
          },
          parent)
{
    setObjectName(QStringLiteral("tagsScreen"));

    // The toolbar starts with the search.
    ui::TextField *search = ui::textField(QStringLiteral("Search tags by name or EPC\u2026"));
    search->setObjectName(QStringLiteral("tagSearch"));
    search->setLeadingIcon(QStringLiteral("search"));
    ui::nameField(search, QStringLiteral("Search tags"));
    _searchField = search;
    _searchField->setFixedWidth(360);
    // Typing goes through _setSearch, which also writes back into the field when called with other
    // text; its equality check ends that circle.
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString &text) { _setSearch(text); });
    setToolbarLead(_searchField);

    // State chips at the left, the window size at the right.
    _stateChipBox = new QWidget;
    _stateChipBox->setObjectName(QStringLiteral("stateChips"));
    QSizePolicy wrap(QSizePolicy::Expanding, QSizePolicy::Preferred);
    wrap.setHeightForWidth(true);
    _stateChipBox->setSizePolicy(wrap);
    _stateChipLayout = new ui::WrapLayout(8, 8, _stateChipBox);
    auto *show = new QWidget;
    show->setObjectName(QStringLiteral("showSelector"));
    auto *showRow = new QHBoxLayout(show);
    showRow->setContentsMargins(0, 0, 0, 0);
    showRow->setSpacing(6);
    showRow->addWidget(new ui::TextLabel(QStringLiteral("Show"), appFont(12, 600), Role::textSecondary));
    showRow->addSpacing(4);
    for (int value : kShowChoices) {
        const QString label = value == kAll ? QStringLiteral("All") : QString::number(value);
        ui::FilterChip *chip = ui::_filterChip(label, value == _displayCount, [this, value] { _setDisplayCount(value); });
        chip->setObjectName(QStringLiteral("showChip:") + label);
        showRow->addWidget(chip);
        // Kept with its value so that _setDisplayCount can move the selection without rebuilding
        // the chips.
        _showChips.emplace_back(value, chip);
    }
    addAboveList(new FilterBar(_stateChipBox, show));

    // The column keys are SortCol values as ints and come back through sortRequested, where they
    // are cast again. The first number of each column repeats the last argument of the matching
    // cell in tagRow (3, 2, 2, 2, 3), so change the two together.
    _header = setColumns({{QStringLiteral("Name / EPC"), 3, 0, int(SortCol::name)},
                          {QStringLiteral("State"), 2, 0, int(SortCol::state)},
                          {QStringLiteral("Battery"), 2, 0, int(SortCol::battery)},
                          {QStringLiteral("Readings"), 2, 0, int(SortCol::readings)},
                          {QStringLiteral("Last seen"), 3, 0, int(SortCol::lastSeen)}},
                         80);
    connect(_header, &ui::ListHeader::sortRequested, this, [this](int key) { _onSort(SortCol(key)); });

    // The footer: the truncation note, then the sort and the counts.
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("tagFooter"));
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(4, 0, 4, 0);
    footerColumn->setSpacing(8);
    _note = new QWidget;
    _note->setObjectName(QStringLiteral("truncationNote"));
    auto *noteRow = new QHBoxLayout(_note);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(8);
    auto *info = new ui::IconBox({.icon = QStringLiteral("info"), .size = 18,
                                  .background = ui::Tint(QColor(Qt::transparent)),
                                  .iconColor = ui::Tint::rgba(brand::orange), .iconSize = 18});
    noteRow->addWidget(info, 0, Qt::AlignTop);
    _noteText = new ui::TextLabel({}, appFont(12), Role::textSecondary);
    _noteText->setObjectName(QStringLiteral("truncationText"));
    _noteText->setWordWrap(true);
    noteRow->addWidget(_noteText, 1);
    footerColumn->addWidget(_note);
    auto *line = new QHBoxLayout;
    line->setSpacing(12);
    _sortLabel = new ui::TextLabel({}, appFont(12), Role::textMuted);
    _sortLabel->setObjectName(QStringLiteral("sortText"));
    _countsLabel = new ui::TextLabel({}, appFont(12), Role::textMuted);
    _countsLabel->setObjectName(QStringLiteral("countsText"));
    line->addWidget(_sortLabel);
    line->addStretch(1);
    line->addWidget(_countsLabel);
    footerColumn->addLayout(line);
    setFooter(footer);

    // Only "All" until a load has shown which states exist. This and the refresh come last because
    // redrawAround writes to the chips, the note and the footer labels, which must exist by then.
    _rebuildStateChips({});
    _refresh();
}

std::function<QCoro::Task<Paginated<Tag>>(ApiClient, QString)> TagsScreen::listOperation() const
{
    // Worked out now and captured by value, so a load under way keeps its own target when another
    // "Show" chip is clicked meanwhile.
    const int target = _displayCount == kAll ? kAllCap : _displayCount;
    return [target](ApiClient api, QString org) { return loadWindow(api, org, target); };
}

QList<Tag> TagsScreen::visibleRecords() const
{
    // The keys belong to the window they were derived from; before the first
    // answer (or should they ever disagree) they are derived here.
    if (_keys.names.size() != records().size())
        return filterAndSort(records(), _stateFilter, _search, _sortCol, _ascending);
    return filterAndSort(records(), _keys, _stateFilter, _search, _sortCol, _ascending);
}

void TagsScreen::recordsArrived()
{
    // Keys and states are derived once per answer, not per redraw. The chips themselves are left
    // to redrawAround, which compares _statesShown with what they show.
    _keys = searchKeys(records());
    _statesShown = statesPresent(records());
}

void TagsScreen::_open(const Tag &tag)
{
    // While selecting, a click on a row ticks or unticks it instead of leaving the screen.
    if (selectMode()) {
        toggleSelected(tag.id);
        return;
    }
    _push(ui::locationWithId(QStringLiteral("/tags/"), tag.id), Attached(tag));
}

void TagsScreen::_setDisplayCount(int n)
{
    if (n == _displayCount)
        return;
    // Set before _load, because listOperation reads it to size the request.
    _displayCount = n;
    for (auto &[value, chip] : _showChips)
        chip->setSelected(value == n);
    _load();
}

void TagsScreen::_onSort(SortCol col)
{
    // A first click on a column sorts ascending and further clicks on it flip the direction;
    // another column starts ascending again. No click leads back to the default order.
    if (_sortCol == col) {
        _ascending = !_ascending;
    } else {
        _sortCol = col;
        _ascending = true;
    }
    _header->setSort(int(col), _ascending);
    refreshRows();
}

void TagsScreen::_setStateFilter(std::optional<QString> state)
{
    // An empty optional stands for "All", so clicking the chip already in force costs no refresh.
    if (state == _stateFilter)
        return;
    _stateFilter = std::move(state);
    refreshRows();
}

void TagsScreen::_setSearch(const QString &text)
{
    if (text == _search)
        return;
    // Stored before the field is touched: setText fires textChanged, which calls this method
    // again, and that inner call must find the text already equal and return.
    _search = text;
    if (_searchField->text() != text)
        _searchField->setText(text);
    refreshRows();
}

void TagsScreen::_rebuildStateChips(const QStringList &states)
{
    // Remembers what the chips were built from, so redrawAround rebuilds them only when the set of
    // states changes.
    _chipStates = states;
    // Out of the window at once, deleted later: a chip's own click may
    // lead here.
    ui::clearLayout(_stateChipLayout);
    // The old pointers must go along with the widgets, or redrawAround would call setSelected on
    // chips already on their way out.
    _stateChips.clear();
    auto add = [this](std::optional<QString> state) {
        const QString label = state.value_or(QStringLiteral("All"));
        std::optional<ui::Tint> color;
        // "All" has no state and keeps the chip's default colour.
        if (state)
            color = ui::stateTint(state);
        ui::FilterChip *chip = ui::_filterChip(label, state == _stateFilter, [this, state] { _setStateFilter(state); },
                                               color);
        chip->setObjectName(QStringLiteral("stateChip:") + label);
        _stateChipLayout->addWidget(chip);
        _stateChips.emplace_back(state, chip);
    };
    add(std::nullopt);
    for (const QString &s : states)
        add(s);
}

QString TagsScreen::_sortText() const
{
    if (!_sortCol)
        return QStringLiteral("Default order");
    return QStringLiteral("Sorted by ") + columnLabel(*_sortCol) + QLatin1Char(' ')
           + (_ascending ? QStringLiteral("\u2191") : QStringLiteral("\u2193"));
}

void TagsScreen::redrawAround()
{
    // Rebuild first, then select: the loop below must run over the chips that stay.
    if (_statesShown != _chipStates)
        _rebuildStateChips(_statesShown);
    for (auto &[state, chip] : _stateChips)
        chip->setSelected(state == _stateFilter);

    const Paginated<Tag> &window = loaded().get();
    const qsizetype n = window.items.size();
    // Compares what was loaded with the server's total, before any filter: 100 loaded of 240 shows
    // the note, while a search that leaves 3 rows of a complete window does not.
    const bool truncated = n < window.total;
    _note->setVisible(truncated);
    if (truncated)
        _noteText->setText(QStringLiteral("Showing ") + QString::number(n) + QStringLiteral(" of ")
                           + QString::number(window.total)
                           + QStringLiteral(" tags. Sort and search apply to loaded tags only \u2014 choose "
                                            "\u201CAll\u201D to cover every tag (up to ")
                           + QString::number(kAllCap) + QStringLiteral(")."));
    _sortLabel->setText(_sortText());
    // The first number counts the rows left after search and state filter, the second is the
    // server's total, so "12 shown" beside "240 total" can also come from a window of 100.
    _countsLabel->setText(QString::number(model()->rowCount()) + QStringLiteral(" shown \u00B7 ")
                          + QString::number(window.total) + QStringLiteral(" total"));
}

} // namespace ruvo

#include "moc_tags_screen.cpp"
