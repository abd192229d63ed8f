#pragma once

#include "app/audio/input_device.h"
#include "app/audio/microphone_recorder.h"
#include "app/audio/recorder_state.h"
#include "app/audio/wav_format.h"
#include "app/audio/wav_stream_writer.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QStringList>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace parlavox::audio {

// A finished take: its WAV file, the time recorded (none below 1 ms) and the report it was
// started for (none: started for no report).
struct RecordedTake {
    QString path;
    std::optional<Microseconds> duration;
    std::optional<QString> reportId;
};

// The dictation recorder: one take at a time into a 16 kHz mono 16-bit WAV in the audio cache
// folder, with its state, recorded time (the length of the audio received, not the time on
// the wall) and input levels calibrated against the room noise measured at the start of each
// take. In stream mode (live preview) the App writes the file
// and republishes each PCM chunk through pcmChunk. UI thread only.
class RecorderSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(int state READ stateIndex NOTIFY stateChanged)
    Q_PROPERTY(QList<double> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(qint64 elapsedMs READ elapsedMs NOTIFY elapsedChanged)

public:
    static constexpr int kMaxLevels = 400;
    static constexpr int kCalibrationReadings = 5;
    static constexpr double kInitialLevelFloor = -160.0;
    static constexpr std::chrono::milliseconds kAmplitudeInterval{66};
    static constexpr std::chrono::milliseconds kElapsedTick{50};

    // Records through Qt Multimedia.
    explicit RecorderSession(QObject* parent = nullptr);
    explicit RecorderSession(std::unique_ptr<MicrophoneRecorder> recorder, QObject* parent = nullptr);
    ~RecorderSession() override;

    // Starts a take for the report `reportId` (the device is used when it is listed, else the
    // system default): the take's file names that report from its creation on, so that a take
    // left by an interrupted run still goes back to it. Nothing happens unless idle, or while
    // an earlier start is still under way. Throws MicrophoneError, or AudioFolderFullError when
    // the audio cache folder has no room for the take's file.
    QCoro::Task<> start(std::optional<InputDevice> device, bool livePreview,
                        std::optional<QString> reportId = std::nullopt);
    QCoro::Task<> pause();
    QCoro::Task<> resume();
    // Ends the take and checks its header; none when no take is held.
    QCoro::Task<std::optional<RecordedTake>> stop();
    // Back to idle with nothing shown; the take's file stays in the audio cache folder.
    QCoro::Task<> discard();
    // Once, at shutdown: releases the recorder and deletes the audio cache folder, except the
    // files in `keep` (takes still waiting in the operation queue).
    QCoro::Task<> dispose(QStringList keep = {});

    RecorderState state() const { return state_.value(); }
    int stateIndex() const { return int(state()); }
    QBindable<RecorderState> bindableState() { return &state_; }
    bool isRecording() const { return state() == RecorderState::recording; }
    // A start is waiting for the recorder.
    bool isStarting() const { return starting_; }

    QList<double> levels() const { return levels_.value(); }
    QBindable<QList<double>> bindableLevels() { return &levels_; }
    std::chrono::milliseconds elapsed() const { return elapsed_.value(); }
    qint64 elapsedMs() const { return elapsed().count(); }
    QBindable<std::chrono::milliseconds> bindableElapsed() { return &elapsed_; }
    const std::optional<QString>& currentPath() const { return currentPath_; }
    // The report the take held (recording or paused) was started for.
    const std::optional<QString>& currentReportId() const { return currentReportId_; }
    double levelFloor() const { return levelFloor_; }
    MicrophoneRecorder& recorder() { return *recorder_; }

    QString toString() const
    {
        return QStringLiteral("RecorderSession(") + audio::toString(state()) + QStringLiteral(")");
    }

Q_SIGNALS:
    void stateChanged();
    void levelsChanged();
    void elapsedChanged();
    // The PCM of the take in stream mode, as it arrives (16-bit little-endian mono, 16 kHz).
    void pcmChunk(const QByteArray& chunk);
    // The take's file could not take more audio (the audio cache is full): what was recorded
    // stays in it and nothing more is written. Once per take.
    void takeFileFull();
    // The take's microphone went away or went silent (MicrophoneRecorder::inputLost): what was
    // recorded stays and nothing more is. Once per take.
    void inputLost(parlavox::audio::MicrophoneFailure failure);

private:
    void startLevels();
    void resetLevels();
    void onAmplitude(double dbfs);
    void onPcmChunk(const QByteArray& chunk);
    QCoro::Task<> startStreaming(RecordingConfig config, QString path);
    void closeStreams();
    void startElapsedTimer();
    std::chrono::milliseconds stopwatchElapsed() const;
    // How long the audio received so far lasts.
    std::chrono::milliseconds recordedElapsed() const;

    std::unique_ptr<MicrophoneRecorder> recorder_;
    bool starting_ = false;
    bool paused_ = false;
    QList<double> history_;
    QList<double> calibration_;
    double levelFloor_ = kInitialLevelFloor;
    QMetaObject::Connection amplitudeConnection_;
    QMetaObject::Connection pcmConnection_;
    std::unique_ptr<WavStreamWriter> writer_;
    std::optional<QString> currentPath_;
    std::optional<QString> currentReportId_;
    QElapsedTimer stopwatch_;
    std::chrono::milliseconds stopwatchBanked_{0};
    qint64 recordedBytes_ = 0;
    QTimer elapsedTimer_;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(RecorderSession, RecorderState, state_, RecorderState::idle,
                                         &RecorderSession::stateChanged)
    Q_OBJECT_BINDABLE_PROPERTY(RecorderSession, QList<double>, levels_, &RecorderSession::levelsChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(RecorderSession, std::chrono::milliseconds, elapsed_,
                                         std::chrono::milliseconds{0}, &RecorderSession::elapsedChanged)
};

} // namespace parlavox::audio
