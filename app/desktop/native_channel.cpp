/*
 * Carries one method call over the channel and folds the four kinds of reply into two outcomes: a
 * value, or nothing after a log entry. The readers at the end take single values out of a map and
 * throw when the type is wrong, so a caller that must tolerate malformed data, as
 * OverlayPanelState::decode() does, runs them inside a try block. The two parts share no state.
 */
#include "app/desktop/native_channel.h"

#include "app/core/app_logger.h"

#include <stdexcept>

namespace parlavox::desktop {

using engine::ChannelReply;

NativeChannel::NativeChannel(engine::BinaryMessenger& messenger, QString name, QString logPrefix)
    : channel_(messenger, std::move(name)), logPrefix_(std::move(logPrefix))
{}

QCoro::Task<std::optional<QVariant>> NativeChannel::invoke(QString method, QVariantMap arguments)
{
    // An empty map goes out as an invalid QVariant, so a call without arguments carries no map at
    // all.
    auto call = channel_.invokeMethod(method, arguments.isEmpty() ? QVariant() : QVariant(arguments));
    const ChannelReply reply = co_await call;
    switch (reply.kind()) {
    case ChannelReply::Kind::MissingHandler:
    case ChannelReply::Kind::NotImplemented:
        core::AppLogger::instance().warning(logPrefix_ + QStringLiteral(" channel unavailable, ignoring \"") + method
                                            + QLatin1Char('"'));
        co_return std::nullopt;
    case ChannelReply::Kind::Error:
        core::AppLogger::instance().error(logPrefix_ + QStringLiteral(" \"") + method + QStringLiteral("\" failed"),
                                          reply.errorCode() + QLatin1Char(' ') + reply.errorMessage());
        co_return std::nullopt;
    case ChannelReply::Kind::Value: break;
    }
    // A null reply still fills the optional, so callers test the optional for failure and the
    // QVariant inside it for null.
    co_return reply.result();
}

namespace {
[[noreturn]] void wrongType(const QString& key, const char* expected, const QVariant& value)
{
    throw std::logic_error(QStringLiteral("Reply key \"%1\" is %2, expected %3")
                               .arg(key, QString::fromLatin1(value.typeName()), QString::fromLatin1(expected))
                               .toStdString());
}
} // namespace

bool optionalBool(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    // Null is tested before the type because a null value is not of type Bool and would otherwise
    // throw below.
    if (!value.isValid() || value.isNull()) return false;
    if (value.typeId() != QMetaType::Bool) wrongType(key, "a boolean", value);
    return value.toBool();
}

std::optional<QString> optionalText(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.typeId() != QMetaType::QString) wrongType(key, "a text", value);
    return value.toString();
}

} // namespace parlavox::desktop
