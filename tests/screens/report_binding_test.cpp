// Every take lands in the report it was started for, whatever the physician selects while its
// work goes on: files dropped on a report and converted by the Runner's real decoder, takes
// being recorded, in the real root view. The decoder's calls pass a gate the test opens, so
// that the selection, the deletion or the close happens while a conversion is under way.
#include "app/application/dictation_controller.h"
#include "app/application/kept_takes.h"
#include "app/application/startup_purge.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/recorder_session.h"
#include "app/audio/staged_recording.h"
#include "app/audio/wav_format.h"
#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "app/kit/translator.h"
#include "app/models/model_catalogue.h"
#include "app/speech/transcription_engines.h"
#include "runner/audio_decode_bridge.h"
#include "runner/audio_decode_handler.h"

#include "screens/root_view_fixture.h"
#include "screens/selected_whisper_model.h"
#include "screens/window_close.h"
#include "speech/speech_fixtures.h"
#include "support/pipe_source.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

namespace {

constexpr int kSpeechTimeoutMs = 240000;

class ReportBindingTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override
    {
        for (const QString& path : application::takesLeftInAudioCache()) QFile::remove(path);
        startRootView();
        // The decoder answers once the test lets a call through.
        runner::AudioDecodeBridge::setDecoder(
            engine_.messenger(), [this](const engine::MethodCall& call, engine::MethodResponder respond) {
                held_.push_back([this, call, respond] { decoder_.handle(call, respond); });
            });
        await(controller().updateConfig([](application::AppConfig& config) {
            config.insertIntoActiveApp = false;
            config.enableLiveTranscription = false;
        }));
    }
    void TearDown() override
    {
        release();
        RootViewFixture::TearDown();
    }

    // The generated whisper.cpp model, loaded and selected: takes are transcribed.
    void loadWhisperModel()
    {
        parlavox::testing::loadWhisperModel(modules_->get<speech::TranscriptionEngines>(), state(), scratch_);
    }

    // French speech as an MP3 file, which the import converts.
    QString speechMp3(const QString& name)
    {
        const QString wav = parlavox::testing::makeSpeechWav(scratch_, name + QStringLiteral(".wav"),
                                                             QStringLiteral("Le patient ne présente aucune douleur."));
        const QString mp3 = scratch_.filePath(name + QStringLiteral(".mp3"));
        parlavox::testing::runProgram(QStringLiteral("ffmpeg"),
                                      {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                       QStringLiteral("-i"), wav, QStringLiteral("-ar"), QStringLiteral("44100"), mp3});
        return mp3;
    }

    core::ReportPtr report(const QString& title)
    {
        const core::ReportPtr made = await(controller().createReport(title));
        EXPECT_TRUE(made);
        return made;
    }
    QQuickItem* railRow(const core::ReportPtr& report)
    {
        return window().waitFor(QStringLiteral("railRow:report:") + report->id);
    }
    void select(const core::ReportPtr& report)
    {
        window().click(railRow(report));
        ASSERT_TRUE(waitUntil([&] {
            const auto& selected = state().selectedReport().value();
            return selected && *selected == report;
        }));
    }

