#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace parlavox::desktop {

// What the overlay panel asks the host to do. The index travels on the wire.
enum class OverlayAction { hello, toggleRecording, transcribe, generateReport, discard, restoreMainWindow, startDrag };

// Why the host is asked to present the panel.
enum class OverlayTrigger { minimize, hotkey, appSwitch };

QString overlayActionName(OverlayAction action);
// "OverlayAction.startDrag", "OverlayTrigger.appSwitch"
QString toString(OverlayAction action);
QString toString(OverlayTrigger trigger);

// One panel → host message: the map {"action": index}.
struct OverlayCommand {
    OverlayAction action = OverlayAction::hello;

    // encodeOverlayCommand
    QVariantMap toMap() const;
    // A missing or null "action" is hello. A message that is not a map, an action that is not
    // an integer or an index outside the actions gives none: it is never cast blindly.
    static std::optional<OverlayCommand> fromMessage(const QVariant& message);

    bool operator==(const OverlayCommand&) const = default;
};

} // namespace parlavox::desktop
