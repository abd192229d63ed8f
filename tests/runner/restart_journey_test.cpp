// The `parlavox` executable started again after an end without its close sequence (the process
// killed while it recorded): the take it was writing is still in the audio cache.
#include "app_journey.h"

#include "app/audio/audio_cache_directory.h"
#include "app/audio/wav_format.h"
#include "support/pipe_source.h"

#include <QtEndian>

#include <functional>

using namespace parlavox;
using namespace parlavox::testing;

namespace {

// Set up already, dictating with the global hot key from the test's microphone.
void chooseMicrophoneAndHotkey(const Home& home, const QString& microphone)
{
    QSettings settings(home.configFile(), QSettings::IniFormat);
    settings.setValue("app_config",
                      QString(R"({"enableGlobalHotkey":true,"inputDeviceId":"%1",)"
                              R"("selectedModelIds":{"transcription":"parakeet-tdt-0.6b-v3"}})")
                          .arg(microphone));
}

// Records with the global hot key and kills the process while the take is being written.
// Answers the take the recorder left.
QString killWhileRecording(const Home& home, PipeSource& microphone, const QByteArray& speech)
{
    TestKeyboard keyboard;
    AppRun app(home, {});
    if (!app.saw("Global hotkey registered")) {
        ADD_FAILURE() << app.all().toStdString();
        return {};
    }
    pressGlobalHotkey(keyboard);
    if (!waitUntil([&] { return !takesInAudioCache().isEmpty(); })) {
        ADD_FAILURE() << "no recording started: " << app.all().toStdString();
        return {};
    }
    microphone.feed(speech);
    if (!waitUntil([&] { return !microphone.isFeeding(); })) ADD_FAILURE() << "the speech was not read";
    app.process.kill();
    app.finished();
    const QStringList takes = takesInAudioCache();
    return takes.size() == 1 ? audio::audioCacheDirectoryPath() + "/" + takes.first() : QString();
}

// The stored audio of a take, read with the key the application keeps in the keychain.
std::optional<QByteArray> storedAudio(const Home& home, const QString& takeId)
{
    storage::QtKeychainStore keys;
    storage::DatabaseProvider provider(keys, home.supportDir() + "/databases");
    storage::ReportRepository repository(provider);
    const std::optional<QByteArray> audio = await(repository.readRecordingAudio(takeId));
    await(provider.close());
    return audio;
}

void pressKey(TestKeyboard& keyboard, unsigned long keysym)
{
    keyboard.press(keysym);
    keyboard.release(keysym);
}

// A home set up to dictate with the hot key from the test's microphone, and the take a run
// killed while it recorded left in the audio cache.
class RestartJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
        const QByteArray speech = makeSpeechPcm(scratch,
                                                "Le patient présente une douleur thoracique depuis hier soir.");
        ASSERT_TRUE(microphone.isReady());
        home.installModel(microphone.deviceId());
        chooseMicrophoneAndHotkey(home, microphone.deviceId());
        take = killWhileRecording(home, microphone, speech);
        ASSERT_FALSE(take.isEmpty());
    }
    void TearDown() override
    {
        if (!take.isEmpty()) QFile::remove(take);
    }

    // One start up to the dashboard, `meanwhile` on its window, then a close by the window
    // manager that ends the process normally.
    void startAndClose(const std::function<void(AppRun& app, unsigned long window)>& meanwhile = {})
    {
        AppRun app(home, {});
        ASSERT_TRUE(app.saw("Route: /dashboard/")) << app.all().toStdString();
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
        if (meanwhile) meanwhile(app, window);
        if (HasFatalFailure()) return;
        desktop.close(window);
        ASSERT_TRUE(app.finished()) << app.all().toStdString();
        EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit) << app.all().toStdString();
        EXPECT_EQ(app.process.exitCode(), 0) << app.all().toStdString();
    }

    // A start whose notice of the kept take is answered by its first action, first in the tab
    // order: add the take.
    void addTheKeptTakeByItsNotice()
    {
        TestKeyboard keyboard;
        startAndClose([&](AppRun& app, unsigned long window) {
            ASSERT_TRUE(keyboard.waitActive(window));
            pressKey(keyboard, XK_Tab);
            pressKey(keyboard, XK_space);
            ASSERT_TRUE(waitUntil([&] { return !QFile::exists(take); }, 120000))
                << "the take is stored and leaves the audio cache: " << app.all().toStdString();
        });
    }

    QTemporaryDir scratch;
    PipeSource microphone;
    Home home;
    TestDesktop desktop;
    QString take;
};

} // namespace

TEST_F(RestartJourney, StartsTwentyTimesOverAnInterruptedTake)
{
    QFile left(take);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    const QByteArray interrupted = left.readAll();
    left.close();
    ASSERT_GT(interrupted.size(), 44 + 16000) << "samples were written";
    ASSERT_EQ(interrupted.mid(40, 4), QByteArray(4, '\0')) << "the header still counts no data";

    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(QFile::exists(take)) << "kept until the physician decides";
        // The splash leaves as soon as the model is ready and the reports are shown; the
        // start-up goes on loading after it has gone.
        startAndClose([](AppRun& app, unsigned long) {
            ASSERT_TRUE(app.saw("Start-up loading finished")) << app.all().toStdString();
        });
        if (HasFailure()) break;
    }
}

TEST_F(RestartJourney, AddsAnInterruptedTakeToAReportFromItsNotice)
{
    // A normal close after the restart keeps the take: the physician has not decided yet.
    startAndClose();
    ASSERT_TRUE(QFile::exists(take)) << "kept through the close";

    addTheKeptTakeByItsNotice();
    ASSERT_FALSE(HasFatalFailure());

    // After a further start and close, the report holds the take's text and its audio.
    startAndClose();
    const QList<core::ReportPtr> reports = home.storedReports();
    ASSERT_EQ(reports.size(), 1);
    ASSERT_EQ(reports.first()->transcriptions.size(), 1);
    const core::TranscriptionPtr added = reports.first()->transcriptions.first();
    EXPECT_FALSE(added->content.trimmed().isEmpty());
    const std::optional<QByteArray> audio = storedAudio(home, added->id);
    ASSERT_TRUE(audio.has_value());
    const audio::WavInfo info = audio::parseWavHeader(*audio);
    EXPECT_GT(info.dataLength, 16000) << "the samples recorded before the end";
    EXPECT_EQ(qFromLittleEndian<quint32>(audio->constData() + info.dataOffset - 4), quint32(info.dataLength))
        << "its header counts them";
}

// The take goes back to the report it was dictated into, whichever report the restart shows:
// here another one, newer, that the physician made after the end.
TEST_F(RestartJourney, AnInterruptedTakeGoesBackToTheReportItWasDictatedInto)
{
    QList<core::ReportPtr> reports = home.storedReports();
    ASSERT_EQ(reports.size(), 1) << "the hot key made the report it dictated into";
    const QString dictatedInto = reports.first()->id;
    const core::ReportPtr other = core::Report::newReport(QStringLiteral("Neuer Bericht"));
    home.storeReport(other);

    addTheKeptTakeByItsNotice();
    ASSERT_FALSE(HasFatalFailure());

    reports = home.storedReports();
    ASSERT_EQ(reports.size(), 2);
    for (const core::ReportPtr& report : reports) {
        SCOPED_TRACE(report->title.toStdString());
        EXPECT_EQ(report->transcriptions.size(), report->id == dictatedInto ? 1 : 0);
    }
}
