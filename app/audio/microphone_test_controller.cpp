/*
 * Runs the microphone test: it lists the input devices, records a time-limited sample to a WAV
 * file while metering it, and plays the sample back. What the view shows is written to store_,
 * whose stage goes from idle to recording, recorded and playing, then back to recorded when
 * playback ends. The methods look at that stage to decide whether there is anything to stop. The
 * operations are coroutines, so other UI events may run while one of them waits. Starting a test
 * or choosing a device first stops whatever is under way and discards the previous sample.
 */
#include "microphone_test_controller.h"

#include "app/audio/audio_cache_directory.h"
#include "app/audio/input_level.h"
#include "app/audio/usable_input_devices.h"
#include "app/audio/microphone_error.h"
#include "app/audio/qt_microphone_recorder.h"
#include "app/audio/recorder_service.h"
#include "app/audio/wav_audio_player.h"
#include "app/core/async.h"
#include "app/core/app_logger.h"
#include "app/core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace parlavox::audio {

namespace {

using core::AppLogger;

QString optionalText(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("null");
}

} // namespace

QString microphoneTestStageName(MicrophoneTestStage stage)
{
    switch (stage) {
    case MicrophoneTestStage::idle: return QStringLiteral("idle");
    case MicrophoneTestStage::recording: return QStringLiteral("recording");
    case MicrophoneTestStage::recorded: return QStringLiteral("recorded");
    case MicrophoneTestStage::playing: return QStringLiteral("playing");
    }
    return {};
}

QString toString(MicrophoneTestStage stage)
{
    return QStringLiteral("MicrophoneTestStage.") + microphoneTestStageName(stage);
}

QString MicrophoneViewStateImpl::toString() const
{
    auto device = [](const InputDevice& d) { return QStringLiteral("InputDevice(%1, %2)").arg(d.id, d.label); };
    QStringList devices;
    for (const InputDevice& d : this->devices()) devices << device(d);
    QStringList levels;
    for (double level : inputLevels()) levels << QString::number(level);
    const auto boolean = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    const QStringList entries{
        QStringLiteral("devices: [") + devices.join(QStringLiteral(", ")) + QLatin1Char(']'),
        QStringLiteral("selectedDevice: ") + (selectedDevice() ? device(*selectedDevice()) : QStringLiteral("null")),
        QStringLiteral("missingDeviceLabel: ") + optionalText(missingDeviceLabel()),
        QStringLiteral("isLoadingDevices: ") + boolean(isLoadingDevices()),
        QStringLiteral("stage: ") + audio::toString(stage()),
        QStringLiteral("inputLevel: ") + QString::number(inputLevel()),
        QStringLiteral("inputLevels: [") + levels.join(QStringLiteral(", ")) + QLatin1Char(']'),
        QStringLiteral("peakLevel: ") + QString::number(peakLevel()),
        QStringLiteral("recordedDuration: ") + QString::number(recordedDuration().count()) + QStringLiteral("us"),
        QStringLiteral("errorKey: ") + optionalText(errorKey()),
        QStringLiteral("isRecording: ") + boolean(isRecording()),
        QStringLiteral("isPlaying: ") + boolean(isPlaying()),
        QStringLiteral("hasSample: ") + boolean(hasSample()),
        QStringLiteral("hasNoDevice: ") + boolean(hasNoDevice()),
        QStringLiteral("capturedSound: ") + boolean(capturedSound()),
    };
    return entries.join(QStringLiteral(",\n")) + QStringLiteral("\n    ");
}

// A null recorder or player is replaced by the default implementation. The device listing starts
// here detached, so the constructor returns before the devices are known and isLoadingDevices
// tells the view to wait.
MicrophoneTestController::MicrophoneTestController(RecorderService& recorderService,
                                                   std::unique_ptr<MicrophoneRecorder> recorder,
                                                   std::unique_ptr<AudioPlayer> player, QObject* parent)
    : QObject(parent), recorderService_(recorderService),
      recorder_(recorder ? std::move(recorder) : std::make_unique<QtMicrophoneRecorder>()),
      player_(player ? std::move(player) : std::make_unique<WavAudioPlayer>())
{
    tick_.setInterval(kTick);
    // The duration comes from the elapsed clock rather than from counting ticks, so late or
    // skipped ticks add no drift: 2,500,000,000 ns / 1000 = 2,500,000 us, or 2.5 s.
    connect(&tick_, &QTimer::timeout, this,
            [this] { store_.setRecordedDuration(Microseconds(startedAt_.nsecsElapsed() / 1000)); });
    autoStop_.setSingleShot(true);
    // A coarse timer, Qt's default, may fire about 5 percent early or late; the precise type keeps
    // the length of the sample to the millisecond range.
    autoStop_.setTimerType(Qt::PreciseTimer);
    autoStop_.setInterval(kAutoStop);
    connect(&autoStop_, &QTimer::timeout, this,
            [this] { core::startDetached(stopTest(), QStringLiteral("Stopping the microphone test")); });
    addSubscription(connect(player_.get(), &AudioPlayer::completed, this, [this] {
        // A completion that arrives in another stage is ignored; otherwise it could mark a test
        // that is recording as already recorded.
        if (store_.stage() == MicrophoneTestStage::playing) store_.setStage(MicrophoneTestStage::recorded);
    }));
    core::startDetached(loadDevices(), QStringLiteral("Listing the input devices"));
}

