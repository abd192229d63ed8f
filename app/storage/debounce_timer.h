#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace parlavox::storage {

// A one-shot timer that every restart pushes back: runs its action once the restarts pause.
class DebounceTimer {
public:
    virtual ~DebounceTimer() = default;

    void setAction(std::function<void()> action) { action_ = std::move(action); }
    virtual void restart() = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;

protected:
    void expire()
    {
        if (action_) action_();
    }

private:
    std::function<void()> action_;
};

// DebounceTimer over a QTimer on the calling thread's event loop.
class QtDebounceTimer final : public DebounceTimer {
public:
    explicit QtDebounceTimer(std::chrono::milliseconds interval)
    {
        timer_.setSingleShot(true);
        timer_.setInterval(interval);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { expire(); });
    }
    void restart() override { timer_.start(); }
    void cancel() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    std::chrono::milliseconds interval() const { return timer_.intervalAsDuration(); }

private:
    QTimer timer_;
};

} // namespace parlavox::storage
