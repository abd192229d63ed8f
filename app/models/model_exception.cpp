/*
 * Turns a captured exception into text by rethrowing it and catching the most specific type first.
 */
#include "model_exception.h"

namespace parlavox::models {

QString describeModelError(const std::exception_ptr& error)
{
    try {
        // The pointer must not be null: rethrowing a null one is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const ModelException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace parlavox::models
