/*
 * Covers the header side of WAV handling: parsing bytes into a WavInfo, deriving frames and
 * duration from it, building a header, and judging measured rates and durations. Most tests are
 * tables whose rows sit on the edge of a rule, so a changed comparison or rounding shows up as a
 * single failing row. Parser and builder are also run against each other. The last test goes
 * through real files, where failures must become an empty optional instead of an exception.
 */
#include "app/audio/wav_format.h"

#include "wav_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace parlavox::audio;
using namespace parlavox::audio::fixtures;

namespace {

// One row of the parser table. A non-empty error makes it a failure row, and then info is ignored.
struct ParseCase {
    const char* why;
    QByteArray bytes;
    // Length of the whole file when bytes holds just its head; empty when bytes is the complete
    // file.
    std::optional<qint64> declaredLength;
    // Expected result: the fields, or the failure message.
    WavInfo info;
    QString error;
};

WavInfo wavInfo(int tag, int channels, qint64 rate, int bits, qint64 offset, qint64 length)
{
    return WavInfo{tag, channels, rate, bits, offset, length};
}

} // namespace

TEST(ParseWavHeader, ReadsHeadersAndRejectsBrokenOnes)
{
    const QByteArray samples(1000, '\x11');
    // The size includes the 44-byte header, so the whole image is exactly 10,000,000 bytes and its
    // data chunk 9,999,956.
    const QByteArray tenMegabytes = canonicalWav(QByteArray(10'000'000 - 44, '\0'));
    // Data offsets add up as 12 for RIFF/WAVE, 8 plus the body for fmt, and 8 for the data chunk
    // header. A 16-byte fmt body gives 44, the 40-byte extensible one 68, and its 18-byte cut 46.
    // The LIST chunk in front adds 8 + 3 + 1 pad byte, which moves 44 to 56. Declared data sizes
    // of 0 or past the end resolve to the 1000 bytes present, except where a declared file length
    // allows more than the head contains.
    const ParseCase cases[] = {
        {"canonical 16 kHz mono", canonicalWav(samples), {}, wavInfo(1, 1, 16000, 16, 44, 1000), {}},
        {"IEEE float stereo",
         riff({chunk("fmt ", fmtBody(3, 2, 48000, 32)), chunk("data", samples)}),
         {},
         wavInfo(3, 2, 48000, 32, 44, 1000),
         {}},
        {"extensible with a float sub-format reports the sub-format",
         riff({chunk("fmt ", extensibleFmtBody(3, 1, 44100, 32)), chunk("data", samples)}),
         {},
         wavInfo(3, 1, 44100, 32, 68, 1000),
         {}},
        {"extensible cut to 18 bytes keeps its own tag",
         riff({chunk("fmt ", extensibleFmtBody(3, 1, 44100, 32).left(18)), chunk("data", samples)}),
         {},
         wavInfo(0xFFFE, 1, 44100, 32, 46, 1000),
         {}},
        {"odd chunk before fmt is skipped with its pad byte",
         riff({chunk("LIST", "abc"), chunk("fmt ", fmtBody(1, 1, 16000, 16)), chunk("data", samples)}),
         {},
         wavInfo(1, 1, 16000, 16, 56, 1000),
         {}},
        {"data size 0 from an unpatched header means the rest of the file",
         canonicalWav(samples, 16000, 1, 0),
         {},
         wavInfo(1, 1, 16000, 16, 44, 1000),
         {}},
        {"data size beyond the file gives what is there",
         canonicalWav(samples, 16000, 1, 5000),
         {},
         wavInfo(1, 1, 16000, 16, 44, 1000),
         {}},
        {"data size with all bits set gives what is there",
         canonicalWav(samples, 16000, 1, 0xFFFFFFFF),
         {},
         wavInfo(1, 1, 16000, 16, 44, 1000),
         {}},
        {"head of a long file bounded by its declared length",
         tenMegabytes.left(65536),
         10'000'000,
         wavInfo(1, 1, 16000, 16, 44, 10'000'000 - 44),
         {}},
        {"24-bit stereo",
         riff({chunk("fmt ", fmtBody(1, 2, 48000, 24)), chunk("data", samples)}),
         {},
         wavInfo(1, 2, 48000, 24, 44, 1000),
         {}},
        {"sample rate is unsigned",
         riff({chunk("fmt ", fmtBody(1, 1, 0xFFFFFFFF, 16)), chunk("data", samples)}),
         {},
         wavInfo(1, 1, 0xFFFFFFFFll, 16, 44, 1000),
         {}},
        {"chunks after data are never read",
         riff({chunk("fmt ", fmtBody(1, 1, 16000, 16)), chunk("data", samples), chunk("fmt ", fmtBody(1, 2, 8000, 8))}),
         {},
         wavInfo(1, 1, 16000, 16, 44, 1000),
         {}},

        {"11 bytes", QByteArray("RIFF\0\0\0\0WAV", 11), {}, {}, "Not a WAV file (missing RIFF/WAVE header)."},
        {"wrong marks", "RIFX" + canonicalWav(samples).mid(4), {}, {}, "Not a WAV file (missing RIFF/WAVE header)."},
        {"only the marks", QByteArray("RIFF\x04\0\0\0WAVE", 12), {}, {}, "Malformed WAV: no fmt chunk."},
        {"fmt chunk of 14 bytes",
         riff({chunk("fmt ", fmtBody(1, 1, 16000, 16).left(14)), chunk("data", samples)}),
         {},
         {},
         "Malformed WAV: truncated fmt chunk."},
        {"fmt chunk cut off by the end of the file",
         canonicalWav({}).left(12 + 8 + 10),
         {},
         {},
         "Malformed WAV: truncated fmt chunk."},
        {"data before fmt",
         riff({chunk("data", samples), chunk("fmt ", fmtBody(1, 1, 16000, 16))}),
         {},
         {},
         "Malformed WAV: no fmt chunk."},
        {"no data chunk", riff({chunk("fmt ", fmtBody(1, 1, 16000, 16))}), {}, {}, "Malformed WAV: no audio data."},
        {"huge chunk size before fmt ends the walk without wrapping",
         riff({chunk("JUNK", QByteArray(8, 'x'), 0xFFFFFFF0), chunk("fmt ", fmtBody(1, 1, 16000, 16)),
               chunk("data", samples)}),
         {},
         {},
         "Malformed WAV: no fmt chunk."},
        {"no channels",
         riff({chunk("fmt ", fmtBody(1, 0, 16000, 16)), chunk("data", samples)}),
         {},
         {},
         "Malformed WAV: 0 channels at 16000 Hz."},
        {"no rate",
         riff({chunk("fmt ", fmtBody(1, 2, 0, 16)), chunk("data", samples)}),
         {},
         {},
         "Malformed WAV: 2 channels at 0 Hz."},
        {"4-bit samples",
         riff({chunk("fmt ", fmtBody(1, 1, 8000, 4)), chunk("data", samples)}),
         {},
         {},
         "Unsupported WAV: 4 bits per sample."},
    };
    // Rows share no state, so a failing one does not disturb the next; the trace names it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        if (!c.error.isEmpty()) {
            // Reaching the line after the call is itself the failure, because a header that parses
            // would otherwise pass the row unnoticed.
            try {
                parseWavHeader(c.bytes, c.declaredLength);
                ADD_FAILURE() << "parsed";
            } catch (const WavFormatError& e) {
                EXPECT_EQ(e.message(), c.error);
            }
            continue;
        }
        // Both arguments matter: with the 65536-byte head alone, the data length could not be told
        // from the bytes given.
        const WavInfo info = parseWavHeader(c.bytes, c.declaredLength);
        EXPECT_EQ(info.formatTag, c.info.formatTag);
        EXPECT_EQ(info.channels, c.info.channels);
        EXPECT_EQ(info.sampleRate, c.info.sampleRate);
        EXPECT_EQ(info.bitsPerSample, c.info.bitsPerSample);
        EXPECT_EQ(info.dataOffset, c.info.dataOffset);
        EXPECT_EQ(info.dataLength, c.info.dataLength);
    }
}

