/*
 * Sends each console line to a replaceable hook, or to standard output while none is set. The hook
 * sits in one static slot behind a mutex, which both printing and replacing take.
 */
#include "console.h"

#include <QMutex>

#include <cstdio>

namespace parlavox::core {

namespace {

QMutex& hookMutex()
{
    static QMutex mutex;
    return mutex;
}

PrintHook& currentHook()
{
    static PrintHook hook;
    return hook;
}

void printToStandardOutput(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

void printLine(const QString& line)
{
    PrintHook hook;
    {
        QMutexLocker lock(&hookMutex());
        hook = currentHook();
    }
    // Called on a copy, after the lock is released, so a hook may itself print or replace the hook
    // without deadlocking.
    if (hook) {
        hook(line);
    } else {
        printToStandardOutput(line);
    }
}

PrintHook setPrintHook(PrintHook hook)
{
    QMutexLocker lock(&hookMutex());
    PrintHook previous = std::move(currentHook());
    currentHook() = std::move(hook);
    // The first caller gets the default printer, so it can forward lines without testing for an
    // empty hook.
    if (!previous) previous = printToStandardOutput;
    return previous;
}

} // namespace parlavox::core
