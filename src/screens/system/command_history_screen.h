#pragma once
// The reader command history ("/admin/debug"): the MQTT commands the
// server sent to one reader, newest first as the server gives them, 50 at
// a time with "Load more". The reader comes from a drop-down of the
// selected organisation's first 200 readers (all organisations' with none
// selected), fetched once when the screen is shown. Each command row opens
// to show its result.
//
// The history is kept per organisation on the server, so with no
// organisation selected choosing a reader sends nothing and the command
// area says "No organisation selected." with "Retry". A page that arrives
// after another reader was chosen belongs to the earlier list and is
// dropped; "Load more" continues with the reader and organisation of the
// page it extends (ui::PagedLoader).

#include "widgets/list_section.h"

#include <optional>

namespace ruvo {

namespace ui {
class Dropdown;
} // namespace ui

class CommandHistoryScreen : public ui::Screen {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kReaderLimit = 200;

    explicit CommandHistoryScreen(QWidget *parent = nullptr);

    // What a command record shows, by its keys in order of preference.
    static QString titleOf(const Json &command);
    static const Json &timeOf(const Json &command);
    // The result box's text: "No result" for a missing or null result.
    static QString resultText(const Json &command);
    // The drop-down's text for a reader.
    static QString readerLabel(const Reader &reader);
    static ui::RowSpec _commandRow(const Json &command);

    void _loadReaders();
    void _loadMore() { _commands->pages().loadMore(); }
    void _choose(const QString &readerId);

    const std::optional<QString> &selectedReaderId() const { return _selectedReaderId; }
    const ui::PagedLoader<Json> &commands() const { return _commands->pages(); }

private:
    void _refresh();
    void _fillDropdown(const QList<Reader> &readers);
    QWidget *_readerPicker();

    ui::Loader<Paginated<Reader>> _readers;
    std::optional<QString> _selectedReaderId;
    ui::ContentStack *_pickerBody = nullptr;
    ui::Dropdown *_dropdown = nullptr;
    ui::ListSection<Json> *_commands = nullptr;
};

} // namespace ruvo
