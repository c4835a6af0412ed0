#pragma once
// Readers of numbers and dates in the server's many spellings, shared by the
// models and the forms' validators. None of them throws.

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace ruvo {

using OptText = std::optional<QString>;
using OptDouble = std::optional<double>;
using OptInt = std::optional<qint64>;
// Date-times read from the server are local wall-clock times, carried with
// their offset from UTC (Qt::OffsetFromUTC): toString shows local time.
using OptDate = std::optional<QDateTime>;
using OptBool = std::optional<bool>;

// The reading helpers, each over one decoded value; none of them throws.
OptDouble _toDouble(const Json &value);
OptInt _toInt(const Json &value);
OptDate _toDate(const Json &value);

namespace read {
// The text form of any value: a text as it is, a number in decimal, true or
// false, null as "null" (objects and arrays as compact JSON).
QString textForm(const Json &value);
// Parsers of number and date texts, also used by form validators: a plain
// decimal number with optional sign, fraction and exponent, blanks around
// allowed; none for anything else and for results that are not finite.
OptDouble parseDouble(QStringView text);
OptInt parseInt(QStringView text);
OptDate parseIsoDate(QStringView text);
} // namespace read

} // namespace ruvo

namespace ruvo::read {
// A count the server reports, as shown to the user and paged through: one
// below 0, or past kMaxShownCount (no organisation holds a trillion
// records), is nonsense and reads 0, so page arithmetic never overflows.
inline constexpr qint64 kMaxShownCount = 1'000'000'000'000;
constexpr qint64 shownCount(qint64 count) { return count < 0 || count > kMaxShownCount ? 0 : count; }
} // namespace ruvo::read
