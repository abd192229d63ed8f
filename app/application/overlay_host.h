#pragma once

#include "app/core/reactive_controller.h"
#include "app/desktop/overlay_command.h"
#include "app/desktop/overlay_panel_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWindow>

#include <chrono>
#include <functional>
#include <optional>

namespace parlavox::desktop {
class DictationDeliveryService;
class OverlayClient;
} // namespace parlavox::desktop

namespace parlavox::engine {
class ReceivePort;
}

namespace parlavox::application {

class AppController;
class AppState;
class DictationController;

// The overlay panel's whole back end in the main engine: it presents and dismisses the
// floating panel, remembers where the user left it, sends it the whole OverlayPanelState over
// the named port "parlavox.overlay.panel" (on hello, after each command and message change,
// and every 66 ms while shown), and carries out the panel's commands that arrive on
// "parlavox.overlay.host". UI thread only.
class OverlayHost : public QObject, public core::ReactiveController {
    Q_OBJECT

public:
    static inline const QString hostPortName = QStringLiteral("parlavox.overlay.host");
    static inline const QString panelPortName = QStringLiteral("parlavox.overlay.panel");
    static constexpr std::chrono::milliseconds refreshInterval{66};
    static constexpr std::chrono::milliseconds errorDuration{5000};
    static constexpr std::chrono::milliseconds insertionDuration{4000};

    // A translation key with its named arguments, in the application's current language.
    using Translate = std::function<QString(const QString& key, const QVariantMap& named)>;

    // `mainWindow` is what restoreMainWindow brings back; `isDark` is asked for each snapshot
    // but the panel is always dark.
    OverlayHost(AppState& state, AppController& controller, DictationController& dictation,
                desktop::DictationDeliveryService& delivery, desktop::OverlayClient& overlay, Translate translate,
                std::function<QString()> language, std::function<bool()> isDark, QWindow* mainWindow,
                QObject* parent = nullptr);
    ~OverlayHost() override;

    // Registers the host's port and follows the delivery results.
    void start();
    // Shows the panel when the overlay is wanted and the trigger allows it, then refreshes it
    // every 66 ms.
    QCoro::Task<> present(desktop::OverlayTrigger trigger);
    // Hides the panel, keeping its position.
    QCoro::Task<> dismiss();
    // An error text for 5 s; also the global hot key's error callback.
    void showTransientMessage(const QString& translationKey, const QVariantMap& args = {});
    // The error text for 5 s, on a panel shown for it when the overlay is on, with or without a
    // report: the hot key's answer while the main window is away.
    QCoro::Task<> presentMessage(QString translationKey);
    // At window close: stops listening and refreshing, keeps the position, hides the panel.
    QCoro::Task<> dispose();

    void pushState();
    desktop::OverlayPanelState snapshot() const;
    QCoro::Task<> savePanelPosition();
    QCoro::Task<> handlePanelMessage(QVariant message);
    QCoro::Task<> performAction(desktop::OverlayCommand command);

    bool shown() const { return shown_; }
    bool isOverlayWanted() const;
    bool shouldPresent(desktop::OverlayTrigger trigger) const;
    bool isDictationActive() const;
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& insertionMessage() const { return insertionMessage_; }

private:
    bool isOverlayModeOn() const;
    QCoro::Task<> showPanel();
    void onInsertionResult();
    QMap<QString, QString> labels() const;
    bool canGenerateReport() const;
    QCoro::Task<> restoreMainWindow();

    AppState& state_;
    AppController& controller_;
    DictationController& dictation_;
    desktop::DictationDeliveryService& delivery_;
    desktop::OverlayClient& overlay_;
    Translate translate_;
    std::function<QString()> language_;
    std::function<bool()> isDark_;
    QPointer<QWindow> mainWindow_;

    engine::ReceivePort* port_;
    bool shown_ = false;
    bool disposed_ = false;
    QTimer refreshTimer_;
    QTimer errorTimer_;
    QTimer insertionTimer_;
    std::optional<QString> errorMessage_;
    std::optional<QString> insertionMessage_;
};

} // namespace parlavox::application
