/*
 * Runs work on a thread pool, in detached tasks and under a coroutine mutex, and checks what comes
 * back. The helpers await and waitUntil drive each task to its end, so a result, an exception or a
 * log line is examined only once it has arrived.
 */
#include "app/core/async.h"

#include "support/async.h"
#include "support/log_capture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace parlavox::core;
using parlavox::testing::await;
using parlavox::testing::LogCapture;
using parlavox::testing::waitUntil;

TEST(RunOnWorker, GivesTheResultFromAnotherThread)
{
    QThreadPool pool;
    QThread* const caller = QThread::currentThread();
    auto running = runOnWorker(&pool, [caller] { return QThread::currentThread() != caller; });
    EXPECT_TRUE(await(std::move(running)));
}

TEST(RunOnWorker, RethrowsTheWorkersExceptionWhereAwaited)
{
    QThreadPool pool;
    auto failing = [&]() -> QCoro::Task<QString> {
        try {
            auto running = runOnWorker(&pool, []() -> int { throw std::runtime_error("disk full"); });
            co_await running;
        } catch (const std::runtime_error& error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    };
    EXPECT_EQ(await(failing()), QStringLiteral("disk full"));
}

TEST(StartDetached, LogsTheExceptionATaskEndsWith)
{
    // The capture is in place before the task starts, because the task may fail during the
    // startDetached call itself.
    LogCapture log;
    bool ran = false;
    auto failing = [](bool* ran) -> QCoro::Task<> {
        *ran = true;
        // The co_return below cannot be reached, but it makes the lambda a coroutine. Without it
        // the throw would leave the call before startDetached had a task.
        throw std::runtime_error("socket closed");
        co_return;
    };
    startDetached(failing(&ran), QStringLiteral("Closing the server"));
    EXPECT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Closing the server failed: socket closed")); }));
    EXPECT_TRUE(ran);
}

TEST(AsyncMutex, LetsOneHolderInAtATimeInArrivalOrder)
{
    AsyncMutex mutex;
    QStringList events;
    QThreadPool pool;
    auto holder = [&](QString name) -> QCoro::Task<> {
        auto entering = mutex.lock();
        co_await entering;
        // The guard is made only once the lock is held, and its end lets the next holder in.
        AsyncMutexGuard guard(mutex);
        events.append(name + QStringLiteral(" in"));
        auto working = runOnWorker(&pool, [] {});
        co_await working;
        events.append(name + QStringLiteral(" out"));
    };
    auto a = holder(QStringLiteral("a"));
    auto b = holder(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events, (QStringList{"a in", "a out", "b in", "b out"}));
    EXPECT_FALSE(mutex.isLocked());
}
