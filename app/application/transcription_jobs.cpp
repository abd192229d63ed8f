/*
 * Runs the queued jobs that turn audio into text, for new takes and for stored ones. Both go
 * through transcribeFile(), which decodes, collapses repetitions, corrects the vocabulary and
 * formats, in that order. Since each co_await lets the user delete the report meanwhile, the jobs
 * check it again before they write anything. A new take's dictation target either leaves with the
 * outcome or is released.
 */
#include "app/application/transcription_jobs.h"

#include "app/audio/staged_recording.h"
#include "app/audio/take_audio_cache.h"
#include "app/audio/wav_format.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/application/app_state.h"
#include "app/models/model_catalogue.h"
#include "app/speech/loop_detection.h"
#include "app/speech/transcription_engine.h"
#include "app/storage/report_service.h"
#include "app/text/lexicon_corrector.h"
#include "app/text/transcript_post_processor.h"
#include "app/text/vocabulary_correction.h"

#include <QCoreApplication>
#include <QPointer>

namespace parlavox::application {

using core::AppLogger;

TranscriptionJobs::TranscriptionJobs(AppState& state, EngineFor engineFor, text::LexiconCorrector& corrector,
                                     text::TranscriptPostProcessor& postProcessor, storage::ReportService& reports,
                                     audio::TakeAudioCache& takeAudio, core::AppNotices& notices,
                                     EmitOutcome emitOutcome)
    : state_(state), engineFor_(std::move(engineFor)), corrector_(corrector), postProcessor_(postProcessor),
      reports_(reports), takeAudio_(takeAudio), notices_(notices), emitOutcome_(std::move(emitOutcome))
{}

// Compares ids, not pointers, so another object for the same report still counts. Without a loaded
// list the answer is false.
bool TranscriptionJobs::isListed(const core::ReportPtr& report) const
{
    const auto& reports = state_.reports().value();
    if (!reports) return false;
    return std::any_of(reports->begin(), reports->end(),
                       [&](const core::ReportPtr& listed) { return listed->id == report->id; });
}

// Called on the paths of runTranscription() that end without an outcome. A target without a token
// needs nothing; a token with no releaser set is only logged.
void TranscriptionJobs::release(const std::optional<core::DictationTargetArming>& target) const
{
    if (!target || !target->token) return;
    if (releaseTarget_) {
        releaseTarget_(*target);
    } else {
        AppLogger::instance().warning(QStringLiteral("No one releases the dictation target ") + target->toString());
    }
}

QCoro::Task<core::RetranscriptionResult> TranscriptionJobs::transcribeFile(QString path, QString language,
                                                                           bool enableSpecificAudioFormatting)
{
    // Taken once, so the engine that decodes and the model id in the result belong together even
    // if the user selects another model meanwhile.
    const models::ModelDescriptor model = state_.selectedModel().value_or(
        models::ModelCatalogue::defaultTranscriptionModel());
    speech::TranscriptionEngine& engine = engineFor_(model.engine);

    speech::TranscriptionRequest request = speech::buildTranscriptionRequest(path, language);
    // Told from the decoding thread; shown while the job that asked is the current one. The
    // share only grows: 1 once the audio is decoded, and the text still to be prepared.
    const core::PendingOperationPtr job = state_.currentOperation();
    // The state is held weakly because a queued report may arrive after it is gone. Reports of a
    // job that is no longer current are dropped, and so is a smaller share: 0.6 after 0.7 changes
    // nothing.
    const auto tell = [state = QPointer<AppState>(&state_), job](double fraction) {
        if (!state || !job || state->currentOperation() != job) return;
        const std::optional<double> told = state->currentProgress();
        if (!told || fraction > *told) state->setCurrentProgress(fraction);
    };
    request.progress = [tell](double fraction) {
        // Queued onto the application object's thread, since the state is not to be touched from
        // the decoding thread. The cap turns an engine's 1.0 into 0.99, so a report still in the
        // event queue cannot pass for the end of decoding.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [tell, fraction] { tell(std::min(fraction, 0.99)); }, Qt::QueuedConnection);
    };
    auto transcribing = engine.transcribe(std::move(request));
    const speech::TranscriptionResult heard = co_await transcribing;
    // Called directly, as the coroutine is back from decoding; late reports of at most 0.99 can no
    // longer lower it.
    tell(1.0);
    // Repetitions go first, so the later steps do not work on text that is dropped anyway.
    const speech::LoopCheckResult loops = speech::detectTranscriptionLoops(heard, notices_);
    auto correcting = text::correctVocabulary(corrector_, loops.result, language, state_.enableLexiconCorrection());
    const text::LexiconCorrectionResult corrected = co_await correcting;
    // The raw text is thus what the engine heard after loop removal and vocabulary correction, but
    // before formatting; the formatted text is derived from it.
    const QString raw = corrected.result.text.trimmed();
    auto processing = text::postProcessTranscript(postProcessor_, raw, language, enableSpecificAudioFormatting,
                                                  state_.enableMeasurementFormatting());
    const QString processed = co_await processing;

    core::RetranscriptionResult result;
    result.rawContent = raw;
    result.content = processed;
    result.modelId = model.id;
    // Stays unset when no loop was found, which tells "nothing collapsed" from a duration.
    if (!loops.spans.isEmpty()) result.repetitionCollapsed = loops.collapsedDuration();
    result.lexiconCorrections = corrected.corrections;
    co_return result;
}

// Ends in one of three ways: dropped because the report is gone, failed with the exception passed
// on, or completed, delivered and saved. The first two release the target, and only the drop
// deletes the staged WAV.
QCoro::Task<> TranscriptionJobs::runTranscription(std::shared_ptr<core::PendingTranscription> job)
{
    const core::ReportPtr report = job->report;
    if (!isListed(report)) {
        AppLogger::instance().info(QStringLiteral("Transcription for deleted report ") + report->id
                                   + QStringLiteral(" dropped."));
        release(job->dictationTarget);
        audio::removeStagedRecording(job->audioPath);
        co_return;
    }
    state_.replaceReport(report);

    core::RetranscriptionResult texts;
    try {
        auto transcribing = transcribeFile(job->audioPath, job->language, job->enableSpecificAudioFormatting);
        texts = co_await transcribing;
    } catch (...) {
        // No take and no outcome: the token goes back now, the WAV stays in the audio cache.
        release(job->dictationTarget);
        // Rethrown so that whoever runs the job learns of the failure.
        throw;
    }
    // The same check as at the start, because decoding may take long enough for the report to be
    // deleted.
    if (!isListed(report)) {
        AppLogger::instance().info(QStringLiteral("Report ") + report->id
                                   + QStringLiteral(" was deleted during its transcription; the take is dropped."));
        release(job->dictationTarget);
        audio::removeStagedRecording(job->audioPath);
        co_return;
    }

    std::optional<std::chrono::microseconds> duration = job->duration;
    // Read from the WAV before saving, since the staged file is gone once the take is committed.
    if (!duration) duration = audio::readWavDuration(job->audioPath);
    auto take = std::make_shared<core::Transcription>(
        texts.rawContent, texts.content, duration, texts.lexiconCorrections, texts.modelId, texts.repetitionCollapsed);
    job->complete(take);
    // Comes before the save, so the text reaches the target without waiting for the database. From
    // here on the target belongs to the outcome and is not released in this method, even if saving
    // fails.
    emitOutcome_(take, job->dictationTarget);

    // The service deletes the staged file once the take and its audio are committed.
    auto saving = reports_.saveTranscription(job->audioPath, report, take);
    co_await saving;
    state_.replaceReport(report);
}

// Replaces the texts of a stored take. The take is changed only after the engine has finished, so
// a failure on the way leaves the old texts as they were.
QCoro::Task<> TranscriptionJobs::runRetranscription(std::shared_ptr<core::PendingRetranscription> job)
{
    const core::ReportPtr report = job->report;
    const core::TranscriptionPtr take = report->findTranscription(job->transcriptionId);
    if (!take || !isListed(report)) co_return;

    // The engine reads from a file, so the take's stored audio is first brought into one by the
    // cache.
    auto materialising = takeAudio_.materialise(take->id);
    const std::optional<QString> file = co_await materialising;
    if (!file) {
        notices_.pushError(retranscribeTitleKey, retranscribeNoAudioKey);
        co_return;
    }
    auto transcribing = transcribeFile(*file, job->language, job->enableSpecificAudioFormatting);
    // No catch here: a retranscription has no dictation target to give back, and the file belongs
    // to the cache.
    const core::RetranscriptionResult texts = co_await transcribing;
    // Deleted while the engine ran: nothing to write.
    if (!isListed(report) || report->findTranscription(job->transcriptionId) != take) co_return;

    job->complete(texts);
    auto saving = reports_.saveTranscriptionText(report, take);
    co_await saving;
    state_.replaceReport(report);
}

} // namespace parlavox::application
