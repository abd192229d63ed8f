#include "app/models/model_preparation.h"

#include <QCoroSignal>

namespace parlavox::models {

QString stopModeName(StopMode mode)
{
    return mode == StopMode::pause ? QStringLiteral("pause") : QStringLiteral("cancel");
}

QCoro::Task<> PreparationCompletion::wait()
{
    if (!done_) co_await qCoro(this, &PreparationCompletion::finished);
    if (error_) std::rethrow_exception(error_);
}

void PreparationCompletion::finish(std::exception_ptr error)
{
    done_ = true;
    error_ = std::move(error);
    emit finished();
}

} // namespace parlavox::models
