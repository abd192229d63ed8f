#pragma once

#include "app/audio/input_device.h"

#include <QCoroTask>

namespace parlavox::audio {

class MicrophoneRecorder;

// The input devices a take or a microphone test may record from: asks for the permission,
// then lists them. Throws MicrophoneError: permissionDenied, unavailable (with the listing's
// failure) or noDevice.
QCoro::Task<InputDevices> usableInputDevices(MicrophoneRecorder* recorder);

} // namespace parlavox::audio
