/*
 * Turns two settings enumerations into the numbers they stand for.
 */
#include "app/core/settings_enums.h"

namespace parlavox::core {

// Zero and no value are opposites: 0ms means no stay after a job, while nullopt means that no
// timeout applies at all.
std::optional<std::chrono::milliseconds> residencyTimeout(FormattingModelResidency residency)
{
    using namespace std::chrono_literals;
    switch (residency) {
    case FormattingModelResidency::never: return 0ms;
    case FormattingModelResidency::twoMinutes: return 2min;
    case FormattingModelResidency::fiveMinutes: return 5min;
    case FormattingModelResidency::fifteenMinutes: return 15min;
    case FormattingModelResidency::session: return std::nullopt;
    }
    // Reached only by a value outside the enumeration, which is treated like never.
    return 0ms;
}

double interfaceScale(InterfaceSize size)
{
    switch (size) {
    case InterfaceSize::compact: return 0.9;
    case InterfaceSize::standard: return 1.0;
    case InterfaceSize::large: return 1.15;
    }
    return 1.0;
}

} // namespace parlavox::core
