/*
 * Reads the input device from a freshly loaded settings record on each call, and writes it through
 * the controller's config update instead of the repository.
 */
#include "config_input_device_store.h"

#include "app/application/app_config_repository.h"
#include "app/application/app_controller.h"

namespace parlavox::application {

QCoro::Task<std::optional<QString>> ConfigInputDeviceStore::storedInputDeviceId()
{
    auto loading = repository_.load();
    const AppConfig config = co_await loading;
    co_return config.inputDeviceId;
}

QCoro::Task<std::optional<QString>> ConfigInputDeviceStore::storedInputDeviceLabel()
{
    auto loading = repository_.load();
    const AppConfig config = co_await loading;
    co_return config.inputDeviceLabel;
}

QCoro::Task<> ConfigInputDeviceStore::storeInputDevice(audio::InputDevice device)
{
    // Id and label change in one update, so the record never pairs one device's id with another's
    // label.
    auto updating = controller_.updateConfig([device](AppConfig& config) {
        config.inputDeviceId = device.id;
        config.inputDeviceLabel = device.label;
    });
    co_await updating;
}

} // namespace parlavox::application
