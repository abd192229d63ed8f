#include "model_layout_service.h"

#include "formatting_context.h"
#include "instruct_model_files.h"
#include "llama_server_manager.h"
#include "llm_server_error.h"
#include "local_layout.h"

#include "app/core/error.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"

#include <cmath>

namespace parlavox::layout {

using core::AppLogger;

ModelLayoutService::ModelLayoutService(LlamaServerManager& server, InstructModelFiles& models,
                                       FormattingContext& context, core::AppNotices& notices)
    : server_(server), models_(models), context_(context), notices_(notices)
{
}

QCoro::Task<> ModelLayoutService::releaseUnlessAnotherJobWaits(std::optional<QString> jobId)
{
    // Consecutive layout jobs keep the server loaded.
    if (!context_.hasPendingFormattingOtherThan(jobId)) co_await server_.release();
}

QCoro::Task<FormattingOutcome> ModelLayoutService::layOutReportWithModel(QString text, bool allowBullets,
                                                                          bool notifyOnFailure,
                                                                          std::optional<QString> jobId)
{
    const std::optional<QString> modelId = context_.preferredInstructModelId();
    if (!modelId) {
        AppLogger::instance().warning(QStringLiteral("No instruct model is configured; laying the text out locally."));
        co_return layOutLocally(text, allowBullets);
    }
    // Every failure here gets the server notice: the request's own deadline is absorbed by the
    // layout's attempts, and a start that never became healthy is a server failure.
    QString failure;
    try {
        co_await models_.ensureModelFile(*modelId);
        const int estimatedTokens = static_cast<int>(std::ceil(static_cast<double>(text.size()) / 2.6));
        co_await server_.ensureStarted(contextSizeFor(estimatedTokens), *modelId);
        const FormattingOutcome outcome = co_await server_.layOut(text, allowBullets);
        co_await releaseUnlessAnotherJobWaits(jobId);
        co_return outcome;
    } catch (...) {
        failure = core::failureText(std::current_exception());
    }
    AppLogger::instance().warning(QStringLiteral("AI formatting failed, laying out locally instead: ") + failure);
    if (notifyOnFailure) {
        notices_.pushError(QStringLiteral("errorFormattingTitle"), QStringLiteral("errorFormattingServerDescription"));
    }
    const FormattingOutcome outcome = layOutLocally(text, allowBullets);
    co_await releaseUnlessAnotherJobWaits(jobId);
    co_return outcome;
}

} // namespace parlavox::layout
