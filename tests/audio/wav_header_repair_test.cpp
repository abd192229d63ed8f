/*
 * Exercises the check that compares a recording's header with its measured length or known rate
 * and rewrites it when they disagree. With no known rate, frames divided by measured time pick a
 * standard rate; with one, that rate stands and a shortfall of samples is accepted. In each table
 * row the file must end up either as a fresh header over the expected samples or byte for byte as
 * it was, with no other file beside it. The lower-level rewrite is then tested directly, including
 * targets it cannot replace.
 */
#include "app/audio/wav_header_repair.h"

#include "support/log_capture.h"
#include "support/async.h"
#include "wav_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace parlavox::audio;
using namespace parlavox::audio::fixtures;
using parlavox::testing::await;
using parlavox::testing::LogCapture;

namespace {

// Steps of 7 wrapped to one byte repeat after 256 bytes, so lost, shifted or reordered samples
// show up in a byte comparison.
QByteArray ramp(int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i) out[i] = char(i * 7);
    return out;
}

// Gives the permission bits without the file type, or -1 when the file cannot be examined, which
// matches no real mode.
int unixMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

TEST(CheckRecordingHeader, RepairsOnlyWhatIsWrong)
{
    struct Case {
        const char* why;
        QByteArray file;
        // Empty when no stopwatch time exists; the sizes can still be checked then.
        std::optional<qint64> measuredMs;
        // The rate the recorder is known to have used. When empty, the header's own rate is open
        // to doubt.
        std::optional<int> knownRate;
        WavRepairOutcome outcome;
        // After the check: the rate and samples of the file (unchanged file when not repaired).
        qint64 rate;
        QByteArray samples;
        // Text expected in the log; empty skips this comparison.
        QString log;
    };
    const QByteArray oneSecond = ramp(32000);
    const QByteArray threeSecondsAt16k = ramp(96000);
    const QByteArray twoSeconds = ramp(64000);
    // The ramps are named for their length at 16000 Hz. The 96000 bytes are 48000 frames: over 2 s
    // that is 24000 Hz, within 15 % of 22050; over 1 s it is 48000 Hz, which the earlier 44100
    // already accepts; over 20 s it is 2400 Hz, which fits no standard rate. The 32000 frames over
    // 3 s give 10667 Hz and so 11025, unless the recorder's rate is known. A stopwatch time of
    // 1100 ms against 1000 ms stays within the 250 ms allowance.
    const Case cases[] = {
        // Headers of unknown origin: re-timed to the nearest standard rate.
        {"matching stopwatch", canonicalWav(oneSecond), 1100, {}, WavRepairOutcome::intact, 16000, oneSecond, {}},
        {"no measured time", canonicalWav(oneSecond), {}, {}, WavRepairOutcome::intact, 16000, oneSecond, {}},
        {"3 s of samples over 2 s is 22050 Hz",
         canonicalWav(threeSecondsAt16k),
         2000,
         {},
         WavRepairOutcome::repaired,
         22050,
         threeSecondsAt16k,
         "Recording header announced 16000 Hz / 16-bit (3000ms) over a payload measured at "
         "22050 Hz / 16-bit (2000ms); header rewritten, samples untouched."},
        {"3 s of samples over 1 s is 44100 Hz, the first within 15 %",
         canonicalWav(threeSecondsAt16k),
         1000,
         {},
         WavRepairOutcome::repaired,
         44100,
         threeSecondsAt16k,
         {}},
        {"a shortfall of samples re-times an unknown header to 11025 Hz",
         canonicalWav(twoSeconds),
         3000,
         {},
         WavRepairOutcome::repaired,
         11025,
         twoSeconds,
         {}},
        {"no standard rate",
         canonicalWav(threeSecondsAt16k),
         20000,
         {},
         WavRepairOutcome::unrepairable,
         16000,
         threeSecondsAt16k,
         "Recording header is wrong but unrepairable: 48000 frames over 20.00s is no standard "
         "rate. Left untouched."},
        {"no samples at all", canonicalWav({}), 2000, {}, WavRepairOutcome::unrepairable, 16000, {}, {}},
        {"not a WAV",
         "definitely not a WAV file",
         2000,
         {},
         WavRepairOutcome::unrepairable,
         0,
         {},
         "Could not check the recording header: Not a WAV file (missing RIFF/WAVE header)."},

        // Headers the recorder wrote at 16 kHz: the rate stays, only the sizes are repaired.
        {"a shortfall of samples keeps the recorded rate",
         canonicalWav(twoSeconds),
         3000,
         16000,
         WavRepairOutcome::intact,
         16000,
         twoSeconds,
         {}},
        {"0-length data chunk of an interrupted recording", canonicalWav(oneSecond, 16000, 1, 0), 1000, 16000,
         WavRepairOutcome::repaired, 16000, oneSecond,
         "Recording header announced 16000 Hz and 0 data bytes over 32000 bytes of samples; "
         "header rewritten at the recorded 16000 Hz, samples untouched."},
        {"0-length data chunk without measured time",
         canonicalWav(oneSecond, 16000, 1, 0),
         {},
         16000,
         WavRepairOutcome::repaired,
         16000,
         oneSecond,
         {}},
        {"odd trailing byte is dropped",
         canonicalWav(oneSecond + 'x', 16000, 1, 0),
         1000,
         16000,
         WavRepairOutcome::repaired,
         16000,
         oneSecond,
         {}},
        {"data size beyond the file",
         canonicalWav(oneSecond, 16000, 1, 0xFFFFFFFF),
         1000,
         16000,
         WavRepairOutcome::repaired,
         16000,
         oneSecond,
         {}},
        {"a header at another rate is brought back to the recorder's",
         canonicalWav(twoSeconds, 11025),
         2000,
         16000,
         WavRepairOutcome::repaired,
         16000,
         twoSeconds,
         {}},
        {"an empty take", canonicalWav({}), {}, 16000, WavRepairOutcome::intact, 16000, {}, {}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh folder per row lets the directory listing further down prove that nothing else
        // was left behind.
        QTemporaryDir dir;
        const QString path = dir.filePath("recording_1.wav");
        writeFile(path, c.file);
        // Created after the file is written and before the check runs, so it is listening when the
        // messages arrive.
        LogCapture log;

        // Milliseconds become microseconds here, and an absent time stays absent instead of
        // turning into zero.
        const std::optional<Microseconds> measured = c.measuredMs ? std::optional(Microseconds{*c.measuredMs * 1000})
                                                                  : std::nullopt;
        // Outcomes are compared as text so that a failure prints their names.
        EXPECT_EQ(toString(await(checkRecordingHeader(path, measured, c.knownRate))), toString(c.outcome));

        const QByteArray after = readFile(path);
        if (c.outcome == WavRepairOutcome::repaired) {
            // Comparing the complete file proves that header and samples are both right and that
            // nothing trails them: the odd extra byte in one row has to be gone.
            EXPECT_EQ(after, buildWavHeader(1, c.samples.size(), c.rate) + c.samples);
            // A repaired recording must be readable and writable by its owner alone, so a
            // replacement made with default permissions would fail here.
            EXPECT_EQ(unixMode(path), 0600);
        } else {
            // Unrepairable files are held to the same rule as intact ones: not a byte may change.
            EXPECT_EQ(after, c.file);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"recording_1.wav"});
        if (!c.log.isEmpty()) {
            EXPECT_TRUE(log.contains(c.log)) << log.lines().join('\n').toStdString();
        }
        // A healthy header of unknown origin must pass silently. Rows with a known rate are left
        // out of this check.
        if (c.outcome == WavRepairOutcome::intact && !c.knownRate) {
            EXPECT_TRUE(log.lines().isEmpty());
        }
    }
}

