/*
 * Builds a JSON object in insertion order by keeping each value as already serialised bytes and
 * joining them in toJson. The setters and merge all go through setRaw, which decides between
 * replacing and appending. A nested object is serialised when it is set, so later changes to it do
 * not reach its parent.
 */
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace parlavox::layout {

namespace {

QByteArray encode(const QJsonValue& value)
{
    // QJsonDocument only writes arrays and objects: write a one-element array and unwrap it.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the outer brackets: a string a is written as ["a"], five bytes, and the middle three
    // are kept, quotes included.
    return array.mid(1, array.size() - 2);
}

} // namespace

// Expects valid JSON bytes, since toJson copies them out unchecked. The linear search keeps keys
// unique.
OrderedJsonObject& OrderedJsonObject::setRaw(const QString& key, QByteArray json)
{
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(json);
            return *this;
        }
    }
    entries_.emplace_back(key, std::move(json));
    return *this;
}

OrderedJsonObject& OrderedJsonObject::set(const QString& key, const QJsonValue& value)
{
    return setRaw(key, encode(value));
}

OrderedJsonObject& OrderedJsonObject::set(const QString& key, const OrderedJsonObject& value)
{
    return setRaw(key, value.toJson());
}

OrderedJsonObject& OrderedJsonObject::setArray(const QString& key, const std::vector<OrderedJsonObject>& values)
{
    QByteArray json = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) json += ',';
        json += values[i].toJson();
    }
    json += ']';
    return setRaw(key, std::move(json));
}

OrderedJsonObject& OrderedJsonObject::merge(const OrderedJsonObject& other)
{
    for (const auto& [key, json] : other.entries_) setRaw(key, json);
    return *this;
}

QStringList OrderedJsonObject::keys() const
{
    QStringList keys;
    for (const auto& entry : entries_) keys << entry.first;
    return keys;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray json = "{";
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i > 0) json += ',';
        // Keys go through encode as well, so quotes and control characters in them are escaped.
        json += encode(entries_[i].first);
        json += ':';
        json += entries_[i].second;
    }
    json += '}';
    return json;
}

} // namespace parlavox::layout