// The connection is kept in a handle of its own because it lives for one recording, not for the
// controller. Disconnecting it again after stopTest or dispose has no effect.
MicrophoneTestController::~MicrophoneTestController()
{
    QObject::disconnect(amplitudeConnection_);
}

// The test uses the fixed floor instead of a calibrated one, so the same loudness gives the same
// level in each test: -30 dBFS is always 0.5.
double MicrophoneTestController::levelOf(double dbfs)
{
    return inputLevel(dbfs, kMeterFloorDb);
}

QCoro::Task<> MicrophoneTestController::loadDevices()
{
    store_.setIsLoadingDevices(true);
    store_.setErrorKey(std::nullopt);
    // The exception is held back so that the loading flag is cleared on success and failure alike,
    // then rethrown for the caller to report.
    std::exception_ptr failure;
    try {
        auto listing = recorderService_.listInputDevices();
        const InputDevices devices = co_await listing;
        store_.setDevices(devices);
        auto reading = recorderService_.storedInputDeviceId();
        const std::optional<QString> storedId = co_await reading;
        std::optional<InputDevice> selected;
        if (storedId) {
            for (const InputDevice& device : devices) {
                if (device.id == *storedId) {
                    selected = device;
                    break;
                }
            }
        }
        store_.setSelectedDevice(selected);
        std::optional<QString> missing;
        // A stored device that is not in the list is reported as missing instead of being silently
        // dropped. With "usb-1" stored and only "built-in" listed, nothing is selected and the
        // missing label is the stored one, or "usb-1" itself when no label was stored.
        if (storedId && !selected) {
            auto labelling = recorderService_.storedInputDeviceLabel();
            missing = (co_await labelling).value_or(*storedId);
        }
        store_.setMissingDeviceLabel(missing);
    } catch (...) {
        failure = std::current_exception();
    }
    store_.setIsLoadingDevices(false);
    if (failure) std::rethrow_exception(failure);
}

// Forgets the sample and returns the view to its initial values, leaving the devices and errorKey
// as they are. The path is taken out first, so observers of the stage change no longer find a
// sample whose file is about to be deleted. Callers must have stopped recording and playback
// before.
void MicrophoneTestController::reset()
{
    const std::optional<QString> path = std::exchange(testFilePath_, std::nullopt);
    store_.setStage(MicrophoneTestStage::idle);
    store_.setInputLevel(0.0);
    store_.setPeakLevel(0.0);
    store_.setInputLevels({});
    store_.setRecordedDuration(Microseconds{0});
    if (path) QFile::remove(*path);
}

void MicrophoneTestController::stopTimers()
{
    tick_.stop();
    autoStop_.stop();
}

QCoro::Task<> MicrophoneTestController::startTest()
{
    auto stopping = stopAll();
    co_await stopping;
    reset();
    store_.setErrorKey(std::nullopt);
    try {
        auto finding = usableInputDevices(recorder_.get());
        InputDevices devices = co_await finding;
        auto resolving = recorderService_.resolveInputDevice(devices);
        const std::optional<InputDevice> device = co_await resolving;
        // The name is fixed, so each test uses the same file and samples don't pile up in the
        // cache.
        testFilePath_ = QDir(audioCacheDirectory()).filePath(QStringLiteral("microphone_test.wav"));
        store_.setInputLevel(0.0);
        store_.setInputLevels({});
        store_.setPeakLevel(0.0);
        store_.setRecordedDuration(Microseconds{0});
        RecordingConfig config;
        config.device = device;
        auto starting = recorder_->startToFile(config, *testFilePath_);
        co_await starting;
        // Set only once the recorder has started, since stopTest acts in this stage alone. The
        // readings and both timers follow, so neither runs for a test that failed to start.
        store_.setStage(MicrophoneTestStage::recording);
        // Made anew for each recording and dropped in stopTest; a leftover connection would add
        // every reading to the levels twice.
        amplitudeConnection_ = connect(recorder_.get(), &MicrophoneRecorder::amplitudeChanged, this,
                                       &MicrophoneTestController::onAmplitude);
        recorder_->startAmplitudeReadings(kAmplitudeInterval);
        startedAt_.start();
        tick_.start();
        // A microphone failure carries its own translation key, so it is handled before the
        // general case, which can only say that the microphone is unavailable.
        autoStop_.start();
    } catch (const MicrophoneError& error) {
        AppLogger::instance().warning(QStringLiteral("Microphone test could not start: ") + error.toString());
        store_.setErrorKey(error.errorKey());
        store_.setStage(MicrophoneTestStage::idle);
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Microphone test could not start: ") + core::failureText(error));
        store_.setErrorKey(QStringLiteral("errorMicrophone_unavailable"));
        store_.setStage(MicrophoneTestStage::idle);
    }
}

