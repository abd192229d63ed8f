#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace parlavox::testing {

// Runs a program by argument list and fails the test when it does not succeed.
inline bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// A whisper.cpp model with random weights written by tools/make_whisper_model.py.
inline QString makeWhisperModel(const QTemporaryDir& dir, const QString& name, const QStringList& options = {})
{
    const QString path = dir.filePath(name);
    runTool(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(PARLAVOX_TOOLS_DIR "/make_whisper_model.py"), path} + options);
    return path;
}

// A few seconds of synthetic French speech (espeak-ng writes 22,050 Hz mono).
inline QString makeSpeechWav(const QTemporaryDir& dir, const QString& name,
                             const QString& text = QStringLiteral("Bonjour, ceci est une dictée de compte rendu."))
{
    const QString path = dir.filePath(name);
    runTool(QStringLiteral("espeak-ng"),
            {QStringLiteral("-v"), QStringLiteral("fr"), QStringLiteral("-w"), path, text});
    return path;
}

// `bytes` written to `name` in `dir`; the file's path.
inline QString writeFileIn(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return file.fileName();
}

// The folder the test programs and the native libraries share.
inline QString binaryFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace parlavox::testing
