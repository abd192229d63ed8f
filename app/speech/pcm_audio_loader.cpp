/*
 * Brings a WAV file or samples already in memory to 16 kHz. loadPcmAudio picks the source, has its
 * rate checked and returns early when the rate already fits; other audio goes through
 * resampleTo16k. That function weights the input samples around each output position and divides
 * by the sum of the weights used. tableShape chooses between a precomputed table of weights and
 * computing them in place, and both ways take their weights from blackmanSincWeight.
 * resamplerTableWeights asks the same tableShape, so its answer follows the resampler's choice.
 */
#include "app/speech/pcm_audio_loader.h"

#include "app/audio/wav_decoder.h"
#include "app/audio/wav_format.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>
#include <utility>

namespace parlavox::speech {

namespace {

PcmAudio readWavFile(const QString& path)
{
    QFile file(path);
    // Tested before opening so that a missing file and an unreadable one give different messages.
    if (!QFileInfo::exists(path)) {
        throw audio::WavFormatError(QStringLiteral("Audio file not found: ") + path);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw audio::WavFormatError(QStringLiteral("Audio file not readable: ") + path);
    }
    const QByteArray bytes = file.readAll();
    // Refused from its header, before a single sample is decoded.
    requireUsableRate(audio::parseWavHeader(bytes).sampleRate);
    return audio::decodeWavToMono(bytes);
}

} // namespace

void requireUsableRate(qint64 sampleRate)
{
    if (audio::isUsableSampleRate(sampleRate)) return;
    throw audio::WavFormatError(QStringLiteral("Unsupported audio: %1 Hz is outside %2 to %3 Hz.")
                                    .arg(sampleRate)
                                    .arg(audio::kMinUsableSampleRate)
                                    .arg(audio::kMaxUsableSampleRate));
}

PcmAudio loadPcmAudio(const AudioSource& source)
{
    PcmAudio audio;
    if (std::holds_alternative<WavFileAudioSource>(source)) {
        audio = readWavFile(std::get<WavFileAudioSource>(source).path);
    } else {
        audio = std::get<PcmAudioSource>(source).audio;
        // Empty audio skips the check, so its rate may be anything without causing an exception.
        if (!audio.isEmpty()) requireUsableRate(audio.sampleRate);
    }
    // Audio already at the target rate keeps its samples exactly, with no filtering or clamping.
    if (audio.sampleRate == kDecoderSampleRate) return audio;
    audio.samples = resampleTo16k(audio.samples, audio.sampleRate);
    // Set last, because the resampling above still needs the old rate.
    audio.sampleRate = kDecoderSampleRate;
    return audio;
}

// Multiplies a sinc by a Blackman window that falls to zero at halfWidth, which must be positive
// because it divides. Distances are in input samples. At distance 0 the sinc is 1, p is 0.5 and
// the window is 0.42 + 0.5 + 0.08 = 1.
double blackmanSincWeight(int halfWidth, double distance, double cutoff)
{
    if (std::abs(distance) > halfWidth) return 0.0;
    const double a = cutoff * std::numbers::pi * distance;
    // At the centre sin(a) / a would be 0 / 0, so a tiny angle takes the limit, 1.
    const double sinc = std::abs(a) >= 1e-9 ? std::sin(a) / a : 1.0;
    const double p = (distance + halfWidth) / (2.0 * halfWidth);
    const double window = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * p)
        + 0.08 * std::cos(4.0 * std::numbers::pi * p);
    return sinc * window;
}

