#pragma once
// The confirmation of a destructive or disruptive action: a title, one
// sentence, "Cancel" (no) and the action (yes). The screen acts only on yes;
// Escape, a click outside the dialog, or the dialog going away with its
// screen, count as no.
//
// A screen asks through its action and never awaits the dialog itself; a
// name from the server goes in isolated, so it cannot turn the sentence
// round:
//
//   act([id](ApiClient api, QString org) { return api.readerRestart(org, id); },
//       {.confirm = ui::Confirmation{QStringLiteral("Reboot reader"),
//                                    QStringLiteral("Send a reboot command to \"") + ui::isolated(name)
//                                        + QStringLiteral("\"? It will disconnect briefly."),
//                                    QStringLiteral("Reboot")}});
//
// The kit's own coroutines await it as a named task, never a temporary:
//
//   auto question = ui::confirm(owner, title, message, QStringLiteral("Delete"));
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

class ConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    ConfirmDialog(QWidget *parent, const QString &title, const QString &message, const QString &action,
                  std::optional<QColor> color = std::nullopt);
    Button *yesButton() const { return _yes; }
    Button *noButton() const { return _no; }

    void _confirmYes() { done(Accepted); }
    void _confirmNo() { done(Rejected); }

private:
    Button *_yes;
    Button *_no;
};

// Asks and answers true only for the action button.
QCoro::Task<bool> confirm(QWidget *parent, QString title, QString message, QString action,
                          std::optional<QColor> color = std::nullopt);

} // namespace ruvo::ui
