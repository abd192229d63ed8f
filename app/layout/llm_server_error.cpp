/*
 * Rethrows a captured exception to read its text by type, trying LlmServerError before
 * std::exception; a null pointer or any other type gives "unknown error".
 */
#include "llm_server_error.h"

namespace parlavox::layout {

QString failureText(const std::exception_ptr& error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const LlmServerError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return QStringLiteral("unknown error");
}

} // namespace parlavox::layout
