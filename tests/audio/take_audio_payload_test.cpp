/*
 * Puts a table of files through readTakeAudioPayload and compares the state, the byte count and
 * the log with what each row expects. A row makes its file just before it is read, all in one
 * temporary folder. Vanished, empty and unreadable files all end as missing, so only the log tells
 * the unreadable one apart; an oversize file has its own state and a log line too.
 */
#include "app/audio/take_audio_payload.h"

#include "support/log_capture.h"
#include "support/async.h"
#include "wav_fixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace parlavox::audio;
using namespace parlavox::audio::fixtures;
using parlavox::core::TakeAudioState;
using parlavox::testing::await;
using parlavox::testing::LogCapture;

TEST(ReadTakeAudioPayload, StoresUpToTheCapAndSaysWhyNot)
{
    QTemporaryDir dir;
    struct Case {
        const char* why;
        std::function<QString()> make; // the file to read
        TakeAudioState state;
        qint64 bytes; // -1: no bytes
        QString log;
    };
    // Sparse files of the cap's size cost no disk.
    auto sparse = [&](const char* name, qint64 size) {
        // Name and size are captured by value because the lambda runs later, in the loop. resize()
        // stretches the 44-byte header to the wanted size without writing samples.
        return [&dir, name, size] {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(canonicalWav({}));
            file.resize(size);
            return file.fileName();
        };
    };
    const Case cases[] = {
        {"a small take",
         [&] {
             writeFile(dir.filePath("small.wav"), canonicalWav("abcd"));
             return dir.filePath("small.wav");
         },
         TakeAudioState::stored,
         48,
         {}},
        {"exactly the cap is stored", sparse("cap.wav", 209'715'200), TakeAudioState::stored, 209'715'200, {}},
        {"one byte more is oversize", sparse("over.wav", 209'715'201), TakeAudioState::oversize, -1,
         "Audio take of 209715201 bytes exceeds the 209715200b cap; keeping the text only."},
        {"vanished", [&] { return dir.filePath("gone.wav"); }, TakeAudioState::missing, -1, {}},
        {"empty",
         [&] {
             writeFile(dir.filePath("empty.wav"), {});
             return dir.filePath("empty.wav");
         },
         TakeAudioState::missing,
         -1,
         {}},
        {"unreadable",
         [&] {
             // A folder exists but cannot be read as a file, so this row reaches the read error,
             // not the quiet missing case.
             QDir(dir.path()).mkdir("folder.wav");
             return dir.filePath("folder.wav");
         },
         TakeAudioState::missing, -1, "Could not read the audio take: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = c.make();
        LogCapture log;
        const TakeAudioPayload payload = await(readTakeAudioPayload(path));
        EXPECT_EQ(payload.audioState, c.state);
        EXPECT_EQ(payload.bytes ? payload.bytes->size() : -1, c.bytes);
        // Only small rows compare contents; the row at the cap is checked by size, which spares
        // reading 209715200 bytes again.
        if (payload.bytes && c.bytes < 1000) {
            EXPECT_EQ(*payload.bytes, readFile(path));
        }
        if (c.log.isEmpty()) {
            EXPECT_TRUE(log.lines().isEmpty());
        } else {
            EXPECT_TRUE(log.contains(c.log)) << log.lines().join('\n').toStdString();
        }
    }
}
