/*
 * Turns microphone failures into the texts used for logs, exceptions and translation keys, all
 * built from the one name that microphoneFailureName gives each failure, so renaming a value there
 * also changes the translation key looked up.
 */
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
    case MicrophoneFailure::disconnected: return QStringLiteral("disconnected");
    case MicrophoneFailure::silent: return QStringLiteral("silent");
    }
    // Reached only by a value outside the enumerators; the callers then append an empty name to
    // their prefix.
    return {};
}

QString toString(MicrophoneFailure failure)
{
    return QStringLiteral("MicrophoneFailure.") + microphoneFailureName(failure);
}

// The base is initialised before the members, so describe reads `cause` before it is moved into
// cause_.
MicrophoneError::MicrophoneError(MicrophoneFailure failure, std::optional<QString> cause)
    : core::Error(describe(failure, cause)), failure_(failure), cause_(std::move(cause))
{}

QString MicrophoneError::toString() const
{
    return describe(failure_, cause_);
}

QString MicrophoneError::errorKey() const
{
    return microphoneErrorKey(failure_);
}

QString microphoneErrorKey(MicrophoneFailure failure)
{
    return QStringLiteral("errorMicrophone_") + microphoneFailureName(failure);
}

} // namespace parlavox::audio
