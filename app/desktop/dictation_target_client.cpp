/*
 * Sends each request about a dictation target over one method channel and converts the untyped
 * reply to a typed answer. Each method starts the call, suspends until the reply arrives, then
 * passes it through asBool or asMap when an answer is expected. A capture yields a token, which
 * the later validity check, delivery and release send back to name the same target.
 */
#include "app/desktop/dictation_target_client.h"

namespace parlavox::desktop {

namespace {
// Only a real boolean counts: the number 1 or the text "true" would convert to true in QVariant
// but reads false here.
bool asBool(const std::optional<QVariant>& reply)
{
    return reply && reply->typeId() == QMetaType::Bool && reply->toBool();
}

// None stands for both an absent reply and a reply of another type, so callers have one failure
// case to handle.
std::optional<QVariantMap> asMap(const std::optional<QVariant>& reply)
{
    if (!reply || reply->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return reply->toMap();
}
} // namespace

DictationTargetClient::DictationTargetClient(engine::BinaryMessenger& messenger)
    : channel_(messenger, channelName, QStringLiteral("Dictation target"))
{}

QCoro::Task<AccessibilityStatus> DictationTargetClient::probeDictationTarget()
{
    auto call = channel_.invoke(QStringLiteral("probe"));
    const auto reply = co_await call;
    const auto map = asMap(reply);
    co_return map ? AccessibilityStatus::fromMap(*map) : AccessibilityStatus{};
}

QCoro::Task<bool> DictationTargetClient::requestAccessibility()
{
    auto call = channel_.invoke(QStringLiteral("requestAccessibility"));
    const auto reply = co_await call;
    co_return asBool(reply);
}

QCoro::Task<> DictationTargetClient::openAccessibilitySettings()
{
    auto call = channel_.invoke(QStringLiteral("openAccessibilitySettings"));
    co_await call;
}

QCoro::Task<std::optional<QString>> DictationTargetClient::captureDictationTarget()
{
    auto call = channel_.invoke(QStringLiteral("captureTarget"));
    const auto reply = co_await call;
    const auto map = asMap(reply);
    if (!map) co_return std::nullopt;
    // A map without a token gives the same answer as no map: nothing was captured.
    co_return optionalText(*map, QStringLiteral("token"));
}

QCoro::Task<bool> DictationTargetClient::isDictationTargetValid(QString token)
{
    auto call = channel_.invoke(QStringLiteral("isTargetValid"), {{QStringLiteral("token"), token}});
    const auto reply = co_await call;
    co_return asBool(reply);
}

QCoro::Task<> DictationTargetClient::releaseDictationTarget(QString token)
{
    auto call = channel_.invoke(QStringLiteral("releaseTarget"), {{QStringLiteral("token"), token}});
    co_await call;
}

QCoro::Task<DictationInsertionResultPtr>
DictationTargetClient::deliverDictation(core::DictationDeliveryMode mode, QString text, std::optional<QString> token)
{
    const QVariantMap arguments{
        {QStringLiteral("text"), text},
        {QStringLiteral("token"), token ? QVariant(*token) : QVariant::fromValue(nullptr)},
        {QStringLiteral("mode"), core::enumName(mode)},
    };
    auto call = channel_.invoke(QStringLiteral("deliver"), arguments);
    const auto reply = co_await call;
    const auto map = asMap(reply);
    if (!map) {
        // The mode is paste here even when typing was asked for. This is a new object, so it is
        // not pointer-equal to failedResult(); test its status instead.
        co_return std::make_shared<const DictationInsertionResult>(
            DictationInsertionResult{DictationInsertionStatus::failed, QString(), core::DictationDeliveryMode::paste});
    }
    co_return std::make_shared<const DictationInsertionResult>(DictationInsertionResult::fromMap(*map));
}

} // namespace parlavox::desktop
