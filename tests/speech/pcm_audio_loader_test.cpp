/*
 * Checks the path from an audio source to 16 kHz mono samples, and the requests that carry such a
 * source. The resampler is compared with a slow direct formula, then probed for length, range,
 * tone level and memory use. The loader is fed in-memory audio and WAV files written to a
 * temporary folder. Those files start from a built header, whose fields are overwritten in place
 * where a case needs an unusual format, and are closed before the loader reads them.
 */
#include "app/audio/wav_format.h"
#include "app/speech/pcm_audio_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <random>

using namespace parlavox::speech;

namespace {

// The resampler exactly as described: every weight computed in place.
std::vector<float> referenceResample(const std::vector<float>& input, int rate)
{
    if (input.empty()) return {};
    // Output j sits at input position x = j / r and is the weighted mean of the inputs around it.
    // From 48 kHz, r is 1/3, so output 1 is centred on input 3.
    const double r = 16000.0 / rate;
    const auto length = static_cast<std::int64_t>(std::floor(double(input.size()) * r));
    if (length < 1) return {};
    // Going down in rate, the cutoff shrinks with r and the window widens to match: 48 kHz gives h
    // = 48. Going up, c stays 1 and h is 16.
    const double c = r < 1 ? r : 1.0;
    const int h = int(std::ceil(16.0 / c));
    std::vector<float> out(static_cast<size_t>(length));
    for (std::int64_t j = 0; j < length; ++j) {
        const double x = double(j) / r;
        // Signed arithmetic is needed because floor(x) - h is negative near the start, before it
        // is limited to 0.
        const auto first = std::max<std::int64_t>(std::int64_t(std::floor(x)) - h, 0);
        const auto last = std::min<std::int64_t>(std::int64_t(std::ceil(x)) + h, std::int64_t(input.size()) - 1);
        double sum = 0, acc = 0;
        for (auto i = first; i <= last; ++i) {
            const double w = blackmanSincWeight(h, x - double(i), c);
            if (w == 0) continue;
            sum += w;
            acc += input[size_t(i)] * w;
        }
        // Dividing by the weights really used keeps the level where the window is cut at an edge.
        // A zero sum gives silence instead of a division by zero.
        out[size_t(j)] = sum == 0 ? 0.0f : float(std::clamp(acc / sum, -1.0, 1.0));
    }
    return out;
}

std::vector<float> noise(size_t count, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> out(count);
    for (auto& v : out) v = dist(rng);
    return out;
}

QByteArray wavBytes(const std::vector<qint16>& interleaved, int rate, int channels)
{
    // The vector counts the samples of all channels together, so two bytes times its size is the
    // data length whatever the channel count.
    QByteArray bytes = parlavox::audio::buildWavHeader(channels, qint64(interleaved.size()) * 2, rate);
    bytes.append(reinterpret_cast<const char*>(interleaved.data()), qsizetype(interleaved.size() * 2));
    return bytes;
}

} // namespace

TEST(Resampler, MatchesTheDirectFormulaAtCommonAndOddRates)
{
    // 44.1/22.05/48/8 kHz use the per-phase weight table; 44,057 Hz has no short period.
    for (const int rate : {44100, 22050, 48000, 8000, 11025, 44057}) {
        SCOPED_TRACE(rate);
        // Filter positions repeat after 160 outputs at 44,100 Hz, but only after 16,000 at 44,057
        // Hz, which shares no factor with 16,000. The 7 extra samples make the input end off a
        // round fifth of a second.
        const auto input = noise(size_t(rate) / 5 + 7, unsigned(rate), 0.9f);
        const auto fast = resampleTo16k(input, rate);
        const auto reference = referenceResample(input, rate);
        ASSERT_EQ(fast.size(), reference.size());
        for (size_t i = 0; i < fast.size(); ++i) ASSERT_NEAR(fast[i], reference[i], 1e-6f) << "at " << i;
    }
}

TEST(Resampler, LengthsAndEdges)
{
    struct Case {
        const char* why;
        size_t inputLength;
        int rate;
        size_t outputLength;
    };
    // The length is floor(input * 16000 / rate). Two samples at 48 kHz give floor(0.67) = 0, so an
    // empty result is a normal answer and not an error.
    const Case cases[] = {
        {"48 kHz, one second", 48000, 48000, 16000},
        {"one sample at 8 kHz doubles", 1, 8000, 2},
        {"too short to give one output sample", 2, 48000, 0},
        {"empty input", 0, 44100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(resampleTo16k(std::vector<float>(c.inputLength, 0.25f), c.rate).size(), c.outputLength);
    }
}

TEST(Resampler, NeverLeavesTheUnitRange)
{
    // Full-scale square waves overshoot in a sinc filter; the output is clamped.
    std::vector<float> square(48000);
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 7) % 2 ? 1.0f : -1.0f;
    for (const int rate : {48000, 8000, 44057}) {
        for (const float v : resampleTo16k(square, rate)) {
            ASSERT_LE(v, 1.0f);
            ASSERT_GE(v, -1.0f);
        }
    }
}

