/*
 * Checks what purgeDataAtStartup deletes for each form of the stored configuration, and how the
 * logging switch is read. The fixture begins with empty preferences, an empty audio cache and a
 * handler that records log messages. createStoredData then lays down a file of each kind, and
 * anyStoredData looks for what is left after the purge. Preferences, database folder and audio
 * cache are shared with other tests, so TearDown empties them and puts the handlers back.
 */
#include "app/audio/audio_cache_directory.h"
#include "app/audio/take_audio_cache.h"
#include "app/core/console.h"
#include "app/application/entry_point.h"
#include "app/core/preferences_store.h"
#include "app/application/startup_purge.h"
#include "app/storage/database_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

using namespace parlavox;
using namespace parlavox::application;
using namespace parlavox::core;

namespace {

// At file level because a Qt message handler is a plain function and cannot carry a reference to
// the fixture.
QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages << message;
}

class StartupPurgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store_.instance().clear();
        capturedMessages.clear();
        previousHandler_ = qInstallMessageHandler(captureMessage);
        previousPrint_ = setPrintHook([](const QString&) {});
        // Takes other tests left in the shared audio cache would be kept by the purge.
        audio::clearAudioCache();
    }
    void TearDown() override
    {
        store_.instance().clear();
        QDir(storage::databaseDirectory()).removeRecursively();
        audio::clearAudioCache();
        qInstallMessageHandler(previousHandler_);
        setPrintHook(previousPrint_);
    }
    // Stores the text as given, so that a test can also store JSON that does not parse.
    void storeConfig(const QString& json) { store_.instance().setValue("app_config", json); }

    // Creates the database file and its companions except "-journal", and a file in the audio
    // cache that is no take.
    static void createStoredData()
    {
        ASSERT_TRUE(QDir().mkpath(storage::databaseDirectory()));
        for (const QString& path : storage::databaseFiles().mid(0, 3)) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QFile test(audio::audioCacheDirectory() + "/microphone_test.wav");
        ASSERT_TRUE(test.open(QIODevice::WriteOnly));
        // A copy of the database set aside because the key did not open it.
        QFile aside(storage::databaseDirectory() + "/parlavox.unreadable-20260101-120000.db");
        ASSERT_TRUE(aside.open(QIODevice::WriteOnly));
        // A plaintext playback copy left by an end without the close sequence.
        ASSERT_TRUE(QDir().mkpath(audio::playbackDirectoryPath()));
        QFile copy(audio::playbackDirectoryPath() + "/take.wav");
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    }
    static bool anyStoredData()
    {
        // Stops at the first thing found. False therefore proves that everything is gone, while
        // true only says that something is left.
        for (const QString& path : storage::databaseFiles()) {
            if (QFileInfo::exists(path)) return true;
        }
        // Copies set aside carry a date in their names, so they are not in the fixed list above
        // and have to be searched for.
        if (!storage::setAsideDatabaseFiles(storage::databasePath()).isEmpty()) return true;
        return QFileInfo::exists(audio::audioCacheDirectoryPath());
    }

    PreferencesStore store_;
    QtMessageHandler previousHandler_ = nullptr;
    PrintHook previousPrint_;
};

} // namespace