void MicrophoneTestController::onAmplitude(double dbfs)
{
    const double level = levelOf(dbfs);
    store_.setInputLevel(level);
    QList<double> levels = store_.inputLevels();
    levels.append(level);
    // Drops the oldest levels, so the list is a sliding window of the latest kMaxLevels readings.
    if (levels.size() > kMaxLevels) levels.remove(0, levels.size() - kMaxLevels);
    store_.setInputLevels(levels);
    if (level > store_.peakLevel()) store_.setPeakLevel(level);
}

// Ends the recording, by request or when autoStop_ fires, and returns at once in any other stage.
// The timers and readings stop before the recorder is awaited, so the duration and levels don't
// move on meanwhile.
QCoro::Task<> MicrophoneTestController::stopTest()
{
    if (store_.stage() != MicrophoneTestStage::recording) co_return;
    stopTimers();
    QObject::disconnect(amplitudeConnection_);
    recorder_->stopAmplitudeReadings();
    try {
        auto stopping = recorder_->stop();
        const std::optional<QString> path = co_await stopping;
        // The recorder's own path wins when it reports one; otherwise the path given to
        // startToFile stays in use.
        if (path) testFilePath_ = path;
        store_.setStage(MicrophoneTestStage::recorded);
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Could not stop the microphone test: ")
                                      + core::failureText(error));
        store_.setErrorKey(QStringLiteral("errorMicrophone_unavailable"));
        store_.setStage(MicrophoneTestStage::idle);
    }
    // Only the live meter is cleared. The peak level and the duration stay, as they describe the
    // finished sample.
    store_.setInputLevel(0.0);
    store_.setInputLevels({});
}

QCoro::Task<> MicrophoneTestController::playSample()
{
    if (!testFilePath_ || !QFileInfo::exists(*testFilePath_)) co_return;
    try {
        auto loading = player_->setSource(*testFilePath_);
        co_await loading;
        auto playing = player_->resume();
        co_await playing;
        store_.setStage(MicrophoneTestStage::playing);
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Could not play the microphone sample: ")
                                      + core::failureText(error));
        store_.setErrorKey(QStringLiteral("errorMicrophone_playback"));
        // The sample is still there after a failed playback, so the stage allows another try.
        store_.setStage(MicrophoneTestStage::recorded);
    }
}

QCoro::Task<> MicrophoneTestController::stopSample()
{
    // A player failure is logged and not passed on, so stopAll can go on to the recording and the
    // stage still leaves playing.
    try {
        auto stopping = player_->stop();
        co_await stopping;
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Could not stop the microphone sample: ")
                                      + core::failureText(error));
    }
    // The check matters because stopAll calls this in every stage; without it an idle controller
    // would claim to have a sample.
    if (store_.stage() == MicrophoneTestStage::playing) store_.setStage(MicrophoneTestStage::recorded);
}

QCoro::Task<> MicrophoneTestController::stopAll()
{
    auto stoppingSample = stopSample();
    co_await stoppingSample;
    if (store_.stage() == MicrophoneTestStage::recording) {
        auto stoppingTest = stopTest();
        co_await stoppingTest;
    }
}

// The choice is stored before it is shown: if storing throws, the view keeps the earlier
// selection. The old sample is discarded because it was recorded before this choice.
QCoro::Task<> MicrophoneTestController::selectDevice(InputDevice device)
{
    auto stopping = stopAll();
    co_await stopping;
    auto storing = recorderService_.setInputDevice(device);
    co_await storing;
    store_.setSelectedDevice(device);
    store_.setMissingDeviceLabel(std::nullopt);
    reset();
}

// Runs once; later calls return. Timers and readings are cut off first so none reaches a disposed
// recorder, the recorder and player go before reset deletes their file, and the base class comes
// last because reset still writes to store_.
void MicrophoneTestController::dispose()
{
    if (disposed_) return;
    disposed_ = true;
    stopTimers();
    QObject::disconnect(amplitudeConnection_);
    recorder_->dispose();
    player_->dispose();
    reset();
    ReactiveController::dispose();
}

} // namespace parlavox::audio
