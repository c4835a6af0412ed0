#include "core/readers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ruvo {
namespace read {
namespace {

bool isBlank(QChar c)
{
    return c.isSpace();
}

QStringView trimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads exactly n digits at pos; -1 when they are not there.
int digits(QStringView s, qsizetype &pos, int n)
{
    if (pos + n > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = s[pos + i];
        if (!isDigit(c))
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    pos += n;
    return v;
}

// The local zone's offsets from UTC by quarter hour of UTC time (zone
// changes fall on quarter hours), for the quarter hours read last. Replies
// are read on several worker threads at once, so each thread has a table of
// its own: no lock per date, and nothing to free when a pool thread ends
// (the table has no destructor). A slot holds the quarter hour it was
// filled for, so a reply's dates, mostly close together, find theirs.
struct ZoneOffsetTable {
    static constexpr qint64 kNoQuarter = std::numeric_limits<qint64>::min();
    static constexpr size_t kSlots = 1024; // over ten days of quarter hours
    qint64 quarter[kSlots];
    int offset[kSlots];
    constexpr ZoneOffsetTable() : quarter(), offset()
    {
        for (qint64 &q : quarter)
            q = kNoQuarter;
    }
};
constinit thread_local ZoneOffsetTable zoneOffsetsOfThisThread;

// The local zone's offset from UTC at an instant. Asking the system for
// every record costs a file check per call on some platforms, hence the
// table.
int localOffsetAtUtc(qint64 utcSecs)
{
    const qint64 quarter = utcSecs >= 0 ? utcSecs / 900 : (utcSecs - 899) / 900;
    ZoneOffsetTable &table = zoneOffsetsOfThisThread;
    const size_t slot = size_t(quarter) % ZoneOffsetTable::kSlots;
    if (table.quarter[slot] == quarter)
        return table.offset[slot];
    const int offset = QDateTime::fromSecsSinceEpoch(quarter * 900, Qt::UTC).toLocalTime().offsetFromUtc();
    table.quarter[slot] = quarter;
    table.offset[slot] = offset;
    return offset;
}

// A date-time at the given offset from UTC, carried as the local wall-clock
// time of that instant (an offset-based value needs no zone lookup).
QDateTime localFromUtc(const QDate &date, const QTime &time, int offsetFromUtcSecs)
{
    const qint64 utc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - offsetFromUtcSecs;
    const QDateTime instant = QDateTime(date, time, Qt::UTC).addSecs(-offsetFromUtcSecs);
    return instant.toOffsetFromUtc(localOffsetAtUtc(utc));
}

// A wall-clock time of the local zone.
QDateTime localWallClock(const QDate &date, const QTime &time)
{
    const qint64 asUtc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const int guess = localOffsetAtUtc(asUtc);
    const int offset = localOffsetAtUtc(asUtc - guess);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace

QString textForm(const Json &value)
{
    if (value.is_string())
        return jsonString(value);
    return toJsonText(value); // numbers in decimal, true/false, null, compact JSON
}

QString plainText(const Json &value)
{
    if (value.is_string())
        return jsonString(value);
    if (value.is_object()) {
        QStringList members;
        for (const auto &[key, member] : value.items())
            members << QString::fromStdString(key) + QStringLiteral(": ") + plainText(member);
        return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList elements;
        for (const Json &element : value)
            elements << plainText(element);
        return QLatin1Char('[') + elements.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return toJsonText(value);
}

const Json &detail::presentMember(const Json &record, std::string_view key) { return member(record, key); }

OptText _nullIfEmpty(const QString &text)
{
    const QString trimmedText = text.trimmed();
    return trimmedText.isEmpty() ? OptText() : OptText(trimmedText);
}

OptText _nullIfEmpty(const OptText &text) { return text ? _nullIfEmpty(*text) : OptText(); }

const QStringList &_tagTypeCodes()
{
    static const QStringList codes = {
        QStringLiteral("TEMPERATURE"), QStringLiteral("TEMPERATURE_DATALOGGER"), QStringLiteral("SENSOR_TAG"),
        QStringLiteral("HUMIDITY"),    QStringLiteral("GENERIC"),                QStringLiteral("NFC"),
    };
    return codes;
}

OptDouble parseDouble(QStringView text)
{
    const QStringView s = trimmed(text);
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype intDigits = 0, fracDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++intDigits;
    }
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    // The text is plain ASCII by now; QByteArray::toDouble ignores the locale.
    bool ok = false;
    const QByteArray latin = s.toLatin1();
    const double v = latin.toDouble(&ok);
    if (ok)
        return std::isfinite(v) ? OptDouble(v) : std::nullopt;
    // Out of range: an underflow reads as 0, an overflow as none.
    const qsizetype e = std::max(latin.indexOf('e'), latin.indexOf('E'));
    if (e >= 0 && latin.mid(e + 1).startsWith('-'))
        return 0.0;
    return std::nullopt;
}

namespace {
// A sign, then decimal digits (or, with `hex`, "0x" and hexadecimal
// ones), within 64 signed bits: the one reading of whole numbers.
OptInt signedWhole(QStringView text, bool hex)
{
    const QStringView s = trimmed(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    unsigned base = 10;
    if (hex && i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == s.size())
        return std::nullopt;
    // The magnitude may reach 2^63 only for a negative number.
    const quint64 limit = negative ? quint64(INT64_MAX) + 1 : quint64(INT64_MAX);
    quint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        unsigned d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return std::nullopt;
        if (v > (limit - d) / base)
            return std::nullopt;
        v = v * base + d;
    }
    return negative ? qint64(0 - v) : qint64(v);
}
} // namespace

OptInt parseInt(QStringView text) { return signedWhole(text, false); }

OptDate parseIsoDate(QStringView text)
{
    const QStringView s = trimmed(text);
    qsizetype p = 0;
    const int year = digits(s, p, 4);
    if (year < 0)
        return std::nullopt;
    const bool extended = p < s.size() && s[p] == u'-';
    if (extended)
        ++p;
    const int month = digits(s, p, 2);
    if (month < 0 || (extended && (p >= s.size() || s[p] != u'-')))
        return std::nullopt;
    if (extended)
        ++p;
    const int day = digits(s, p, 2);
    const QDate date(year, month, day);
    if (day < 0 || !date.isValid())
        return std::nullopt;
    if (p == s.size())
        return localWallClock(date, QTime(0, 0));
    if (s[p] != u'T' && s[p] != u't' && s[p] != u' ')
        return std::nullopt;
    ++p;
    const int hour = digits(s, p, 2);
    if (hour < 0)
        return std::nullopt;
    int minute = 0, second = 0, msec = 0;
    auto colon = [&] {
        if (p < s.size() && s[p] == u':') {
            ++p;
            return true;
        }
        return false;
    };
    bool timeColons = colon();
    if (timeColons || (p < s.size() && isDigit(s[p]))) {
        minute = digits(s, p, 2);
        if (minute < 0)
            return std::nullopt;
        const bool c2 = colon();
        if (c2 || (!timeColons && p < s.size() && isDigit(s[p]))) {
            if (c2 != timeColons)
                return std::nullopt;
            second = digits(s, p, 2);
            if (second < 0)
                return std::nullopt;
            if (p < s.size() && (s[p] == u'.' || s[p] == u',')) {
                ++p;
                int n = 0, frac = 0;
                while (p < s.size() && isDigit(s[p])) {
                    if (n < 3)
                        frac = frac * 10 + (s[p].unicode() - u'0');
                    ++n;
                    ++p;
                }
                if (n == 0)
                    return std::nullopt;
                for (int k = n; k < 3; ++k)
                    frac *= 10;
                msec = frac;
            }
        }
    }
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    if (p == s.size())
        return localWallClock(date, time);
    int offsetSeconds = 0;
    if (s[p] == u'Z' || s[p] == u'z') {
        ++p;
    } else if (s[p] == u'+' || s[p] == u'-') {
        const int sign = s[p] == u'-' ? -1 : 1;
        ++p;
        const int oh = digits(s, p, 2);
        if (oh < 0)
            return std::nullopt;
        int om = 0;
        if (p < s.size()) {
            colon();
            om = digits(s, p, 2);
            if (om < 0)
                return std::nullopt;
        }
        if (oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (p != s.size())
        return std::nullopt;
    return localFromUtc(date, time, offsetSeconds);
}

} // namespace read

OptDouble _toDouble(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? OptDouble(d) : std::nullopt;
    }
    return read::parseDouble(read::textForm(value));
}

OptInt _toInt(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        return u > quint64(INT64_MAX) ? std::nullopt : OptInt(qint64(u));
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return std::nullopt;
        return qint64(d);
    }
    return read::parseInt(read::textForm(value));
}

OptDate _toDate(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return read::parseIsoDate(jsonString(value));
    return read::parseIsoDate(read::textForm(value));
}

namespace read {

std::optional<DecimalText> parseDecimalText(QStringView text)
{
    const QStringView t = trimmed(text);
    qsizetype at = 0;
    DecimalText d;
    if (at < t.size() && (t[at] == u'+' || t[at] == u'-')) {
        d.negative = t[at] == u'-';
        ++at;
    }
    if (at == t.size())
        return std::nullopt;
    for (; at < t.size(); ++at) {
        const QChar c = t[at];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (d.value >= 100'000'000'000'000'000LL)
            d.large = true;
        else
            d.value = d.value * 10 + (c.unicode() - '0');
    }
    return d;
}

OptInt parseWhole(QStringView text) { return signedWhole(text, true); }

} // namespace read

} // namespace ruvo
