/*
 * Reads and writes WAV headers and derives durations from them. The parser walks the chunks until
 * it has the format and the position of the samples, and throws when the result would be unusable.
 * The path-based helpers read just the head of a file, hand the parser the real file length so
 * that the data size is still right, and turn failures into an empty result. The last two
 * functions hold the tolerances used to compare a header with a measured recording.
 */
#include "wav_format.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace parlavox::audio {

namespace {

// The caller must have checked that four bytes exist at the offset. The array parameter takes a
// four-character literal with its terminator, which is not compared.
bool tagAt(const QByteArray& bytes, qint64 offset, const char (&tag)[5])
{
    return std::memcmp(bytes.constData() + offset, tag, 4) == 0;
}

void putU16(QByteArray& out, int offset, quint32 value)
{
    qToLittleEndian<quint16>(quint16(value), out.data() + offset);
}

void putU32(QByteArray& out, int offset, quint64 value)
{
    // A size that does not fit is written as the largest one rather than wrapped: a reader
    // then takes what is in the file instead of trusting a small, wrong size.
    qToLittleEndian<quint32>(quint32(std::min<quint64>(value, 0xFFFFFFFFull)), out.data() + offset);
}

// A data chunk that starts beyond this many bytes is not found by the helpers that read a head,
// and they then return nothing.
constexpr qint64 kHeadBytes = 64 * 1024;

} // namespace

WavInfo parseWavHeader(const QByteArray& bytes, std::optional<qint64> declaredLength)
{
    const qint64 length = bytes.size();
    if (length < 12 || !tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE")) {
        throw WavFormatError(QStringLiteral("Not a WAV file (missing RIFF/WAVE header)."));
    }

    WavInfo info;
    bool sawFmt = false;
    bool sawData = false;
    qint64 position = 12;
    // A chunk header is 8 bytes, a tag and a size; fewer bytes left over at the end are ignored.
    while (position + 8 <= length) {
        const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + position + 4);
        const qint64 body = position + 8;
        if (tagAt(bytes, position, "fmt ")) {
            // 24 is the 8-byte chunk header plus the 16 bytes of fields read below.
            if (size < 16 || position + 24 > length) {
                throw WavFormatError(QStringLiteral("Malformed WAV: truncated fmt chunk."));
            }
            info.formatTag = qFromLittleEndian<quint16>(bytes.constData() + body);
            info.channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            info.sampleRate = qFromLittleEndian<quint32>(bytes.constData() + body + 4);
            info.bitsPerSample = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
            // An extensible header keeps its real encoding in the first two bytes of the
            // sub-format, 24 bytes into the body. If the chunk is too short for it, the extensible
            // tag stays and readerFor in the decoder rejects it.
            if (info.formatTag == kWavFormatExtensible && size >= 40 && body + 26 <= length) {
                info.formatTag = qFromLittleEndian<quint16>(bytes.constData() + body + 24);
            }
            sawFmt = true;
        } else if (tagAt(bytes, position, "data")) {
            info.dataOffset = body;
            // With only a head in memory, the whole file's length counts: a declared length of
            // 320044 and a body at 44 leave 320000 bytes, however few were read.
            const qint64 available = std::max<qint64>(0, declaredLength.value_or(length) - body);
            // A size of 0, or one larger than what is there, is taken as unfinished or cut short,
            // and the samples run to the end of the file. The raw field is kept beside it so that
            // callers can tell.
            info.dataLength = (size != 0 && size <= available) ? size : available;
            info.declaredDataLength = size;
            sawData = true;
            // The walk ends at the first data chunk, so a fmt chunk has to come before it.
            break;
        }
        // Chunks are padded to an even length that the size leaves out: a size of 5 advances by 8
        // + 5 + 1 = 14. The 64-bit position cannot wrap on a huge size.
        position = body + size + (size & 1);
    }

    if (!sawFmt) throw WavFormatError(QStringLiteral("Malformed WAV: no fmt chunk."));
    if (!sawData) throw WavFormatError(QStringLiteral("Malformed WAV: no audio data."));
    if (info.channels <= 0 || info.sampleRate <= 0) {
        throw WavFormatError(
            QStringLiteral("Malformed WAV: %1 channels at %2 Hz.").arg(info.channels).arg(info.sampleRate));
    }
    // Below 8 bits the bytes per frame would be 0, and frameCount() would report no frames.
    if (info.bitsPerSample / 8 == 0) {
        throw WavFormatError(QStringLiteral("Unsupported WAV: %1 bits per sample.").arg(info.bitsPerSample));
    }
    return info;
}

