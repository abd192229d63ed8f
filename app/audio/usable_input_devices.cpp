/*
 * Yields a non-empty device list or an error naming the step that failed; permission is settled
 * before listing, so a refusal is not mistaken for an absent device.
 */
#include "app/audio/usable_input_devices.h"

#include "app/audio/microphone_error.h"
#include "app/audio/microphone_recorder.h"
#include "app/core/error.h"

namespace parlavox::audio {

QCoro::Task<InputDevices> usableInputDevices(MicrophoneRecorder* recorder)
{
    auto asking = recorder->hasPermission();
    const bool granted = co_await asking;
    if (!granted) throw MicrophoneError(MicrophoneFailure::permissionDenied);

    InputDevices devices;
    // Only the listing is wrapped: what hasPermission throws passes through unchanged.
    try {
        auto listing = recorder->listInputDevices();
        devices = co_await listing;
    } catch (const std::exception& error) {
        throw MicrophoneError(MicrophoneFailure::unavailable, core::failureText(error));
    }
    if (devices.isEmpty()) throw MicrophoneError(MicrophoneFailure::noDevice);
    co_return devices;
}

} // namespace parlavox::audio
