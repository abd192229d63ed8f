/*
 * Carries out one layout job: the report's text goes through the local rules or the model
 * callback, and the result is written into the report, saved and then handed to the app state. The
 * report must be listed both before the layout and after it, because the coroutine can suspend
 * while the model works and the list can change meanwhile. A job that gives no result ends marked
 * as skipped.
 */
#include "app/application/formatting_jobs.h"

#include "app/core/app_logger.h"
#include "app/application/app_state.h"
#include "app/layout/formatting_outcomes.h"
#include "app/layout/local_layout.h"
#include "app/storage/report_service.h"

#include <optional>

namespace parlavox::application {

using core::AppLogger;
using core::ReportFormattingMode;

FormattingJobs::FormattingJobs(AppState& state, storage::ReportService& reports, core::AppNotices& notices,
                               LayOutWithModel layOutWithModel)
    : state_(state), reports_(reports), notices_(notices), layOutWithModel_(std::move(layOutWithModel))
{}

bool FormattingJobs::isListed(const core::ReportPtr& report) const
{
    const auto& reports = state_.reports().value();
    if (!reports) return false;
    // Matched by id, not by pointer, so a report replaced by another object with the same id still
    // counts as listed.
    return std::any_of(reports->begin(), reports->end(),
                       [&](const core::ReportPtr& listed) { return listed->id == report->id; });
}

QCoro::Task<> FormattingJobs::runFormatting(std::shared_ptr<core::PendingFormatting> job)
{
    const core::ReportPtr report = job->report;
    // A copy, so the model's input stays the same if the report's content changes during the wait.
    const QString text = report->content;
    std::optional<layout::FormattingOutcome> outcome;
    if (!isListed(report)) {
        AppLogger::instance().info(QStringLiteral("Report ") + report->id
                                   + QStringLiteral(" was deleted before its layout; nothing to do."));
    } else if (text.trimmed().isEmpty()) {
        AppLogger::instance().info(QStringLiteral("Report ") + report->id
                                   + QStringLiteral(" has no dictated text to lay out."));
    } else {
        const ReportFormattingMode mode = state_.effectiveFormattingMode(job->mode);
        AppLogger::instance().info(QStringLiteral("Formatting ") + report->id + QStringLiteral(" in ")
                                   + core::enumName(mode) + QStringLiteral(" mode."));
        switch (mode) {
        case ReportFormattingMode::ai: {
            auto layingOut = layOutWithModel_(text, job->beautify, job->id);
            outcome = co_await layingOut;
            break;
        }
        case ReportFormattingMode::local: outcome = layout::layOutLocally(text, job->beautify); break;
        // Leaves the outcome empty, so the job falls through to the skipped ending.
        case ReportFormattingMode::off: break;
        }
    }
    // Deleted while the model worked: the result has nowhere to go.
    if (outcome && isListed(report)) {
        layout::announceFormattingOutcome(*outcome, state_.isFormattingDegraded(), notices_);
        layout::applyFormattingResult(*job, layout::ReportFormattingResult{outcome->text, {}});
        // Saved before the state is updated: if saving throws, replaceReport is not reached.
        auto saving = reports_.save(report);
        co_await saving;
        state_.replaceReport(report);
        co_return;
    }
    job->startedAt.reset();
    job->skipped = true;
}

} // namespace parlavox::application
