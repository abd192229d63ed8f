/*
 * Records 16-bit PCM from a Qt audio source, either into a WAV file or as chunks sent by signal.
 * Both ways of starting share startSource(), and whether a writer exists decides in
 * readAvailable() where the samples go. The same read feeds the sums for the amplitude readings
 * and restarts the clock by which a silent device is noticed. Stop, cancel, dispose and a new
 * start all pass through finish(), which takes in the last samples before it releases the source
 * and the file.
 */
#include "qt_microphone_recorder.h"

#include "app/core/error.h"
#include "app/core/app_logger.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace parlavox::audio {

namespace {

// An id that is no longer connected falls back to the system default, just as no choice does. The
// result is a null device when there is no input at all, which startSource() checks.
QAudioDevice findDevice(const std::optional<InputDevice>& wanted)
{
    if (wanted) {
        const QByteArray id = wanted->id.toUtf8();
        for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
            if (device.id() == id) return device;
        }
    }
    return QMediaDevices::defaultAudioInput();
}

QString audioErrorName(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError: return QStringLiteral("no error");
    case QAudio::OpenError: return QStringLiteral("the device could not be opened");
    case QAudio::IOError: return QStringLiteral("the device failed while reading");
    case QAudio::UnderrunError: return QStringLiteral("underrun");
    case QAudio::FatalError: return QStringLiteral("the device is unusable");
    }
    return QStringLiteral("unknown error");
}

} // namespace

QtMicrophoneRecorder::QtMicrophoneRecorder(QObject* parent) : MicrophoneRecorder(parent)
{
    connect(&amplitudeTimer_, &QTimer::timeout, this, &QtMicrophoneRecorder::emitAmplitude);
    // A check every 250 ms means silence is noticed roughly 1000 to 1250 ms after the last sample.
    flowTimer_.setInterval(kSilenceLimit / 4);
    connect(&flowTimer_, &QTimer::timeout, this, &QtMicrophoneRecorder::checkSamplesFlow);
}

QtMicrophoneRecorder::~QtMicrophoneRecorder()
{
    dispose();
}

QCoro::Task<bool> QtMicrophoneRecorder::hasPermission()
{
    co_return true;
}

QCoro::Task<InputDevices> QtMicrophoneRecorder::listInputDevices()
{
    InputDevices devices;
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        devices.append(InputDevice{QString::fromUtf8(device.id()), device.description()});
    }
    co_return devices;
}

QCoro::Task<> QtMicrophoneRecorder::startToFile(RecordingConfig config, QString path)
{
    // Ends a recording still running, so that its source cannot deliver into the new file.
    finish();
    auto writer = std::make_unique<WavStreamWriter>();
    writer->open(path);
    // Kept only once the file is open: if open() throws, no half-ready writer stays behind.
    writer_ = std::move(writer);
    fileFullTold_ = false;
    filePath_ = path;
    try {
        startSource(config);
    } catch (...) {
        // Closes the file just opened; otherwise the next stream would find a writer and send no
        // chunks.
        finish();
        throw;
    }
    co_return;
}

QCoro::Task<> QtMicrophoneRecorder::startStream(RecordingConfig config)
{
    finish();
    startSource(config);
    co_return;
}

