#pragma once

#include "app/core/error.h"

#include <QString>

#include <functional>

namespace parlavox::testing {

// The text of the exception an action throws, "<no exception>" when it throws none.
inline QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return core::failureText(e);
    }
    return QStringLiteral("<no exception>");
}

} // namespace parlavox::testing
