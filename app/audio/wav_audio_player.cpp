#include "wav_audio_player.h"

#include "app/core/error.h"

#include <QMediaDevices>

namespace parlavox::audio {

namespace {

// A file's samples from its current position to `end`, read in turn. Its size is what is left:
// the sound server starts playing once that much is buffered, also for a source shorter than
// the sink's buffer (the whole file's size, header included, would never be reached).
class PcmSamples : public QIODevice {
public:
    PcmSamples(QFile& file, qint64 end) : file_(file), end_(end) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return std::max<qint64>(0, end_ - file_.pos()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 wanted = std::min(maxSize, bytesAvailable());
        return wanted > 0 ? file_.read(data, wanted) : 0;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& file_;
    qint64 end_;
};

} // namespace

WavAudioPlayer::WavAudioPlayer(QObject* parent) : AudioPlayer(parent)
{
    positionTimer_.setInterval(kPositionInterval);
    connect(&positionTimer_, &QTimer::timeout, this, [this] {
        emit positionChanged(position());
        if (draining_) checkDrained();
    });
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
        if (draining_) drainClock_.start();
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
    samples_ = std::make_unique<PcmSamples>(*file_, info_.dataOffset + info_.dataLength);
    sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    sink_->setBufferSize(qsizetype(info_.sampleRate * info_.bytesPerFrame() * kSinkBuffer.count() / 1000));
    connect(sink_.get(), &QAudioSink::stateChanged, this, &WavAudioPlayer::onSinkState);
    sink_->start(samples_.get());
    if (sink_->error() != QAudio::NoError) {
        sink_.reset();
        samples_.reset();
        throw core::Error("the audio output could not start");
    }
    playing_ = true;
    positionTimer_.start();
}

void WavAudioPlayer::stopSink()
{
    positionTimer_.stop();
    playing_ = false;
    draining_ = false;
    if (!sink_) return;
    const Microseconds reached = position();
    sink_->disconnect(this);
    sink_->stop();
    // Often called from the sink's own state signal: it is deleted once that returns, and what
    // it read from with it.
    sink_.release()->deleteLater();
    samples_.release()->deleteLater();
    base_ = reached;
}

Microseconds WavAudioPlayer::position() const
{
    if (!sink_) return base_;
    return std::min(base_ + Microseconds(sink_->processedUSecs()), wavDuration(info_));
}

void WavAudioPlayer::onSinkState(QAudio::State state)
{
    // Idle with every sample handed over: the sink still plays what it holds; stopping it now
    // would cut the take's end.
    if (state == QAudio::IdleState && samples_ && samples_->atEnd()) {
        if (!draining_) {
            draining_ = true;
            drainClock_.start();
        }
        checkDrained();
    } else if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError) {
        stopSink();
    }
}

void WavAudioPlayer::checkDrained()
{
    const Microseconds end = wavDuration(info_);
    // What the sink holds plays within its buffer's length, unless the sound server stalls.
    if (position() < end && std::chrono::milliseconds(drainClock_.elapsed()) < 2 * kSinkBuffer) return;
    stopSink();
    base_ = end;
    emit positionChanged(end);
    emit completed();
}

} // namespace parlavox::audio
