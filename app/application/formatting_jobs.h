#pragma once

#include "app/core/pending_operation.h"
#include "app/layout/formatting_outcome.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace parlavox::core {
class AppNotices;
}
namespace parlavox::storage {
class ReportService;
}

namespace parlavox::application {

class AppState;
// The body of a report's layout job: the effective mode, the local rules or the language model
// (one model layout at a time), the result written into the report and saved.
class FormattingJobs {
public:
    // The model layout of a text for a job, run on the serial chain; never fails for model errors.
    using LayOutWithModel =
        std::function<QCoro::Task<layout::FormattingOutcome>(QString text, bool beautify, QString jobId)>;

    FormattingJobs(AppState& state, storage::ReportService& reports, core::AppNotices& notices,
                   LayOutWithModel layOutWithModel);

    QCoro::Task<> runFormatting(std::shared_ptr<core::PendingFormatting> job);

private:
    bool isListed(const core::ReportPtr& report) const;

    AppState& state_;
    storage::ReportService& reports_;
    core::AppNotices& notices_;
    LayOutWithModel layOutWithModel_;
};

} // namespace parlavox::application
