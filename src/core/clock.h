#pragma once
// The wall clock the models read (Reader::isOnline, missing timestamps),
// on any thread. Tests can pin it.

#include <QDateTime>
#include <optional>

namespace ruvo::clock {

QDateTime now();
// Pins now() to the given time; std::nullopt returns to the real clock.
void setNowForTesting(std::optional<QDateTime> pinned);

} // namespace ruvo::clock