TEST(Resampler, KeepsALowToneAndItsLevel)
{
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / 44100));
    const auto out = resampleTo16k(tone, 44100);
    ASSERT_EQ(out.size(), 16000u);
    // The first and last 100 outputs are left out because the window is cut near the ends of the
    // input. Comparing at time j / 16000 also catches a delay, which a level check alone would
    // miss.
    for (size_t j = 100; j < out.size() - 100; j += 97) {
        EXPECT_NEAR(out[j], 0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(j) / 16000), 0.01) << j;
    }
}

TEST(Resampler, AOneKilohertzToneStaysOneAtTheSameLevelFromTheCommonRates)
{
    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        std::vector<float> tone(static_cast<size_t>(rate));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 1000.0 * double(i) / rate));
        const auto out = resampleTo16k(tone, rate);
        ASSERT_EQ(out.size(), 16000u);
        double power = 0.0;
        for (size_t j = 100; j < out.size() - 100; ++j) {
            ASSERT_NEAR(out[j], 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(j) / 16000), 0.005) << j;
            power += double(out[j]) * out[j];
        }
        // A sine of amplitude 0.5 has an RMS of about 0.354. The 15,800 outputs summed are a whole
        // number of half periods, 8 outputs each, so no partial one skews the mean.
        EXPECT_NEAR(std::sqrt(power / double(out.size() - 200)), 0.5 / std::numbers::sqrt2, 0.002) << "its level";
    }
}

// The filter's weights kept in memory stay within 8 MiB whatever the rate, and a short file
// at an odd rate keeps none: its few outputs cost less than a table would.
TEST(Resampler, ItsWeightTableIsBoundedAndNoLargerThanTheAudioNeeds)
{
    // The bound is 1,048,576 weights. At 383,998 Hz a full table would take 8,000 phases of about
    // 770 weights, some six million, so this rate really puts the limit to the test.
    constexpr std::size_t kBound = 8u * 1024 * 1024 / sizeof(double);
    for (const int rate : {383998, 255998, 127998, 63998, 44057, 88200, 44100, 48000, 22050, 11025, 8000, 4001}) {
        for (const std::size_t seconds : {1u, 3600u}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(seconds) + " s");
            EXPECT_LE(resamplerTableWeights(rate, std::size_t(rate) * seconds), kBound);
        }
    }

    // 24 bytes of 8-bit samples at 383,998 Hz, 68 bytes in all: one output sample.
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The three fields below change together to turn a 16-bit header into an 8-bit one: one byte
    // per frame, so as many bytes per second as samples. With 24 samples, floor(24 * 16000 /
    // 383998) is 1.
    QByteArray bytes = parlavox::audio::buildWavHeader(1, 24, 383998);
    qToLittleEndian<quint16>(8, bytes.data() + 34);      // bits per sample
    qToLittleEndian<quint16>(1, bytes.data() + 32);      // block align
    qToLittleEndian<quint32>(383998, bytes.data() + 28); // bytes per second
    file.write(bytes + QByteArray(24, '\x90'));
    file.close();
    ASSERT_EQ(QFileInfo(path).size(), 68);
    EXPECT_EQ(loadPcmAudio(WavFileAudioSource{path}).samples.size(), 1u);
    EXPECT_EQ(resamplerTableWeights(383998, 24), 0u);
}

TEST(LoadPcmAudio, PassesSixteenKilohertzThroughAndResamplesTheRest)
{
    const auto samples = noise(1000, 3, 0.5f);
    const PcmAudio at16k = loadPcmAudio(PcmAudioSource{PcmAudio{samples, 16000}});
    // Exact equality of floats shows that audio already at 16 kHz is not filtered; even a neutral
    // resampling could change the last bits.
    EXPECT_EQ(at16k.samples, samples);
    EXPECT_EQ(at16k.sampleRate, 16000);

    const PcmAudio at48k = loadPcmAudio(PcmAudioSource{PcmAudio{std::vector<float>(48000, 0.1f), 48000}});
    EXPECT_EQ(at48k.samples.size(), 16000u);
    EXPECT_EQ(at48k.sampleRate, 16000);
}

