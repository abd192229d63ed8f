#pragma once

#include "app/core/bootstrap_config.h"
#include "app/core/reactive_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace parlavox::application {
class AppController;
class AppState;
class ModelActivation;
class UpdateChecker;
} // namespace parlavox::application

namespace parlavox::core {
class AppNotices;
}

namespace parlavox::screens {

class FirstFrameGate;

// The splash screen's controller: created with its route, it starts the application at once
// (the update check in the background, the controller's start, the preload of the selected
// model while the reports load, once the window's first frame is on screen) and leads to the
// dashboard when the model is ready and the report rows are in the store.
class SplashController : public QObject, public core::ReactiveController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the splash module")
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(bool hasActiveDownload READ hasActiveDownload NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(QString errorCauseKey READ errorCauseKey NOTIFY changed)
    Q_PROPERTY(bool settingsReset READ settingsReset NOTIFY changed)
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)

public:
    enum class SplashDestination { wait, dashboard };
    Q_ENUM(SplashDestination)

    using Navigate = std::function<void(const QString& path)>;

    SplashController(application::AppState& state, application::AppController& controller,
                     application::UpdateChecker& updates, const core::BootstrapConfig& config,
                     application::ModelActivation& activation, core::AppNotices& notices, FirstFrameGate& firstFrame,
                     Navigate navigate, QObject* parent = nullptr);
    ~SplashController() override;

    // The start-up sequence; completes when the model is loaded or its load failed. Takes the
    // last run left waiting in the audio cache are kept and announced with a notice.
    QCoro::Task<> start();
    SplashDestination destination() const;

    // Installed by the page: leads once to "/dashboard/" when the destination is no longer wait.
    Q_INVOKABLE void watchDestination();
    // The error banner's retry: the start-up sequence again.
    Q_INVOKABLE void retry();

    bool loadFailed() const;
    bool downloading() const;
    bool hasActiveDownload() const;
    double downloadProgress() const;
    // Why the model could not be loaded, as a translation key; empty when there is nothing
    // more to say than that it failed.
    QString errorCauseKey() const;
    // The stored settings could not be read in this start and were reset to the defaults (the
    // model choice with them): said on the splash too when the start-up stops there.
    bool settingsReset() const;
    // What the start-up waits for now, as a translation key: the model's download, the keychain
    // (its unlock prompt may be up), the model, then the reports.
    QString statusKey() const;

signals:
    void changed();

private:
    // The log line of a stop on the splash names what it shows.
    void logStop() const;

    application::AppState& state_;
    application::AppController& controller_;
    application::UpdateChecker& updates_;
    const core::BootstrapConfig& config_;
    application::ModelActivation& activation_;
    core::AppNotices& notices_;
    FirstFrameGate& firstFrame_;
    Navigate navigate_;
    bool routed_ = false;
    bool watching_ = false;
};

} // namespace parlavox::screens
