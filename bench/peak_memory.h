#pragma once
// The process's resident memory for the memory benchmarks: the current size
// and the peak (VmRSS, VmHWM), and a reset of the peak to the current size.
// Linux only: /proc/self/status and /proc/self/clear_refs; elsewhere the
// figures are -1 and the reset fails.

#include <QByteArray>
#include <QFile>

namespace ruvo::bench {

// A figure of a /proc/self file of "Name: value kB" lines, in kB.
inline qint64 procKb(const QString &path, const char *field)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A resident set figure of this process ("VmHWM", "VmRSS"), in kB.
inline qint64 statusKb(const char *field) { return procKb(QStringLiteral("/proc/self/status"), field); }

// Sets the peak back to the current resident size.
inline bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace ruvo::bench
