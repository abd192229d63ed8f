/*
 * Checks the reduction of a recording to at most 2000 loudness values, scaled so that the loudest
 * is 1.0. Signals with known amplitudes pin down the binning, channel handling, frame skipping and
 * treatment of silence or non-finite samples. The same images are then written to disk and read by
 * the file-based version, which has to agree with the in-memory one. Unreadable input gives an
 * empty list on both routes, and the background version is compared with hand-computed values.
 */
#include "app/audio/waveform_peaks.h"

#include "support/async.h"
#include "wav_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace parlavox::audio;
using namespace parlavox::audio::fixtures;
using parlavox::testing::await;

namespace {

// Writes each value in little-endian order, whatever the host uses, at twice its index.
QByteArray pcm16(const std::vector<qint16>& samples)
{
    QByteArray out(qsizetype(samples.size() * 2), '\0');
    for (size_t i = 0; i < samples.size(); ++i) qToLittleEndian(samples[i], out.data() + 2 * i);
    return out;
}

// The size is asserted first, so the loop cannot index past a short result. A failed assertion
// leaves this helper but not the calling test, which goes on to its next comparison.
void expectPeaks(const QList<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(size_t(actual.size()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(actual[qsizetype(i)], expected[i], 1e-9) << "peak " << i;
    }
}

} // namespace

TEST(WaveformPeaks, FollowTheLoudnessOfAKnownSignal)
{
    // Below 2000 frames every frame is a bin: peak = |sample| / largest |sample|.
    std::vector<qint16> thousand(1000);
    std::vector<double> thousandPeaks(1000);
    // Alternating signs show that the magnitude counts. The loudest sample is 999 * 20 = 19980,
    // hence the divisor, and frame 0 is silent with peak 0.
    for (int i = 0; i < 1000; ++i) {
        thousand[i] = qint16((i % 2 ? -1 : 1) * (i * 20));
        thousandPeaks[i] = i * 20 / 19980.0;
    }
    expectPeaks(waveformPeaksFromBytes(canonicalWav(pcm16(thousand))), thousandPeaks);

    // A square wave whose amplitude steps 1..4 per bin over 2000 bins of 16 frames.
    std::vector<qint16> steps(32000);
    std::vector<double> stepPeaks(2000);
    // 32000 frames over 2000 bins make 16 per bin. Within a bin the magnitude is constant, so its
    // loudness is that amplitude: 4000 against the largest, 16000, gives 0.25. A bin edge off by
    // one frame would mix two amplitudes and miss the tolerance.
    for (int j = 0; j < 2000; ++j) {
        const int amplitude = 4000 * (1 + j % 4);
        stepPeaks[j] = (1 + j % 4) / 4.0;
        for (int k = 0; k < 16; ++k) steps[16 * j + k] = qint16(k % 2 ? -amplitude : amplitude);
    }
    expectPeaks(waveformPeaksFromBytes(canonicalWav(pcm16(steps))), stepPeaks);

    // Stereo 16-bit reads the left channel only: the right one is loud noise.
    std::vector<qint16> interleaved;
    // Had the right channel been used, its 30000 would have become the loudest value and pushed
    // the left channel's peaks down.
    for (int i = 0; i < 1000; ++i) {
        interleaved.push_back(thousand[i]);
        interleaved.push_back(qint16(i % 3 ? 30000 : -30000));
    }
    expectPeaks(waveformPeaksFromBytes(canonicalWav(pcm16(interleaved), 16000, 2)), thousandPeaks);

    // 24-bit stereo uses the mean of both channels: left 0.5, right alternating 0.5 / -0.5.
    QByteArray frames24;
    // The bytes 00 00 40 are 0.5 and 00 00 c0 are -0.5. Even frames average to 0.5, odd frames
    // cancel to 0. After scaling that is 1.0 and 0.0, which a reading of the left channel alone
    // could not give.
    for (int i = 0; i < 10; ++i) frames24 += QByteArray::fromHex(i % 2 ? "0000400000c0" : "000040000040");
    std::vector<double> meanPeaks(10);
    for (int i = 0; i < 10; ++i) meanPeaks[i] = i % 2 ? 0.0 : 1.0;
    expectPeaks(waveformPeaksFromBytes(riff({chunk("fmt ", fmtBody(1, 2, 48000, 24)), chunk("data", frames24)})),
                meanPeaks);
}

TEST(WaveformPeaks, LongTakesAreSampledInStepsWithoutOverflow)
{
    // 16,000,000 frames: 2000 bins of 8000 frames, each visited every 15th frame. Even bins are
    // loud only on the visited frames, odd bins everywhere: with the right step both read as
    // equally loud; visiting every frame would make even bins about 4 times quieter.
    constexpr qint64 kFrames = 16'000'000;
    QByteArray samples(kFrames * 2, '\0');
    auto* data = reinterpret_cast<qint16*>(samples.data());
    // Bin and frame indexes are 64-bit, as is their product below.
    for (qint64 j = 0; j < 2000; ++j) {
        for (qint64 i = 0; i < 8000; ++i) {
            // The loud frames are counted from the start of each bin. Since 8000 is not a multiple
            // of 15, a step that ran on across bin borders would miss them in later bins.
            const bool loud = j % 2 == 1 || i % 15 == 0;
            data[j * 8000 + i] = loud ? qint16(qToLittleEndian<qint16>(10000)) : 0;
        }
    }
    const QList<double> peaks = waveformPeaksFromBytes(canonicalWav(samples));
    expectPeaks(peaks, std::vector<double>(2000, 1.0));
}

TEST(WaveformPeaks, SilenceAndUnreadableFiles)
{
    struct Case {
        const char* why;
        QByteArray bytes;
        qsizetype count; // -1: not checked beyond all zeros
    };
    // The 5000 bytes are 2500 frames, more than the 2000 bins, so the count is capped; 10 frames
    // stay 10. The unsupported formats have valid headers and still give an empty list.
    const Case cases[] = {
        {"2500 silent frames give 2000 zeros", canonicalWav(QByteArray(5000, '\0')), 2000},
        {"10 silent frames give 10 zeros", canonicalWav(QByteArray(20, '\0')), 10},
        {"empty data chunk", canonicalWav({}), 0},
        {"8-bit float", riff({chunk("fmt ", fmtBody(3, 1, 8000, 8)), chunk("data", "abcd")}), 0},
        {"A-law", riff({chunk("fmt ", fmtBody(6, 1, 8000, 8)), chunk("data", "abcd")}), 0},
        {"not a WAV", "hello", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QList<double> peaks = waveformPeaksFromBytes(c.bytes);
        EXPECT_EQ(peaks.size(), c.count);
        // With silence the loudest value is 0, and dividing by it would give NaN, which this
        // comparison would reject.
        for (const double p : peaks) EXPECT_EQ(p, 0.0);
    }
}

TEST(WaveformPeaks, NonFiniteFloatSamplesAreSilence)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // Narrows the values to 32 bits before storing them; NaN and the infinities survive the
    // conversion.
    const auto float32 = [](std::initializer_list<double> samples) {
        QByteArray out;
        for (const double s : samples) {
            const float f = float(s);
            out += QByteArray(reinterpret_cast<const char*>(&f), 4);
        }
        return riff({chunk("fmt ", fmtBody(3, 1, 16000, 32)), chunk("data", out)});
    };
    const auto float64 = [](std::initializer_list<double> samples) {
        QByteArray out;
        for (const double s : samples) out += QByteArray(reinterpret_cast<const char*>(&s), 8);
        return riff({chunk("fmt ", fmtBody(3, 1, 16000, 64)), chunk("data", out)});
    };
    struct Case {
        const char* why;
        QByteArray bytes;
        std::vector<double> peaks;
    };
    // A non-finite sample must neither spoil its own bin nor count as the loudest. In the first
    // row 0.5 is therefore the maximum, and -0.25 gives 0.5. The value 1e300 is finite as a double
    // but too large for a float, and it is treated as silence as well.
    const Case cases[] = {
        {"32-bit NaN and infinities", float32({nan, 0.5, inf, -inf, -0.25}), {0.0, 1.0, 0.0, 0.0, 0.5}},
        {"64-bit beyond the float range", float64({1e300, 0.5, -nan, 0.25}), {0.0, 1.0, 0.0, 0.5}},
        {"nothing finite", float32({nan, inf}), {0.0, 0.0}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        expectPeaks(waveformPeaksFromBytes(c.bytes), c.peaks);
        // The same name is reused for each row; writing truncates the file, so nothing of a longer
        // earlier image remains.
        writeFile(dir.filePath("take.wav"), c.bytes);
        expectPeaks(computeWaveformPeaks(dir.filePath("take.wav")), c.peaks);
    }
}

TEST(WaveformPeaks, FromAFileMatchTheBytes)
{
    // The file reader streams 16-bit PCM bin by bin; it must agree with the in-memory path.
    std::vector<qint16> signal(40'000);
    // A slow sine with small steps and a rising offset makes neighbouring bins differ. The sum
    // stays below 20000 + 600 + 10000 = 30600, so it fits in 16 bits.
    for (size_t i = 0; i < signal.size(); ++i) signal[i] = qint16(20000 * std::sin(i * 0.003) + (i % 7) * 100 + i / 4);
    const QByteArray samples = pcm16(signal);
    // Four equal bytes 0x3e form a finite float of about 0.19, so these 40,000 bytes are 10,000
    // valid frames.
    const QByteArray floats(40'000, '\x3e');
    struct Case {
        const char* why;
        QByteArray bytes;
    };
    // The 40,000 frames give 20 per bin in mono and 10 in stereo. Repeated 53 times they are
    // 2,120,000 frames, or 1060 per bin, enough for frames to be skipped. The 3000-byte cut is
    // 1500 frames, fewer than the 2000 bins. The 70,000-byte LIST chunk pushes fmt and data past
    // the first 65536 bytes, so the reader has to look further for them.
    const Case cases[] = {
        {"mono, several frames per bin", canonicalWav(samples)},
        {"stereo", canonicalWav(samples, 16000, 2)},
        {"long take, bins sampled in steps", canonicalWav(samples.repeated(53) + 'x')},
        {"fewer frames than bins", canonicalWav(samples.left(3000))},
        {"unpatched data size", canonicalWav(samples, 16000, 1, 0)},
        {"odd trailing byte", canonicalWav(samples + 'x', 16000, 1, 0)},
        {"data size beyond the file", canonicalWav(samples, 16000, 1, 0xFFFFFFFF)},
        {"header beyond the first 64 KiB",
         riff({chunk("LIST", QByteArray(70'000, 'l')), chunk("fmt ", fmtBody(1, 1, 16000, 16)),
               chunk("data", samples)})},
        {"float", riff({chunk("fmt ", fmtBody(3, 1, 16000, 32)), chunk("data", floats)})},
        {"not a WAV", "nothing here"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        writeFile(dir.filePath("take.wav"), c.bytes);
        // Compared without a tolerance: both routes must visit the same frames and do the same
        // arithmetic, down to the last bit.
        EXPECT_EQ(computeWaveformPeaks(dir.filePath("take.wav")), waveformPeaksFromBytes(c.bytes));
    }
}

TEST(WaveformPeaks, ComputedFromAFileOnAWorker)
{
    QTemporaryDir dir;
    const QByteArray bytes = canonicalWav(pcm16({1000, -2000, 4000}));
    writeFile(dir.filePath("take.wav"), bytes);
    // The loudest magnitude is 4000, so 1000 gives 0.25 and -2000 gives 0.5 with its sign dropped.
    EXPECT_EQ(await(computeWaveformPeaksInBackground(dir.filePath("take.wav"))), (QList<double>{0.25, 0.5, 1.0}));
    // A missing file gives an empty list and no exception, just like bytes that are not a WAV.
    EXPECT_TRUE(computeWaveformPeaks(dir.filePath("missing.wav")).isEmpty());
}
