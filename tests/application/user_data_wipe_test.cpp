/*
 * Runs the data wipe against a throwaway home folder and a keychain service of its own, then
 * compares the report lines and what is left on disk. WipeFixture holds the locations, and its
 * wipe() turns the collected targets into report lines, with or without deleting. The order
 * matters in the main test: a dry run first, which must leave everything for the real wipe, then a
 * second real wipe that finds nothing. Links are planted in several places to show that their
 * targets are neither deleted nor measured.
 */
#include "app/application/user_data_wipe.h"
#include "app/storage/qt_keychain_store.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace parlavox::application;
using parlavox::storage::QtKeychainStore;
using parlavox::testing::await;

namespace {

void writeFile(const QString& path, qsizetype bytes)
{
    // Creates the missing parent folders first, since opening a file for writing doesn't create
    // them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed assertion leaves this helper but not the calling test, which runs on with the
    // failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'a'));
}

// A populated home: the application-support folder (database, log, a model and a link to a
// folder of another application), the audio cache, a log in Downloads, and a keychain entry
// under a service of this test's own.
struct WipeFixture {
    QTemporaryDir home;
    // A fresh UUID in the service name keeps runs apart from each other and from the entries of an
    // installed app.
    QtKeychainStore keychain{"parlavox-wipe-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    WipeLocations locations;
    QString other;

    WipeFixture()
    {
        locations.applicationSupport = home.filePath("share/Parlavox/parlavox");
        locations.audioCache = home.filePath("runtime/parlavox_tmp_dir");
        locations.downloads = home.filePath("Downloads");
        locations.keychainEntries = {"database-key"};
        other = home.filePath("share/OtherApp");
    }

    void populate()
    {
        writeFile(locations.applicationSupport + "/databases/parlavox.db", 4000);
        writeFile(locations.applicationSupport + "/parlavox_logs.txt", 1000);
        writeFile(locations.applicationSupport + "/models/ggml-large-v3.bin", 2'000'000);
        writeFile(locations.audioCache + "/recording_1.wav", 3000);
        writeFile(*locations.downloads + "/parlavox_logs.txt", 1000);
        writeFile(other + "/precious.txt", 10);
        // A link out of the App's folder, to another application's data.
        QFile::link(other, locations.applicationSupport + "/other-app");
        await(keychain.write("database-key", QString(64, 'f')));
    }

    QStringList wipe(bool dryRun)
    {
        // Each call builds a new UserDataWipe, so a later run knows of an earlier one just through
        // the disk and the keychain.
        UserDataWipe wipe(locations, keychain);
        return wipeReport(await(wipe.collectWipeTargets(dryRun)), dryRun);
    }
};

} // namespace

TEST(UserDataWipe, DryRunListsThenTheWipeRemovesAndNeverFollowsALink)
{
    WipeFixture f;
    f.populate();
    // The folder's three files add up to 4000 + 1000 + 2,000,000 = 2,005,000 bytes, shown as 2 Mo.
    // In Downloads the log file is the target, not the folder, and keychain entries are reported
    // as a count.
    const QStringList expected = {
        f.locations.applicationSupport + " (2 Mo)",
        f.locations.audioCache + " (3 Ko)",
        *f.locations.downloads + "/parlavox_logs.txt (1 Ko)",
        "1 secure storage entries",
    };
    QStringList wouldRemove;
    for (const QString& line : expected) wouldRemove << "would remove: " + line;
    EXPECT_EQ(f.wipe(true), wouldRemove);
    EXPECT_TRUE(QFile::exists(f.locations.applicationSupport + "/databases/parlavox.db"))
        << "a dry run deletes nothing";
    EXPECT_TRUE(await(f.keychain.read("database-key")).has_value());

    QStringList removed;
    for (const QString& line : expected) removed << "removed: " + line;
    EXPECT_EQ(f.wipe(false), removed);
    EXPECT_FALSE(QFileInfo::exists(f.locations.applicationSupport));
    EXPECT_FALSE(QFileInfo::exists(f.locations.audioCache));
    EXPECT_FALSE(QFileInfo::exists(*f.locations.downloads + "/parlavox_logs.txt"));
    EXPECT_FALSE(await(f.keychain.read("database-key")).has_value());
    EXPECT_TRUE(QFile::exists(f.other + "/precious.txt")) << "the link's target is not the App's";

    // Wiping again is no error: with files and keychain entry gone, a single line says so.
    EXPECT_EQ(f.wipe(false), QStringList{"nothing to remove"});
}

TEST(UserDataWipe, EachTargetFailsOnItsOwn)
{
    WipeFixture f;
    // populate() isn't called, so this test writes no keychain entry and the report has no secure
    // storage line.
    QDir().mkpath(f.locations.applicationSupport);
    // Something that is not a file where the Downloads log would be.
    QDir().mkpath(*f.locations.downloads + "/parlavox_logs.txt");
    // The audio cache replaced by a link to another folder: the link goes, the folder stays.
    QDir().mkpath(f.other);
    writeFile(f.other + "/precious.txt", 10);
    // QFile::link doesn't create parent folders, so runtime has to exist before the link is placed
    // in it.
    QDir().mkpath(f.home.filePath("runtime"));
    QFile::link(f.other, f.locations.audioCache);

    const QStringList report = f.wipe(false);
    // The failure becomes a line of its own with path and reason, while the other two targets are
    // still removed. An empty folder is listed with 0 Ko rather than left out.
    EXPECT_EQ(report,
              (QStringList{
                  "removed: " + f.locations.applicationSupport + " (0 Ko)",
                  "removed: " + f.locations.audioCache + " (0 Ko)",
                  "removed: FAILED " + *f.locations.downloads + "/parlavox_logs.txt: not a file",
              }));
    EXPECT_TRUE(QFile::exists(f.other + "/precious.txt"));
    // Asks about the link itself, as exists() would follow it and report on its target.
    EXPECT_FALSE(QFileInfo(f.locations.audioCache).isSymLink());
}

TEST(UserDataWipe, DirectorySizeCountsRegularFilesWithoutFollowingLinks)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a/one"), 100);
    writeFile(dir.filePath("a/b/two"), 50);
    writeFile(dir.filePath("outside/big"), 100000);
    QFile::link(dir.filePath("outside"), dir.filePath("a/link"));
    QFile::link(dir.filePath("outside/big"), dir.filePath("a/filelink"));
    // 100 + 50 = 150, with the nested folder included; following either link would add 100000.
    EXPECT_EQ(directorySize(dir.filePath("a")), 150);
    // A missing folder counts as empty, so callers needn't check for it first.
    EXPECT_EQ(directorySize(dir.filePath("missing")), 0);
}