Microseconds wavDuration(const WavInfo& info)
{
    const qint64 frames = info.frameCount();
    if (info.sampleRate <= 0 || frames <= 0) return Microseconds{0};
    // Exact rounding, halves up (all values are positive), without overflow for any length.
    const __int128 scaled = __int128(frames) * 2'000'000 + info.sampleRate;
    // One frame at 48000 Hz lasts 20.83 µs: (2000000 + 48000) / 96000 truncates to 21.
    return Microseconds{qint64(scaled / (__int128(info.sampleRate) * 2))};
}

QByteArray buildWavHeader(int channels, qint64 dataLength, qint64 sampleRate)
{
    QByteArray header(kCanonicalWavHeaderSize, '\0');
    const quint64 length = quint64(std::max<qint64>(0, dataLength));
    const quint32 blockAlign = quint32(channels) * 16 / 8;
    std::memcpy(header.data(), "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 bytes of header plus the
    // samples, so 1000 bytes of data give 1036.
    putU32(header, 4, length + 36);
    std::memcpy(header.data() + 8, "WAVE", 4);
    std::memcpy(header.data() + 12, "fmt ", 4);
    putU32(header, 16, 16);
    putU16(header, 20, kWavFormatPcm);
    putU16(header, 22, quint32(channels));
    putU32(header, 24, quint32(sampleRate));
    // Bytes per second, for example 16000 * 2 = 32000 for mono at 16 kHz.
    putU32(header, 28, quint32(quint64(quint32(sampleRate)) * blockAlign));
    putU16(header, 32, blockAlign);
    putU16(header, 34, 16);
    std::memcpy(header.data() + 36, "data", 4);
    putU32(header, 40, length);
    return header;
}

std::optional<Microseconds> wavDurationOfHead(const QByteArray& head, qint64 fileLength)
{
    try {
        const Microseconds duration = wavDuration(parseWavHeader(head, fileLength));
        // A zero duration is reported as nothing, so callers need not tell an empty file from an
        // unreadable one.
        if (duration.count() == 0) return std::nullopt;
        return duration;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Microseconds> readWavDuration(const QString& path)
{
    try {
        const QFileInfo fileInfo(path);
        if (!fileInfo.exists() || fileInfo.size() == 0) return std::nullopt;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const qint64 length = file.size();
        const QByteArray head = file.read(std::min(length, kHeadBytes));
        file.close();
        return wavDurationOfHead(head, length);
    } catch (...) {
        return std::nullopt;
    }
}

bool holdsAudio(const QString& path)
{
    const std::optional<Microseconds> duration = readWavDuration(path);
    return duration && duration->count() > 0;
}

std::optional<WavInfo> readWavInfo(const QString& path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const qint64 length = file.size();
        return parseWavHeader(file.read(std::min(length, kHeadBytes)), length);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<int> nearestStandardRate(double measuredRate)
{
    static constexpr int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
    for (const int rate : kRates) {
        // The ranges leave gaps: 15000 is within 2400 of 16000 and matches, while 13000 is too far
        // from both 11025 and 16000 and gives nothing.
        if (std::abs(measuredRate - rate) <= 0.15 * rate) return rate;
    }
    return std::nullopt;
}

bool isHeaderDurationPlausible(Microseconds declared, Microseconds measured)
{
    qint64 tolerance = std::llround(double(measured.count()) * 0.15);
    // The floor applies to measurements up to about 1.67 s. A 1 s take may be off by 250 ms, a 10
    // s take by 1.5 s.
    if (tolerance <= 250'000) tolerance = 250'000;
    return std::abs(declared.count() - measured.count()) <= tolerance;
}

} // namespace parlavox::audio
