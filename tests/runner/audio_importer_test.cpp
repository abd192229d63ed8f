/*
 * Checks how a dropped audio file becomes a WAV in the audio cache that can be transcribed, or a
 * notice that says why not. The importer judges the file by its extension and its WAV header, then
 * either copies it or asks the decoder on a message channel to convert it, and keeps a record of
 * the source with the result. The fixture puts the real decoder, a fixed reply or nothing on that
 * channel and counts the calls, which shows when the decoder was left out. The cache is the
 * application's own folder and not one per test, so it has to be emptied after each test.
 */
#include "app/audio/audio_cache_directory.h"
#include "app/audio/audio_importer.h"
#include "app/audio/staged_recording.h"
#include "app/audio/wav_format.h"
#include "engine/method_channel.h"
#include "runner/audio_decode_handler.h"

#include "support/log_capture.h"
#include "speech/speech_fixtures.h"
#include "support/async.h"
#include "support/pipe_source.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace parlavox::audio;
using parlavox::engine::BinaryMessenger;
using parlavox::engine::ChannelReply;
using parlavox::engine::MethodCall;
using parlavox::engine::MethodResponder;
using parlavox::runner::AudioDecodeHandler;
using parlavox::testing::await;
using parlavox::testing::LogCapture;
using parlavox::testing::runProgram;

