// AppController end to end: takes through the real whisper.cpp and sherpa-onnx engines with
// generated models into the real encrypted database, the held queue, start-up, and report
// layouts locally and through the real llama-server with a generated model.

#include "app/audio/wav_format.h"
#include "app/core/row_id.h"
#include "app/layout/local_layout.h"
#include "app/models/model_catalogue.h"

#include "application_fixtures.h"
#include "layout/layout_fixtures.h"
#include "storage/storage_test_support.h"

#include <QCryptographicHash>

using namespace parlavox;
using namespace parlavox::application;
using namespace std::chrono_literals;
using core::ReportPtr;
using parlavox::storage::testing::LogCapture;
using parlavox::testing::ApplicationFixture;
using parlavox::testing::await;
using parlavox::testing::readBytes;
using parlavox::testing::waitUntil;
using parlavox::testing::writeSpokenTake;

namespace {

// Four minutes, in milliseconds, as the upper limit for loading an engine and running a take
// through it. Waits end as soon as their condition holds, so a generous limit costs time only when
// something fails.
constexpr int kSpeechTimeoutMs = 240000;

// Gives the first transcription model that runs on the engine. It throws when there is none, which
// stops the test at once instead of letting it go on with a model for the other engine.
const models::ModelDescriptor& catalogueModel(models::ModelEngine engine)
{
    for (const auto& model : models::ModelCatalogue::transcriptionModels()) {
        if (model.engine == engine) return model;
    }
    throw std::logic_error("no such model in the catalogue");
}

// Places a take in the audio cache directory, where it can be followed: it is gone once the take
// is saved, and stays when no report could receive it.
QString stagedPath(const QString& name)
{
    return audio::audioCacheDirectory() + QLatin1Char('/') + name;
}

// Contains spoken punctuation such as "virgule" and "point". The engines here run generated
// models, so the tests ask only for some text and never compare the transcript with this sentence.
const QString kDictation = QStringLiteral("Le patient va bien virgule pas de fièvre point Tension normale point");

} // namespace

