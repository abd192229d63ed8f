/*
 * Holds what a microphone test shows and declares the controller that runs it. The view state
 * keeps a few observable values and derives the rest on reading: the stage decides isRecording,
 * isPlaying and hasSample, the peak decides capturedSound. Each derived property names the change
 * signal of the value it comes from, so a binding refreshes without a second flag to keep in step.
 * The controller owns that state along with the recorder, the player and the timers, and offers
 * the steps of a test as coroutines.
 */
#pragma once

#include "app/audio/audio_player.h"
#include "app/audio/input_device.h"
#include "app/audio/microphone_recorder.h"
#include "app/core/reactive_controller.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProperty>
#include <QTimer>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace parlavox::audio {

// The controller only keeps a reference to it, so the declaration is enough here.
class RecorderService;

// The order matters: QML gets the stage as a number through stageIndex(), with idle 0, recording
// 1, recorded 2 and playing 3. A stage put in the middle shifts the numbers after it for every
// binding that compares them.
enum class MicrophoneTestStage { idle, recording, recorded, playing };

QString microphoneTestStageName(MicrophoneTestStage stage);
// "MicrophoneTestStage.recorded"
QString toString(MicrophoneTestStage stage);

// What the microphone section and the setup wizard show of the device choice and the test.
class MicrophoneViewStateImpl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoadingDevices READ isLoadingDevices NOTIFY isLoadingDevicesChanged)
    Q_PROPERTY(int stage READ stageIndex NOTIFY stageChanged)
    Q_PROPERTY(double inputLevel READ inputLevel NOTIFY inputLevelChanged)
    Q_PROPERTY(QList<double> inputLevels READ inputLevels NOTIFY inputLevelsChanged)
    Q_PROPERTY(double peakLevel READ peakLevel NOTIFY peakLevelChanged)
    Q_PROPERTY(qint64 recordedMs READ recordedMs NOTIFY recordedDurationChanged)
    Q_PROPERTY(QString errorKey READ errorKeyText NOTIFY errorKeyChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY stageChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY stageChanged)
    Q_PROPERTY(bool hasSample READ hasSample NOTIFY stageChanged)
    Q_PROPERTY(bool capturedSound READ capturedSound NOTIFY peakLevelChanged)

public:
    using QObject::QObject;

    // The device list, the selected device and the missing label have no Q_PROPERTY, so QML cannot
    // bind to them by name. C++ code reads them here and follows their change signals.
    InputDevices devices() const { return devices_.value(); }
    std::optional<InputDevice> selectedDevice() const { return selectedDevice_.value(); }
    std::optional<QString> missingDeviceLabel() const { return missingDeviceLabel_.value(); }
    bool isLoadingDevices() const { return isLoadingDevices_.value(); }
    MicrophoneTestStage stage() const { return stage_.value(); }
    int stageIndex() const { return int(stage()); }
    double inputLevel() const { return inputLevel_.value(); }
    QList<double> inputLevels() const { return inputLevels_.value(); }
    double peakLevel() const { return peakLevel_.value(); }
    Microseconds recordedDuration() const { return recordedDuration_.value(); }
    // Whole milliseconds, rounded down: 1999 microseconds give 1.
    qint64 recordedMs() const { return recordedDuration().count() / 1000; }
    std::optional<QString> errorKey() const { return errorKey_.value(); }
    // QML gets an empty string when there is no error, so an error key that is itself empty would
    // look the same as none.
    QString errorKeyText() const { return errorKey().value_or(QString()); }

    bool isRecording() const { return stage() == MicrophoneTestStage::recording; }
    bool isPlaying() const { return stage() == MicrophoneTestStage::playing; }
    // The sample still exists while it is being played, so both stages count.
    bool hasSample() const
    {
        return stage() == MicrophoneTestStage::recorded || stage() == MicrophoneTestStage::playing;
    }
    // An empty list says nothing while the devices are still loading. The answer rests on two
    // values and has no signal of its own, so a caller that shows it must follow both
    // isLoadingDevicesChanged and devicesChanged.
    bool hasNoDevice() const { return !isLoadingDevices() && devices().isEmpty(); }
    // The comparison is strict: a peak of exactly 0.05 still counts as no sound.
    bool capturedSound() const { return peakLevel() > 0.05; }

    // Each setter goes through setValue, which emits the property's change signal when the value
    // differs and drops a binding installed on that property. Several setters in a row are
    // separate changes, so a listener can see the state between them.
    void setDevices(const InputDevices& v) { devices_.setValue(v); }
    void setSelectedDevice(const std::optional<InputDevice>& v) { selectedDevice_.setValue(v); }
    void setMissingDeviceLabel(const std::optional<QString>& v) { missingDeviceLabel_.setValue(v); }
    void setIsLoadingDevices(bool v) { isLoadingDevices_.setValue(v); }
    void setStage(MicrophoneTestStage v) { stage_.setValue(v); }
    void setInputLevel(double v) { inputLevel_.setValue(v); }
    void setInputLevels(const QList<double>& v) { inputLevels_.setValue(v); }
    void setPeakLevel(double v) { peakLevel_.setValue(v); }
    void setRecordedDuration(Microseconds v) { recordedDuration_.setValue(v); }
    void setErrorKey(const std::optional<QString>& v) { errorKey_.setValue(v); }

    // Every member in table order, "name: value" separated by a comma and a line feed.
    QString toString() const;

