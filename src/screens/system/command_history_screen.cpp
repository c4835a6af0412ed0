/*
 * Lists the recent commands of one chosen reader, each row opening to its result. The readers are
 * loaded first and fill a dropdown; choosing one runs _choose(), which starts the paged command
 * list. Commands stay raw Json, and the static helpers pick out title, time, status and result
 * with a fallback for absent values. The reader list and the command list load separately:
 * _refresh() shows the state of the first only.
 */
#include "screens/system/command_history_screen.h"
#include "screens/system/system_hub.h"

#include "theme/app_theme.h"
#include "widgets/form_dialog.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"
#include "widgets/text_view.h"
#include "widgets/tool_page.h"


namespace ruvo {

namespace {


// A command without an id gives an empty string, not an error.
QString commandId(const Json &command) { return read::firstText(command, "id").value_or(QString()); }

} // namespace

// The keys are tried in this order, so a command with both "command" and "command_id" is titled by
// "command". The fixed word keeps a row from having no title.
QString CommandHistoryScreen::titleOf(const Json &command)
{
    return read::firstText(command, "command_type", "command", "command_id").value_or(QStringLiteral("command"));
}

// Returns a reference, not a copy: the command has to stay alive while the result is used.
const Json &CommandHistoryScreen::timeOf(const Json &command) { return read::firstPresent(command, "created_at", "timestamp"); }

// Only null counts as no result; false or 0 is a value and is printed.
QString CommandHistoryScreen::resultText(const Json &command)
{
    const Json &result = read::firstPresent(command, "result");
    return result.is_null() ? QStringLiteral("No result") : ui::_pretty(result);
}

// A reader named "Gate" of model "M1" reads "Gate (M1)"; one without a name is shown by its id
// alone.
QString CommandHistoryScreen::readerLabel(const Reader &reader)
{
    if (reader.name.isEmpty())
        return reader.id;
    return reader.name + QStringLiteral(" (") + reader.deviceModel + QStringLiteral(")");
}

ui::RowSpec CommandHistoryScreen::_commandRow(const Json &command)
{
    ui::Cell what = ui::Cell::textCell(titleOf(command), ui::_fmtTs(timeOf(command)));
    what.font = appFont(14, 600);
    what.tint = Role::text;
    what.secondaryFont = appFont(12);
    // The status right after the title, on its line.
    const ui::StatusLook status = ui::commandStatusLook(read::firstPresent(command, "status"));
    what.trailing = status.label;
    what.trailingBadge = status.tint.color();
    return ui::RowSpec{.cells = {what},
                       .actions = {},
                       .chevron = true,
                       .lead = QStringLiteral("terminal")};
}

CommandHistoryScreen::CommandHistoryScreen(QWidget *parent)
    : ui::Screen(parent), _readers(this, [this] { _refresh(); }, ui::LoadRule::availability)
{
    setObjectName(QStringLiteral("commandHistoryScreen"));
    auto *page = new ui::ToolPage(this, QStringLiteral("Debug"), systemHub(), ui::ToolPage::Layout::fill);
    page->header()->setSubtitle(QStringLiteral("Inspect the recent MQTT command history for a reader."));
    // Creates _dropdown and _pickerBody, which _refresh() and _fillDropdown() use without a check,
    // so it has to come before any load.
    page->addAbove(_readerPicker());

    // The rows straight on the page, each opening to show its result.
    _commands = new ui::ListSection<Json>(this, {.row = &CommandHistoryScreen::_commandRow,
                                                 .id = commandId,
                                                 .emptyText = QStringLiteral("No commands"),
                                                 .rule = ui::LoadRule::availability,
                                                 .pageSize = kPageSize,
                                                 .look = {.card = false},
                                                 .name = QStringLiteral("Commands")});
    _commands->setNames(QStringLiteral("commandList"), QStringLiteral("commandsArea"));
    ui::RecordList *list = _commands->list();
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The text is fetched from the model when a row's box is built, so a result is formatted only
    // for rows that are opened.
    list->setExpandable([this](int row) {
        auto *box = new ui::TextView;
        box->setObjectName(QStringLiteral("commandResult"));
        box->setText(resultText(_commands->model()->record(row)));
        return box;
    });
    // Nothing is requested until _choose() runs; until then the area shows this hint.
    _commands->idle(QStringLiteral("Select a reader to view its commands"));
    page->addSection(_commands);

    loadWhenShown([this] { _loadReaders(); });
    _refresh();
}

QWidget *CommandHistoryScreen::_readerPicker()
{
    _dropdown = new ui::Dropdown;
    _dropdown->setObjectName(QStringLiteral("readerDropdown"));
    _dropdown->setPlaceholderText(QStringLiteral("Select a reader"));
    ui::nameField(_dropdown, QStringLiteral("Reader"));
    // activated() comes only from the user's choice, not from setting the index in code, so
    // refilling the dropdown does not restart the command list. Choosing the same reader again
    // does emit it and reloads the list.
    connect(_dropdown, &QComboBox::activated, this,
            [this](int index) { _choose(_dropdown->itemData(index).toString()); });
    _pickerBody = new ui::ContentStack(_dropdown);
    _pickerBody->setObjectName(QStringLiteral("readerPicker"));
    _pickerBody->setStateHeights({.loading = 56, .error = 120, .empty = 80});
    return _pickerBody;
}

void CommandHistoryScreen::_loadReaders()
{
    // The list follows the organisation selected now; it is not reloaded
    // when another one is selected later.
    auto fill = [this](Paginated<Reader> &page) { _fillDropdown(page.items); };
    // With an organisation selected, up to kReaderLimit of its readers are asked for; without one,
    // the call for all readers is used. The id is copied into the request, which may outlast this
    // function.
    if (const std::optional<QString> org = currentOrgId())
        _readers.start([org = *org](ApiClient api) { return api.readers(org, kReaderLimit); }, fill);
    else
        _readers.start([](ApiClient api) { return api.allReaders(); }, fill);
}

void CommandHistoryScreen::_fillDropdown(const QList<Reader> &readers)
{
    std::vector<ui::Dropdown::Choice> choices;
    choices.reserve(size_t(readers.size()));
    for (const Reader &reader : readers)
        choices.push_back({reader.id, readerLabel(reader)});
    // The reader chosen before a reload stays chosen.
    const QString selected = _selectedReaderId.value_or(QString());
    _dropdown->setChoices(choices, selected);
    // Covers both no choice yet and a chosen reader missing from the new list. In the second case
    // _selectedReaderId is kept, so a later reload that contains the reader selects it again.
    if (!_selectedReaderId || _dropdown->findData(selected) < 0) {
        const QSignalBlocker block(_dropdown);
        _dropdown->setCurrentIndex(-1); // the hint shows
    }
}

void CommandHistoryScreen::_choose(const QString &readerId)
{
    // Remembered for _fillDropdown(), which restores the choice after a reload.
    _selectedReaderId = readerId;
    // Another reader's list: from the top; a page still on its way for the
    // reader before is dropped.
    _commands->startPages([reader = readerId](ApiClient api, QString org, int skip) {
        return api.readerCommands(org, reader, skip);
    }, ui::Place::reset);
}

// Runs whenever the reader load changes. The function handed over for another try is
// _loadReaders(), which reads the selected organisation afresh instead of repeating the old
// request.
void CommandHistoryScreen::_refresh()
{
    _pickerBody->set(
        _readers.view(_readers.get().items.isEmpty(), QStringLiteral("No readers"), [this] { _loadReaders(); }));
}

} // namespace ruvo

#include "moc_command_history_screen.cpp"
