/*
 * Shows one reader with its facts, a panel of remote actions and a card for the last answer. The
 * constructor builds the widgets once; _refresh() then fills them from the record and can run
 * again after each load. Actions go through _run(), which allows one at a time and turns the
 * answer into text in _output or into a short message. _running and _runningAction drive the
 * buttons, and _output alone decides whether the result card is visible.
 */
#include "screens/readers/reader_detail_screen.h"

#include "screens/readers/reader_form_dialog.h"
#include "theme/app_theme.h"
#include "widgets/card_page.h"
#include "widgets/error_texts.h"
#include "widgets/facts_grid.h"
#include "widgets/list_controls.h"
#include "widgets/looks.h"
#include "widgets/page_title_row.h"
#include "widgets/server_text.h"
#include "widgets/text_view.h"
#include "widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Limits the lines listed, not the count reported.
constexpr int kInventoryShown = 50;

QString orDash(const QString &text) { return text.isEmpty() ? ui::kDash : text; }

} // namespace

// ---- rendering answers ----

QString ReaderDetailScreen::_renderInventory(const Json &answer)
{
    // Finds the tag list in the shapes an answer may have: a bare array, or an object holding it
    // under "data", "tags" or "result". The first member that is not null wins, even if it is no
    // array; then the whole answer is printed instead.
    const Json *taken = &answer;
    if (answer.is_object()) {
        taken = &member(answer, "data");
        if (taken->is_null())
            taken = &member(answer, "tags");
        if (taken->is_null())
            taken = &member(answer, "result");
    }
    if (!taken->is_array())
        return ui::_pretty(answer);
    QStringList epcs;
    for (const Json &element : *taken) {
        if (epcs.size() == kInventoryShown)
            break;
        // An element that is no object, or has none of the three keys, is shown whole.
        const Json *shown = &element;
        if (element.is_object()) {
            for (const char *key : {"epc", "epcid", "EPC"}) {
                const Json &m = member(element, key);
                // A null member does not end the search: with "epc" null and "EPC" set, the latter
                // is shown.
                if (!m.is_null()) {
                    shown = &m;
                    break;
                }
            }
        }
        epcs << read::plainText(*shown);
    }
    // The count comes from the full array: 120 tags give "120 tag(s) found" followed by 50 lines,
    // and an empty array gives "0 tag(s) found" with nothing below.
    return QString::number(taken->size()) + QStringLiteral(" tag(s) found\n\n") + epcs.join(QLatin1Char('\n'));
}

// ---- the page ----

ReaderDetailScreen::ReaderDetailScreen(QString id, std::optional<Reader> reader, QWidget *parent)
    : DetailScreen(std::move(id), std::move(reader),
                   {.load = [](ApiClient api, QString org, QString id) { return api.getReader(org, id); },
                    .refetchAttached = false},
                   parent)
{
    // The helper methods called here store the label, button and card pointers that _refresh()
    // uses, so all cards must be built before it runs at the end.
    setObjectName(QStringLiteral("readerDetailScreen"));
    auto *content = new QWidget;
    auto *page = new ui::CardPage(content, QWIDGETSIZE_MAX);
    page->column()->setSpacing(24);
    page->addCard(_headerRow());
    _facts = new ui::FactsGrid;
    page->addCard(_facts);
    page->addCard(_controlPanel());
    page->addCard(_outputCard());
    page->addStretch();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _body = new ui::ContentStack(content);
    _body->setObjectName(QStringLiteral("readerDetailBody"));
    column->addWidget(_body);
    _refresh();
}

// The title, subtitle and badge start empty; their pointers are kept so that _refresh() can fill
// them once a reader is there.
QWidget *ReaderDetailScreen::_headerRow()
{
    auto *header = new ui::PageTitleRow({}, ui::PageTitleRow::Look::detail);
    header->setObjectName(QStringLiteral("readerHeader"));
    header->setBackAction([this] { _go(QStringLiteral("/readers")); });
    header->setLeading(new ui::IconBox({.icon = QStringLiteral("sensors"), .size = 44, .gradient = true,
                                        .iconColor = ui::Tint(QColor(Qt::white))}));
    // Both labels belong to the title row; this class just borrows them.
    _name = header->title();
    _name->setObjectName(QStringLiteral("readerName"));
    _model = header->subtitle();
    _model->setObjectName(QStringLiteral("readerModel"));
    _badge = new ui::StatusBadge({}, Role::textMuted);
    _badge->setObjectName(QStringLiteral("onlineBadge"));
    header->addAction(_badge);
    auto *edit = ui::_cardIconAction(QStringLiteral("edit"), QStringLiteral("Edit reader"), [this] { _edit(); });
    edit->setObjectName(QStringLiteral("editButton"));
    header->addAction(edit);
    return header;
}

