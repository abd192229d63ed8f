#pragma once

#include "async.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>

namespace parlavox::testing {

// A microphone stand-in on the harness's PulseAudio: a pipe source (16 kHz mono s16le) that
// delivers what is fed to it at real-time pace. Qt's default input does not follow
// PulseAudio's default source, so recordings pick it by deviceId(). What goes wrong is given
// to `onFailure` (a test fails, a benchmark ends).
class PulsePipeSource {
public:
    using FailureHandler = std::function<void(const QString& message)>;

    PulsePipeSource(FailureHandler onFailure, const QString& label) : onFailure_(std::move(onFailure))
    {
        static std::atomic<int> counter{0};
        name_ = QStringLiteral("parlavox_mic_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        fifo_ = dir_.filePath(QStringLiteral("mic.fifo"));
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                     QStringLiteral("source_name=") + name_, QStringLiteral("file=") + fifo_,
                     QStringLiteral("format=s16le"), QStringLiteral("rate=16000"), QStringLiteral("channels=1"),
                     QStringLiteral("source_properties=device.description=") + label});
        if (!pactl.waitForFinished(120000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0) {
            onFailure_(QStringLiteral("pactl load-module failed: ") + QString::fromUtf8(pactl.readAllStandardError()));
            return;
        }
        module_ = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        // Qt learns of the new source through PulseAudio's events.
        ready_ = waitUntil([this] { return !device().isNull(); }, 10000);
        if (!ready_) onFailure_(QStringLiteral("Qt never listed the pipe source ") + name_);
    }

    ~PulsePipeSource()
    {
        if (feeder_) {
            feeder_->kill();
            feeder_->waitForFinished(5000);
        }
        if (!module_.isEmpty()) {
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module_});
        }
    }

    PulsePipeSource(const PulsePipeSource&) = delete;
    PulsePipeSource& operator=(const PulsePipeSource&) = delete;

    bool isReady() const { return ready_; }
    QString deviceId() const { return name_; }
    QAudioDevice device() const
    {
        for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
            if (device.id() == name_.toUtf8()) return device;
        }
        return {};
    }

    // Starts writing `pcm` at real-time pace; returns at once. Then, as a microphone in a quiet
    // room, the source goes on with silence until the next feed, unless `thenNothing`: then
    // it sends nothing more, as a suspended device.
    void feed(const QByteArray& pcm, bool thenNothing = false)
    {
        const QString file = dir_.filePath(QStringLiteral("feed%1.raw").arg(++feeds_));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(pcm) != pcm.size())
            onFailure_(QStringLiteral("cannot stage the feed"));
        out.close();
        feeder_ = std::make_unique<QProcess>();
        spoken_ = false;
        QObject::connect(feeder_.get(), &QProcess::readyReadStandardOutput,
                         [this] { spoken_ = spoken_ || feeder_->readAllStandardOutput().contains("spoken"); });
        QStringList arguments{QStringLiteral(PARLAVOX_TOOLS_DIR "/feed_pipe_source.py")};
        if (!thenNothing) arguments << QStringLiteral("--then-silence");
        feeder_->start(QStringLiteral("/usr/bin/python3"), arguments << fifo_ << file);
        if (!feeder_->waitForStarted(10000)) onFailure_(QStringLiteral("the feeder did not start"));
    }

    // The fed PCM is still being played (the silence after it does not count).
    bool isFeeding() const { return feeder_ && feeder_->state() != QProcess::NotRunning && !spoken_; }

    // Removes the source from PulseAudio, as unplugging a microphone does: PulseAudio moves
    // the streams recording from it to another source.
    void unplug()
    {
        if (module_.isEmpty()) return;
        if (QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module_}) != 0)
            onFailure_(QStringLiteral("pactl unload-module failed"));
        module_.clear();
    }

private:
    FailureHandler onFailure_;
    QTemporaryDir dir_;
    QString name_;
    QString fifo_;
    QString module_;
    bool ready_ = false;
    bool spoken_ = false;
    int feeds_ = 0;
    std::unique_ptr<QProcess> feeder_;
};

} // namespace parlavox::testing
