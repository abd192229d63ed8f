#include "microphone_error.h"

namespace parlavox::audio {

namespace {

QString describe(MicrophoneFailure failure, const std::optional<QString>& cause)
{
    QString text = QStringLiteral("MicrophoneError(") + microphoneFailureName(failure) + QLatin1Char(')');
    if (cause) text += QStringLiteral(": ") + *cause;
    return text;
}

} // namespace

QString microphoneFailureName(MicrophoneFailure failure)
{
    switch (failure) {
    case MicrophoneFailure::unavailable: return QStringLiteral("unavailable");
    case MicrophoneFailure::noDevice: return QStringLiteral("noDevice");
    case MicrophoneFailure::permissionDenied: return QStringLiteral("permissionDenied");
    }
    return {};
}

QString toString(MicrophoneFailure failure)
{
    return QStringLiteral("MicrophoneFailure.") + microphoneFailureName(failure);
}

MicrophoneError::MicrophoneError(MicrophoneFailure failure, std::optional<QString> cause)
    : core::Error(describe(failure, cause)), failure_(failure), cause_(std::move(cause))
{}

QString MicrophoneError::toString() const
{
    return describe(failure_, cause_);
}

QString MicrophoneError::errorKey() const
{
    return QStringLiteral("errorMicrophone_") + microphoneFailureName(failure_);
}

} // namespace parlavox::audio
