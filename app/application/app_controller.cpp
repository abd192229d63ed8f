/*
 * Loads the stored state at start-up, runs the queued jobs and saves settings changes. The enqueue
 * calls hand work to queue_, which calls back into runJob; from there a job goes to
 * transcriptionJobs_ or formattingJobs_, and finished takes come back through emitOutcome into the
 * outcome stream. Model layouts started here wait their turn in aiChain_, and updateConfig holds
 * configMutex_ from load to save. start() loads the settings before followModels, which reads them
 * from the store.
 */
#include "app/application/app_controller.h"

#include "app/application/app_config_repository.h"
#include "app/audio/staged_recording.h"
#include "app/audio/wav_format.h"
#include "app/core/app_logger.h"
#include "app/core/async.h"
#include "app/core/app_notices.h"
#include "app/application/app_state.h"
#include "app/core/object_state.h"
#include "app/layout/llama_server_manager.h"
#include "app/models/model_manager.h"
#include "app/speech/transcription_engines.h"
#include "app/storage/report_service.h"

namespace parlavox::application {

// Members are initialised in the order the header declares them, not in the order of this list, so
// aiChain_, instructFiles_ and formattingContext_ must stay declared before the members built from
// them.
AppController::AppController(AppState& state, speech::TranscriptionEngines& engines, models::ModelManager& modelManager,
                             layout::LlamaServerManager& llamaServer, AppConfigRepository& configRepository,
                             storage::ReportService& reports, audio::TakeAudioCache& takeAudio,
                             text::TranscriptPostProcessor& postProcessor, text::LexiconCorrector& corrector,
                             core::AppNotices& notices, QObject* parent)
    : QObject(parent), state_(state), engines_(engines), modelManager_(modelManager), llamaServer_(llamaServer),
      configRepository_(configRepository), reports_(reports), notices_(notices),
      outcomes_(new TranscriptionOutcomes(this)), formattingContext_(state, aiChain_), instructFiles_(modelManager),
      modelLayout_(llamaServer, instructFiles_, formattingContext_, notices),
      transcriptionJobs_(
          state,
          [&engines](models::ModelEngine engine) -> speech::TranscriptionEngine& { return engines.engineFor(engine); },
          corrector, postProcessor, reports, takeAudio, notices,
          [this](core::TranscriptionPtr take, std::optional<core::DictationTargetArming> target) {
              emitOutcome(std::move(take), std::move(target));
          }),
      formattingJobs_(state, reports, notices,
                      [this](QString text, bool beautify, QString jobId) {
                          // The step owns copies of its arguments because it may start long after
                          // this callback has returned, once the layouts ahead of it in the chain
                          // have ended.
                          return runAiFormattingSerially([this, text, beautify, jobId] {
                              return modelLayout_.layOutReportWithModel(text, beautify, true, jobId);
                          });
                      }),
      queue_(
          state, notices, [this](core::PendingOperationPtr job) { return runJob(std::move(job)); }, this)
{
    configRepository_.setCorruptRecordHandler(
        [this](const core::AppError&) { notices_.pushError(settingsResetTitleKey, settingsResetDescriptionKey); });
    // Goes through releaseTarget instead of handing over a releaser now, since releaseTarget_ is
    // still empty here and setTargetReleaser fills it later.
    transcriptionJobs_.setTargetReleaser([this](const core::DictationTargetArming& target) { releaseTarget(target); });
}

AppController::~AppController() = default;

QCoro::Task<> AppController::start(std::function<void()> modelsReady)
{
    QCoro::Task<> loadingConfig = core::trackObjectState<AppConfig>(
        [this] { return state_.appConfig(); }, [this] { return configRepository_.load(); },
        [this](ConfigState next) { state_.setAppConfig(next); });
    co_await loadingConfig;
    // Started here and awaited last: the model states do not wait for thousands of takes.
    QCoro::Task<> loadingReports = loadReports();
    // An exception is held here and rethrown after the reports are in: leaving at once would skip
    // the wait for loadingReports, and co_await is not allowed inside a catch handler.
    std::exception_ptr failure;
    try {
        if (!started_) {
            // Set before the await, so a second start() during the model scan does not connect the
            // reactions twice.
            started_ = true;
            auto following = followModels();
            co_await following;
        }
        if (modelsReady) modelsReady();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await loadingReports;
    const auto& reports = state_.reports().value();
    core::AppLogger::instance().info(
        QStringLiteral("Start-up loading finished: %1 report(s).").arg(reports ? reports->size() : 0));
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> AppController::loadReports()
{
    // The rows go to the store as soon as they are read, unless it already holds reports (a
    // reload keeps them, takes and all, until the new ones are complete).
    auto firstScreen = [this](const QList<core::ReportPtr>& reports) {
        if (!state_.reports().hasValue()) state_.setReports(state_.reports().copyWith(reports, std::nullopt, true));
    };
    QCoro::Task<> tracking = core::trackObjectState<QList<core::ReportPtr>>(
        [this] { return state_.reports(); }, [this, firstScreen] { return reports_.loadAll(firstScreen); },
        [this](ReportsState next) { state_.setReports(next); });
    co_await tracking;
}

// The order matters: the signal and the reactions are attached before initialise(), so a state
// change during the scan reaches the store and can start the queue. The snapshot afterwards also
// puts in the states of models that sent no signal.
QCoro::Task<> AppController::followModels()
{
    addSubscription(connect(&modelManager_, &models::ModelManager::stateChanged, this,
                            [this](const models::ModelState& modelState) {
                                StateAction action;
                                state_.putModelState(modelState);
                            }));
    reaction([this] { return state_.isReadyToTranscribe(); },
             [this](bool ready) {
                 if (ready) queue_.startQueue();
             });
    llamaServer_.setResidency(core::residencyTimeout(state_.formattingModelResidency()));
    reaction([this] { return state_.formattingModelResidency(); },
             [this](core::FormattingModelResidency residency) {
                 llamaServer_.setResidency(core::residencyTimeout(residency));
             });
    // Watches whether the mode is ai, not the mode itself, so going from local to off leaves the
    // watched value false. Stopping runs detached because the callback is not a coroutine and
    // cannot wait for it.
    reaction([this] { return state_.formattingMode() == core::ReportFormattingMode::ai; },
             [this](bool ai) {
                 if (ai) return;
                 core::startDetached(llamaServer_.stop(), QStringLiteral("Stopping the layout server"));
             });

    auto initialising = modelManager_.initialise();
    co_await initialising;
    for (const models::ModelState& modelState : modelManager_.statesSnapshot()) {
        StateAction action;
        state_.putModelState(modelState);
    }
}

void AppController::enqueueTranscription(core::ReportPtr report, QString language, QString audioPath,
                                         std::optional<std::chrono::microseconds> duration,
                                         std::optional<core::DictationTargetArming> dictationTarget,
                                         bool enableSpecificAudioFormatting)
{
    queue_.enqueueTranscription(std::move(report), std::move(language), std::move(audioPath), duration,
                                std::move(dictationTarget), enableSpecificAudioFormatting);
}

void AppController::enqueueRetranscription(QString language, core::ReportPtr report, core::TranscriptionPtr take)
{
    queue_.enqueueRetranscription(std::move(language), std::move(report), std::move(take));
}

void AppController::enqueueReportRetranscription(QString language, core::ReportPtr report)
{
    queue_.enqueueReportRetranscription(std::move(language), std::move(report));
}

void AppController::enqueueFormatting(bool beautify, QString language, core::ReportPtr report)
{
    queue_.enqueueFormatting(beautify, std::move(language), std::move(report));
}

QCoro::Task<> AppController::runQueue()
{
    return queue_.runQueue();
}

QCoro::Task<core::ReportPtr> AppController::createReport(QString title)
{
    if (state_.newWorkRefusal()) {
        core::AppLogger::instance().warning(QStringLiteral("No report created: the report store is unavailable."));
        co_return core::ReportPtr();
    }
    const core::ReportPtr report = core::Report::newReport(title);
    {
        StateAction action;
        // A store without a value counts as an empty list. The same ReportPtr then goes into the
        // list, the selection and the write, so all three share one report.
        QList<core::ReportPtr> reports = state_.reports().value().value_or(QList<core::ReportPtr>());
        reports.append(report);
        state_.setReports(state_.reports().copyWith(reports));
        state_.setSelectedReport(state_.selectedReport().copyWith(report));
    }
    auto creating = reports_.create(report);
    co_await creating;
    co_return report;
}

QCoro::Task<> AppController::runJob(core::PendingOperationPtr job)
{
    // The casts are unchecked, so kind() must match the job's real type. A new kind needs a case
    // here, otherwise it ends in the logic_error, which the call itself throws, before any
    // co_await, because this function is not a coroutine.
    switch (job->kind()) {
    case core::PendingOperation::Kind::transcription:
        return runTranscription(std::static_pointer_cast<core::PendingTranscription>(job));
    case core::PendingOperation::Kind::retranscription:
        return transcriptionJobs_.runRetranscription(std::static_pointer_cast<core::PendingRetranscription>(job));
    case core::PendingOperation::Kind::formatting:
        return formattingJobs_.runFormatting(std::static_pointer_cast<core::PendingFormatting>(job));
    }
    throw std::logic_error("unknown job kind");
}

void AppController::reportUnqueuedTake(const QString& audioPath,
                                       std::optional<core::DictationTargetArming> dictationTarget)
{
    core::AppLogger::instance().warning(QStringLiteral("A take was not queued: no report was selected. It stays at ")
                                        + audioPath);
    // Kept without a report id because none was selected; keptTakeReportId then falls back on what
    // the file name gives.
    keepTakeFile(audioPath);
    notices_.pushError(takeNotQueuedTitleKey, takeNotQueuedDescriptionKey);
    if (dictationTarget) releaseTarget(*dictationTarget);
}

QCoro::Task<> AppController::runTranscription(std::shared_ptr<core::PendingTranscription> job)
{
    std::exception_ptr failure;
    try {
        auto running = transcriptionJobs_.runTranscription(job);
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // The queue's failure notice says the recording is kept, for its report, when it holds audio.
    if (audio::holdsAudio(job->audioPath)) {
        // A job without a report keeps its file with no id. The failure is rethrown afterwards in
        // either case, so the queue still sees it.
        keepTakeFile(job->audioPath, job->report ? std::optional<QString>(job->report->id) : std::nullopt);
    }
    std::rethrow_exception(failure);
}

void AppController::keepTakeFile(const QString& audioPath, std::optional<QString> reportId)
{
    if (audioPath.isEmpty()) return;
    // A repeated call adds no second list entry. A later id replaces an earlier one, while a call
    // without an id leaves it: keeping p, then p with r1, then p again gives one entry mapped to
    // r1.
    if (!keptTakeFiles_.contains(audioPath)) keptTakeFiles_.append(audioPath);
    if (reportId) keptTakeReports_.insert(audioPath, *reportId);
}

std::optional<QString> AppController::keptTakeReportId(const QString& audioPath) const
{
    const auto kept = keptTakeReports_.constFind(audioPath);
    if (kept != keptTakeReports_.cend()) return *kept;
    return audio::stagedTakeReportId(audioPath);
}

void AppController::emitOutcome(core::TranscriptionPtr take, std::optional<core::DictationTargetArming> dictationTarget)
{
    // A job can end after dispose() has closed the stream; its outcome is then dropped.
    if (outcomes_->isClosed()) return;
    outcomes_->add(TranscriptionOutcome{std::move(take), std::move(dictationTarget)});
}

void AppController::setTargetReleaser(ReleaseTarget release)
{
    releaseTarget_ = std::move(release);
}

void AppController::releaseTarget(const core::DictationTargetArming& target) const
{
    if (!target.token) return;
    if (!releaseTarget_) {
        core::AppLogger::instance().warning(QStringLiteral("Nobody releases ") + target.toString());
        return;
    }
    // Stopped and logged here, so a failed release cannot turn into a failure of the job or the
    // call that asked for it.
    try {
        releaseTarget_(target);
    } catch (...) {
        core::AppLogger::instance().error(QStringLiteral("Could not release the dictation target"),
                                          core::failureText(std::current_exception()));
    }
}

QCoro::Task<layout::FormattingOutcome>
AppController::runAiFormattingSerially(std::function<QCoro::Task<layout::FormattingOutcome>()> step)
{
    // formattingContext_ was built with the same chain, so a layout it puts there waits in one
    // order with these.
    return aiChain_.run<layout::FormattingOutcome>(std::move(step));
}

void AppController::dispose()
{
    outcomes_->close();
    core::ReactiveController::dispose();
}

// Takes no lock, because updateConfig calls it while holding configMutex_. The lambda is not
// mutable, so its captured record is const and save() receives a copy.
QCoro::Task<> AppController::saveConfig(AppConfig config)
{
    // Bound first: GCC destroys temporaries of a co_await expression twice.
    QCoro::Task<> tracking = core::trackObjectState<AppConfig>(
        [this] { return state_.appConfig(); },
        [this, config = std::move(config)]() { return configRepository_.save(config); },
        [this](ConfigState next) { state_.setAppConfig(next); });
    co_await tracking;
}

// The lock spans load, change and save. Otherwise two overlapping calls, one setting overlayX and
// one the theme, could both load the same record, and the later save would write back the old
// value of the other's field.
QCoro::Task<> AppController::updateConfig(std::function<void(AppConfig&)> change)
{
    QCoro::Task<> entering = configMutex_.lock();
    co_await entering;
    core::AsyncMutexGuard guard(configMutex_);
    // Each task is bound first (see app/core/async.h): a moved record given straight to
    // saveConfig was freed twice.
    QCoro::Task<AppConfig> loading = configRepository_.load();
    AppConfig config = co_await loading;
    change(config);
    QCoro::Task<> saving = saveConfig(std::move(config));
    co_await saving;
}

QCoro::Task<> AppController::setGlobalHotkey(std::optional<bool> enabled, std::optional<core::HotkeyChord> chord)
{
    // setGlobalHotkey(false, none) turns the shortcut off and keeps the stored chord; none for the
    // chord does not clear it.
    return updateConfig([enabled, chord](AppConfig& c) {
        if (enabled) c.enableGlobalHotkey = *enabled;
        if (chord) c.globalHotkey = *chord;
    });
}

QCoro::Task<> AppController::setReportFormattingMode(core::ReportFormattingMode mode)
{
    return updateConfig([mode](AppConfig& c) {
        // Compared with the stored mode before the assignment, which would make the two equal.
        // Choosing the current mode again leaves a dismissed notice dismissed.
        if (mode != c.reportFormattingMode) c.hasDismissedFormattingDegradedNotice = false;
        c.reportFormattingMode = mode;
    });
}

QCoro::Task<> AppController::setOverlayPosition(double x, double y)
{
    // Both coordinates go into one update, so the stored position cannot mix a new x with an old
    // y.
    return updateConfig([x, y](AppConfig& c) {
        c.overlayX = x;
        c.overlayY = y;
    });
}

} // namespace parlavox::application
