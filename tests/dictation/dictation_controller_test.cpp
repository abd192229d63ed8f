// The dictation workflow over the real store, queue and database, with a scripted microphone:
// starting creates and selects a report, the toggle table, discarding, hand-over without a
// report, layout requests and imports of several files.

#include "app/audio/staged_recording.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/wav_format.h"
#include "app/core/pending_operation.h"
#include "app/storage/database_error.h"

#include "runner/audio_decode_handler.h"

#include "dictation_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace parlavox;
using application::DictationController;
using audio::RecorderState;
using parlavox::testing::await;
using parlavox::testing::DictationFixture;
using parlavox::testing::FakeMicrophoneRecorder;
using parlavox::testing::waitUntil;

namespace {

// Four minutes, the limit for waits that involve the speech engine: loading the model and letting
// the queue finish its transcriptions.
constexpr int kSpeechTimeoutMs = 240000;

// The model file is made once for the whole suite, while each test gets its own fixture and
// microphone. Tests that loop over a table call TearDown and SetUp themselves to give each row the
// same fresh start.
class DictationControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        models_ = new QTemporaryDir;
        modelPath_ = new QString(parlavox::testing::makeWhisperModel(*models_, QStringLiteral("whisper.bin")));
    }
    // The fixtures are gone by now. Deleting the temporary directory also removes its contents
    // from disk.
    static void TearDownTestSuite()
    {
        delete modelPath_;
        delete models_;
    }

    void SetUp() override
    {
        auto recorder = std::make_unique<FakeMicrophoneRecorder>();
        // The raw pointer has to be taken before the recorder is moved into the fixture, which
        // owns it from then on. It is valid only as long as f_ is, and each SetUp replaces it.
        mic_ = recorder.get();
        f_ = std::make_unique<DictationFixture>(std::move(recorder));
        // This loads the engine but does not make the controller see a ready model; tests switch
        // that on with setModelReady.
        await(f_->parts.engines->whisper.load(*modelPath_), kSpeechTimeoutMs);
    }
    void TearDown() override { f_.reset(); }

    // Half a second of quiet PCM written into the take.
    void speak() { mic_->emitChunk(QByteArray(16000, '\0')); }

    // An empty answer means that the press was accepted or ignored without complaint; otherwise
    // the answer is the key of the message to show.
    std::optional<QString> toggle(const QString& title = QString())
    {
        return await(f_->dictation.toggle(QStringLiteral("fr"), title));
    }

    static QTemporaryDir* models_;
    static QString* modelPath_;
    FakeMicrophoneRecorder* mic_ = nullptr;
    std::unique_ptr<DictationFixture> f_;
};

QTemporaryDir* DictationControllerTest::models_ = nullptr;
QString* DictationControllerTest::modelPath_ = nullptr;

TEST_F(DictationControllerTest, ToggleFromIdleCreatesAndSelectsAReportThenQueuesTheTakeIntoIt)
{
    const core::ReportPtr earlier = f_->selectNewReport(QStringLiteral("Earlier"));
    // Clears the selection while the report stays listed, so the toggle has to create one instead
    // of recording into the earlier report.
    f_->state.setSelectedReport(f_->state.selectedReport().copyWith(std::nullopt));
    f_->setModelReady(true);

    EXPECT_EQ(toggle(QStringLiteral("Hot key")), std::nullopt);

    const QList<core::ReportPtr> listed = f_->listed();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.first(), earlier);
    const core::ReportPtr created = listed.last();
    EXPECT_EQ(created->title, QStringLiteral("Hot key"));
    EXPECT_EQ(f_->selected(), created);
    // Being listed is not enough: the new report must already be among the stored ones while its
    // take is still being recorded.
    bool stored = false;
    for (const auto& report : f_->stored()) stored = stored || report->id == created->id;
    EXPECT_TRUE(stored);
    EXPECT_EQ(f_->recorder().state(), RecorderState::recording);
    EXPECT_TRUE(f_->dictation.hasTakeInProgress());
    // The target captured at the start stays armed here until the take is queued or discarded.
    ASSERT_TRUE(f_->delivery.arming());
    EXPECT_EQ(f_->delivery.arming()->token, QStringLiteral("tok-1"));

    speak();
    // Waits until the recorder has counted some audio, so that the second toggle stops a take that
    // is not empty.
    ASSERT_TRUE(waitUntil([&] { return f_->recorder().elapsed().count() > 0; }));
    // Must be read before the second toggle, which clears the current path.
    const QString path = *f_->recorder().currentPath();
    EXPECT_EQ(toggle(QStringLiteral("Hot key")), std::nullopt);

    EXPECT_EQ(f_->recorder().state(), RecorderState::idle);
    EXPECT_FALSE(f_->recorder().currentPath());
    EXPECT_FALSE(f_->delivery.arming());
    EXPECT_FALSE(f_->dictation.hasTakeInProgress());
    // Read straight after the toggle, before any further waiting, while the take is still in the
    // queue. The shared pointers keep it readable after it has left.
    const auto takes = f_->queuedTakes();
    ASSERT_EQ(takes.size(), 1);
    EXPECT_EQ(takes[0]->report, created);
    EXPECT_EQ(takes[0]->audioPath, path);
    EXPECT_EQ(takes[0]->language, QStringLiteral("fr"));
    // The target has changed hands: the arming is empty now, and the same token travels with the
    // take.
    ASSERT_TRUE(takes[0]->dictationTarget);
    EXPECT_EQ(takes[0]->dictationTarget->token, QStringLiteral("tok-1"));
    EXPECT_TRUE(takes[0]->duration);
    EXPECT_EQ(f_->listed().size(), 2);
    // The transcription is added to the report by the running queue, so its effect can be checked
    // only once the queue is idle.
    ASSERT_TRUE(waitUntil([&] { return f_->queueIsIdle(); }, kSpeechTimeoutMs));
    EXPECT_EQ(created->transcriptions.size(), 1);
    EXPECT_TRUE(earlier->transcriptions.isEmpty());
}

