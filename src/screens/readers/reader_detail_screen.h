#pragma once
// The page of one reader ("/readers/:id"): its identity and whether it is
// online, the facts grid, and the control panel that sends commands to the
// reader through the server (inventory, status, configuration, reboot),
// with the answer of the first three shown in a "Result" card (the kit's
// text view: a reply of megabytes is cut with a note, "Copy" takes it
// whole). A reader attached by the list is shown as it came, without a
// fetch, until a saved edit reloads it.

#include "widgets/detail_screen.h"

#include <functional>
#include <optional>

namespace ruvo {

namespace ui {
class Button;
class FactsGrid;
class IconAction;
class StatusBadge;
class Switch;
class TextLabel;
class TextView;
} // namespace ui

class ReaderDetailScreen : public ui::DetailScreen<Reader> {
public:
    ReaderDetailScreen(QString id, std::optional<Reader> reader, QWidget *parent = nullptr);

    // The summary of an inventory answer: the count, " tag(s) found", an
    // empty line and the first 50 EPCs (read::plainText); any other shape
    // as ui::_pretty.
    static QString _renderInventory(const Json &answer);

    const std::optional<QString> &output() const { return _output; }
    bool running() const { return _running; }
    const std::optional<QString> &runningAction() const { return _runningAction; }
    bool details() const { return _details; }

    void _edit();
    void _confirmReboot();

protected:
    void _refresh() override;
    void actionStateChanged() override { _refreshActions(); }

private:
    using Call = std::function<QCoro::Task<Json>(ApiClient, QString org, QString readerId)>;
    void _run(const QString &key, Call call, std::function<QString(const Json &)> render,
              const QString &successMessage = {}, std::optional<ui::Confirmation> confirm = std::nullopt);
    QWidget *_headerRow();
    QWidget *_controlPanel();
    QWidget *_outputCard();
    ui::Button *_actionButton(const QString &key, const QString &label, const QString &icon, QRgb color,
                              std::function<void()> action);
    void _refreshActions();
    void _refreshOutput();

    bool _details = true;
    bool _running = false;
    std::optional<QString> _runningAction;
    std::optional<QString> _output;

    ui::ContentStack *_body;
    ui::TextLabel *_name;
    ui::TextLabel *_model;
    ui::StatusBadge *_badge;
    ui::FactsGrid *_facts;
    ui::Switch *_detailsSwitch;
    std::vector<std::pair<QString, ui::Button *>> _buttons;
    QWidget *_result;
    ui::TextView *_resultText;
};

} // namespace ruvo
