/*
 * Keeps the outcome of finish() in the object, so that waiters resumed by the signal and later
 * callers meet the same error.
 */
#include "app/core/shared_completion.h"

#include <QCoroSignal>

namespace parlavox::core {

QCoro::Task<> SharedCompletion::wait()
{
    if (!done_) co_await qCoro(this, &SharedCompletion::finished);
    if (error_) std::rethrow_exception(error_);
}

void SharedCompletion::finish(std::exception_ptr error)
{
    done_ = true;
    error_ = std::move(error);
    Q_EMIT finished();
}

} // namespace parlavox::core
