#pragma once

#include "formatting_outcome.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace parlavox::core {
class AppNotices;
}

namespace parlavox::layout {

class FormattingContext;
class InstructModelFiles;
class LlamaServerManager;

// Lays a text out with the local instruct model, falling back to the local layout whenever the
// model path fails. Never fails.
class ModelLayoutService {
public:
    ModelLayoutService(LlamaServerManager& server, InstructModelFiles& models, FormattingContext& context,
                       core::AppNotices& notices);

    // Run through FormattingContext::runAiFormattingSerially by its callers.
    QCoro::Task<FormattingOutcome> layOutReportWithModel(QString text, bool allowBullets, bool notifyOnFailure = true,
                                                         std::optional<QString> jobId = std::nullopt);

private:
    QCoro::Task<> releaseUnlessAnotherJobWaits(std::optional<QString> jobId);

    LlamaServerManager& server_;
    InstructModelFiles& models_;
    FormattingContext& context_;
    core::AppNotices& notices_;
};

} // namespace parlavox::layout
