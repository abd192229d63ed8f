/*
 * Takes a dictation from the start of recording to a queued transcription, and brings imported
 * audio files to the same queue. The recorder's state decides what a toggle does, while
 * transitioning_ covers the awaits of a start or stop, when that state alone does not tell that
 * one is under way. User stops, a full cache and a lost microphone all end in finishTake, which
 * hands the file to enqueueTake. Imports convert each file first, then call enqueueTake too, and
 * show their progress through the list in AppState.
 */
#include "app/application/dictation_controller.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/audio_importer.h"
#include "app/audio/microphone_error.h"
#include "app/audio/recorder_service.h"
#include "app/audio/recorder_session.h"
#include "app/audio/staged_recording.h"
#include "app/audio/wav_stream_writer.h"
#include "app/core/app_error.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "app/core/row_id.h"
#include "app/desktop/dictation_delivery_service.h"
#include "app/speech/live_transcriber.h"

#include <QCoroSignal>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

namespace parlavox::application {

namespace {

using core::AppLogger;

// Turns an empty selection into a null pointer, so callers have one thing to test.
core::ReportPtr selectedReportOf(const AppState& state)
{
    const auto& selected = state.selectedReport().value();
    return selected ? *selected : nullptr;
}

} // namespace

DictationController::DictationController(AppState& state, AppController& controller,
                                         audio::RecorderService& recorderService,
                                         speech::LiveTranscriber& liveTranscriber,
                                         desktop::DictationDeliveryService& delivery, audio::AudioImporter& importer,
                                         core::AppNotices& notices, QObject* parent)
    : QObject(parent), state_(state), controller_(controller), recorderService_(recorderService),
      liveTranscriber_(liveTranscriber), delivery_(delivery), importer_(importer), notices_(notices)
{
    // The slots cannot await, so each stop is started detached. The state must already hold its
    // session recorder here, because recorder() dereferences it.
    connect(&recorder(), &audio::RecorderSession::takeFileFull, this,
            [this] { core::startDetached(stopOnFullCache(), QStringLiteral("the stop of a take on a full cache")); });
    connect(&recorder(), &audio::RecorderSession::inputLost, this, [this](audio::MicrophoneFailure failure) {
        core::startDetached(stopOnLostInput(failure), QStringLiteral("the stop of a take without its microphone"));
    });
}

audio::RecorderSession& DictationController::recorder() const
{
    return *state_.sessionRecorder();
}

// Gives nothing when new work may start; otherwise logs the reason and returns it for the caller
// to pass on.
std::optional<QString> DictationController::refusal() const
{
    std::optional<QString> reason = state_.newWorkRefusal();
    if (reason) {
        AppLogger::instance().warning(QStringLiteral("Dictation refused: the report store is unavailable (") + *reason
                                      + QStringLiteral(")."));
    }
    return reason;
}

bool DictationController::hasTakeInProgress() const
{
    // The recorder can be idle while a start is still arming or a stop is still queueing, and an
    // idle recorder may still have a current path, so the state alone is not enough.
    return transitioning_ || recorder().state() != audio::RecorderState::idle || recorder().currentPath().has_value();
}

// Starts a take from idle, and otherwise stops and transcribes it, whether recording or paused. An
// empty result means success or an ignored press; a value is the text key of a refusal or failure.
QCoro::Task<std::optional<QString>> DictationController::toggle(QString language, QString title)
{
    if (recorder().state() == audio::RecorderState::idle) {
        if (transitioning_) co_return std::nullopt;
        // What is dictated while the reports cannot be stored would be lost: none is taken.
        if (std::optional<QString> refused = refusal()) co_return refused;
        // Nothing is awaited between the test of this flag and its setting, so two quick presses
        // cannot both start. The guard clears it on each way out, an exception included.
        transitioning_ = true;
        auto clear = qScopeGuard([this] { transitioning_ = false; });
        if (!selectedReportOf(state_)) {
            auto creating = controller_.createReport(title);
            co_await creating;
        }
        auto starting = startRecording(language);
        co_return co_await starting;
    }
    // Asked before the stop: while the model is not ready the take simply goes on, and the user
    // can press again later.
    if (!state_.isReadyToTranscribe()) co_return modelNotReadyDescriptionKey;
    auto stopping = stopAndTranscribe(language);
    co_await stopping;
    co_return std::nullopt;
}

// Starts, pauses or resumes, but never ends a take. The language matters only for a start.
QCoro::Task<std::optional<QString>> DictationController::toggleRecording(QString language)
{
    switch (recorder().state()) {
    case audio::RecorderState::idle: {
        if (transitioning_) co_return std::nullopt;
        // Unlike toggle, this creates no report. With none selected the take carries no report id,
        // and enqueueTake uses the report selected when the take is queued.
        if (std::optional<QString> refused = refusal()) co_return refused;
        transitioning_ = true;
        auto clear = qScopeGuard([this] { transitioning_ = false; });
        auto starting = startRecording(language);
        co_return co_await starting;
    }
    case audio::RecorderState::recording: {
        auto pausing = recorder().pause();
        co_await pausing;
        break;
    }
    case audio::RecorderState::paused: {
        auto resuming = recorder().resume();
        co_await resuming;
        break;
    }
    }
    co_return std::nullopt;
}

// Expects the caller to have set transitioning_, since it neither checks nor sets it. Returns
// nothing on success, or the text key of the failure.
QCoro::Task<std::optional<QString>> DictationController::startRecording(QString language)
{
    // The handlers only choose the key, because a coroutine cannot await inside a catch block; the
    // release of the arming follows them.
    std::optional<QString> errorKey;
    try {
        auto arming = delivery_.armForDictation();
        co_await arming;
        // Read once, so that the recorder and the live transcriber agree for this take even if
        // availability changes during the awaits below.
        const bool livePreview = liveTranscriber_.isAvailable();
        auto resolving = recorderService_.resolveInputDevice();
        const std::optional<audio::InputDevice> device = co_await resolving;
        // The take is for the report selected now, wherever the selection goes meanwhile.
        const core::ReportPtr report = selectedReportOf(state_);
        // The take carries the report's id and not its pointer, so enqueueTake can look it up
        // again and notice a deletion.
        auto starting = recorder().start(device, livePreview,
                                         report ? std::optional<QString>(report->id) : std::nullopt);
        co_await starting;
        if (livePreview) liveTranscriber_.start(language);
        // Kept for the stops that the recorder's signals cause, which bring no language with them.
        takeLanguage_ = language;
        co_return std::nullopt;
    } catch (const audio::MicrophoneError& error) {
        AppLogger::instance().warning(QStringLiteral("Could not start a dictation"), error.toString());
        errorKey = error.errorKey();
    } catch (const audio::AudioFolderFullError& error) {
        AppLogger::instance().error(QStringLiteral("Could not start a dictation: the audio cache %1 is full")
                                        .arg(audio::audioCacheDirectoryPath()),
                                    error.message());
        errorKey = cacheFullAtStartDescriptionKey;
    } catch (...) {
        AppLogger::instance().error(QStringLiteral("Could not start a dictation"),
                                    core::failureText(std::current_exception()));
        errorKey = recordingUnknownDescriptionKey;
    }
    // A failure of the release is only logged, so the caller still gets the key of the original
    // failure.
    try {
        auto releasing = delivery_.releaseArming();
        co_await releasing;
    } catch (...) {
        AppLogger::instance().error(QStringLiteral("Could not release the dictation target"),
                                    core::failureText(std::current_exception()));
    }
    co_return errorKey;
}

// Without a ready model this returns before touching the recorder, so the take goes on.
QCoro::Task<> DictationController::stopAndTranscribe(QString language)
{
    if (!state_.isReadyToTranscribe()) co_return;
    auto finishing = finishTake(std::move(language));
    co_await finishing;
}

// Does not ask whether the model is ready, as the take has to end either way. The signal may
// arrive after the take has ended, hence the idle test.
QCoro::Task<> DictationController::stopOnFullCache()
{
    if (recorder().state() == audio::RecorderState::idle) co_return;
    AppLogger::instance().error(
        QStringLiteral("The audio cache %1 is full: the take stops here").arg(audio::audioCacheDirectoryPath()));
    auto finishing = finishTake(takeLanguage_, /*dropWithoutAudio=*/true);
    const bool nothingKept = co_await finishing;
    notices_.push(core::AppNotice{cacheFullTitleKey,
                                  nothingKept ? cacheFullNothingKeptDescriptionKey : cacheFullDescriptionKey,
                                  core::AppNoticeTone::error,
                                  {}});
}

// Tests transitioning_ itself, although finishTake does too: otherwise the log, the notice and
// takeInterrupted would go out for a take that another stop is already finishing.
QCoro::Task<> DictationController::stopOnLostInput(audio::MicrophoneFailure failure)
{
    // A stop under way keeps the take already.
    if (recorder().state() == audio::RecorderState::idle || transitioning_) co_return;
    AppLogger::instance().error(QStringLiteral("The microphone was lost (") + audio::microphoneFailureName(failure)
                                + QStringLiteral("): the take stops here and is kept"));
    const QString key = audio::microphoneErrorKey(failure);
    notices_.push(core::AppNotice{microphoneLostTitleKey, key, core::AppNoticeTone::error, {}});
    emit takeInterrupted(key);
    auto finishing = finishTake(takeLanguage_);
    co_await finishing;
}

// Returns true only when a take was dropped for holding no audio. False covers a queued take, no
// take at all, and a call made while another transition runs.
QCoro::Task<bool> DictationController::finishTake(QString language, bool dropWithoutAudio)
{
    if (transitioning_) co_return false;
    transitioning_ = true;
    auto clear = qScopeGuard([this] { transitioning_ = false; });

    // The stop comes first because it yields the take; the later steps work from that local value.
    // Its file is still read after the discard below, so discard must leave the file of a stopped
    // take in place.
    auto stopping = recorder().stop();
    const std::optional<audio::RecordedTake> take = co_await stopping;
    auto stoppingPreview = liveTranscriber_.stop();
    co_await stoppingPreview;
    auto discarding = recorder().discard();
    co_await discarding;
    bool dropped = false;
    // Only the full-cache stop asks for this test. If its file holds no audio, the file is
    // removed, the arming is released and the result is true, which selects the notice that
    // nothing was kept.
    if (take && dropWithoutAudio) dropped = !audio::holdsAudio(take->path);
    if (!take || dropped) {
        if (dropped) {
            AppLogger::instance().warning(QStringLiteral("None of the take reached its file; it is dropped."));
            audio::removeStagedRecording(take->path);
        }
        // No transcription will follow, so nothing else would release the arming.
        auto releasing = delivery_.releaseArming();
        co_await releasing;
    } else {
        // takeArming passes the arming on with the take, so this branch does not release it;
        // enqueueTake decides what becomes of it.
        auto queueing = enqueueTake(take->path, language, take->reportId, delivery_.takeArming(), take->duration);
        co_await queueing;
    }
    auto resetting = liveTranscriber_.reset();
    co_await resetting;
    co_return dropped;
}

// A given report id is binding: if that report is gone, the take is dropped and never moved to the
// selected report. Only a take without an id falls back to the selection. Each path also settles
// the target, by releasing it or handing it on.
QCoro::Task<> DictationController::enqueueTake(QString path, QString language, std::optional<QString> reportId,
                                               std::optional<core::DictationTargetArming> target,
                                               std::optional<audio::Microseconds> duration)
{
    const core::ReportPtr report = reportId ? state_.findReport(*reportId) : selectedReportOf(state_);
    if (!report && reportId) {
        AppLogger::instance().warning(
            QStringLiteral("Report ") + *reportId
            + QStringLiteral(" was deleted before its take was queued; the take is dropped."));
        audio::removeStagedRecording(path);
        notices_.pushError(reportGoneTitleKey, reportGoneDescriptionKey);
        if (target) controller_.releaseTarget(*target);
        co_return;
    }
    // Reached only when the take had no report id and nothing is selected. The file is kept and
    // goes to the controller together with the target.
    if (!report) {
        controller_.reportUnqueuedTake(path, std::move(target));
        co_return;
    }
    controller_.enqueueTranscription(report, std::move(language), std::move(path), duration, std::move(target),
                                     state_.enableSpecificAudioFormatting());
}

// Ends a dictation without queueing anything: no step here leads to enqueueTake.
QCoro::Task<> DictationController::cancel()
{
    auto releasing = delivery_.releaseArming();
    co_await releasing;
    auto resetting = liveTranscriber_.reset();
    co_await resetting;
    auto discarding = recorder().discard();
    co_await discarding;
}

QCoro::Task<> DictationController::layOutSelectedReport(QString language)
{
    const core::ReportPtr report = selectedReportOf(state_);
    if (report) controller_.enqueueFormatting(state_.enableBeautifyLLMFormatting(), std::move(language), report);
    co_return;
}

// The result is a notice to show, if there is one. A notice does not by itself mean failure: a
// successful import can return one too, and only a missing result.path tells that nothing was
// converted.
QCoro::Task<std::optional<core::AppNotice>> DictationController::importAudioFile(QString path, QString language,
                                                                                 core::ReportPtr report)
{
    if (const std::optional<QString> refused = refusal()) {
        co_return core::AppNotice{audio::kImportAudioTitleKey, *refused, core::AppNoticeTone::error, {}};
    }
    if (!state_.isReadyToTranscribe()) {
        co_return core::AppNotice{
            audio::kImportAudioTitleKey, importModelNotReadyDescriptionKey, core::AppNoticeTone::error, {}};
    }
    // Looks the report up by id, since the pointer held here stays non-null after a deletion. A
    // null report counts as gone, so report->id can be read once this has passed. It is asked
    // again after the conversion, which leaves time for a deletion.
    const auto reportGone = [&]() -> std::optional<core::AppNotice> {
        if (report && state_.findReport(report->id)) return std::nullopt;
        AppLogger::instance().warning(QStringLiteral("The report of an import was deleted; nothing is imported."));
        return audio::AudioImportResult::failure(path, importReportGoneDescriptionKey,
                                                 {{QStringLiteral("report"), report ? report->title : QString()}})
            .notice;
    };
    if (std::optional<core::AppNotice> gone = reportGone()) co_return gone;
    // Shown with its report until its take is queued, with the share converted.
    const QString importId = core::newRowId();
    // A kept import is shown by the name of the file it was made from.
    const std::optional<audio::KeptImport> kept = audio::keptImportOf(path);
    const QString shownName = kept ? kept->fileName : QFileInfo(path).fileName();
    updateImports([&](core::ImportsUnderWay& imports) {
        imports.append(core::ImportUnderWay{importId, report->id, shownName, std::nullopt});
    });
    // Removes the entry on success, failure or exception alike. It matches by id because the same
    // file can be under way twice.
    auto forget = qScopeGuard([this, importId] {
        updateImports([&](core::ImportsUnderWay& imports) {
            imports.removeIf([&](const core::ImportUnderWay& import) { return import.id == importId; });
        });
    });
    auto preparing = importer_.prepare(path, report->id, [this, importId](double fraction) {
        updateImports([&](core::ImportsUnderWay& imports) {
            for (core::ImportUnderWay& import : imports) {
                // Found by id at each call, because other imports may have changed the list
                // meanwhile. If the entry is gone, nothing changes.
                if (import.id == importId) import.fraction = fraction;
            }
        });
    });
    const audio::AudioImportResult result = co_await preparing;
    if (!result.path) co_return result.notice;
    // Deleted during the conversion: the converted file goes, the source stays where it is.
    if (std::optional<core::AppNotice> gone = reportGone()) {
        audio::removeStagedRecording(*result.path);
        co_return gone;
    }
    // Passes no target, so the text of an import is not tied to a dictation target.
    auto queueing = enqueueTake(*result.path, language, report->id);
    co_await queueing;
    co_return result.notice;
}

// Changes a copy and sets the whole list back. Nothing is awaited between the read and the write,
// so imports that take turns on one thread do not overwrite each other's entries.
void DictationController::updateImports(const std::function<void(core::ImportsUnderWay&)>& change)
{
    core::ImportsUnderWay imports = state_.importsUnderWay();
    change(imports);
    state_.setImportsUnderWay(imports);
}

QCoro::Task<> DictationController::importsSettled()
{
    // A loop, because the signal also comes when a batch starts or when only one of several ends.
    // With two batches the first end lowers the count from 2 to 1 and the wait repeats; the second
    // brings it to 0.
    while (importing_ > 0) {
        auto settled = qCoro(this, &DictationController::importingChanged);
        co_await std::move(settled);
    }
}

QCoro::Task<> DictationController::importAudioFiles(QStringList paths, QString language, core::ReportPtr report)
{
    // Counts batches, not files: a list of five files adds one, and an empty list still adds one
    // and takes it away again.
    ++importing_;
    emit importingChanged();
    auto settle = qScopeGuard([this] {
        --importing_;
        // Told from the event loop: a waiter never resumes inside this frame's end.
        QTimer::singleShot(0, this, &DictationController::importingChanged);
    });
    // One file at a time: the next starts only after the previous one is queued or has failed.
    for (const QString& path : paths) {
        std::optional<core::AppNotice> notice;
        // The guard is inside the loop, so an exception ends only its own file and becomes a
        // notice like the other failures.
        try {
            auto importing = importAudioFile(path, language, report);
            notice = co_await importing;
        } catch (...) {
            // A file error of this file (its header, the cache folder): the next files still go.
            AppLogger::instance().error(QStringLiteral("Could not import ") + path,
                                        core::failureText(std::current_exception()));
            notice = audio::AudioImportResult::failure(
                         path, audio::audioImportDescriptionKey(audio::AudioDecodeFailure::writeFailed),
                         {{QStringLiteral("minutes"), audio::kImportMaxMinutes}})
                         .notice;
        }
        if (notice) notices_.push(*notice);
    }
}

} // namespace parlavox::application
