/*
 * Checks the audio decoder twice: called directly with a request, and through the channel handler
 * that turns a map of arguments into such a request. The source files are generated with ffmpeg
 * when a suite starts and shared by its tests, while each test gets its own cache folder, decoder
 * and handler. A destination must exist before the decode and begins with a 44-byte area that the
 * decoder has to leave alone, so most checks compare that area, the size behind it and the failure
 * code. The handler suite inherits the first fixture and with it the generation of the sources.
 */
#include "runner/audio_decode_handler.h"
#include "runner/audio_decoder.h"

#include "support/async.h"
#include "support/pipe_source.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace parlavox::runner;
using parlavox::engine::ChannelReply;
using parlavox::engine::MethodCall;
using parlavox::testing::runProgram;
using parlavox::testing::waitUntil;

namespace {

// Stands where the WAV header will go. It is as long as the headerBytes of the channel requests,
// and a single byte changed there by the decoder breaks the comparison.
const QByteArray kHeaderMark(44, 'H');

// A file that cannot be opened reads as empty, so comparing it with the header mark fails instead
// of crashing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE needs a void function; a failed assertion leaves this helper
// only, not its caller. The bytes reach the disk when the QFile is destroyed on return.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Source files made by Debian's ffmpeg once for the suite: a 440 Hz tone, 44.1 kHz stereo.
class AudioDecoderTest : public ::testing::Test {
protected:
    // Runs once for each suite that uses this fixture, so also for the derived handler suite,
    // which gets a new folder after the first one was deleted.
    static void SetUpTestSuite()
    {
        sources_ = new QTemporaryDir;
        // The extension of the name selects the container. The codec options stand right before
        // the output path, since ffmpeg applies options to the file that follows them.
        auto tone = [](const QString& name, double seconds, const QStringList& codec = {}) {
            const QString path = sources_->filePath(name);
            runProgram(QStringLiteral("ffmpeg"),
                       QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                                   QStringLiteral("-ac"), QStringLiteral("2")}
                           + codec + QStringList{path});
        };
        for (const char* name : {"tone.mp3", "tone.m4a", "tone.flac", "tone.aiff", "tone.wav"})
            tone(QString::fromLatin1(name), 3);
        // Opus is asked for by name here, so that the same codec is covered in a file called .ogg
        // as well as in one called .opus.
        tone(QStringLiteral("tone.ogg"), 3, {QStringLiteral("-c:a"), QStringLiteral("libopus")});
        tone(QStringLiteral("tone.opus"), 3);
        // A WAV states its length, so this one can be tested right at the limit: 30 s passes a
        // limit of 30 and fails one of 29.
        tone(QStringLiteral("thirty.wav"), 30);
        // No Xing header: the container only guesses its length, the decoder counts it.
        tone(QStringLiteral("forty.mp3"), 40, {QStringLiteral("-write_xing"), QStringLiteral("0")});
        // One second of picture with no audio stream: a valid container in which the decoder must
        // find nothing to decode.
        runProgram(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                    QStringLiteral("-i"), QStringLiteral("testsrc=duration=1:size=64x48:rate=10"),
                    QStringLiteral("-c:v"), QStringLiteral("mpeg4"), sources_->filePath(QStringLiteral("video.mp4"))});
        const QByteArray mp3 = readFile(sources_->filePath(QStringLiteral("tone.mp3")));
        // A third of the bytes of a 3 s tone leaves about 1 s that can still be decoded.
        writeFile(sources_->filePath(QStringLiteral("truncated.mp3")), mp3.left(mp3.size() / 3));
        // 20 bytes hold the 12-byte RIFF header and the 8-byte head of the first chunk, so the
        // description of the samples is missing.
        writeFile(sources_->filePath(QStringLiteral("headless.wav")),
                  readFile(sources_->filePath(QStringLiteral("tone.wav"))).left(20));
        writeFile(sources_->filePath(QStringLiteral("empty.m4a")), {});
        writeFile(sources_->filePath(QStringLiteral("notes.mp3")), "Compte rendu de consultation.\n");
        // The content is a playlist in spite of its extension. A decoder that goes by content and
        // follows it would end up decoding tone.wav, which the expected noAudio rules out.
        writeFile(sources_->filePath(QStringLiteral("list.mp3")),
                  "ffconcat version 1.0\nfile '" + sources_->filePath(QStringLiteral("tone.wav")).toUtf8() + "'\n");
        ::mkfifo(QFile::encodeName(sources_->filePath(QStringLiteral("fifo.wav"))).constData(), 0600);
    }
    static void TearDownTestSuite() { delete sources_; }

    static QString source(const QString& name) { return sources_->filePath(name); }

    // A fresh destination inside the allowed folder, holding only the header area.
    QString destination(const QString& name = QStringLiteral("import.wav"))
    {
        // Calling this again with the same name truncates the file back to the 44 marked bytes and
        // returns the same path.
        const QString path = cache_.filePath(name);
        writeFile(path, kHeaderMark);
        return path;
    }

    // Sets only the source, the destination and the limit; the rest of the request keeps its
    // defaults. The default limit is 4 hours (14400 s), and 0 stands for no limit.
    AudioDecodeRequest request(const QString& from, const QString& to, double maxSeconds = 14400)
    {
        AudioDecodeRequest r;
        r.source = from;
        r.destination = to;
        r.maxSeconds = maxSeconds;
        return r;
    }

    // Gives nullopt when the decode succeeds, which then differs from any expected failure. An
    // exception of another type is not caught here and fails the test.
    std::optional<AudioDecodeFailure> failureOf(const AudioDecodeRequest& r)
    {
        try {
            decoder_.decode(r);
        } catch (const AudioDecodeError& error) {
            return error.failure();
        }
        return std::nullopt;
    }

    static QTemporaryDir* sources_;
    // Declared before the decoder because members are initialised in this order and the decoder
    // takes the path of this folder as the only place it may write to.
    QTemporaryDir cache_;
    AudioDecoder decoder_{cache_.path()};
};

