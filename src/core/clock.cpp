#include "core/clock.h"

#include <QMutex>

namespace ruvo::clock {
namespace {
// Read by replies' readers on worker threads (a reading without its time),
// pinned by tests on the UI thread.
QBasicMutex g_pinnedMutex;
std::optional<QDateTime> g_pinned;
} // namespace

QDateTime now()
{
    {
        QMutexLocker lock(&g_pinnedMutex);
        if (g_pinned)
            return *g_pinned;
    }
    return QDateTime::currentDateTime();
}

void setNowForTesting(std::optional<QDateTime> pinned)
{
    QMutexLocker lock(&g_pinnedMutex);
    g_pinned = std::move(pinned);
}

} // namespace ruvo::clock
