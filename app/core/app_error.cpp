/*
 * Builds the five-part error value, renders it as JSON or as one line of text, and converts caught
 * exceptions into it. Errors nest through body_, so toJson, toString and the comparison recurse
 * through the whole tree. The constructor renders the text once and hands it to the Error base,
 * while toAppError takes either a live exception or a stored pointer to one.
 */
#include "app/core/app_error.h"

#include <QStringList>

namespace parlavox::core {

namespace {

QString textOrNull(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}

} // namespace

AppError::AppError(QString code, std::optional<QString> error, std::optional<int> httpErrorCode,
                   std::optional<QString> message, std::vector<AppError> body)
    : code_(std::move(code)), error_(std::move(error)), httpErrorCode_(httpErrorCode), message_(std::move(message)),
      body_(std::move(body))
{
    // Has to run in the body, after the initialiser list, because toString reads all five members.
    setMessage(toString());
}

OrderedJson AppError::toJson() const
{
    auto nested = OrderedJson::array();
    // Children are converted first, each with its own nested body, so the array is complete before
    // it is moved into the object.
    for (const auto& child : body_) nested.append(child.toJson());
    auto json = OrderedJson::object();
    json.insert(QStringLiteral("code"), code_);
    json.insert(QStringLiteral("error"), error_ ? OrderedJson(*error_) : OrderedJson());
    json.insert(QStringLiteral("httpErrorCode"), httpErrorCode_ ? OrderedJson(*httpErrorCode_) : OrderedJson());
    json.insert(QStringLiteral("body"), std::move(nested));
    json.insert(QStringLiteral("message"), message_ ? OrderedJson(*message_) : OrderedJson());
    return json;
}

QString AppError::toString() const
{
    QStringList nested;
    for (const auto& child : body_) nested << child.toString();
    return QStringLiteral("AppError{code: ") + code_ + QStringLiteral(", error: ") + textOrNull(error_)
        + QStringLiteral(", httpErrorCode: ")
        + (httpErrorCode_ ? QString::number(*httpErrorCode_) : QStringLiteral("null")) + QStringLiteral(", message: ")
        + textOrNull(message_) + QStringLiteral(", body: [") + nested.join(QStringLiteral(" | "))
        + QStringLiteral("]}");
}

bool AppError::operator==(const AppError& other) const
{
    return code_ == other.code_ && error_ == other.error_ && httpErrorCode_ == other.httpErrorCode_
        && message_ == other.message_ && body_ == other.body_;
}

AppError toAppError(const std::exception& failure)
{
    // The dynamic cast finds an AppError even behind a std::exception reference, so its code and
    // nested errors survive the copy.
    if (const auto* appError = dynamic_cast<const AppError*>(&failure)) return *appError;
    return AppError(AppError::unknownCode, QString::fromUtf8(failure.what()));
}

AppError toAppError(std::exception_ptr failure)
{
    try {
        // A null pointer throws nothing and falls through to the last return, as does an exception
        // not derived from std::exception.
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return toAppError(e);
    } catch (...) {
    }
    return AppError(AppError::unknownCode, failureText(failure));
}

} // namespace parlavox::core
