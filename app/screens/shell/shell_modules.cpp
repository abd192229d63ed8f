#include "shell_modules.h"

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/model_activation.h"
#include "app/application/update_checker.h"
#include "app/core/app_notices.h"
#include "app/desktop/accessibility_actions.h"
#include "app/desktop/dictation_target_client.h"
#include "app/desktop/global_hotkey_service.h"
#include "app/screens/settings/models_view_controller.h"
#include "app/screens/settings/settings_controller.h"
#include "app/screens/settings/settings_page_state.h"
#include "app_locale.h"
#include "root_module.h"
#include "splash_controller.h"

#include <QDesktopServices>
#include <QJSEngine>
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

SettingsModule::SettingsModule(RootModule& root, QObject* parent)
    : PageModule(parent), root_(root), settings_(new SettingsController(root.get<application::AppController>(), this)),
      models_(new ModelsViewController(
          root.get<application::AppState>(), root.get<application::AppController>(), root.get<models::ModelManager>(),
          [activation = &root.get<application::ModelActivation>()](models::ModelDescriptor descriptor) {
              return activation->activateModel(std::move(descriptor));
          },
          this)),
      accessibility_(new desktop::AccessibilityActions(root.get<desktop::DictationTargetClient>(), this))
{}

SettingsModule::~SettingsModule()
{
    if (!page_) return;
    page_->dispose();
    QQuickItem* view = page_->view();
    if (!view) {
        delete page_.data();
        return;
    }
    // The page's view can outlive the route by a moment (the stack deletes it later): what it
    // reads stays until the view is gone.
    QList<QObject*> kept{page_.data(), settings_, models_, accessibility_};
    for (QObject* object : kept) {
        object->setParent(nullptr);
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    }
    connect(view, &QObject::destroyed, [kept] {
        for (QObject* object : kept) object->deleteLater();
    });
}

SettingsPageState* SettingsModule::pageState() const
{
    return page_.data();
}

QVariantMap SettingsModule::pageProperties(const QVariant& argument)
{
    QQmlEngine* engine = root_.engine();
    core::PreferencesStore* preferences = &root_.get<core::PreferencesStore>();
    AppRouter* router = &root_.router();
    SettingsServices services{root_.get<application::AppState>(),
                              root_.get<application::AppController>(),
                              *settings_,
                              *models_,
                              root_.get<desktop::GlobalHotkeyService>(),
                              *accessibility_,
                              [engine, preferences](QString code) {
                                  if (engine) setAppLocale(*engine, *preferences, code);
                              },
                              [](QUrl url) { QDesktopServices::openUrl(url); },
                              application::ReleaseSettings::fromEnvironment().productWebPage,
                              engine};
    delete page_.data();
    page_ = new SettingsPageState(
        std::move(services), root_.get<audio::MicrophoneTestController>(), argument, [router] { router->pop(); }, this);
    return {{QStringLiteral("pageState"), QVariant::fromValue<QObject*>(page_.data())}};
}

} // namespace parlavox::screens
