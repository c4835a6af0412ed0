/*
 * Builds the yes-or-no question shown before an action and turns the user's answer into a bool.
 * confirm() creates the dialog and hands it to execDialog, which opens it, waits and deletes it;
 * both buttons end it through done(), and Accepted alone becomes true. The sentence is put
 * together once, in the constructor, and serves both the label and the spoken texts.
 */
#include "widgets/confirm_dialog.h"

#include "widgets/server_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo::ui {

// The match is exact and case-sensitive, so "delete" or "Delete all" gets the accent.
QColor confirmColor(const QString &action)
{
    static const QStringList red = {QStringLiteral("Delete"), QStringLiteral("Revoke"),
                                    QStringLiteral("Reset"), QStringLiteral("Purge now"),
                                    QStringLiteral("Restore"), QStringLiteral("Disable"),
                                    QStringLiteral("Ban")};
    if (red.contains(action))
        return QColor::fromRgba(brand::red);
    if (action == QLatin1String("Reboot"))
        return QColor::fromRgba(brand::orange);
    return QColor::fromRgba(brand::accent);
}

QString Confirmation::sentence() const
{
    // Only the first "%1" is replaced, and the subject itself is not searched, so a name
    // containing "%1" stays whole. For "Ban %1?" the position is 4: left(4) gives "Ban " and
    // mid(6) gives "?".
    const qsizetype at = message.indexOf(QLatin1String("%1"));
    if (at < 0)
        return message;
    return message.left(at) + isolated(subject) + message.mid(at + 2);
}

ConfirmDialog::ConfirmDialog(QWidget *parent, const Confirmation &confirmation) : AppDialog(parent, 20)
{
    const QString &title = confirmation.title;
    const QString message = confirmation.sentence();
    const QString &action = confirmation.action;
    const std::optional<QColor> &color = confirmation.color;
    setObjectName(QStringLiteral("confirmDialog"));
    setClosesOnOutsideClick(true); // a click outside answers no
    TextLabel *heading = titleLabel(title);
    heading->setObjectName(QStringLiteral("confirmTitle"));
    // What a screen reader says as the dialog opens: its title, then this.
    // The subject is isolated on screen only: a reader would spell out
    // the marks.
    setAccessibleDescription(spokenText(message));
    auto *text = new TextLabel(message, appFont(14), Role::textSecondary);
    text->setObjectName(QStringLiteral("confirmMessage"));
    text->setAccessibleName(spokenText(message));
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    text->setMaximumWidth(440);
    contentLayout()->addWidget(heading);
    contentLayout()->addSpacing(16);
    contentLayout()->addWidget(text);
    contentLayout()->addSpacing(24);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    _no = new Button(QStringLiteral("Cancel"), Button::Kind::text, Role::textSecondary);
    _no->setObjectName(QStringLiteral("confirmNo"));
    // A colour set by the caller wins; the word decides only when there is none.
    _yes = new Button(action, Button::Kind::filled, color.value_or(confirmColor(action)));
    _yes->setObjectName(QStringLiteral("confirmYes"));
    row->addWidget(_no);
    row->addSpacing(8);
    row->addWidget(_yes);
    contentLayout()->addLayout(row);
    connect(_no, &QAbstractButton::clicked, this, &ConfirmDialog::_confirmNo);
    connect(_yes, &QAbstractButton::clicked, this, &ConfirmDialog::_confirmYes);
}

QCoro::Task<bool> confirm(QWidget *parent, Confirmation confirmation)
{
    // Not deleted here: execDialog does that after the close, and it gives Rejected when the
    // parent destroys the dialog first, so that also answers false.
    auto *dialog = new ConfirmDialog(parent, confirmation);
    co_return co_await execDialog(dialog) == QDialog::Accepted;
}

} // namespace ruvo::ui

#include "moc_confirm_dialog.cpp"
