/*
 * Checks that console lines, warnings and crashes end up as time-stamped entries in a log file
 * that only its user can read. The fixture puts a counting print hook in place first and starts
 * logging afterwards, so a line can be followed both to the file and to the console. Entries are
 * read back by splitting the file at its time stamps. Crashes are provoked in two ways: by a
 * coroutine that throws under runWithFileLogging, and by an exception that reaches std::terminate
 * in a child process.
 */
#include "app/core/app_logger.h"
#include "app/core/console.h"
#include "app/core/file_logging.h"
#include "app/core/preferences_store.h"
#include "app/core/private_folder.h"
#include "support/async.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

using namespace parlavox::core;
using parlavox::testing::await;

namespace {

// A file that cannot be opened reads as empty text, so a log that does not exist has no entries.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// and keeps the permission bits. A failure gives -1, which equals no mode.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

// File logging into a fresh folder, with the console lines that pass through counted.
class FileLoggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousPrint_ = setPrintHook([this](const QString& line) { console_ << line; });
        // The support folder does not exist yet, so logging has to create it.
        logFile_ = dir_.filePath("support/parlavox_logs.txt");
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse: logging was started on top of the fixture's hook and stops
        // before the earlier hook returns. The hook captures this fixture and must not outlive it.
        stopFileLogging();
        setPrintHook(previousPrint_);
    }
    // Each time stamp closes the entry before it, and the last entry runs to the end of the file.
    // Stamps are cut off and line ends kept: a stamped "a" followed by a stamped "b" with a second
    // line "c" gives "a\n" and "b\nc\n".
    QStringList entries() const
    {
        // An entry starts with its time stamp; continuation lines belong to the entry before.
        static const QRegularExpression start(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\] )",
                                              QRegularExpression::MultilineOption);
        QStringList result;
        const QString text = readAll(logFile_);
        // Stays at -1 until a first stamp is found, so text before it is not taken for an entry.
        qsizetype from = -1;
        for (auto it = start.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            if (from >= 0) result << text.mid(from, match.capturedStart() - from);
            from = match.capturedEnd();
        }
        if (from >= 0) result << text.mid(from);
        return result;
    }

    QTemporaryDir dir_;
    QString logFile_;
    QStringList console_;
    PrintHook previousPrint_;
};

} // namespace

TEST(LogEntry, CutsTheTimeAtTheSecond)
{
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 5, 7, 120));
    EXPECT_EQ(formatLogEntry(at, "Audio cache cleaned with success!"),
              "[2026-03-04T09:05:07] Audio cache cleaned with success!\n");
    EXPECT_EQ(formatLogEntry(at, "two\nlines"), "[2026-03-04T09:05:07] two\nlines\n");
}

TEST_F(FileLoggingTest, NothingIsWrittenWhileLoggingIsOff)
{
    appendLogLine("lost");
    printLine("console only");
    qWarning("warning only");
    EXPECT_FALSE(QFile::exists(logFile_));
    EXPECT_EQ(console_, QStringList{"console only"});
}

TEST_F(FileLoggingTest, CopiesConsoleLinesAndStillPrintsThem)
{
    startFileLogging(logFile_);
    EXPECT_FALSE(QFile::exists(logFile_)) << "nothing is created before the first line";

    printLine("Audio cache cleaned with success!");
    AppLogger::instance().warning("Could not read the audio take", "gone");
    EXPECT_EQ(entries(), QStringList({"Audio cache cleaned with success!\n",
                                      "parlavox: Could not read the audio take: gone\n"}));
    // The warning reached the file but did not pass through the print hook.
    EXPECT_EQ(console_, QStringList{"Audio cache cleaned with success!"});

    // A deleted file comes back with the next line.
    ASSERT_TRUE(QFile::remove(logFile_));
    printLine("again");
    EXPECT_EQ(entries(), QStringList{"again\n"});

    stopFileLogging();
    printLine("after");
    EXPECT_EQ(entries(), QStringList{"again\n"});
    EXPECT_EQ(console_.last(), "after");
}

TEST_F(FileLoggingTest, TheLogFileAndItsFolderAreReadableByTheUserOnly)
{
    startFileLogging(logFile_);
    printLine("first line");
    EXPECT_EQ(modeOf(QFileInfo(logFile_).path()), 0700);
    EXPECT_EQ(modeOf(logFile_), 0600);

    // A file left readable by others is tightened when logging starts.
    stopFileLogging();
    ASSERT_EQ(::chmod(QFile::encodeName(logFile_).constData(), 0644), 0);
    startFileLogging(logFile_);
    printLine("second line");
    EXPECT_EQ(modeOf(logFile_), 0600);
}

TEST(PrivateFolder, CreatesAndTightensFoldersOfTheUser)
{
    QTemporaryDir dir;
    const QString nested = dir.filePath("a/b/c");
    ensurePrivateDirectory(nested);
    // Every level that had to be created is private, not just the innermost one.
    for (const QString& folder : {dir.filePath("a"), dir.filePath("a/b"), nested}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(modeOf(folder), 0700);
    }
    const QString open = dir.filePath("open");
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0755), 0);
    // The mode given to mkdir is reduced by the process's umask, so chmod sets exactly 0755.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    ensurePrivateDirectory(open);
    EXPECT_EQ(modeOf(open), 0700);
    // A link in a folder's place is refused, its target left alone.
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(open, link));
    // The call above tightened this folder to 0700. Opening it again makes a change made through
    // the link visible.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    EXPECT_THROW(ensurePrivateDirectory(link), std::runtime_error);
    EXPECT_EQ(modeOf(open), 0755);
}

TEST_F(FileLoggingTest, RecordsAnUncaughtErrorAsACrashEntry)
{
    PreferencesStore store;
    const QString support = defaultLogFilePath();
    // runWithFileLogging is given no path and logs to the default file, so entries() is pointed
    // there.
    logFile_ = support;
    // Entries left by an earlier run would upset the count of two below.
    QFile::remove(logFile_);

    await(runWithFileLogging(store, [](PreferencesStore&) -> QCoro::Task<> {
        printLine("stage started");
        throw std::runtime_error("Bad state: no report");
        co_return;
    }));

    EXPECT_EQ(currentLogFile(), support);
    const QStringList logged = entries();
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0], "stage started\n");
    const QStringList crash = logged[1].split('\n');
    ASSERT_GE(crash.size(), 3);
    EXPECT_EQ(crash[0], "CRASH: Bad state: no report");
    EXPECT_TRUE(crash[1].startsWith("STACK: #0 ")) << crash[1].toStdString();
    EXPECT_EQ(console_, QStringList{"stage started"}) << "the crash is not printed";
    QFile::remove(logFile_);
}

namespace {
// Kept out of line so that it has a stack frame of its own.
[[gnu::noinline]] void thrower()
{
    throw std::runtime_error("Unhandled in a slot");
}

// An exception that tries to leave a noexcept function calls std::terminate, which is the path
// under test.
void throwThroughNoexcept() noexcept
{
    thrower();
}
} // namespace

TEST_F(FileLoggingTest, AnExceptionReachingTerminateLeavesACrashEntry)
{
    // The statement runs and dies in a child process. What it wrote to the log file is still there
    // for the parent to read.
    EXPECT_DEATH(
        {
            startFileLogging(logFile_);
            throwThroughNoexcept();
        },
        "");
    const QStringList logged = entries();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("CRASH: Unhandled in a slot\nSTACK: #0 ")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains("\n#1 ")) << "one frame per line";
}
