#pragma once

#include "app/core/settings_enums.h"

#include <QString>

#include <optional>

namespace parlavox::core {

// What one dictated take will be delivered to: the capture token of the application that was
// in front when the dictation started (none under frontmostAtInsert), and the policy, mode and
// layout chosen at that moment. The token is released exactly once, by whoever ends the take's
// road: delivery, or the queue when the take never becomes text.
struct DictationTargetArming {
    std::optional<QString> token;
    DictationTargetPolicy policy = core::DictationTargetPolicy::whereDictationStarted;
    DictationDeliveryMode mode = core::DictationDeliveryMode::paste;
    std::optional<ReportFormattingMode> formatting;

    // "DictationTargetArming{policy: ..., mode: ..., formatting: ..., token: held}"; the token
    // itself is never written.
    QString toString() const;

    bool operator==(const DictationTargetArming&) const = default;
};

} // namespace parlavox::core
