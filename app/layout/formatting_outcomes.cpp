/*
 * Carries out what follows a layout: it announces an outcome, stores a result in a report, or lays
 * out a dictation for delivery. layOutForInsertion resolves the mode through the context, then
 * runs the local rules or queues a model layout, and only logs how it went. Notices come from
 * announceFormattingOutcome alone, which the insertion path does not call.
 */
#include "formatting_outcomes.h"

#include "formatting_context.h"
#include "local_layout.h"
#include "model_layout_service.h"

#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/core/pending_operation.h"

#include <QDateTime>

namespace parlavox::layout {

using core::AppLogger;

void announceFormattingOutcome(const FormattingOutcome& outcome, bool degraded, core::AppNotices& notices)
{
    const QString reason = outcome.reason.value_or(QString());
    switch (outcome.kind) {
    case FormattingOutcomeKind::model:
        AppLogger::instance().info(
            QStringLiteral("Report laid out by the model in %1 paragraphs.").arg(outcome.paragraphCount));
        break;
    case FormattingOutcomeKind::local:
        AppLogger::instance().info(
            QStringLiteral("Report laid out locally in %1 paragraphs.").arg(outcome.paragraphCount));
        // A local layout that was asked for passes without a notice; only one that replaced the
        // model is explained.
        if (degraded) {
            notices.pushInfo(QStringLiteral("notificationFormattingLocalFallbackTitle"),
                             QStringLiteral("notificationFormattingLocalFallbackDescription"));
        }
        break;
    case FormattingOutcomeKind::deterministic:
        AppLogger::instance().warning(QStringLiteral("Layout fell back to the cue words: ") + reason);
        notices.pushInfo(QStringLiteral("notificationFormattingFallbackTitle"),
                         QStringLiteral("notificationFormattingFallbackDescription"));
        break;
    case FormattingOutcomeKind::noBoundaries:
        AppLogger::instance().warning(QStringLiteral("Nothing to lay out: ") + reason);
        notices.pushError(QStringLiteral("errorFormattingTitle"),
                          QStringLiteral("errorFormattingNoPunctuationDescription"));
        break;
    case FormattingOutcomeKind::failed:
        notices.pushError(QStringLiteral("errorFormattingTitle"), QStringLiteral("errorFormattingServerDescription"));
        break;
    }
}

// Needs job.report to point to a report. The text and the map replace the old ones whole, with no
// merging.
void applyFormattingResult(core::PendingFormatting& job, const ReportFormattingResult& result)
{
    // The job ends with this step; the queue drops it when its runner returns.
    core::Report& report = *job.report;
    report.llmContent = result.text;
    report.errorsAndSuggestions = result.errorsAndSuggestions;
    // Counts every write, even one that leaves the text as it was: revision 2 becomes 3.
    report.formattingRevision += 1;
    report.updatedAt = QDateTime::currentDateTime();
}

// The text is held by value because the coroutine can suspend; context and modelLayout are
// references and must outlive the returned task.
QCoro::Task<QString> layOutForInsertion(QString text, core::ReportFormattingMode mode, FormattingContext& context,
                                        ModelLayoutService& modelLayout)
{
    const core::ReportFormattingMode effective = context.effectiveFormattingMode(mode);
    const bool allowBullets = context.prefersBeautifyLLMFormatting();
    // Starts as an empty failed outcome, so the dictated text is still returned if no case fills
    // it.
    FormattingOutcome outcome;
    switch (effective) {
    case core::ReportFormattingMode::off: co_return text;
    case core::ReportFormattingMode::local: outcome = layOutLocally(text, allowBullets); break;
    case core::ReportFormattingMode::ai: {
        // Copies the text, since the context may call this later, once earlier model layouts have
        // ended.
        auto layOut = [&modelLayout, text, allowBullets] {
            return modelLayout.layOutReportWithModel(text, allowBullets, false);
        };
        auto laidOut = context.runAiFormattingSerially(std::move(layOut));
        outcome = co_await std::move(laidOut);
    } break;
    }
    AppLogger::instance().info(QStringLiteral("Dictation laid out for insertion in %1 mode: %2, %3 paragraph(s).")
                                   .arg(core::enumName(effective), kindName(outcome.kind))
                                   .arg(outcome.paragraphCount));
    // Whitespace alone counts as empty too, so a layout without visible text never replaces the
    // dictation.
    co_return outcome.isEmpty() ? text : outcome.text;
}

} // namespace parlavox::layout
