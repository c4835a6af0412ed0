#pragma once
// The event log ("/events"): the events of every tag of the selected
// organisation, 50 a page in the server's order, with a search the server
// applies. Only Enter reloads the search, yet every later load (the pager,
// "Retry", an organisation switch) sends the text as it stands.

#include "widgets/record_list.h"
#include "widgets/screen_kit.h"

class QLineEdit;

namespace ruvo {

namespace ui {
class IconAction;
}

class EventsScreen : public ui::Screen {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kMaxPages = 9999;

    explicit EventsScreen(QWidget *parent = nullptr);

    // The second line of an event's row: the first of "tag_name", "name"
    // and "epcid" in its data that is present and not null (an empty text
    // counts), else "Tag " and the first 8 characters of the tag id.
    static QString _subtitle(const TagEvent &event);
    // ceil(total / 50), held between 1 and 9999; a nonsense total
    // (read::shownCount) gives one page.
    static int pageCount(qint64 total);

    int page() const { return _page; }
    const ui::Loader<Paginated<TagEvent>> &events() const { return _events; }

    // Loads the page `_page` for the search text as it stands.
    void _load();

private:
    void _refresh();
    void _goToPage(int page);

    int _page = 0;
    QString _search;
    QLineEdit *_searchField;
    ui::TextLabel *_count;
    ui::ContentStack *_body;
    ui::RecordList *_list;
    ui::RecordListModel<TagEvent> *_model;
    ui::TextLabel *_pageText;
    ui::IconAction *_prev;
    ui::IconAction *_next;
    ui::Loader<Paginated<TagEvent>> _events;
};

} // namespace ruvo
