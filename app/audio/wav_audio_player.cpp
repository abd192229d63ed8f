#include "wav_audio_player.h"

#include "app/core/error.h"

#include <QMediaDevices>

namespace parlavox::audio {

WavAudioPlayer::WavAudioPlayer(QObject* parent) : AudioPlayer(parent)
{
    positionTimer_.setInterval(kPositionInterval);
    connect(&positionTimer_, &QTimer::timeout, this, [this] { emit positionChanged(position()); });
}

WavAudioPlayer::~WavAudioPlayer()
{
    dispose();
}

QCoro::Task<> WavAudioPlayer::setSource(QString path)
{
    stopSink();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        throw core::Error(QStringLiteral("Cannot open %1: %2").arg(path, file->errorString()).toStdString());
    }
    const WavInfo info = parseWavHeader(file->read(65536), file->size());
    if (info.formatTag != kWavFormatPcm || info.bitsPerSample != 16 || info.channels < 1 || info.sampleRate <= 0) {
        throw core::Error(QStringLiteral("%1 is not a 16-bit PCM WAV file").arg(path).toStdString());
    }
    // Reading the header moved the file on: playback starts at the first sample.
    if (!file->seek(info.dataOffset)) throw core::Error(QStringLiteral("Cannot read %1").arg(path).toStdString());
    file_ = std::move(file);
    info_ = info;
    base_ = Microseconds{0};
    emit durationChanged(wavDuration(info_));
    co_return;
}

QCoro::Task<> WavAudioPlayer::setPlaybackRate(double rate)
{
    if (rate != 1.0) throw core::ArgumentError("only the recorded rate is played");
    co_return;
}

QCoro::Task<> WavAudioPlayer::seek(Microseconds position)
{
    if (!file_) throw core::Error("no source to seek in");
    const bool wasPlaying = playing_;
    stopSink();
    const qint64 frame = std::clamp<qint64>(position.count() * info_.sampleRate / 1000000, 0, info_.frameCount());
    base_ = Microseconds(frame * 1000000 / info_.sampleRate);
    if (!file_->seek(info_.dataOffset + frame * info_.bytesPerFrame())) throw core::Error("cannot seek in the file");
    if (wasPlaying) startSink();
    co_return;
}

QCoro::Task<> WavAudioPlayer::resume()
{
    if (!file_) throw core::Error("no source to play");
    if (playing_) co_return;
    if (sink_ && sink_->state() == QAudio::SuspendedState) {
        sink_->resume();
        playing_ = true;
        positionTimer_.start();
    } else {
        if (file_->pos() >= info_.dataOffset + info_.dataLength) co_return; // at the end: nothing to play
        startSink();
    }
    co_return;
}

QCoro::Task<> WavAudioPlayer::pause()
{
    if (sink_ && playing_) {
        sink_->suspend();
        emit positionChanged(position());
    }
    playing_ = false;
    positionTimer_.stop();
    co_return;
}

QCoro::Task<> WavAudioPlayer::stop()
{
    stopSink();
    file_.reset();
    base_ = Microseconds{0};
    co_return;
}

void WavAudioPlayer::dispose()
{
    stopSink();
    file_.reset();
}

void WavAudioPlayer::startSink()
{
    QAudioFormat format;
    format.setSampleRate(int(info_.sampleRate));
    format.setChannelCount(info_.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    const qint64 position = std::max<qint64>(file_->pos(), info_.dataOffset);
    base_ = Microseconds((position - info_.dataOffset) / info_.bytesPerFrame() * 1000000 / info_.sampleRate);
    file_->seek(position);
    sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    connect(sink_.get(), &QAudioSink::stateChanged, this, &WavAudioPlayer::onSinkState);
    sink_->start(file_.get());
    if (sink_->error() != QAudio::NoError) {
        sink_.reset();
        throw core::Error("the audio output could not start");
    }
    playing_ = true;
    positionTimer_.start();
}

void WavAudioPlayer::stopSink()
{
    positionTimer_.stop();
    playing_ = false;
    if (!sink_) return;
    const Microseconds reached = position();
    sink_->disconnect(this);
    sink_->stop();
    // Often called from the sink's own state signal: it is deleted once that returns.
    sink_.release()->deleteLater();
    base_ = reached;
}

Microseconds WavAudioPlayer::position() const
{
    if (!sink_) return base_;
    return std::min(base_ + Microseconds(sink_->processedUSecs()), wavDuration(info_));
}

void WavAudioPlayer::onSinkState(QAudio::State state)
{
    // Idle with the whole file handed over: the source played to its end.
    if (state == QAudio::IdleState && file_ && file_->atEnd()) {
        const Microseconds end = wavDuration(info_);
        stopSink();
        base_ = end;
        emit positionChanged(end);
        emit completed();
    } else if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError) {
        stopSink();
    }
}

} // namespace parlavox::audio