    // Drops the file on the report editor, as the file manager does.
    void drop(const QString& path)
    {
        QQuickItem* pane = window().waitFor(QStringLiteral("audioDropZone"));
        ASSERT_TRUE(pane);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = pane->mapToScene(QPointF(pane->width() / 2, pane->height() / 2)).toPoint();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&engine_.view(), &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the pane takes audio files";
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&engine_.view(), &move);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&engine_.view(), &dropped);
    }

    // Waits until the decoder was asked to convert a file, which then waits for release().
    void waitForConversion()
    {
        ASSERT_TRUE(waitUntil([&] { return !held_.empty(); }));
    }
    void release()
    {
        auto calls = std::move(held_);
        held_.clear();
        for (auto& call : calls) call();
    }

    bool queueIsIdle() { return state().operationQueue().isEmpty() && !state().currentOperation(); }
    // Asks to delete the report from its row's menu, as a right click does, and answers the
    // confirmation; the description the confirmation gave.
    QString deleteFromRail(const core::ReportPtr& report, bool confirm)
    {
        QQuickItem* row = railRow(report);
        window().click(row, {-1, -1}, Qt::RightButton);
        window().settle();
        // The popover's only item sits at the pointer.
        const QPoint at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        QTest::mouseClick(&engine_.view(), Qt::LeftButton, Qt::NoModifier, at + QPoint(20, 15));
        window().waitFor(QStringLiteral("confirmAccept"));
        const QString description = window().textOf(QStringLiteral("confirmDescription"));
        window().clickShown(confirm ? QStringLiteral("confirmAccept") : QStringLiteral("confirmCancel"));
        return description;
    }

    // Three hours and a half of tone as an MP3 file, made once for the program.
    static QString longMp3()
    {
        static QTemporaryDir dir;
        const QString mp3 = dir.filePath(QStringLiteral("Consultation longue.mp3"));
        if (!QFile::exists(mp3)) {
            parlavox::testing::runProgram(QStringLiteral("ffmpeg"),
                                          {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                           QStringLiteral("sine=frequency=440:sample_rate=8000:duration=12600"),
                                           QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-b:a"),
                                           QStringLiteral("8k"), mp3},
                                          600000);
        }
        return mp3;
    }

    QTemporaryDir scratch_;
    runner::AudioDecodeHandler decoder_{audio::audioCacheDirectoryPath(), &engine_.messenger()};
    std::vector<std::function<void()>> held_;
};

} // namespace

// The physician drops a file on one report and looks at another while it is converted: its take
// is in the report it was dropped on.
TEST_F(ReportBindingTest, AFileDroppedOnAReportLandsThereWhateverIsSelectedDuringItsConversion)
{
    loadWhisperModel();
    const QString mp3 = speechMp3(QStringLiteral("Dupont"));
    const core::ReportPtr dupont = report(QStringLiteral("Consultation M. Dupont - thorax"));
    const core::ReportPtr other = report(QStringLiteral("Neuer Bericht"));
    select(dupont);

    drop(mp3);
    waitForConversion();
    select(other);
    release();

    ASSERT_TRUE(waitUntil([&] { return queueIsIdle() && !dupont->transcriptions.isEmpty(); }, kSpeechTimeoutMs))
        << "the take is in the report the file was dropped on";
    EXPECT_EQ(dupont->transcriptions.size(), 1);
    EXPECT_TRUE(other->transcriptions.isEmpty());
    EXPECT_TRUE(application::takesLeftInAudioCache().isEmpty()) << "the converted file went with its take";
}

// The report a file was dropped on is deleted during its conversion: nothing lands anywhere,
// nothing is left in the audio cache, and the physician is told.
TEST_F(ReportBindingTest, AFileWhoseReportIsDeletedDuringItsConversionLandsNowhereAndSaysSo)
{
    loadWhisperModel();
    const QString mp3 = speechMp3(QStringLiteral("Dupont"));
    const core::ReportPtr other = report(QStringLiteral("Neuer Bericht"));
    const core::ReportPtr dupont = report(QStringLiteral("Consultation M. Dupont - thorax"));

    drop(mp3);
    waitForConversion();
    deleteFromRail(dupont, true);
    ASSERT_TRUE(waitUntil([&] { return !state().reports().value()->contains(dupont); }));
    release();

    ASSERT_TRUE(waitUntil([&] { return state().importsUnderWay().isEmpty(); }, kSpeechTimeoutMs));
    EXPECT_TRUE(queueIsIdle());
    EXPECT_TRUE(other->transcriptions.isEmpty());
    EXPECT_TRUE(application::takesLeftInAudioCache().isEmpty());
    const QString notice = window().item(QStringLiteral("dashboardNotice"))->property("message").toString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Dupont.mp3")) && notice.contains(dupont->title))
        << notice.toStdString();
}

