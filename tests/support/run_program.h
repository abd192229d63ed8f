#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <QtGlobal>

namespace parlavox::testing {

// Runs a tool to its end and gives its standard output; a tool that fails or runs longer than
// the time given ends the program with the tool's error text.
inline QByteArray runProgram(const QString& program, const QStringList& arguments, int timeoutMs = 1800000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    }
    return process.readAllStandardOutput();
}

} // namespace parlavox::testing
