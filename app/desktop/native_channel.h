#pragma once

#include "engine/method_channel.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <optional>

namespace parlavox::desktop {

// The App's end of one of the Runner's channels. invoke() never throws for the two failures a
// native call can have: a missing handler (or a method the Runner does not implement) is
// logged as a warning, a structured error at error level, and both give nothing. A null
// reply is a value (an invalid QVariant).
class NativeChannel {
public:
    NativeChannel(engine::BinaryMessenger& messenger, QString name, QString logPrefix);

    QCoro::Task<std::optional<QVariant>> invoke(QString method, QVariantMap arguments = {});

    engine::MethodChannel& channel() { return channel_; }

private:
    engine::MethodChannel channel_;
    QString logPrefix_;
};

// Typed reading of reply maps: absent or null gives the default; a value of another type is a
// programming error and throws std::logic_error.
bool optionalBool(const QVariantMap& map, const QString& key);
std::optional<QString> optionalText(const QVariantMap& map, const QString& key);

} // namespace parlavox::desktop
