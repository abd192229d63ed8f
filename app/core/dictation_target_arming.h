#pragma once

#include "app/core/settings_enums.h"

#include <QString>

#include <optional>

namespace parlavox::core {

// What one take will be delivered to, decided when its recording starts: the Runner's capture
// token of the target application (none when the application in front at delivery time is
// used), the policy and delivery mode of that moment, and the layout to apply first.
struct DictationTargetArming {
    std::optional<QString> token;
    DictationTargetPolicy policy = DictationTargetPolicy::whereDictationStarted;
    DictationDeliveryMode mode = DictationDeliveryMode::paste;
    std::optional<ReportFormattingMode> formatting;

    // Never shows the token itself: "DictationTargetArming{policy: ..., token: held}".
    QString toString() const
    {
        return QStringLiteral("DictationTargetArming{policy: ") + enumName(policy) + QStringLiteral(", mode: ")
            + enumName(mode) + QStringLiteral(", formatting: ")
            + (formatting ? enumName(*formatting) : QStringLiteral("none")) + QStringLiteral(", token: ")
            + (token ? QStringLiteral("held") : QStringLiteral("none")) + QLatin1Char('}');
    }

    bool operator==(const DictationTargetArming&) const = default;
};

} // namespace parlavox::core