// The key names the widget and also registers the button in _buttons. _run() must be given the
// same key, or the button would be disabled during its action without showing as busy.
ui::Button *ReaderDetailScreen::_actionButton(const QString &key, const QString &label, const QString &icon,
                                              QRgb color, std::function<void()> action)
{
    // fromRgba() keeps the alpha of the given value, which fromRgb() would drop.
    auto *button = new ui::Button(label, ui::Button::Kind::outlined, QColor::fromRgba(color));
    button->setObjectName(key + QStringLiteral("Button"));
    button->setIconName(icon);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    _buttons.emplace_back(key, button);
    return button;
}

// Builds the details switch and the four action buttons. Three of them pass a renderer to _run()
// and so fill the result card; the reboot asks for confirmation first and reports through a
// message.
QWidget *ReaderDetailScreen::_controlPanel()
{
    auto *card = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
    card->setObjectName(QStringLiteral("controlPanel"));
    QVBoxLayout *column = card->contentLayout();
    column->setSpacing(0);
    column->addWidget(ui::sectionTitle(QStringLiteral("Control panel")));
    column->addSpacing(16);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(12);
    _detailsSwitch = new ui::Switch;
    _detailsSwitch->setObjectName(QStringLiteral("detailsSwitch"));
    // Set before the signal is connected, so the initial state does not come back as a user's
    // change.
    _detailsSwitch->setChecked(_details);
    const QString words = QStringLiteral("Inventory details (read each tag\u2019s temperature, state, battery)");
    _detailsSwitch->setAccessibleName(words);
    switchRow->addWidget(_detailsSwitch, 0, Qt::AlignVCenter);
    auto *text = new ui::TextLabel(words, appFont(14), Role::text);
    text->setWordWrap(true);
    switchRow->addWidget(text, 1);
    column->addLayout(switchRow);
    // _details mirrors the switch, and the inventory action reads it from there.
    connect(_detailsSwitch, &QAbstractButton::toggled, this, [this](bool on) { _details = on; });
    column->addSpacing(16);

    auto *buttons = new QWidget;
    auto *wrap = new ui::WrapLayout(12, 12, buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(_actionButton(QStringLiteral("inventory"), QStringLiteral("Inventory"), QStringLiteral("radar"),
                                  brand::accent, [this] {
                                      // The switch as it stands when the button is pressed.
                                      const bool details = _details;
                                      // The copy is captured instead of this, so the request keeps
                                      // the choice made at the click.
                                      _run(QStringLiteral("inventory"),
                                           [details](ApiClient api, QString org, QString id) {
                                               return api.readerInventory(org, id, details);
                                           },
                                           &ReaderDetailScreen::_renderInventory);
                                  }));
    wrap->addWidget(_actionButton(QStringLiteral("status"), QStringLiteral("Status"),
                                  QStringLiteral("monitor_heart"), brand::blue, [this] {
                                      _run(QStringLiteral("status"),
                                           [](ApiClient api, QString org, QString id) {
                                               return api.readerStatus(org, id);
                                           },
                                           &ui::_pretty);
                                  }));
    wrap->addWidget(_actionButton(QStringLiteral("config"), QStringLiteral("View config"), QStringLiteral("tune"),
                                  brand::purple, [this] {
                                      _run(QStringLiteral("config"),
                                           [](ApiClient api, QString org, QString id) {
                                               return api.readerConfig(org, id);
                                           },
                                           &ui::_pretty);
                                  }));
    // Goes through _confirmReboot(), which needs the reader's name for the question before it can
    // call _run().
    wrap->addWidget(_actionButton(QStringLiteral("reboot"), QStringLiteral("Reboot"), QStringLiteral("restart_alt"),
                                  brand::orange, [this] { _confirmReboot(); }));
    column->addWidget(buttons);
    return card;
}

// Built hidden; _refreshOutput() shows it once there is an answer.
QWidget *ReaderDetailScreen::_outputCard()
{
    auto *card = new ui::VisionCard(nullptr, QMargins(22, 22, 22, 22));
    card->setObjectName(QStringLiteral("resultCard"));
    QVBoxLayout *column = card->contentLayout();
    column->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(ui::sectionTitle(QStringLiteral("Result")), 1, Qt::AlignVCenter);
    // Clearing _output is what dismisses the card, since visibility is derived from it; merely
    // hiding the widget would be undone by the next _refresh().
    auto *dismiss = ui::_cardIconAction(QStringLiteral("close"), QStringLiteral("Dismiss"), [this] {
        _output.reset();
        _refreshOutput();
    });
    dismiss->setObjectName(QStringLiteral("dismissButton"));
    // Built before the copy button that belongs to it.
    _resultText = new ui::TextView;
    _resultText->setObjectName(QStringLiteral("resultText"));
    titleRow->addWidget(_resultText->copyButton(), 0, Qt::AlignVCenter);
    titleRow->addWidget(dismiss);
    column->addLayout(titleRow);
    column->addSpacing(12);
    column->addWidget(_resultText);
    _result = card;
    card->hide();
    return card;
}

// Brings the page in line with the record. The body is updated first, as it also has to show the
// states without a reader; the retry callback loads again.
void ReaderDetailScreen::_refresh()
{
    _body->set(record().view(false, {}, [this] { _load(); }));
    // Without a value there is nothing to fill in, and reading the record below would be invalid.
    if (!record().hasValue())
        return;
    const Reader &r = *record().value();
    _name->setText(r.name);
    _model->setText(r.deviceModel);
    const ui::StatusLook online = ui::onlineLook(r);
    _badge->setLabel(online.label);
    _badge->setColor(online.tint);
    // An absent and an empty MAC address both show a dash. Coordinates have five decimals, so 12.5
    // reads "12.50000".
    _facts->setFacts({
        {QStringLiteral("MAC address"), r.macAddress ? orDash(*r.macAddress) : ui::kDash},
        {QStringLiteral("Role"), orDash(r.role)},
        {QStringLiteral("Desired state"), orDash(r.desiredState)},
        {QStringLiteral("Observed state"), orDash(r.observedState)},
        {QStringLiteral("Latitude"), QString::number(r.lat, 'f', 5)},
        {QStringLiteral("Longitude"), QString::number(r.lon, 'f', 5)},
        {QStringLiteral("MQTT last seen"), r.mqttLastSeen ? ui::formatLocal(*r.mqttLastSeen, QStringLiteral("MMM d, yyyy HH:mm"))
                                                          : QStringLiteral("Never")},
    });
    // Repeated here so that a reload during an action keeps the buttons locked and the answer in
    // place.
    _refreshActions();
    _refreshOutput();
}

// While one action runs, all buttons and the switch are disabled, and just the button whose key
// matches is busy. During "status", for example, "inventory" is disabled but not busy.
void ReaderDetailScreen::_refreshActions()
{
    for (const auto &[key, button] : _buttons) {
        button->setBusy(_running && _runningAction == key);
        button->setEnabled(!_running);
    }
    _detailsSwitch->setEnabled(!_running);
}

void ReaderDetailScreen::_refreshOutput()
{
    // Only a new answer is laid out again (a reload of the reader keeps it).
    const QString shown = _output.value_or(QString());
    // Skipping equal text spares the view a new layout.
    if (shown != _resultText->text())
        _resultText->setText(shown);
    // Tests for an answer, not for text: an answer rendered as an empty string still shows the
    // card.
    _result->setVisible(_output.has_value());
}

// Common path of the four actions. A renderer means the answer goes to the result card; without
// one the card is left alone and successMessage, if any, is shown. The optional confirmation is
// passed on to act().
void ReaderDetailScreen::_run(const QString &key, Call call, std::function<QString(const Json &)> render,
                              const QString &successMessage, std::optional<ui::Confirmation> confirm)
{
    // Needs an organisation and a loaded reader, and refuses a second action while one is in
    // flight.
    if (!currentOrgId() || !record().hasValue() || _running)
        return;
    // Copied now, so the request still names this reader if the record is reloaded in the
    // meantime.
    const QString id = record().value()->id;
    if (render) {
        // The card goes away while the action runs.
        _output.reset();
        // Clearing first means an old answer is not mistaken for the new one; just the answer
        // handler below brings the card back.
        _refreshOutput();
    }
    // The running key follows the busy flag, which is set only once the
    // request goes out: a reboot whose confirmation was cancelled never
    // started and leaves nothing behind.
    act([call, id](ApiClient api, QString org) { return call(api, org, id); },
        {.confirm = std::move(confirm), .busy = &_running, .changed = [this, key] {
             // Called for both ends of the action: the key is set when the flag has gone up and
             // cleared when it has gone down, and the buttons are redrawn after either.
             if (_running)
                 _runningAction = key;
             else
                 _runningAction.reset();
             _refreshActions();
         }},
        [this, render, successMessage](Json answer) {
            // The same test as before the request, so a card that was cleared is also the one
            // filled.
            if (render) {
                _output = render(answer);
                _refreshOutput();
            } else if (!successMessage.isEmpty()) {
                _snack(successMessage);
            }
        });
}

// Passes an empty renderer to _run(), which selects the message instead of the card.
void ReaderDetailScreen::_confirmReboot()
{
    // These checks are repeated from _run() because the name is read from the record before that
    // call.
    if (!record().hasValue() || _running)
        return;
    // The name travels separately as the subject, while the message keeps its "%1" placeholder.
    const QString name = record().value()->name;
    // The "Result" card stays as it is.
    _run(QStringLiteral("reboot"),
         [](ApiClient api, QString org, QString id) { return api.readerRestart(org, id); }, {},
         QStringLiteral("Reboot command sent."),
         ui::Confirmation{.title = QStringLiteral("Reboot reader"),
                          .message = QStringLiteral("Send a reboot command to \"%1\"? It will disconnect briefly."),
                          .action = QStringLiteral("Reboot"),
                          .subject = name});
}

// The dialog starts from the record as loaded, and its callback loads the reader again, so the
// page shows the server's state instead of the form's values.
void ReaderDetailScreen::_edit()
{
    if (!record().hasValue())
        return;
    openDialog(new ReaderFormDialog(this, *record().value()), [this] { _load(); });
}

} // namespace ruvo