namespace {

// The output positions j / r repeat their fractional part every `period` outputs when the
// ratio r is period / step in lowest terms, so the weights of one period serve them all.
struct PhaseTable {
    std::int64_t period = 0; // outputs per cycle (p)
    std::int64_t step = 0;   // inputs per cycle (q)
    // The weights for one position within the cycle. firstOffset may be negative; the resampler
    // clips such taps at the start of the input.
    struct Phase {
        std::int64_t firstOffset = 0; // first tap relative to k * step
        std::vector<double> weights;
        double weightSum = 0.0; // of all taps (positions away from the edges)
    };
    std::vector<Phase> phases;
};

constexpr std::int64_t kMaxTablePeriod = 8192;
// 8 MiB of weights at most, whatever the rate and the length.
constexpr std::int64_t kMaxTableWeights = std::int64_t(1) << 20;

int halfWidthFor(double cutoff)
{
    // A lower cutoff stretches the sinc, so the filter widens to keep 16 zero crossings on each
    // side. At 44100 Hz, 16 / 0.3628 is 44.1, hence 45; at 16 kHz or below it is 16.
    return static_cast<int>(std::ceil(16.0 / cutoff));
}

// The table's period and step when it pays: its period is short, it holds no more weights than
// computing each output's weights in place would (a period no longer than the output) and it
// stays under kMaxTableWeights. Else none: the weights are computed in place.
std::optional<std::pair<std::int64_t, std::int64_t>> tableShape(int sampleRate, std::int64_t outputLength,
                                                                int halfWidth)
{
    // At 44100 Hz the divisor is 100, so 160 outputs span 441 inputs. 44101 Hz shares no factor
    // with 16000; its period of 16000 exceeds kMaxTablePeriod and no table is built.
    const std::int64_t divisor = std::gcd<std::int64_t>(kDecoderSampleRate, sampleRate);
    const std::int64_t period = kDecoderSampleRate / divisor;
    if (period > kMaxTablePeriod || period > outputLength) return std::nullopt;
    // A phase has at most 2 * halfWidth + 2 taps, the case of a position between two inputs; one
    // that falls on an input has one fewer.
    if (period * (2 * std::int64_t(halfWidth) + 2) > kMaxTableWeights) return std::nullopt;
    return std::pair{period, sampleRate / divisor};
}

PhaseTable buildPhaseTable(std::int64_t period, std::int64_t step, int halfWidth, double cutoff)
{
    PhaseTable table;
    table.period = period;
    table.step = step;
    table.phases.resize(static_cast<std::size_t>(table.period));
    for (std::int64_t m = 0; m < table.period; ++m) {
        // Holds the whole position within the cycle, not just its fractional part. With 160 and
        // 441, m = 1 lies at 2.756, so the taps run from 2 - 45 = -43 to 3 + 45 = 48.
        const double fraction = double(m * table.step) / double(table.period);
        const std::int64_t floorPart = (m * table.step) / table.period;
        const std::int64_t ceilPart = floorPart + ((m * table.step) % table.period != 0 ? 1 : 0);
        auto& phase = table.phases[static_cast<std::size_t>(m)];
        phase.firstOffset = floorPart - halfWidth;
        for (std::int64_t i = floorPart - halfWidth; i <= ceilPart + halfWidth; ++i) {
            phase.weights.push_back(blackmanSincWeight(halfWidth, fraction - double(i), cutoff));
        }
        phase.weightSum = std::accumulate(phase.weights.begin(), phase.weights.end(), 0.0);
    }
    return table;
}

float normalised(double accumulator, double weightSum)
{
    // Dividing by the sum keeps a constant signal at its level, also where taps are cut off at an
    // edge. The clamp removes filter overshoot, and a zero sum gives silence.
    return weightSum == 0.0 ? 0.0f : static_cast<float>(std::clamp(accumulator / weightSum, -1.0, 1.0));
}

} // namespace

