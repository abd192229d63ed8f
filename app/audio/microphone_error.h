#pragma once

#include "app/core/error.h"

#include <QString>

#include <optional>

namespace parlavox::audio {

// The last two end a take under way: its device went away, or it stopped sending samples.
enum class MicrophoneFailure { unavailable, noDevice, permissionDenied, disconnected, silent };

QString microphoneFailureName(MicrophoneFailure failure);
// "MicrophoneFailure.noDevice"
QString toString(MicrophoneFailure failure);
// The translation key that tells the user: "errorMicrophone_noDevice"
QString microphoneErrorKey(MicrophoneFailure failure);

// The microphone could not be used for a take or a test.
class MicrophoneError : public core::Error {
public:
    explicit MicrophoneError(MicrophoneFailure failure, std::optional<QString> cause = std::nullopt);

    MicrophoneFailure failure() const { return failure_; }
    const std::optional<QString>& cause() const { return cause_; }
    // "MicrophoneError(unavailable): cause"
    QString toString() const;
    // "errorMicrophone_unavailable"
    QString errorKey() const;

private:
    MicrophoneFailure failure_;
    std::optional<QString> cause_;
};

} // namespace parlavox::audio