// Follows one take from a staged file to the report, the outcome event and the database, then
// opens the database afresh to show that nothing depended on objects still in memory.
TEST(AppControllerTakes, AWhisperTakeIsSavedWithItsAudioAndReadBackAfterARestart)
{
    ApplicationFixture f;
    QTemporaryDir scratch;
    // The engine is loaded directly, and the model is marked ready in the state afterwards, so a
    // queued take can run at once instead of being held.
    await(f.parts.engines->whisper.load(parlavox::testing::makeWhisperModel(scratch, "whisper.bin")), kSpeechTimeoutMs);
    const models::ModelDescriptor& model = catalogueModel(models::ModelEngine::whisperCpp);
    f.setModelReady(model);
    const ReportPtr report = f.listedReport();

    std::vector<TranscriptionOutcome> outcomes;
    // The listener writes to a local vector, so the subscription is cancelled before the
    // controller is taken down.
    core::Subscription listening = f.controller().outcomes().subscribe(
        [&](const TranscriptionOutcome& outcome) { outcomes.push_back(outcome); });
    const QString path = writeSpokenTake(scratch, stagedPath("recording_1.wav"), kDictation);
    // Read before the take is queued, because the staged file is deleted after saving and the
    // bytes are needed for the last comparison.
    const QByteArray audio = readBytes(path);
    const auto headerDuration = audio::readWavDuration(path);
    ASSERT_TRUE(headerDuration);
    const core::DictationTargetArming target{"tok", core::DictationTargetPolicy::whereDictationStarted,
                                             core::DictationDeliveryMode::paste, std::nullopt};

    // No duration is passed, so the take's duration has to come from the file; below it is
    // compared with what the WAV header says.
    f.controller().enqueueTranscription(report, "fr", path, std::nullopt, target, true);
    // Waits for both conditions, since an idle queue alone would not prove that the outcome had
    // been delivered.
    ASSERT_TRUE(waitUntil([&] { return f.queueIsIdle() && !outcomes.empty(); }, kSpeechTimeoutMs));

    ASSERT_EQ(report->transcriptions.size(), 1);
    const core::TranscriptionPtr take = report->transcriptions.first();
    EXPECT_FALSE(take->rawContent.isEmpty());
    EXPECT_EQ(take->rawContent, take->rawContent.trimmed());
    // The expected text is worked out by the same post-processor from the raw transcript. This
    // keeps the check valid whatever words the generated model produces.
    EXPECT_EQ(take->content,
              f.parts.postProcessor.processNow(take->rawContent, u"fr", {true, f.state.enableMeasurementFormatting()}));
    EXPECT_EQ(take->modelId, model.id);
    EXPECT_EQ(take->duration, headerDuration);
    EXPECT_EQ(take->audioState, core::TakeAudioState::stored);
    // With a single take, the report's content is exactly that take's processed text.
    EXPECT_EQ(report->content, take->content);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].transcription, take);
    // The target travels through the queue unchanged, so whoever hears the outcome can tell where
    // the dictation was meant to go.
    EXPECT_EQ(outcomes[0].dictationTarget, target);
    EXPECT_TRUE(f.notices.notices().isEmpty());

    // A restart: everything closed, then the database opened again with the keychain's key.
    listening.cancel();
    // Closed from the users down to what they use: the controller, the reports, the repository and
    // last the provider. Opening the database again before the provider is gone would not stand
    // for a restart.
    f.parts.controller.reset();
    f.parts.reports.reset();
    f.parts.repository.reset();
    f.parts.provider.reset();
    // Uses the fixture's key store again with the same folder; the encrypted database can be read
    // only with the key it was created with.
    storage::DatabaseProvider reopened(*f.parts.keys, f.parts.databaseFolder());
    storage::ReportRepository repository(reopened);
    const QList<ReportPtr> stored = await(repository.loadAll());
    ASSERT_EQ(stored.size(), 1);
    ASSERT_EQ(stored[0]->transcriptions.size(), 1);
    const core::TranscriptionPtr back = stored[0]->transcriptions.first();
    EXPECT_EQ(back->id, take->id);
    EXPECT_EQ(back->rawContent, take->rawContent);
    EXPECT_EQ(back->content, take->content);
    EXPECT_EQ(back->modelId, take->modelId);
    // Storage keeps whole milliseconds while the duration in memory is finer, so the expected
    // value is cut down first: 1234.567 ms would come back as 1234 ms.
    EXPECT_EQ(back->duration, std::chrono::duration_cast<std::chrono::milliseconds>(*take->duration));
    EXPECT_EQ(back->audioState, core::TakeAudioState::stored);
    EXPECT_EQ(stored[0]->content, report->content);
    // The stored recording must match the original file byte for byte, header included, and not
    // merely decode to the same sound.
    EXPECT_EQ(await(repository.readRecordingAudio(take->id)), audio);
}

TEST(AppControllerTakes, ASherpaOnnxTakeIsSavedInItsReport)
{
    ApplicationFixture f;
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("parakeet");
    // The model is a folder made by a Python script. The assertion stops the test here if the
    // script fails, as loading could not succeed without its output.
    ASSERT_TRUE(parlavox::testing::runTool(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral(PARLAVOX_TOOLS_DIR "/make_parakeet_model.py"), folder}));
    await(f.parts.engines->sherpaOnnx.load(folder), kSpeechTimeoutMs);
    const models::ModelDescriptor& model = catalogueModel(models::ModelEngine::sherpaOnnx);
    f.setModelReady(model);
    const ReportPtr report = f.listedReport();
    const QString path = writeSpokenTake(scratch, stagedPath("recording_2.wav"), kDictation);

    // A duration is given this time and is saved as it stands: the take reports 3 s whatever the
    // length of the generated file.
    f.controller().enqueueTranscription(report, "fr", path, 3s, std::nullopt, false);
    ASSERT_TRUE(waitUntil([&] { return f.queueIsIdle(); }, kSpeechTimeoutMs));

    ASSERT_EQ(report->transcriptions.size(), 1);
    const core::TranscriptionPtr take = report->transcriptions.first();
    EXPECT_FALSE(take->rawContent.isEmpty());
    EXPECT_TRUE(take->lexiconCorrections.isEmpty()); // sherpa-onnx gives no token confidences
    EXPECT_EQ(take->modelId, model.id);
    EXPECT_EQ(take->duration, std::chrono::microseconds(3s));
    const ReportPtr stored = f.storedReport(report->id);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->transcriptions.size(), 1);
    EXPECT_EQ(stored->transcriptions.first()->rawContent, take->rawContent);
    EXPECT_EQ(stored->transcriptions.first()->audioState, core::TakeAudioState::stored);
}