void QtMicrophoneRecorder::startSource(const RecordingConfig& config)
{
    const QAudioDevice device = findDevice(config.device);
    if (device.isNull()) throw core::Error("no input device is available");
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        throw core::Error(QStringLiteral("%1 cannot record 16-bit PCM at %2 Hz")
                              .arg(device.description())
                              .arg(config.sampleRate)
                              .toStdString());
    }
    // Held locally until it has started, so each throw below destroys it and source_ stays empty.
    // At 16000 Hz mono the buffer set below is 3200 bytes.
    auto source = std::make_unique<QAudioSource>(device, format);
    // About 100 ms per read keeps the levels and the live preview current.
    source->setBufferSize(config.sampleRate * config.channels * 2 / 10);
    // source_ is still empty during start(), so a failure there is thrown below and not also
    // reported as a lost device.
    connect(source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError) {
            core::AppLogger::instance().warning(QStringLiteral("Microphone stopped: ")
                                                + audioErrorName(source_->error()));
            loseInput(MicrophoneFailure::disconnected);
        }
    });
    // The returned device belongs to the source, which is why input_ is only a QPointer.
    QIODevice* input = source->start();
    if (!input || source->error() != QAudio::NoError) {
        throw core::Error(
            (QStringLiteral("recording could not start: ") + audioErrorName(source->error())).toStdString());
    }
    connect(input, &QIODevice::readyRead, this, &QtMicrophoneRecorder::readAvailable);
    source_ = std::move(source);
    input_ = input;
    sumOfSquares_ = 0.0;
    samplesSinceReading_ = 0;
    // The id of the device really opened, which after a fallback is not the one in the config.
    deviceId_ = device.id();
    lost_ = false;
    // The clock starts with the first chunk, so a device that is slow to begin is not taken for
    // silent.
    sinceSamples_.invalidate();
    // Created once and kept for later recordings. checkDevicePresent() ignores its signal while
    // nothing is recording.
    if (!devices_) {
        devices_ = std::make_unique<QMediaDevices>();
        connect(devices_.get(), &QMediaDevices::audioInputsChanged, this, &QtMicrophoneRecorder::checkDevicePresent);
    }
    flowTimer_.start();
}

void QtMicrophoneRecorder::checkDevicePresent()
{
    if (!source_ || lost_) return;
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    const bool present = std::any_of(inputs.cbegin(), inputs.cend(),
                                     [this](const QAudioDevice& device) { return device.id() == deviceId_; });
    if (!present) {
        core::AppLogger::instance().warning(QStringLiteral("The microphone of the recording is gone: ")
                                            + QString::fromUtf8(deviceId_));
        loseInput(MicrophoneFailure::disconnected);
    }
}

void QtMicrophoneRecorder::checkSamplesFlow()
{
    // The device list changes without a signal on some sound servers.
    checkDevicePresent();
    if (!source_ || lost_ || !sinceSamples_.isValid()) return;
    if (std::chrono::milliseconds(sinceSamples_.elapsed()) < kSilenceLimit) return;
    // A busy event loop may not have read what did arrive.
    readAvailable();
    // A read that found data has restarted the clock, and the recording goes on.
    if (std::chrono::milliseconds(sinceSamples_.elapsed()) < kSilenceLimit) return;
    core::AppLogger::instance().warning(
        QStringLiteral("The microphone sent no samples for %1 ms").arg(sinceSamples_.elapsed()));
    loseInput(MicrophoneFailure::silent);
}

// Reports a loss once per recording. The flag is set and the timer stopped before the signal, so a
// slot that calls back in finds the loss already handled. The source and the file stay open until
// the recording is stopped.
void QtMicrophoneRecorder::loseInput(MicrophoneFailure failure)
{
    if (lost_) return;
    lost_ = true;
    flowTimer_.stop();
    emit inputLost(failure);
}

void QtMicrophoneRecorder::readAvailable()
{
    if (!input_) return;
    const QByteArray chunk = input_->readAll();
    if (chunk.isEmpty()) return;
    // start() also restarts a running clock, and makes it valid again after a pause.
    sinceSamples_.start();
    const auto* samples = reinterpret_cast<const qint16*>(chunk.constData());
    const qsizetype count = chunk.size() / 2;
    double sum = 0.0;
    // Summed as double because two full-scale squares, 2 x 32768 x 32768, already exceed a signed
    // 32-bit integer.
    for (qsizetype i = 0; i < count; ++i) sum += double(samples[i]) * double(samples[i]);
    sumOfSquares_ += sum;
    samplesSinceReading_ += count;
    bool fileFilled = false;
    if (writer_) {
        writer_->append(chunk);
        // Told once per recording, however the file came to fail.
        fileFilled = writer_->failed() && !fileFullTold_;
        fileFullTold_ = fileFullTold_ || fileFilled;
    } else {
        emit pcmChunk(chunk);
    }
    emit audioReceived(chunk.size());
    // Told from the event loop: whoever stops the recording then must not take the audio
    // source apart while it is still delivering this chunk.
    if (fileFilled) QMetaObject::invokeMethod(this, &QtMicrophoneRecorder::fileWriteFailed, Qt::QueuedConnection);
}

