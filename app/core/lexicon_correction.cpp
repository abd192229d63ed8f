/*
 * Converts a vocabulary correction to and from JSON and formats it as one line. Reading answers
 * nothing instead of throwing when a text is unusable, so a caller can skip a bad entry.
 */
#include "app/core/lexicon_correction.h"

#include <QJsonObject>

namespace parlavox::core {

OrderedJson LexiconCorrection::toJson() const
{
    auto json = OrderedJson::object();
    json.insert(QStringLiteral("original"), original);
    json.insert(QStringLiteral("corrected"), corrected);
    json.insert(QStringLiteral("confidence"), confidence);
    return json;
}

std::optional<LexiconCorrection> LexiconCorrection::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue original = object.value(QStringLiteral("original"));
    const QJsonValue corrected = object.value(QStringLiteral("corrected"));
    if (!original.isString() || !corrected.isString()) return std::nullopt;
    if (original.toString().isEmpty() || corrected.toString().isEmpty()) return std::nullopt;
    const QJsonValue confidence = object.value(QStringLiteral("confidence"));
    // Only the type of the confidence is checked, not its range: 1.7 is kept, while the string
    // "0.4" reads as 0.
    return LexiconCorrection{original.toString(), corrected.toString(),
                             confidence.isDouble() ? confidence.toDouble() : 0.0};
}

QString LexiconCorrection::toString() const
{
    // Rounding affects this text only: 0.996 shows as 1.00, while toJson writes the full value.
    return original + QStringLiteral(" -> ") + corrected + QStringLiteral(" (") + QString::number(confidence, 'f', 2)
        + QStringLiteral(")");
}

} // namespace parlavox::core
