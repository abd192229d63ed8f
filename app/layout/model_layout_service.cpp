/*
 * Runs one text through the locally served model and uses the cue-phrase layout when a step before
 * the result throws. The order matters: the model file is ensured first, then the server is
 * started with a context sized for the text, and only then is the layout requested. After success
 * or failure the server is released unless other formatting work is pending. The service keeps
 * only references, so the four objects given to it must outlive it.
 */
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
{}

// The current job's id is passed along so that the job does not count itself as the one waiting,
// which would keep the server loaded.
QCoro::Task<> ModelLayoutService::releaseUnlessAnotherJobWaits(std::optional<QString> jobId)
{
    // Consecutive layout jobs keep the server loaded.
    if (context_.hasPendingFormattingOtherThan(jobId)) co_return;
    auto releasing = server_.release();
    co_await releasing;
}

QCoro::Task<FormattingOutcome> ModelLayoutService::layOutReportWithModel(QString text, bool allowBullets,
                                                                         bool notifyOnFailure,
                                                                         std::optional<QString> jobId)
{
    const std::optional<QString> modelId = context_.preferredInstructModelId();
    if (!modelId) {
        AppLogger::instance().warning(QStringLiteral("No instruct model is configured; laying the text out locally."));
        // Nothing has been started at this point, so there is no server to release, and no notice
        // is shown even with notifyOnFailure set.
        co_return layOutLocally(text, allowBullets);
    }
    // The request's own deadline is absorbed by the layout's attempts; a start that never became
    // healthy in time and a text that does not fit the model get their own notices.
    QString failure;
    // co_await is not allowed inside a catch handler, so the handlers only record the failure and
    // the notice key; the fallback and the awaited release come after them.
    QString description = QStringLiteral("errorFormattingServerDescription");
    try {
        auto ensuring = models_.ensureModelFile(*modelId);
        co_await ensuring;
        // Uses the same ratio as the chunking: 1000 code units count as 385 tokens.
        const int estimatedTokens = static_cast<int>(std::ceil(static_cast<double>(text.size()) / 2.6));
        auto starting = server_.ensureStarted(contextSizeFor(estimatedTokens), *modelId);
        co_await starting;
        auto layingOut = server_.layOut(text, allowBullets);
        const FormattingOutcome outcome = co_await layingOut;
        auto releasing = releaseUnlessAnotherJobWaits(jobId);
        co_await releasing;
        co_return outcome;
    } catch (const ContextOverflowError&) {
        failure = core::failureText(std::current_exception());
        description = QStringLiteral("errorFormattingTooLongDescription");
    } catch (const LlmTimeoutError&) {
        failure = core::failureText(std::current_exception());
        description = QStringLiteral("errorFormattingTimeoutDescription");
    } catch (...) {
        failure = core::failureText(std::current_exception());
    }
    AppLogger::instance().warning(QStringLiteral("AI formatting failed, laying out locally instead: ") + failure);
    if (notifyOnFailure) notices_.pushError(QStringLiteral("errorFormattingTitle"), description);
    const FormattingOutcome outcome = layOutLocally(text, allowBullets);
    // The failure may have come after the server was started, so this path has to release it too.
    auto releasing = releaseUnlessAnotherJobWaits(jobId);
    co_await releasing;
    co_return outcome;
}

} // namespace parlavox::layout
