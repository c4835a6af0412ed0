#pragma once
// The one place where screens' requests are awaited (see screen_kit.h for
// why): operation callables, the client tied to its screen, and perform().

#include "api/api_client.h"
#include "api/http.h"
#include "widgets/screen_helpers.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace ruvo::ui {

struct Confirmation;

namespace kit {

template <typename Op>
inline constexpr bool isOrgOp = std::is_invocable_v<Op, ApiClient, QString>;
template <typename Op>
inline constexpr bool isClientOp = !isOrgOp<Op> && std::is_invocable_v<Op, ApiClient>;
template <typename Op>
inline constexpr bool isPlainOp = !isOrgOp<Op> && !isClientOp<Op> && std::is_invocable_v<Op>;

// The task type an operation returns, and its value type.
template <typename Op> struct OpTask;
template <typename Op>
    requires isOrgOp<Op>
struct OpTask<Op> {
    using type = std::invoke_result_t<Op, ApiClient, QString>;
};
template <typename Op>
    requires isClientOp<Op>
struct OpTask<Op> {
    using type = std::invoke_result_t<Op, ApiClient>;
};
template <typename Op>
    requires isPlainOp<Op>
struct OpTask<Op> {
    using type = std::invoke_result_t<Op>;
};
template <typename Op> using ResultOf = typename OpTask<Op>::type::value_type;

// What a finished operation hands on: its value (none for void).
template <typename T> struct Done {
    using type = std::function<void(T)>;
};
template <> struct Done<void> {
    using type = std::function<void()>;
};
template <typename T> using DoneFn = typename Done<T>::type;
using FailedFn = std::function<void(std::exception_ptr)>;

// The session of the screens, or a stand-in that fails every request.
ApiClient sessionClient();
std::optional<QString> currentOrganisation();
bool isCancelled(std::exception_ptr failure);

// Answers are taken in one at a time, each in a turn of the event loop of
// its own with the next turn left to the layout and paint it caused
// (pace::kAnswerTurns, core/turn_queue.h). An answer awaits its turn here;
// it goes on at once when no other answer was taken in this turn or the
// one before, else later, in the order they came.
struct AnswerTurn {
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const noexcept {}
};

// The answers taken so far, process-wide: each counts once it was handled
// (its `done` or `failed` has run) or dropped (its owner is gone, or it
// was cancelled). A test that saw the server deliver an answer waits for
// this count to move past it before it checks what the answer did.
quint64 answersTaken();
// Counts its answer as taken when it goes (at the end of perform()).
struct AnswerTaken {
    AnswerTaken() = default;
    AnswerTaken(const AnswerTaken &) = delete;
    AnswerTaken &operator=(const AnswerTaken &) = delete;
    ~AnswerTaken();
};

// Binds an operation to a client tied to `owner` (and to the organisation)
// as a callable of no arguments that starts the task.
template <typename Op> auto bind(const QObject *owner, Op op, std::optional<QString> org)
{
    ApiClient client = sessionClient().withCaller(owner);
    if constexpr (isOrgOp<Op>)
        return [client, op = std::move(op), org = org.value_or(QString())] { return op(client, org); };
    else if constexpr (isClientOp<Op>)
        return [client, op = std::move(op)] { return op(client); };
    else
        return [op = std::move(op)] { return op(); };
}

// The one place where the kit awaits. Every parameter is taken by value
// and the task is named before it is awaited. `done` or `failed` run only
// while `owner` exists; a request cancelled with its owner ends silently.
template <typename Start, typename T = typename std::invoke_result_t<Start>::value_type>
QCoro::Task<void> perform(QPointer<const QObject> owner, Start start, DoneFn<T> done, FailedFn failed)
{
    // The answer (a stand-in for void operations).
    using Held = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Held> value;
    std::exception_ptr failure;
    try {
        auto task = start();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value.emplace(true);
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await AnswerTurn{};
    const AnswerTaken taken;
    if (!owner)
        co_return;
    if (!failure) {
        if (done) {
            if constexpr (std::is_void_v<T>)
                done();
            else
                done(std::move(*value));
        }
        co_return;
    }
    if (!isCancelled(failure) && failed)
        failed(failure);
}

// A slow step after an operation, kept off the UI thread: awaits `task`,
// then runs `convert` on its value on a worker thread, where the value is
// also freed (formatting a reply of megabytes and dropping its JSON tree
// would stall the window). Loads and actions take the result like any
// other operation's:
//
//   act([](ApiClient api) { return ui::kit::thenOnWorker(api.rawRequest(m, p), &_shownReply); }, ...);
//
// `convert` must touch nothing but its argument.
template <typename T, typename F, typename R = std::invoke_result_t<F, T>>
QCoro::Task<R> thenOnWorker(QCoro::Task<T> task, F convert)
{
    T value = co_await std::move(task);
    std::function<R()> work = [value = std::move(value), convert]() mutable {
        T taken = std::move(value);
        return convert(std::move(taken));
    };
    QCoro::Task<R> converting = http::computeOnWorker(std::move(work));
    co_return co_await std::move(converting);
}

// Asks the confirmation, then starts `next` on yes while `owner` exists.
QCoro::Task<void> confirmThen(QPointer<QWidget> owner, Confirmation confirmation, std::function<void()> next);
// Opens the dialog modally; `accepted` runs on Accepted while `owner` exists.
QCoro::Task<void> dialogThen(QPointer<QWidget> owner, QDialog *dialog, std::function<void()> accepted,
                             std::function<void()> closed);

} // namespace kit

} // namespace ruvo::ui
