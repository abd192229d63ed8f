/*
 * Tests where the folder for recorded audio is placed, how it is created with private permissions,
 * and how it is cleared. audioCacheDirectoryPath() works out the location from XDG_RUNTIME_DIR,
 * audioCacheDirectory() also creates or tightens the folder there, and clearAudioCache() deletes
 * it. The fixture gives each test a fresh runtime folder through the process-wide environment and
 * print hook, and puts both back afterwards. Links in the folder's place get special care:
 * creation refuses them, and clearing removes the link but not its target.
 */
#include "app/audio/audio_cache_directory.h"
#include "app/core/console.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace parlavox::audio;

namespace {

// Points XDG_RUNTIME_DIR at a fresh folder (or unsets it) for one test, and captures the
// console lines printed meanwhile.
class AudioCacheDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        // Mode 0700 is what makes the runtime folder acceptable; with 0755 the code under test
        // turns to the user cache instead.
        setRuntime(runtime_.path(), 0700);
        previousHook_ = parlavox::core::setPrintHook([this](const QString& line) { printed_ << line; });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be taken out before the fixture is destroyed.
        parlavox::core::setPrintHook(previousHook_);
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    }
    static void setRuntime(const QString& path, mode_t mode)
    {
        ::chmod(QFile::encodeName(path).constData(), mode);
        qputenv("XDG_RUNTIME_DIR", path.toUtf8());
    }
    static mode_t modeOf(const QString& path)
    {
        // lstat describes a link itself rather than its target. The mask below drops the file type
        // and keeps the permission bits, so the result compares directly with 0700.
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        return info.st_mode & 07777;
    }
    static void writeFile(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    QString cacheFallback() const
    {
        // The cache location doesn't depend on XDG_RUNTIME_DIR, so this path holds steady while
        // the tests change that variable.
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/parlavox_tmp_dir";
    }

    QTemporaryDir runtime_;
    QByteArray savedRuntime_;
    parlavox::core::PrintHook previousHook_;
    QStringList printed_;
};

} // namespace

TEST_F(AudioCacheDirectoryTest, LivesInThePrivateRuntimeFolderOrElseTheUserCache)
{
    EXPECT_EQ(audioCacheDirectoryPath(), runtime_.path() + "/parlavox_tmp_dir");

    struct Case {
        const char* why;
        QByteArray runtime;
        mode_t mode;
    };
    const Case fallbacks[] = {
        {"unset", {}, 0700},
        {"relative", "relative/runtime", 0700},
        {"readable by others", runtime_.path().toUtf8(), 0755},
        {"missing", runtime_.path().toUtf8() + "/missing", 0700},
    };
    // Mode and variable are both set on each pass, so the 0755 of one case doesn't leak into the
    // next.
    for (const auto& c : fallbacks) {
        SCOPED_TRACE(c.why);
        ::chmod(QFile::encodeName(runtime_.path()).constData(), c.mode);
        qputenv("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(audioCacheDirectoryPath(), cacheFallback());
        // The fallback must not be the temp folder, which other users of the machine usually
        // share.
        EXPECT_NE(audioCacheDirectoryPath(), QDir::tempPath() + "/parlavox_tmp_dir");
    }
}

TEST_F(AudioCacheDirectoryTest, CreatesThePrivateFolderAndTightensAnExistingOne)
{
    const QString path = audioCacheDirectory();
    EXPECT_EQ(path, runtime_.path() + "/parlavox_tmp_dir");
    EXPECT_EQ(modeOf(path), 0700u);

    ::chmod(QFile::encodeName(path).constData(), 0777);
    writeFile(path + "/recording_1.wav");
    // The second call finds the folder at 0777 and brings it back to 0700 without recreating it,
    // so the recording stays.
    EXPECT_EQ(audioCacheDirectory(), path);
    EXPECT_EQ(modeOf(path), 0700u);
    EXPECT_TRUE(QFile::exists(path + "/recording_1.wav")) << "an existing folder keeps its takes";

    // The fallback folder is created with its parents.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(audioCacheDirectory(), cacheFallback());
    EXPECT_EQ(modeOf(cacheFallback()), 0700u);
    // The fallback lies outside the temporary runtime folder, which cleans up after itself, so it
    // has to be deleted here.
    QDir(cacheFallback()).removeRecursively();
}

TEST_F(AudioCacheDirectoryTest, RefusesALinkOrAFileInTheFoldersPlace)
{
    QTemporaryDir elsewhere;
    ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755);
    // Asks for the path without creating the folder; the link below could not be made if something
    // already stood there.
    const QString path = audioCacheDirectoryPath();

    ASSERT_TRUE(QFile::link(elsewhere.path(), path));
    // The target has mode 0755, so tightening through the link would show as 0700.
    EXPECT_THROW(audioCacheDirectory(), AudioCacheError);
    EXPECT_EQ(modeOf(elsewhere.path()), 0755u) << "the link's target is left alone";
    // Removes the link, not its target, to free the name for the plain file tried next.
    ASSERT_TRUE(QFile::remove(path));

    writeFile(path);
    EXPECT_THROW(audioCacheDirectory(), AudioCacheError);
}

TEST_F(AudioCacheDirectoryTest, ClearingDeletesTheFolderWithEverythingInIt)
{
    const QString path = audioCacheDirectory();
    QDir(path).mkpath("playback");
    writeFile(path + "/recording_1.wav");
    writeFile(path + "/playback/take.wav");

    EXPECT_TRUE(clearAudioCache());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(printed_, QStringList{"Audio cache cleaned with success!"});

    // Emptied so that the second call's silence can be seen: it returns true but prints nothing,
    // as there was nothing to clear.
    printed_.clear();
    EXPECT_TRUE(clearAudioCache()) << "a missing folder is no failure";
    EXPECT_TRUE(printed_.isEmpty());
}

TEST_F(AudioCacheDirectoryTest, ClearingALinkRemovesOnlyTheLink)
{
    QTemporaryDir elsewhere;
    writeFile(elsewhere.path() + "/keep.wav");
    const QString path = audioCacheDirectoryPath();
    ASSERT_TRUE(QFile::link(elsewhere.path(), path));

    // Success here means the link is gone; a recursive delete through it would have taken keep.wav
    // as well.
    EXPECT_TRUE(clearAudioCache());
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/keep.wav"));
}
