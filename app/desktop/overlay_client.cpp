/*
 * Turns the four panel operations into calls on the overlay channel and reads the panel position
 * back from the reply map. Each method awaits its call through NativeChannel, which logs a missing
 * handler or an error, so show, hide and drag end normally in those cases too and tell the caller
 * nothing.
 */
#include "app/desktop/overlay_client.h"

namespace parlavox::desktop {

namespace {
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: return true;
    default: return false;
    }
}
} // namespace

OverlayClient::OverlayClient(engine::BinaryMessenger& messenger)
    : channel_(messenger, channelName, QStringLiteral("Overlay"))
{}

QCoro::Task<> OverlayClient::showOverlayPanel(std::optional<OverlayPanelPosition> position)
{
    // This is a valid QVariant holding nullptr, so "x" and "y" stay in the map as explicit nulls
    // when no position is given.
    const QVariant none = QVariant::fromValue(nullptr);
    const QVariantMap arguments{
        {QStringLiteral("width"), panelWidth},
        {QStringLiteral("height"), panelHeight},
        {QStringLiteral("x"), position ? QVariant(position->x) : none},
        {QStringLiteral("y"), position ? QVariant(position->y) : none},
    };
    auto call = channel_.invoke(QStringLiteral("show"), arguments);
    co_await call;
}

QCoro::Task<> OverlayClient::hideOverlayPanel()
{
    auto call = channel_.invoke(QStringLiteral("hide"));
    co_await call;
}

QCoro::Task<std::optional<OverlayPanelPosition>> OverlayClient::getOverlayPanelPosition()
{
    auto call = channel_.invoke(QStringLiteral("getPosition"));
    const auto reply = co_await call;
    // The first test covers a failed call, the second a null reply or one of another shape.
    if (!reply || reply->typeId() != QMetaType::QVariantMap) co_return std::nullopt;
    const QVariantMap map = reply->toMap();
    const QVariant x = map.value(QStringLiteral("x"));
    const QVariant y = map.value(QStringLiteral("y"));
    // {"x": 10, "y": 20.5} gives (10.0, 20.5), while a map with "x" alone gives none.
    if (!isNumber(x) || !isNumber(y)) co_return std::nullopt;
    co_return OverlayPanelPosition{x.toDouble(), y.toDouble()};
}

QCoro::Task<> OverlayClient::startOverlayPanelDrag()
{
    auto call = channel_.invoke(QStringLiteral("startDrag"));
    co_await call;
}

} // namespace parlavox::desktop
