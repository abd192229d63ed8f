#pragma once

#include "app/application/services_module.h"
#include "app_router.h"
#include "first_frame_gate.h"

#include <memory>

class QQmlEngine;

namespace parlavox::application {
class AppState;
}
namespace parlavox::kit {
class Translator;
}
namespace parlavox::storage {
class DatabaseProvider;
class QtKeychainStore;
} // namespace parlavox::storage

namespace parlavox::screens {

// The composition root of the main engine: the configuration and services modules, the
// store, the keychain and the database connection, all created once for the process in
// dependency order, and the main window's route table: "/" (splash), "/dashboard/" and
// "/settings/". Constructing it starts caching the package information. The database key is
// kept in the keychain under `keychainService` (the application's own unless a test gives one).
class RootModule {
public:
    RootModule(const core::BootstrapConfig& config, core::PreferencesStore& preferences,
               application::AppConfigRepository& configRepository, engine::BinaryMessenger& messenger,
               const QString& keychainService = QStringLiteral("parlavox"));
    ~RootModule();
    RootModule(const RootModule&) = delete;
    RootModule& operator=(const RootModule&) = delete;

    template<typename T>
    T& get()
    {
        if constexpr (std::is_same_v<T, application::AppState>) {
            return *state_;
        } else if constexpr (std::is_same_v<T, storage::QtKeychainStore>) {
            return *keychain_;
        } else if constexpr (std::is_same_v<T, kit::Translator>) {
            return translator();
        } else if constexpr (std::is_same_v<T, core::BootstrapConfig>) {
            return const_cast<core::BootstrapConfig&>(config_.config());
        } else {
            return services_->get<T>();
        }
    }

    // The main engine's translate functions, given once that engine exists and before the
    // first page is entered.
    void setTranslator(kit::Translator& translator) { translator_ = &translator; }
    // That one, or one of the module's own (in the default locale) when none was given.
    kit::Translator& translator();

    const application::ConfigModule& configModule() const { return config_; }
    application::ServicesModule& services() { return *services_; }
    AppRouter& router() { return *router_; }
    // Opens on the main window's first frame; the model's preload waits for it.
    FirstFrameGate& firstFrame() { return *firstFrame_; }
    // The main window's QML engine (its translations and interface language), once the window
    // exists.
    QQmlEngine* engine() const { return engine_; }
    void setEngine(QQmlEngine* engine) { engine_ = engine; }

    // The page paths of the route table.
    static inline const QString splashPath = QStringLiteral("/");
    static inline const QString dashboardPath = QStringLiteral("/dashboard/");
    static inline const QString settingsPath = QStringLiteral("/settings/");

private:
    application::ConfigModule config_;
    std::unique_ptr<application::AppState> state_;
    std::unique_ptr<core::AppNotices> notices_;
    std::unique_ptr<storage::QtKeychainStore> keychain_;
    std::unique_ptr<storage::DatabaseProvider> database_;
    std::unique_ptr<application::ServicesModule> services_;
    std::unique_ptr<FirstFrameGate> firstFrame_ = std::make_unique<FirstFrameGate>();
    std::unique_ptr<AppRouter> router_;
    kit::Translator* translator_ = nullptr;
    std::unique_ptr<kit::Translator> ownTranslator_;
    QQmlEngine* engine_ = nullptr;
};

} // namespace parlavox::screens
