#include "widgets/radio_group.h"

#include "widgets/accessibility.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace ruvo::ui {

RadioGroup::RadioGroup(QWidget *box, const QString &caption) : QObject(box)
{
    box->setAccessibleName(caption);
    setAccessibleRole(box, QAccessible::Grouping);
}

QAbstractButton *RadioGroup::addOption(QAbstractButton *option)
{
    // Auto-exclusive: Qt reads it as a radio button and keeps a chosen
    // option chosen when it is clicked or Space is pressed on it again.
    option->setCheckable(true);
    option->setAutoExclusive(true);
    option->installEventFilter(this);
    _options.emplace_back(option);
    connect(option, &QAbstractButton::clicked, this, [this, option] {
        for (int at = 0; at < count(); ++at)
            if (_options[size_t(at)] == option) {
                check(at);
                Q_EMIT picked(at);
                return;
            }
    });
    placeTabStop();
    return option;
}

QAbstractButton *RadioGroup::option(int at) const
{
    return at >= 0 && at < count() ? _options[size_t(at)].data() : nullptr;
}

int RadioGroup::chosen() const
{
    for (int at = 0; at < count(); ++at)
        if (_options[size_t(at)] && _options[size_t(at)]->isChecked())
            return at;
    return -1;
}

void RadioGroup::setChosen(int at) { check(at); }

void RadioGroup::check(int at)
{
    if (QAbstractButton *b = option(at))
        b->setChecked(true);
    for (int i = 0; i < count(); ++i) {
        QAbstractButton *b = _options[size_t(i)];
        if (!b || i == at || !b->isChecked())
            continue;
        // An auto-exclusive button refuses to be unchecked: let go of the
        // rule for the moment (none chosen, options that are not siblings).
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    placeTabStop();
}

void RadioGroup::placeTabStop()
{
    int stop = chosen();
    if (stop < 0)
        stop = neighbour(-1, 1);
    for (int i = 0; i < count(); ++i)
        if (QAbstractButton *b = _options[size_t(i)])
            b->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

int RadioGroup::neighbour(int from, int step) const
{
    const int n = count();
    for (int k = 1; k <= n; ++k) {
        const int at = ((from + step * k) % n + n) % n;
        const QAbstractButton *b = _options[size_t(at)];
        if (b && b->isEnabled() && !b->isHidden())
            return at;
    }
    return -1;
}

bool RadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ShowToParent
        || event->type() == QEvent::HideToParent)
        placeTabStop();
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    default:
        return false;
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        // Not the group's (Alt+Left is the platform's Back): the button's
        // own arrow handling would choose the next option, so it is kept
        // from the button and goes on to the widgets around it.
        event->ignore();
        return true;
    }
    int from = -1;
    for (int at = 0; at < count(); ++at)
        if (_options[size_t(at)] == watched)
            from = at;
    const int to = neighbour(from, step);
    if (to < 0 || to == from)
        return true;
    QAbstractButton *next = _options[size_t(to)];
    next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    next->click();
    return true;
}

} // namespace ruvo::ui

#include "moc_radio_group.cpp"
