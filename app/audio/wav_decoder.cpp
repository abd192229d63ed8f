/*
 * Turns the bytes of a WAV file into floating-point samples. A format tag and bit depth select one
 * small reader function, and both the single-sample and the whole-file decoder read through it, so
 * they scale alike. The whole-file path parses the header first, checks the sample range once,
 * then averages the channels of each frame into one value. Unsupported encodings and short data
 * surface as WavFormatError.
 */
#include "wav_decoder.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

namespace parlavox::audio {

namespace {

using SampleReader = double (*)(const uchar*);

double pcm8(const uchar* p)
{
    // 8-bit samples are unsigned with silence at 128: 0 gives -1.0 and 255 gives 127/128, about
    // 0.992.
    return (int(p[0]) - 128) / 128.0;
}
double pcm16(const uchar* p)
{
    return qFromLittleEndian<qint16>(p) / 32768.0;
}
double pcm24(const uchar* p)
{
    // Just the top byte is signed, and it carries the sign of the whole value: FF FF FF is 255 +
    // 65280 - 65536 = -1.
    return (int(p[0]) + int(p[1]) * 256 + int(qint8(p[2])) * 65536) / 8388608.0;
}
double pcm32(const uchar* p)
{
    return qFromLittleEndian<qint32>(p) / 2147483648.0;
}
double float32(const uchar* p)
{
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
double float64(const uchar* p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

SampleReader readerFor(int formatTag, int bitsPerSample)
{
    if (formatTag == kWavFormatPcm) {
        switch (bitsPerSample) {
        case 8: return pcm8;
        case 16: return pcm16;
        case 24: return pcm24;
        case 32: return pcm32;
        default: throw WavFormatError(QStringLiteral("Unsupported WAV: %1 bit PCM.").arg(bitsPerSample));
        }
    }
    if (formatTag == kWavFormatFloat) {
        switch (bitsPerSample) {
        case 32: return float32;
        case 64: return float64;
        default: throw WavFormatError(QStringLiteral("Unsupported WAV: %1 bit float.").arg(bitsPerSample));
        }
    }
    throw WavFormatError(QStringLiteral("Unsupported WAV codec 0x%1. Only uncompressed PCM "
                                        "and IEEE float are supported.")
                             .arg(formatTag, 0, 16));
}

WavFormatError truncatedData()
{
    return WavFormatError(QStringLiteral("Malformed WAV: truncated audio data."));
}

} // namespace

bool canDecodeWavSamples(int formatTag, int bitsPerSample)
{
    if (formatTag == kWavFormatPcm)
        return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
    return formatTag == kWavFormatFloat && (bitsPerSample == 32 || bitsPerSample == 64);
}

double decodeWavSample(QByteArrayView view, qint64 offset, int formatTag, int bitsPerSample)
{
    const SampleReader read = readerFor(formatTag, bitsPerSample);
    // A sample may end exactly at the end of the view, but not one byte beyond it.
    if (offset < 0 || offset + bitsPerSample / 8 > view.size()) throw truncatedData();
    return read(reinterpret_cast<const uchar*>(view.data()) + offset);
}

PcmAudio decodeWavToMono(const QByteArray& bytes)
{
    const WavInfo info = parseWavHeader(bytes);
    const qint64 frames = info.frameCount();
    PcmAudio audio;
    audio.sampleRate = int(std::min<qint64>(info.sampleRate, INT_MAX));
    // This comes before the encoding is looked up, so a file without a whole frame gives empty
    // audio at its rate even when its codec is unsupported.
    if (frames <= 0) return audio;

    const SampleReader read = readerFor(info.formatTag, info.bitsPerSample);
    const qint64 sampleBytes = info.bitsPerSample / 8;
    const qint64 frameBytes = info.bytesPerFrame();
    // One check covers all reads of the loop below, which has none of its own.
    if (info.dataOffset + frames * frameBytes > bytes.size()) throw truncatedData();

    audio.samples.resize(size_t(frames));
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData()) + info.dataOffset;
    const int channels = info.channels;
    const double scale = 1.0 / channels;
    for (qint64 j = 0; j < frames; ++j) {
        const uchar* frame = data + j * frameBytes;
        double sum = 0.0;
        for (int c = 0; c < channels; ++c) sum += read(frame + c * sampleBytes);
        // The sum stays in double until here. Stereo values 0.5 and -0.25 become 0.25 * 0.5 =
        // 0.125.
        audio.samples[size_t(j)] = float(sum * scale);
    }
    return audio;
}

} // namespace parlavox::audio
