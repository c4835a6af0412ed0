#pragma once
// The reader list ("/readers"): the RFID readers of the selected
// organisation as a grid of cards (the default) or as a table, both over one
// model and one selection; a reader opens its detail screen, the reader
// dialog creates and edits, and readers are deleted one at a time or as a
// selection, one request after another. A list screen of the kit in its
// card-grid presentation, with ticks at hand (the table's check boxes).

#include "widgets/list_screen.h"

namespace ruvo {

class ReadersScreen : public ui::ListScreen<Reader, Paginated<Reader>> {
    Q_OBJECT
public:
    static constexpr int kLimit = 200;

    explicit ReadersScreen(QWidget *parent = nullptr);

    const QList<Reader> &readers() const { return records(); }
    bool deleting() const { return bulkBusy(); }

    // "Mar 7 14:05": the month, day and 24-hour time of a last contact.
    static QString seenText(const QDateTime &moment);
    // A reader as a row of the table and as a card of the grid.
    static ui::RowSpec _row(const Reader &reader);
    static ui::CardSpec _card(const Reader &reader);

protected:
    // A tap that does not tick: the reader's detail screen, the reader attached.
    void _open(const Reader &reader) override;
};

} // namespace ruvo
