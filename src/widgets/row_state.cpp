/*
 * Two kinds of list state, each kept by row id and each reporting its own changes. A held row is a
 * hash entry numbered from a rising counter, so a late release can be told from a newer hold. The
 * selection keeps a list for the order of picking and a set for lookup; both are brought up to
 * date before watchers are called.
 */
#include "widgets/row_state.h"

namespace ruvo::ui {

// ---- busy rows ----

BusyRows::BusyRows(Rule rule, QObject *parent) : QObject(parent), _rule(rule) {}

quint64 BusyRows::hold(const QString &id, const QString &action)
{
    if (_rule == Rule::one)
        _held.clear();
    // Numbers start at 1, because 0 tells release() to end whatever hold is there. Holding the
    // same id again replaces its entry, so the earlier number no longer releases it.
    _held.insert(id, {action, ++_holds});
    Q_EMIT changed();
    return _holds;
}

void BusyRows::release(const QString &id, quint64 hold)
{
    const auto it = _held.constFind(id);
    if (it == _held.constEnd() || (hold != 0 && it->number != hold))
        return;
    _held.erase(it);
    Q_EMIT changed();
}

void BusyRows::clear()
{
    if (_held.isEmpty())
        return;
    _held.clear();
    Q_EMIT changed();
}

bool BusyRows::spins(const QString &id, const QString &action) const
{
    const auto it = _held.constFind(id);
    return it != _held.constEnd() && (it->action.isEmpty() || it->action == action);
}

// ---- selection ----

void Selection::toggle(const QString &id)
{
    if (_set.remove(id))
        _ids.removeOne(id);
    else {
        _set.insert(id);
        _ids.append(id);
    }
    notify({id});
}

void Selection::clear()
{
    const QStringList were = std::exchange(_ids, {});
    _set.clear();
    notify(were);
}

void Selection::prune(const QSet<QString> &listed)
{
    QStringList kept;
    QStringList gone;
    for (const QString &id : std::as_const(_ids))
        if (listed.contains(id)) {
            kept.append(id);
        } else {
            _set.remove(id);
            gone.append(id);
        }
    _ids = kept;
    notify(gone);
}

void Selection::watch(QObject *owner, std::function<void(const QStringList &)> changed)
{
    _watchers.push_back({owner, std::move(changed)});
}

void Selection::notify(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    std::erase_if(_watchers, [](const Watcher &w) { return !w.owner; });
    // A copy: a watcher may watch anew.
    const std::vector<Watcher> watchers = _watchers;
    // A watcher that ran earlier in this loop may have destroyed a later one's owner, so the owner
    // is tested again.
    for (const Watcher &w : watchers)
        if (w.owner)
            w.changed(ids);
}

} // namespace ruvo::ui

#include "moc_row_state.cpp"
