#include "app/application/entry_point.h"
#include "app/audio/audio_cache_directory.h"
#include "app/core/guarded_application.h"
#include "app/screens/shell/shell_entry.h"
#include "engine/engine.h"
#include "runner/runner_services.h"
#include "runner/audio_decode_bridge.h"
#include "runner/audio_decode_handler.h"
#include "runner/shader_cache.h"

#include <QApplication>
#include <QGuiApplication>
#include <QQuickView>
#include <QTimer>

using parlavox::engine::Engine;

namespace {

// The process's own arguments reach the App's entry point (its maintenance switches), all but
// the Runner's test aid "--quit-after-ms N".
QStringList appArguments(QStringList arguments)
{
    arguments.removeFirst();
    const int quitIndex = arguments.indexOf(QStringLiteral("--quit-after-ms"));
    if (quitIndex >= 0) arguments.remove(quitIndex, std::min<qsizetype>(2, arguments.size() - quitIndex));
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything loads the graphics stack.
    parlavox::runner::disableShaderCacheOnAFullCacheFolder();
    parlavox::core::GuardedApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Parlavox"));
    QApplication::setApplicationName(QStringLiteral("parlavox"));
    QApplication::setApplicationVersion(QStringLiteral(PARLAVOX_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    Engine mainEngine(appArguments(QApplication::arguments()));
    parlavox::runner::RunnerServices services;
    services.registerChannels(mainEngine.messenger());
    // At termination the panel is hidden and the hot key released.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&services] { services.shutDown(); });
    parlavox::runner::AudioDecodeHandler audioDecode(parlavox::audio::audioCacheDirectoryPath(),
                                                     &mainEngine.messenger());
    parlavox::runner::AudioDecodeBridge::setDecoder(mainEngine.messenger(), audioDecode.methodHandler());

    auto started = parlavox::application::main(mainEngine, parlavox::screens::startAppRoot,
                                               [&services](QWindow& window) { services.activateWindow(window); });
    // The overlay panel's engine is created on the first "show" of the overlay channel.

    // --quit-after-ms N: closes the main window after N ms (smoke tests).
    const QStringList arguments = QApplication::arguments();
    const int quitIndex = arguments.indexOf(QStringLiteral("--quit-after-ms"));
    if (quitIndex >= 0 && quitIndex + 1 < arguments.size()) {
        QTimer::singleShot(arguments.at(quitIndex + 1).toInt(), &mainEngine.view(), [&] { mainEngine.view().close(); });
    }
    return application.exec();
}