// Closing while a dropped file is converted: the window says why it stays, closes once the
// conversion has ended, and the take, still waiting for its transcription, is kept for the
// next start with its report.
TEST_F(ReportBindingTest, ClosingDuringAConversionWaitsWithAWordAndKeepsTheTakeForItsReport)
{
    {
        application::StateAction action;
        state().setSelectedModel(models::ModelCatalogue::defaultTranscriptionModel());
        state().setLoadModelStatus(models::LoadModelStatus::ready);
    }
    const QString mp3 = speechMp3(QStringLiteral("Dupont"));
    const core::ReportPtr dupont = report(QStringLiteral("Consultation M. Dupont - thorax"));
    drop(mp3);
    waitForConversion();
    // The model goes away: the take will wait in the queue.
    state().setLoadModelStatus(models::LoadModelStatus::idle);

    bool closed = false;
    parlavox::testing::startWindowClose(*root_, closed);
    ASSERT_NE(window().waitFor(QStringLiteral("closeAfterImportDescription")), nullptr);
    window().settle();
    EXPECT_FALSE(closed);
    release();
    ASSERT_TRUE(waitUntil([&] { return closed; }, 60000));

    const QStringList left = application::takesLeftInAudioCache();
    ASSERT_EQ(left.size(), 1) << "the converted take is kept, and nothing else";
    EXPECT_EQ(audio::stagedTakeReportId(left.first()), dupont->id);
}

// Closing while a dropped 16 kHz mono WAV, which needs no conversion, waits for its
// transcription: it is kept for the next start with its report and the name of its file, and
// the dropped file is left as it was.
TEST_F(ReportBindingTest, ClosingWithADroppedWavWaitingForItsTranscriptionKeepsItForItsReport)
{
    {
        application::StateAction action;
        state().setSelectedModel(models::ModelCatalogue::defaultTranscriptionModel());
        state().setLoadModelStatus(models::LoadModelStatus::ready);
    }
    const QByteArray speech = parlavox::testing::makeSpeechPcm(scratch_, QStringLiteral("Douleur thoracique."));
    const QByteArray bytes = audio::buildWavHeader(1, speech.size(), 16000) + speech;
    const QString wav = parlavox::testing::writeFileIn(scratch_, QStringLiteral("Dictée Dupont.wav"), bytes);
    const core::ReportPtr dupont = report(QStringLiteral("Consultation M. Dupont - thorax"));
    // The model goes away as the take reaches the queue, before the queue could run it: the
    // take waits there.
    const QMetaObject::Connection unloading = QObject::connect(
        &state(), &application::AppState::operationQueueChanged, &state(), [this] {
            if (!state().operationQueue().isEmpty()) state().setLoadModelStatus(models::LoadModelStatus::idle);
        });
    drop(wav);
    // Staged first (a copy into the audio folder), which a busy machine takes its time over.
    ASSERT_TRUE(waitUntil([&] { return state().operationQueue().size() == 1; }, 60000));
    QObject::disconnect(unloading);

    bool closed = false;
    parlavox::testing::startWindowClose(*root_, closed);
    ASSERT_TRUE(waitUntil([&] { return closed; }, 60000));

    const QStringList left = application::takesLeftInAudioCache();
    ASSERT_EQ(left.size(), 1) << "the take is kept for the next start";
    EXPECT_EQ(audio::stagedTakeReportId(left.first()), dupont->id);
    const std::optional<audio::KeptImport> kept = audio::keptImportOf(left.first());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->fileName, QStringLiteral("Dictée Dupont.wav"));
    EXPECT_FALSE(kept->cut);
    QFile dropped(wav);
    ASSERT_TRUE(dropped.open(QIODevice::ReadOnly));
    EXPECT_EQ(dropped.readAll(), bytes) << "the dropped file is left as it was";
}

