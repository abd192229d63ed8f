/*
 * Runs one dictation take at a time, from choosing the input device to handing over a WAV file. In
 * file mode the recorder writes the file; in stream mode its chunks arrive here, go into the
 * writer and are passed on as a signal. The state changes only once the recorder's own call has
 * ended, except in discard. Two clocks run side by side: the bytes received drive the time shown,
 * while a stopwatch, banked at each pause, supplies the duration for the header check. Amplitude
 * readings take a separate path, first setting the floor, then filling the meter.
 */
#include "recorder_session.h"

#include "app/audio/audio_cache_directory.h"
#include "app/audio/input_level.h"
#include "app/audio/usable_input_devices.h"
#include "app/audio/microphone_error.h"
#include "app/audio/qt_microphone_recorder.h"
#include "app/audio/staged_recording.h"
#include "app/audio/wav_header_repair.h"
#include "app/core/app_logger.h"
#include "app/core/error.h"

#include <QFile>
#include <QMetaMethod>

#include <algorithm>
#include <cmath>

namespace parlavox::audio {

namespace {

using core::AppLogger;

// Clears a flag when the scope ends, whatever way it ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

RecorderSession::RecorderSession(QObject* parent) : RecorderSession(std::make_unique<QtMicrophoneRecorder>(), parent) {}

RecorderSession::RecorderSession(std::unique_ptr<MicrophoneRecorder> recorder, QObject* parent)
    : QObject(parent), recorder_(std::move(recorder))
{
    history_.reserve(2 * kMaxLevels);
    elapsedTimer_.setInterval(kElapsedTick);
    // Recomputed from the byte count at each tick, so the time stands still while no audio
    // arrives, and an unchanged value notifies nobody.
    connect(&elapsedTimer_, &QTimer::timeout, this, [this] { elapsed_.setValue(recordedElapsed()); });
    connect(recorder_.get(), &MicrophoneRecorder::fileWriteFailed, this, &RecorderSession::takeFileFull);
    connect(recorder_.get(), &MicrophoneRecorder::audioReceived, this,
            [this](qint64 bytes) { recordedBytes_ += bytes; });
    connect(recorder_.get(), &MicrophoneRecorder::inputLost, this, [this](MicrophoneFailure failure) {
        if (state() != RecorderState::idle) emit inputLost(failure);
    });
}

RecorderSession::~RecorderSession()
{
    // recorder_ is declared first and so destroyed after the lists and the writer; a reading or
    // chunk sent during that time would reach members already gone.
    QObject::disconnect(amplitudeConnection_);
    QObject::disconnect(pcmConnection_);
}

QCoro::Task<> RecorderSession::start(std::optional<InputDevice> device, bool livePreview,
                                     std::optional<QString> reportId)
{
    if (state() != RecorderState::idle || starting_) co_return;
    // The state stays idle until the recorder has started, so the state alone would let a second
    // call in during the awaits. The flag lives in the coroutine's frame: it stays up across them
    // and falls on a throw too.
    FlagScope starting(starting_);

    auto finding = usableInputDevices(recorder_.get());
    InputDevices devices = co_await finding;

    RecordingConfig config;
    config.encoder = livePreview ? RecordingConfig::Encoder::pcm16Stream : RecordingConfig::Encoder::wavFile;
    if (device
        && std::any_of(devices.cbegin(), devices.cend(), [&](const InputDevice& d) { return d.id == device->id; })) {
        config.device = device;
    }

    // The device listing and this path lie outside the try below, so their failures reach the
    // caller unchanged.
    const QString path = newStagedTakePath(kRecordedTakeKind, reportId);
    currentPath_ = path;
    recordedBytes_ = 0;
    currentReportId_ = reportId;
    startLevels();

    try {
        if (livePreview) {
            auto streaming = startStreaming(config, path);
            co_await streaming;
        } else {
            auto starting = recorder_->startToFile(config, path);
            co_await starting;
        }
    } catch (const std::exception& error) {
        // The writer is closed before the file is removed, since some platforms refuse to delete
        // an open file.
        resetLevels();
        closeStreams();
        currentPath_.reset();
        currentReportId_.reset();
        // Nothing was recorded: no empty take is left to be offered later.
        QFile::remove(path);
        // A full folder keeps its own type so that callers can tell it from a microphone fault;
        // other failures become a MicrophoneError carrying their text.
        if (dynamic_cast<const AudioFolderFullError*>(&error)) throw;
        throw MicrophoneError(MicrophoneFailure::unavailable, core::failureText(error));
    }

    state_.setValue(RecorderState::recording);
    // The stopwatch starts only here, so listing the devices and opening the microphone do not
    // count as recorded time.
    stopwatchBanked_ = std::chrono::milliseconds{0};
    stopwatch_.start();
    startElapsedTimer();
}

QCoro::Task<> RecorderSession::startStreaming(RecordingConfig config, QString path)
{
    // The file is open and the slot connected before the stream starts, so the first chunk finds
    // both ready. A throw from here lands in start, which undoes them.
    writer_ = std::make_unique<WavStreamWriter>();
    writer_->open(path);
    pcmConnection_ = connect(recorder_.get(), &MicrophoneRecorder::pcmChunk, this, &RecorderSession::onPcmChunk);
    auto starting = recorder_->startStream(config);
    co_await starting;
}

void RecorderSession::onPcmChunk(const QByteArray& chunk)
{
    // Once a write has failed, this block is skipped, which keeps the notice to one per writer.
    // Listeners still get the chunk.
    if (writer_ && !writer_->failed()) {
        writer_->append(chunk);
        // Told from the event loop, once the recorder has delivered this chunk: the take may be
        // stopped from there.
        if (writer_->failed()) QMetaObject::invokeMethod(this, &RecorderSession::takeFileFull, Qt::QueuedConnection);
    }
    static const QMetaMethod signal = QMetaMethod::fromSignal(&RecorderSession::pcmChunk);
    if (isSignalConnected(signal)) emit pcmChunk(chunk);
}

void RecorderSession::startLevels()
{
    // Drops the last take's connection first; otherwise a reading would be handled twice.
    resetLevels();
    amplitudeConnection_ = connect(recorder_.get(), &MicrophoneRecorder::amplitudeChanged, this,
                                   &RecorderSession::onAmplitude);
    recorder_->startAmplitudeReadings(kAmplitudeInterval);
}

void RecorderSession::resetLevels()
{
    paused_ = false;
    history_.clear();
    levels_.setValue({});
    levelFloor_ = kInitialLevelFloor;
    calibration_.clear();
    QObject::disconnect(amplitudeConnection_);
    recorder_->stopAmplitudeReadings();
}

void RecorderSession::onAmplitude(double dbfs)
{
    // Readings that are not numbers would poison the floor or the meter.
    if (paused_ || !std::isfinite(dbfs)) return;
    // The first five usable readings set the floor and show no level; at one per 66 ms that is
    // about a third of a second. A reading beyond 200 in either direction is skipped without being
    // counted, which lengthens the calibration.
    if (calibration_.size() < kCalibrationReadings) {
        if (std::abs(dbfs) > 200.0) return;
        calibration_.append(dbfs);
        if (calibration_.size() == kCalibrationReadings) levelFloor_ = calibratedFloor(calibration_);
        return;
    }
    const double level = inputLevel(dbfs, levelFloor_);
    history_.append(level);
    // Keeps the newest 400 levels: at 66 ms each, about 26 seconds.
    if (history_.size() > kMaxLevels) history_.removeFirst();
    levels_.setValue(QList<double>(history_.cbegin(), history_.cend()));
}

void RecorderSession::startElapsedTimer()
{
    elapsedTimer_.stop();
    elapsedTimer_.start();
}

std::chrono::milliseconds RecorderSession::recordedElapsed() const
{
    // At 16 kHz, 16-bit mono takes 16000 * 2 / 1000 = 32 bytes per millisecond, so 48000 bytes
    // give 1500 ms. An incomplete millisecond is dropped.
    constexpr qint64 bytesPerMs = qint64(WavStreamWriter::kSampleRate) * 2 / 1000;
    return std::chrono::milliseconds(recordedBytes_ / bytesPerMs);
}

std::chrono::milliseconds RecorderSession::stopwatchElapsed() const
{
    // Banked time plus the running stretch: 2000 ms banked at a pause and 500 ms since resuming
    // give 2500 ms. While paused the stopwatch is invalid and adds nothing.
    return stopwatchBanked_
        + (stopwatch_.isValid() ? std::chrono::milliseconds(stopwatch_.elapsed()) : std::chrono::milliseconds{0});
}

QCoro::Task<> RecorderSession::pause()
{
    if (state() != RecorderState::recording) co_return;
    // Banked before the stopwatch is invalidated, or the running stretch would be lost. paused_
    // rises before the await, so readings that still arrive meanwhile stay out of the meter.
    stopwatchBanked_ = stopwatchElapsed();
    stopwatch_.invalidate();
    paused_ = true;
    auto pausing = recorder_->pause();
    co_await pausing;
    state_.setValue(RecorderState::paused);
}

QCoro::Task<> RecorderSession::resume()
{
    if (state() != RecorderState::paused) co_return;
    stopwatch_.start();
    paused_ = false;
    auto resuming = recorder_->resume();
    co_await resuming;
    state_.setValue(RecorderState::recording);
}

void RecorderSession::closeStreams()
{
    QObject::disconnect(pcmConnection_);
    // Moving the writer out leaves writer_ null, so a second call, or one in file mode, closes
    // nothing.
    if (auto writer = std::move(writer_)) {
        try {
            writer->close();
        } catch (const std::exception& error) {
            // The header check after stop repairs what the writer could not patch.
            AppLogger::instance().warning(QStringLiteral("Could not finish the take's file"), core::failureText(error));
        }
    }
}

QCoro::Task<std::optional<RecordedTake>> RecorderSession::stop()
{
    // Read before the recorder is asked to stop, so the wait for its answer is not counted.
    const std::chrono::milliseconds measured = stopwatchElapsed();
    std::optional<Microseconds> duration;
    if (measured.count() >= 1) duration = std::chrono::duration_cast<Microseconds>(measured);
    if (!currentPath_) co_return std::nullopt;

    QString path = *currentPath_;
    const std::optional<QString> reportId = currentReportId_;
    if (state() != RecorderState::idle) {
        std::optional<QString> answered;
        try {
            auto stopping = recorder_->stop();
            answered = co_await stopping;
        } catch (const std::exception& error) {
            AppLogger::instance().warning(QStringLiteral("The recorder failed to stop"), core::failureText(error));
        }
        // Closed after the recorder has stopped, so chunks delivered during the wait still reach
        // the file. A failed stop does not lose the take: it goes on under the path chosen at the
        // start.
        closeStreams();
        if (stopwatch_.isValid()) stopwatchBanked_ = stopwatchElapsed();
        stopwatch_.invalidate();
        // The take is let go before the state says so: observers of the state see no take held.
        currentPath_.reset();
        currentReportId_.reset();
        state_.setValue(RecorderState::idle);
        if (answered) path = *answered;
    }
    auto checking = checkRecordingHeader(path, duration, WavStreamWriter::kSampleRate);
    co_await checking;
    // The take lasts as long as its audio, which the stopwatch overstates when the stream
    // starts late or loses buffers: the tile, the rail and the player then agree.
    if (const std::optional<Microseconds> recorded = readWavDuration(path)) duration = recorded;
    co_return RecordedTake{path, duration, reportId};
}

QCoro::Task<> RecorderSession::discard()
{
    // Idle is announced before the cancel is awaited, so observers need not wait for the recorder.
    currentPath_.reset();
    currentReportId_.reset();
    state_.setValue(RecorderState::idle);
    stopwatch_.invalidate();
    stopwatchBanked_ = std::chrono::milliseconds{0};
    recordedBytes_ = 0;
    elapsed_.setValue(std::chrono::milliseconds{0});
    elapsedTimer_.stop();
    QObject::disconnect(amplitudeConnection_);
    auto cancelling = recorder_->cancel();
    co_await cancelling;
    closeStreams();
    history_.clear();
    levels_.setValue({});
}

QCoro::Task<> RecorderSession::dispose(QStringList keep)
{
    // The writer is closed and the recorder released before the folder is cleared, so neither
    // still holds a file there.
    closeStreams();
    currentPath_.reset();
    currentReportId_.reset();
    QObject::disconnect(amplitudeConnection_);
    recorder_->dispose();
    stopwatch_.invalidate();
    elapsedTimer_.stop();
    clearAudioCache(keep);
    co_return;
}

} // namespace parlavox::audio
