#pragma once

// The async toolkit of the App: every area starts, awaits and serialises its asynchronous
// work with these, so that there is one way to do each.
//
//   runOnWorker(pool, work)   runs work on a worker thread; the returned task gives its
//                             result or rethrows its exception where it is awaited
//   startDetached(task, what) starts a task nobody awaits; an exception it ends with is
//                             logged with what, never lost nor let into the event loop
//   AsyncMutex                one coroutine at a time, waiters in arrival order
//                             (app/core/async_mutex.h)
//   whileAlive(owner, task)   awaits on behalf of an object that may go meanwhile: resumes
//                             only while it lives (app/core/liveness_guard.h)
//
// GCC 12 trap: never put a temporary inside a co_await expression. GCC destroys the
// temporaries of a co_await expression twice (a task, a lambda or a moved argument built in
// the expression is freed twice). Bind what is awaited to a local first, then await the local:
//     QCoro::Task<Report> loading = repository.load(id);
//     Report report = co_await loading;
// Coroutine parameters are taken by value for the same reason (a reference parameter may
// dangle once the coroutine is suspended).

#include "app/core/async_mutex.h"

#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace parlavox::core {

namespace detail {

// What a worker hands back: its value or the exception it ended with.
template<typename R>
struct WorkerOutcome {
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr error;
};

template<typename R>
QCoro::Task<R> awaitWorkerOutcome(QFuture<std::shared_ptr<WorkerOutcome<R>>> future)
{
    std::shared_ptr<WorkerOutcome<R>> outcome = co_await future;
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*outcome->value);
}

void logDetachedFailure(const QString& what, std::exception_ptr error);

} // namespace detail

// Runs work (a callable taking nothing, moved to the worker with what it captured) on a thread
// of pool. Not a coroutine itself: the callable never lives in a coroutine frame. Give the
// worker copies, never references to what the UI thread changes.
template<typename F>
auto runOnWorker(QThreadPool* pool, F work) -> QCoro::Task<std::invoke_result_t<F&>>
{
    using R = std::invoke_result_t<F&>;
    QFuture<std::shared_ptr<detail::WorkerOutcome<R>>> future = QtConcurrent::run(
        pool, [work = std::move(work)]() mutable {
            auto outcome = std::make_shared<detail::WorkerOutcome<R>>();
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                } else {
                    outcome->value.emplace(work());
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
            return outcome;
        });
    return detail::awaitWorkerOutcome<R>(std::move(future));
}

// Starts task without awaiting it. It runs to its end on its own; an exception it ends with is
// logged as "<what> failed: <text>". A result it gives is dropped.
void startDetached(QCoro::Task<> task, QString what);

namespace detail {

template<typename T>
QCoro::Task<> dropResult(QCoro::Task<T> task)
{
    co_await task;
}

} // namespace detail

template<typename T>
void startDetached(QCoro::Task<T> task, QString what)
{
    startDetached(detail::dropResult(std::move(task)), std::move(what));
}

} // namespace parlavox::core
