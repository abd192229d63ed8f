/*
 * Translates overlay actions to and from their wire form, where an action is the position of its
 * enumerator. toMap() writes that index and fromMessage() checks the type and range before casting
 * it back, logging the reason for each message it refuses. The name tables are indexed by the same
 * numbers, so reordering an enum changes both the protocol and the printed names.
 */
#include "app/desktop/overlay_command.h"

#include "app/core/app_logger.h"

#include <array>

namespace parlavox::desktop {

namespace {
// Same order and length as OverlayAction; the length is also the upper bound that fromMessage()
// accepts, so a new action needs its name here before it can be received.
constexpr std::array<const char*, 7> actionNames{"hello",   "toggleRecording",   "transcribe", "generateReport",
                                                 "discard", "restoreMainWindow", "startDrag"};
constexpr std::array<const char*, 3> triggerNames{"minimize", "hotkey", "appSwitch"};

// Booleans and floating-point values are left out because toLongLong() would convert them: true
// would become 1, which is toggleRecording.
bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// The result is always empty; the return type lets fromMessage() log and return in one statement.
std::optional<OverlayCommand> ignored(const QString& why)
{
    core::AppLogger::instance().warning(QStringLiteral("Overlay message ignored: ") + why);
    return std::nullopt;
}
} // namespace

QString overlayActionName(OverlayAction action)
{
    return QString::fromLatin1(actionNames.at(size_t(action)));
}

QString toString(OverlayAction action)
{
    return QStringLiteral("OverlayAction.") + overlayActionName(action);
}

QString toString(OverlayTrigger trigger)
{
    return QStringLiteral("OverlayTrigger.") + QString::fromLatin1(triggerNames.at(size_t(trigger)));
}

QVariantMap OverlayCommand::toMap() const
{
    return {{QStringLiteral("action"), int(action)}};
}

std::optional<OverlayCommand> OverlayCommand::fromMessage(const QVariant& message)
{
    if (message.typeId() != QMetaType::QVariantMap) return ignored(QStringLiteral("not a map"));
    const QVariant action = message.toMap().value(QStringLiteral("action"));
    if (!action.isValid() || action.isNull()) return OverlayCommand{};
    if (!isInteger(action)) return ignored(QStringLiteral("the action is a ") + QString::fromLatin1(action.typeName()));
    // A huge unsigned value reads negative here and is refused with the rest.
    const qint64 index = action.toLongLong();
    // With seven names the valid indexes are 0 to 6, so 6 becomes startDrag and 7 is refused.
    if (index < 0 || index >= qint64(actionNames.size()))
        return ignored(QStringLiteral("unknown action ") + QString::number(index));
    return OverlayCommand{OverlayAction(index)};
}

} // namespace parlavox::desktop
