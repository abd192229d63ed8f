#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <vector>

namespace parlavox::core {

// A JSON value whose object members keep the order in which they were inserted.
// QJsonObject sorts its keys; outputs with a fixed key order are built with this instead.
class OrderedJson {
public:
    OrderedJson(const QJsonValue& scalar = QJsonValue::Null); // NOLINT: implicit on purpose
    OrderedJson(const QString& text) : OrderedJson(QJsonValue(text)) {}
    OrderedJson(const char* text) : OrderedJson(QJsonValue(QString::fromUtf8(text))) {}
    OrderedJson(bool flag) : OrderedJson(QJsonValue(flag)) {}
    OrderedJson(double number) : OrderedJson(QJsonValue(number)) {}
    OrderedJson(int number) : OrderedJson(QJsonValue(number)) {}
    OrderedJson(qint64 number) : OrderedJson(QJsonValue(number)) {}
    OrderedJson(const QJsonArray& array) : OrderedJson(QJsonValue(array)) {}
    OrderedJson(const QJsonObject& object) : OrderedJson(QJsonValue(object)) {}

    static OrderedJson object();
    static OrderedJson array();

    // Appends a member to an object (a repeated key is written twice: callers don't repeat).
    OrderedJson& insert(const QString& key, OrderedJson value);
    // Sets a member of an object: an existing key keeps its place and takes the new value, a
    // new key is appended.
    OrderedJson& set(const QString& key, OrderedJson value);
    // Sets every member of another object by the rule of set, in its order.
    OrderedJson& merge(const OrderedJson& other);
    // The member names of an object, in order.
    QStringList keys() const;
    // Appends an element to an array.
    OrderedJson& append(OrderedJson value);

    bool isObject() const { return kind_ == Kind::Object; }
    bool isArray() const { return kind_ == Kind::Array; }

    // Compact JSON text, members in insertion order.
    QByteArray toJson() const;
    // The same value as Qt JSON (objects then lose their member order).
    QJsonValue toJsonValue() const;

private:
    enum class Kind { Scalar, Object, Array };
    void write(QByteArray& out) const;

    Kind kind_ = Kind::Scalar;
    QJsonValue scalar_;
    std::vector<QString> keys_;
    std::vector<OrderedJson> values_;
};

// The text of a JSON value for people and logs: a string as it is, anything else as compact
// JSON. Numbers are written as Qt's JSON writer writes them (whole numbers in full, others in
// the shortest form that reads back to the same double), so the text is what a stored JSON
// document holds and loses nothing.
QString jsonText(const QJsonValue& value);

// The keys of the object that the top-level member `member` of a JSON object text holds, in
// the order the text writes them (Qt's own reader sorts them). Empty when the text is not an
// object, has no such member or the member is not an object.
QStringList memberKeysInTextOrder(const QByteArray& json, const QString& member);

} // namespace parlavox::core
