/*
 * Converts hot key statuses to names and back through one array indexed by the enum's value.
 */
#include "app/desktop/global_hotkey_status.h"

#include <array>

namespace parlavox::desktop {

namespace {
// Must keep the enum's order: taken is 2 and names[2] is "taken". Parsing casts the index back, so
// a swapped pair would silently exchange two statuses.
constexpr std::array<const char*, 6> names{"idle", "registered", "taken", "unregistrable", "unsupported", "failed"};
} // namespace

QString globalHotkeyStatusName(GlobalHotkeyStatus status)
{
    return QString::fromLatin1(names.at(static_cast<size_t>(status)));
}

QString toString(GlobalHotkeyStatus status)
{
    return QStringLiteral("GlobalHotkeyStatus.") + globalHotkeyStatusName(status);
}

GlobalHotkeyStatus parseGlobalHotkeyStatus(const QString& text)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1String(names[i])) return static_cast<GlobalHotkeyStatus>(i);
    }
    return GlobalHotkeyStatus::failed;
}

} // namespace parlavox::desktop
