#pragma once

#include "app/core/error.h"

#include <QString>

namespace parlavox::layout {

// A failure of the language-model server or of its reply.
class LlmServerError : public core::Error {
public:
    using core::Error::Error;
};

// A deadline passed: the server did not become healthy, or did not answer, in time.
class LlmTimeoutError : public LlmServerError {
public:
    using LlmServerError::LlmServerError;
};

// The request does not fit the context the server was started with.
class ContextOverflowError : public LlmServerError {
public:
    ContextOverflowError() : LlmServerError(QStringLiteral("The request does not fit the server context.")) {}
};

} // namespace parlavox::layout
