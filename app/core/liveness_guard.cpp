#include "app/core/liveness_guard.h"

namespace parlavox::core::detail {

void GuardedResumption::arrive()
{
    if (!suspended_) {
        arrivedEarly_ = true;
        return;
    }
    // Nothing of this object is touched after the coroutine resumes: it frees it.
    if (owner_.isAlive()) {
        waiting_.resume();
        return;
    }
    const std::coroutine_handle<> waiting = waiting_;
    const End end = end_;
    delete this;
    end(waiting);
}

} // namespace parlavox::core::detail
