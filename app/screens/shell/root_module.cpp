/*
 * Builds the process's long-lived objects, hands them to one another by reference and registers a
 * factory for each page path. Page modules are created later, when the router calls a factory.
 */
#include "root_module.h"

#include "app/application/app_state.h"
#include "app/core/app_notices.h"
#include "app/core/package_info.h"
#include "app/kit/translator.h"
#include "app/storage/database_provider.h"
#include "app/storage/qt_keychain_store.h"
#include "shell_modules.h"

#include <QCoreApplication>
#include <QTimer>

namespace parlavox::screens {

RootModule::RootModule(const core::BootstrapConfig& config, core::PreferencesStore& preferences,
                       application::AppConfigRepository& configRepository, engine::BinaryMessenger& messenger,
                       const QString& keychainService)
    : config_(config)
{
    // The package information is read in the background; nothing waits for it.
    QTimer::singleShot(0, qApp, [] { core::cachePackageInfo(); });
    // The order matters: the database is given the keychain, and the services are given the state,
    // the database and the notices.
    state_ = std::make_unique<application::AppState>();
    notices_ = std::make_unique<core::AppNotices>();
    keychain_ = std::make_unique<storage::QtKeychainStore>(keychainService);
    database_ = std::make_unique<storage::DatabaseProvider>(*keychain_);
    services_ = std::make_unique<application::ServicesModule>(
        config_,
        application::ServicesModuleInputs{*state_, preferences, *database_, configRepository, messenger, *notices_});

    std::vector<AppRouter::Route> routes;
    routes.push_back(
        {splashPath, screenPage(QStringLiteral("SplashPage.qml")), [this] { return new SplashModule(*this); }});
    routes.push_back({dashboardPath, screenPage(QStringLiteral("DashboardPage.qml")),
                      [this] { return new DashboardModule(*this); }});
    routes.push_back(
        {settingsPath, screenPage(QStringLiteral("SettingsPage.qml")), [this] { return new SettingsModule(*this); }});
    router_ = std::make_unique<AppRouter>(std::move(routes));
}

kit::Translator& RootModule::translator()
{
    // Created on first use. A translator passed to setTranslator() beforehand is returned instead,
    // and none is built.
    if (!translator_) {
        ownTranslator_ = std::make_unique<kit::Translator>(kit::TranslationCatalog::instance());
        translator_ = ownTranslator_.get();
    }
    return *translator_;
}

RootModule::~RootModule()
{
    // The router goes first, as its page modules were built on this object; then the services,
    // which were given the database, and then the database, which was given the keychain. Member
    // order alone would destroy ownTranslator_ before the router.
    router_.reset();
    services_.reset();
    database_.reset();
}

} // namespace parlavox::screens
