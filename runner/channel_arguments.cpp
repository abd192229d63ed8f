/*
 * Reads a call's arguments without QVariant's implicit conversions, which would turn the text "12"
 * into a number. Each getter checks the stored type id before it takes the value, and number()
 * falls back on integer() for whatever is not floating-point.
 */
#include "runner/channel_arguments.h"

#include <cmath>
#include <limits>

namespace parlavox::runner {

// Arguments that are not a map become an empty one, so each later read finds its key absent.
ChannelArguments::ChannelArguments(const QVariant& arguments)
    : map_(arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap())
{}

std::optional<QString> ChannelArguments::text(const QString& key) const
{
    const QVariant value = map_.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

bool ChannelArguments::flag(const QString& key) const
{
    const QVariant value = map_.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<qint64> ChannelArguments::integer(const QString& key) const
{
    const QVariant value = map_.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: return value.toLongLong();
    case QMetaType::ULongLong:
        // 2^63 and above would wrap to a negative qint64, so they read as absent.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return value.toLongLong();
    default: return std::nullopt;
    }
}

std::optional<double> ChannelArguments::number(const QString& key) const
{
    const QVariant value = map_.value(key);
    switch (value.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double:
        if (!std::isfinite(value.toDouble())) return std::nullopt;
        return value.toDouble();
    default: {
        const std::optional<qint64> whole = integer(key);
        // Integers beyond 2^53 may be rounded here.
        return whole ? std::optional<double>(double(*whole)) : std::nullopt;
    }
    }
}

} // namespace parlavox::runner
