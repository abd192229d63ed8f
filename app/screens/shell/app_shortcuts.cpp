#include "app_shortcuts.h"

namespace parlavox::screens {

void AppShortcuts::setEnabled(bool enabled)
{
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    emit enabledChanged();
}

void AppShortcuts::setIntentEnabled(const QString& intent, bool enabled)
{
    if (enabledIntents_.value(intent).toBool() == enabled && enabledIntents_.contains(intent)) return;
    enabledIntents_.insert(intent, enabled);
    emit enabledIntentsChanged();
}

void AppShortcuts::trigger(const QString& intent)
{
    if (!enabled_ || !enabledIntents_.value(intent).toBool()) return;
    emit intentTriggered(intent);
}

} // namespace parlavox::screens
