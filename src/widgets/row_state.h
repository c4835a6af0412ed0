#pragma once
// What a list of records holds besides its records: the rows whose request
// runs and the rows the user picked.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

namespace ruvo::ui {

// The rows whose request runs, by record id: while a row is held its
// actions show a small spinner (the one action named, or all) and do
// nothing; the other rows stay usable. The usual rule is one busy row per
// list (holding another moves the spinner); Rule::many keeps a set, for
// screens that run a request on several rows at once.
class BusyRows : public QObject {
    Q_OBJECT
public:
    enum class Rule { one, many };
    explicit BusyRows(Rule rule = Rule::one, QObject *parent = nullptr);

    // Marks the row busy; `action` is the id of the action that spins
    // (empty: every action of the row). Gives this hold's number.
    quint64 hold(const QString &id, const QString &action = {});
    // Ends the row's busy state (under Rule::one only when it is the row
    // held: a row that took the spinner over keeps it until its own end).
    // Given the number of a hold, only that hold ends: a request that
    // ends after the row was cleared and held again by another leaves the
    // newer hold alone.
    void release(const QString &id, quint64 hold = 0);
    void clear();
    bool contains(const QString &id) const { return _held.contains(id); }
    // Whether this action of the row shows the spinner.
    bool spins(const QString &id, const QString &action) const;
    bool isEmpty() const { return _held.isEmpty(); }
    QStringList ids() const { return _held.keys(); }
    Rule rule() const { return _rule; }

Q_SIGNALS:
    void changed();

private:
    struct Held {
        QString action; // the spinning action (empty: all)
        quint64 number = 0;
    };
    Rule _rule;
    QHash<QString, Held> _held; // by row id
    quint64 _holds = 0;
};

// The selection of a list: record ids in the order they were picked.
class Selection {
public:
    bool contains(const QString &id) const { return _set.contains(id); }
    void toggle(const QString &id);
    void clear();
    // Keeps only the ids still listed.
    void prune(const QSet<QString> &listed);
    const QStringList &ids() const { return _ids; }
    qsizetype size() const { return _ids.size(); }
    bool isEmpty() const { return _ids.isEmpty(); }
    // Runs `changed` with the ids whose tick changed, after every change,
    // while `owner` exists (a view that tells assistive technology).
    void watch(QObject *owner, std::function<void(const QStringList &ids)> changed);

private:
    void notify(const QStringList &ids);
    struct Watcher {
        QPointer<QObject> owner;
        std::function<void(const QStringList &)> changed;
    };
    QStringList _ids;
    QSet<QString> _set;
    std::vector<Watcher> _watchers;
};

} // namespace ruvo::ui
