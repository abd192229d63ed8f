/*
 * Lists the microphones and matches the stored choice against them. The choice itself lives in the
 * store; recorders come from a factory, so another kind can be put in without changing this code.
 */
#include "recorder_service.h"

#include "app/audio/qt_microphone_recorder.h"
#include "app/core/app_logger.h"

namespace parlavox::audio {

using core::AppLogger;

// An empty factory selects the Qt recorder.
RecorderService::RecorderService(InputDeviceStore& store, RecorderFactory makeRecorder)
    : store_(store),
      makeRecorder_(makeRecorder ? std::move(makeRecorder)
                                 : RecorderFactory([] { return std::make_unique<QtMicrophoneRecorder>(); }))
{}

QCoro::Task<std::optional<QString>> RecorderService::storedInputDeviceId()
{
    auto reading = store_.storedInputDeviceId();
    co_return co_await reading;
}

QCoro::Task<std::optional<QString>> RecorderService::storedInputDeviceLabel()
{
    auto reading = store_.storedInputDeviceLabel();
    co_return co_await reading;
}

QCoro::Task<InputDevices> RecorderService::listInputDevices()
{
    // Listing uses a recorder of its own, apart from any that is recording.
    std::unique_ptr<MicrophoneRecorder> recorder = makeRecorder_();
    InputDevices devices;
    try {
        auto listing = recorder->listInputDevices();
        devices = co_await listing;
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Could not enumerate input devices: ")
                                      + QString::fromUtf8(error.what()));
        // A failed listing looks like having no devices, and the recorder is still disposed of
        // below.
        devices.clear();
    }
    recorder->dispose();
    co_return devices;
}

// None means the system default, either because nothing was chosen or because the chosen device is
// absent. A caller that already has the list passes it to avoid a second listing; an empty list
// counts as given.
QCoro::Task<std::optional<InputDevice>> RecorderService::resolveInputDevice(std::optional<InputDevices> devices)
{
    auto reading = storedInputDeviceId();
    const std::optional<QString> storedId = co_await reading;
    if (!storedId) co_return std::nullopt;
    if (!devices) {
        auto listing = listInputDevices();
        devices = co_await listing;
    }
    for (const InputDevice& device : *devices) {
        if (device.id == *storedId) co_return device;
    }
    AppLogger::instance().warning(
        QStringLiteral("The chosen input device is not connected; recording from the system default."));
    co_return std::nullopt;
}

QCoro::Task<> RecorderService::setInputDevice(InputDevice device)
{
    auto storing = store_.storeInputDevice(device);
    // If storing throws, the error goes to the caller and the line below logs nothing.
    co_await storing;
    AppLogger::instance().info(QStringLiteral("Input device set to ") + device.label);
}

} // namespace parlavox::audio
