/*
 * Holds an error's text both as a QString and as UTF-8, and turns a caught failure into text for
 * reports. The runtime_error base stays empty because what() is overridden.
 */
#include "app/core/error.h"

namespace parlavox::core {

Error::Error(QString message) : std::runtime_error(std::string())
{
    setMessage(std::move(message));
}

Error::Error() : std::runtime_error(std::string()) {}

void Error::setMessage(QString message)
{
    message_ = std::move(message);
    // what() returns a pointer into these bytes, so they must change together with message_.
    utf8_ = message_.toUtf8();
}

QString failureText(std::exception_ptr failure)
{
    try {
        // Rethrowing is how the object behind the pointer is reached; a null pointer skips to the
        // last return.
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return QStringLiteral("no error");
}

QString failureText(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const Error*>(&failure)) return error->message();
    return QString::fromUtf8(failure.what());
}

} // namespace parlavox::core
