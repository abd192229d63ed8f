#pragma once

#include "app/core/error.h"

#include <QString>

#include <optional>

namespace parlavox::audio {

enum class MicrophoneFailure { unavailable, noDevice, permissionDenied };

QString microphoneFailureName(MicrophoneFailure failure);
// "MicrophoneFailure.noDevice"
QString toString(MicrophoneFailure failure);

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
