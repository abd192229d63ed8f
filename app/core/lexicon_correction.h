#pragma once

#include "app/core/ordered_json.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace parlavox::core {

// One vocabulary correction applied to a take.
struct LexiconCorrection {
    QString original;
    QString corrected;
    double confidence = 0.0;

    // {"original", "corrected", "confidence"} in this order.
    OrderedJson toJson() const;
    // Nothing unless "original" and "corrected" are non-empty texts; a missing or
    // non-numeric confidence reads as 0.
    static std::optional<LexiconCorrection> fromJson(const QJsonValue& value);

    // "original -> corrected (0.41)"
    QString toString() const;

    bool operator==(const LexiconCorrection&) const = default;
};

} // namespace parlavox::core
