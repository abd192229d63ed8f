#include "app/core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace parlavox::core {

namespace {

// Qt's own writer handles escaping and number forms; a one-element array carries the scalar.
QByteArray scalarText(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

// A Qt object or array given as a scalar is written in Qt's own (sorted) order.
OrderedJson::OrderedJson(const QJsonValue& scalar) : scalar_(scalar) {}

OrderedJson OrderedJson::object()
{
    OrderedJson json;
    json.kind_ = Kind::Object;
    return json;
}

OrderedJson OrderedJson::array()
{
    OrderedJson json;
    json.kind_ = Kind::Array;
    return json;
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value)
{
    Q_ASSERT(kind_ == Kind::Object);
    keys_.push_back(key);
    values_.push_back(std::move(value));
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    Q_ASSERT(kind_ == Kind::Array);
    values_.push_back(std::move(value));
    return *this;
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

void OrderedJson::write(QByteArray& out) const
{
    switch (kind_) {
    case Kind::Scalar:
        out += scalarText(scalar_);
        return;
    case Kind::Object:
        out += '{';
        for (size_t i = 0; i < values_.size(); ++i) {
            if (i > 0) out += ',';
            out += scalarText(QJsonValue(keys_[i]));
            out += ':';
            values_[i].write(out);
        }
        out += '}';
        return;
    case Kind::Array:
        out += '[';
        for (size_t i = 0; i < values_.size(); ++i) {
            if (i > 0) out += ',';
            values_[i].write(out);
        }
        out += ']';
        return;
    }
}

QJsonValue OrderedJson::toJsonValue() const
{
    switch (kind_) {
    case Kind::Scalar:
        return scalar_;
    case Kind::Object: {
        QJsonObject object;
        for (size_t i = 0; i < values_.size(); ++i) object.insert(keys_[i], values_[i].toJsonValue());
        return object;
    }
    case Kind::Array: {
        QJsonArray array;
        for (const auto& value : values_) array.append(value.toJsonValue());
        return array;
    }
    }
    return {};
}

} // namespace parlavox::core
