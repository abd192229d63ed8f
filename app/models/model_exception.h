/*
 * Carries one ModelFailure as a standard exception, with its text made once at construction.
 */
#pragma once

#include "app/models/model_state.h"

#include <exception>
#include <string>

namespace parlavox::models {

// What model operations throw: one ModelFailure. what() is the failure's text form.
class ModelException : public std::exception {
public:
    // failure_ is declared before text_ and so is initialised first. The text is taken from the
    // member because the parameter has been moved from by then.
    explicit ModelException(ModelFailure failure)
        : failure_(std::move(failure)), text_(failure_.toString().toStdString())
    {
    }
    ModelException(ModelFailureKind kind, const QString& message) : ModelException(ModelFailure{kind, message}) {}

    const ModelFailure& failure() const { return failure_; }
    ModelFailureKind kind() const { return failure_.kind; }
    QString toString() const { return failure_.toString(); }
    // The pointer is valid only while this exception object lives.
    const char* what() const noexcept override { return text_.c_str(); }

private:
    ModelFailure failure_;
    std::string text_;
};

} // namespace parlavox::models
