#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QDateTime;

namespace parlavox::core {

class PreferencesStore;

// The log file "parlavox_logs.txt" in the application-support folder. Throws
// core::Error when that folder is unknown.
QString defaultLogFilePath();

// One log-file entry: "[" + the local time to the second in ISO-8601 form (no fraction, no
// zone) + "] " + the message + a line feed.
QString formatLogEntry(const QDateTime& localTime, const QString& message);

// Starts copying every console line into the file: console prints (printLine) and Qt messages
// are appended, then passed on to the handlers that were there before; an exception that
// reaches std::terminate is recorded as a crash entry. Nothing is created until a line comes.
void startFileLogging(const QString& logFile);

// Stops file logging and puts the previous handlers back.
void stopFileLogging();

// The file being written while file logging is on.
std::optional<QString> currentLogFile();

// Appends one entry to the log file (open, append, flush, close). Does nothing while file
// logging is off; a failed write loses the entry silently.
void appendLogLine(const QString& message);

// Appends the crash entry "CRASH: <error>\nSTACK: <stack>".
void logCrash(const QString& error, const QString& stackTrace);

// The calling thread's stack, one frame per line, from backtrace().
QString currentStackTrace();

// An exception that nobody caught, at the boundary of the event loop or of the application
// stage: a crash entry while file logging is on (not printed), otherwise printed on standard
// error. The application goes on.
void reportUncaughtException(std::exception_ptr error);

using AppStage = std::function<QCoro::Task<>(PreferencesStore&)>;

// Starts file logging into defaultLogFilePath() and runs the stage inside the guard: an
// exception escaping the stage becomes a crash entry. Throws when the application-support
// folder is unknown (before anything runs).
QCoro::Task<> runWithFileLogging(PreferencesStore& store, AppStage stage);

} // namespace parlavox::core
