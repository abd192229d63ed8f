/*
 * Drives coroutines on the test's event loop to check that a DatabaseWorker hands back results and
 * exceptions, and that an AsyncMutex lets its waiters in one after another.
 */
#include "app/storage/database_worker.h"
#include "support/async.h"

#include <gtest/gtest.h>

using namespace parlavox::storage;
using parlavox::testing::await;

TEST(DatabaseWorker, RunsInOrderAndPassesErrorsBack)
{
    DatabaseWorker worker;
    auto body = [&]() -> QCoro::Task<int> {
        int a = co_await worker.run([] { return 1; });
        co_await worker.run([] {});
        int b = co_await worker.run([] { return 2; });
        co_return a + b;
    };
    EXPECT_EQ(await(body()), 3);
    EXPECT_THROW(await(worker.run([]() -> int { throw std::runtime_error("x"); })), std::runtime_error);
}

#include "app/core/async_mutex.h"

TEST(AsyncMutex, QueuesWaitersInOrder)
{
    parlavox::core::AsyncMutex lock;
    QStringList events;
    auto holder = [&](QString name) -> QCoro::Task<> {
        co_await lock.lock();
        events.append(name + QStringLiteral(" in"));
        // Waiting here while holding the lock gives b the chance to ask for it before a is out.
        co_await parlavox::storage::DatabaseWorker().run([] {});
        events.append(name + QStringLiteral(" out"));
        lock.unlock();
    };
    // QCoro tasks start at once, so a asks for the lock before b exists.
    auto a = holder(QStringLiteral("a"));
    auto b = holder(QStringLiteral("b"));
    ASSERT_TRUE(parlavox::testing::waitUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events, (QStringList{"a in", "a out", "b in", "b out"}));
    EXPECT_FALSE(lock.isLocked());
}
