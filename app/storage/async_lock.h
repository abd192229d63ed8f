#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoroTask>

#include <deque>
#include <memory>

namespace parlavox::storage {

// A non-re-entrant lock for coroutines on one thread: waiters queue in arrival order.
class AsyncLock {
public:
    QCoro::Task<> lock();
    void unlock();
    bool isLocked() const { return locked_; }

private:
    bool locked_ = false;
    std::deque<std::shared_ptr<QPromise<void>>> waiters_;
};

// Releases the lock when it goes out of scope.
class AsyncLockGuard {
public:
    explicit AsyncLockGuard(AsyncLock& lock) : lock_(lock) {}
    ~AsyncLockGuard() { lock_.unlock(); }
    AsyncLockGuard(const AsyncLockGuard&) = delete;
    AsyncLockGuard& operator=(const AsyncLockGuard&) = delete;

private:
    AsyncLock& lock_;
};

} // namespace parlavox::storage
