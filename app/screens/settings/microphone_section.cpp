/*
 * Shows the microphone test to QML without keeping device or test state of its own. Getters read
 * the controller's store at each call, and user actions start controller tasks without waiting for
 * them. Results come back as store signals, which the constructor turns into changed or
 * levelsChanged, so a getter that depends on a new store value needs that value's signal connected
 * there.
 */
#include "app/screens/settings/microphone_section.h"

#include "app/audio/microphone_test_controller.h"
#include "app/core/async.h"
#include "app/kit/px_dialogs.h"
#include "app/kit/translator.h"

namespace parlavox::screens {

MicrophoneSection::MicrophoneSection(audio::MicrophoneTestController& controller, QQmlEngine* engine, QObject* parent)
    : QObject(parent), controller_(controller), engine_(engine)
{
    // Without an engine no language change is followed, and translationContext uses this section
    // instead.
    if (engine) {
        connect(kit::Translator::forEngine(engine), &kit::Translator::localeChanged, this, &MicrophoneSection::changed);
    }
    audio::MicrophoneViewStateImpl* store = &controller_.store();
    using S = audio::MicrophoneViewStateImpl;
    // These signals can share one loop because their member pointers have the same type. Each one
    // makes QML read all properties tied to changed again.
    for (auto signal : {&S::devicesChanged, &S::selectedDeviceChanged, &S::missingDeviceLabelChanged,
                        &S::isLoadingDevicesChanged, &S::stageChanged, &S::peakLevelChanged, &S::errorKeyChanged}) {
        connect(store, signal, this, &MicrophoneSection::changed);
    }
    // Kept apart from changed so that a new input level does not make QML rebuild the device list
    // and the texts.
    connect(store, &S::inputLevelsChanged, this, &MicrophoneSection::levelsChanged);
    // levels() depends on the recording stage as well as on the data. Without this second
    // connection the meter could keep its last bars after a recording ends, as no further level
    // need arrive.
    connect(store, &S::stageChanged, this, &MicrophoneSection::levelsChanged);
}

const QObject* MicrophoneSection::translationContext() const
{
    // The guarded pointer turns null when the engine is destroyed, so a section that outlives its
    // engine falls back to itself instead of using a dangling pointer.
    return engine_ ? static_cast<const QObject*>(engine_.data()) : this;
}

MicrophoneSection::~MicrophoneSection()
{
    dialogs_.closeAll();
}

bool MicrophoneSection::hasNoDevice() const
{
    return controller_.store().hasNoDevice();
}

QString MicrophoneSection::missingDeviceWarning() const
{
    const auto label = controller_.store().missingDeviceLabel();
    if (!label) return {};
    return kit::translate(translationContext(), QStringLiteral("settingsMicrophoneMissingDevice"),
                          {{QStringLiteral("device"), *label}});
}

QString MicrophoneSection::deviceLabel() const
{
    // No selected device is a normal state, shown as the system default.
    const auto device = controller_.store().selectedDevice();
    return device ? device->label
                  : kit::translateKey(translationContext(), QStringLiteral("settingsMicrophoneSystemDefault"));
}

QVariantList MicrophoneSection::devices() const
{
    // Without a selection every entry is marked as not selected, and the picker shows no current
    // device.
    const auto selected = controller_.store().selectedDevice();
    QVariantList out;
    for (const audio::InputDevice& d : controller_.store().devices()) {
        out << QVariantMap{{QStringLiteral("id"), d.id},
                           {QStringLiteral("label"), d.label},
                           {QStringLiteral("selected"), selected && selected->id == d.id}};
    }
    return out;
}

bool MicrophoneSection::isRecording() const
{
    return controller_.store().isRecording();
}

bool MicrophoneSection::isPlaying() const
{
    return controller_.store().isPlaying();
}

bool MicrophoneSection::hasSample() const
{
    return controller_.store().hasSample();
}

QList<double> MicrophoneSection::levels() const
{
    // Levels the store may still hold from a finished recording are hidden, which empties the
    // meter outside a test.
    return isRecording() ? controller_.store().inputLevels() : QList<double>{};
}

QString MicrophoneSection::statusKey() const
{
    const audio::MicrophoneViewStateImpl& s = controller_.store();
    // An error comes first and hides even a running recording. The last two results need a sample
    // to judge: a finished test that captured no sound gives the silent text, not the idle one.
    if (s.errorKey()) return *s.errorKey();
    if (s.isRecording()) return QStringLiteral("settingsMicrophoneStatusRecording");
    if (s.isPlaying()) return QStringLiteral("settingsMicrophoneStatusPlaying");
    if (!s.hasSample()) return QStringLiteral("settingsMicrophoneStatusIdle");
    if (s.capturedSound()) return QStringLiteral("settingsMicrophoneStatusOk");
    return QStringLiteral("settingsMicrophoneStatusSilent");
}

QString MicrophoneSection::statusText() const
{
    return kit::translateKey(translationContext(), statusKey());
}

bool MicrophoneSection::statusIsError() const
{
    // The same condition as the first test in statusKey, so error styling and error text appear
    // together. Change both or neither.
    return controller_.store().errorKey().has_value();
}

void MicrophoneSection::refresh()
{
    // Returns before the devices are listed; the section hears of the outcome through the store
    // signals.
    core::startDetached(controller_.loadDevices(), QStringLiteral("Listing the input devices"));
}

void MicrophoneSection::toggleTest()
{
    if (isPlaying()) return;
    if (isRecording()) {
        core::startDetached(controller_.stopTest(), QStringLiteral("Stopping the microphone test"));
    } else {
        core::startDetached(controller_.startTest(), QStringLiteral("Starting the microphone test"));
    }
}

void MicrophoneSection::togglePlayback()
{
    if (isPlaying()) {
        core::startDetached(controller_.stopSample(), QStringLiteral("Stopping the test sample"));
    } else if (hasSample()) {
        // With nothing playing and no sample recorded, the button does nothing.
        core::startDetached(controller_.playSample(), QStringLiteral("Playing the test sample"));
    }
}

void MicrophoneSection::pickInputDevice(QQmlComponent* picker, QQuickItem* context)
{
    kit::PxDialogRoute* route = dialogs_.track(kit::PxDialogs::openDialog(
        picker, context, kit::translateKey(translationContext(), QStringLiteral("commonCancel"))));
    if (!route) return;
    connect(route, &kit::PxDialogRoute::finished, this, [this](bool answered, const QVariant& value) {
        // The dialog answers with a device id only, and selectDevice finds the device it belongs
        // to.
        if (answered) selectDevice(value.toString());
    });
}

void MicrophoneSection::selectDevice(const QString& id)
{
    // The controller takes a whole device, so the id is looked up in the present list. An id no
    // longer there, such as a device unplugged while the picker was open, changes nothing.
    for (const audio::InputDevice& d : controller_.store().devices()) {
        if (d.id == id) {
            core::startDetached(controller_.selectDevice(d), QStringLiteral("Choosing the input device"));
            return;
        }
    }
}

void MicrophoneSection::closeDialogs()
{
    dialogs_.closeAll();
}

void MicrophoneSection::stopTest()
{
    // Checked first so that closing the window without a running test starts no stop task.
    if (isRecording()) core::startDetached(controller_.stopTest(), QStringLiteral("Stopping the microphone test"));
}

} // namespace parlavox::screens
