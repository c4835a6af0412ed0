#pragma once
// The map's reply as the benchmarks send it: n located tags as one JSON
// array, about 210 bytes a record (120,000 make about 25 MB).

#include <QByteArray>
#include <QString>

namespace ruvo::bench {

inline QByteArray mapReply(int n)
{
    QByteArray out;
    out.reserve(qsizetype(n) * 220);
    out += '[';
    for (int i = 0; i < n; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(
                   R"({"id":"3f2c1d9e-8a7b-4c6d-9e8f-%1","name":"Cold chain tag %2","epcid":"E28011606000020%3",)"
                   R"("state":"%4","last_lat":%5,"last_lon":%6,"last_seen_at":"2026-12-14T10:%7:30.123Z"})")
                   .arg(i, 12, 10, QLatin1Char('0'))
                   .arg(i, 5, 10, QLatin1Char('0'))
                   .arg(i, 9, 10, QLatin1Char('0'))
                   .arg(i % 3 ? QStringLiteral("active") : QStringLiteral("in_transit"))
                   .arg(52.0 + (i % 1000) * 0.00137, 0, 'f', 6)
                   .arg(4.0 + (i % 997) * 0.00171, 0, 'f', 6)
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    out += ']';
    return out;
}

} // namespace ruvo::bench