// Deleting a report while a take is recorded: the take goes only with the report it is
// recorded into, whose confirmation says so first.
TEST_F(ReportBindingTest, DeletingTheReportATakeIsRecordedIntoSaysSoAndTakesOnlyThatTake)
{
    parlavox::testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    await(controller().updateConfig([&](application::AppConfig& config) {
        config.inputDeviceId = microphone.deviceId();
        config.inputDeviceLabel = QStringLiteral("TestMic");
    }));
    loadWhisperModel();
    const core::ReportPtr dupont = report(QStringLiteral("Consultation M. Dupont - thorax"));
    const core::ReportPtr other = report(QStringLiteral("Neuer Bericht"));
    select(dupont);
    auto& dictation = modules_->get<application::DictationController>();
    ASSERT_EQ(await(dictation.toggleRecording(QStringLiteral("fr"))), std::nullopt);
    audio::RecorderSession& recorder = *state().sessionRecorder();
    ASSERT_TRUE(recorder.isRecording());

    // Another report: the take goes on.
    kit::Translator& translator = *kit::Translator::forEngine(&engine_.qmlEngine());
    const QString plain = translator.translateKey(QStringLiteral("recordInfoDeleteReportDescription"));
    EXPECT_EQ(deleteFromRail(other, true), plain);
    ASSERT_TRUE(waitUntil([&] { return state().reports().value()->size() == 1; }));
    EXPECT_TRUE(recorder.isRecording()) << "the take is not its";

    // Its own report: the confirmation says a take is being recorded into it.
    const QString recording = translator.translateKey(QStringLiteral("recordInfoDeleteReportRecordingDescription"));
    EXPECT_EQ(deleteFromRail(dupont, false), recording);
    ASSERT_TRUE(waitUntil([&] { return !window().find(QStringLiteral("confirmAccept")); }));
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_EQ(deleteFromRail(dupont, true), recording);
    ASSERT_TRUE(waitUntil([&] { return state().reports().value()->isEmpty(); }));
    EXPECT_FALSE(recorder.currentPath().has_value()) << "the take went with its report";
    EXPECT_TRUE(queueIsIdle());
    EXPECT_TRUE(application::takesLeftInAudioCache().isEmpty()) << "nothing offers it again";
}

// A kept take waiting to go back to its report: deleting the report says so, and the take
// stays kept.
TEST_F(ReportBindingTest, DeletingAReportSaysThatTheKeptTakeWaitingForItStaysKept)
{
    const core::ReportPtr dupont = report(QStringLiteral("Consultation M. Dupont - thorax"));
    const core::ReportPtr martin = report(QStringLiteral("Consultation Mme Martin"));
    const QDir cache(audio::audioCacheDirectory());
    QFile file(cache.filePath(QStringLiteral("recording_1700000000001_") + dupont->id + QStringLiteral(".wav")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(audio::buildWavHeader(1, 3200, 16000) + QByteArray(3200, '\x10'));
    file.close();
    controller().keepTakeFile(file.fileName());

    kit::Translator& translator = *kit::Translator::forEngine(&engine_.qmlEngine());
    const QString plain = translator.translateKey(QStringLiteral("recordInfoDeleteReportDescription"));
    EXPECT_EQ(deleteFromRail(martin, true), plain) << "no take waits for it";
    ASSERT_TRUE(waitUntil([&] { return state().reports().value()->size() == 1; }));
    EXPECT_EQ(deleteFromRail(dupont, true),
              plain + QLatin1Char(' ')
                  + translator.translate(QStringLiteral("recordInfoDeleteReportKeptTakesDescription"),
                                         {{QStringLiteral("count"), 1}}));
    ASSERT_TRUE(waitUntil([&] { return state().reports().value()->isEmpty(); }));
    EXPECT_EQ(modules_->get<application::KeptTakes>().files(), QStringList{file.fileName()}) << "it stays kept";
}

// A long import shows how far its conversion has come. Its transcription then fails: the
// notice that says its recording is kept offers it, the file stays for the next start with
// its report, and discarding it asks first.
TEST_F(ReportBindingTest, ALongImportShowsItsProgressAndAFailedOneIsKeptOfferedAndDiscardedOnceConfirmed)
{
    {
        // Said to be ready, but no model is loaded: the transcription fails.
        application::StateAction action;
        state().setSelectedModel(models::ModelCatalogue::defaultTranscriptionModel());
        state().setLoadModelStatus(models::LoadModelStatus::ready);
    }
    const QString mp3 = longMp3();
    const core::ReportPtr dupont = report(QStringLiteral("Consultation M. Dupont - thorax"));
    drop(mp3);
    waitForConversion();
    release();

    QList<double> shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            QQuickItem* bar = window().find(QStringLiteral("takeWorkBar"));
            const double fraction = bar ? bar->property("fraction").toDouble() : 0;
            if (fraction > 0 && fraction < 1 && !shown.contains(fraction)) shown << fraction;
            return shown.size() >= 2;
        },
        kSpeechTimeoutMs))
        << "the bar moves with the conversion";
    EXPECT_LT(shown.first(), shown.last());

    QQuickItem* add = window().waitFor(QStringLiteral("dashboardNoticeAddKeptTakes"), kSpeechTimeoutMs);
    ASSERT_NE(add, nullptr) << "the failure's notice offers the kept recording";
    const QStringList kept = application::takesLeftInAudioCache();
    ASSERT_EQ(kept.size(), 1) << "the next start offers it too";
    EXPECT_EQ(audio::stagedTakeReportId(kept.first()), dupont->id);

    window().clickShown(QStringLiteral("dashboardNoticeDiscardKeptTakes"));
    ASSERT_NE(window().waitFor(QStringLiteral("confirmDescription")), nullptr);
    const QString asked = window().textOf(QStringLiteral("confirmDescription"));
    EXPECT_TRUE(asked.startsWith(QStringLiteral("1 prise "))) << asked.toStdString();
    window().clickShown(QStringLiteral("confirmCancel"));
    ASSERT_TRUE(waitUntil([&] { return !window().find(QStringLiteral("confirmAccept")); }));
    EXPECT_TRUE(QFile::exists(kept.first())) << "nothing is discarded without a yes";
    window().clickShown(QStringLiteral("dashboardNoticeDiscardKeptTakes"));
    window().clickShown(QStringLiteral("confirmAccept"));
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }));
    EXPECT_TRUE(application::takesLeftInAudioCache().isEmpty());
}

