#include "app/application/entry_point.h"

#include "app/core/error.h"
#include "app/core/bootstrap_config.h"
#include "app/core/console.h"
#include "app/core/file_logging.h"
#include "app/core/package_info.h"
#include "app/core/preferences_store.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/application/startup_purge.h"

#include "engine/engine.h"

#include <QCoreApplication>
#include <QQmlError>
#include <QQuickView>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace parlavox::application {

namespace {

// The user-data wipe is not part of this build: say so and end the process with an error,
// before any window appears.
[[noreturn]] void refuseWipe()
{
    std::fputs("parlavox: --wipe-user-data is not available in this build; nothing was removed.\n", stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(kWipeUnavailableExitStatus);
}

// Start-up cannot go on (no ".env", no application-support folder): report it and end with
// an error rather than leave an empty window.
void failStartup(const QString& error)
{
    const QByteArray line = (QStringLiteral("parlavox: start-up failed: ") + error + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void loadRootView(QQuickView& view, const QString& source)
{
    view.setSource(QUrl(source));
    if (view.status() != QQuickView::Error) return;
    QStringList errors;
    for (const QQmlError& error : view.errors()) errors << error.toString();
    throw core::Error(("Could not load the root view: " + errors.join(QLatin1Char('\n'))).toStdString());
}

const char* const kConfigRepositoryName = "parlavox.appConfigRepository";

// Keeps the application stage's configuration repository alive with its engine.
class ConfigRepositoryHolder : public QObject {
public:
    ConfigRepositoryHolder(core::PreferencesStore& store, QObject* engine) : QObject(engine), repository(store)
    {
        setObjectName(QLatin1String(kConfigRepositoryName));
    }
    PrefsAppConfigRepository repository;
};

} // namespace

AppConfigRepository* appConfigRepository(engine::Engine& engine)
{
    auto* holder = engine.findChild<QObject*>(QLatin1String(kConfigRepositoryName), Qt::FindDirectChildrenOnly);
    return holder ? &static_cast<ConfigRepositoryHolder*>(holder)->repository : nullptr;
}

StartupChoice chooseStartupPath(const QStringList& arguments)
{
    StartupChoice choice;
    if (arguments.contains(QStringLiteral("--wipe-user-data"))) {
        choice.path = StartupChoice::Path::WipeUserData;
        choice.dryRun = arguments.contains(QStringLiteral("--dry-run"));
    } else if (arguments.contains(QStringLiteral("--parlavox-overlay"))) {
        choice.path = StartupChoice::Path::Overlay;
    }
    return choice;
}

std::optional<bool> readLoggingEnabled(core::PreferencesStore& store)
{
    return store.readBoolPreference(QStringLiteral("logging_enabled"));
}

void runOverlayApp(engine::Engine& engine)
{
    // The screens' module holds the overlay's root (the main engine never loads it).
    loadRootView(engine.view(), QStringLiteral("qrc:/qt/qml/Parlavox/Screens/OverlayAppRoot.qml"));
}

QCoro::Task<> runAppStage(engine::Engine& engine, core::PreferencesStore& store)
{
    // 1. The configuration repository over `store`; the window placement below reads the
    //    stored bounds through it and the modules bind it.
    AppConfigRepository& configRepository = (new ConfigRepositoryHolder(store, &engine))->repository;
    Q_UNUSED(configRepository);

    // 2. Main window: until placement from the stored bounds is built, the window keeps the
    //    Runner's centred default size; it is shown and focused before the root view starts.
    QQuickView& window = engine.view();
    window.show();
    window.requestActivate();

    // 3. The translation loader (saved locale "locale") is initialised here once it exists.

    // 4. The start-up values, loaded by main().
    const core::BootstrapConfig& config = core::BootstrapConfig::instance();
    Q_UNUSED(config);

    // 5. The root module is built over `config` here; building it starts caching the package
    //    information without waiting for it.
    QTimer::singleShot(0, qApp, [] { core::cachePackageInfo(); });

    // 6. The root view (a placeholder until the screens arrive).
    loadRootView(window, QStringLiteral("qrc:/parlavox/PlaceholderRoot.qml"));
    co_return;
}

QCoro::Task<> main(engine::Engine& engine)
{
    // Qt's bindings are ready once the application object exists: nothing to initialise.
    const StartupChoice choice = chooseStartupPath(engine.entryArguments());
    if (choice.path == StartupChoice::Path::WipeUserData) refuseWipe();
    if (choice.path == StartupChoice::Path::Overlay) {
        try {
            runOverlayApp(engine);
        } catch (...) {
            core::reportUncaughtException(std::current_exception());
        }
        co_return;
    }

    // The move out of a former sandbox container runs here once it exists.

    try {
        core::BootstrapConfig::loadConfig();
    } catch (const std::exception& error) {
        failStartup(QString::fromUtf8(error.what()));
        co_return;
    }

    // The store lives as long as the engine that runs the application.
    auto* store = new core::PreferencesStore;
    QObject::connect(&engine, &QObject::destroyed, [store] { delete store; });

    purgeDataAtStartup(*store);
    const bool enabled = readLoggingEnabled(*store).value_or(false);
    core::printLine(QStringLiteral("Logging enabled: ") + (enabled ? QStringLiteral("true") : QStringLiteral("false")));

    if (enabled) {
        QString failure;
        try {
            // Bound first: GCC destroys temporaries of a co_await expression twice.
            QCoro::Task<> running = core::runWithFileLogging(
                *store, [&engine](core::PreferencesStore& s) { return runAppStage(engine, s); });
            co_await running;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isEmpty()) failStartup(failure);
        co_return;
    }
    try {
        QCoro::Task<> running = runAppStage(engine, *store);
        co_await running;
    } catch (...) {
        core::reportUncaughtException(std::current_exception());
    }
}

} // namespace parlavox::application
