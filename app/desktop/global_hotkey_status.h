#pragma once

#include <QString>

namespace parlavox::desktop {

enum class GlobalHotkeyStatus { idle, registered, taken, unregistrable, unsupported, failed };

QString globalHotkeyStatusName(GlobalHotkeyStatus status);
// "GlobalHotkeyStatus.registered"
QString toString(GlobalHotkeyStatus status);
// The value with exactly that name; failed for anything else.
GlobalHotkeyStatus parseGlobalHotkeyStatus(const QString& text);

} // namespace parlavox::desktop