Q_SIGNALS:
    void devicesChanged();
    void selectedDeviceChanged();
    void missingDeviceLabelChanged();
    void isLoadingDevicesChanged();
    void stageChanged();
    void inputLevelChanged();
    void inputLevelsChanged();
    void peakLevelChanged();
    void recordedDurationChanged();
    void errorKeyChanged();

private:
    // The signal named in each macro is emitted by the property itself; a setter that emitted it
    // as well would announce one change twice. The lists and optionals start out empty, the others
    // at the value given.
    Q_OBJECT_BINDABLE_PROPERTY(MicrophoneViewStateImpl, InputDevices, devices_,
                               &MicrophoneViewStateImpl::devicesChanged)
    Q_OBJECT_BINDABLE_PROPERTY(MicrophoneViewStateImpl, std::optional<InputDevice>, selectedDevice_,
                               &MicrophoneViewStateImpl::selectedDeviceChanged)
    Q_OBJECT_BINDABLE_PROPERTY(MicrophoneViewStateImpl, std::optional<QString>, missingDeviceLabel_,
                               &MicrophoneViewStateImpl::missingDeviceLabelChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(MicrophoneViewStateImpl, bool, isLoadingDevices_, false,
                                         &MicrophoneViewStateImpl::isLoadingDevicesChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(MicrophoneViewStateImpl, MicrophoneTestStage, stage_,
                                         MicrophoneTestStage::idle, &MicrophoneViewStateImpl::stageChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(MicrophoneViewStateImpl, double, inputLevel_, 0.0,
                                         &MicrophoneViewStateImpl::inputLevelChanged)
    Q_OBJECT_BINDABLE_PROPERTY(MicrophoneViewStateImpl, QList<double>, inputLevels_,
                               &MicrophoneViewStateImpl::inputLevelsChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(MicrophoneViewStateImpl, double, peakLevel_, 0.0,
                                         &MicrophoneViewStateImpl::peakLevelChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(MicrophoneViewStateImpl, Microseconds, recordedDuration_, Microseconds{0},
                                         &MicrophoneViewStateImpl::recordedDurationChanged)
    Q_OBJECT_BINDABLE_PROPERTY(MicrophoneViewStateImpl, std::optional<QString>, errorKey_,
                               &MicrophoneViewStateImpl::errorKeyChanged)
};

// The microphone test: device choice, a short recording of its own with a level meter and a
// peak, and playback of the sample. Its recorder is not the dictation recorder.
class MicrophoneTestController : public QObject, public core::ReactiveController {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTick{100};
    static constexpr std::chrono::milliseconds kAutoStop{15000};
    // At one level per reading, 15 seconds at 80 ms come to about 187 levels, which stays under
    // the 240 of kMaxLevels. A longer test or a shorter interval has to be weighed against that
    // limit.
    static constexpr std::chrono::milliseconds kAmplitudeInterval{80};
    static constexpr int kMaxLevels = 240;

    // Records and plays through Qt Multimedia when no recorder or player is given.
    MicrophoneTestController(RecorderService& recorderService, std::unique_ptr<MicrophoneRecorder> recorder = {},
                             std::unique_ptr<AudioPlayer> player = {}, QObject* parent = nullptr);
    ~MicrophoneTestController() override;

    // The state is a member of the controller and goes with it, so the reference must not be kept
    // longer.
    MicrophoneViewStateImpl& store() { return store_; }
    // This refers to the member itself. Copy the path before a co_await, since it may change while
    // the caller is suspended.
    const std::optional<QString>& testFilePath() const { return testFilePath_; }

    // A QCoro task runs at once up to its first suspension, and dropping the returned task does
    // not cancel it. The controller can therefore be called again while an earlier step is still
    // waiting.
    QCoro::Task<> loadDevices();
    QCoro::Task<> startTest();
    QCoro::Task<> stopTest();
    QCoro::Task<> playSample();
    QCoro::Task<> stopSample();
    // The device is taken by value so that the coroutine keeps its own copy; a reference could
    // outlive the caller's object after a suspension.
    QCoro::Task<> selectDevice(InputDevice device);
    // Not a coroutine, so it can be called where nothing can be awaited, such as at shutdown.
    void dispose();

    // Level of a reading: -60 dBFS and below give 0, 0 dBFS and above 1.
    static double levelOf(double dbfs);

private:
    QCoro::Task<> stopAll();
    void reset();
    // Takes a reading in dBFS. Digital silence arrives from the Qt recorder as -160, far below the
    // -60 at which levelOf() reaches 0.
    void onAmplitude(double dbfs);
    void stopTimers();

    // Not owned: the service must outlive the controller and any of its coroutines that still use
    // it.
    RecorderService& recorderService_;
    // Declared before the recorder and the player, so it is destroyed after them and still exists
    // while they shut down.
    MicrophoneViewStateImpl store_;
    std::unique_ptr<MicrophoneRecorder> recorder_;
    std::unique_ptr<AudioPlayer> player_;
    // The handle allows this one connection to be cut while others on the recorder stay.
    QMetaObject::Connection amplitudeConnection_;
    QTimer tick_;
    QTimer autoStop_;
    // Measures elapsed time rather than the time of day, so a change of the system clock does not
    // alter a duration.
    QElapsedTimer startedAt_;
    std::optional<QString> testFilePath_;
    bool disposed_ = false;
};

} // namespace parlavox::audio
