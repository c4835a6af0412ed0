#pragma once
// Where secrets live between runs: the operating system's credential store,
// behind a small interface so tests can swap in a store of their own.
//
// Every call is asynchronous and never throws. A store that cannot be
// reached reads as empty and reports its writes as failed; there is no
// fallback to a clear-text copy anywhere.

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>
#include <optional>

namespace ruvo {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The secret filed under key; none when there is none or the store
    // cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // True when the secret was stored.
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
    // True when no secret is filed under key afterwards (a missing entry
    // counts as removed).
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

// The system store through qtkeychain: the Credential Manager on Windows,
// the Keychain on macOS, the Secret Service on Linux.
class KeychainCredentialStore final : public CredentialStore {
public:
    // Entries are filed under this service name; tests use one of their own
    // so they never touch the program's entries.
    explicit KeychainCredentialStore(QString service = defaultService());

    static QString defaultService() { return QStringLiteral("ruvo_dashboard"); }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString _service;
};

// A store held in memory, for tests. It can be told to fail, like a locked
// or missing system store.
class MemoryCredentialStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;

    // Synchronous access for assertions.
    std::optional<QString> peek(const QString &key) const;
    void setFailing(bool failing) { _failing = failing; }

private:
    QHash<QString, QString> _entries;
    bool _failing = false;
};

} // namespace ruvo
