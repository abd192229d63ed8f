#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace parlavox::layout {

// A failure of the language-model server or of its reply.
class LlmServerError : public std::runtime_error {
public:
    explicit LlmServerError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The request does not fit the context the server was started with.
class ContextOverflowError : public LlmServerError {
public:
    ContextOverflowError() : LlmServerError(QStringLiteral("The request does not fit the server context.")) {}
};

} // namespace parlavox::layout
