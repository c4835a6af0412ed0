#include "api/credential_store.h"

#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace ruvo {

namespace {

// A job is deleted by us, later: qtkeychain's own auto-delete could destroy
// it before the queued resumption of the awaiting coroutine has run.
struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
template <typename J> using JobPtr = std::unique_ptr<J, JobDeleter>;

template <typename J> JobPtr<J> makeJob(const QString &service, const QString &key)
{
    JobPtr<J> job(new J(service));
    job->setAutoDelete(false);
    // Never let the library keep the secret in a plain settings file when
    // the system store is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and resumes once it has finished, also when it finishes
// inside start() itself.
QCoro::Task<void> run(QKeychain::Job *job)
{
    bool finished = false;
    const auto connection = QObject::connect(job, &QKeychain::Job::finished, job,
                                             [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> KeychainCredentialStore::write(QString key, QString secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
    job->setTextData(secret);
    co_await run(job.get());
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainCredentialStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
    co_await run(job.get());
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key)
{
    if (_failing)
        co_return std::nullopt;
    co_return peek(key);
}

QCoro::Task<bool> MemoryCredentialStore::write(QString key, QString secret)
{
    if (_failing)
        co_return false;
    _entries.insert(key, secret);
    co_return true;
}

QCoro::Task<bool> MemoryCredentialStore::remove(QString key)
{
    if (_failing)
        co_return false;
    _entries.remove(key);
    co_return true;
}

std::optional<QString> MemoryCredentialStore::peek(const QString &key) const
{
    const auto it = _entries.constFind(key);
    if (it == _entries.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace ruvo