std::vector<float> resampleTo16k(std::span<const float> samples, int sampleRate)
{
    // Input that cannot produce a sample gives an empty result, and the rate is known to be
    // positive before it divides. The length is rounded down: 100 samples at 44100 Hz make 36.
    if (samples.empty()) return {};
    if (sampleRate <= 0) return {};
    const double ratio = double(kDecoderSampleRate) / sampleRate;
    const auto outputLength = static_cast<std::int64_t>(std::floor(double(samples.size()) * ratio));
    if (outputLength < 1) return {};
    // When the rate goes down, the cutoff drops with it, so that frequencies the output cannot
    // hold do not alias.
    const double cutoff = ratio < 1.0 ? ratio : 1.0;
    const int halfWidth = halfWidthFor(cutoff);
    const auto inputLength = static_cast<std::int64_t>(samples.size());
    std::vector<float> output(static_cast<std::size_t>(outputLength));

    if (const auto shape = tableShape(sampleRate, outputLength, halfWidth)) {
        const PhaseTable table = buildPhaseTable(shape->first, shape->second, halfWidth, cutoff);
        for (std::int64_t j = 0; j < outputLength; ++j) {
            const auto& phase = table.phases[static_cast<std::size_t>(j % table.period)];
            // The input index of the first tap. At 44100 Hz, j = 161 is phase 1 of the second
            // cycle: 441 - 43 = 398.
            const std::int64_t base = (j / table.period) * table.step + phase.firstOffset;
            const auto count = static_cast<std::int64_t>(phase.weights.size());
            // These two limits keep the taps inside the input. For j = 0 with a half width of 45,
            // base is -45 and the first weight used is number 45, the centre.
            const std::int64_t from = std::max<std::int64_t>(0, -base);
            const std::int64_t to = std::min<std::int64_t>(count, inputLength - base);
            double weightSum = 0.0;
            double accumulator = 0.0;
            if (from < to) {
                const float* input = samples.data() + (base + from);
                const double* weights = phase.weights.data() + from;
                const std::int64_t taps = to - from;
                // Four partial sums: independent chains the processor can overlap.
                double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
                std::int64_t t = 0;
                for (; t + 4 <= taps; t += 4) {
                    a0 += double(input[t]) * weights[t];
                    a1 += double(input[t + 1]) * weights[t + 1];
                    a2 += double(input[t + 2]) * weights[t + 2];
                    a3 += double(input[t + 3]) * weights[t + 3];
                }
                // The last one to three taps, when the count is no multiple of four.
                for (; t < taps; ++t) a0 += double(input[t]) * weights[t];
                accumulator = (a0 + a1) + (a2 + a3);
                // The stored sum is right only for a full set of taps; a clipped set is summed
                // over the taps it used.
                weightSum = taps == count ? phase.weightSum : std::accumulate(weights, weights + taps, 0.0);
            }
            output[static_cast<std::size_t>(j)] = normalised(accumulator, weightSum);
        }
        return output;
    }

    // Rates without a short period, and outputs shorter than one: every weight computed in place.
    for (std::int64_t j = 0; j < outputLength; ++j) {
        const double centre = double(j) / ratio;
        // Clipped to the input at both ends, as in the table path.
        const auto first = std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(centre)) - halfWidth, 0);
        const auto last = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(centre)) + halfWidth,
                                                 inputLength - 1);
        double weightSum = 0.0;
        double accumulator = 0.0;
        for (auto i = first; i <= last; ++i) {
            const double w = blackmanSincWeight(halfWidth, centre - double(i), cutoff);
            if (w == 0.0) continue;
            weightSum += w;
            accumulator += double(samples[static_cast<std::size_t>(i)]) * w;
        }
        output[static_cast<std::size_t>(j)] = normalised(accumulator, weightSum);
    }
    return output;
}

// Ratio, output length and half width must be derived as in resampleTo16k, or the two would
// disagree about the table. Long audio at 44100 Hz gives 160 * 92 = 14720. This is an upper bound,
// since some phases hold one weight fewer.
std::size_t resamplerTableWeights(int sampleRate, std::size_t inputLength)
{
    if (sampleRate <= 0 || inputLength == 0) return 0;
    const double ratio = double(kDecoderSampleRate) / sampleRate;
    const auto outputLength = static_cast<std::int64_t>(std::floor(double(inputLength) * ratio));
    const int halfWidth = halfWidthFor(ratio < 1.0 ? ratio : 1.0);
    const auto shape = tableShape(sampleRate, outputLength, halfWidth);
    return shape ? static_cast<std::size_t>(shape->first * (2 * std::int64_t(halfWidth) + 2)) : 0;
}

} // namespace parlavox::speech
