#pragma once

#include "app/core/pending_operation.h"
#include "app/core/report.h"
#include "app/core/dictation_target_arming.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace parlavox::core {
class AppNotices;
}

namespace parlavox::application {

class AppState;
// The operation queue of AppController: jobs appended to AppState.operationQueue and run one at
// a time, in order, by runQueue. Transcription jobs wait while the transcription model is not
// ready; a formatting job at the head runs at once. A failed job is logged, announced (unless it
// is a formatting job) and dropped, never retried. UI thread only.
class OperationQueueRunner {
public:
    // Runs one job's body; its exception fails the job.
    using RunJob = std::function<QCoro::Task<>(core::PendingOperationPtr)>;

    static inline const QString failureTitleKey = QStringLiteral("errorTranscriptionFailedTitle");
    static inline const QString failureDescriptionKey = QStringLiteral("errorTranscriptionFailedDescription");
    // A new take that failed with no audio on disk: nothing of it is kept.
    static inline const QString failureNoAudioDescriptionKey = QStringLiteral(
        "errorTranscriptionFailedNoAudioDescription");

    OperationQueueRunner(AppState& state, core::AppNotices& notices, RunJob runJob, QObject* context);

    void enqueueTranscription(core::ReportPtr report, QString language, QString audioPath,
                              std::optional<std::chrono::microseconds> duration,
                              std::optional<core::DictationTargetArming> dictationTarget,
                              bool enableSpecificAudioFormatting);
    void enqueueRetranscription(QString language, core::ReportPtr report, core::TranscriptionPtr take);
    void enqueueReportRetranscription(QString language, core::ReportPtr report);
    // A press while a formatting job of the report waits (not runs) is dropped.
    void enqueueFormatting(bool beautify, QString language, core::ReportPtr report);

    // Starts the head job when nothing runs and it may run; completes when that job has ended.
    // The check and the start happen before the first wait, so two calls never start two jobs.
    QCoro::Task<> runQueue();
    // runQueue without waiting for it; whatever it throws is logged.
    void startQueue();

    // A formatting job always; the others when a transcription model is ready.
    bool isRunnable(const core::PendingOperation& job) const;

private:
    AppState& state_;
    core::AppNotices& notices_;
    RunJob runJob_;
    QObject* context_;
};

} // namespace parlavox::application
