#pragma once

#include "app/audio/input_device.h"
#include "app/audio/microphone_recorder.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace parlavox::audio {

// Where the chosen input device is kept (the settings record).
class InputDeviceStore {
public:
    virtual ~InputDeviceStore() = default;
    virtual QCoro::Task<std::optional<QString>> storedInputDeviceId() = 0;
    virtual QCoro::Task<std::optional<QString>> storedInputDeviceLabel() = 0;
    virtual QCoro::Task<> storeInputDevice(InputDevice device) = 0;
};

// The input device used for takes and tests: the stored choice and the devices present.
class RecorderService {
public:
    using RecorderFactory = std::function<std::unique_ptr<MicrophoneRecorder>()>;

    // `makeRecorder` gives a throw-away recorder for listing; by default Qt Multimedia's.
    explicit RecorderService(InputDeviceStore& store, RecorderFactory makeRecorder = {});

    QCoro::Task<std::optional<QString>> storedInputDeviceId();
    QCoro::Task<std::optional<QString>> storedInputDeviceLabel();
    // Never fails: an empty list after a warning.
    QCoro::Task<InputDevices> listInputDevices();
    // The stored device among `devices` (listed now when not given), or none.
    QCoro::Task<std::optional<InputDevice>> resolveInputDevice(std::optional<InputDevices> devices = std::nullopt);
    QCoro::Task<> setInputDevice(InputDevice device);

    std::unique_ptr<MicrophoneRecorder> makeRecorder() const { return makeRecorder_(); }

private:
    InputDeviceStore& store_;
    RecorderFactory makeRecorder_;
};

} // namespace parlavox::audio
