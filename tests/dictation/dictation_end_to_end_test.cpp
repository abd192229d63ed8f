// Dictation end to end: speech fed to the harness's PulseAudio microphone, and an MP3 made by
// Debian's ffmpeg, each reach their report as text through the real whisper.cpp engine with
// the generated model, the real Runner decoder and the encrypted database.

#include "app/application/transcription_outcomes.h"
#include "app/audio/audio_importer.h"
#include "app/kit/translator.h"
#include "app/audio/wav_format.h"
#include "runner/audio_decode_handler.h"

#include "dictation_fixtures.h"
#include "support/log_capture.h"
#include "support/pipe_source.h"
#include "support/sized_tmpfs.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using namespace parlavox;
using audio::RecorderState;
using parlavox::testing::await;
using parlavox::testing::DictationFixture;
using parlavox::testing::waitUntil;

namespace {

// Four minutes, the upper limit for loading the model, converting a file and transcribing on a
// slow machine. The waits end as soon as their condition holds, so a passing run does not spend
// it.
constexpr int kSpeechTimeoutMs = 240000;
// French with the punctuation spoken as words ("virgule", "point"). It is only what the speech is
// made from: the tests check that some text came back, not that it matches this sentence.
const QString kDictation = QStringLiteral("Le patient va bien virgule pas de fièvre point Tension normale point");

// The take's text in memory and in the database.
void expectTranscribedInto(DictationFixture& f, const core::ReportPtr& report)
{
    // The assertion leaves this helper when the count is wrong, so first() below is not reached on
    // an empty list.
    ASSERT_EQ(report->transcriptions.size(), 1);
    const core::TranscriptionPtr take = report->transcriptions.first();
    EXPECT_FALSE(take->rawContent.trimmed().isEmpty());
    EXPECT_FALSE(take->content.trimmed().isEmpty());
    // Equality holds because each caller starts from a new report with a single take; text already
    // in the report would break it.
    EXPECT_EQ(report->content, take->content);
    EXPECT_EQ(take->audioState, core::TakeAudioState::stored);
    // The flag catches a report that is missing from the database: the loop would then compare
    // nothing and pass without a word.
    bool stored = false;
    for (const auto& back : f.stored()) {
        // Matched by id, since the list read back holds whatever reports the database has, not
        // just this one.
        if (back->id != report->id) continue;
        ASSERT_EQ(back->transcriptions.size(), 1);
        EXPECT_EQ(back->transcriptions.first()->content, take->content);
        stored = true;
    }
    EXPECT_TRUE(stored);
}

// Imports decoded by the runner's handler, takes transcribed by a generated whisper model.
void readyToTranscribe(DictationFixture& f, runner::AudioDecodeHandler& decoder, QTemporaryDir& scratch)
{
    // The importer of the fixture sends its decode calls over this same messenger, so the handler
    // has to be in place before the first import.
    f.messenger.setHandler(runner::AudioDecodeHandler::channelName, decoder.methodHandler());
    // The weights are loaded before the state says ready. setModelReady only changes the
    // application state and loads nothing, so the two steps belong together.
    await(f.parts.engines->whisper.load(parlavox::testing::makeWhisperModel(scratch, "whisper.bin")), kSpeechTimeoutMs);
    f.setModelReady(true);
}

// `source` as an MP3 made by Debian's ffmpeg, with the output options given.
bool encodeMp3(const QString& source, const QString& mp3, const QStringList& options = {})
{
    // -nostdin keeps ffmpeg from reading the test's standard input. The extra options stand after
    // -i and before the output name, so they apply to the MP3 and not to the source, and -f mp3
    // sets the format whatever the file is called.
    return parlavox::testing::runTool(QStringLiteral("ffmpeg"),
                                      QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                  QStringLiteral("error"), QStringLiteral("-i"), source}
                                          + options + QStringList{QStringLiteral("-f"), QStringLiteral("mp3"), mp3});
}