TEST(LoadPcmAudio, ReadsAStereoWavFileAsMonoAt16k)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stereo.wav");
    std::vector<qint16> frames;
    for (int i = 0; i < 44100; ++i) {
        frames.push_back(8000);  // left
        frames.push_back(-4000); // right
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wavBytes(frames, 44100, 2));
    file.close();

    const PcmAudio audio = loadPcmAudio(WavFileAudioSource{path});
    EXPECT_EQ(audio.sampleRate, 16000);
    ASSERT_EQ(audio.samples.size(), 16000u);
    // The channels are averaged to 2000 / 32768, about 0.061; the left one alone would give 0.244.
    // Output 8000 lies mid-file, away from edge effects.
    EXPECT_NEAR(audio.samples[8000], (8000.0 - 4000.0) / 2 / 32768.0, 1e-4);
}

TEST(LoadPcmAudio, AMissingFileNamesItsPath)
{
    const QString path = QStringLiteral("/nonexistent/take.wav");
    try {
        loadPcmAudio(WavFileAudioSource{path});
        FAIL() << "no exception";
    } catch (const parlavox::audio::WavFormatError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Audio file not found: ") + path);
    }
}

TEST(LoadPcmAudio, RefusesRatesNoEngineCanUseBeforeDecoding)
{
    // The fuzzing finding: 4 KB of valid WAV at 1 Hz resampled into 32 M samples.
    QTemporaryDir dir;
    struct Case {
        const char* why;
        qint64 rate;
        bool usable;
    };
    const Case cases[] = {
        {"1 Hz", 1, false},
        {"just below the lowest", 3999, false},
        {"the lowest", 4000, true},
        {"the highest", 384000, true},
        {"just above the highest", 384001, false},
        {"the largest rate a header can hold", 0xFFFFFFFFll, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = dir.filePath(QStringLiteral("rate_%1.wav").arg(c.rate));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes = parlavox::audio::buildWavHeader(1, 4096, 16000);
        qToLittleEndian<quint32>(quint32(c.rate), bytes.data() + 24);
        file.write(bytes + QByteArray(4096, '\x10'));
        file.close();
        // The 4096 data bytes in the file are also 2048 samples, so both kinds of source meet the
        // rate limits with the same length.
        const std::vector<float> samples(2048, 0.1f);
        if (c.usable) {
            EXPECT_NO_THROW(loadPcmAudio(WavFileAudioSource{path}));
            EXPECT_NO_THROW(loadPcmAudio(PcmAudioSource{PcmAudio{samples, int(c.rate)}}));
            continue;
        }
        const QString message = QStringLiteral("Unsupported audio: %1 Hz is outside 4000 to 384000 Hz.").arg(c.rate);
        try {
            loadPcmAudio(WavFileAudioSource{path});
            ADD_FAILURE() << "a WAV file at " << c.rate << " Hz was read";
        } catch (const parlavox::audio::WavFormatError& e) {
            EXPECT_EQ(e.message(), message);
        }
        // 0xFFFFFFFF does not fit in an int, so that rate is tried through a file header alone.
        if (c.rate <= INT_MAX) {
            EXPECT_THROW(loadPcmAudio(PcmAudioSource{PcmAudio{samples, int(c.rate)}}), parlavox::audio::WavFormatError);
        }
    }
}

TEST(TranscriptionRequests, JobAndLiveValues)
{
    const auto job = buildTranscriptionRequest(QStringLiteral("/a/take.wav"), QStringLiteral("fr"));
    // std::get throws if the request holds the other kind of source, so this also checks that a
    // job carries a path and, below, that a live request carries samples.
    EXPECT_EQ(std::get<WavFileAudioSource>(job.audio).path, QStringLiteral("/a/take.wav"));
    EXPECT_EQ(job.language, QStringLiteral("fr"));
    EXPECT_DOUBLE_EQ(job.entropyThreshold, 2.6);
    EXPECT_EQ(job.beamSize, 5);

    const auto live = buildLiveTranscriptionRequest(PcmAudio{{0.1f}, 16000}, QStringLiteral("auto"));
    EXPECT_EQ(std::get<PcmAudioSource>(live.audio).audio.samples.size(), 1u);
    EXPECT_DOUBLE_EQ(live.entropyThreshold, 2.8);
    EXPECT_EQ(live.beamSize, 1);
}
