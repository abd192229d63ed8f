#pragma once

#include "app/audio/audio_player.h"

#include <QAudioSink>
#include <QFile>
#include <QTimer>

#include <memory>

namespace parlavox::audio {

// Plays 16-bit PCM WAV files (the takes and the microphone test) through Qt Multimedia's
// audio sink on the default output. Positions come from the samples handed to the device.
class WavAudioPlayer : public AudioPlayer {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPositionInterval{50};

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

    std::unique_ptr<QFile> file_;
    std::unique_ptr<QAudioSink> sink_;
    WavInfo info_;
    Microseconds base_{0};
    bool playing_ = false;
    QTimer positionTimer_;
};

} // namespace parlavox::audio
