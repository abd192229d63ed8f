#pragma once

#include "app/core/serial_gate.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace parlavox::application {

// Runs the language-model layouts of the App one at a time, in the order they were asked for.
// A step starts when every step before it has ended, successfully or not; its caller receives
// the step's own result or error. UI thread only.
class AiFormattingChain {
public:
    explicit AiFormattingChain(QObject* context) : gate_(context) {}

    template<typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> step)
    {
        auto entering = gate_.enter(); // bound first: see the co_await temporaries trap of GCC
        co_await entering;
        std::exception_ptr failure;
        std::optional<T> result;
        try {
            auto running = step();
            result.emplace(co_await running);
        } catch (...) {
            failure = std::current_exception();
        }
        gate_.leave();
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*result);
    }

private:
    core::SerialGate gate_;
};

} // namespace parlavox::application