// At start the report rows reach the store before their takes are read, and the callback
// comes once the configuration is there; a second start keeps the complete reports on show
// while it reloads them.
TEST(AppControllerStart, ShowsTheReportRowsFirstAndTheModelsWithoutWaitingForTheTakes)
{
    // Two reports with three takes each are stored first, so a complete load shows 2 reports and 2
    // x 3 = 6 takes.
    ApplicationFixture f;
    for (qint64 at : {1000, 2000}) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(at);
        auto report = std::make_shared<core::Report>(QString::number(at), QStringLiteral("r%1").arg(at), QString(),
                                                     QString(), QString(), time, time, time);
        for (int i = 0; i < 3; ++i) {
            auto take = std::make_shared<core::Transcription>(
                QStringLiteral("t%1").arg(i), QStringLiteral("t%1").arg(i), std::nullopt,
                QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt);
            report->addTranscription(take);
            await(f.parts.repository->saveTranscriptionText(report, take));
        }
    }
    // Empties the list in memory, so whatever appears later must have been read from the database
    // by start.
    f.state.setReports(application::ReportsState());
    struct Seen {
        bool loading;
        int reports;
        int takes;
    };
    QList<Seen> seen;
    QObject::connect(&f.state, &application::AppState::reportsChanged, [&] {
        const auto reports = f.state.reports();
        // Changes that carry no list yet, such as a first loading state, are skipped; otherwise
        // they would upset the count of two below.
        if (!reports.hasValue()) return;
        int takes = 0;
        // Takes are counted at the moment of the signal and stored as a number. Keeping the report
        // pointers instead would show takes added to the same objects later and hide the early,
        // empty stage.
        for (const auto& r : *reports.value()) takes += int(r->transcriptions.size());
        seen.append({reports.isLoading(), int(reports.value()->size()), takes});
    });
    int calls = 0;
    bool configShown = false;
    await(f.controller().start([&] {
        ++calls;
        configShown = f.state.appConfig().hasValue();
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(configShown);
    // Exactly two lists are published: the rows alone, still marked as loading, and then the
    // finished list with its takes.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.at(0).loading);
    EXPECT_EQ(seen.at(0).reports, 2);
    EXPECT_EQ(seen.at(0).takes, 0);
    EXPECT_FALSE(seen.at(1).loading);
    EXPECT_EQ(seen.at(1).takes, 6);

    // Cleared so that the next checks see only the reload. The number of notifications is left
    // open there; what matters is that none of them drops to fewer than 6 takes.
    seen.clear();
    await(f.controller().start([&] { ++calls; }));
    EXPECT_EQ(calls, 2);
    ASSERT_FALSE(seen.isEmpty());
    for (const Seen& s : seen) EXPECT_EQ(s.takes, 6) << "no report without its takes on a reload";
    EXPECT_FALSE(f.state.reports().isLoading());
}

// A take queued while its model is still loading must wait without being lost, then run on the
// change of status alone, with no further call to the controller.
TEST(AppControllerTakes, AHeldQueueResumesWhenTheModelBecomesReady)
{
    ApplicationFixture f;
    QTemporaryDir scratch;
    await(f.controller().start());
    EXPECT_TRUE(f.state.appConfig().hasValue());
    EXPECT_TRUE(f.state.reports().hasValue());
    // Start hands the configured residency to the server, so the server agrees with the settings
    // before any layout is asked for.
    EXPECT_EQ(f.parts.llamaServer->residency(), core::residencyTimeout(f.state.formattingModelResidency()));

    const models::ModelDescriptor& model = catalogueModel(models::ModelEngine::whisperCpp);
    {
        // Both writes belong to one action, and the inner scope ends it before the take is queued.
        application::StateAction action;
        f.state.setSelectedModel(model);
        f.state.setLoadModelStatus(models::LoadModelStatus::loading);
    }
    const ReportPtr report = f.listedReport();
    const QString path = writeSpokenTake(scratch, stagedPath("recording_3.wav"), kDictation);
    // Created before the take is queued, because the message about the held queue is written
    // during that call.
    LogCapture log;
    f.controller().enqueueTranscription(report, "fr", path, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Queue held: PendingTranscription{reportId: ") + report->id))
        << log.text().toStdString();
    EXPECT_FALSE(f.state.currentOperation());

    // The model finishes loading: the queue runs by itself.
    await(f.parts.engines->whisper.load(parlavox::testing::makeWhisperModel(scratch, "whisper.bin")), kSpeechTimeoutMs);
    // The engine already holds the model at this point. Setting the status first would let the
    // queue start a take on an engine with nothing loaded.
    f.state.setLoadModelStatus(models::LoadModelStatus::ready);
    ASSERT_TRUE(waitUntil([&] { return f.queueIsIdle(); }, kSpeechTimeoutMs));
    ASSERT_EQ(report->transcriptions.size(), 1);
    EXPECT_EQ(f.storedReport(report->id)->transcriptions.size(), 1);

    // A second start reloads but installs nothing twice; the residency follows the setting.
    await(f.controller().start());
    await(f.controller().setConfigField(&application::AppConfig::formattingModelResidency,
                                        core::FormattingModelResidency::session));
    // The session setting maps to no timeout at all, which the server shows as an empty value. The
    // change arrives through the configuration, without a direct call to the server.
    EXPECT_EQ(f.parts.llamaServer->residency(), std::nullopt);
}

namespace {

// A report with dictated text of several sentences, listed and stored.
ReportPtr dictatedReport(ApplicationFixture& f, const QString& text)
{
    const ReportPtr report = f.listedReport();
    // Raw and processed text are the same here, as these tests are about layout and not about
    // post-processing.
    report->addTranscription(std::make_shared<core::Transcription>(
        text, text, std::nullopt, QList<core::LexiconCorrection>{}, std::nullopt, std::nullopt));
    await(f.parts.reports->save(report));
    return report;
}

const QString kReportText = QStringLiteral(
    "Patient de 54 ans vu pour douleur thoracique. L'examen clinique est normal. "
    "L'électrocardiogramme ne montre pas d'anomalie. En conclusion, douleur pariétale probable. "
    "Nous proposons un traitement antalgique.");

// Starts from the defaults each time, so a call replaces any configuration set earlier in the
// test. It changes the state in memory without writing the settings to storage.
void preferFormatting(ApplicationFixture& f, core::ReportFormattingMode mode,
                      core::FormattingModelResidency residency = core::FormattingModelResidency::never)
{
    application::AppConfig config = application::AppConfig::defaults();
    config.reportFormattingMode = mode;
    config.formattingModelResidency = residency;
    f.state.setAppConfig(f.state.appConfig().loaded(config));
}

// Builds a job without queueing it. The test keeps the shared pointer and can still read skipped
// and startedAt after the queue has let the job go.
std::shared_ptr<core::PendingFormatting> formattingJob(const ReportPtr& report, core::ReportFormattingMode mode)
{
    return std::make_shared<core::PendingFormatting>(core::newRowId(), report, "fr", mode, false);
}

} // namespace

// Runs one local job and checks that the new layout replaces a hand-edited one, that the old
// suggestions go with the text they were about, and that the result reaches storage.
TEST(AppControllerFormatting, LocalLayoutReplacesTheLaidOutTextAndSavesIt)
{
    ApplicationFixture f;
    const ReportPtr report = dictatedReport(f, kReportText);
    report->llmContent = QStringLiteral("the user's own edit");
    report->errorsAndSuggestions = {{"a", "b"}};
    auto job = formattingJob(report, core::ReportFormattingMode::local);
    f.state.appendOperation(job);
    // The queue is awaited directly, so the job has finished when this returns and no polling is
    // needed.
    await(f.controller().runQueue());

    EXPECT_EQ(report->llmContent, layout::layOutLocally(kReportText, false).text);
    EXPECT_TRUE(report->errorsAndSuggestions.isEmpty());
    // The revision starts at 0 and goes up by one for a finished layout; skipped jobs leave it at
    // 0.
    EXPECT_EQ(report->formattingRevision, 1);
    EXPECT_FALSE(job->skipped);
    EXPECT_TRUE(job->startedAt.has_value());
    EXPECT_EQ(f.storedReport(report->id)->llmContent, report->llmContent);
    EXPECT_TRUE(f.queueIsIdle());
}

// Both rows end as skipped, without a start time, a new revision or a notice. Having nothing to
// lay out is treated as a normal end and not as an error to show.
TEST(AppControllerFormatting, JobsThatEndWithoutALayout)
{
    struct Row {
        const char* why;
        core::ReportFormattingMode mode;
        QString text;
    };
    // The mode belongs to the job, so off in the first row counts although the text could be laid
    // out. In the second row the mode is fine but the text is only spaces and a line break.
    const Row rows[] = {
        {"layout switched off when pressed", core::ReportFormattingMode::off, kReportText},
        {"takes all empty", core::ReportFormattingMode::local, QStringLiteral("  \n ")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new fixture for each row keeps notices, queue and database of one case out of the
        // next.
        ApplicationFixture f;
        const ReportPtr report = dictatedReport(f, row.text);
        // Set after the report was saved, so it exists only in memory. If the skipped job saved
        // the report anyway, this text would turn up in storage.
        report->llmContent = QStringLiteral("earlier layout");
        auto job = formattingJob(report, row.mode);
        f.state.appendOperation(job);
        await(f.controller().runQueue());
        EXPECT_TRUE(job->skipped);
        EXPECT_FALSE(job->startedAt.has_value());
        EXPECT_EQ(report->llmContent, QStringLiteral("earlier layout"));
        EXPECT_EQ(report->formattingRevision, 0);
        EXPECT_EQ(f.storedReport(report->id)->llmContent, QString()); // not saved
        EXPECT_TRUE(f.notices.notices().isEmpty());
    }
}

TEST(AppControllerFormatting, AiWithoutAReadyModelLaysOutLocallyAndSaysSo)
{
    ApplicationFixture f;
    preferFormatting(f, core::ReportFormattingMode::ai);
    // Confirms the starting point: ai is preferred but no instruct model is ready. Without this, a
    // local layout below would prove nothing about the fallback.
    ASSERT_TRUE(f.state.isFormattingDegraded());
    const ReportPtr report = dictatedReport(f, kReportText);
    LogCapture log;
    f.state.appendOperation(formattingJob(report, core::ReportFormattingMode::ai));
    await(f.controller().runQueue());

    EXPECT_TRUE(log.text().contains(QStringLiteral("Formatting ") + report->id + QStringLiteral(" in local mode.")));
    EXPECT_EQ(report->llmContent, layout::layOutLocally(kReportText, false).text);
    // The user is told exactly once, and the job still counts as done, with the same text that a
    // local job would have produced.
    EXPECT_EQ(f.noticesTitled(QStringLiteral("notificationFormattingLocalFallbackTitle")), 1);
    EXPECT_FALSE(f.parts.llamaServer->isRunning());
}

TEST(AppControllerFormatting, TwoAiLayoutsShareOneServerThatIsReleasedAfterTheSecond)
{
    // The generated model installed as the catalogue's first instruct model, verified and ready.
    const QByteArray weights = readBytes(parlavox::testing::tinyModel());
    models::ModelDescriptor instruct = models::ModelCatalogue::instructModels().first();
    // The copied descriptor takes the hash and size of the generated file. Verification compares
    // the file with its descriptor, and the catalogue's own values describe a different model.
    instruct.sha256 = QString::fromLatin1(QCryptographicHash::hash(weights, QCryptographicHash::Sha256).toHex());
    instruct.sizeBytes = weights.size();
    ApplicationFixture f({instruct});
    // The path is taken from the locator, so the file lies where the manager will look for it; its
    // folder may not exist yet and is created first.
    const QString file = models::ModelLocator::modelFilePath(instruct,
                                                             f.parts.modelManager->locator().modelsDirectory());
    QDir().mkpath(QFileInfo(file).absolutePath());
    parlavox::testing::writeBytes(file, weights);
    ASSERT_TRUE(await(f.parts.modelManager->verifyModel(instruct)));
    const models::ModelState ready = f.parts.modelManager->stateOf(instruct);
    ASSERT_EQ(ready.availability(), models::ModelAvailability::ready);
    // The manager's verdict has to be put into the application state as well, because the choice
    // between ai and local layout is read from there.
    f.state.putModelState(ready);
    // With residency never, the server has no reason to stay up between jobs by itself. That makes
    // a single start for two jobs proof that the queue holds on to it.
    preferFormatting(f, core::ReportFormattingMode::ai, core::FormattingModelResidency::never);
    ASSERT_TRUE(f.state.isInstructModelReady());

    const ReportPtr first = dictatedReport(f, kReportText);
    const ReportPtr second = dictatedReport(f, kReportText);
    LogCapture log;
    // Both jobs are queued one right after the other, so the second is already waiting when the
    // first one ends.
    f.controller().enqueueFormatting(false, "fr", first);
    f.controller().enqueueFormatting(false, "fr", second);
    ASSERT_TRUE(waitUntil([&] { return f.queueIsIdle(); }, parlavox::testing::kServerTimeoutMs));

    for (const ReportPtr& report : {first, second}) {
        EXPECT_FALSE(report->llmContent.trimmed().isEmpty());
        EXPECT_EQ(report->formattingRevision, 1);
        EXPECT_EQ(f.storedReport(report->id)->llmContent, report->llmContent);
    }
    // A copy of the log up to this point. The stop message may still be to come, so the last check
    // reads the log again.
    const QString text = log.text();
    // Two layouts in ai mode against one server start: the second job used the server that the
    // first had brought up.
    EXPECT_EQ(text.count(QStringLiteral(" in ai mode.")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("llama-server ready on")), 1) << text.toStdString();
    // Released (and, with no residency, stopped) only once the second job was done.
    ASSERT_TRUE(waitUntil([&] { return !f.parts.llamaServer->isRunning(); }, parlavox::testing::kServerTimeoutMs));
    EXPECT_GT(text.lastIndexOf(QStringLiteral("Formatting ") + second->id),
              text.indexOf(QStringLiteral("llama-server ready on")));
    EXPECT_EQ(log.text().count(QStringLiteral("llama-server stopped.")), 1);
}

// Passes three steps to the serial runner and records when each starts and ends. The first is held
// at a gate and then fails, which shows both that the others wait and that a failure lets them go
// on.
TEST(AppControllerFormatting, ModelLayoutsRunOneAtATimeAndAFailureDoesNotBlockTheNext)
{
    ApplicationFixture f;
    parlavox::testing::Latch firstGate;
    std::vector<QString> events;
    // Makes a named step as a coroutine. Its captures live in the lambda object and are read again
    // after the wait, so the runner must keep that object alive until the coroutine ends.
    auto step = [&](QString name, parlavox::testing::Latch* gate, bool fail) {
        return [&events, name, gate, fail]() -> QCoro::Task<layout::FormattingOutcome> {
            events.push_back(name + QStringLiteral(" start"));
            if (gate) {
                auto waiting = gate->wait();
                co_await waiting;
            }
            events.push_back(name + QStringLiteral(" end"));
            if (fail) throw std::runtime_error("layout failed");
            co_return layout::FormattingOutcome{name, layout::FormattingOutcomeKind::model, 1, std::nullopt};
        };
    };
    auto a = f.controller().runAiFormattingSerially(step("a", &firstGate, true));
    auto b = f.controller().runAiFormattingSerially(step("b", nullptr, false));
    auto c = f.controller().runAiFormattingSerially(step("c", nullptr, false));
    // The first step has run up to its gate before any waiting was done here, while b and c have
    // not begun although all three were handed over.
    EXPECT_EQ(events, std::vector<QString>{"a start"});
    firstGate.open();
    EXPECT_THROW(await(std::move(a)), std::runtime_error); // the caller sees its own step's error
    EXPECT_EQ(await(std::move(b)).text, QStringLiteral("b"));
    EXPECT_EQ(await(std::move(c)).text, QStringLiteral("c"));
    // No start falls between another step's start and end, and the steps run in the order they
    // were handed in.
    EXPECT_EQ(events, (std::vector<QString>{"a start", "a end", "b start", "b end", "c start", "c end"}));
}

// A finished recording that has no report must not vanish silently: its file is kept, a notice is
// shown, nothing is queued and the held insertion target is given back.
TEST(AppControllerTakes, ATakeWithNoReportToReceiveItIsAnnouncedAndReleasesItsTarget)
{
    ApplicationFixture f;
    std::vector<core::DictationTargetArming> released;
    f.controller().setTargetReleaser([&](const core::DictationTargetArming& target) { released.push_back(target); });
    const QString path = parlavox::testing::writeSilentTake(stagedPath("recording_4.wav"), 500);
    const core::DictationTargetArming target{"tok", core::DictationTargetPolicy::whereDictationStarted,
                                             core::DictationDeliveryMode::keystrokes, std::nullopt};

    f.controller().reportUnqueuedTake(path, target);
    // Checked straight after the call with no waiting, so the release has to happen within
    // reportUnqueuedTake itself.
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], target);
    EXPECT_EQ(f.noticesTitled(application::AppController::takeNotQueuedTitleKey), 1);
    EXPECT_TRUE(QFile::exists(path)); // kept for the user
    EXPECT_TRUE(f.state.operationQueue().isEmpty());

    // Without a token (frontmost-at-insert) there is nothing to give back.
    f.controller().reportUnqueuedTake(path, core::DictationTargetArming{});
    // Still one: the default target has no token, so the releaser was not called a second time.
    EXPECT_EQ(released.size(), 1u);
}
