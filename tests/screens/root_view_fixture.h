#pragma once

// The main window's root view as the start-up builds it: AppRoot.qml in the engine's window
// over the application's own modules (the store, the configuration repository in the test
// program's private home, the services, the encrypted database under a keychain entry of its
// own) and the Runner's real X11 services under Xvfb.

#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/core/bootstrap_config.h"
#include "app/core/preferences_store.h"
#include "app/kit/translator.h"
#include "app/screens/shell/app_locale.h"
#include "app/screens/shell/app_root.h"
#include "app/screens/shell/root_module.h"
#include "engine/engine.h"
#include "runner/runner_services.h"

#include "screens/window_driver.h"
#include "support/async.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <optional>

#include <gtest/gtest.h>

namespace parlavox::testing {

class RootViewFixture : public ::testing::Test {
protected:
    RootViewFixture() : previousDataHome_(qgetenv("XDG_DATA_HOME"))
    {
        // A database and models of this test's own.
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
    }
    ~RootViewFixture() override { qputenv("XDG_DATA_HOME", previousDataHome_); }

    // Shows the root view in `locale` (by default the one the start resolves from the saved
    // preference and the process's locale), starts the application and routes to the
    // dashboard, where the setup wizard opens unless `setupDone`.
    void startRootView(std::optional<QString> locale = QStringLiteral("fr"), bool setupDone = true)
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
        preferences_.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        QObject::connect(&engine_.qmlEngine(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& e : list) warnings_ << e.toString();
        });
        runner_.registerChannels(engine_.messenger());
        modules_ = std::make_unique<screens::RootModule>(bootstrap_, preferences_, config_, engine_.messenger(),
                                                         "parlavox-test-"
                                                             + QUuid::createUuid().toString(QUuid::WithoutBraces));
        modules_->setTranslator(*kit::Translator::forEngine(&engine_.qmlEngine()));
        modules_->setEngine(&engine_.qmlEngine());
        root_ = std::make_unique<screens::AppRoot>(*modules_, engine_.view(), engine_.qmlEngine());
        kit::Translator::forEngine(&engine_.qmlEngine())
            ->setLocaleTag(locale.value_or(screens::resolvedAppLocale(preferences_)));
        QQuickView& view = engine_.view();
        view.setInitialProperties({{"appRoot", QVariant::fromValue<QObject*>(root_.get())}});
        view.setSource(QUrl("qrc:/qt/qml/Parlavox/Screens/AppRoot.qml"));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(1280, 800);
        view.show();
        view.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        root_->initState();
        await(controller().start());
        await(controller().setConfigField(&application::AppConfig::hasCompletedSetup, setupDone));
        router().navigateTo(screens::RootModule::dashboardPath);
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == screens::RootModule::dashboardPath; }));
    }

    void TearDown() override
    {
        // The application's own close: pending writes land before the modules go.
        if (root_ && !root_->isClosing()) await(root_->handleWindowClose());
        // The views first, then what they show.
        engine_.view().setSource(QUrl());
        QCoreApplication::processEvents();
        root_.reset();
        modules_.reset();
        runner_.shutDown();
        preferences_.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        for (const QString& w : warnings_) ADD_FAILURE() << "QML warning: " << w.toStdString();
    }

    application::AppController& controller() { return modules_->get<application::AppController>(); }
    application::AppState& state() { return modules_->get<application::AppState>(); }
    screens::AppRouter& router() { return modules_->router(); }
    WindowDriver window() { return WindowDriver(&engine_.view()); }

    // Pushes the settings route as the dashboard does, and waits for its page on screen.
    void openSettings(const QVariant& argument = {})
    {
        router().pushRoute(screens::RootModule::settingsPath, argument);
        ASSERT_TRUE(waitUntil([&] { return router().currentPath() == screens::RootModule::settingsPath; }));
        ASSERT_TRUE(window().item("settingsModal"));
        window().settle();
    }

    // The record as stored, read back through a fresh repository.
    application::AppConfig stored()
    {
        core::PreferencesStore fresh;
        application::PrefsAppConfigRepository reader(fresh);
        return await(reader.load());
    }

    QTemporaryDir dataHome_;
    QByteArray previousDataHome_;
    core::BootstrapConfig bootstrap_;
    core::PreferencesStore preferences_;
    application::PrefsAppConfigRepository config_{preferences_};
    engine::Engine engine_{QStringList()};
    runner::RunnerServices runner_;
    std::unique_ptr<screens::RootModule> modules_;
    std::unique_ptr<screens::AppRoot> root_;
    QStringList warnings_;
};

} // namespace parlavox::testing
