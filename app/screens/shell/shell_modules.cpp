#include "shell_modules.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/model_activation.h"
#include "app/application/update_checker.h"
#include "app/core/app_notices.h"
#include "root_module.h"
#include "splash_controller.h"

#include <QFile>

namespace parlavox::screens {

QUrl screenPage(const QString& fileName)
{
    const QString path = QStringLiteral(":/qt/qml/Parlavox/Screens/") + fileName;
    if (QFile::exists(path)) return QUrl(QStringLiteral("qrc") + path);
    return QUrl(QStringLiteral("qrc:/qt/qml/Parlavox/Screens/ShellEmptyPage.qml"));
}

SplashModule::SplashModule(RootModule& root, QObject* parent) : PageModule(parent)
{
    AppRouter* router = &root.router();
    controller_ = new SplashController(
        root.get<application::AppState>(), root.get<application::AppController>(),
        root.get<application::UpdateChecker>(), root.configModule().config(), root.get<application::ModelActivation>(),
        root.get<core::AppNotices>(), [router](const QString& path) { router->navigateTo(path); }, this);
}

QVariantMap SplashModule::pageProperties(const QVariant&)
{
    return {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(controller_)}};
}

DashboardModule::DashboardModule(RootModule& root, QObject* parent) : PageModule(parent), root_(root) {}

QVariantMap DashboardModule::pageProperties(const QVariant&)
{
    return {};
}

SettingsModule::SettingsModule(RootModule& root, QObject* parent) : PageModule(parent), root_(root) {}

QVariantMap SettingsModule::pageProperties(const QVariant&)
{
    return {};
}

} // namespace parlavox::screens
