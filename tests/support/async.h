#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <type_traits>

namespace parlavox::testing {

// Runs the event loop until the predicate holds or the time runs out. The loop sleeps between
// events; a 20 ms tick wakes it to look at what changes without an event (another process,
// another thread). processEvents with a time limit would not sleep: it drops WaitForMoreEvents
// and turns this into a loop that keeps a core busy.
template<typename Predicate>
bool waitUntil(Predicate predicate, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(20);
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs a task to completion on the test's event loop and returns its value. A task that does
// not finish in time ends the test program: it would resume later into this dead frame.
template<typename T>
T await(QCoro::Task<T> task, int timeoutMs = 120000)
{
    constexpr bool isVoid = std::is_void_v<T>;
    using Slot = std::conditional_t<isVoid, bool, std::optional<T>>;
    Slot value{};
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (isVoid) {
                co_await std::move(task);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto started = runner();
    if (!waitUntil([&] { return done; }, timeoutMs)) {
        std::fprintf(stderr, "FATAL: an awaited task did not finish within %d ms\n", timeoutMs);
        std::fflush(stderr);
        std::abort();
    }
    // Let what the finished task left queued (replies, worker clean-up) run before returning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (error) std::rethrow_exception(error);
    if constexpr (!isVoid) return std::move(*value);
}

} // namespace parlavox::testing
