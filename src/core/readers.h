#pragma once
// Readers of numbers and dates in the server's many spellings, shared by the
// models and the forms' validators. None of them throws.

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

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
// The text form of any value: a text as it is, a whole number in decimal
// digits, a fractional number with its decimal point ("10.5", "45.0"),
// true or false, null as "null" (objects and arrays as compact JSON).
QString textForm(const Json &value);
// The plain text form: a text unquoted, numbers, true, false and null as in
// JSON, an object as {key: value, ...} and an array as [a, b, ...] with
// nothing quoted.
QString plainText(const Json &value);

// ---- raw records ----
// The records without a type of their own (tokens, bans, sessions, licences
// ...) are read by key; a missing key and a null value count alike, and
// where several keys name one value they are tried in order:
//
//   const QString who = read::shown(session, "email", "user_id");        // "—" when neither
//   const QString kind = read::firstText(event, "event_type", "event").value_or(QStringLiteral("event"));
//   const bool ok = read::firstPresent(event, "success").is_boolean();

namespace detail {
const Json &presentMember(const Json &record, std::string_view key);
}
// The value of the first key that is present and not null (a null value
// when none is; the record itself may be of any kind).
template <typename... Keys> const Json &firstPresent(const Json &record, const Keys &...keys)
{
    static_assert(sizeof...(Keys) > 0, "name at least one key");
    const Json *found = nullptr;
    ((found = (found && !found->is_null()) ? found : &detail::presentMember(record, keys)), ...);
    return *found;
}
// The text form of that value; none when no key is present.
template <typename... Keys> OptText firstText(const Json &record, const Keys &...keys)
{
    const Json &value = firstPresent(record, keys...);
    return value.is_null() ? OptText() : OptText(textForm(value));
}
// The same, "—" when no key is present.
template <typename... Keys> QString shown(const Json &record, const Keys &...keys)
{
    return firstText(record, keys...).value_or(QStringLiteral("\u2014"));
}

// ---- form texts ----
// The text trimmed of surrounding white space, or none when nothing is
// left (optional text fields save through it).
OptText _nullIfEmpty(const QString &text);
OptText _nullIfEmpty(const OptText &text);

// The six tag type codes, in the order the forms offer them:
// "TEMPERATURE", "TEMPERATURE_DATALOGGER", "SENSOR_TAG", "HUMIDITY",
// "GENERIC", "NFC".
const QStringList &_tagTypeCodes();

// Parsers of number and date texts, also used by form validators: a plain
// decimal number with optional sign, fraction and exponent, blanks around
// allowed; none for anything else and for results that are not finite.
OptDouble parseDouble(QStringView text);
OptInt parseInt(QStringView text);
OptDate parseIsoDate(QStringView text);
} // namespace read

namespace read {
// A whole number as the administration dialogs read it: blanks around
// allowed, an optional sign, then decimal digits or "0x" (or "0X") and
// hexadecimal digits, within 64 signed bits. "010" is ten, never octal;
// "1.5", "1e3", "0x" and an empty text give none. Validators and request
// bodies both read through it, so what passes is exactly what is sent.
OptInt parseWhole(QStringView text);

// A decimal whole number as typed: an optional sign, then decimal digits
// only (no hex, no spaces inside; the text is trimmed). Digits beyond any
// count a person types (10^17 and more) set `large` and stop adding, so a
// huge text can be judged without converting it. None for anything else.
struct DecimalText {
    bool negative = false;
    bool large = false;
    qint64 value = 0;
};
std::optional<DecimalText> parseDecimalText(QStringView text);
} // namespace read

} // namespace ruvo

namespace ruvo::read {
// A count the server reports, as shown to the user and paged through: one
// below 0, or past kMaxShownCount (no organisation holds a trillion
// records), is nonsense and reads 0, so page arithmetic never overflows.
inline constexpr qint64 kMaxShownCount = 1'000'000'000'000;
constexpr qint64 shownCount(qint64 count) { return count < 0 || count > kMaxShownCount ? 0 : count; }
} // namespace ruvo::read