TEST_F(StartupPurgeTest, KeepsDataUnlessTheConfigurationSaysFalse)
{
    struct Case {
        const char* why;
        std::optional<QString> appConfig;
        bool keep;
    };
    // Only the JSON boolean false, as a member of an object, permits the deletion. The text
    // "false", an array around the object or broken JSON all keep the data.
    const Case cases[] = {
        {"never written", std::nullopt, true},
        {"boolean false", R"({"keepDataOnClose": false, "theme": "dark"})", false},
        {"boolean true", R"({"keepDataOnClose": true})", true},
        {"text false", R"({"keepDataOnClose": "false"})", true},
        {"null", R"({"keepDataOnClose": null})", true},
        {"member absent", "{}", true},
        {"an array", R"([{"keepDataOnClose": false}])", true},
        {"invalid JSON", R"({"keepDataOnClose": false)", true},
        {"empty text", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Removed first, so that the case without a value meets an absent key and not the value of
        // the case before.
        store_.instance().remove("app_config");
        if (c.appConfig) storeConfig(*c.appConfig);
        EXPECT_EQ(shouldKeepStoredData(store_), c.keep);

        // Made again in each pass, since the pass before may have purged it; files that were kept
        // are simply opened again.
        createStoredData();
        purgeDataAtStartup(store_);
        EXPECT_EQ(anyStoredData(), c.keep);
        EXPECT_FALSE(QFileInfo::exists(audio::playbackDirectoryPath())) << "purged whatever the choice";
    }
    // An unreadable configuration is no error here: no case, not even the invalid JSON, logs a
    // message.
    EXPECT_TRUE(capturedMessages.isEmpty()) << capturedMessages.join('\n').toStdString();
}

TEST_F(StartupPurgeTest, TakesLeftWaitingByTheLastRunAreKept)
{
    storeConfig(R"({"keepDataOnClose": false})");
    createStoredData();
    // Takes waiting to be transcribed exist only in the cache, so they outlive the purge even when
    // the user keeps no data. The microphone test beside them does not.
    const QStringList takes{audio::audioCacheDirectory() + "/recording_1700000000000.wav",
                            audio::audioCacheDirectory() + "/import_1700000000001_report-1.wav"};
    for (const QString& take : takes) {
        QFile file(take);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    purgeDataAtStartup(store_);

    const QStringList left = takesLeftInAudioCache();
    // Compared as sets, so the order in which the folder is listed does not matter.
    EXPECT_EQ(QSet<QString>(left.begin(), left.end()), QSet<QString>(takes.begin(), takes.end()));
    EXPECT_FALSE(QFileInfo::exists(audio::audioCacheDirectoryPath() + "/microphone_test.wav"));
    for (const QString& path : storage::databaseFiles()) EXPECT_FALSE(QFileInfo::exists(path));
    // Unlike the purge, this removes the takes as well.
    audio::clearAudioCache();
    EXPECT_TRUE(takesLeftInAudioCache().isEmpty());
}

TEST_F(StartupPurgeTest, AFailedDeletionStopsThePurgeAndIsLogged)
{
    storeConfig(R"({"keepDataOnClose": false})");
    createStoredData();
    // A folder in the place of the "-wal" file cannot be deleted by a plain delete.
    const QStringList files = storage::databaseFiles();
    // The plain file has to go first, or the folder could not be made under its name.
    QFile::remove(files[1]);
    ASSERT_TRUE(QDir().mkdir(files[1]));

    purgeDataAtStartup(store_);

    // The list is worked through in order: the first file is gone, the second fails, and the third
    // and the audio cache are not reached.
    EXPECT_FALSE(QFileInfo::exists(files[0]));
    EXPECT_TRUE(QFileInfo::exists(files[2])) << "the purge stops at the failure";
    EXPECT_TRUE(QFileInfo::exists(audio::audioCacheDirectoryPath()));
    // One message, and the call above returned normally: a failed purge does not stop the start.
    ASSERT_EQ(capturedMessages.size(), 1);
    EXPECT_TRUE(capturedMessages[0].startsWith("Startup purge failed: Could not delete " + files[1]))
        << capturedMessages[0].toStdString();
}

TEST_F(StartupPurgeTest, ReadsTheLoggingSwitchAsABool)
{
    struct Case {
        const char* why;
        QVariant stored;
        std::optional<bool> expected;
    };
    // The text "true" counts because a settings file may give a bool back as text. The number 1
    // does not, although a QVariant would convert it, and an unusable value reads the same as one
    // never written.
    const Case cases[] = {
        {"never written", QVariant(), std::nullopt},
        {"true", true, true},
        {"false", false, false},
        {"text kept by the settings file", QString("true"), true},
        {"not a bool", QString("yes"), std::nullopt},
        {"a number", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        store_.instance().remove("logging_enabled");
        // An invalid QVariant stands for a key that is absent, so nothing is stored for it.
        if (c.stored.isValid()) store_.instance().setValue("logging_enabled", c.stored);
        EXPECT_EQ(readLoggingEnabled(store_), c.expected);
        // Writes the value out before a second store is opened on the same preferences, where its
        // type may have changed.
        store_.instance().sync();
        PreferencesStore reread;
        EXPECT_EQ(readLoggingEnabled(reread), c.expected) << "after a round trip through the file";
    }
}
