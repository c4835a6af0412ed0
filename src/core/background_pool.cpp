#include "core/background_pool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>
#include <utility>

namespace ruvo {

namespace {

QMutex backgroundPoolMutex;
QThreadPool *theBackgroundPool = nullptr;
bool backgroundPoolEnded = false;

void endBackgroundPool()
{
    QThreadPool *ending = nullptr;
    {
        QMutexLocker lock(&backgroundPoolMutex);
        ending = std::exchange(theBackgroundPool, nullptr);
        backgroundPoolEnded = true;
    }
    delete ending; // runs what is queued and waits for it
}

} // namespace

QThreadPool *backgroundPool()
{
    QMutexLocker lock(&backgroundPoolMutex);
    if (!theBackgroundPool && !backgroundPoolEnded && QCoreApplication::instance()
        && !QCoreApplication::closingDown()) {
        theBackgroundPool = new QThreadPool;
        theBackgroundPool->setObjectName(QStringLiteral("ruvo background"));
        qAddPostRoutine(endBackgroundPool);
    }
    return theBackgroundPool;
}

} // namespace ruvo
