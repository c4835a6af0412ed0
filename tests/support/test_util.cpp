/*
 * Lets tests run coroutines as plain calls, name their failures, and make compressed bodies and
 * pictures. runSync() hands its local variables to runInto(), which awaits the task, stores a
 * failure and ends the nested event loop; runSync() then rethrows what was stored.
 */
#include "support/test_util.h"

#include <QCoreApplication>

#include "core/errors.h"

#include <QDir>
#include <QPixmap>
#include <zlib.h>

namespace ruvo::test {

namespace detail {
QCoro::Task<void> runInto(QCoro::Task<void> task, std::exception_ptr *error, bool *done,
                          QEventLoop *loop)
{
    // An exception that escaped here would skip the quit() below and leave runSync() waiting for
    // good.
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace detail

void runSync(QCoro::Task<void> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runInto(std::move(task), &error, &done, &loop);
    // A task that finishes without suspending has already called quit(), which has no effect on a
    // loop not yet running; exec() would then never return.
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

QString kindOf(std::exception_ptr failure)
{
    // Rethrowing a null exception_ptr is undefined, so it is handled first.
    if (!failure)
        return QStringLiteral("none");
    // The first matching handler wins, so a derived class must be caught before its base.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        return QStringLiteral("api");
    } catch (const TimeoutError &) {
        return QStringLiteral("timeout");
    } catch (const TransportError &) {
        return QStringLiteral("transport");
    } catch (const FormatError &) {
        return QStringLiteral("format");
    } catch (const TypeError &) {
        return QStringLiteral("type");
    } catch (const FileError &) {
        return QStringLiteral("file");
    } catch (const ArgumentError &) {
        return QStringLiteral("argument");
    } catch (...) {
        return QStringLiteral("other");
    }
}

// Matches by prefix alone: "GET /tags" also counts "GET /tags/t1" and "GET /tags?skip=0".
int countLines(const QList<QByteArray> &lines, const QByteArray &prefix)
{
    int n = 0;
    for (const QByteArray &line : lines)
        n += line.startsWith(prefix);
    return n;
}

std::string numbered(const char *prefix, long long n)
{
    return (QString::fromUtf8(prefix) + QString::number(n)).toStdString();
}

QString outputDir()
{
    QString dir = qEnvironmentVariable("RUVO_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/ruvo-test-output");
    QDir().mkpath(dir);
    return dir;
}

QByteArray coded(const QByteArray &body, const char *coding)
{
    const QByteArray name(coding);
    // zlib reads the framing from this number: 15 is a 32 KB window with zlib framing, 16 more
    // (31) asks for gzip, and a negative value (-15) writes no framing. Names other than "gzip"
    // and "deflate" get the last.
    const int bits = name == "gzip" ? 15 + 16 : name == "deflate" ? 15 : -15;
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflateInit2 failed");
    // deflateBound() gives the worst-case size, so one deflate() call with Z_FINISH can complete;
    // the unused tail is cut off below.
    QByteArray out(qsizetype(deflateBound(&z, uLong(body.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    z.avail_in = uInt(body.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        qFatal("deflate failed");
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QString grabToPng(QWidget *widget, const QString &name)
{
    // A second grab under the same name replaces the first picture.
    const QString path = outputDir() + u'/' + name + QStringLiteral(".png");
    // What the user would see: layouts and moves still queued are done first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    widget->grab().save(path);
    return path;
}

} // namespace ruvo::test
