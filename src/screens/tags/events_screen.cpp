/*
 * Shows one page of the organisation's event log with a search field above and a pager below. Two
 * members say what to ask for: the zero-based _page and the typed _search. _load() turns them into
 * a request; its answer fills the row model, while _refresh() derives the count, the body's state
 * and the pager from the loader's last page. The handlers set _page before they call _load(),
 * since the offset is worked out there.
 */
#include "screens/tags/events_screen.h"

#include "theme/app_theme.h"
#include "widgets/form_controls.h"
#include "widgets/list_controls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ruvo {

namespace {

ui::RowSpec eventRow(const TagEvent &e)
{
    // The left cell carries the event and its subtitle with an icon; the time gets a fixed 130 at
    // the right, so the times line up from row to row.
    ui::Cell what = ui::Cell::textCell(e.event, EventsScreen::_subtitle(e), 1);
    what.icon = QStringLiteral("bolt");
    what.tile = 34;
    what.iconSize = 17;
    ui::Cell when = ui::Cell::textCell(ui::formatLocal(e.timestamp, QStringLiteral("MMM d HH:mm:ss")));
    when.fixed = 130;
    when.align = Qt::AlignRight;
    when.font = appFont(12);
    when.tint = Role::textSecondary;
    return ui::RowSpec{.cells = {what, when}, .actions = {}};
}

} // namespace

QString EventsScreen::_subtitle(const TagEvent &event)
{
    if (event.data) {
        for (const char *key : {"tag_name", "name", "epcid"}) {
            const Json &value = member(*event.data, key);
            if (!value.is_null())
                return read::textForm(value);
        }
    }
    // An id shorter than eight characters is used whole; "a1b2c3d4e5" gives "Tag a1b2c3d4".
    return QStringLiteral("Tag ") + event.tagId.left(8);
}

int EventsScreen::pageCount(qint64 total)
{
    // Adding 49 before the division rounds up: 100 events give 149 / 50 = 2 pages, 101 give 150 /
    // 50 = 3.
    const qint64 pages = (read::shownCount(total) + kPageSize - 1) / kPageSize;
    // Clamped while still 64 bits wide, so a huge total cannot overflow the int. No events still
    // make one page, which keeps "Page 1 of 1" valid.
    return int(std::clamp<qint64>(pages, 1, kMaxPages));
}

EventsScreen::EventsScreen(QWidget *parent) : ui::Screen(parent), _events(this, [this] { _refresh(); })
{
    setObjectName(QStringLiteral("eventsScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(16);
    ui::TextField *search = ui::textField(QStringLiteral("Search events by tag name or EPC\u2026"));
    search->setObjectName(QStringLiteral("eventSearch"));
    search->setLeadingIcon(QStringLiteral("search"));
    ui::nameField(search, QStringLiteral("Search events"));
    _searchField = search;
    _searchField->setClearButtonEnabled(false);
    toolbar->addWidget(_searchField, 1);
    _count = new ui::TextLabel({}, appFont(13), Role::textSecondary);
    _count->setObjectName(QStringLiteral("eventCount"));
    toolbar->addWidget(_count, 0, Qt::AlignVCenter);
    column->addLayout(toolbar);
    column->addSpacing(16);

    _model = new ui::RecordListModel<TagEvent>(eventRow, [](const TagEvent &e) {
        // One tag can have many events, so the text joins the tag id with the time in milliseconds
        // and the event itself.
        return e.tagId + QLatin1Char('|') + e.timestamp.toString(Qt::ISODateWithMs) + QLatin1Char('|') + e.event;
    });
    _list = new ui::RecordList(_model);
    _list->setObjectName(QStringLiteral("eventList"));
    _list->setAccessibleName(QStringLiteral("Events"));
    _list->setRowsActivatable(false);
    auto *card = new ui::VisionCard(nullptr, QMargins(0, 0, 0, 0));
    card->setObjectName(QStringLiteral("eventCard"));
    card->contentLayout()->addWidget(_list);
    // The card is as tall as its rows when they fit, else it fills the area
    // and the rows scroll.
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 4);
    holderColumn->addWidget(card);
    holderColumn->addStretch(1);
    _body = new ui::ContentStack(holder);
    _body->setObjectName(QStringLiteral("eventBody"));
    column->addWidget(_body, 1);
    column->addSpacing(12);

    auto *pager = new QHBoxLayout;
    pager->setSpacing(4);
    pager->addStretch(1);
    _pageText = new ui::TextLabel({}, appFont(13), Role::textSecondary);
    _pageText->setObjectName(QStringLiteral("pageText"));
    pager->addWidget(_pageText, 0, Qt::AlignVCenter);
    pager->addSpacing(8);
    // Both handlers read _page when clicked, so they step from the page current at that moment.
    _prev = ui::_cardIconAction(QStringLiteral("chevron_left"), QStringLiteral("Previous page"),
                                [this] { _goToPage(_page - 1); });
    _prev->setObjectName(QStringLiteral("prevPage"));
    _next = ui::_cardIconAction(QStringLiteral("chevron_right"), QStringLiteral("Next page"),
                                [this] { _goToPage(_page + 1); });
    _next->setObjectName(QStringLiteral("nextPage"));
    pager->addWidget(_prev);
    pager->addWidget(_next);
    column->addLayout(pager);

    // Typing only keeps the text; Enter searches from the first page.
    connect(_searchField, &QLineEdit::textEdited, this, [this](const QString &text) { _search = text; });
    connect(_searchField, &QLineEdit::returnPressed, this, [this] {
        _page = 0;
        _load();
    });
    // First show and every change of organisation: back to the first page,
    // keeping the search text.
    followOrganisation([this] {
        // The old page number belongs to the other organisation's log, which may have had more
        // pages.
        _page = 0;
        _load();
    });
    _refresh();
}

void EventsScreen::_goToPage(int page)
{
    // The bounds come from the last total received. With 101 events pages 0 to 2 pass, while -1
    // and 3 are ignored.
    if (page < 0 || page >= pageCount(_events.get().total))
        return;
    _page = page;
    // Refreshing before the load shows the new page number and button states at once rather than
    // with the answer.
    _refresh();
    _load();
}

void EventsScreen::_load()
{
    // Search text and offset are copied now, so typing or paging while the request runs does not
    // alter it. Page 2 skips 100 events.
    const QString search = _search;
    const int skip = _page * kPageSize;
    _events.start([search, skip](ApiClient api, QString org) { return api.events(org, search, skip); },
                  [this](Paginated<TagEvent> &page) {
                      _model->setRecords(page.items);
                      // The new page is to be read from its first row, wherever the old one was
                      // scrolled to.
                      _list->scrollToTop();
                  });
}

void EventsScreen::_refresh()
{
    const Paginated<TagEvent> &page = _events.get();
    _count->setText(QString::number(read::shownCount(page.total)) + QStringLiteral(" events"));
    _body->set(_events.view(page.items.isEmpty(), QStringLiteral("No events"), [this] { _load(); }));
    const int pages = pageCount(page.total);
    _pageText->setText(QStringLiteral("Page %1 of %2").arg(_page + 1).arg(pages));
    _prev->setEnabled(_page >= 1);
    // _page counts from zero: on page 2 of three pages, 2 + 1 is not below 3 and the button is
    // off.
    _next->setEnabled(_page + 1 < pages);
}

} // namespace ruvo

#include "moc_events_screen.cpp"
