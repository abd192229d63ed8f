/*
 * Keeps a copy of the recorder state that a host sends over a named port, derives what the panel
 * shows from it, and sends presses back as commands. connectToHost() opens the exchange,
 * onHostMessage() replaces state_ as a whole, and stateChanged then makes the view read the
 * getters again. The getters compute from state_ on every call and cache nothing. Status dot, text
 * and colour go through statusRule(), so they agree on which case applies.
 */
#include "app/screens/overlay/overlay_panel_view_store.h"

#include "app/screens/screens_log.h"
#include "engine/port_registry.h"

namespace parlavox::screens {

using desktop::OverlayRecorderState;
using engine::PortRegistry;

// The port is a child of this object, so Qt's parent ownership deletes it; the destructor only has
// to close it.
OverlayPanelViewStore::OverlayPanelViewStore(QObject* parent) : QObject(parent), port_(new engine::ReceivePort(this)) {}

OverlayPanelViewStore::~OverlayPanelViewStore()
{
    // The name goes first, so that a lookup by name does not lead to a port that is already
    // closed.
    PortRegistry::instance().removePortNameMapping(panelPortName);
    port_->close();
}

void OverlayPanelViewStore::connectToHost()
{
    // Name and listener are in place before hello goes out, so an immediate answer can find the
    // port and be heard.
    PortRegistry::instance().registerPortWithName(port_, panelPortName);
    // A second call of connectToHost() adds no second connection, which would handle each message
    // twice.
    connect(port_, &engine::ReceivePort::messageReceived, this, &OverlayPanelViewStore::onHostMessage,
            Qt::UniqueConnection);
    // When no host is registered yet, host_ stays empty and no hello is sent; sendCommand()
    // repeats the lookup on a later press.
    host_ = PortRegistry::instance().lookupPortByName(hostPortName);
    if (host_) host_->send(desktop::OverlayCommand{desktop::OverlayAction::hello}.toMap());
}

void OverlayPanelViewStore::onHostMessage(const QVariant& message)
{
    std::optional<desktop::OverlayPanelState> decoded = desktop::OverlayPanelState::decode(message);
    if (!decoded) {
        qCDebug(screensLog) << "Overlay state dropped: it does not decode";
        return;
    }
    // An identical state ends here without a signal, which spares the view from evaluating its
    // bindings again.
    if (*decoded == state_) return;
    // Assigned before the signal, because slots and bindings read state_ through the getters while
    // it is being emitted.
    state_ = std::move(*decoded);
    emit stateChanged();
}

void OverlayPanelViewStore::sendCommand(desktop::OverlayAction action)
{
    // A port once found is kept for later commands; the lookup runs only while host_ is empty.
    if (!host_) host_ = PortRegistry::instance().lookupPortByName(hostPortName);
    if (host_) host_->send(desktop::OverlayCommand{action}.toMap());
}

QString OverlayPanelViewStore::recordLabel() const
{
    // The label names what a press will do, not the current state: "pause" while recording,
    // "record" when idle or paused.
    return state_.label(recording() ? QStringLiteral("pause") : QStringLiteral("record"));
}

QList<double> OverlayPanelViewStore::amplitudes() const
{
    QList<double> levels;
    levels.reserve(state_.amplitudes.size());
    for (float level : state_.amplitudes) levels << double(level);
    return levels;
}

QString OverlayPanelViewStore::formatElapsed(std::chrono::milliseconds duration)
{
    // Negative durations count as zero and part seconds are cut off: 187999 ms gives 187 s, shown
    // as 03:07. Minutes do not roll over into hours, so 7504000 ms is 125:04.
    const qint64 seconds = std::max<qint64>(0, duration.count()) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString OverlayPanelViewStore::elapsedText() const
{
    return formatElapsed(state_.duration);
}

OverlayPanelViewStore::StatusRule OverlayPanelViewStore::statusRule() const
{
    // The order sets the precedence. An error wins even during a recording, while a delivery
    // message shows only when idle, so a new recording covers one still held in the state. Paused
    // falls under the recording rule.
    if (state_.errorMessage) return StatusRule::error;
    const bool idle = state_.recorderState == OverlayRecorderState::idle;
    if (state_.insertionMessage && idle) return StatusRule::insertion;
    return idle ? StatusRule::idle : StatusRule::recording;
}

kit::PxStatus OverlayPanelViewStore::statusDot() const
{
    switch (statusRule()) {
    case StatusRule::error: return kit::PxStatus::Corrupt;
    case StatusRule::insertion:
    case StatusRule::idle: return kit::PxStatus::Ready;
    case StatusRule::recording: return kit::PxStatus::Recording;
    }
    // The switch names each rule and has no default, so compilers can warn when a new one is not
    // handled; this return serves only a value outside the enum.
    return kit::PxStatus::Ready;
}

QString OverlayPanelViewStore::statusText() const
{
    switch (statusRule()) {
    // Dereferencing here and in the next case relies on statusRule() choosing these rules only
    // when the optional holds a value.
    case StatusRule::error: return *state_.errorMessage;
    case StatusRule::insertion: return *state_.insertionMessage;
    case StatusRule::idle:
        if (state_.reportTitle) return *state_.reportTitle;
        return state_.label(QStringLiteral("noReport"));
    case StatusRule::recording:
        // This rule covers every state but idle, so the text still has to tell recording from
        // paused.
        return state_.label(recording() ? QStringLiteral("statusRecording") : QStringLiteral("statusPaused"));
    }
    return {};
}

QString OverlayPanelViewStore::statusColorToken() const
{
    switch (statusRule()) {
    case StatusRule::error:
    case StatusRule::recording: return QStringLiteral("accent.dangerInk");
    case StatusRule::insertion:
    case StatusRule::idle: return QStringLiteral("text.meta");
    }
    return QStringLiteral("text.meta");
}

bool OverlayPanelViewStore::statusIsMessage() const
{
    const StatusRule rule = statusRule();
    return rule == StatusRule::error || rule == StatusRule::insertion;
}

} // namespace parlavox::screens
