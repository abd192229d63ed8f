/*
 * Checks sample decoding at two levels: first single samples handed over as raw bytes with a
 * format tag and bit depth, then whole WAV images that pass through header parsing, decoding and
 * channel averaging. Integer samples are expected as fractions of full scale, so the lowest code
 * is -1.0 and the highest lies one step below 1.0. Input that cannot be decoded must raise
 * WavFormatError, and in the table its exact message is compared. The WAV images come from the
 * fixture builders, the single samples from literal bytes.
 */
#include "app/audio/wav_decoder.h"

#include "wav_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace parlavox::audio;
using namespace parlavox::audio::fixtures;

TEST(DecodeWavSample, DecodesEverySupportedEncoding)
{
    struct Case {
        const char* why;
        QByteArray bytes;
        int tag, bits;
        double value;
        QString error;
    };
    // The float rows take their bytes straight from these variables, so they match the
    // little-endian WAV layout on a little-endian host.
    float half = 0.5f;
    double quarter = -0.25;
    // Eight-bit PCM is unsigned with its middle at 128, so 255 gives (255 - 128) / 128 = 127/128.
    // Wider PCM is signed and little-endian: ff ff ff must be sign-extended to -1, which gives
    // -1/8388608 and not almost 1.0.
    const Case cases[] = {
        {"8-bit 0", QByteArray(1, '\x00'), 1, 8, -1.0, {}},
        {"8-bit 128", QByteArray(1, '\x80'), 1, 8, 0.0, {}},
        {"8-bit 255", QByteArray(1, '\xFF'), 1, 8, 127.0 / 128.0, {}},
        {"16-bit minimum", QByteArray::fromHex("0080"), 1, 16, -1.0, {}},
        {"16-bit maximum", QByteArray::fromHex("ff7f"), 1, 16, 32767.0 / 32768.0, {}},
        {"24-bit 00 00 80", QByteArray::fromHex("000080"), 1, 24, -1.0, {}},
        {"24-bit maximum", QByteArray::fromHex("ffff7f"), 1, 24, 8388607.0 / 8388608.0, {}},
        {"24-bit -1 step", QByteArray::fromHex("ffffff"), 1, 24, -1.0 / 8388608.0, {}},
        {"32-bit minimum", QByteArray::fromHex("00000080"), 1, 32, -1.0, {}},
        {"float 0.5", QByteArray(reinterpret_cast<const char*>(&half), 4), 3, 32, 0.5, {}},
        {"double -0.25", QByteArray(reinterpret_cast<const char*>(&quarter), 8), 3, 64, -0.25, {}},
        {"12-bit PCM", QByteArray(2, '\0'), 1, 12, 0, "Unsupported WAV: 12 bit PCM."},
        {"8-bit float", QByteArray(1, '\0'), 3, 8, 0, "Unsupported WAV: 8 bit float."},
        {"A-law", QByteArray(1, '\0'), 6, 8, 0,
         "Unsupported WAV codec 0x6. Only uncompressed PCM and IEEE float are supported."},
        {"extensible without a sub-format", QByteArray(2, '\0'), 0xFFFE, 16, 0,
         "Unsupported WAV codec 0xfffe. Only uncompressed PCM and IEEE float are supported."},
        {"read past the bytes", QByteArray(2, '\0'), 1, 24, 0, "Malformed WAV: truncated audio data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.error.isEmpty()) {
            EXPECT_DOUBLE_EQ(decodeWavSample(c.bytes, 0, c.tag, c.bits), c.value);
            continue;
        }
        // EXPECT_THROW would check the type alone; catching by hand lets the message be compared
        // too.
        try {
            decodeWavSample(c.bytes, 0, c.tag, c.bits);
            ADD_FAILURE() << "decoded";
        } catch (const WavFormatError& e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
}

TEST(DecodeWavToMono, AveragesChannelsAtTheFileRate)
{
    // 24-bit stereo: (0.5, -0.25) and (-1.0, 1.0 - 1 step).
    const QByteArray frames = QByteArray::fromHex("000040"
                                                  "0000e0"
                                                  "000080"
                                                  "ffff7f");
    // The bytes 00 00 40 are 0x400000, which is 0.5 of 0x800000, and 00 00 e0 is -0x200000, or
    // -0.25. Their mean is 0.125.
    const PcmAudio stereo = decodeWavToMono(riff({chunk("fmt ", fmtBody(1, 2, 48000, 24)), chunk("data", frames)}));
    EXPECT_EQ(stereo.sampleRate, 48000);
    ASSERT_EQ(stereo.samples.size(), 2u);
    EXPECT_FLOAT_EQ(stereo.samples[0], 0.125f);
    EXPECT_FLOAT_EQ(stereo.samples[1], float((-1.0 + 8388607.0 / 8388608.0) / 2));

    // An extensible float header decodes through its sub-format.
    const float values[] = {0.25f, -0.75f, 1.0f};
    const PcmAudio floats = decodeWavToMono(
        riff({chunk("fmt ", extensibleFmtBody(3, 1, 16000, 32)),
              chunk("data", QByteArray(reinterpret_cast<const char*>(values), sizeof values))}));
    EXPECT_EQ(floats.samples, (std::vector<float>{0.25f, -0.75f, 1.0f}));

    // A trailing partial frame is ignored; an empty data chunk gives no samples.
    EXPECT_EQ(decodeWavToMono(canonicalWav(pcm16Samples({16384}) + 'x')).samples, std::vector<float>{0.5f});
    // An empty result is accepted here without an exception: a valid header with no samples is not
    // an error.
    EXPECT_TRUE(decodeWavToMono(canonicalWav({})).isEmpty());

    // Four bytes fail as a header, while the next input has a complete header and fails on its
    // codec tag 6.
    EXPECT_THROW(decodeWavToMono("RIFF"), WavFormatError);
    EXPECT_THROW(decodeWavToMono(riff({chunk("fmt ", fmtBody(6, 1, 8000, 8)), chunk("data", "ab")})), WavFormatError);
}
