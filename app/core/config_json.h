#pragma once

#include "app/core/error.h"
#include "app/core/ordered_json.h"
#include "app/core/settings_enums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace parlavox::core {

// A stored value of the wrong JSON type.
class ConfigTypeError : public Error {
public:
    using Error::Error;
};

// A stored value outside the accepted ones ("`x` is not one of the supported values: a, b").
class ConfigArgumentError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

} // namespace parlavox::core

// Decoding helpers shared by the settings record and the hot-key chord.
namespace parlavox::core::configjson {

// A key is absent when it is missing or null.
inline bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

QString typeName(const QJsonValue& value);

[[noreturn]] void throwTypeError(const QString& key, const char* expected, const QJsonValue& value);

bool readBool(const QJsonObject& json, const QString& key, bool fallback);

template<typename E>
E readLenientEnum(const QJsonObject& json, const QString& key, E fallback)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value) || !value.isString()) return fallback;
    return parseEnum<E>(value.toString()).value_or(fallback);
}

template<typename E>
E readStrictEnum(const QJsonObject& json, const QString& key, E fallback)
{
    const QJsonValue value = json.value(key);
    if (isAbsent(value)) return fallback;
    if (value.isString()) {
        if (const auto parsed = parseEnum<E>(value.toString())) return *parsed;
    }
    throw ConfigArgumentError((QStringLiteral("`") + jsonText(value)
                               + QStringLiteral("` is not one of the supported values: ") + enumNameList<E>())
                                  .toStdString());
}

} // namespace parlavox::core::configjson
