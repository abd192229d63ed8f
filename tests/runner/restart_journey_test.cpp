// The `parlavox` executable started again after an end without its close sequence (the process
// killed while it recorded): the take it was writing is still in the audio cache.
#include "app_journey.h"

#include "app/audio/audio_cache_directory.h"
#include "support/pipe_source.h"

#include <QtTest/QTest>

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

} // namespace

TEST(RestartJourney, StartsTwentyTimesOverAnInterruptedTake)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    QTemporaryDir scratch;
    const QByteArray speech = makeSpeechPcm(scratch, "Le patient présente une douleur thoracique depuis hier soir.");
    PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    Home home;
    home.installModel(microphone.deviceId());
    chooseMicrophoneAndHotkey(home, microphone.deviceId());
    TestDesktop desktop;

    const QString take = killWhileRecording(home, microphone, speech);
    ASSERT_FALSE(take.isEmpty());
    QFile left(take);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    const QByteArray interrupted = left.readAll();
    left.close();
    ASSERT_GT(interrupted.size(), 44 + 16000) << "samples were written";
    ASSERT_EQ(interrupted.mid(40, 4), QByteArray(4, '\0')) << "the header still counts no data";

    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE(run);
        if (!QFile::exists(take)) {
            audio::audioCacheDirectory();
            QFile again(take);
            ASSERT_TRUE(again.open(QIODevice::WriteOnly));
            again.write(interrupted);
        }
        AppRun app(home, {});
        // The splash leaves as soon as the model is ready and the reports are shown; the
        // start-up goes on loading after it has gone.
        ASSERT_TRUE(app.saw("Route: /dashboard/")) << app.all().toStdString();
        ASSERT_TRUE(app.saw("Start-up loading finished")) << app.all().toStdString();
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
        desktop.close(window);
        ASSERT_TRUE(app.finished()) << app.all().toStdString();
        EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit) << app.all().toStdString();
        EXPECT_EQ(app.process.exitCode(), 0) << app.all().toStdString();
        if (::testing::Test::HasFailure()) break;
    }
    QFile::remove(take);
}
