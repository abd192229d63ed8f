#pragma once

#include "app/audio/recorder_service.h"

namespace parlavox::application {

class AppConfigRepository;
class AppController;

// The chosen input device kept in the settings record (inputDeviceId, inputDeviceLabel).
class ConfigInputDeviceStore : public audio::InputDeviceStore {
public:
    ConfigInputDeviceStore(AppConfigRepository& repository, AppController& controller)
        : repository_(repository), controller_(controller)
    {}

    QCoro::Task<std::optional<QString>> storedInputDeviceId() override;
    QCoro::Task<std::optional<QString>> storedInputDeviceLabel() override;
    // A read-modify-write of the whole record through the controller.
    QCoro::Task<> storeInputDevice(audio::InputDevice device) override;

private:
    AppConfigRepository& repository_;
    AppController& controller_;
};

} // namespace parlavox::application
