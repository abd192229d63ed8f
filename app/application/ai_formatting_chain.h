#pragma once

#include "app/core/async_mutex.h"

#include <QCoroTask>

#include <functional>

namespace parlavox::application {

// Runs the language-model layouts of the App one at a time, in the order they were asked for.
// A step starts when every step before it has ended, successfully or not; its caller receives
// the step's own result or error. UI thread only.
class AiFormattingChain {
public:
    AiFormattingChain() = default;

    template<typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> step)
    {
        QCoro::Task<> entering = mutex_.lock(); // bound first: see app/core/async.h
        co_await entering;
        core::AsyncMutexGuard guard(mutex_);
        auto running = step();
        co_return co_await running;
    }

private:
    core::AsyncMutex mutex_;
};

} // namespace parlavox::application
