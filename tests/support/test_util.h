#pragma once
// Small helpers shared by the tests.

#include <QByteArray>
// QCOMPARE of two Json values weighs every qCompare overload, the qfloat16
// one among them, which needs that type complete (<QTest> alone declares it).
#include <QFloat16>
#include <QEventLoop>
#include <QList>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace ruvo::test {

namespace detail {
template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error,
                          bool *done, QEventLoop *loop)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
QCoro::Task<void> runInto(QCoro::Task<void> task, std::exception_ptr *error, bool *done,
                          QEventLoop *loop);
} // namespace detail

// Runs a task to completion on a nested event loop and returns its result,
// rethrowing what it threw. Use this, not QCoro::waitFor: QCoro 0.8's
// waitFor never returns when the task throws.
template <typename T> T runSync(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runInto(std::move(task), &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
void runSync(QCoro::Task<void> task);

// Runs a task to completion and returns what it threw (null when it
// completed).
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        runSync(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The kind of a failure as a short word: "api", "timeout", "transport",
// "format", "type", "file", "argument", "other" or "none".
QString kindOf(std::exception_ptr failure);

// "prefix" followed by n in decimal, for building numbered fixtures (GCC 12
// warns falsely about std::string concatenation at -O3).
std::string numbered(const char *prefix, long long n);

// How many of the lines ("METHOD /path?query" of a fake server) begin with
// prefix.
int countLines(const QList<QByteArray> &lines, const QByteArray &prefix);

// Where tests put the pictures they grab (created on first use).
QString outputDir();
// Grabs a widget to <outputDir>/<name>.png and returns the path.
QString grabToPng(QWidget *widget, const QString &name);

// A body in a content coding as a server sends it: "gzip", "deflate"
// (zlib's framing, as HTTP means it) or "bare deflate" (no framing, as some
// servers send "deflate").
QByteArray coded(const QByteArray &body, const char *coding);

} // namespace ruvo::test
