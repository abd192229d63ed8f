#pragma once

#include "app/audio/microphone_recorder.h"
#include "app/audio/wav_stream_writer.h"

#include <QAudioSource>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace parlavox::audio {

// The microphone through Qt Multimedia (QAudioSource over PulseAudio or PipeWire). Devices are
// chosen by id; Linux has no per-application microphone permission, so permission is granted
// and a refusal by the sound server shows as a start failure.
class QtMicrophoneRecorder : public MicrophoneRecorder {
    Q_OBJECT

public:
    // Longer than this without a sample, a device that was sending is taken as lost.
    static constexpr std::chrono::milliseconds kSilenceLimit{1000};

    explicit QtMicrophoneRecorder(QObject* parent = nullptr);
    ~QtMicrophoneRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<InputDevices> listInputDevices() override;
    QCoro::Task<> startToFile(RecordingConfig config, QString path) override;
    QCoro::Task<> startStream(RecordingConfig config) override;
    void startAmplitudeReadings(std::chrono::milliseconds interval) override;
    void stopAmplitudeReadings() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> resume() override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<> cancel() override;
    void dispose() override;

private:
    void startSource(const RecordingConfig& config);
    void readAvailable();
    void emitAmplitude();
    void checkDevicePresent();
    void checkSamplesFlow();
    void loseInput(MicrophoneFailure failure);
    // Stops the source and closes the file; the path written in file mode.
    std::optional<QString> finish();

    std::unique_ptr<QAudioSource> source_;
    QPointer<QIODevice> input_;
    std::unique_ptr<WavStreamWriter> writer_;
    bool fileFullTold_ = false;
    QString filePath_;
    QTimer amplitudeTimer_;
    double sumOfSquares_ = 0.0;
    qint64 samplesSinceReading_ = 0;
    // The device recorded from, and whether it was lost; the time since the last samples
    // (invalid before the first ones and while paused).
    QByteArray deviceId_;
    bool lost_ = false;
    std::unique_ptr<QMediaDevices> devices_;
    QElapsedTimer sinceSamples_;
    QTimer flowTimer_;
};

} // namespace parlavox::audio