TEST(CheckRecordingHeader, MissingFileIsUnrepairable)
{
    // A file that is gone comes back as an outcome, not as an exception, even though a measured
    // time is given.
    QTemporaryDir dir;
    EXPECT_EQ(await(checkRecordingHeader(dir.filePath("gone.wav"), Microseconds{1'000'000})),
              WavRepairOutcome::unrepairable);
}

TEST(RewriteWavHeader, ReplacesTheFileOrLeavesItWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("take.wav");
    // The extra chunk after the samples shows that the rewrite builds the file from the header and
    // the samples passed in; the old tail does not survive.
    writeFile(path, canonicalWav(ramp(100)) + chunk("LIST", "trailing"));

    await(rewriteWavHeader(path, ramp(100), 22050));
    EXPECT_EQ(readFile(path), buildWavHeader(1, 100, 22050) + ramp(100));

    // The target cannot be replaced (it is a folder): the error reaches the caller, the
    // folder stays and no temporary file is left behind.
    const QString folder = dir.filePath("folder.wav");
    // Asserted, because the checks below mean nothing unless the folder exists.
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_THROW(await(rewriteWavHeader(folder, ramp(10), 16000)), std::runtime_error);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(folder + ".repair"));

    // The parent folder is missing, so there is nowhere to put even a temporary file; this too
    // must surface as an exception.
    EXPECT_THROW(await(rewriteWavHeader(dir.filePath("no/such/folder/take.wav"), ramp(10), 16000)), std::runtime_error);
}
