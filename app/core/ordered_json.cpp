/*
 * Writes JSON whose object members stay in insertion order, and reads member names back in the
 * order a text holds them. OrderedJson is a tree whose nodes are scalars, objects with parallel
 * key and value vectors, or arrays that use the values alone; write() walks it recursively into
 * one shared buffer and leaves the escaping of scalars and keys to Qt. The reading side builds no
 * tree: memberKeysInTextOrder() nests one scanObject() inside another, and both move the cursor of
 * the same JsonScanner.
 */
#include "app/core/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace parlavox::core {

namespace {

// Qt's own writer handles escaping and number forms; a one-element array carries the scalar.
QByteArray scalarText(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the array's brackets: `["a"]` is 5 bytes, so mid(1, 3) leaves `"a"` with its quotes.
    return wrapped.mid(1, wrapped.size() - 2);
}

// Scans JSON text token by token, without building values: enough to see member names and
// nesting in their written order.
class JsonScanner {
public:
    explicit JsonScanner(const QByteArray& text) : text_(text) {}

    bool atEnd()
    {
        skipBlanks();
        return pos_ >= text_.size();
    }
    char peek()
    {
        skipBlanks();
        // At the end the answer is '\0', which is none of the characters the callers ask for, so
        // take() fails there without a bounds check of its own.
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    bool take(char c)
    {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // A string token, decoded; nothing when none stands here.
    std::optional<QString> string()
    {
        if (peek() != '"') return std::nullopt;
        const qsizetype start = pos_++;
        while (pos_ < text_.size() && text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2 : 1;
        // A backslash steps over two bytes, so an escaped quote does not end the token. A text cut
        // off right after a backslash leaves pos_ one past the size, hence >= and not ==.
        if (pos_ >= text_.size()) return std::nullopt;
        ++pos_;
        const QByteArray wrapped = '[' + text_.mid(start, pos_ - start) + ']';
        const QJsonDocument decoded = QJsonDocument::fromJson(wrapped);
        if (!decoded.isArray() || !decoded.array().at(0).isString()) return std::nullopt;
        return decoded.array().at(0).toString();
    }
    // Skips one value of any kind; false on malformed text.
    bool skipValue()
    {
        const char c = peek();
        if (c == '"') return string().has_value();
        if (c == '{' || c == '[') {
            // Counts open braces and brackets together. For `{"a":[1]}` it runs 1, 2, 1, 0, and
            // the scan stops just past the last brace.
            int depth = 0;
            while (pos_ < text_.size()) {
                const char d = text_[pos_];
                // Strings are consumed whole, so a brace inside quotes does not change the depth.
                // string() has already moved past the closing quote, which is why the loop
                // continues without another step.
                if (d == '"') {
                    if (!string()) return false;
                    continue;
                }
                ++pos_;
                if (d == '{' || d == '[') ++depth;
                if ((d == '}' || d == ']') && --depth == 0) return true;
            }
            return false;
        }
        const qsizetype start = pos_;
        while (pos_ < text_.size() && !QByteArrayView(",}] \t\r\n").contains(text_[pos_])) ++pos_;
        // An empty run means that no value stands here, as after the colon in `{"a":,"b":1}`.
        return pos_ > start;
    }

private:
    void skipBlanks()
    {
        while (pos_ < text_.size() && QByteArrayView(" \t\r\n").contains(text_[pos_])) ++pos_;
    }

    const QByteArray& text_;
    qsizetype pos_ = 0;
};

// The member names of the object that starts here, each followed by its value for `onMember`
// to read or skip; false on malformed text.
template<typename OnMember>
bool scanObject(JsonScanner& scanner, OnMember onMember)
{
    if (!scanner.take('{')) return false;
    // The empty object returns here because the loop below demands a key on each pass; for the
    // same reason a trailing comma makes the scan fail.
    if (scanner.take('}')) return true;
    do {
        const std::optional<QString> key = scanner.string();
        // onMember must consume exactly the member's value, since the cursor has to stand right
        // behind it for the comma or closing brace to be found.
        if (!key || !scanner.take(':') || !onMember(*key)) return false;
    } while (scanner.take(','));
    return scanner.take('}');
}

} // namespace

QStringList memberKeysInTextOrder(const QByteArray& json, const QString& member)
{
    JsonScanner scanner(json);
    QStringList keys;
    const bool wellFormed = scanObject(scanner, [&](const QString& key) {
        if (key != member || scanner.peek() != '{') return scanner.skipValue();
        // A repeated member: the last one counts, as for Qt's reader.
        keys.clear();
        return scanObject(scanner, [&](const QString& inner) {
            keys << inner;
            return scanner.skipValue();
        });
    });
    // Keys gathered before a syntax error are dropped, and so are those of a text with anything
    // but blanks after its object.
    return wellFormed && scanner.atEnd() ? keys : QStringList();
}

QString jsonText(const QJsonValue& value)
{
    if (value.isString()) return value.toString();
    return QString::fromUtf8(scalarText(value));
}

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
    // Both vectors grow together: keys_[i] names values_[i], and write() and toJsonValue() rely on
    // it.
    keys_.push_back(key);
    values_.push_back(std::move(value));
    return *this;
}

OrderedJson& OrderedJson::set(const QString& key, OrderedJson value)
{
    Q_ASSERT(kind_ == Kind::Object);
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            values_[i] = std::move(value);
            return *this;
        }
    }
    return insert(key, std::move(value));
}

OrderedJson& OrderedJson::merge(const OrderedJson& other)
{
    Q_ASSERT(kind_ == Kind::Object && other.kind_ == Kind::Object);
    // Merging {"b":3,"c":4} into {"a":1,"b":2} gives {"a":1,"b":3,"c":4}; the other object's
    // values are copied.
    for (size_t i = 0; i < other.keys_.size(); ++i) set(other.keys_[i], other.values_[i]);
    return *this;
}

QStringList OrderedJson::keys() const
{
    QStringList keys;
    for (const QString& key : keys_) keys << key;
    return keys;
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
    case Kind::Scalar: out += scalarText(scalar_); return;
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
    case Kind::Scalar: return scalar_;
    case Kind::Object: {
        QJsonObject object;
        // QJsonObject::insert replaces an existing key, so a key inserted twice ends with its last
        // value here, while write() puts out both members.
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
