#pragma once

#include "app/core/available_update.h"
#include "app/core/reactive_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include <functional>
#include <memory>

class QQmlComponent;
class QQmlEngine;

namespace parlavox::screens {

class RootModule;

// The user's answer to the update dialog; both false when it was closed without a button.
struct UpdateDialogChoice {
    bool download = false;
    bool skip = false;
};

// What the dashboard's first frame starts: the setup wizard once per run when the setup was
// never completed, then, once per run, the offer of an update that was found and not skipped.
class UpdateOffer : public QObject, public core::ReactiveController {
    Q_OBJECT
public:
    using OpenUrl = std::function<void(const QUrl&)>;

    UpdateOffer(RootModule& modules, QQmlEngine& engine, OpenUrl openUrl = {}, QObject* parent = nullptr);
    ~UpdateOffer() override;

    QCoro::Task<> watchForUpdateOffer(QPointer<QQuickItem> page);
    QCoro::Task<> promptSetupOnce(QPointer<QQuickItem> page);
    QCoro::Task<> showSetupWizard(QPointer<QQuickItem> page);
    QCoro::Task<> offerAvailableUpdate(QPointer<QQuickItem> page);
    QCoro::Task<UpdateDialogChoice> showUpdateDialog(QPointer<QQuickItem> page, core::AvailableUpdate update);
    void openDownloadPage(const QUrl& address);

    bool setupPrompted() const { return setupPrompted_; }
    bool updateOffered() const { return updateOffered_; }

private:
    QQmlComponent* component(const QString& fileName);

    RootModule& modules_;
    QQmlEngine& engine_;
    OpenUrl openUrl_;
    bool setupPrompted_ = false;
    bool updateOffered_ = false;
    bool watching_ = false;
};

} // namespace parlavox::screens
