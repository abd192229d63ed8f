#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoroTask>

#include <deque>
#include <memory>

namespace parlavox::core {

// A non-re-entrant lock for coroutines on one thread: waiters queue in arrival order.
class AsyncMutex {
public:
    QCoro::Task<> lock();
    void unlock();
    bool isLocked() const { return locked_; }

private:
    bool locked_ = false;
    std::deque<std::shared_ptr<QPromise<void>>> waiters_;
};

// Releases the lock when it goes out of scope.
class AsyncMutexGuard {
public:
    explicit AsyncMutexGuard(AsyncMutex& lock) : lock_(lock) {}
    ~AsyncMutexGuard() { lock_.unlock(); }
    AsyncMutexGuard(const AsyncMutexGuard&) = delete;
    AsyncMutexGuard& operator=(const AsyncMutexGuard&) = delete;

private:
    AsyncMutex& lock_;
};

} // namespace parlavox::core
