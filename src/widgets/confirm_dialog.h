#pragma once
// The confirmation of a destructive or disruptive action: a title, one
// sentence, "Cancel" (no) and the action (yes). The screen acts only on yes;
// Escape, a click outside the dialog, or the dialog going away with its
// screen, count as no.
//
// A name the sentence quotes (a server text) is its subject, given apart:
// the kit puts it in place of "%1", isolated, so a direction override in it
// cannot turn the sentence round and no screen has to remember that. A
// screen asks through its action and never awaits the dialog itself:
//
//   act([id](ApiClient api, QString org) { return api.readerRestart(org, id); },
//       {.confirm = ui::Confirmation{.title = QStringLiteral("Reboot reader"),
//                                    .message = QStringLiteral("Send a reboot command to \"%1\"? It will disconnect briefly."),
//                                    .action = QStringLiteral("Reboot"),
//                                    .subject = name}});
//
// The kit's own coroutines await it as a named task, never a temporary:
//
//   auto question = ui::confirm(owner, confirmation);
//   const bool yes = co_await std::move(question);

#include "widgets/dialog_base.h"
#include "widgets/vision_widgets.h"

#include <QColor>
#include <qcoro/qcorotask.h>

namespace ruvo::ui {

// The action button's colour by its word: red for "Delete", "Revoke",
// "Reset", "Purge now", "Restore", "Disable" and "Ban"; orange for "Reboot";
// the accent for "Unban" and any other word.
QColor confirmColor(const QString &action);

// What a confirmation asks.
struct Confirmation {
    QString title;
    // The sentence; "%1" in it stands for the subject.
    QString message;
    QString action = QStringLiteral("Delete"); // the button's word; its colour follows it
    std::optional<QColor> color = std::nullopt;
    QString subject = {};
    // The sentence as shown: the subject isolated in place of "%1".
    QString sentence() const;
};

class ConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    ConfirmDialog(QWidget *parent, const Confirmation &confirmation);
    Button *yesButton() const { return _yes; }
    Button *noButton() const { return _no; }

    void _confirmYes() { done(Accepted); }
    void _confirmNo() { done(Rejected); }

private:
    Button *_yes;
    Button *_no;
};

// Asks and answers true only for the action button.
QCoro::Task<bool> confirm(QWidget *parent, Confirmation confirmation);

} // namespace ruvo::ui
