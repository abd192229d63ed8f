// The splash's start-up sequence and the window's first frame: the model's preload leaves the
// processor to that frame.
#include "app/application/app_state.h"
#include "app/application/model_activation.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/application/update_checker.h"
#include "app/core/app_notices.h"
#include "app/core/bootstrap_config.h"
#include "app/screens/shell/first_frame_gate.h"
#include "app/screens/shell/splash_controller.h"
#include "support/app_controller_parts.h"
#include "support/async.h"
#include "support/log_capture.h"
#include "support/range_http_server.h"

#include <QNetworkAccessManager>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace parlavox;
using parlavox::testing::waitUntil;

namespace {

// The start-up's services over an empty catalogue: the preload, when it runs, says that no
// model can be preloaded.
struct SplashStart {
    // The body runs once the members are built, so `client` already holds the server's address
    // when the route is added here.
    SplashStart() { releases.setRoute("/", {R"({"version":"1.0.0","downloadUrl":"https://dl.parlavox.test/p.deb"})"}); }

    // The order of the members matters: each is built from ones declared above it, and destruction
    // runs in reverse, so `activation` and `updates` go before the state, settings and notices
    // they were given.
    application::AppState state;
    core::PreferencesStore preferences;
    application::PrefsAppConfigRepository config{preferences};
    core::AppNotices notices;
    parlavox::testing::AppControllerParts parts{state, config, notices};
    parlavox::testing::RangeHttpServer releases;
    QNetworkAccessManager network;
    application::ReleaseClient client{network, releases.url("/")};
    application::UpdateChecker updates{client, QUrl("https://parlavox.test/")};
    application::ModelActivation activation{state,   *parts.controller,   config,
                                            notices, *parts.modelManager, *parts.engines};
};

// Both texts are matched against the captured log. If the logged wording changes, the waits run
// out, and the check that the preload has not run yet passes without proving anything.
const QString kPreloadRan = QStringLiteral("no transcription model to preload");
const QString kStartEnded = QStringLiteral("Start-up loading finished");

} // namespace

TEST(SplashStart, ThePreloadWaitsForTheWindowsFirstFrame)
{
    // Declared first, so it listens while the services are built and is still there when they are
    // destroyed.
    parlavox::testing::LogCapture log;
    SplashStart start;
    core::BootstrapConfig bootstrap;
    bootstrap.preloadModel = true;
    screens::FirstFrameGate firstFrame;
    screens::SplashController controller(start.state, *start.parts.controller, start.updates, bootstrap,
                                         start.activation, start.notices, firstFrame, [](const QString&) {});

    // Waiting for the end of the loading gives the next check its meaning: before that point, a
    // missing preload line could just mean that the start had not got so far.
    ASSERT_TRUE(waitUntil([&] { return log.contains(kStartEnded); })) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(log.contains(kPreloadRan)) << "the configuration and the reports load, the model waits";
    EXPECT_EQ(start.state.loadModelStatus(), models::LoadModelStatus::idle);

    QQuickWindow window;
    // Watched before it is shown, so that the first frame cannot be missed.
    firstFrame.watch(window);
    window.resize(320, 200);
    window.show();
    EXPECT_TRUE(waitUntil([&] { return log.contains(kPreloadRan); })) << "the first frame lets the preload begin";
    EXPECT_TRUE(firstFrame.isOpen());
}

TEST(SplashStart, AWindowThatShowsNoFrameDoesNotHoldThePreloadForEver)
{
    parlavox::testing::LogCapture log;
    SplashStart start;
    core::BootstrapConfig bootstrap;
    bootstrap.preloadModel = true;
    // The window is never shown, so no frame can open this gate; only its limit of 50 ms can.
    screens::FirstFrameGate firstFrame(std::chrono::milliseconds(50));
    QQuickWindow hidden;
    firstFrame.watch(hidden);
    screens::SplashController controller(start.state, *start.parts.controller, start.updates, bootstrap,
                                         start.activation, start.notices, firstFrame, [](const QString&) {});

    EXPECT_TRUE(waitUntil([&] { return log.contains(kPreloadRan); })) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.contains("No first frame of the main window yet"));
    // The start's reads end before its services go.
    EXPECT_TRUE(waitUntil([&] { return log.contains(kStartEnded); }));
}
