#pragma once
// The big sets of the sample server, made at start instead of being written
// into the fixture: the thousands of tags of one organisation (with their
// alerts and events) and the readings of every sensor tag. The same seed
// gives the same records on every start and every platform; times are
// relative to the start.

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <string_view>

namespace ruvo::sample {

// A small random source that gives the same numbers everywhere (splitmix64;
// the standard library's distributions differ between implementations).
class Dice {
public:
    explicit Dice(quint64 seed) : _state(seed) {}
    quint64 next();
    double uniform(); // [0, 1)
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    int below(int n); // [0, n); 0 when n <= 0
    bool chance(double p) { return uniform() < p; }
    double normal(); // mean 0, deviation 1
    QString uuid();  // a version 4 UUID made of these numbers

private:
    quint64 _state;
};

// A stable seed from a text (FNV-1a).
quint64 seedOf(std::string_view text);

struct Reading {
    qint64 msecs = 0; // UTC
    double value = 0;
};

// How the readings of one sensor tag look, from its "_reading_profile" and
// its thresholds as they were at start: one reading every interval up to
// when the tag was last seen, a daily wave with noise, short runs past a
// threshold, and an optional silence.
struct ReadingPlan {
    qint64 endMsecs = 0;
    qint64 intervalMsecs = 0;
    qint64 steps = 0;                      // readings = steps + 1, less those in the silence
    qint64 gapFromMsecs = 0, gapToMsecs = 0; // no readings in [from, to)
    double base = 0, swing = 1, noise = 0.1, low = 0, high = 0;
    int excursions = 0;
    int excursionLength = 3;
    bool endsInAlert = false; // the newest reading is past the high threshold
    quint64 seed = 0;
    qint64 count = 0;
};

// None for a tag without a profile or never seen.
std::optional<ReadingPlan> readingPlan(const Json &tag);
// Oldest first.
QList<Reading> makeReadings(const ReadingPlan &plan);

// Adds the tags that one "generated_tags" entry of the fixture describes,
// with their alerts and events, to the collections of `data`. Throws
// std::runtime_error naming a fault of the description.
void generateTags(Json &data, const Json &entry, const QDateTime &now);

} // namespace ruvo::sample
