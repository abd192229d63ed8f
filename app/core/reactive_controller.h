#pragma once

#include <QMetaObject>
#include <QObject>
#include <QProperty>

#include <functional>
#include <memory>
#include <vector>

namespace parlavox::core {

// A subscription to a stream of events (a signal connection, a callback registration):
// cancelling it stops further deliveries.
class Subscription {
public:
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    explicit Subscription(QMetaObject::Connection connection)
        : cancel_([connection] { QObject::disconnect(connection); })
    {}
    void cancel()
    {
        if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
    }

private:
    std::function<void()> cancel_;
};

// Base of the long-lived services and view controllers that observe the store or listen to
// streams: it keeps their reactions and subscriptions so that dispose() releases them all.
class ReactiveController {
public:
    using ReactionDisposer = std::function<void()>;

    ReactiveController() { initDisposables(); }
    virtual ~ReactiveController() { ReactiveController::dispose(); }
    ReactiveController(const ReactiveController&) = delete;
    ReactiveController& operator=(const ReactiveController&) = delete;

    void initDisposables();
    // Stops every reaction, then cancels every subscription, each in installation order.
    void dispose();
    void cancelSubscriptions();

protected:
    void addReactionDisposer(ReactionDisposer disposer) { reactionDisposers_.push_back(std::move(disposer)); }
    void addSubscription(Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }
    void addSubscription(QMetaObject::Connection connection) { subscriptions_.emplace_back(connection); }

    // Runs effect() after every change of the observable (not at installation).
    template<typename T, typename Effect>
    void observe(QBindable<T> source, Effect effect)
    {
        auto notifier = std::make_shared<QPropertyNotifier>(source.addNotifier(std::move(effect)));
        addReactionDisposer([notifier]() mutable { notifier.reset(); });
    }

    // Tracks expression() like a derived value and runs effect(result) each time its result
    // changes (not at installation). Returns nothing; dispose() stops it.
    template<typename Expression, typename Effect>
    void reaction(Expression expression, Effect effect)
    {
        using Result = std::decay_t<decltype(expression())>;
        struct Tracker {
            QProperty<Result> value;
            QPropertyNotifier notifier;
        };
        auto tracker = std::make_shared<Tracker>();
        tracker->value.setBinding(std::move(expression));
        Tracker* raw = tracker.get();
        tracker->notifier = tracker->value.addNotifier(
            [raw, effect = std::move(effect)] { effect(raw->value.value()); });
        addReactionDisposer([tracker]() mutable { tracker.reset(); });
    }

private:
    std::vector<ReactionDisposer> reactionDisposers_;
    std::vector<Subscription> subscriptions_;
};

} // namespace parlavox::core
