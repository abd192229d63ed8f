#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace parlavox::runner {

// Reads a channel call's arguments by type: a text is not a number, an integer is not a
// boolean, and what is absent or of another type reads as absent.
class ChannelArguments {
public:
    explicit ChannelArguments(const QVariant& arguments);

    std::optional<QString> text(const QString& key) const;
    // False unless the value is the boolean true.
    bool flag(const QString& key) const;
    // Integers only (not booleans, not floating-point numbers).
    std::optional<qint64> integer(const QString& key) const;
    // An integer or a finite floating-point number (not a boolean, not a text).
    std::optional<double> number(const QString& key) const;

private:
    QVariantMap map_;
};

} // namespace parlavox::runner