namespace {

// The importer sends its decode calls on this channel, so a handler set under another name would
// not receive them.
const QString kChannel = QStringLiteral("parlavox/audio_decode");

// A file that cannot be opened reads as empty and does not stop the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists the audio files together with the records kept beside them, so an empty list means that
// both are gone. A folder that does not exist gives an empty list too.
QStringList cacheFiles()
{
    return QDir(audioCacheDirectoryPath()).entryList(QDir::Files);
}

TEST(AudioImportFilter, ExtensionsAreComparedInLowerCase)
{
    struct Case {
        QString path;
        QString extension;
        bool supported;
        bool wav;
    };
    // The extension is whatever follows the last dot of the whole path, in lower case. In
    // "/d.v2/noext" that dot belongs to the folder, which gives "v2/noext"; it matches no
    // supported extension, so the file is refused like one without any.
    const Case cases[] = {
        {QStringLiteral("/d/take.MP3"), QStringLiteral("mp3"), true, false},
        {QStringLiteral("/d/take.Wave"), QStringLiteral("wave"), true, true},
        {QStringLiteral("/d/notes.txt"), QStringLiteral("txt"), false, false},
        {QStringLiteral("/d/noext"), QString(), false, false},
        {QStringLiteral("/d.v2/noext"), QStringLiteral("v2/noext"), false, false},
        {QStringLiteral("/d/cons.3gpp"), QStringLiteral("3gpp"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(audioFileExtension(c.path), c.extension);
        EXPECT_EQ(isSupportedAudioFile(c.path), c.supported);
        EXPECT_EQ(isWavExtension(c.path), c.wav);
    }
    EXPECT_EQ(supportedAudioExtensions().size(), 20);
    // The order of the list is checked because the notice about an unsupported file shows it
    // joined in this way. The five extensions and their separators take up exactly 24 characters.
    EXPECT_EQ(supportedAudioExtensions().join(QStringLiteral(", ")).left(24),
              QStringLiteral("wav, wave, mp3, m4a, m4b"));
}

TEST(AudioImportFilter, RunnerCodesAndNoticeKeys)
{
    struct Case {
        QString code;
        AudioDecodeFailure failure;
        QString key;
    };
    // The first six rows are the codes the runner can send. The last two are not among them,
    // "noAudio" being the spelling of the enumerator and not of the code, and an unknown code
    // counts as decodeFailed. Three of the failures share the general decode text; the others have
    // a text of their own.
    const Case cases[] = {
        {QStringLiteral("unsupported_format"), AudioDecodeFailure::unsupportedFormat,
         QStringLiteral("errorImportAudioDecodeDescription")},
        {QStringLiteral("no_audio"), AudioDecodeFailure::noAudio, QStringLiteral("errorImportAudioNoAudioDescription")},
        {QStringLiteral("too_long"), AudioDecodeFailure::tooLong, QStringLiteral("errorImportAudioTooLongDescription")},
        {QStringLiteral("unreadable"), AudioDecodeFailure::unreadable,
         QStringLiteral("errorImportAudioDecodeDescription")},
        {QStringLiteral("write_failed"), AudioDecodeFailure::writeFailed,
         QStringLiteral("errorImportAudioWriteDescription")},
        {QStringLiteral("decode_failed"), AudioDecodeFailure::decodeFailed,
         QStringLiteral("errorImportAudioDecodeDescription")},
        {QStringLiteral("noAudio"), AudioDecodeFailure::decodeFailed,
         QStringLiteral("errorImportAudioDecodeDescription")},
        {QStringLiteral("exploded"), AudioDecodeFailure::decodeFailed,
         QStringLiteral("errorImportAudioDecodeDescription")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(audioDecodeFailureFromCode(c.code), c.failure);
        EXPECT_EQ(audioImportDescriptionKey(c.failure), c.key);
    }
    EXPECT_EQ(toString(AudioDecodeFailure::tooLong), QStringLiteral("AudioDecodeFailure.tooLong"));
}

// Holds an importer and the messenger through which it reaches a decoder. A test chooses what
// answers on the channel before it calls prepare(); with no handler set, the importer meets a
// runner without a decoder.
class AudioImporterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sources_ = new QTemporaryDir;
        // The format options come after the input and before the output path, so that ffmpeg
        // applies them to the output. Each file is 2 s long.
        auto make = [](const QString& name, const QStringList& format) {
            runProgram(QStringLiteral("ffmpeg"),
                       QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2")}
                           + format + QStringList{sources_->filePath(name)});
        };
        // 44.1 kHz stereo: a WAV the importer can read but has to have converted.
        make(QStringLiteral("stereo.wav"), {QStringLiteral("-ac"), QStringLiteral("2")});
        // Already 16 kHz mono, and ffmpeg writes 16-bit PCM into a WAV by default, so this one
        // needs no conversion.
        make(QStringLiteral("canonical.wav"),
             {QStringLiteral("-ar"), QStringLiteral("16000"), QStringLiteral("-ac"), QStringLiteral("1")});
        make(QStringLiteral("tone.ogg"), {QStringLiteral("-c:a"), QStringLiteral("libopus")});
        make(QStringLiteral("tone.mp3"), {QStringLiteral("-ac"), QStringLiteral("2")});
    }
    static void TearDownTestSuite() { delete sources_; }
    // Several tests leave their imported files behind, and the next test expects to find the cache
    // empty.
    void TearDown() override { clearAudioCache(); }

    static QString source(const QString& name) { return sources_->filePath(name); }

    // The runner's real decoder on the channel.
    void useRealDecoder()
    {
        // Counts the call before passing it on, so a decode that fails is counted as well. The
        // responder is moved along, and the real handler replies through it when it is done.
        messenger_.setHandler(kChannel, [this](const MethodCall& call, MethodResponder respond) {
            ++calls_;
            real_.handle(call, std::move(respond));
        });
    }
    // A decoder that answers `reply` without touching any file.
    void answer(ChannelReply reply)
    {
        // The reply is captured by value, so it outlives the call to answer() and can be given
        // more than once.
        messenger_.setHandler(kChannel, [this, reply](const MethodCall&, MethodResponder respond) {
            ++calls_;
            respond(reply);
        });
    }

    static QTemporaryDir* sources_;
    // Declared before the importer, which is constructed with it.
    BinaryMessenger messenger_;
    // Given the same folder the importer stages into, because the decoder refuses a destination
    // outside its own folder.
    AudioDecodeHandler real_{audioCacheDirectoryPath()};
    AudioImporter importer_{messenger_};
    // Calls that reached a handler set by this fixture; a test that needs a count per case resets
    // it itself.
    int calls_ = 0;
};

QTemporaryDir* AudioImporterTest::sources_ = nullptr;

// A file the transcription reads as it is is copied into the audio cache for its report, with
// the record of where it came from: an end of the application before its take is stored
// leaves it there to be offered again. The dropped file is left as it was.
TEST_F(AudioImporterTest, ACanonicalWavIsStagedForItsReportWithItsRecordAndLeftAsItWas)
{
    useRealDecoder();
    const QString canonical = source(QStringLiteral("canonical.wav"));
    // The bytes and the modification time are taken before the import, to show at the end that the
    // dropped file was not touched.
    const QByteArray before = readFile(canonical);
    const QDateTime modified = QFileInfo(canonical).lastModified();
    const AudioImportResult result = await(importer_.prepare(canonical, QStringLiteral("report-1")));
    ASSERT_TRUE(result.path.has_value());
    EXPECT_EQ(calls_, 0) << "no decoder call";
    // Both sides are made absolute, so that two spellings of the cache folder do not count as
    // different.
    EXPECT_EQ(QFileInfo(*result.path).absolutePath(), QFileInfo(audioCacheDirectoryPath()).absoluteFilePath());
    // The report can be found from the staged path alone, which is what allows a take left in the
    // cache to be matched with its report later.
    EXPECT_EQ(stagedTakeReportId(*result.path), QStringLiteral("report-1"));
    EXPECT_EQ(readFile(*result.path), before) << "the same header and samples";
    const std::optional<ImportSource> recorded = importSourceOf(*result.path);
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->path, canonical);
    // Compares the record with the file as it is now. The recovery of a cut import depends on
    // this: only an unchanged source is staged again.
    EXPECT_TRUE(isUnchanged(*recorded));
    const std::optional<KeptImport> kept = keptImportOf(*result.path);
    ASSERT_TRUE(kept.has_value());
    // The name offered to the user is that of the dropped file, not that of the copy in the cache.
    EXPECT_EQ(kept->fileName, QStringLiteral("canonical.wav"));
    EXPECT_FALSE(kept->cut);
    EXPECT_EQ(readFile(canonical), before);
    EXPECT_EQ(QFileInfo(canonical).lastModified(), modified);

    // Imported again from the cache (a kept take), it is used where it lies.
    const AudioImportResult again = await(importer_.prepare(*result.path, QStringLiteral("report-1")));
    // The same path means that no second copy was made.
    EXPECT_EQ(again.path, result.path);
    removeStagedRecording(*result.path);
    EXPECT_TRUE(cacheFiles().isEmpty()) << "its record goes with it: " << cacheFiles().join(',').toStdString();
}

// A run ended during the staging of a file leaves the part staged so far, its header counting
// no audio. Imported again, it is made again from its file while that is unchanged; otherwise
// the part there is what is imported.
TEST_F(AudioImporterTest, AnImportCutDuringItsStagingIsMadeAgainFromItsFileWhileItIsThere)
{
    useRealDecoder();
    // The cases delete and alter their source, so they work on copies and leave the files of the
    // suite intact for the other tests.
    QTemporaryDir scratch;
    struct Case {
        const char* why;
        QString file;
        std::function<void(const QString& source)> meanwhile;
        bool convertedAgain;
    };
    // The function of a row runs between the cut and the second import. The first two rows have
    // none, so their source is unchanged and is staged again, whether it was converted or copied.
    // A deleted source, or one grown by four bytes, leaves only the part in the cache.
    const Case cases[] = {
        {"a converted file, still there", QStringLiteral("tone.mp3"), {}, true},
        {"a copied file, still there", QStringLiteral("canonical.wav"), {}, true},
        {"its file gone", QStringLiteral("tone.mp3"), [](const QString& path) { QFile::remove(path); }, false},
        {"its file changed", QStringLiteral("tone.ogg"),
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString dropped = scratch.filePath(c.file);
        // QFile::copy does not overwrite, and tone.mp3 is used by two rows, so the copy of an
        // earlier row has to go first.
        QFile::remove(dropped);
        ASSERT_TRUE(QFile::copy(source(c.file), dropped));
        const AudioImportResult whole = await(importer_.prepare(dropped, QStringLiteral("report-1")));
        ASSERT_TRUE(whole.path.has_value());
        // The whole take is read before the file is cut, because its samples are needed to build
        // the part.
        const QByteArray staged = readFile(*whole.path);
        const WavInfo info = parseWavHeader(staged);
        // Cut at 0.5 s of its 2 s, the header as the staging wrote it first.
        QFile cut(*whole.path);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The header announces 0 bytes of audio while 16000 bytes follow it, which is 0.5 s at
        // 16000 frames of 2 bytes a second. The path stays the same, so the record of the source
        // still belongs to it.
        cut.write(buildWavHeader(1, 0, 16000) + staged.mid(info.dataOffset, 16000));
        // Closed now, because the samples must be on disk before the importer reads the file; the
        // destructor would run only at the end of the loop body.
        cut.close();
        if (c.meanwhile) c.meanwhile(dropped);

        const std::optional<KeptImport> kept = keptImportOf(*whole.path);
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->fileName, c.file);
        // The contradiction between a header that counts nothing and the samples behind it is what
        // marks the take as cut.
        EXPECT_TRUE(kept->cut);
        EXPECT_EQ(kept->convertedAgain, c.convertedAgain);
        // Worked out from the samples that are there, since the header would give 0.
        EXPECT_EQ(kept->present, std::chrono::milliseconds(500));

        const AudioImportResult again = await(importer_.prepare(*whole.path, QStringLiteral("report-1")));
        ASSERT_TRUE(again.path.has_value());
        const WavInfo imported = parseWavHeader(readFile(*again.path));
        if (c.convertedAgain) {
            // The second staging goes to a new file, so the part is still there if that staging
            // does not succeed.
            EXPECT_NE(again.path, whole.path);
            EXPECT_FALSE(QFile::exists(*whole.path)) << "the part goes once the whole is staged";
            // The duration is in microseconds: 2 s, give or take 0.05 s.
            EXPECT_NEAR(double(wavDuration(imported).count()), 2e6, 0.05e6);
            EXPECT_EQ(stagedTakeReportId(*again.path), QStringLiteral("report-1"));
            // The new take is recorded with the dropped file and not with the part it replaces, so
            // it could be recovered in the same way again.
            EXPECT_EQ(importSourceOf(*again.path)->path, dropped);
        } else {
            // Without a usable source the part is kept where it lies.
            EXPECT_EQ(again.path, whole.path) << "the part there";
        }
        removeStagedRecording(*again.path);
        EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(',').toStdString();
    }
}

TEST_F(AudioImporterTest, ConvertsOtherAudioAndWritesTheHeaderOfTheReply)
{
    useRealDecoder();
    for (const QString name : {QStringLiteral("stereo.wav"), QStringLiteral("tone.mp3"), QStringLiteral("tone.ogg")}) {
        SCOPED_TRACE(name.toStdString());
        // No report is named here, and the staged file gets a name starting with "import_".
        const AudioImportResult result = await(importer_.prepare(source(name)));
        // A failed import carries a notice in place of a path; it is printed to show the reason.
        ASSERT_TRUE(result.path.has_value()) << (result.notice ? result.notice->toString().toStdString() : "");
        EXPECT_EQ(QFileInfo(*result.path).absolutePath(), QFileInfo(audioCacheDirectoryPath()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(*result.path).fileName().startsWith(QStringLiteral("import_")));
        const QByteArray wav = readFile(*result.path);
        const WavInfo info = parseWavHeader(wav);
        EXPECT_EQ(info.sampleRate, 16000);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.bitsPerSample, 16);
        // The decoder leaves the header area to the importer, which fills it in from the reply. A
        // wrong byte count there would cut off samples or announce some that do not exist.
        EXPECT_EQ(info.dataLength, wav.size() - kCanonicalWavHeaderSize) << "the header announces exactly the samples";
        // 2 s at 16000 Hz are 32000 frames, with a margin of 960 for codec padding and resampling.
        EXPECT_NEAR(double(info.frameCount()), 32000.0, 32000.0 * 0.03);
        EXPECT_TRUE(AudioImporter::isCanonicalWav(*result.path));
        EXPECT_EQ(importSourceOf(*result.path)->path, source(name)) << "recorded with the file it was made from";
    }
    // One call for each file: the WAV goes through the decoder too, as it is 44.1 kHz stereo.
    EXPECT_EQ(calls_, 3);
}

TEST_F(AudioImporterTest, DecoderOutcomes)
{
    // A reply that reports success but no samples must still end as a failure.
    const QVariantMap noBytes{{QStringLiteral("frames"), 0}, {QStringLiteral("bytes"), 0}};
    struct Case {
        const char* why;
        std::optional<ChannelReply> reply; // none: no handler on the channel
        QString file;
        std::optional<QString> descriptionKey; // none: the file itself is transcribed
    };
    // The first two rows get the same refusal and differ only in their file: a WAV can be used as
    // it is, while an Ogg file ends in a notice. The last three rows, an unknown code, a reply of
    // the wrong type and a channel without a handler, all come down to the general decode text.
    const Case cases[] = {
        {"a WAV the decoder refuses is used raw",
         ChannelReply::error(QStringLiteral("unsupported_format"), QStringLiteral("Could not decode the file")),
         QStringLiteral("stereo.wav"), std::nullopt},
        {"another format it refuses",
         ChannelReply::error(QStringLiteral("unsupported_format"), QStringLiteral("Could not decode the file")),
         QStringLiteral("tone.ogg"), QStringLiteral("errorImportAudioDecodeDescription")},
        {"no samples written", ChannelReply::value(noBytes), QStringLiteral("tone.mp3"),
         QStringLiteral("errorImportAudioNoAudioDescription")},
        {"too long", ChannelReply::error(QStringLiteral("too_long"), {}), QStringLiteral("tone.mp3"),
         QStringLiteral("errorImportAudioTooLongDescription")},
        {"a code outside the six", ChannelReply::error(QStringLiteral("gremlins"), {}), QStringLiteral("tone.mp3"),
         QStringLiteral("errorImportAudioDecodeDescription")},
        {"a reply that is no map", ChannelReply::value(QStringLiteral("done")), QStringLiteral("tone.mp3"),
         QStringLiteral("errorImportAudioDecodeDescription")},
        {"no decoder in the runner", std::nullopt, QStringLiteral("tone.mp3"),
         QStringLiteral("errorImportAudioDecodeDescription")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.reply) {
            answer(*c.reply);
        } else {
            // An empty handler takes the one of the previous row off the channel.
            messenger_.setHandler(kChannel, {});
        }
        // Created anew for each row, so that a message logged by an earlier row cannot satisfy the
        // check.
        LogCapture log;
        const AudioImportResult result = await(importer_.prepare(source(c.file)));
        if (!c.descriptionKey) {
            ASSERT_TRUE(result.path.has_value());
            // The bytes are the same as in the source, so the staged file is still 44.1 kHz
            // stereo.
            EXPECT_EQ(readFile(*result.path), readFile(source(c.file))) << "staged as it is";
            EXPECT_EQ(importSourceOf(*result.path)->path, source(c.file));
            EXPECT_TRUE(log.contains(QStringLiteral("Decoder refused ") + source(c.file)
                                     + QStringLiteral(" (unsupportedFormat), using it raw")));
            // A successful import stays in the cache, so it is removed here for the check at the
            // end of the loop, which is meant for what failed imports leave behind.
            removeStagedRecording(*result.path);
        } else {
            ASSERT_TRUE(result.notice.has_value());
            EXPECT_FALSE(result.path.has_value());
            EXPECT_EQ(result.notice->titleKey, QStringLiteral("errorImportAudioTitle"));
            EXPECT_EQ(result.notice->description, *c.descriptionKey);
            EXPECT_EQ(result.notice->tone, parlavox::core::AppNoticeTone::error);
            EXPECT_EQ(result.notice->args.value(QStringLiteral("file")).toString(), c.file);
            // The limit of 14400 s in minutes. The argument is present in each failing row,
            // whether or not its text is about the length.
            EXPECT_EQ(result.notice->args.value(QStringLiteral("minutes")).toString(), QStringLiteral("240"));
        }
        EXPECT_TRUE(cacheFiles().isEmpty())
            << "no half-written import is left: " << cacheFiles().join(',').toStdString();
    }
}

TEST_F(AudioImporterTest, WavFilesAreJudgedByTheirHeaderBeforeAnyWork)
{
    useRealDecoder();
    QTemporaryDir scratch;
    const auto write = [&scratch](const QString& name, const QByteArray& bytes) {
        return parlavox::testing::writeFileIn(scratch, name, bytes);
    };
    // A header announcing `announced` bytes of 16-bit samples over `present` bytes of them.
    const auto cut = [](qint64 announced, qint64 present, int rate, int channels) {
        // The header and the samples are built separately, so the announced length can exceed what
        // is there. The filler bytes are not zero, so the samples are not silence.
        return buildWavHeader(channels, announced, rate) + QByteArray(present, '\x10');
    };
    QByteArray adpcm = buildWavHeader(1, 32000, 16000) + QByteArray(32000, '\x10');
    // Byte 20 is the low byte of the format tag, which is 1 for PCM. The rest of the header stays
    // well formed, so only the encoding can be the reason for the refusal.
    adpcm[20] = 2; // Microsoft ADPCM, which the App's own reader does not decode
    QByteArray noise(8192, '\0');
    // The same bytes on each run. The first one is 13 and not the R of "RIFF", so no WAV header
    // can be found.
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);

