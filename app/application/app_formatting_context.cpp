/*
 * Answers the layout code's questions from the application store and passes model layouts to the
 * shared chain, holding both by reference, so they must outlive this object.
 */
#include "app/application/app_formatting_context.h"

#include "app/application/ai_formatting_chain.h"
#include "app/application/app_state.h"

namespace parlavox::application {

std::optional<QString> AppFormattingContext::preferredInstructModelId() const
{
    const auto model = state_.preferredInstructModel();
    if (!model) return std::nullopt;
    return model->id;
}

// Without a jobId any queued formatting job counts. With jobId "a", a queue holding just "a" gives
// false, while "a" and "b" give true.
bool AppFormattingContext::hasPendingFormattingOtherThan(const std::optional<QString>& jobId) const
{
    for (const auto& job : state_.operationQueue()) {
        if (job->kind() == core::PendingOperation::Kind::formatting && (!jobId || job->id != *jobId)) return true;
    }
    return false;
}

core::ReportFormattingMode AppFormattingContext::effectiveFormattingMode(core::ReportFormattingMode mode) const
{
    return state_.effectiveFormattingMode(mode);
}

bool AppFormattingContext::prefersBeautifyLLMFormatting() const
{
    return state_.prefersBeautifyLLMFormatting();
}

QCoro::Task<layout::FormattingOutcome>
AppFormattingContext::runAiFormattingSerially(std::function<QCoro::Task<layout::FormattingOutcome>()> layout)
{
    // The closure is moved into the chain, which decides when it runs.
    auto running = chain_.run<layout::FormattingOutcome>(std::move(layout));
    co_return co_await running;
}

} // namespace parlavox::application
