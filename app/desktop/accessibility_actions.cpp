/*
 * Keeps the last accessibility status for the settings screen and runs the action that suits it,
 * then probes again so that the screen shows the effect.
 */
#include "app/desktop/accessibility_actions.h"

#include "app/desktop/dictation_target_client.h"

#include <QPointer>

namespace parlavox::desktop {

AccessibilityActions::AccessibilityActions(DictationTargetClient& client, QObject* parent)
    : QObject(parent), client_(client)
{}

QCoro::Task<> AccessibilityActions::refreshAccessibilityStatus()
{
    // This object can be deleted during the await, so no member may be touched afterwards until
    // self has been checked.
    QPointer<AccessibilityActions> self(this);
    auto probing = client_.probeDictationTarget();
    const AccessibilityStatus status = co_await probing;
    // The settings screen may have closed meanwhile.
    if (!self || status == status_) co_return;
    // Stored before the signal, because the property getters read status_ when the screen reacts.
    status_ = status;
    emit statusChanged();
}

QCoro::Task<> AccessibilityActions::handleAccessibilityAction()
{
    QPointer<AccessibilityActions> self(this);
    if (status_.canPrompt) {
        auto requesting = client_.requestAccessibility();
        co_await requesting;
    } else {
        auto opening = client_.openAccessibilitySettings();
        co_await opening;
    }
    if (!self) co_return;
    auto refreshing = refreshAccessibilityStatus();
    co_await refreshing;
}

} // namespace parlavox::desktop
