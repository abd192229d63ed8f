/*
 * Copies console lines, Qt messages and the cause of a terminate into one log file while the
 * earlier handlers keep running. Starting installs three handlers and keeps the ones they displace
 * in a shared state; each new handler writes its entry, then calls the displaced one. Entries go
 * through appendLogLine, which opens and closes the file each time under the state's mutex.
 * Stopping puts the displaced handlers back.
 */
#include "file_logging.h"

#include "console.h"
#include "error.h"
#include "package_info.h"
#include "private_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRecursiveMutex>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <stdexcept>

namespace parlavox::core {

namespace {

struct FileLoggingState {
    // Recursive because a Qt message raised on the same thread while an entry is being written
    // comes back through copyMessageToLog and locks again.
    QRecursiveMutex mutex; // guards the fields below and every append
    std::optional<QString> logFile;
    PrintHook previousPrint;
    QtMessageHandler previousMessageHandler = nullptr;
    std::terminate_handler previousTerminate = nullptr;
};

FileLoggingState& state()
{
    static FileLoggingState s;
    return s;
}

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool appendTo(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Created readable by the user only: the log may name reports and files.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kPrivateFile)) return false;
    // A short write counts as a failure, and the flush brings out errors that buffering would
    // hide.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written;
}

void forwardPrintToLog(const QString& line)
{
    appendLogLine(line);
    PrintHook parent;
    {
        QMutexLocker lock(&state().mutex);
        // Copied under the lock but called after it, so a slow printer does not hold up other
        // threads' log entries.
        parent = state().previousPrint;
    }
    if (parent) parent(line);
}

void copyMessageToLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debug output is a developer's aid: a production build keeps it out of the file.
    if (!(isProductionBundle() && type == QtDebugMsg)) {
        appendLogLine(qFormatLogMessage(type, context, message));
    }
    QtMessageHandler parent;
    {
        QMutexLocker lock(&state().mutex);
        parent = state().previousMessageHandler;
    }
    // Also reached by the debug messages left out of the file, so they still get to the earlier
    // handler.
    if (parent) parent(type, context, message);
}

[[noreturn]] void logCrashThenTerminate()
{
    // Null when std::terminate was called with no exception being handled.
    const std::exception_ptr error = std::current_exception();
    logCrash(error ? failureText(error) : QStringLiteral("terminate called without an exception"), currentStackTrace());
    std::terminate_handler parent;
    {
        QMutexLocker lock(&state().mutex);
        parent = state().previousTerminate;
    }
    if (parent) parent();
    // Ends the process even if the earlier handler is missing or returns, as [[noreturn]]
    // requires.
    std::abort();
}

// "lib.so(_ZN3fooEv+0x1c) [0x7f...]" with the symbol demangled.
QString describeFrame(const char* symbol)
{
    const QString text = QString::fromLocal8Bit(symbol);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype plus = text.indexOf(QLatin1Char('+'), open);
    // In "lib.so(_ZN3fooEv+0x1c)" open is 6 and plus is 16, which leaves the nine characters of
    // the name. A frame such as "lib.so(+0x1c)" has plus right after open, so there is no name and
    // the text stays as it is.
    if (open < 0 || plus <= open + 1) return text;
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    // Plain C names such as main are not mangled and end here with their text unchanged.
    if (status != 0 || !demangled) return text;
    const QString result = text.left(open + 1) + QString::fromLocal8Bit(demangled) + text.mid(plus);
    // __cxa_demangle allocates the buffer with malloc, so it must be released with free.
    std::free(demangled);
    return result;
}

} // namespace

QString defaultLogFilePath()
{
    return applicationSupportPath() + QStringLiteral("/parlavox_logs.txt");
}

QString formatLogEntry(const QDateTime& localTime, const QString& message)
{
    return QLatin1Char('[') + localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("] ") + message
        + QLatin1Char('\n');
}

