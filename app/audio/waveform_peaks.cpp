#include "waveform_peaks.h"

#include "wav_decoder.h"
#include "wav_format.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace parlavox::audio {

namespace {

// Fills each bin with the RMS of its frames; a long bin samples every step-th frame.
// `sampleAt(i)` gives frame i's value. 64-bit throughout: frames * j must not wrap.
template<typename SampleAt>
void rmsBins(QList<double>& bins, qint64 frames, qint64 available, SampleAt sampleAt)
{
    const qint64 binCount = bins.size();
    for (qint64 j = 0; j < binCount; ++j) {
        const qint64 first = frames * j / binCount;
        const qint64 last = frames * (j + 1) / binCount;
        const qint64 end = std::max(last, first + 1);
        const qint64 step = std::max<qint64>(1, (end - first) / 512);
        double sum = 0.0;
        qint64 count = 0;
        for (qint64 i = first; i < end && i < available; i += step) {
            const double sample = sampleAt(i);
            sum += sample * sample;
            ++count;
        }
        bins[j] = count > 0 ? std::sqrt(sum / double(count)) : 0.0;
    }
}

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
            rmsBins(bins, frames, std::min(frames, available), [&](qint64 i) {
                return qFromLittleEndian<qint16>(data + i * frameBytes) / 32768.0;
            });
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {};
    return waveformPeaksFromBytes(bytes);
}

QCoro::Task<QList<double>> computeWaveformPeaksInBackground(QString path)
{
    QFuture<QList<double>> work = QtConcurrent::run(computeWaveformPeaks, path);
    co_return co_await work;
}

} // namespace parlavox::audio
