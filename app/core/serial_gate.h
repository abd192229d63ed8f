#pragma once

#include <QObject>
#include <QTimer>

#include <coroutine>
#include <deque>

namespace parlavox::core {

// Lets asynchronous runs through one at a time, in arrival order. UI thread only.
//   co_await gate.enter();  ...  gate.leave();
class SerialGate {
public:
    explicit SerialGate(QObject* context) : context_(context) {}

    struct Entry {
        SerialGate* gate;
        bool await_ready() const
        {
            if (gate->busy_) return false;
            gate->busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { gate->waiters_.push_back(waiter); }
        void await_resume() const {}
    };

    Entry enter() { return Entry{this}; }

    // Hands the gate to the next waiter (resumed from the event loop), or opens it.
    void leave()
    {
        if (waiters_.empty()) {
            busy_ = false;
            return;
        }
        const std::coroutine_handle<> next = waiters_.front();
        waiters_.pop_front();
        QTimer::singleShot(0, context_, [next] { next.resume(); });
    }

private:
    QObject* context_;
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

} // namespace parlavox::core
