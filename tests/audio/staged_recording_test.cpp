/*
 * Checks which paths count as staged recordings and that removal takes exactly those. Each row
 * pairs the path handed in with the file it really leads to, so a path that merely looks as if it
 * were in the cache can be told from one that is. The test works in the real cache folder and
 * beside it, and therefore clears up after itself.
 */
#include "app/audio/audio_cache_directory.h"
#include "app/audio/staged_recording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace parlavox::audio;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(StagedRecording, OnlyPlainFilesInsideTheAudioCacheAreRemoved)
{
    const QString cache = audioCacheDirectory();
    const QString parent = QFileInfo(cache).absolutePath();
    QDir().mkpath(cache + "/imports");
    const QString sibling = cache + "-other";
    QDir().mkpath(sibling);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("patient-letter.wav");
    const QString besideCache = parent + "/beside-the-cache.wav";

    struct Row {
        const char* why;
        QString path;     // the path given
        QString existing; // the file behind it, checked afterwards
        bool removed;
        bool link = false;
    };
    const Row rows[] = {
        {"a take in the cache", cache + "/recording_1.wav", cache + "/recording_1.wav", true},
        {"a file in a subfolder of the cache", cache + "/imports/t.wav", cache + "/imports/t.wav", true},
        {"an imported file elsewhere", outside, outside, false},
        {"dot-dot leading out of the cache", cache + "/../beside-the-cache.wav", besideCache, false},
        {"a sibling folder sharing the prefix", sibling + "/t.wav", sibling + "/t.wav", false},
        {"a link in the cache to a file outside", cache + "/link.wav", outside, false, true},
        {"the cache folder itself", cache, cache, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Gives every file row something to lose; the row for the cache itself already has its
        // folder.
        if (!QFileInfo(row.existing).isDir()) writeBytes(row.existing, "RIFF");
        if (row.link) ASSERT_TRUE(QFile::link(outside, row.path));
        EXPECT_EQ(isStagedRecording(row.path), row.removed);
        removeStagedRecording(row.path);
        // For the link row this looks at the outside file, which must survive.
        EXPECT_EQ(QFileInfo::exists(row.existing), !row.removed);
    }
    // Nothing there: nothing to do.
    EXPECT_FALSE(isStagedRecording(cache + "/gone.wav"));
    removeStagedRecording(cache + "/gone.wav");
    QFile::remove(besideCache);
    QDir(sibling).removeRecursively();
    QDir(cache + "/imports").removeRecursively();
    // The refused link is still there, and removing it leaves its target alone.
    QFile::remove(cache + "/link.wav");
}