// Follows one take through both toggles: the first creates and selects a report and starts
// recording, the second stops and hands the take over for transcription. The live preview runs
// meanwhile and must leave no text behind.
TEST(DictationEndToEnd, ATakeFromTheMicrophoneReachesANewReportAsText)
{
    QTemporaryDir scratch;
    const QByteArray speech = parlavox::testing::makeSpeechPcm(scratch, kDictation);
    // A take holds 32,000 bytes a second (16 kHz, 16-bit, mono), so at that rate 64,000 bytes are
    // two seconds of speech. A failed or nearly empty synthesis stops the test here and not in a
    // later timeout.
    ASSERT_GT(speech.size(), 64000);
    parlavox::testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());

    DictationFixture f;
    // Set before the first toggle, because the recorder service looks up its input device in this
    // store; the store is empty by default.
    f.deviceStore.id = microphone.deviceId();
    f.livePreview = true;
    await(f.parts.engines->whisper.load(parlavox::testing::makeWhisperModel(scratch, "whisper.bin")), kSpeechTimeoutMs);
    f.setModelReady(true);
    std::vector<application::TranscriptionOutcome> outcomes;
    // Subscribed before recording starts so that no outcome is missed. The subscription is
    // declared after the vector its callback fills, and so is destroyed before it.
    core::Subscription listening = f.controller().outcomes().subscribe(
        [&](const application::TranscriptionOutcome& outcome) { outcomes.push_back(outcome); });
    qsizetype received = 0;
    // Counts the bytes the recorder hands on. It is connected before the take starts, so the total
    // covers the take from its first chunk.
    QObject::connect(&f.recorder(), &audio::RecorderSession::pcmChunk,
                     [&](const QByteArray& chunk) { received += chunk.size(); });

    ASSERT_EQ(await(f.dictation.toggle(QStringLiteral("fr"), QStringLiteral("Dictée"))), std::nullopt);
    ASSERT_EQ(f.recorder().state(), RecorderState::recording);
    EXPECT_TRUE(f.live.isActive());
    // No report existed before the toggle, so the selected one is the one it made, with the title
    // passed to it.
    const core::ReportPtr report = f.selected();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->title, QStringLiteral("Dictée"));
    microphone.feed(speech);
    // Stopping earlier would cut the end of the speech. The test is "at least" because chunks need
    // not end exactly where the speech does.
    ASSERT_TRUE(waitUntil([&] { return received >= speech.size(); }, 60000)) << received << " of " << speech.size();

    // The same call with the same arguments now stops the take, because one is being recorded.
    ASSERT_EQ(await(f.dictation.toggle(QStringLiteral("fr"), QStringLiteral("Dictée")), kSpeechTimeoutMs),
              std::nullopt);
    EXPECT_EQ(f.recorder().state(), RecorderState::idle);
    EXPECT_FALSE(f.live.isActive());
    EXPECT_TRUE(f.live.text().isEmpty());
    // An idle queue alone proves little, as it is also idle before anything is queued; the outcome
    // shows that the take has gone through.
    ASSERT_TRUE(waitUntil([&] { return f.queueIsIdle() && !outcomes.empty(); }, kSpeechTimeoutMs));

    expectTranscribedInto(f, report);
    const core::TranscriptionPtr take = report->transcriptions.first();
    ASSERT_TRUE(take->duration);
    EXPECT_GT(take->duration->count(), 1000000);
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].dictationTarget);
    // The fake channel numbers its captures from 1, so "tok-1" is the first target captured,
    // carried with the take all the way to its outcome.
    EXPECT_EQ(outcomes[0].dictationTarget->token, QStringLiteral("tok-1"));
    EXPECT_TRUE(f.notices.notices().isEmpty());
}