TEST_F(DictationControllerTest, ToggleTable)
{
    // How the toggle answers in each recorder state, with and without a ready model.
    struct Row {
        const char* name;
        RecorderState before;
        bool modelReady;
        std::optional<QString> answer;
        RecorderState after;
        int queued;
    };
    const Row rows[] = {
        {"idle starts", RecorderState::idle, false, std::nullopt, RecorderState::recording, 0},
        {"recording without a model keeps recording", RecorderState::recording, false,
         DictationController::modelNotReadyDescriptionKey, RecorderState::recording, 0},
        {"paused without a model stays paused", RecorderState::paused, false,
         DictationController::modelNotReadyDescriptionKey, RecorderState::paused, 0},
        {"recording stops and queues", RecorderState::recording, true, std::nullopt, RecorderState::idle, 1},
        {"paused stops and queues", RecorderState::paused, true, std::nullopt, RecorderState::idle, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The framework runs these hooks once for the whole test, so the loop repeats them for
        // each row. Otherwise a recording or a queued take from one row would leak into the next.
        TearDown();
        SetUp();
        f_->selectNewReport();
        // The row's state is reached through the controller itself. Starting needs no model, so
        // this works before readiness is set.
        if (row.before != RecorderState::idle) {
            ASSERT_EQ(toggle(), std::nullopt);
            speak();
        }
        if (row.before == RecorderState::paused) await(f_->recorder().pause());
        ASSERT_EQ(f_->recorder().state(), row.before);
        f_->setModelReady(row.modelReady);

        EXPECT_EQ(toggle(), row.answer);
        EXPECT_EQ(f_->recorder().state(), row.after);
        EXPECT_EQ(f_->queuedTakes().size(), row.queued);
        // A report was selected beforehand, so even the row that starts a take must use it and
        // create no second one.
        EXPECT_EQ(f_->listed().size(), 1);
        // None of the rows gives the target back: it either stays armed with a take still under
        // way or goes into the queue with the finished one.
        EXPECT_TRUE(f_->releases.isEmpty());
        EXPECT_EQ(bool(f_->delivery.arming()), row.after != RecorderState::idle);
    }
}

TEST_F(DictationControllerTest, TheRecordButtonStartsPausesAndResumes)
{
    f_->selectNewReport();
    const auto press = [&] { return await(f_->dictation.toggleRecording(QStringLiteral("fr"))); };
    for (RecorderState expected : {RecorderState::recording, RecorderState::paused, RecorderState::recording}) {
        EXPECT_EQ(press(), std::nullopt);
        EXPECT_EQ(f_->recorder().state(), expected);
    }
    // Three presses, but one captured target and one microphone start: resuming continues the same
    // take and does not capture again.
    EXPECT_EQ(f_->callsOf(QStringLiteral("captureTarget")), 1);
    EXPECT_EQ(mic_->starts, 1);
    EXPECT_TRUE(mic_->paused == false);
}

TEST_F(DictationControllerTest, StartFailuresGiveTheirKeyAndReleaseTheCapturedTarget)
{
    struct Row {
        const char* name;
        std::function<void(FakeMicrophoneRecorder&)> breakIt;
        QString key;
    };
    // Refused permission and a missing device have their own messages, while a failed listing and
    // a failed start share one.
    const Row rows[] = {
        {"permission refused", [](FakeMicrophoneRecorder& m) { m.permission = false; },
         QStringLiteral("errorMicrophone_permissionDenied")},
        {"no device", [](FakeMicrophoneRecorder& m) { m.devices.clear(); }, QStringLiteral("errorMicrophone_noDevice")},
        {"listing fails", [](FakeMicrophoneRecorder& m) { m.listingError = QStringLiteral("pulse gone"); },
         QStringLiteral("errorMicrophone_unavailable")},
        {"start fails", [](FakeMicrophoneRecorder& m) { m.startError = QStringLiteral("busy"); },
         QStringLiteral("errorMicrophone_unavailable")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        f_->selectNewReport();
        // SetUp has just replaced the microphone, so the fault goes into the one this row's
        // controller uses.
        row.breakIt(*mic_);

        EXPECT_EQ(toggle(), row.key);
        EXPECT_EQ(f_->recorder().state(), RecorderState::idle);
        EXPECT_FALSE(f_->recorder().currentPath());
        EXPECT_FALSE(f_->dictation.hasTakeInProgress());
        EXPECT_FALSE(f_->delivery.arming());
        // The target is captured even though the start then fails, so the failure path has to give
        // it back, exactly once, besides returning to idle.
        ASSERT_EQ(f_->releases.size(), 1);
        EXPECT_EQ(f_->releases[0].token, QStringLiteral("tok-1"));
    }
}

TEST_F(DictationControllerTest, ASecondPressWhileTheStartIsPendingStartsNothingAndLosesNothing)
{
    // Holding the device listing suspends the first start halfway, which opens the window in which
    // the other presses arrive.
    mic_->holdListing = true;
    bool firstDone = false;
    std::optional<QString> firstAnswer;
    auto first = [&]() -> QCoro::Task<> {
        auto toggling = f_->dictation.toggle(QStringLiteral("fr"), QStringLiteral("One"));
        firstAnswer = co_await toggling;
        firstDone = true;
    }();
    // The presses below must come after the first one has reached the listing, or they would not
    // meet a pending start.
    ASSERT_TRUE(waitUntil([&] { return mic_->listings == 1; }));
    // A pending start already counts as a take in progress, before the recorder is recording; that
    // is what lets further presses be recognised as surplus.
    EXPECT_TRUE(f_->dictation.hasTakeInProgress());

    // Surplus presses are ignored without an error, whether they come from the toggle or from the
    // record button.
    EXPECT_EQ(toggle(QStringLiteral("Two")), std::nullopt);
    EXPECT_EQ(await(f_->dictation.toggleRecording(QStringLiteral("fr"))), std::nullopt);

    mic_->release();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(firstAnswer, std::nullopt);
    EXPECT_EQ(f_->recorder().state(), RecorderState::recording);
    // One start, one report and one capture show that the surplus presses left nothing behind: no
    // report "Two" was created, and the first target was neither replaced nor released.
    EXPECT_EQ(mic_->starts, 1);
    EXPECT_EQ(f_->listed().size(), 1);
    EXPECT_EQ(f_->callsOf(QStringLiteral("captureTarget")), 1);
    EXPECT_TRUE(f_->releases.isEmpty());
    ASSERT_TRUE(f_->delivery.arming());
    EXPECT_EQ(f_->delivery.arming()->token, QStringLiteral("tok-1"));
}

TEST_F(DictationControllerTest, CancelReleasesTheTargetBeforeDiscardingAndQueuesNothing)
{
    f_->selectNewReport();
    f_->setModelReady(true);
    ASSERT_EQ(toggle(), std::nullopt);
    speak();
    const QString path = *f_->recorder().currentPath();

    await(f_->dictation.cancel());

    ASSERT_EQ(f_->releases.size(), 1);
    EXPECT_EQ(f_->releases[0].token, QStringLiteral("tok-1"));
    // The release notes the recorder's state at that moment. Recording, not idle, proves that the
    // target went back before the take was discarded.
    EXPECT_EQ(f_->releases[0].recorderStateThen, RecorderState::recording);
    EXPECT_EQ(mic_->cancels, 1);
    EXPECT_EQ(f_->recorder().state(), RecorderState::idle);
    EXPECT_EQ(f_->recorder().elapsed().count(), 0);
    EXPECT_FALSE(f_->recorder().currentPath());
    EXPECT_FALSE(f_->delivery.arming());
    EXPECT_TRUE(f_->state.operationQueue().isEmpty());
    // Cancelling leaves this take's file on disk, so the test removes it itself.
    EXPECT_TRUE(QFile::exists(path));
    QFile::remove(path);
}

TEST_F(DictationControllerTest, StopWithoutAReadyModelDoesNothingAtAll)
{
    f_->selectNewReport();
    ASSERT_EQ(toggle(), std::nullopt);
    // The model was never marked ready in this test. Stopping now would leave a take that cannot
    // be transcribed, so the recorder, the path and the armed target all have to stay as they
    // were.
    await(f_->dictation.stopAndTranscribe(QStringLiteral("fr")));
    EXPECT_EQ(f_->recorder().state(), RecorderState::recording);
    EXPECT_TRUE(f_->recorder().currentPath());
    EXPECT_TRUE(f_->delivery.arming());
    EXPECT_TRUE(f_->releases.isEmpty());
    // Ends the take that is still running before the fixture is torn down.
    await(f_->dictation.cancel());
}

// A finished take is queued for the report it was recorded into, whatever is selected when it
// is handed over; its report deleted meanwhile, nothing is queued and the physician is told.
TEST_F(DictationControllerTest, AFinishedTakeGoesToItsOwnReportWhateverIsSelected)
{
    enum class Then { nothingSelected, anotherSelected, itsReportDeleted };
    for (const Then then : {Then::nothingSelected, Then::anotherSelected, Then::itsReportDeleted}) {
        SCOPED_TRACE(int(then));
        // One fixture serves all three rounds, so old releases are cleared for the count further
        // down to cover this round alone.
        f_->releases.clear();
        const core::ReportPtr own = f_->selectNewReport(QStringLiteral("Dupont"));
        f_->setModelReady(true);
        ASSERT_EQ(toggle(), std::nullopt);
        speak();
        const QString path = *f_->recorder().currentPath();
        if (then == Then::nothingSelected) {
            f_->state.setSelectedReport(f_->state.selectedReport().copyWith(std::nullopt));
        } else {
            // This branch also serves the deleted case: another report is selected there too, and
            // the take must not slip into it when its own is gone.
            f_->selectNewReport(QStringLiteral("Martin"));
        }
        if (then == Then::itsReportDeleted) f_->state.removeReport(own->id);
        core::ReportPtr queuedFor;
        // The queue is read at each change, so the take is noticed even if it has already been
        // processed and removed by the time the await returns.
        QMetaObject::Connection watching = QObject::connect(&f_->state, &application::AppState::operationQueueChanged,
                                                            [&] {
                                                                for (const auto& take : f_->queuedTakes())
                                                                    queuedFor = take->report;
                                                            });

        await(f_->dictation.stopAndTranscribe(QStringLiteral("fr")));
        // The handler writes to a local of this round and must not outlive it.
        QObject::disconnect(watching);

        if (then == Then::itsReportDeleted) {
            EXPECT_FALSE(queuedFor);
            ASSERT_EQ(f_->releases.size(), 1) << "its target goes back";
            ASSERT_TRUE(f_->notices.latest());
            EXPECT_EQ(f_->notices.latest()->titleKey, DictationController::reportGoneTitleKey);
            EXPECT_FALSE(QFile::exists(path)) << "nothing is left that no take or notice refers to";
        } else {
            EXPECT_EQ(queuedFor, own);
        }
        // The queue may still be reading the audio file, so the file is removed only once the
        // queue is idle.
        ASSERT_TRUE(waitUntil([&] { return f_->queueIsIdle(); }, kSpeechTimeoutMs));
        QFile::remove(path);
    }
}

// A take that names no report (left by an earlier version) goes to the selected report; with
// none, it is kept, the physician is told and its target goes back.
TEST_F(DictationControllerTest, ATakeOfNoReportHandedOverWithNoneSelectedIsKeptAndItsTargetReleased)
{
    f_->setModelReady(true);
    // The file is put into the audio cache by hand, without a recorder, so nothing ties it to a
    // report.
    const QString path = QDir(audio::audioCacheDirectory()).filePath(QStringLiteral("recording_1700000000000.wav"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The header's 32000 matches the zero bytes that follow, which make one second of silence
        // by the measure used in speak.
        file.write(audio::buildWavHeader(1, 32000, 16000) + QByteArray(32000, '\0'));
    }
    core::DictationTargetArming target;
    target.token = QStringLiteral("tok-1");

    await(f_->dictation.enqueueTake(path, QStringLiteral("fr"), std::nullopt, target));

    EXPECT_TRUE(f_->state.operationQueue().isEmpty());
    // The release is waited for, since it need not have completed when enqueueTake returns.
    ASSERT_TRUE(waitUntil([&] { return f_->releases.size() == 1; }));
    EXPECT_EQ(f_->releases[0].token, QStringLiteral("tok-1"));
    ASSERT_TRUE(f_->notices.latest());
    EXPECT_EQ(f_->notices.latest()->titleKey, application::AppController::takeNotQueuedTitleKey);
    EXPECT_TRUE(QFile::exists(path));
    QFile::remove(path);
}

TEST_F(DictationControllerTest, LayOutQueuesTheSelectedReportWithTheBeautifySetting)
{
    // With no report selected the request is dropped and nothing is queued.
    await(f_->dictation.layOutSelectedReport(QStringLiteral("fr")));
    EXPECT_TRUE(f_->state.operationQueue().isEmpty());

    const core::ReportPtr report = f_->selectNewReport();
    bool queued = false;
    // The flag is set while the job is in the queue, because the job may be gone again when the
    // await returns.
    QMetaObject::Connection watching = QObject::connect(&f_->state, &application::AppState::operationQueueChanged, [&] {
        for (const auto& job : f_->state.operationQueue()) {
            // The cast below is unchecked, so other kinds of jobs have to be skipped first.
            if (job->kind() != core::PendingOperation::Kind::formatting) continue;
            const auto formatting = std::static_pointer_cast<core::PendingFormatting>(job);
            queued = formatting->report == report && formatting->language == QStringLiteral("de")
                && formatting->beautify == f_->state.enableBeautifyLLMFormatting();
        }
    });
    // "de" differs from the "fr" of the first request, so the language seen in the queue can only
    // come from this call.
    await(f_->dictation.layOutSelectedReport(QStringLiteral("de")));
    QObject::disconnect(watching);
    EXPECT_TRUE(queued);
}

// While the report store cannot be opened, nothing is taken that could not be stored: no take
// starts (hot key or record button), no file is imported and no report is created; each
// answers why. Once the store is open again, the same press starts a take.
TEST_F(DictationControllerTest, NothingIsTakenWhileTheReportStoreIsUnavailable)
{
    const QString why = storage::database_error::keychainUnavailable;
    // With the model ready, a refusal below can only come from the store.
    f_->setModelReady(true);
    f_->state.setReportStore({false, core::AppError(why, QStringLiteral("the collection is locked"))});

    EXPECT_EQ(toggle(QStringLiteral("Hot key")), why);
    EXPECT_EQ(await(f_->dictation.toggleRecording(QStringLiteral("fr"))), why);
    // The path does not exist, yet the answer is the store's reason: the store is checked before
    // the file is looked at.
    const std::optional<core::AppNotice> imported = await(
        f_->dictation.importAudioFile(QStringLiteral("/nowhere/take.wav"), QStringLiteral("fr"), nullptr));
    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(imported->description, why);
    EXPECT_EQ(await(f_->controller().createReport(QStringLiteral("New"))), nullptr);
    EXPECT_TRUE(f_->listed().isEmpty());
    // The refusal comes before any side effect. The microphone was not started and no target was
    // captured, so there is none to release.
    EXPECT_EQ(mic_->starts, 0);
    EXPECT_FALSE(f_->dictation.hasTakeInProgress());
    EXPECT_EQ(f_->callsOf(QStringLiteral("captureTarget")), 0);

    // A default-built value stands for an open store, so the same press now goes through and
    // creates its report.
    f_->state.setReportStore({});
    EXPECT_EQ(toggle(QStringLiteral("Hot key")), std::nullopt);
    EXPECT_EQ(f_->recorder().state(), RecorderState::recording);
    EXPECT_EQ(f_->listed().size(), 1);
}

TEST_F(DictationControllerTest, ImportsWithoutAModelGetOneNoticeEachAndConvertNothing)
{
    QTemporaryDir scratch;
    const QStringList files{scratch.filePath("a.mp3"), scratch.filePath("b.ogg")};
    // The fake decoder is there to be left alone: a single call to it would show up in its list.
    parlavox::testing::FakeChannel decoder(f_->messenger, runner::AudioDecodeHandler::channelName);
    const core::ReportPtr report = f_->selectNewReport();

    await(f_->dictation.importAudioFiles(files, QStringLiteral("fr"), report));

    EXPECT_TRUE(decoder.calls.isEmpty());
    // The files were never created on disk, yet the notices name the model: readiness is checked
    // before a file is opened or converted, once for each file.
    ASSERT_EQ(f_->notices.notices().size(), 2);
    for (const auto& notice : f_->notices.notices()) {
        EXPECT_EQ(notice.titleKey, audio::kImportAudioTitleKey);
        EXPECT_EQ(notice.description, DictationController::importModelNotReadyDescriptionKey);
        EXPECT_EQ(notice.tone, core::AppNoticeTone::error);
    }
}

TEST_F(DictationControllerTest, AFileErrorInOneFileOfADropPostsItsNoticeAndTheNextFilesGoOn)
{
    QTemporaryDir scratch;
    const QString broken = scratch.filePath("broken.mp3");
    const QString refused = scratch.filePath("refused.ogg");
    // A WAV already in the expected format. It takes no turn at the decoder, which is asked for
    // two destinations in all.
    const QString canonical = scratch.filePath("canonical.wav");
    {
        QFile file(canonical);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(audio::buildWavHeader(1, 32000, 16000));
        file.write(QByteArray(32000, '\0'));
    }
    // The decoder's turn for "broken": its destination becomes a folder, so the App cannot
    // write the final header (an error that is not a decode failure).
    QStringList destinations;
    parlavox::testing::FakeChannel decoder(f_->messenger, runner::AudioDecodeHandler::channelName);
    decoder.answer = [&](const engine::MethodCall& call) {
        const QVariantMap arguments = call.arguments.toMap();
        const QString destination = arguments.value("destination").toString();
        destinations << destination;
        if (arguments.value("source").toString() == refused) {
            return engine::ChannelReply::error(QStringLiteral("unsupported_format"), QStringLiteral("no"));
        }
        QFile::remove(destination);
        QDir().mkpath(destination);
        // The decoder claims success with 16 frames in 32 bytes, so the failure arises afterwards,
        // when the App writes to the destination.
        return engine::ChannelReply::value(QVariantMap{{"frames", 16}, {"bytes", 32}});
    };
    const core::ReportPtr report = f_->selectNewReport();
    f_->setModelReady(true);

    await(f_->dictation.importAudioFiles({broken, refused, canonical}, QStringLiteral("fr"), report));

    ASSERT_EQ(destinations.size(), 2);
    // The folder was put there by the fake, so the test clears it away.
    QDir(destinations[0]).removeRecursively();
    const QList<core::AppNotice> notices = f_->notices.notices();
    // The notices come in the order of the files: the write error of the first, then the decode
    // error of the second. The third file adds none.
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[0].titleKey, audio::kImportAudioTitleKey);
    EXPECT_EQ(notices[0].description, QStringLiteral("errorImportAudioWriteDescription"));
    EXPECT_EQ(notices[0].args.value("file").toString(), QStringLiteral("broken.mp3"));
    EXPECT_EQ(notices[1].description, QStringLiteral("errorImportAudioDecodeDescription"));
    EXPECT_EQ(notices[1].args.value("file").toString(), QStringLiteral("refused.ogg"));
    EXPECT_EQ(notices[1].args.value("minutes").toString(), QStringLiteral("240"));
    // After a refused decode the App leaves no partial file at the destination.
    EXPECT_FALSE(QFile::exists(destinations[1]));

    // Read before waiting for the queue, while the one good file is still in it.
    const auto takes = f_->queuedTakes();
    ASSERT_EQ(takes.size(), 1);
    // The queued path is a staged one in the cache; its recorded source leads back to the file
    // that was dropped.
    const std::optional<audio::ImportSource> staged = audio::importSourceOf(takes[0]->audioPath);
    ASSERT_TRUE(staged.has_value()) << "staged in the audio cache with the record of its file";
    EXPECT_EQ(staged->path, canonical);
    EXPECT_EQ(takes[0]->report, report);
    // Unlike a dictated take, an import has no window to deliver to and carries no duration.
    EXPECT_FALSE(takes[0]->dictationTarget);
    EXPECT_FALSE(takes[0]->duration);
    ASSERT_TRUE(waitUntil([&] { return f_->queueIsIdle(); }, kSpeechTimeoutMs));
    // Checked after the queue has finished: the user's own file must survive the processing of its
    // staged take.
    EXPECT_TRUE(QFile::exists(canonical));
}

} // namespace
