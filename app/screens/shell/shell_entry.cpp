/*
 * Builds the application's shell on the engine and lets other code find it again. startAppRoot
 * settles the language, creates a holder for the root module and the root state, loads the root
 * view with that state, and only then initialises the state and navigates to the splash. The
 * holder is a named child of the engine, so rootModule() and appRoot() find it by name and return
 * null when it is not there.
 */
#include "shell_entry.h"

#include "app/core/app_logger.h"
#include "app/core/bootstrap_config.h"
#include "app/core/preferences_store.h"
#include "app/kit/translator.h"
#include "app_locale.h"
#include "app_root.h"
#include "engine/engine.h"
#include "root_module.h"

#include <QQmlError>
#include <QQuickView>

#include <stdexcept>

namespace parlavox::screens {

namespace {

const char* const kShellName = "parlavox.shell";

// Keeps the root module and the root view's state as long as the engine.
class ShellHolder : public QObject {
public:
    ShellHolder(engine::Engine& engine, core::PreferencesStore& store, application::AppConfigRepository& config)
        : QObject(&engine), modules(core::BootstrapConfig::instance(), store, config, engine.messenger()),
          root(new AppRoot(modules, engine.view(), engine.qmlEngine(), this))
    {
        setObjectName(QLatin1String(kShellName));
        modules.setTranslator(*kit::Translator::forEngine(&engine.qmlEngine()));
        modules.setEngine(&engine.qmlEngine());
    }
    // Members are destroyed before QObject children: deleting root here ends it while modules,
    // which it was built over, still exists.
    ~ShellHolder() override { delete root; }
    // Declared before root, because root's initialiser takes it.
    RootModule modules;
    AppRoot* root;
};

ShellHolder* holderOf(engine::Engine& engine)
{
    // The type has no Q_OBJECT, so it is searched for by name alone; the cast holds only while no
    // other direct child carries this name.
    return static_cast<ShellHolder*>(engine.findChild<QObject*>(QLatin1String(kShellName), Qt::FindDirectChildrenOnly));
}

} // namespace

RootModule* rootModule(engine::Engine& engine)
{
    ShellHolder* holder = holderOf(engine);
    return holder ? &holder->modules : nullptr;
}

AppRoot* appRoot(engine::Engine& engine)
{
    ShellHolder* holder = holderOf(engine);
    return holder ? holder->root : nullptr;
}

QCoro::Task<> startAppRoot(engine::Engine& engine, core::PreferencesStore& store,
                           application::AppConfigRepository& config)
{
    // The interface locale: the saved one, or the system's, narrowed to a language it speaks.
    const QString locale = resolvedAppLocale(store);
    core::AppLogger::instance().info(QStringLiteral("Interface language: ") + locale);
    kit::Translator::forEngine(&engine.qmlEngine())->setLocaleTag(locale);

    auto* holder = new ShellHolder(engine, store, config);
    QQuickView& view = engine.view();
    // Initial properties have to be in place before setSource, which creates the root object.
    view.setInitialProperties({{QStringLiteral("appRoot"), QVariant::fromValue<QObject*>(holder->root)}});
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Parlavox/Screens/AppRoot.qml")));
    if (view.status() == QQuickView::Error) {
        QStringList errors;
        for (const QQmlError& error : view.errors()) errors << error.toString();
        // Thrown inside the coroutine, so it reaches whoever awaits startAppRoot.
        throw std::runtime_error(("Could not load the root view: " + errors.join(QLatin1Char('\n'))).toStdString());
    }
    holder->root->initState();
    holder->modules.router().navigateTo(RootModule::splashPath);
    co_return;
}

} // namespace parlavox::screens
