/*
 * Calls removeStagedRecording with a table of paths and checks both its answer and the disk. A
 * file is removed only if it is a plain file that really lies inside the cache folder, wherever
 * its path seems to lead. The rows share one temporary folder.
 */
#include "app/application/staged_recording.h"

#include "application_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using parlavox::application::removeStagedRecording;
using parlavox::testing::writeBytes;

TEST(StagedRecording, OnlyPlainFilesInsideTheAudioCacheAreRemoved)
{
    QTemporaryDir root;
    const QString cache = root.filePath("parlavox_tmp_dir");
    QDir().mkpath(cache + "/playback");
    QDir().mkpath(root.filePath("parlavox_tmp_dir-other"));
    const QString outside = root.filePath("patient-letter.wav");

    struct Row {
        const char* why;
        QString path;     // the path given
        QString existing; // the file behind it, checked afterwards
        bool removed;
    };
    // The sibling's name begins with the whole name of the cache folder, so comparing the start of
    // the path as text would accept it.
    const Row rows[] = {
        {"a take in the cache", cache + "/recording_1.wav", cache + "/recording_1.wav", true},
        {"a file in a subfolder of the cache", cache + "/playback/t.wav", cache + "/playback/t.wav", true},
        {"an imported file elsewhere", outside, outside, false},
        {"dot-dot leading out of the cache", cache + "/../patient-letter.wav", outside, false},
        {"a sibling folder sharing the prefix", root.filePath("parlavox_tmp_dir-other/t.wav"),
         root.filePath("parlavox_tmp_dir-other/t.wav"), false},
        {"a link in the cache to a file outside", cache + "/link.wav", outside, false},
        {"the cache folder itself", cache, cache, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Rewritten for each row; a folder is left as it is.
        if (!QFileInfo(row.existing).isDir()) writeBytes(row.existing, "RIFF");
        if (QString(row.why).contains("link")) ASSERT_TRUE(QFile::link(outside, row.path));
        EXPECT_EQ(removeStagedRecording(row.path, cache), row.removed);
        EXPECT_EQ(QFileInfo::exists(row.existing), !row.removed);
    }
    // Nothing there: nothing to do, nothing logged.
    EXPECT_FALSE(removeStagedRecording(cache + "/gone.wav", cache));
    // A cache folder reached through a link still holds its own files.
    ASSERT_TRUE(QFile::link(cache, root.filePath("cache-link")));
    writeBytes(cache + "/recording_2.wav", "RIFF");
    // The given path does not begin with the link's path, so both have to be resolved before they
    // are compared.
    EXPECT_TRUE(removeStagedRecording(cache + "/recording_2.wav", root.filePath("cache-link")));
}