// Follows an import in two stages: importAudioFiles converts the MP3 and queues a take, then the
// queue transcribes it, stores it and removes the converted file.
TEST(DictationEndToEnd, AnImportedMp3ReachesItsReportAsText)
{
    QTemporaryDir scratch;
    const QString spoken = parlavox::testing::makeSpeechWav(scratch, QStringLiteral("spoken.wav"), kDictation);
    // The capital extension and the 44.1 kHz stereo sound keep the import from passing merely
    // because its input already looks like a 16 kHz mono recording with a lower-case suffix.
    const QString mp3 = scratch.filePath(QStringLiteral("Consultation.MP3"));
    ASSERT_TRUE(encodeMp3(
        spoken, mp3, {QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-ac"), QStringLiteral("2")}));

    DictationFixture f;
    // Given the application's own cache folder, so converted files land where the check on the
    // queued path expects them.
    runner::AudioDecodeHandler decoder(audio::audioCacheDirectoryPath());
    readyToTranscribe(f, decoder, scratch);
    const core::ReportPtr report = f.selectNewReport();

    await(f.dictation.importAudioFiles({mp3}, QStringLiteral("fr"), report), kSpeechTimeoutMs);
    EXPECT_TRUE(f.notices.notices().isEmpty());
    ASSERT_EQ(f.queuedTakes().size(), 1);
    // Read while the take is still queued; once the queue is idle the take is no longer there to
    // ask.
    const QString converted = f.queuedTakes().first()->audioPath;
    EXPECT_EQ(QFileInfo(converted).absolutePath(), QFileInfo(audio::audioCacheDirectoryPath()).absoluteFilePath());
    // An imported file was not dictated into another window, so unlike a microphone take it
    // carries no target.
    EXPECT_FALSE(f.queuedTakes().first()->dictationTarget);
    ASSERT_TRUE(waitUntil([&] { return f.queueIsIdle(); }, kSpeechTimeoutMs));

    expectTranscribedInto(f, report);
    EXPECT_FALSE(QFile::exists(converted)) << "the converted file is removed once its take is stored";
    // Only the converted copy is temporary; the user's own file must survive the import.
    EXPECT_TRUE(QFile::exists(mp3));
    EXPECT_TRUE(f.notices.notices().isEmpty());
}

} // namespace

TEST(DictationEndToEnd, ImportedWavFilesThatCannotBeTranscribedSayWhyAndLeaveNoTake)
{
    QTemporaryDir scratch;
    const auto write = [&scratch](const QString& name, const QByteArray& bytes) {
        return parlavox::testing::writeFileIn(scratch, name, bytes);
    };
    QByteArray noise(16384, '\0');
    // A repeatable pattern with no WAV header: it begins 13, 151, 38, where a WAV file would begin
    // with the letters RIFF.
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    // What an interrupted copy leaves: the header of 5 s at 16 kHz, then 30 ms of samples.
    const QByteArray stub = audio::buildWavHeader(1, 160000, 16000) + QByteArray(960, '\x10');
    // 4 KB of valid samples announced at 1 Hz: 68 minutes of nothing at 16 kHz.
    const QByteArray slow = audio::buildWavHeader(1, 4096, 1) + QByteArray(4096, '\x10');
    // The order matters: the loop below pairs each file with the notice and the expected reason at
    // the same index.
    const QStringList files{write(QStringLiteral("Dictée.wav"), noise), write(QStringLiteral("Coupée.wav"), stub),
                            write(QStringLiteral("Lente.wav"), slow)};

    DictationFixture f;
    runner::AudioDecodeHandler decoder(audio::audioCacheDirectoryPath());
    readyToTranscribe(f, decoder, scratch);
    const core::ReportPtr report = f.selectNewReport();

    await(f.dictation.importAudioFiles(files, QStringLiteral("fr"), report), kSpeechTimeoutMs);
    // Waits for the queue as well, so that a file wrongly let through would be transcribed by now
    // and show up in the checks below.
    ASSERT_TRUE(waitUntil([&] { return f.queueIsIdle(); }, kSpeechTimeoutMs));
    // One notice per file, naming why; none says a recording was kept, for nothing was.
    const QList<core::AppNotice> notices = f.notices.notices();
    ASSERT_EQ(notices.size(), 3);
    const QString expected[] = {QStringLiteral("errorImportAudioNoAudioDescription"),
                                audio::AudioImporter::truncatedDescriptionKey,
                                audio::AudioImporter::sampleRateDescriptionKey};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i].toStdString());
        EXPECT_EQ(notices[i].titleKey, audio::kImportAudioTitleKey);
        EXPECT_EQ(notices[i].description, expected[i]);
        // The notice carries the bare file name, without its folder.
        EXPECT_EQ(notices[i].args.value(QStringLiteral("file")).toString(), QFileInfo(files[i]).fileName());
    }
    EXPECT_TRUE(report->transcriptions.isEmpty()) << "no 0:00 take without a word";
    for (const auto& back : f.stored()) EXPECT_TRUE(back->transcriptions.isEmpty());
}