    struct Case {
        const char* why;
        QString path;
        QString descriptionKey;
        bool decoderCalled;
    };
    // An impossible rate or too little sound is settled from the header alone, without the
    // decoder. Only what the importer cannot judge itself, the noise and the foreign encoding, is
    // sent to it. 384001 is one above the highest rate allowed, and the stub announces 160000
    // bytes (5 s) but holds 960, which is 30 ms.
    const Case cases[] = {
        {"random bytes named .wav", write(QStringLiteral("noise.wav"), noise),
         QStringLiteral("errorImportAudioNoAudioDescription"), true},
        {"a rate of 1 Hz", write(QStringLiteral("slow.wav"), cut(4096, 4096, 1, 1)),
         AudioImporter::sampleRateDescriptionKey, false},
        {"a rate above 384 kHz", write(QStringLiteral("fast.wav"), cut(4096, 4096, 384001, 1)),
         AudioImporter::sampleRateDescriptionKey, false},
        {"cut short with 30 ms left", write(QStringLiteral("stub.wav"), cut(160000, 960, 16000, 1)),
         AudioImporter::truncatedDescriptionKey, false},
        {"an encoding neither the decoder nor the App reads", write(QStringLiteral("adpcm.wav"), adpcm),
         QStringLiteral("errorImportAudioNoAudioDescription"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Reset for each row, because the check below asks whether this row alone reached the
        // decoder.
        calls_ = 0;
        const AudioImportResult result = await(importer_.prepare(c.path));
        EXPECT_EQ(calls_ > 0, c.decoderCalled);
        EXPECT_FALSE(result.path.has_value()) << "nothing is queued that would fail later";
        ASSERT_TRUE(result.notice.has_value());
        EXPECT_EQ(result.notice->titleKey, QStringLiteral("errorImportAudioTitle"));
        EXPECT_EQ(result.notice->description, c.descriptionKey);
        EXPECT_EQ(result.notice->args.value(QStringLiteral("file")).toString(), QFileInfo(c.path).fileName());
        EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(',').toStdString();
    }
    const AudioImportResult slow = await(importer_.prepare(scratch.filePath(QStringLiteral("slow.wav"))));
    // The notice carries the rate read from the header, so that its text can name it.
    EXPECT_EQ(slow.notice->args.value(QStringLiteral("rate")).toLongLong(), 1);
}

TEST_F(AudioImporterTest, AWavCutShortIsImportedAsFarAsItGoesAndSaysSo)
{
    useRealDecoder();
    QTemporaryDir scratch;
    // 1.5 s of the 2 s tone: the canonical file in place, the stereo one converted.
    const std::pair<QString, qint64> files[] = {{QStringLiteral("canonical.wav"), 48000},
                                                {QStringLiteral("stereo.wav"), 264600}};
    // Both lengths come to 1.5 s: 48000 bytes at 16000 frames of 2 bytes a second, and 264600 at
    // 44100 frames of 4 bytes.
    for (const auto& [name, keep] : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray whole = readFile(source(name));
        const WavInfo info = parseWavHeader(whole);
        const QString path = scratch.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Counted from the offset found in the header, because other chunks may stand before the
        // samples. The header itself is copied as it is and goes on announcing 2 s.
        file.write(whole.left(info.dataOffset + keep));
        file.close();

        const AudioImportResult result = await(importer_.prepare(path));
        ASSERT_TRUE(result.path.has_value());
        const WavInfo imported = parseWavHeader(readFile(*result.path));
        EXPECT_NEAR(double(wavDuration(imported).count()), 1.5e6, 0.05e6);
        // Here a path and a notice come together: the import succeeds, and the notice with its
        // info tone only tells that sound is missing.
        ASSERT_TRUE(result.notice.has_value());
        EXPECT_EQ(result.notice->titleKey, AudioImporter::cutShortTitleKey);
        EXPECT_EQ(result.notice->description, AudioImporter::cutShortDescriptionKey);
        EXPECT_EQ(result.notice->tone, parlavox::core::AppNoticeTone::info);
        EXPECT_EQ(result.notice->args.value(QStringLiteral("file")).toString(), name);
        // The time is cut down to whole seconds and not rounded, so 1.5 s reads 0:01.
        EXPECT_EQ(result.notice->args.value(QStringLiteral("present")).toString(), QStringLiteral("0:01"));
        EXPECT_EQ(result.notice->args.value(QStringLiteral("announced")).toString(), QStringLiteral("0:02"));
    }
}

TEST_F(AudioImporterTest, RefusesOtherExtensionsWithoutCallingTheDecoder)
{
    useRealDecoder();
    // The test does not create this file. The extension is enough to refuse it, so the answer does
    // not depend on what is at that path.
    const AudioImportResult result = await(importer_.prepare(QStringLiteral("/tmp/notes.txt")));
    ASSERT_TRUE(result.notice.has_value());
    EXPECT_EQ(result.notice->description, QStringLiteral("errorImportAudioUnsupportedDescription"));
    EXPECT_EQ(result.notice->args.value(QStringLiteral("file")).toString(), QStringLiteral("notes.txt"));
    EXPECT_EQ(result.notice->args.value(QStringLiteral("extensions")).toString(),
              supportedAudioExtensions().join(QStringLiteral(", ")));
    // The real decoder is on the channel, so a count of 0 shows that it was not asked.
    EXPECT_EQ(calls_, 0);
}

} // namespace
