/*
 * Releases the reactions and subscriptions a controller has collected; each list is moved out
 * before its callbacks run, so a repeated release finds nothing left to stop.
 */
#include "app/core/reactive_controller.h"

namespace parlavox::core {

void ReactiveController::initDisposables()
{
    reactionDisposers_.clear();
    subscriptions_.clear();
}

void ReactiveController::dispose()
{
    auto disposers = std::exchange(reactionDisposers_, {});
    for (auto& disposer : disposers) disposer();
    cancelSubscriptions();
}

void ReactiveController::cancelSubscriptions()
{
    auto subscriptions = std::exchange(subscriptions_, {});
    for (auto& subscription : subscriptions) subscription.cancel();
}

} // namespace parlavox::core