// Guards the arithmetic that turns a byte count into whole frames and then into rounded
// microseconds.
TEST(WavInfo, FramesAndDurationAreSixtyFourBit)
{
    struct Case {
        const char* why;
        WavInfo info;
        qint64 bytesPerFrame, frames, micros;
    };
    // In the 24-bit stereo row the 5 extra bytes are less than one 6-byte frame and are dropped,
    // which leaves 48000. At 3 MHz one frame lasts 0.33 microseconds and gives 0, two last 0.67
    // and give 1; at 2 MHz one frame is exactly 0.5 and gives 1. The large row has 6,000,000,000 /
    // 2 = 3,000,000,000 frames, more than a signed 32-bit count can hold, and at 16000 Hz they
    // last 187,500 seconds.
    const Case cases[] = {
        {"one second of 16 kHz mono", wavInfo(1, 1, 16000, 16, 44, 32000), 2, 16000, 1'000'000},
        {"24-bit stereo", wavInfo(1, 2, 48000, 24, 44, 6 * 48000 + 5), 6, 48000, 1'000'000},
        {"a third of a microsecond rounds down", wavInfo(1, 1, 3'000'000, 8, 44, 1), 1, 1, 0},
        {"two thirds rounds up", wavInfo(1, 1, 3'000'000, 8, 44, 2), 1, 2, 1},
        {"a half rounds away from zero", wavInfo(1, 1, 2'000'000, 8, 44, 1), 1, 1, 1},
        {"a data length above 4 GiB does not wrap", wavInfo(1, 1, 16000, 16, 44, 6'000'000'000), 2, 3'000'000'000,
         187'500'000'000},
        {"no frames", wavInfo(1, 1, 16000, 16, 44, 1), 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.info.bytesPerFrame(), c.bytesPerFrame);
        EXPECT_EQ(c.info.frameCount(), c.frames);
        // Duration is compared as a plain count, so a mismatch prints the numbers.
        EXPECT_EQ(wavDuration(c.info).count(), c.micros);
    }
}

TEST(BuildWavHeader, WritesTheCanonicalFortyFourBytes)
{
    // Written out by hand and not with the fixture builders, so an error shared by both cannot
    // hide. The RIFF size 0c 04 is 1036, which is 36 header bytes after that field plus 1000 data
    // bytes. The byte rate 00 7d is 32000, or 16000 frames of 2 bytes.
    const QByteArray expected = QByteArray::fromHex("52494646"
                                                    "0c040000"
                                                    "57415645"
                                                    "666d7420"
                                                    "10000000"
                                                    "0100"
                                                    "0100"
                                                    "803e0000"
                                                    "007d0000"
                                                    "0200"
                                                    "1000"
                                                    "64617461"
                                                    "e8030000");
    EXPECT_EQ(buildWavHeader(1, 1000, 16000).toHex(), expected.toHex());

    // The arguments are channels, data bytes and rate. Eight real bytes follow the header because
    // the parser limits the data length to what is present.
    const WavInfo info = parseWavHeader(buildWavHeader(2, 8, 44100) + QByteArray(8, '\0'));
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.dataLength, 8);
}

TEST(BuildWavHeader, SizesThatDoNotFitAreWrittenAsTheLargest)
{
    // Wrapping would announce a few bytes; the largest value makes readers take the file.
    const QByteArray header = buildWavHeader(1, 0x100000010ll, 16000);
    // Offset 4 holds the RIFF size and offset 40 the data size. The requested length is 16 bytes
    // above 4 GiB, so keeping the low 32 bits would have announced just 16 bytes of data.
    EXPECT_EQ(header.mid(4, 4), le32(0xFFFFFFFF));
    EXPECT_EQ(header.mid(40, 4), le32(0xFFFFFFFF));
}

TEST(NearestStandardRate, TakesTheFirstRateWithinFifteenPercent)
{
    struct Case {
        double measured;
        std::optional<int> rate;
    };
    // The tolerance is taken from the standard rate and includes its limit: 44100 * 1.15 = 50715
    // still gives 44100, and one more hertz moves on to 48000. The outer limits are 8000 * 0.85 =
    // 6800 and 48000 * 1.15 = 55200. The first match wins even where a later one is nearer: 50000
    // would give 44100.
    const Case cases[] = {
        {16000, 16000}, {24000, 22050},        {45000, 44100}, {50715, 44100},       {50716, 48000},
        {55200, 48000}, {55201, std::nullopt}, {6800, 8000},   {6799, std::nullopt}, {10667, 11025},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measured);
        EXPECT_EQ(nearestStandardRate(c.measured), c.rate);
    }
}

