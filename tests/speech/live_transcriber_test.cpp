/*
 * Tests live transcription from the sample buffer, through the search for a place to cut, up to
 * the transcriber that decodes each window while recording goes on. Audio enters as 16-bit chunks
 * emitted on a recorder session, and results are read from the transcript once the event loop has
 * run. In the fixture the engine and the transcriber share one clock that moves only when a window
 * is decoded, so a test sets the decoding speed exactly. The last test swaps in the real engine.
 */
#include "app/speech/live_cut.h"
#include "app/speech/live_transcriber.h"
#include "app/speech/pcm_sample_buffer.h"
#include "app/speech/whisper_engine.h"
#include "app/text/transcript_post_processor.h"

#include "support/log_capture.h"
#include "speech_fixtures.h"
#include "support/async.h"
#include "support/pipe_source.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace parlavox::speech;
using parlavox::audio::RecorderSession;
using parlavox::testing::await;
using parlavox::testing::LogCapture;
using parlavox::testing::waitUntil;
using std::chrono::microseconds;

namespace {

// Samples per second of all audio here, so cut positions divide by it: 38400 is 2.4 s.
constexpr int kRate = 16000;

// Speech stand-in: a 300 Hz tone at half scale; silence: zeros.
std::vector<float> tone(double seconds, float amplitude = 0.5f)
{
    std::vector<float> samples(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * float(std::sin(2 * M_PI * 300.0 * double(i) / kRate));
    return samples;
}

std::vector<float> silence(double seconds)
{
    return std::vector<float>(std::size_t(seconds * kRate), 0.0f);
}

// Puts one stretch after the other in time; it does not mix them. The left side is taken by value,
// so the result is built in that copy and the arguments stay unchanged.
std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QByteArray pcm16(const std::vector<float>& samples)
{
    QByteArray bytes(qsizetype(samples.size() * 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Clamping comes first so that the rounded value fits 16 bits. A half-scale sample gives
        // 16383.5, rounded to 16384, or 0x4000.
        const auto value = qint16(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        // Low byte first, the order the sample buffer reads: 0x4000 is sent as 00 40.
        bytes[qsizetype(2 * i)] = char(value & 0xff);
        bytes[qsizetype(2 * i + 1)] = char((value >> 8) & 0xff);
    }
    return bytes;
}

TEST(PcmSampleBuffer, CarriesASampleSplitAcrossChunksAndGrowsByDoubling)
{
    PcmSampleBuffer buffer;
    // The length is passed because the data starts with a zero byte, which would end a plain C
    // string.
    buffer.appendPcm16(QByteArray("\x00\x40\x01", 3)); // 0x4000, then the low byte of the next sample
    // An empty chunk in between must not lose the low byte that is waiting for its other half.
    buffer.appendPcm16(QByteArray());
    buffer.appendPcm16(QByteArray("\x80\xff\x7f", 3)); // completes 0x8001, then 0x7fff
    ASSERT_EQ(buffer.length(), 3u);
    EXPECT_FLOAT_EQ(buffer.samples()[0], 0.5f);
    // Bytes 01 and 80 form 0x8001, which is -32767 as a signed value. Samples are divided by
    // 32768, so positive full scale stays just under 1.
    EXPECT_FLOAT_EQ(buffer.samples()[1], -32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(buffer.samples()[2], 32767.0f / 32768.0f);
    EXPECT_EQ(buffer.capacity(), PcmSampleBuffer::kInitialCapacity);

    // With the 3 samples already held this makes 170003, more than the initial capacity and no
    // more than twice it, so one doubling is enough.
    buffer.appendPcm16(QByteArray(2 * 170000, '\0'));
    EXPECT_EQ(buffer.capacity(), 2 * PcmSampleBuffer::kInitialCapacity);
    EXPECT_EQ(buffer.duration(), samplesDuration(170003));
    buffer.removeFirst(170000);
    EXPECT_EQ(buffer.length(), 3u);
    // The three samples left are zeros from the end; a 0.5 here would mean the wrong end was
    // removed.
    EXPECT_FLOAT_EQ(buffer.samples()[0], 0.0f);
    // A negative count removes nothing, and a count above the length empties the buffer.
    buffer.removeFirst(-5);
    EXPECT_EQ(buffer.length(), 3u);
    buffer.removeFirst(99);
    EXPECT_EQ(buffer.length(), 0u);
    EXPECT_EQ(buffer.capacity(), 2 * PcmSampleBuffer::kInitialCapacity) << "never shrinks";
}

TEST(FindLiveCut, CutsAtPauses)
{
    // 10 s of speech with a dip of 100 ms centred on 6 s.
    std::vector<float> dipped = tone(10);
    for (std::size_t i = 94400; i < 96000; ++i) dipped[i] = 0.0f;
    struct Case {
        const char* why;
        std::vector<float> samples;
        std::optional<LiveCut> cut;
    };
    // Positions count samples from the start of the buffer. After a long enough pause, the cut
    // takes all of it: 1.9 s and 0.5 s make 38400. Speech without a pause is cut at 64000, which
    // is 4 s, and the dip draws the cut to 95040, inside the zeroed samples. The flag is false for
    // the window of pure silence and true for those with speech.
    const Case cases[] = {
        {"under 2 s", tone(1.5), std::nullopt},
        {"1.9 s of speech then 0.1 s of silence: the pause is too short", tone(1.9) + silence(0.1), std::nullopt},
        {"1.9 s of speech then 0.5 s of silence", tone(1.9) + silence(0.5), LiveCut{38400, true}},
        {"still speaking at 3 s", silence(1) + tone(2), std::nullopt},
        {"3 s of digital silence", silence(3), LiveCut{48000, false}},
        {"10 s of continuous speech: the first quietest frame from 4 s", tone(10), LiveCut{64000, true}},
        {"10 s of speech with a dip at 6 s", dipped, LiveCut{95040, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto cut = findLiveCut(c.samples);
        EXPECT_EQ(cut.has_value(), c.cut.has_value());
        // Compared as text so that a failure prints both cuts; the check guards against reading an
        // empty optional.
        if (cut && c.cut) EXPECT_EQ(cut->toString(), c.cut->toString());
    }
}

// An engine whose decodes take `ratio` of the window's length on the test's clock.
class PacedEngine : public TranscriptionEngine {
public:
    explicit PacedEngine(microseconds& clock) : clock_(clock)
    {
        // Gives the engine a model without loading a library. The handle 1 is a dummy, and the
        // function passed with it does nothing.
        setModel(std::make_shared<LoadedModel>(NativeLibrary{}, quintptr(1), QStringLiteral("paced"),
                                               [](const NativeLibrary&, quintptr) {}));
    }
    QCoro::Task<> load(QString, ModelFileExpectation) override { co_return; }
    QCoro::Task<TranscriptionResult> transcribe(TranscriptionRequest request) override
    {
        // Throws if the request carries another kind of audio, so the live path has to hand over
        // samples in memory.
        const auto& window = std::get<PcmAudioSource>(request.audio).audio.samples;
        // No real time passes; only the shared clock moves. A window of 2.5 s at ratio 1.2 adds 3
        // s.
        clock_ += microseconds(std::llround(ratio * double(samplesDuration(window.size()).count())));
        ++decodes;
        TranscriptionResult result;
        // The number tells decodes apart, and the outer spaces check that the committed text comes
        // out trimmed.
        result.text = QStringLiteral(" mot%1 ").arg(decodes);
        co_return result;
    }

    double ratio = 0.5;
    int decodes = 0;

private:
    microseconds& clock_;
};

class LiveTranscriberTest : public ::testing::Test {
protected:
    // The callbacks read the fixture's members at each call, so a test can change availability or
    // the queue state after the transcriber was built.
    LiveTranscriberInputs inputs()
    {
        return {[this] { return available_; }, [this] { return queueBusy_; },
                [this]() -> TranscriptionEngine& { return engine_; },
                [this](QString text, QString language) { return postProcessor_.process(text, language, {}); }};
    }

    // One window of speech, closed by a pause, as the recorder would deliver it.
    void sayWindow() { emit recorder_.pcmChunk(pcm16(tone(2.0) + silence(0.5))); }

    // Declared before the engine and the transcriber, which both refer to it. The transcriber
    // comes last because it uses the members above, and so it is destroyed first.
    microseconds clock_{0};
    bool available_ = true;
    bool queueBusy_ = false;
    PacedEngine engine_{clock_};
    parlavox::text::TranscriptPostProcessor postProcessor_;
    RecorderSession recorder_;
    LiveTranscriber live_{recorder_, inputs(), [this] { return clock_; }, std::chrono::milliseconds(20)};
};

TEST_F(LiveTranscriberTest, PaceDropsTheTentativeTailThenStopsWhenBehind)
{
    LogCapture log;
    live_.start(QStringLiteral("fr"));
    ASSERT_TRUE(live_.isActive());
    // One second is too short to be cut, so its text can only show up as tentative.
    emit recorder_.pcmChunk(pcm16(tone(1.0)));
    ASSERT_TRUE(waitUntil([&] { return !live_.transcript().tentative.isEmpty(); })) << "a tick decodes the tail";

    struct Step {
        double ratio;
        LivePace pace;
        bool active;
    };
    // The ratios are decode time over speech time. At 0.8 decoding still beats real time, yet the
    // tail is dropped, and the later 0.5 does not bring it back. That fast window only clears the
    // count of slow ones, so it takes two more at 1.2 to stop the preview.
    const Step steps[] = {
        {0.5, LivePace::keepingUp, true},     {0.8, LivePace::committedOnly, true}, // the tentative tail goes
        {1.2, LivePace::committedOnly, true},                                       // one slow window
        {0.5, LivePace::committedOnly, true},                                 // ... then a fast one resets the count
        {1.2, LivePace::committedOnly, true}, {1.2, LivePace::behind, false}, // two in a row: the preview stops
    };
    int committed = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.ratio);
        engine_.ratio = step.ratio;
        const int before = engine_.decodes;
        sayWindow();
        // A new decode alone is not enough, as it may be one of the tentative tail. The step ends
        // when committed text has grown or, for the last one, when the preview has stopped.
        ASSERT_TRUE(waitUntil([&] {
            return engine_.decodes > before && (live_.transcript().committed.size() > committed || !live_.isActive());
        }));
        committed = int(live_.transcript().committed.size());
        // Waited for separately, so the test does not depend on whether text or pace is updated
        // first.
        ASSERT_TRUE(waitUntil([&] { return live_.transcript().pace == step.pace; }));
        EXPECT_EQ(live_.isActive(), step.active);
        if (step.pace != LivePace::keepingUp) {
            EXPECT_TRUE(live_.transcript().tentative.isEmpty());
        }
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Live transcription dropping the tentative tail at 0.80x realtime.")));
    // 2.5 s of speech at ratio 1.2 takes 3000 ms.
    EXPECT_TRUE(log.contains(QStringLiteral("Live transcription is behind: 3000ms to decode 2500ms of speech. "
                                            "Stopping the preview; the take is unaffected.")));
    const int decodes = engine_.decodes;
    sayWindow();
    // Gives a decode the chance to start, so that the unchanged count means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(engine_.decodes, decodes) << "nothing is decoded once behind";
}

TEST_F(LiveTranscriberTest, WaitsForTheQueueThenWorksTheBufferOffWindowByWindow)
{
    live_.start(QStringLiteral("fr"));
    queueBusy_ = true;
    // 10.5 s gathered: more than one window's worth.
    sayWindow();
    sayWindow();
    sayWindow();
    emit recorder_.pcmChunk(pcm16(silence(3)));
    QCoreApplication::processEvents();
    EXPECT_EQ(engine_.decodes, 0);
    queueBusy_ = false;
    // One silent sample, so that a chunk arrives after the queue has become free.
    emit recorder_.pcmChunk(QByteArray(2, '\0'));
    // Three spoken stretches end as two committed texts: windows follow the cuts found in the
    // buffer, not the chunks that were emitted.
    ASSERT_TRUE(waitUntil([&] { return live_.transcript().committed.size() == 2; }));
    EXPECT_EQ(engine_.decodes, 2) << "the silence was dropped undecoded";
    EXPECT_EQ(live_.transcript().text(), QStringLiteral("mot1 mot2"));

    // Unlike a plain stop, the reset is expected to leave the transcript equal to a new one.
    await(live_.reset());
    EXPECT_FALSE(live_.isActive());
    EXPECT_EQ(live_.transcript(), LiveTranscript{});
}

TEST_F(LiveTranscriberTest, StartsOnlyWhenAvailable)
{
    available_ = false;
    live_.start(QStringLiteral("fr"));
    EXPECT_FALSE(live_.isActive());
    // The refused start leaves nothing behind: the same object starts once available, with the
    // language of the second call.
    available_ = true;
    live_.start(QStringLiteral("de"));
    EXPECT_TRUE(live_.isActive());
    EXPECT_EQ(live_.language(), QStringLiteral("de"));
    await(live_.stop());
}

// The real engine: whisper.cpp with the generated model decodes windows of espeak speech.
TEST(LiveTranscriberWithWhisper, CommitsTextForSpokenWindows)
{
    QTemporaryDir dir;
    WhisperEngine whisper(parlavox::testing::binaryFolder());
    await(whisper.load(parlavox::testing::makeWhisperModel(dir, QStringLiteral("tiny.bin"))));
    parlavox::text::TranscriptPostProcessor postProcessor;
    RecorderSession recorder;
    // No clock or interval is passed, so the defaults apply. The engine is handed out by reference
    // and must outlive the transcriber, hence its earlier declaration.
    LiveTranscriber live(recorder,
                         {[] { return true; }, [] { return false; }, [&]() -> TranscriptionEngine& { return whisper; },
                          [&](QString text, QString language) { return postProcessor.process(text, language, {}); }});
    live.start(QStringLiteral("fr"));
    const QByteArray speech = parlavox::testing::makeSpeechPcm(
        dir, QStringLiteral("Le patient ne présente aucune douleur."));
    // 16000 zero bytes are 8000 samples, half a second of silence that closes the spoken window.
    emit recorder.pcmChunk(speech + QByteArray(16000, '\0'));
    ASSERT_TRUE(waitUntil([&] { return !live.transcript().committed.isEmpty(); }, 60000));
    // Only checks that some text came out, since the wording depends on the generated model.
    EXPECT_FALSE(live.transcript().committed.first().isEmpty());
    await(live.stop());
}

} // namespace