void QtMicrophoneRecorder::emitAmplitude()
{
    // Without new samples, as during a pause, there is no reading at all rather than one of
    // silence.
    if (samplesSinceReading_ == 0) return;
    // The mean square is scaled so that full scale is 1. Samples all at 16384 give 0.25, and 10 x
    // log10(0.25) is about -6 dBFS; the factor is 10, not 20, because the value is already
    // squared.
    const double meanSquare = sumOfSquares_ / double(samplesSinceReading_) / (32768.0 * 32768.0);
    sumOfSquares_ = 0.0;
    samplesSinceReading_ = 0;
    // Digital silence reads as the recorder's floor rather than minus infinity.
    emit amplitudeChanged(meanSquare > 0.0 ? std::max(10.0 * std::log10(meanSquare), -160.0) : -160.0);
}

void QtMicrophoneRecorder::startAmplitudeReadings(std::chrono::milliseconds interval)
{
    amplitudeTimer_.start(interval);
}

void QtMicrophoneRecorder::stopAmplitudeReadings()
{
    amplitudeTimer_.stop();
}

QCoro::Task<> QtMicrophoneRecorder::pause()
{
    if (source_) {
        // Takes in what was recorded before the pause while the source is still active.
        readAvailable();
        source_->suspend();
    }
    // Silence during a pause is no loss. The clock becomes valid again with the first chunk after
    // resume().
    sinceSamples_.invalidate();
    co_return;
}

QCoro::Task<> QtMicrophoneRecorder::resume()
{
    if (source_) source_->resume();
    co_return;
}

// Can be called when nothing is running and then returns none, as it does after a stream.
std::optional<QString> QtMicrophoneRecorder::finish()
{
    flowTimer_.stop();
    if (source_) {
        // Must run while the writer is still set, so that the last samples reach the file.
        readAvailable();
        if (input_) disconnect(input_, nullptr, this, nullptr);
        // Cut before stop(), so that the stop asked for here is not handled as a state change of
        // the device.
        source_->disconnect(this);
        source_->stop();
        // A stop may come from a slot of the source's own delivery: it goes once that returned.
        source_.release()->deleteLater();
    }
    input_.clear();
    std::optional<QString> written;
    if (writer_) {
        // Moved out first: if close() throws, the recorder no longer holds the writer or the path
        // and can start again.
        auto writer = std::move(writer_);
        written = filePath_;
        filePath_.clear();
        writer->close();
    }
    return written;
}

QCoro::Task<std::optional<QString>> QtMicrophoneRecorder::stop()
{
    stopAmplitudeReadings();
    co_return finish();
}

QCoro::Task<> QtMicrophoneRecorder::cancel()
{
    stopAmplitudeReadings();
    // The recording is being given up, so a failure to close it is logged and not passed on.
    try {
        finish();
    } catch (const std::exception& error) {
        core::AppLogger::instance().warning(QStringLiteral("Could not close the cancelled recording"),
                                            QString::fromUtf8(error.what()));
    }
    co_return;
}

void QtMicrophoneRecorder::dispose()
{
    stopAmplitudeReadings();
    try {
        finish();
    } catch (...) {
        // Released at shutdown: nothing is left to tell.
    }
}

} // namespace parlavox::audio