void startFileLogging(const QString& logFile)
{
    FileLoggingState& s = state();
    // A file left by an earlier version may be readable by others.
    if (QFileInfo::exists(logFile)) QFile::setPermissions(logFile, kPrivateFile);
    {
        QMutexLocker lock(&s.mutex);
        const bool alreadyOn = s.logFile.has_value();
        s.logFile = logFile;
        // A second start only switches the file. Installing again would save our own handlers as
        // the previous ones, and they would then call themselves without end.
        if (alreadyOn) return;
    }
    PrintHook previousPrint = setPrintHook(forwardPrintToLog);
    std::terminate_handler previousTerminate = std::set_terminate(logCrashThenTerminate);
    QMutexLocker lock(&s.mutex);
    s.previousPrint = std::move(previousPrint);
    s.previousTerminate = previousTerminate;
    // Installed while the lock is held: a message arriving from another thread waits in
    // appendLogLine until the previous handler is stored.
    s.previousMessageHandler = qInstallMessageHandler(copyMessageToLog);
}

void stopFileLogging()
{
    FileLoggingState& s = state();
    PrintHook previousPrint;
    {
        QMutexLocker lock(&s.mutex);
        // Without this check a second stop would install the cleared, null handlers.
        if (!s.logFile) return;
        s.logFile.reset();
        qInstallMessageHandler(s.previousMessageHandler);
        std::set_terminate(s.previousTerminate);
        previousPrint = std::move(s.previousPrint);
        s.previousMessageHandler = nullptr;
        s.previousTerminate = nullptr;
    }
    // Done after the lock is released, so the print hook's mutex is not taken while the state's is
    // held.
    setPrintHook(std::move(previousPrint));
}

std::optional<QString> currentLogFile()
{
    QMutexLocker lock(&state().mutex);
    return state().logFile;
}

void appendLogLine(const QString& message)
{
    // Held through the retry as well, so entries from several threads neither mix nor change file
    // halfway, and their times are taken in the order they are written.
    QMutexLocker lock(&state().mutex);
    if (!state().logFile) return;
    const QString path = *state().logFile;
    const QByteArray bytes = formatLogEntry(QDateTime::currentDateTime(), message).toUtf8();
    // A missing folder is created once; any other failure loses this entry only.
    if (appendTo(path, bytes)) return;
    try {
        ensurePrivateDirectory(QFileInfo(path).path());
    } catch (const std::exception&) {
        return;
    }
    appendTo(path, bytes);
}

void logCrash(const QString& error, const QString& stackTrace)
{
    appendLogLine(QStringLiteral("CRASH: ") + error + QStringLiteral("\nSTACK: ") + stackTrace);
}

QString currentStackTrace()
{
    // Deeper stacks are cut at 64 frames. A count of 10 gives nine lines, #0 to #8, starting with
    // the caller.
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, count);
    if (!symbols) return QStringLiteral("(no stack trace)");
    QStringList lines;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) {
        lines << QStringLiteral("#%1 %2").arg(i - 1).arg(describeFrame(symbols[i]));
    }
    // The array and its strings are one malloc block, so a single free releases both, and only
    // after the last string is read.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

void reportUncaughtException(std::exception_ptr error)
{
    const QString text = failureText(error);
    // When called from a catch block the stack is already unwound, so this shows where the
    // exception was caught, not where it was thrown.
    const QString stack = currentStackTrace();
    if (currentLogFile()) {
        logCrash(text, stack);
        return;
    }
    const QByteArray bytes =
        (QStringLiteral("Uncaught error: ") + text + QStringLiteral("\n") + stack + QStringLiteral("\n")).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QCoro::Task<> runWithFileLogging(PreferencesStore& store, AppStage stage)
{
    // Kept outside the try so that a failure to find the folder reaches the awaiter.
    startFileLogging(defaultLogFilePath());
    try {
        QCoro::Task<> running = stage(store); // bound first: GCC co_await temporaries
        co_await running;
    } catch (...) {
        // The exception ends here and the task completes normally; logging stays on afterwards.
        reportUncaughtException(std::current_exception());
    }
}

} // namespace parlavox::core
