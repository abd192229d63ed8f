#pragma once

#include "support/async.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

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

// A microphone stand-in on the harness's PulseAudio: a pipe source (16 kHz mono s16le) that
// delivers what is fed to it at real-time pace. Qt's default input does not follow
// PulseAudio's default source, so recordings pick it by deviceId().
class PipeSource {
public:
    explicit PipeSource(const QString& label = QStringLiteral("TestMic"))
    {
        static std::atomic<int> counter{0};
        name_ = QStringLiteral("parlavox_mic_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        fifo_ = dir_.filePath(QStringLiteral("mic.fifo"));
        const QByteArray index = runProgram(QStringLiteral("pactl"),
                                            {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                                             QStringLiteral("source_name=") + name_, QStringLiteral("file=") + fifo_,
                                             QStringLiteral("format=s16le"), QStringLiteral("rate=16000"),
                                             QStringLiteral("channels=1"),
                                             QStringLiteral("source_properties=device.description=") + label});
        module_ = QString::fromUtf8(index).trimmed();
        if (module_.isEmpty()) return;
        // Qt learns of the new source through PulseAudio's events.
        ready_ = waitUntil([this] { return !device().isNull(); }, 10000);
        if (!ready_) ADD_FAILURE() << "Qt never listed the pipe source " << name_.toStdString();
    }

    ~PipeSource()
    {
        if (feeder_) {
            feeder_->kill();
            feeder_->waitForFinished(5000);
        }
        if (!module_.isEmpty()) {
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module_});
        }
    }

    bool isReady() const { return ready_; }
    QString deviceId() const { return name_; }
    QAudioDevice device() const
    {
        for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
            if (device.id() == name_.toUtf8()) return device;
        }
        return {};
    }

    // Starts writing `pcm` at real-time pace; returns at once.
    void feed(const QByteArray& pcm)
    {
        const QString file = dir_.filePath(QStringLiteral("feed%1.raw").arg(++feeds_));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(pcm) != pcm.size()) ADD_FAILURE() << "cannot stage the feed";
        out.close();
        feeder_ = std::make_unique<QProcess>();
        feeder_->start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(PARLAVOX_TOOLS_DIR "/feed_pipe_source.py"), fifo_, file});
        if (!feeder_->waitForStarted(10000)) ADD_FAILURE() << "the feeder did not start";
    }

    bool isFeeding() const { return feeder_ && feeder_->state() != QProcess::NotRunning; }

private:
    QTemporaryDir dir_;
    QString name_;
    QString fifo_;
    QString module_;
    bool ready_ = false;
    int feeds_ = 0;
    std::unique_ptr<QProcess> feeder_;
};

} // namespace parlavox::testing
