#pragma once

#include "app/desktop/overlay_command.h"
#include "app/desktop/overlay_panel_state.h"
#include "app/kit/px_enums.h"
#include "engine/port_registry.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace parlavox::screens {

// The overlay mini-recorder's state: the last OverlayPanelState the host sent over the named
// ports, and what the panel's view shows of it. It registers the panel's port when the view is
// built, says hello to the host, and sends one command per press. The panel never changes the
// state itself: the host answers each command with a new one.
class OverlayPanelViewStore : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool recording READ recording NOTIFY stateChanged)
    Q_PROPERTY(bool controlsEnabled READ controlsEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString recordLabel READ recordLabel NOTIFY stateChanged)
    Q_PROPERTY(bool meterVisible READ meterVisible NOTIFY stateChanged)
    Q_PROPERTY(bool meterHeld READ meterHeld NOTIFY stateChanged)
    Q_PROPERTY(QList<double> amplitudes READ amplitudes NOTIFY stateChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY stateChanged)
    Q_PROPERTY(QString transcribeLabel READ transcribeLabel NOTIFY stateChanged)
    Q_PROPERTY(bool transcribeEnabled READ transcribeEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString generateReportLabel READ generateReportLabel NOTIFY stateChanged)
    Q_PROPERTY(bool generateReportEnabled READ generateReportEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString discardLabel READ discardLabel NOTIFY stateChanged)
    Q_PROPERTY(bool discardEnabled READ discardEnabled NOTIFY stateChanged)
    // A PxStatus value.
    Q_PROPERTY(int statusDot READ statusDotIndex NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(QString statusColorToken READ statusColorToken NOTIFY stateChanged)
    // The status line is a message (an error, a delivery) and shows whole, on as many lines as
    // it takes; otherwise (a title, a state) it is one line.
    Q_PROPERTY(bool statusIsMessage READ statusIsMessage NOTIFY stateChanged)

public:
    static inline const QString panelPortName = QStringLiteral("parlavox.overlay.panel");
    static inline const QString hostPortName = QStringLiteral("parlavox.overlay.host");

    explicit OverlayPanelViewStore(QObject* parent = nullptr);
    // Removes the panel's name from the registry and closes its port.
    ~OverlayPanelViewStore() override;

    const desktop::OverlayPanelState& state() const { return state_; }
    // Registers the port, listens to it, then says hello (done when the view is built).
    void connectToHost();
    // A host message: a state that decodes replaces the current one; anything else is dropped.
    void onHostMessage(const QVariant& message);
    // Sends the command to the host, looking its port up again while none is known; dropped
    // while there is none.
    void sendCommand(desktop::OverlayAction action);

    bool recording() const { return state_.recorderState == desktop::OverlayRecorderState::recording; }
    bool controlsEnabled() const { return !state_.isBusy; }
    QString recordLabel() const;
    bool meterVisible() const { return state_.recorderState != desktop::OverlayRecorderState::idle; }
    bool meterHeld() const { return state_.recorderState != desktop::OverlayRecorderState::recording; }
    QList<double> amplitudes() const;
    QString elapsedText() const;
    QString transcribeLabel() const { return state_.label(QStringLiteral("transcribe")); }
    bool transcribeEnabled() const { return state_.hasPendingRecord && !state_.isBusy; }
    QString generateReportLabel() const { return state_.label(QStringLiteral("generateReport")); }
    bool generateReportEnabled() const { return state_.canGenerateReport && !state_.isBusy; }
    QString discardLabel() const { return state_.label(QStringLiteral("discard")); }
    bool discardEnabled() const { return transcribeEnabled(); }
    kit::PxStatus statusDot() const;
    int statusDotIndex() const { return int(statusDot()); }
    QString statusText() const;
    QString statusColorToken() const;
    bool statusIsMessage() const;

    // The minutes and remaining seconds of a duration, each with at least two digits: "03:07",
    // "125:04".
    static QString formatElapsed(std::chrono::milliseconds duration);

    // The view's presses, one command each.
    Q_INVOKABLE void toggleRecording() { sendCommand(desktop::OverlayAction::toggleRecording); }
    Q_INVOKABLE void transcribe() { sendCommand(desktop::OverlayAction::transcribe); }
    Q_INVOKABLE void generateReport() { sendCommand(desktop::OverlayAction::generateReport); }
    Q_INVOKABLE void discard() { sendCommand(desktop::OverlayAction::discard); }
    Q_INVOKABLE void startDrag() { sendCommand(desktop::OverlayAction::startDrag); }
    Q_INVOKABLE void restoreMainWindow() { sendCommand(desktop::OverlayAction::restoreMainWindow); }

    void classBegin() override {}
    void componentComplete() override { connectToHost(); }

signals:
    void stateChanged();

private:
    // The status line's rule that applies first: 1 error, 2 delivery, 3 idle, 4 recording.
    enum class StatusRule { error, insertion, idle, recording };
    StatusRule statusRule() const;

    engine::ReceivePort* port_ = nullptr;
    std::optional<engine::SendPort> host_;
    desktop::OverlayPanelState state_;
};

} // namespace parlavox::screens
