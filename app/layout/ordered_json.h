#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <utility>
#include <vector>

namespace parlavox::layout {

// A JSON object that writes its keys in insertion order (QJsonObject sorts them).
class OrderedJsonObject {
public:
    // Sets a key: an existing key keeps its place and takes the new value, a new key is appended.
    OrderedJsonObject& set(const QString& key, const QJsonValue& value);
    OrderedJsonObject& set(const QString& key, const OrderedJsonObject& value);
    OrderedJsonObject& setArray(const QString& key, const std::vector<OrderedJsonObject>& values);
    // Merges another object's keys in by the rule of set.
    OrderedJsonObject& merge(const OrderedJsonObject& other);

    QStringList keys() const;
    QByteArray toJson() const;

private:
    OrderedJsonObject& setRaw(const QString& key, QByteArray json);
    std::vector<std::pair<QString, QByteArray>> entries_;
};

} // namespace parlavox::layout
