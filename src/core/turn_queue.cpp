#include "core/turn_queue.h"

#include <QElapsedTimer>

namespace ruvo::pace {

bool TurnQueueBase::enterNow()
{
    if (hasItems())
        return false;
    if (_pace.turns > 0) {
        if (_held > 0)
            return false;
        hold();
        return true;
    }
    // The turn ends with the posted calls that follow it.
    if (!_turnOpen) {
        _turnOpen = true;
        _spentNs = 0;
        QMetaObject::invokeMethod(this, [this] { _turnOpen = false; }, Qt::QueuedConnection);
    }
    return _spentNs < _pace.workNs;
}

void TurnQueueBase::queued()
{
    if (_pace.turns == 0) {
        schedule();
        return;
    }
    // Held, a release is on its way; else the next turn takes the item.
    if (_held > 0)
        return;
    _held = 1;
    QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
}

void TurnQueueBase::schedule()
{
    if (_scheduled || !hasItems())
        return;
    _scheduled = true;
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

void TurnQueueBase::drain()
{
    _scheduled = false;
    QElapsedTimer clock;
    clock.start();
    bool first = true;
    while (hasItems() && (first || clock.nsecsElapsed() < _pace.workNs)) {
        if (runFront())
            first = false;
    }
    schedule();
}

// Holds the queue for this turn and the turns - 1 after it: each release
// passes one turn, so what the item posts as it runs (its layout, its
// paint) comes before the next item.
void TurnQueueBase::hold()
{
    const bool releasing = _held > 0;
    _held = _pace.turns;
    if (!releasing)
        QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
}

void TurnQueueBase::release()
{
    if (--_held > 0) {
        QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
        return;
    }
    while (hasItems()) {
        hold();
        if (runFront())
            return;
    }
}

} // namespace ruvo::pace
