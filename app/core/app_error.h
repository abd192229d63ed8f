#pragma once

#include "app/core/error.h"
#include "app/core/ordered_json.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace parlavox::core {

// The error shown to the user. It is also thrown as an exception inside the App.
class AppError : public Error {
public:
    static inline const QString unknownCode = QStringLiteral("app.error.unknown");

    explicit AppError(QString code = unknownCode, std::optional<QString> error = std::nullopt,
                      std::optional<int> httpErrorCode = std::nullopt, std::optional<QString> message = std::nullopt,
                      std::vector<AppError> body = {});

    const QString& code() const { return code_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<int>& httpErrorCode() const { return httpErrorCode_; }
    const std::optional<QString>& message() const { return message_; }
    const std::vector<AppError>& body() const { return body_; }

    // {"code", "error", "httpErrorCode", "body", "message"} in this order, none as null.
    OrderedJson toJson() const;
    // "AppError{code: ..., error: ..., httpErrorCode: ..., message: ..., body: [...]}"
    QString toString() const;

    bool operator==(const AppError& other) const;

private:
    QString code_;
    std::optional<QString> error_;
    std::optional<int> httpErrorCode_;
    std::optional<QString> message_;
    std::vector<AppError> body_;
};

// Turns any failure into an AppError: an AppError stays as it is, anything else becomes
// "app.error.unknown" with the failure's text.
AppError toAppError(std::exception_ptr failure);
AppError toAppError(const std::exception& failure);

} // namespace parlavox::core
