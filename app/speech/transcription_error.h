#pragma once

#include "app/core/error.h"

#include <QString>

namespace parlavox::speech {

// A failure of a speech engine; the message is English and complete.
class TranscriptionError : public core::Error {
public:
    using core::Error::Error;
};

// The whisper library does not match the parameter layout these bindings were built against.
class WhisperAbiMismatchError : public core::Error {
public:
    explicit WhisperAbiMismatchError(QString detail);

    const QString& detail() const { return detail_; }
    QString toString() const;

private:
    QString detail_;
};

// The sherpa-onnx library is not the version our declarations describe.
class SherpaOnnxAbiMismatchError : public core::Error {
public:
    explicit SherpaOnnxAbiMismatchError(QString detail);

    const QString& detail() const { return detail_; }
    QString toString() const;

private:
    QString detail_;
};

// A TranscriptionError ends a search over backends at once: the model or the load request is
// at fault, not the backend.
bool endsBackendSearch(const std::exception& error);

} // namespace parlavox::speech
