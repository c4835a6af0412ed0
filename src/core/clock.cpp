#include "core/clock.h"

namespace ruvo::clock {
namespace {
std::optional<QDateTime> g_pinned;
}

QDateTime now()
{
    return g_pinned ? *g_pinned : QDateTime::currentDateTime();
}

void setNowForTesting(std::optional<QDateTime> pinned)
{
    g_pinned = std::move(pinned);
}

} // namespace ruvo::clock
