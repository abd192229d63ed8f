#include "waveform_peaks.h"

#include "wav_decoder.h"
#include "wav_format.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>

namespace parlavox::audio {

namespace {

// The frames of bin j: every frame when it spans fewer than 1024, else every step-th.
// 64-bit throughout: frames * j must not wrap.
struct BinSpan {
    qint64 first, end, step;
};

BinSpan binSpan(qint64 frames, qint64 binCount, qint64 j)
{
    const qint64 first = frames * j / binCount;
    const qint64 last = frames * (j + 1) / binCount;
    const qint64 end = std::max(last, first + 1);
    return {first, end, std::max<qint64>(1, (end - first) / 512)};
}

// RMS of the visited frames below `available`; `sampleAt(i)` gives frame i's value. A
// non-finite sample (a float file can hold NaN or infinity) counts as silence.
template<typename SampleAt>
double binRms(const BinSpan& span, qint64 available, SampleAt sampleAt)
{
    double sum = 0.0;
    qint64 count = 0;
    for (qint64 i = span.first; i < span.end && i < available; i += span.step) {
        const double value = sampleAt(i);
        const double sample = std::isfinite(value) ? value : 0.0;
        sum += sample * sample;
        ++count;
    }
    return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

template<typename SampleAt>
void rmsBins(QList<double>& bins, qint64 frames, qint64 available, SampleAt sampleAt)
{
    for (qint64 j = 0; j < bins.size(); ++j) {
        bins[j] = binRms(binSpan(frames, bins.size(), j), available, sampleAt);
    }
}

double pcm16At(const uchar* p)
{
    return qFromLittleEndian<qint16>(p) / 32768.0;
}

constexpr qint64 kHeadBytes = 64 * 1024;

QList<double> normalisePeaks(QList<double> bins)
{
    double max = 0.0;
    for (const double bin : bins) max = std::max(max, bin);
    for (double& bin : bins) bin = max > 0.0 ? std::clamp(bin / max, 0.0, 1.0) : 0.0;
    return bins;
}

} // namespace

QList<double> waveformPeaksFromBytes(const QByteArray& bytes)
{
    try {
        const WavInfo info = parseWavHeader(bytes);
        const qint64 frames = info.frameCount();
        if (frames <= 0) return {};
        QList<double> bins(std::min<qint64>(frames, kMaxWaveformPeaks), 0.0);

        if (info.formatTag == kWavFormatPcm && info.bitsPerSample == 16) {
            // First channel only, read straight from the bytes.
            const qint64 frameBytes = info.bytesPerFrame();
            const qint64 available = (bytes.size() - info.dataOffset - 2) / frameBytes + 1;
            const auto* data = reinterpret_cast<const uchar*>(bytes.constData()) + info.dataOffset;
            rmsBins(bins, frames, std::min(frames, available),
                    [&](qint64 i) { return pcm16At(data + i * frameBytes); });
        } else {
            const PcmAudio pcm = decodeWavToMono(bytes);
            const qint64 count = qint64(pcm.samples.size());
            rmsBins(bins, frames, count, [&](qint64 i) { return double(pcm.samples[size_t(i)]); });
        }
        return normalisePeaks(std::move(bins));
    } catch (...) {
        return {};
    }
}

QList<double> computeWaveformPeaks(const QString& path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        const qint64 length = file.size();
        const QByteArray head = file.read(std::min(length, kHeadBytes));

        // 16-bit PCM is read bin by bin into one small buffer: a long take is never held whole
        // in memory. Anything else (or a header beyond the head) reads the whole file.
        std::optional<WavInfo> info;
        try {
            info = parseWavHeader(head, length);
        } catch (const WavFormatError&) {
        }
        if (!info || info->formatTag != kWavFormatPcm || info->bitsPerSample != 16) {
            if (!file.seek(0)) return {};
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError) return {};
            return waveformPeaksFromBytes(bytes);
        }

        const qint64 frames = info->frameCount();
        if (frames <= 0) return {};
        const qint64 frameBytes = info->bytesPerFrame();
        QList<double> bins(std::min<qint64>(frames, kMaxWaveformPeaks), 0.0);
        QByteArray buffer;
        for (qint64 j = 0; j < bins.size(); ++j) {
            const BinSpan span = binSpan(frames, bins.size(), j);
            const qint64 end = std::min(span.end, frames);
            const qint64 offset = info->dataOffset + span.first * frameBytes;
            const qint64 size = (end - 1 - span.first) * frameBytes + 2;
            if (buffer.size() < size) buffer.resize(size);
            // A file that shrank under us gives no waveform rather than a wrong one.
            if (!file.seek(offset) || file.read(buffer.data(), size) != size) return {};
            const auto* data = reinterpret_cast<const uchar*>(buffer.constData());
            bins[j] = binRms(span, end, [&](qint64 i) { return pcm16At(data + (i - span.first) * frameBytes); });
        }
        return normalisePeaks(std::move(bins));
    } catch (...) {
        return {};
    }
}

QCoro::Task<QList<double>> computeWaveformPeaksInBackground(QString path)
{
    QFuture<QList<double>> work = QtConcurrent::run(computeWaveformPeaks, path);
    co_return co_await work;
}

} // namespace parlavox::audio