QTemporaryDir* AudioDecoderTest::sources_ = nullptr;

// Frequency of a mono 16-bit tone from its zero crossings.
double toneFrequency(const QByteArray& pcm, int rate)
{
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    int crossings = 0;
    for (qsizetype i = 1; i < count; ++i) {
        // Zero counts as positive, so a wave that passes exactly through 0 is counted once and not
        // twice.
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    // A period has two crossings: 2640 of them in 48000 samples at 16000 Hz give 2640 / 2 / 3 s =
    // 440 Hz. The test on count avoids dividing by zero when there are no samples.
    return count > 0 ? crossings / 2.0 / (double(count) / rate) : 0.0;
}

TEST_F(AudioDecoderTest, DecodesEveryFormatToSixteenKilohertzMonoAfterTheHeader)
{
    for (const char* name : {"tone.mp3", "tone.m4a", "tone.ogg", "tone.opus", "tone.flac", "tone.aiff", "tone.wav"}) {
        SCOPED_TRACE(name);
        const QString to = destination();
        const AudioDecodeOutcome outcome = decoder_.decode(request(source(QString::fromLatin1(name)), to));
        EXPECT_EQ(outcome.sampleRate, 16000);
        EXPECT_EQ(outcome.channels, 1);
        // A mono frame of 16 bits takes two bytes.
        EXPECT_EQ(outcome.bytes, outcome.frames * 2);
        // 3 s at 16000 Hz are 48000 frames. The 3% margin (1440 frames) leaves room for the
        // padding that lossy codecs add at the ends.
        EXPECT_NEAR(double(outcome.frames), 48000.0, 48000.0 * 0.03);
        const QByteArray written = readFile(to);
        EXPECT_EQ(written.left(44), kHeaderMark) << "the header area is the App's";
        EXPECT_EQ(written.size(), 44 + outcome.bytes);
        // The samples start behind the header area. A wrong rate or a faulty mix to mono would
        // show here as another pitch even if the number of frames were right.
        EXPECT_NEAR(toneFrequency(written.mid(44), 16000), 440.0, 4.0);
    }
}

TEST_F(AudioDecoderTest, FailuresHaveTheirCodesAndNeverHang)
{
    // An empty name gives the folder of the sources itself, which lies outside the cache folder
    // the decoder was built with.
    const QString outside = QDir(source(QString())).filePath(QStringLiteral("outside.wav"));
    writeFile(outside, kHeaderMark);
    const QString link = cache_.filePath(QStringLiteral("link.wav"));
    // The link lies in the cache and leads to an existing file, so neither its location nor a
    // missing file can be the reason for refusing it.
    QFile::link(outside, link);
    struct Case {
        const char* why;
        QString from;
        QString to;
        double maxSeconds;
        AudioDecodeFailure failure;
    };
    // A limit of 0 in most rows keeps the length from being the cause of a failure. The
    // destinations are made while the table is built, so the rows share one import.wav that is not
    // reset between them.
    const Case cases[] = {
        {"a text file named like audio", source("notes.mp3"), destination(), 0, AudioDecodeFailure::noAudio},
        {"an empty file", source("empty.m4a"), destination(), 0, AudioDecodeFailure::noAudio},
        {"a video without sound", source("video.mp4"), destination(), 0, AudioDecodeFailure::noAudio},
        {"a WAV cut inside its header", source("headless.wav"), destination(), 0, AudioDecodeFailure::noAudio},
        {"a playlist that would open another file", source("list.mp3"), destination(), 0, AudioDecodeFailure::noAudio},
        {"a FIFO", source("fifo.wav"), destination(), 0, AudioDecodeFailure::unreadable},
        {"a folder", source(QString()), destination(), 0, AudioDecodeFailure::unreadable},
        {"a missing source", source("missing.mp3"), destination(), 0, AudioDecodeFailure::unreadable},
        {"a missing destination", source("tone.wav"), cache_.filePath("missing.wav"), 0,
         AudioDecodeFailure::writeFailed},
        {"a destination outside the cache", source("tone.wav"), outside, 0, AudioDecodeFailure::writeFailed},
        {"a destination that is a link", source("tone.wav"), link, 0, AudioDecodeFailure::writeFailed},
        {"longer than the limit", source("thirty.wav"), destination(), 29, AudioDecodeFailure::tooLong},
        {"longer than the limit, length unknown to the container", source("forty.mp3"), destination(), 30,
         AudioDecodeFailure::tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(failureOf(request(c.from, c.to, c.maxSeconds)), c.failure);
    }
    // This file is the target of two rows, once by its own path and once through the link.
    EXPECT_EQ(readFile(outside), kHeaderMark) << "nothing was written outside the cache";
}

TEST_F(AudioDecoderTest, LimitsAndDamagedFiles)
{
    struct Case {
        const char* why;
        QString from;
        double maxSeconds;
        double seconds;
    };
    // The limit is inclusive: 30 s of sound passes a limit of 30.
    const Case cases[] = {
        {"exactly as long as the limit", source("thirty.wav"), 30, 30},
        {"no limit", source("forty.mp3"), 0, 40},
        {"a truncated MP3 gives what it holds", source("truncated.mp3"), 14400, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const AudioDecodeOutcome outcome = decoder_.decode(request(c.from, destination(), c.maxSeconds));
        // The margin is 5% of the expected length, so 1.5 s for the 30 s file and 0.05 s for the
        // truncated one.
        EXPECT_NEAR(double(outcome.frames) / 16000.0, c.seconds, c.seconds * 0.05);
    }
}

// The channel as the App calls it.
class AudioDecodeHandlerTest : public AudioDecoderTest {
protected:
    // The reply may come after handle() has returned, so this waits up to 60 s for it. Without one
    // the expectation fails and a missing-handler reply is returned, which lets the caller finish
    // its checks.
    ChannelReply call(const QString& method, const QVariant& arguments)
    {
        std::optional<ChannelReply> reply;
        handler_.handle(MethodCall{method, arguments}, [&](ChannelReply r) { reply = std::move(r); });
        EXPECT_TRUE(waitUntil([&] { return reply.has_value(); }, 60000));
        return reply.value_or(ChannelReply::missingHandler());
    }

    // The numbers are stored as integers on purpose, because the handler looks at the type of a
    // value and not only at what it could be converted to.
    QVariantMap arguments(const QString& from, const QString& to)
    {
        return {{"source", from},      {"destination", to}, {"sampleRate", 16000}, {"channels", 1},
                {"bitsPerSample", 16}, {"headerBytes", 44}, {"maxSeconds", 14400}};
    }

    // Built without a messenger, so these decodes have no channel on which to report progress.
    AudioDecodeHandler handler_{cache_.path()};
};

TEST_F(AudioDecodeHandlerTest, RefusesIncompleteRequestsBeforeOpeningAnything)
{
    const QString to = destination();
    const QVariantMap good = arguments(source("tone.wav"), to);
    struct Case {
        const char* why;
        QVariant arguments;
    };
    // An invalid QVariant means the key is left out of the map altogether.
    auto with = [&](const QString& key, const QVariant& value) {
        QVariantMap map = good;
        if (value.isValid()) {
            map.insert(key, value);
        } else {
            map.remove(key);
        }
        return QVariant(map);
    };
    // Apart from the first, each row differs from a good request in one field, so that field is
    // what gets it refused. QVariant would convert "16000", 16000.0 and true to usable integers;
    // they must be refused all the same.
    const Case cases[] = {
        {"not a map", QVariant(QStringLiteral("tone.wav"))},
        {"24 bits", with("bitsPerSample", 24)},
        {"no source", with("source", QVariant())},
        {"a number as the source", with("source", 3)},
        {"a text as the rate", with("sampleRate", QStringLiteral("16000"))},
        {"a real as the rate", with("sampleRate", 16000.0)},
        {"a boolean as the channel count", with("channels", true)},
        {"no channel", with("channels", 0)},
        {"a negative header", with("headerBytes", -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ChannelReply reply = call(QStringLiteral("decodeToWav"), c.arguments);
        EXPECT_EQ(reply.kind(), ChannelReply::Kind::Error);
        EXPECT_EQ(reply.errorCode(), QStringLiteral("decode_failed"));
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("Incomplete decode request"));
    }
    EXPECT_EQ(readFile(to), kHeaderMark);
    // The arguments are good here, so only the unknown method name can lead to this answer.
    EXPECT_EQ(call(QStringLiteral("encode"), good).kind(), ChannelReply::Kind::NotImplemented);
}

TEST_F(AudioDecodeHandlerTest, AnswersTheOutcomeOrTheFailureCode)
{
    const ChannelReply done = call(QStringLiteral("decodeToWav"), arguments(source("tone.flac"), destination()));
    ASSERT_TRUE(done.isValue());
    const QVariantMap map = done.result().toMap();
    EXPECT_EQ(map.value("sampleRate").toLongLong(), 16000);
    EXPECT_EQ(map.value("channels").toLongLong(), 1);
    EXPECT_EQ(map.value("bytes").toLongLong(), map.value("frames").toLongLong() * 2);

    QVariantMap limited = arguments(source("thirty.wav"), destination());
    // 10 s against a file of 30 s.
    limited.insert("maxSeconds", 10);
    const ChannelReply tooLong = call(QStringLiteral("decodeToWav"), limited);
    EXPECT_EQ(tooLong.errorCode(), QStringLiteral("too_long"));
    EXPECT_EQ(tooLong.errorMessage(), QStringLiteral("Could not decode the file"));
    // A limit that is not an integer means no limit.
    limited.insert("maxSeconds", QStringLiteral("10"));
    // Unlike a text given as the sample rate, this one does not get the request refused: the file
    // that has just failed at 10 s is decoded whole.
    EXPECT_TRUE(call(QStringLiteral("decodeToWav"), limited).isValue());
    EXPECT_EQ(call(QStringLiteral("decodeToWav"), arguments(source("notes.mp3"), destination())).errorCode(),
              QStringLiteral("no_audio"));
}

// The App is told how far a long decode has come; a handler that goes (the process ends) stops
// the decode under way instead of waiting for the whole file.
TEST_F(AudioDecodeHandlerTest, TellsHowFarADecodeHasComeAndStopsItWhenItGoes)
{
    // Three hours and a half of tone: long enough to be under way when the handler goes.
    const QString hours = sources_->filePath(QStringLiteral("hours.mp3"));
    // 12600 s stays below the limit of 14400 s, so the decode is not refused for its length. The
    // low rate and bit rate keep the source near 12.6 MB, against about 403 MB once decoded.
    runProgram(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=8000:duration=12600"),
                QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-b:a"), QStringLiteral("8k"), hours},
               600000);
    const QString to = destination(QStringLiteral("hours.wav"));
    // The messenger and the list are declared before the handler, so they outlive it even when an
    // assertion ends the test early.
    parlavox::engine::BinaryMessenger messenger;
    QList<double> told;
    parlavox::engine::MethodChannel(messenger, AudioDecodeHandler::channelName)
        .setAppCallHandler([&](const MethodCall& call, parlavox::engine::MethodResponder respond) {
            const QVariantMap map = call.arguments.toMap();
            // Counts only the progress calls for this destination; other calls are answered too
            // but not recorded.
            if (call.method == AudioDecodeHandler::progressMethod && map.value("destination") == to) {
                told << map.value("fraction").toDouble();
            }
            respond(ChannelReply::value());
        });
    auto handler = std::make_unique<AudioDecodeHandler>(cache_.path(), &messenger);
    handler->handle(MethodCall{QStringLiteral("decodeToWav"), arguments(hours, to)}, [](ChannelReply) {});

    // Two reports are needed to see the fraction grow.
    ASSERT_TRUE(waitUntil([&] { return told.size() >= 2; }, 60000)) << "told while it decodes";
    EXPECT_GT(told.first(), 0.0);
    EXPECT_LT(told.first(), told.last());
    // Still below 1, so the decode has not reached its end when the handler is destroyed.
    EXPECT_LT(told.last(), 1.0);
    handler.reset();
    // The right side is the size of a complete decode: 12600 s of 16000 frames of 2 bytes, plus
    // the header area.
    EXPECT_LT(QFileInfo(to).size(), 44 + 12600 * 16000 * 2) << "the decode stopped with its handler";
}

} // namespace
