#include "core/background_pool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>
#include <utility>

namespace ruvo {

namespace {

QMutex backgroundPoolMutex;
QThreadPool *theBackgroundPool = nullptr;
QThreadPool *theWaitingPool = nullptr;
void (*letWaitingJobsGo)() = nullptr;
bool workerPoolsEnded = false;
bool workerPoolsEndSet = false;

void endWorkerPools()
{
    QThreadPool *background = nullptr;
    QThreadPool *waiting = nullptr;
    void (*letGo)() = nullptr;
    {
        QMutexLocker lock(&backgroundPoolMutex);
        background = std::exchange(theBackgroundPool, nullptr);
        waiting = std::exchange(theWaitingPool, nullptr);
        letGo = letWaitingJobsGo;
        workerPoolsEnded = true;
    }
    if (letGo)
        letGo();
    // Each runs what is queued and waits for it.
    delete waiting;
    delete background;
}

// Whether a pool may be made now; under the lock.
bool workerPoolMayStart()
{
    return !workerPoolsEnded && QCoreApplication::instance() && !QCoreApplication::closingDown();
}

QThreadPool *newWorkerPool(const QString &name)
{
    auto *pool = new QThreadPool;
    pool->setObjectName(name);
    if (!std::exchange(workerPoolsEndSet, true))
        qAddPostRoutine(endWorkerPools);
    return pool;
}

} // namespace

QThreadPool *backgroundPool()
{
    QMutexLocker lock(&backgroundPoolMutex);
    if (!theBackgroundPool && workerPoolMayStart())
        theBackgroundPool = newWorkerPool(QStringLiteral("ruvo background"));
    return theBackgroundPool;
}

QThreadPool *waitingPool(void (*letGo)())
{
    QThreadPool *pool = nullptr;
    {
        QMutexLocker lock(&backgroundPoolMutex);
        if (!letWaitingJobsGo)
            letWaitingJobsGo = letGo;
        if (!theWaitingPool && workerPoolMayStart()) {
            theWaitingPool = newWorkerPool(QStringLiteral("ruvo waiting"));
            theWaitingPool->setMaxThreadCount(16);
        }
        pool = theWaitingPool;
    }
    // Without a pool the caller runs its job in place, on the UI thread,
    // where a wait for what that thread delivers would never end.
    if (!pool && letGo)
        letGo();
    return pool;
}

} // namespace ruvo
