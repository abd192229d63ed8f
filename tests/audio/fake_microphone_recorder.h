/*
 * Answers recorder calls in tests without touching an audio device: public fields set the outcome
 * before a call, and counters and kept arguments show afterwards what was asked. A start in file
 * mode opens a WAV writer, a start in stream mode opens none, and the presence of that writer
 * decides whether an emitted chunk is appended to the file or sent out as a signal. stop() closes
 * the writer and hands the path back.
 */
#pragma once

#include "app/audio/microphone_recorder.h"
#include "app/audio/wav_stream_writer.h"

#include <QCoroSignal>

#include <stdexcept>

namespace parlavox::testing {

// A recorder that records what it is asked and answers what the test sets. Amplitudes and
// PCM chunks are emitted by the test (emitAmplitude, emitChunk).
class FakeMicrophoneRecorder : public audio::MicrophoneRecorder {
    Q_OBJECT

public:
    bool permission = true;
    std::optional<QString> listingError;
    audio::InputDevices devices{audio::InputDevice{QStringLiteral("usb-mic"), QStringLiteral("USB microphone")}};
    std::optional<QString> startError;
    // While set, listing waits until release() is called.
    bool holdListing = false;

    int listings = 0;
    int starts = 0;
    int cancels = 0;
    std::optional<audio::RecordingConfig> lastConfig;
    std::optional<QString> filePath;
    bool paused = false;
    bool amplitudeRunning = false;

    QCoro::Task<bool> hasPermission() override { co_return permission; }

    QCoro::Task<audio::InputDevices> listInputDevices() override
    {
        ++listings;
        // The flag is read once, before the wait, so clearing it does not wake a listing already
        // held; that takes release().
        if (holdListing) co_await qCoro(this, &FakeMicrophoneRecorder::released);
        if (listingError) throw std::runtime_error(listingError->toStdString());
        co_return audio::InputDevices(devices); // a copy: the member stays
    }

    QCoro::Task<> startToFile(audio::RecordingConfig config, QString path) override
    {
        // Counted before the refusal below, so a start that throws still shows up as an attempt.
        ++starts;
        lastConfig = config;
        if (startError) throw std::runtime_error(startError->toStdString());
        writer_ = std::make_unique<audio::WavStreamWriter>();
        writer_->open(path);
        filePath = path;
        co_return;
    }

    QCoro::Task<> startStream(audio::RecordingConfig config) override
    {
        ++starts;
        lastConfig = config;
        if (startError) throw std::runtime_error(startError->toStdString());
        co_return;
    }

    void startAmplitudeReadings(std::chrono::milliseconds) override { amplitudeRunning = true; }
    void stopAmplitudeReadings() override { amplitudeRunning = false; }
    QCoro::Task<> pause() override
    {
        paused = true;
        co_return;
    }
    QCoro::Task<> resume() override
    {
        paused = false;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        amplitudeRunning = false;
        if (writer_) writer_->close();
        writer_.reset();
        // The exchange empties filePath, so a second stop() without a new file start returns
        // nothing.
        co_return std::exchange(filePath, std::nullopt);
    }
    QCoro::Task<> cancel() override
    {
        ++cancels;
        amplitudeRunning = false;
        writer_.reset();
        co_return;
    }
    void dispose() override {}

    void release() { emit released(); }
    void emitAmplitude(double dbfs) { emit amplitudeChanged(dbfs); }
    // In file mode the chunk goes to the file, as a real recorder would write it.
    void emitChunk(const QByteArray& chunk)
    {
        if (paused) return;
        if (writer_) {
            writer_->append(chunk);
        } else {
            emit pcmChunk(chunk);
        }
        // Sent in both modes, with a size of 0 for an empty chunk, but not while paused.
        emit audioReceived(chunk.size());
    }
    void loseInput(audio::MicrophoneFailure failure) { emit inputLost(failure); }

Q_SIGNALS:
    void released();

private:
    std::unique_ptr<audio::WavStreamWriter> writer_;
};

} // namespace parlavox::testing
