#pragma once

#include "app/audio/audio_player.h"

#include <QAudioSink>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <memory>

namespace parlavox::audio {

// Plays 16-bit PCM WAV files (the takes and the microphone test) through Qt Multimedia's
// audio sink on the default output. Positions come from the samples the device has played.
// The sink holds a second ahead, so that a busy event loop does not cut the sound, and a
// source completes once the device has played its end, not when its last bytes were handed over.
class WavAudioPlayer : public AudioPlayer {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPositionInterval{50};
    static constexpr std::chrono::milliseconds kSinkBuffer{1000};

    explicit WavAudioPlayer(QObject* parent = nullptr);
    ~WavAudioPlayer() override;

    QCoro::Task<> setSource(QString path) override;
    QCoro::Task<> setPlaybackRate(double rate) override;
    QCoro::Task<> seek(Microseconds position) override;
    QCoro::Task<> resume() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    void dispose() override;

    bool isPlaying() const { return playing_; }

private:
    void startSink();
    void stopSink();
    Microseconds position() const;
    void onSinkState(QAudio::State state);
    // Completes the source once the device has played what it held, or could not in time.
    void checkDrained();

    std::unique_ptr<QFile> file_;
    // The samples the sink reads, from where it started to the end of the data.
    std::unique_ptr<QIODevice> samples_;
    std::unique_ptr<QAudioSink> sink_;
    // Every sample is handed over: the sink plays what it still holds.
    bool draining_ = false;
    QElapsedTimer drainClock_;
    WavInfo info_;
    Microseconds base_{0};
    bool playing_ = false;
    QTimer positionTimer_;
};

} // namespace parlavox::audio
