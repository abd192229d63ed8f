/*
 * Builds WAV images in memory from the inside out: little-endian integers make up a format body,
 * bodies become chunks, and chunks are joined behind a RIFF header. Declared sizes can be set
 * apart from the real ones, so damaged or interrupted files are built the same way as good ones.
 * Two small file helpers move such images to and from disk.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <initializer_list>

// Small WAV byte fixtures built by hand, so each test shows exactly what is in the file.
namespace parlavox::audio::fixtures {

// Keeps the low 16 bits, so tag 0xFFFE and signed samples converted to quint16 keep their bit
// pattern.
inline QByteArray le16(quint32 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

inline QByteArray le32(quint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}

// A given size goes into the header as it is, whatever the body holds, and then no pad byte is
// added even after an odd body. Without it, an odd body gets the pad byte, which the size field
// does not count.
inline QByteArray chunk(const char* id, const QByteArray& body, std::optional<quint64> size = {})
{
    QByteArray out = QByteArray(id, 4) + le32(size.value_or(quint64(body.size()))) + body;
    if (!size && body.size() % 2) out += '\0';
    return out;
}

inline QByteArray fmtBody(int tag, int channels, quint32 rate, int bits)
{
    // Whole bytes per frame: 2 channels of 24 bits give 6, while one 4-bit channel rounds down to
    // 0.
    const int blockAlign = channels * bits / 8;
    return le16(tag) + le16(channels) + le32(rate) + le32(quint64(rate) * blockAlign) + le16(blockAlign) + le16(bits);
}

// WAVE_FORMAT_EXTENSIBLE: cbSize 22, valid bits, channel mask, sub-format GUID.
inline QByteArray extensibleFmtBody(int subFormat, int channels, quint32 rate, int bits)
{
    // The array holds zero bytes, so its length of 14 has to be passed explicitly below; a plain
    // string conversion would stop at the first one.
    static const char guidTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";
    return fmtBody(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(0) + le16(subFormat)
        + QByteArray(guidTail, 14);
}

inline QByteArray riff(std::initializer_list<QByteArray> chunks)
{
    // The RIFF size counts WAVE and the chunks but not the eight bytes before them, which is why
    // both are gathered here first.
    QByteArray body = "WAVE";
    for (const auto& c : chunks) body += c;
    return "RIFF" + le32(body.size()) + body;
}

inline QByteArray pcm16Samples(std::initializer_list<qint16> samples)
{
    QByteArray out;
    for (const qint16 s : samples) out += le16(quint16(s));
    return out;
}

// The header the recorder writes, then samples.
inline QByteArray canonicalWav(const QByteArray& samples, quint32 rate = 16000, int channels = 1,
                               std::optional<quint64> declaredDataSize = {})
{
    return riff({chunk("fmt ", fmtBody(1, channels, rate, 16)), chunk("data", samples, declaredDataSize)});
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A fixture that cannot be written ends the whole test program, so no test goes on with a
    // stale or absent file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
    file.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file look the same to the caller.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace parlavox::audio::fixtures
