#pragma once

#include "app/core/error.h"
#include "app/models/model_state.h"

#include <exception>
#include <string>

namespace parlavox::models {

// What model operations throw: one ModelFailure. what() is the failure's text form.
class ModelError : public core::Error {
public:
    explicit ModelError(ModelFailure failure) : core::Error(failure.toString()), failure_(std::move(failure)) {}
    ModelError(ModelFailureKind kind, const QString& message) : ModelError(ModelFailure{kind, message}) {}

    const ModelFailure& failure() const { return failure_; }
    ModelFailureKind kind() const { return failure_.kind; }
    QString toString() const { return failure_.toString(); }

private:
    ModelFailure failure_;
};

} // namespace parlavox::models
