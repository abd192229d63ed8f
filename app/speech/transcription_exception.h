#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace parlavox::speech {

// A failure of a speech engine; the message is English and complete.
class TranscriptionException : public std::exception {
public:
    explicit TranscriptionException(QString message)
        : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The whisper library does not match the parameter layout these bindings were built against.
class WhisperAbiMismatch : public std::exception {
public:
    explicit WhisperAbiMismatch(QString detail);

    const QString& detail() const { return detail_; }
    QString toString() const;
    const char* what() const noexcept override { return text_.constData(); }

private:
    QString detail_;
    QByteArray text_;
};

// The sherpa-onnx library is not the version our declarations describe.
class SherpaOnnxAbiMismatch : public std::exception {
public:
    explicit SherpaOnnxAbiMismatch(QString detail);

    const QString& detail() const { return detail_; }
    QString toString() const;
    const char* what() const noexcept override { return text_.constData(); }

private:
    QString detail_;
    QByteArray text_;
};

} // namespace parlavox::speech
