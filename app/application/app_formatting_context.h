#pragma once

#include "app/layout/formatting_context.h"

namespace parlavox::application {

class AppState;
class AiFormattingChain;

// What the layouts read of the application: the store's instruct model, modes and queue, and
// the App's one serial chain of model layouts.
class AppFormattingContext : public layout::FormattingContext {
public:
    AppFormattingContext(AppState& state, AiFormattingChain& chain) : state_(state), chain_(chain) {}

    std::optional<QString> preferredInstructModelId() const override;
    bool hasPendingFormattingOtherThan(const std::optional<QString>& jobId) const override;
    core::ReportFormattingMode effectiveFormattingMode(core::ReportFormattingMode mode) const override;
    bool prefersBeautifyLLMFormatting() const override;
    QCoro::Task<layout::FormattingOutcome>
    runAiFormattingSerially(std::function<QCoro::Task<layout::FormattingOutcome>()> layout) override;

private:
    AppState& state_;
    AiFormattingChain& chain_;
};

} // namespace parlavox::application
