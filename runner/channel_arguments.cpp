#include "runner/channel_arguments.h"

#include <limits>

namespace parlavox::runner {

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
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return value.toLongLong();
    default: return std::nullopt;
    }
}

} // namespace parlavox::runner