TEST(IsHeaderDurationPlausible, AllowsFifteenPercentButAtLeastAQuarterSecond)
{
    struct Case {
        qint64 declared, measured;
        bool plausible;
    };
    // The allowance is the larger of 250 ms and 15 % of the measured time, in both directions and
    // including the limit. At 1 s the 250 ms apply, and at 10 s the 1.5 s. At 1.666 s, 15 % is
    // 249.9 ms, so the fixed floor still decides and 1.916 s passes.
    const Case cases[] = {
        {1'250'000, 1'000'000, true},  {1'250'001, 1'000'000, false},  {750'000, 1'000'000, true},
        {1'916'000, 1'666'000, true},  {11'500'000, 10'000'000, true}, {11'500'001, 10'000'000, false},
        {8'500'000, 10'000'000, true}, {8'499'999, 10'000'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.declared << " vs " << c.measured);
        EXPECT_EQ(isHeaderDurationPlausible(Microseconds{c.declared}, Microseconds{c.measured}), c.plausible);
    }
}

TEST(ReadWavDuration, ReadsTheHeadAndGivesNothingOnFailure)
{
    // Removed with its files when the test ends, whatever the outcome.
    QTemporaryDir dir;
    const QString oneSecond = dir.filePath("one.wav");
    writeFile(oneSecond, canonicalWav(QByteArray(32000, '\0')));
    // An unpatched header over 5 MB of samples: the length comes from the file, not the head.
    const QString unpatched = dir.filePath("unpatched.wav");
    writeFile(unpatched, canonicalWav(QByteArray(5'120'000, '\0'), 16000, 1, 0));
    const QString empty = dir.filePath("empty.wav");
    writeFile(empty, {});
    const QString text = dir.filePath("text.wav");
    writeFile(text, "not a wav file at all");
    const QString noFrames = dir.filePath("noframes.wav");
    // A valid header without samples, unlike the empty file above, which has no header at all.
    writeFile(noFrames, canonicalWav({}));

    EXPECT_EQ(readWavDuration(oneSecond), Microseconds{1'000'000});
    // 5,120,000 bytes are 2,560,000 frames, which last 160 seconds at 16000 Hz. A length taken
    // from a partial read would come out shorter.
    EXPECT_EQ(readWavDuration(unpatched), Microseconds{160'000'000});
    EXPECT_EQ(readWavDuration(dir.filePath("missing.wav")), std::nullopt);
    EXPECT_EQ(readWavDuration(empty), std::nullopt);
    EXPECT_EQ(readWavDuration(text), std::nullopt);
    // Zero frames count as no duration, so callers do not get a length of 0.
    EXPECT_EQ(readWavDuration(noFrames), std::nullopt);
}
