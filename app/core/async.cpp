#include "app/core/async.h"

#include "app/core/app_error.h"
#include "app/core/app_logger.h"

namespace parlavox::core {

namespace detail {

void logDetachedFailure(const QString& what, std::exception_ptr error)
{
    AppLogger::instance().warning(what + QStringLiteral(" failed: ") + failureText(error));
}

} // namespace detail

namespace {

// Parameters by value: the task and the text live in this frame until it ends.
QCoro::Task<> awaitDetached(QCoro::Task<> task, QString what)
{
    try {
        co_await task;
    } catch (...) {
        detail::logDetachedFailure(what, std::current_exception());
    }
}

} // namespace

void startDetached(QCoro::Task<> task, QString what)
{
    // A QCoro task runs on without its handle: the frame is freed when it ends.
    [[maybe_unused]] QCoro::Task<> running = awaitDetached(std::move(task), std::move(what));
}

} // namespace parlavox::core
