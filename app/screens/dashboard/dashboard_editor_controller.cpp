/*
 * Carries out what the report editor asks for: dictating, formatting, transcribing again, playing,
 * editing, deleting and importing. Short actions take the selected report, change it in place and
 * hand it to the application controller or schedule a write. Longer ones are coroutines that hold
 * on to their report and, after a wait, check that it still exists, since selection and report
 * list can change meanwhile. Reactions set at construction keep the tab and the player in step
 * with the selection and the job queue. peaks_ and durations_ hold the loaded waveforms, and
 * removing an entry also cancels its load.
 */
#include "app/screens/dashboard/dashboard_editor_controller.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/audio/audio_importer.h"
#include "app/audio/take_audio_cache.h"
#include "app/audio/staged_recording.h"
#include "app/audio/take_player.h"
#include "app/core/app_logger.h"
#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "app/core/liveness_guard.h"
#include "app/export/report_service_adapter.h"
#include "app/speech/live_transcriber.h"
#include "app/storage/report_service.h"

#include <QDateTime>
#include <QFileInfo>

#include <utility>

namespace parlavox::screens {

using core::ReportPtr;
using core::TranscriptionPtr;

namespace {

// Counts a flow of the controller while it runs (gone with the controller: nothing counted).
class Running {
public:
    // Create it as a local of the coroutine, so that the count falls on every way out, exceptions
    // included.
    Running(DashboardEditorController* controller, int& count) : controller_(controller), count_(count) { ++count_; }
    ~Running()
    {
        // count_ refers to a member of the controller, so it must not be touched once the
        // controller is destroyed.
        if (controller_) --count_;
    }
    // A copy would lower the count a second time without having raised it.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    QPointer<DashboardEditorController> controller_;
    int& count_;
};

} // namespace

DashboardEditorController::DashboardEditorController(Services services, QObject* parent)
    : QObject(parent), state_(services.appState), controller_(services.controller),
      reportService_(services.reportService), player_(services.player), audioCache_(services.audioCache),
      dictation_(std::move(services.dictation)), exports_(services.exports), live_(services.live),
      notices_(services.notices)
{
    connect(&store_, &DashboardEditorScreenStateImpl::currentModeChanged, this,
            &DashboardEditorController::currentModeChanged);
    addSubscription(connect(&state_, &application::AppState::selectedReportChanged, this,
                            &DashboardEditorController::selectedReportChanged));
    addSubscription(connect(&state_, &application::AppState::operationQueueChanged, this,
                            &DashboardEditorController::pendingChanged));
    // The pending flags depend on the selected report as well as on the queue, so a new selection
    // can change them while no job does.
    addSubscription(connect(&state_, &application::AppState::selectedReportChanged, this,
                            &DashboardEditorController::pendingChanged));
    installReactions();
}

DashboardEditorController::~DashboardEditorController()
{
    dispose();
}

void DashboardEditorController::installReactions()
{
    // A layout queued for the selected report, from anywhere, brings the note to the front.
    reaction([this] { return isFormattingPending(); },
             [this](bool pending) {
                 // Only the start of a job switches the tab; when it ends, the user stays where
                 // they are.
                 if (pending) setMode(EditorTabMode::llm);
             });
    // A newly selected report opens on its note when it has one, else on its takes.
    reaction([this] { return selectedReportId(); },
             [this](const std::optional<QString>& id) {
                 // Clearing the selection leaves the mode as it was.
                 if (!id) return;
                 const ReportPtr report = selectedReport();
                 if (!report) return;
                 // A note of nothing but spaces or line breaks counts as empty and opens the
                 // takes.
                 setMode(report->llmContent.trimmed().isEmpty() ? EditorTabMode::transcription : EditorTabMode::llm);
             });
    // The player follows the selection and every job that starts or ends (takes may change).
    using PlaybackKey = std::pair<std::optional<QString>, core::PendingOperationPtr>;
    // Pairing the two values makes a change in either one sync the player again.
    reaction([this] { return PlaybackKey(selectedReportId(), state_.currentOperation()); },
             [this](const PlaybackKey&) { core::startDetached(syncPlayback(), QStringLiteral("Playback sync")); });
    // Covers a report that is already selected when the controller is built.
    core::startDetached(syncPlayback(), QStringLiteral("Playback sync"));
}

ReportPtr DashboardEditorController::selectedReport() const
{
    const auto& value = state_.selectedReport().value();
    // A selection that is not loaded and an empty selection both come out as null, so callers need
    // a single test.
    return value ? *value : nullptr;
}

std::optional<QString> DashboardEditorController::selectedReportId() const
{
    const ReportPtr report = selectedReport();
    if (!report) return std::nullopt;
    return report->id;
}

QList<TranscriptionPtr> DashboardEditorController::currentReportTakes() const
{
    const ReportPtr report = selectedReport();
    return report ? report->transcriptions : QList<TranscriptionPtr>();
}

bool DashboardEditorController::reportExists(const QString& reportId) const
{
    const auto& reports = state_.reports().value();
    // While the list is not loaded no report counts as existing, so a flow that checks after a
    // wait stops there.
    if (!reports) return false;
    return std::any_of(reports->begin(), reports->end(),
                       [&](const ReportPtr& report) { return report->id == reportId; });
}

EditorTabMode DashboardEditorController::setMode(EditorTabMode mode)
{
    store_.setCurrentMode(mode);
    return mode;
}

QString DashboardEditorController::textFor(EditorTabMode mode) const
{
    const ReportPtr report = selectedReport();
    if (!report) return {};
    return mode == EditorTabMode::llm ? report->llmContent : report->content;
}

bool DashboardEditorController::isFormattingPending() const
{
    return state_.isFormattingPending(selectedReportId());
}

bool DashboardEditorController::isTranscriptionPending() const
{
    return state_.isTranscriptionPending(selectedReportId());
}

QCoro::Task<std::optional<QString>> DashboardEditorController::toggleDictation(QString language)
{
    auto toggling = dictation_.toggle(std::move(language));
    // The emit below needs this object after the wait, hence whileAlive. transcribePendingTake and
    // cancelDictation use nothing of it afterwards and wait plainly.
    std::optional<QString> errorKey = co_await core::whileAlive(this, toggling);
    if (errorKey) emit dictationFailed(*errorKey);
    co_return errorKey;
}

QCoro::Task<> DashboardEditorController::transcribePendingTake(QString language)
{
    auto stopping = dictation_.stopAndTranscribe(std::move(language));
    co_await stopping;
}

QCoro::Task<> DashboardEditorController::cancelDictation()
{
    auto cancelling = dictation_.cancel();
    co_await cancelling;
}

void DashboardEditorController::formatSelectedReport(QString language)
{
    const ReportPtr report = selectedReport();
    if (!report) return;
    controller_.enqueueFormatting(state_.enableBeautifyLLMFormatting(), std::move(language), report);
}

void DashboardEditorController::retranscribeTake(QString takeId, QString language)
{
    const ReportPtr report = selectedReport();
    if (!report) return;
    const TranscriptionPtr take = report->findTranscription(takeId);
    if (!take) return;
    controller_.enqueueRetranscription(std::move(language), report, take);
}

QCoro::Task<> DashboardEditorController::retranscribeSelectedReport(QString language)
{
    const ReportPtr report = selectedReport();
    if (!report) co_return;
    auto stopping = player_.stop();
    co_await core::whileAlive(this, stopping);
    // The report may have been deleted while the player stopped, and no job should be queued for
    // it then.
    if (!reportExists(report->id)) co_return;
    // Dropping the entries lets loadTakeWaveform read these takes afresh, as it skips any take
    // that has one.
    forgetWaveforms(report->transcriptions);
    controller_.enqueueReportRetranscription(std::move(language), report);
}

void DashboardEditorController::forgetWaveforms(const QList<TranscriptionPtr>& takes)
{
    for (const TranscriptionPtr& take : takes) {
        // The sum makes both removals run. With || a removed peak entry would skip the second call
        // and leave a stale duration behind.
        const bool had = peaks_.remove(take->id) + durations_.remove(take->id) > 0;
        if (had) emit waveformChanged(take->id);
    }
}

QCoro::Task<> DashboardEditorController::deleteTake(QString takeId)
{
    // Held through all the waits below, so selecting another report meanwhile does not redirect
    // the deletion.
    const ReportPtr report = selectedReport();
    if (!report) co_return;
    auto stopping = player_.stop();
    co_await core::whileAlive(this, stopping);
    // The report may have gone while the player stopped.
    if (!reportExists(report->id)) co_return;
    const TranscriptionPtr take = report->findTranscription(takeId);
    // A second request for the same take ends here, because the first has already removed it from
    // the report.
    if (!take || !report->removeTranscription(take)) co_return;
    // This also cancels a waveform load under way for the take, which finds its entry gone after
    // its next wait.
    forgetWaveforms({take});
    store_.setRawTake(takeId, false);
    auto deleting = reportService_.deleteTranscription(report, takeId);
    co_await core::whileAlive(this, deleting);
    auto evicting = audioCache_.evictTake(takeId);
    co_await core::whileAlive(this, evicting);
    // Checked again after two more waits, so that a report deleted meanwhile is not handed back to
    // the state.
    if (!reportExists(report->id)) co_return;
    state_.replaceReport(report);
    auto syncing = syncPlayback();
    co_await syncing;
}

QCoro::Task<> DashboardEditorController::deleteReport(std::optional<QString> reportId)
{
    // Without an id the selected report is meant. The id is fixed here, before the first wait can
    // let the selection change.
    const std::optional<QString> id = reportId ? reportId : selectedReportId();
    if (!id) co_return;
    // A take being recorded or paused for this report goes with it, and so do its dictation
    // target and live preview (the confirmation said so).
    const std::optional<QString> held = state_.sessionRecorder()->currentPath();
    // A take held for another report goes on untouched. With no take held, the cancel still runs
    // for the selected report, because a dictation target or preview may remain.
    if (state_.holdsTakeFor(*id) || (!held && id == selectedReportId())) {
        const std::optional<QString> take = held;
        auto cancelling = dictation_.cancel();
        co_await core::whileAlive(this, cancelling);
        // Gone with its report: nothing offers it again after an interrupted run.
        if (take) audio::removeStagedRecording(*take);
    }
    // The selection is read anew because it can have changed during the cancel. Deleting a report
    // that is not selected leaves player and waveforms alone.
    if (id == selectedReportId()) {
        auto stopping = player_.stop();
        co_await core::whileAlive(this, stopping);
        // The ids are copied first and signalled after both maps are empty, so a listener that
        // reads back finds nothing. A take with peaks and a duration is listed, and signalled,
        // twice.
        const QStringList ids = peaks_.keys() + durations_.keys();
        peaks_.clear();
        durations_.clear();
        for (const QString& takeId : ids) emit waveformChanged(takeId);
    }
    // Leaving the state comes before the stored copy is deleted, so the report disappears without
    // waiting for storage.
    state_.removeReport(*id);
    auto deleting = reportService_.deleteReport(*id);
    co_await deleting;
}

void DashboardEditorController::editNote(const QString& reportId, const QString& text)
{
    const ReportPtr report = selectedReport();
    // The id guards against an edit that arrives after the selection moved on, which would
    // overwrite another report's note. Unchanged text causes no write and no new date.
    if (!report || report->id != reportId || text == report->llmContent) return;
    report->llmContent = text;
    report->updatedAt = QDateTime::currentDateTime();
    reportService_.scheduleReportWrite(report);
}

void DashboardEditorController::renameReport(const QString& reportId, const QString& title)
{
    const ReportPtr report = selectedReport();
    // Same guard as in editNote: a late title must not land on the report selected since.
    if (!report || report->id != reportId || title == report->title) return;
    report->title = title;
    state_.replaceReport(report);
    reportService_.scheduleReportWrite(report);
}

void DashboardEditorController::editTakeText(const QString& takeId, const QString& text)
{
    const ReportPtr report = selectedReport();
    if (!report) return;
    const TranscriptionPtr take = report->findTranscription(takeId);
    if (!take || text == take->content) return;
    take->content = text;
    take->isEdited = true;
    // The report's texts are derived from its takes, so they are rebuilt after the change and
    // before the write is scheduled.
    report->recomputeTexts();
    reportService_.scheduleTranscriptionWrite(report, take);
}

QCoro::Task<> DashboardEditorController::syncPlayback()
{
    // Counts this sync in running_ until it ends, on both paths below.
    Running running(this, running_);
    const ReportPtr report = selectedReport();
    // With no report selected the player is stopped, so a take of the former selection does not
    // play on.
    if (!report) {
        auto stopping = player_.stop();
        co_await stopping;
        co_return;
    }
    auto syncing = player_.syncReport(report);
    co_await syncing;
}

QCoro::Task<> DashboardEditorController::togglePlayback(QString takeId)
{
    auto toggling = player_.toggleTake(std::move(takeId));
    co_await toggling;
}

QCoro::Task<> DashboardEditorController::seekTake(QString takeId, double fraction)
{
    auto seeking = player_.seekFraction(std::move(takeId), fraction);
    co_await seeking;
}

std::optional<audio::Microseconds> DashboardEditorController::measuredDurationOf(const QString& takeId) const
{
    const auto found = durations_.constFind(takeId);
    // None until loadTakeWaveform has stored a duration, and again once the waveform is forgotten.
    if (found == durations_.constEnd()) return std::nullopt;
    return *found;
}

QCoro::Task<bool> DashboardEditorController::loadTakeWaveform(QString takeId)
{
    // An empty entry counts too, so a take that is loading, or that gave no peaks, is not started
    // again until it is forgotten.
    if (peaks_.contains(takeId)) co_return false;
    Running running(this, running_);
    // The empty entry marks the take as under way; forgetting it cancels what follows.
    peaks_.insert(takeId, {});
    auto measuring = audioCache_.durationOf(takeId);
    const std::optional<audio::Microseconds> duration = co_await core::whileAlive(this, measuring);
    // The take was deleted or forgotten during the wait, so storing its duration would bring back
    // an entry nobody removes.
    if (!peaks_.contains(takeId)) co_return false;
    if (duration) durations_.insert(takeId, *duration);
    auto computing = audioCache_.peaksOf(takeId);
    const QList<double> peaks = co_await core::whileAlive(this, computing);
    if (!peaks_.contains(takeId)) co_return false;
    peaks_.insert(takeId, peaks);
    // Either result is enough: a duration without peaks still gives true. With neither, no signal
    // is sent and the empty entry stays, so later calls return false at once.
    const bool stored = !peaks.isEmpty() || duration.has_value();
    if (stored) emit waveformChanged(takeId);
    co_return stored;
}

QCoro::Task<bool> DashboardEditorController::saveTakeAudio(QString takeId, QString path)
{
    const ReportPtr report = selectedReport();
    const TranscriptionPtr take = report ? report->findTranscription(takeId) : nullptr;
    // Covers both a missing selection and a take the report does not contain.
    if (!take) co_return false;
    auto writing = exports_.writeTakeAudio(std::move(path), take);
    co_return co_await writing;
}

QCoro::Task<> DashboardEditorController::importAudioFiles(QStringList paths, QString language)
{
    // The files go to the report they were dropped on, whatever is selected by the time each
    // is converted.
    const ReportPtr report = selectedReport();
    if (!report) co_return;
    auto importing = dictation_.importAudioFiles(std::move(paths), std::move(language), report);
    co_await importing;
}

void DashboardEditorController::notifyUnsupportedAudioFiles(const QStringList& paths)
{
    QStringList names;
    // The notice names files without their folders, and all of them share one notice: two paths
    // ending in a.txt and b.pdf give "a.txt, b.pdf".
    for (const QString& path : paths) names << QFileInfo(path).fileName();
    notices_.pushError(audio::kImportAudioTitleKey, QStringLiteral("errorImportAudioUnsupportedDescription"),
                       {{QStringLiteral("file"), names.join(QStringLiteral(", "))},
                        {QStringLiteral("extensions"), audio::supportedAudioExtensions().join(QStringLiteral(", "))}});
}

} // namespace parlavox::screens
