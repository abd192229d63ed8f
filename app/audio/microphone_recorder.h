#pragma once

#include "app/audio/input_device.h"
#include "app/audio/microphone_error.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace parlavox::audio {

// What a take or a microphone test asks of the recorder. Automatic gain, echo cancellation
// and noise suppression are always off; an interruption pauses.
struct RecordingConfig {
    enum class Encoder { wavFile, pcm16Stream };

    Encoder encoder = Encoder::wavFile;
    int bitRate = 128000;
    int sampleRate = 16000;
    int channels = 1;
    std::optional<InputDevice> device; // none: the system default
};

// The microphone: one recording at a time, 16-bit little-endian PCM. Operations run in call
// order; UI thread only. Amplitude readings (dBFS, 0 = full scale) and PCM chunks (stream
// mode) arrive as signals on the UI thread.
class MicrophoneRecorder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<bool> hasPermission() = 0;
    // May throw when the devices cannot be listed.
    virtual QCoro::Task<InputDevices> listInputDevices() = 0;
    // The recorder writes a WAV file at `path`. Throws when recording cannot start.
    virtual QCoro::Task<> startToFile(RecordingConfig config, QString path) = 0;
    // PCM chunks arrive through pcmChunk. Throws when recording cannot start.
    virtual QCoro::Task<> startStream(RecordingConfig config) = 0;
    // amplitudeChanged every interval while recording, until cancel or stop.
    virtual void startAmplitudeReadings(std::chrono::milliseconds interval) = 0;
    virtual void stopAmplitudeReadings() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> resume() = 0;
    // Ends the recording; the path of the file it wrote in file mode.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Ends any recording without keeping it and stops the amplitude readings.
    virtual QCoro::Task<> cancel() = 0;
    virtual void dispose() = 0;

Q_SIGNALS:
    void pcmChunk(const QByteArray& chunk);
    void amplitudeChanged(double dbfs);
    // File mode: the WAV file could not take more audio (its disk is full); what was written
    // stays and nothing more is. Once per recording.
    void fileWriteFailed();
    // The bytes of PCM that arrived from the device, in both modes, as they arrive.
    void audioReceived(qint64 bytes);
    // The device of the recording went away (`disconnected`), or stopped sending samples for
    // about a second after it had sent some (`silent`). Nothing more of it is recorded: the
    // sound server may have moved the stream to another device. Once per recording.
    void inputLost(parlavox::audio::MicrophoneFailure failure);
};

} // namespace parlavox::audio
