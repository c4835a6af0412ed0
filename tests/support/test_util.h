#pragma once
// Small helpers shared by the tests.

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <exception>
#include <functional>

namespace ruvo::test {

// Runs a task to completion on a nested event loop and returns what it
// threw (null when it completed).
template <typename T> std::exception_ptr failureOf(QCoro::Task<T> task)
{
    try {
        QCoro::waitFor(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The kind of a failure as a short word: "api", "timeout", "transport",
// "format", "type", "argument", "other" or "none".
QString kindOf(std::exception_ptr failure);

// Where tests put the pictures they grab (created on first use).
QString outputDir();
// Grabs a widget to <outputDir>/<name>.png and returns the path.
QString grabToPng(QWidget *widget, const QString &name);

} // namespace ruvo::test
