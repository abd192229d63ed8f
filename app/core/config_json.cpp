/*
 * Reads booleans from JSON settings and words the type errors, naming the expected and the actual
 * type.
 */
#include "app/core/config_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace parlavox::core {

namespace configjson {

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: return QStringLiteral("nothing");
    }
    return {};
}

void throwTypeError(const QString& key, const char* expected, const QJsonValue& value)
{
    // One arg call fills all three places in a single pass, so a %2 inside the key is not
    // replaced. A string under "x" gives: "x" must be a boolean, not a string.
    throw ConfigTypeError(QStringLiteral("\"%1\" must be %2, not %3")
                              .arg(key, QString::fromLatin1(expected), typeName(value))
                              .toStdString());
}

bool readBool(const QJsonObject& json, const QString& key, bool fallback)
{
    const QJsonValue value = json.value(key);
    // Comes before the type check, since null is not a boolean and would throw.
    if (isAbsent(value)) return fallback;
    if (!value.isBool()) throwTypeError(key, "a boolean", value);
    return value.toBool();
}

} // namespace configjson

} // namespace parlavox::core
