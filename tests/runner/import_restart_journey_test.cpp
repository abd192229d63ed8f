// The `parlavox` executable killed while a file dropped on a report is imported, then started
// again: the import is offered at the start for its report, and added by its notice whole,
// while the dropped file is left as it was.
#include "app_journey.h"

#include "app/audio/audio_cache_directory.h"
#include "app/audio/wav_format.h"
#include "support/pipe_source.h"

#include <QCryptographicHash>

using namespace parlavox;
using namespace parlavox::testing;

namespace {

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The imports staged in the audio cache.
QStringList importsInAudioCache()
{
    return QDir(audio::audioCacheDirectoryPath()).entryList({"import_*.wav"}, QDir::Files);
}

qint64 stagedBytes()
{
    const QStringList imports = importsInAudioCache();
    return imports.size() == 1 ? QFileInfo(audio::audioCacheDirectoryPath() + "/" + imports.first()).size() : 0;
}

void pressKey(TestKeyboard& keyboard, unsigned long keysym)
{
    keyboard.press(keysym);
    keyboard.release(keysym);
}

class ImportRestartJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
        for (const QString& name : importsInAudioCache()) QFile::remove(audio::audioCacheDirectoryPath() + "/" + name);
        home.installModel(QString(), R"("hasCompletedSetup":true)");
        ASSERT_FALSE(HasFatalFailure());
        dupont = core::Report::newReport(QStringLiteral("Consultation M. Dupont"));
        home.storeReport(dupont);
    }

    // Starts the application, drops the file on the report it shows, and kills the process once
    // `cut` holds.
    void dropAndKill(const QString& file, const std::function<bool(AppRun& app)>& cut)
    {
        AppRun app(home, {});
        ASSERT_TRUE(app.saw("Dashboard first frame")) << app.all().toStdString();
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
        // The editor lies right of the report rail.
        const QRect area = desktop.geometry(window);
        ASSERT_TRUE(desktop.dropFiles(window, area.center() + QPoint(area.width() / 6, 0), {file}))
            << app.all().toStdString();
        ASSERT_TRUE(waitUntil([&] { return cut(app); }, 120000)) << app.all().toStdString();
        app.process.kill();
        ASSERT_TRUE(app.finished());
    }

    // A start whose notice of the kept take is answered by its first action, first in the tab
    // order: add it. Then the close, once the take is stored.
    void addTheKeptTakeByItsNotice()
    {
        AppRun app(home, {});
        ASSERT_TRUE(app.saw("Dashboard first frame")) << app.all().toStdString();
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
        ASSERT_TRUE(keyboard.waitActive(window));
        ASSERT_FALSE(importsInAudioCache().isEmpty()) << "kept through the end";
        pressKey(keyboard, XK_Tab);
        pressKey(keyboard, XK_space);
        ASSERT_TRUE(waitUntil([&] { return app.all().contains("Running PendingTranscription"); }, 60000))
            << "the notice offered the import: " << app.all().toStdString();
        ASSERT_TRUE(waitUntil([&] { return importsInAudioCache().isEmpty(); }, 600000))
            << "the take is stored and leaves the audio cache: " << app.all().toStdString();
        desktop.close(window);
        ASSERT_TRUE(app.finished()) << app.all().toStdString();
        EXPECT_EQ(app.process.exitCode(), 0) << app.all().toStdString();
    }

    // The one take of the report, with the duration of its audio.
    std::optional<std::chrono::milliseconds> storedTakeDuration()
    {
        const QList<core::ReportPtr> reports = home.storedReports();
        if (reports.size() != 1 || reports.first()->transcriptions.size() != 1) {
            ADD_FAILURE() << "one report with one take";
            return std::nullopt;
        }
        const auto duration = reports.first()->transcriptions.first()->duration;
        if (!duration) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(*duration);
    }

    QTemporaryDir scratch;
    Home home;
    TestDesktop desktop;
    TestKeyboard keyboard;
    core::ReportPtr dupont;
};

} // namespace

// A 16 kHz mono WAV, which the transcription reads as it is: killed while it is transcribed.
TEST_F(ImportRestartJourney, AWavKilledDuringItsTranscriptionIsOfferedAtTheNextStartAndAddedWhole)
{
    const QByteArray speech = makeSpeechPcm(scratch, "Le patient présente une douleur thoracique depuis hier soir.");
    // Five minutes of it: the kill comes while it is transcribed.
    QByteArray minutes;
    while (minutes.size() < 300 * 32000) minutes += speech;
    const QString wav = scratch.filePath(QStringLiteral("Dictée Dupont.wav"));
    {
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(audio::buildWavHeader(1, minutes.size(), 16000) + minutes);
    }
    const QByteArray dropped = fileHash(wav);

    dropAndKill(wav, [](AppRun& app) { return app.all().contains("Running PendingTranscription"); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(fileHash(wav), dropped) << "the dropped file is untouched";

    addTheKeptTakeByItsNotice();
    ASSERT_FALSE(HasFatalFailure());
    const auto duration = storedTakeDuration();
    ASSERT_TRUE(duration.has_value());
    EXPECT_NEAR(double(duration->count()), minutes.size() / 32.0, 50.0);
    EXPECT_EQ(fileHash(wav), dropped) << "the dropped file is untouched";
}

// An MP3, which is converted: killed during its conversion. The next start converts it again
// from the file, which is still there.
TEST_F(ImportRestartJourney, AFileKilledDuringItsConversionIsConvertedAgainFromItsFileAtTheNextStart)
{
    // Twenty minutes of tone: the conversion takes a while.
    const QString mp3 = scratch.filePath(QStringLiteral("Consultation Dupont.mp3"));
    runProgram(QStringLiteral("ffmpeg"),
               {"-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=16000:duration=1200",
                "-ac", "1", "-b:a", "32k", mp3},
               600000);
    const QByteArray dropped = fileHash(mp3);

    // Cut with some of it converted, before the end.
    dropAndKill(mp3, [](AppRun&) {
        const qint64 bytes = stagedBytes();
        return bytes > 44 + 32000 && bytes < audio::audioCacheBytesFor(1200) / 2;
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(importsInAudioCache().size(), 1);
    EXPECT_EQ(fileHash(mp3), dropped);

    addTheKeptTakeByItsNotice();
    ASSERT_FALSE(HasFatalFailure());
    const auto duration = storedTakeDuration();
    ASSERT_TRUE(duration.has_value());
    EXPECT_NEAR(double(duration->count()), 1200000.0, 1000.0) << "all of it, converted again";
}
