/*
 * Runs queued transcription and formatting jobs one at a time, in the order they were added. The
 * enqueue methods append to the queue held in AppState and call startQueue, which starts runQueue
 * detached. runQueue returns at once when the queue is empty, a job is running or the first job
 * cannot run yet, so startQueue may be called at any moment. A job stays at the head of the queue
 * while it runs and is removed afterwards, whether it succeeded or failed.
 */
#include "app/application/operation_queue_runner.h"

#include "app/audio/wav_format.h"
#include "app/core/async.h"
#include "app/core/app_error.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/application/app_state.h"
#include "app/core/row_id.h"

#include <QTimer>

namespace parlavox::application {

using core::AppLogger;
using core::PendingOperation;
using core::PendingOperationPtr;

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The context object guards the timer that starts the next job: once it is destroyed, the timer's
// callback no longer fires. The callback uses this runner, so the context must not outlive it.
OperationQueueRunner::OperationQueueRunner(AppState& state, core::AppNotices& notices, RunJob runJob, QObject* context)
    : state_(state), notices_(notices), runJob_(std::move(runJob)), context_(context)
{}

void OperationQueueRunner::enqueueTranscription(core::ReportPtr report, QString language, QString audioPath,
                                                std::optional<std::chrono::microseconds> duration,
                                                std::optional<core::DictationTargetArming> dictationTarget,
                                                bool enableSpecificAudioFormatting)
{
    state_.appendOperation(std::make_shared<core::PendingTranscription>(
        core::newRowId(), std::move(report), std::move(language), std::move(audioPath), duration,
        std::move(dictationTarget), enableSpecificAudioFormatting));
    startQueue();
}

void OperationQueueRunner::enqueueRetranscription(QString language, core::ReportPtr report, core::TranscriptionPtr take)
{
    // A take is queued for retranscription once at most; a repeated request is dropped while the
    // first is pending.
    if (state_.isRetranscriptionPending(take->id)) return;
    state_.appendOperation(std::make_shared<core::PendingRetranscription>(
        core::newRowId(), std::move(report), std::move(language), take->id, state_.enableSpecificAudioFormatting()));
    startQueue();
}

void OperationQueueRunner::enqueueReportRetranscription(QString language, core::ReportPtr report)
{
    const QList<core::TranscriptionPtr> takes = report->transcriptions;
    for (const auto& take : takes) {
        // An unknown audio state counts as having audio, so such a take is tried rather than left
        // out.
        const bool hasAudio = take->audioState == core::TakeAudioState::stored
            || take->audioState == core::TakeAudioState::unknown;
        if (!hasAudio || state_.isRetranscriptionPending(take->id)) continue;
        StateAction action;
        state_.appendOperation(std::make_shared<core::PendingRetranscription>(
            core::newRowId(), report, language, take->id, state_.enableSpecificAudioFormatting()));
    }
    startQueue();
}

void OperationQueueRunner::enqueueFormatting(bool beautify, QString language, core::ReportPtr report)
{
    const PendingOperationPtr current = state_.currentOperation();
    for (const auto& job : state_.operationQueue()) {
        if (job->kind() != PendingOperation::Kind::formatting || job->report->id != report->id) continue;
        // A running formatting job does not block a new one, as the report may have changed since
        // it started. Of three quick presses, the first runs, the second waits and the third is
        // dropped.
        if (current && current->id == job->id) continue;
        AppLogger::instance().info(QStringLiteral("Formatting of ") + report->id
                                   + QStringLiteral(" is already queued; this press was dropped."));
        return;
    }
    state_.appendOperation(std::make_shared<core::PendingFormatting>(
        core::newRowId(), std::move(report), std::move(language), state_.preferredFormattingMode(), beautify));
    startQueue();
}

bool OperationQueueRunner::isRunnable(const PendingOperation& job) const
{
    // Formatting does without the transcription model, so it is the one kind that can run before
    // that model is ready.
    return job.kind() == PendingOperation::Kind::formatting || state_.isReadyToTranscribe();
}

QCoro::Task<> OperationQueueRunner::runQueue()
{
    const OperationQueue queue = state_.operationQueue();
    if (queue.isEmpty()) co_return;
    // No wait lies between this test and setCurrentOperation below, so of two runs started in a
    // row on the same thread the second finds the first one's job and leaves.
    if (state_.currentOperation()) co_return;
    const PendingOperationPtr job = queue.first();
    // A held job keeps its place at the head, so the jobs behind it wait too, even a formatting
    // job that could run. Nothing here tries again by itself; the queue moves on with the next
    // startQueue call.
    if (!isRunnable(*job)) {
        const auto selected = state_.selectedModel();
        AppLogger::instance().info(QStringLiteral("Queue held: ") + job->toString()
                                   + QStringLiteral(" is waiting for the transcription model (selected: ")
                                   + (selected ? selected->id : QStringLiteral("null"))
                                   + QStringLiteral(", downloading: ") + boolText(state_.isDownloadingModel())
                                   + QStringLiteral(", status: ")
                                   + models::loadModelStatusName(state_.loadModelStatus()) + QStringLiteral(")."));
        co_return;
    }
    {
        StateAction action;
        state_.setCurrentProgress(std::nullopt);
        state_.setCurrentOperation(job);
    }
    job->startedAt = QDateTime::currentDateTime();
    AppLogger::instance().info(QStringLiteral("Running ") + job->toString());

    std::exception_ptr failure;
    try {
        auto running = runJob_(job); // bound first: see the co_await temporaries trap of GCC
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // An error raised while reporting is set aside, so that the cleanup below still runs.
    // Otherwise the current operation would stay set and every later run would stop at that check.
    std::exception_ptr reportFailure;
    if (failure) {
        try {
            AppLogger::instance().error(QStringLiteral("Operation failed"), core::failureText(failure));
            if (job->kind() != PendingOperation::Kind::formatting) {
                // The notice says the recording is kept only when it is there.
                const auto* take = dynamic_cast<const core::PendingTranscription*>(job.get());
                notices_.pushError(failureTitleKey,
                                   take && !audio::holdsAudio(take->audioPath) ? failureNoAudioDescriptionKey
                                                                               : failureDescriptionKey);
            }
        } catch (...) {
            reportFailure = std::current_exception();
        }
    }
    {
        StateAction action;
        state_.setCurrentOperation(nullptr);
        state_.setCurrentProgress(std::nullopt);
        OperationQueue remaining = state_.operationQueue();
        // The queue may have changed while the job ran, so the job is removed only if it is still
        // at the head.
        if (!remaining.isEmpty() && remaining.first() == job) state_.removeOperation(job);
    }
    // The next job starts from the event loop, so the stack never grows with the queue.
    QTimer::singleShot(0, context_, [this] { startQueue(); });
    // Rethrown last, once the state is cleared and the next start is scheduled.
    if (reportFailure) std::rethrow_exception(reportFailure);
}

void OperationQueueRunner::startQueue()
{
    core::startDetached(runQueue(), QStringLiteral("The operation queue"));
}

} // namespace parlavox::application
