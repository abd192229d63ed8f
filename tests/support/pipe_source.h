#pragma once

#include "support/pulse_pipe_source.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace parlavox::testing {

// Runs a program to its end and gives its standard output; a failure fails the test.
inline QByteArray runProgram(const QString& program, const QStringList& arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// Synthetic French speech as raw 16 kHz mono 16-bit PCM (espeak-ng, then sox).
inline QByteArray makeSpeechPcm(const QTemporaryDir& dir, const QString& text,
                                const QString& name = QStringLiteral("speech"))
{
    const QString wav = dir.filePath(name + QStringLiteral(".wav"));
    const QString raw = dir.filePath(name + QStringLiteral(".raw"));
    runProgram(QStringLiteral("espeak-ng"),
               {QStringLiteral("-v"), QStringLiteral("fr"), QStringLiteral("-w"), wav, text});
    runProgram(QStringLiteral("sox"),
               {wav, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"), QStringLiteral("1"),
                QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer"),
                QStringLiteral("-t"), QStringLiteral("raw"), raw});
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no speech at " << raw.toStdString();
        return {};
    }
    return file.readAll();
}

// The pipe source of the tests: anything that goes wrong with it fails the test.
class PipeSource : public PulsePipeSource {
public:
    explicit PipeSource(const QString& label = QStringLiteral("TestMic"))
        : PulsePipeSource([](const QString& message) { ADD_FAILURE() << message.toStdString(); }, label)
    {}
};

} // namespace parlavox::testing