// Uses one small cache for two cases in turn: a take that outgrows the free space is cut short but
// kept, then an import is refused before it leaves anything behind.
TEST(DictationEndToEnd, OnAFullAudioCacheATakeStopsAndIsKeptAndAnImportSaysWhy)
{
    QTemporaryDir scratch;
    const QByteArray speech = parlavox::testing::makeSpeechPcm(scratch, kDictation);
    constexpr qint64 kRoom = 48 * 1024; // a second and a half of a take
    // More than 98,304 bytes of speech for 49,152 bytes of room, so the take has to meet the limit
    // well before the speech ends.
    ASSERT_GT(speech.size(), 2 * kRoom);
    const QString spoken = parlavox::testing::makeSpeechWav(scratch, QStringLiteral("spoken.wav"), kDictation);
    const QString mp3 = scratch.filePath(QStringLiteral("Consultation.mp3"));
    // The MP3 stays in the scratch folder, outside the small file system, so it takes none of the
    // room.
    ASSERT_TRUE(encodeMp3(spoken, mp3));

    // The audio cache on a RAM file system of 4 MiB with all but kRoom taken.
    constexpr qint64 kSize = 4 * 1024 * 1024;
    parlavox::testing::SizedTmpfs runtime(kSize);
    ASSERT_TRUE(runtime.isMounted()) << "mounting a tmpfs needs root: " << runtime.error().toStdString();
    // Declared after the mount and before the fixture. Destruction runs in reverse, so the fixture
    // still cleans up in this cache folder before the variable is restored and the mount goes.
    parlavox::testing::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path());
    ASSERT_TRUE(runtime.leaveRoom(kRoom));
    // Checks that the cache folder sits directly in the small file system. Otherwise the take
    // would go to an ordinary disk and never fill it.
    ASSERT_EQ(QFileInfo(audio::audioCacheDirectory()).absolutePath(), QFileInfo(runtime.path()).absoluteFilePath());

    parlavox::testing::LogCapture log;
    parlavox::testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    DictationFixture f;
    f.deviceStore.id = microphone.deviceId();
    runner::AudioDecodeHandler decoder(audio::audioCacheDirectoryPath());
    readyToTranscribe(f, decoder, scratch);

    // The take stops by itself when the cache is full; what was recorded is queued and stored.
    ASSERT_EQ(await(f.dictation.toggle(QStringLiteral("fr"), QStringLiteral("Dictée"))), std::nullopt);
    ASSERT_EQ(f.recorder().state(), RecorderState::recording);
    const core::ReportPtr report = f.selected();
    ASSERT_TRUE(report);
    microphone.feed(speech);
    ASSERT_TRUE(waitUntil([&] { return f.recorder().state() == RecorderState::idle; }, 60000))
        << "the recording goes on while nothing more can be written";
    ASSERT_TRUE(waitUntil([&] { return f.notices.notices().size() == 1; })) << f.notices.notices().size();
    const core::AppNotice stopped = f.notices.notices().first();
    EXPECT_EQ(stopped.titleKey, application::DictationController::cacheFullTitleKey);
    EXPECT_EQ(stopped.description, application::DictationController::cacheFullDescriptionKey);
    const QStringList logged = log.lines();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const QString& line) {
        return line.contains(audio::audioCacheDirectoryPath() + QStringLiteral(" is full"));
    })) << "the log names the full folder";
    // Both conditions are needed, since the queue is also idle in the moment before the stopped
    // take is added to it.
    ASSERT_TRUE(waitUntil([&] { return f.queueIsIdle() && report->transcriptions.size() == 1; }, kSpeechTimeoutMs));
    const core::TranscriptionPtr take = report->transcriptions.first();
    EXPECT_EQ(take->audioState, core::TakeAudioState::stored);
    ASSERT_TRUE(take->duration);
    EXPECT_GT(take->duration->count(), 1'000'000) << "the seconds that fitted are kept";
    const QList<core::ReportPtr> stored = f.stored();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()->transcriptions.size(), 1);

    // An import needs room for its converted file: it is refused, saying why and what it needs.
    await(f.dictation.importAudioFiles({mp3}, QStringLiteral("fr"), report), kSpeechTimeoutMs);
    ASSERT_EQ(f.notices.notices().size(), 2);
    const core::AppNotice refused = f.notices.notices().last();
    EXPECT_EQ(refused.titleKey, audio::kImportAudioTitleKey);
    EXPECT_EQ(refused.description, audio::AudioImporter::cacheFullDescriptionKey);
    EXPECT_EQ(refused.args.value("file").toString(), QStringLiteral("Consultation.mp3"));
    EXPECT_EQ(refused.args.value("minutes").toString(), QStringLiteral("240"));
    // 14,400 s at 32,000 bytes a second make 460,800,000 bytes, or 460.8 decimal megabytes, shown
    // as 461.
    EXPECT_EQ(refused.args.value("megabytes").toLongLong(), 461) << "14,400 s of 16 kHz 16-bit mono";
    // What the physician reads names no internal folder, in any language; the log does.
    kit::Translator translator(kit::TranslationCatalog::instance());
    for (const core::AppNotice& notice : {stopped, refused}) {
        for (const QString& language : kit::TranslationCatalog::languages()) {
            // Each notice is rendered in every language with its own arguments, so a path slipped
            // in through either the wording or an argument is found.
            translator.setLocaleTag(language);
            const QString text = translator.translate(notice.titleKey)
                + translator.translate(notice.description, notice.args);
            EXPECT_FALSE(text.contains(runtime.path())) << text.toStdString();
        }
    }
    EXPECT_TRUE(f.queuedTakes().isEmpty());
    // A refused import leaves no partly converted file, which would hold on to the little room
    // there is.
    EXPECT_TRUE(QDir(audio::audioCacheDirectoryPath()).entryList({"import_*"}, QDir::Files).isEmpty());
    EXPECT_EQ(report->transcriptions.size(), 1);
}
