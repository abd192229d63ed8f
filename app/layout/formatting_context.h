#pragma once

#include "formatting_outcome.h"

#include "app/core/settings_enums.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace parlavox::layout {

// What the layouts read of the application's state and queue. The application core provides
// it over AppState and AppController.
class FormattingContext {
public:
    virtual ~FormattingContext() = default;
    // The id of AppState.preferredInstructModel, or none.
    virtual std::optional<QString> preferredInstructModelId() const = 0;
    // Whether the operation queue holds a PendingFormatting other than the given job (any one
    // when no job is given).
    virtual bool hasPendingFormattingOtherThan(const std::optional<QString>& jobId) const = 0;
    // AppState.effectiveFormattingMode: ai becomes local while the instruct model is not ready.
    virtual core::ReportFormattingMode effectiveFormattingMode(core::ReportFormattingMode mode) const = 0;
    virtual bool prefersBeautifyLLMFormatting() const = 0;
    // AppController.runAiFormattingSerially: runs the layout after every model layout started
    // before it has ended, and gives its outcome.
    virtual QCoro::Task<FormattingOutcome>
    runAiFormattingSerially(std::function<QCoro::Task<FormattingOutcome>()> layout) = 0;
};

} // namespace parlavox::layout
