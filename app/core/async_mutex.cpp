#include "app/core/async_mutex.h"

#include <QCoroFuture>

namespace parlavox::core {

QCoro::Task<> AsyncMutex::lock()
{
    if (!locked_) {
        locked_ = true;
        co_return;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> turn = promise->future();
    waiters_.push_back(std::move(promise));
    // The releasing holder hands the lock over: it stays locked for us.
    co_await turn;
}

void AsyncMutex::unlock()
{
    if (waiters_.empty()) {
        locked_ = false;
        return;
    }
    auto next = std::move(waiters_.front());
    waiters_.pop_front();
    next->finish();
}

} // namespace parlavox::core