// The notice of the takes an earlier run left says how many there are and where each goes,
// without any folder; adding files each into its own report, and one that names no report
// (left by an earlier version) into the selected one.
TEST_F(ReportBindingTest, TheNoticeOfLeftTakesNamesTheirReportsAndAddingFilesEachThere)
{
    loadWhisperModel();
    const core::ReportPtr dupont = report(QStringLiteral("Consultation M. Dupont - thorax"));
    const core::ReportPtr martin = report(QStringLiteral("Consultation Mme Martin"));
    const QByteArray speech = parlavox::testing::makeSpeechPcm(scratch_, QStringLiteral("Douleur thoracique."));
    const QDir cache(audio::audioCacheDirectory());
    for (const QString& name : {QStringLiteral("recording_1700000000001_") + dupont->id + QStringLiteral(".wav"),
                                QStringLiteral("recording_1700000000002_") + dupont->id + QStringLiteral(".wav"),
                                QStringLiteral("recording_1700000000003.wav")}) {
        QFile file(cache.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Cut short by the end of the run: the header still counts no samples.
        file.write(audio::buildWavHeader(1, 0, 16000) + speech);
        file.close();
        controller().keepTakeFile(file.fileName());
    }
    application::KeptTakes::announceLeftTakes(application::takesLeftInAudioCache(), modules_->get<core::AppNotices>());

    QQuickItem* notice = window().waitFor(QStringLiteral("dashboardNotice"));
    ASSERT_NE(notice, nullptr);
    const QString message = notice->property("message").toString();
    EXPECT_EQ(
        message,
        QStringLiteral(
            "Prises conservées. 3 prises enregistrées avant le dernier arrêt de Parlavox n'ont "
            "pas été ajoutées à leur compte rendu ; leurs enregistrements sont conservés jusqu'à "
            "ce que vous les ajoutiez ou les supprimiez ; si Parlavox efface ses données à la "
            "fermeture, elles seront effacées à la prochaine fermeture. 2 prises retourneront dans leur compte rendu « Consultation M. "
            "Dupont - thorax ». 1 prise dont le compte rendu n'existe plus ira dans le "
            "compte rendu sélectionné « Consultation Mme Martin »."));
    EXPECT_FALSE(message.contains(cache.path()));

    window().clickShown(QStringLiteral("dashboardNoticeAddKeptTakes"));
    ASSERT_TRUE(
        waitUntil([&] { return queueIsIdle() && application::takesLeftInAudioCache().isEmpty(); }, kSpeechTimeoutMs));
    EXPECT_EQ(dupont->transcriptions.size(), 2);
    EXPECT_EQ(martin->transcriptions.size(), 1);
}

// Imports an earlier run left: the notice names each by its file and says whether all of it is
// there; adding them makes one whose conversion was cut again from its file while that is
// there, and adds the part there of one whose file is gone.
TEST_F(ReportBindingTest, TheNoticeOfLeftImportsNamesTheirFilesAndSaysWhichWereCut)
{
    loadWhisperModel();
    const core::ReportPtr dupont = report(QStringLiteral("Consultation M. Dupont - thorax"));
    const QByteArray speech = parlavox::testing::makeSpeechPcm(
        scratch_, QStringLiteral("Le patient présente une douleur thoracique depuis hier soir."));
    ASSERT_GT(speech.size(), 32000 * 1.5) << "more than a second and a half of speech";
    const QDir cache(audio::audioCacheDirectory());
    const QString whole = parlavox::testing::writeFileIn(scratch_, QStringLiteral("Dictée entière.wav"),
                                                         audio::buildWavHeader(1, speech.size(), 16000) + speech);
    const QString there = speechMp3(QStringLiteral("Martin"));
    const QString gone = parlavox::testing::writeFileIn(scratch_, QStringLiteral("Durand.wav"),
                                                        audio::buildWavHeader(1, speech.size(), 16000) + speech);
    struct Left {
        QString source;
        QByteArray staged;
    };
    // Whole: the header counts its audio. Cut: the header as the staging wrote it first, and
    // the first second of audio.
    const Left left[] = {{whole, audio::buildWavHeader(1, speech.size(), 16000) + speech},
                         {there, audio::buildWavHeader(1, 0, 16000) + speech.left(32000)},
                         {gone, audio::buildWavHeader(1, 0, 16000) + speech.left(32000)}};
    QStringList staged;
    for (const Left& file : left) {
        const QString path = cache.filePath(
            QStringLiteral("import_%1_%2.wav").arg(1700000000001 + staged.size()).arg(dupont->id));
        audio::recordImportSource(path, file.source);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.staged);
        out.close();
        controller().keepTakeFile(path);
        staged << path;
    }
    ASSERT_TRUE(QFile::remove(gone));
    application::KeptTakes::announceLeftTakes(application::takesLeftInAudioCache(), modules_->get<core::AppNotices>());

    QQuickItem* notice = window().waitFor(QStringLiteral("dashboardNotice"));
    ASSERT_NE(notice, nullptr);
    const QString message = notice->property("message").toString();
    for (const QString& said :
         {QStringLiteral("3 prises retourneront dans leur compte rendu « Consultation M. Dupont - thorax »."),
          QStringLiteral("Fichier importé « Dictée entière.wav » : complet."),
          QStringLiteral("Fichier importé « Martin.mp3 » : sa conversion a été interrompue ; il sera converti à "
                         "nouveau depuis ce fichier."),
          QStringLiteral("Fichier importé « Durand.wav » : sa conversion a été interrompue et le fichier n'est plus "
                         "là ; seul son début (0:01) sera ajouté.")}) {
        EXPECT_TRUE(message.contains(said)) << message.toStdString() << "\nlacks: " << said.toStdString();
    }
    EXPECT_FALSE(message.contains(cache.path()));
    EXPECT_FALSE(message.contains(scratch_.path())) << "no folder is shown";

    window().clickShown(QStringLiteral("dashboardNoticeAddKeptTakes"));
    ASSERT_TRUE(waitUntil(
        [&] {
            release();
            return queueIsIdle() && state().importsUnderWay().isEmpty() && dupont->transcriptions.size() == 3;
        },
        kSpeechTimeoutMs));
    QList<qint64> seconds;
    for (const core::TranscriptionPtr& take : dupont->transcriptions) {
        ASSERT_TRUE(take->duration.has_value());
        seconds << std::chrono::duration_cast<std::chrono::milliseconds>(*take->duration).count();
    }
    const qint64 speechMs = speech.size() / 32;
    EXPECT_NEAR(double(seconds[0]), double(speechMs), 50.0) << "the whole import";
    EXPECT_GT(seconds[1], 1500) << "converted again from its file: all of it, not the second staged";
    EXPECT_NEAR(double(seconds[2]), 1000.0, 50.0) << "the part there of the one whose file is gone";
    EXPECT_TRUE(application::takesLeftInAudioCache().isEmpty());
    EXPECT_TRUE(cache.entryList({QStringLiteral("*.source")}, QDir::Files).isEmpty()) << "no record is left";
    EXPECT_TRUE(QFile::exists(whole) && QFile::exists(there)) << "the files themselves stay";
}
