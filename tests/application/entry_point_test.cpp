/*
 * Checks which start-up path the command line selects, then runs the real entry point on an engine
 * for the normal and the overlay path. The first test is a plain table; the others share a fixture
 * that collects printed lines and starts from empty settings and no log file. Settings are written
 * before the engine and `main` run, because the stage reads them while it starts. The results are
 * then read from the engine's view, the captured console and the log file.
 */
#include "app/application/app_config_repository.h"
#include "app/core/console.h"
#include "app/application/entry_point.h"
#include "app/core/file_logging.h"
#include "app/core/package_info.h"
#include "engine/engine.h"
#include "support/async.h"

#include <QFile>
#include <QQuickView>
#include <QSettings>

#include <gtest/gtest.h>

using namespace parlavox::application;
using namespace parlavox::core;
using parlavox::engine::Engine;
using parlavox::testing::await;
using parlavox::testing::waitUntil;
using Path = StartupChoice::Path;

TEST(StartupSwitches, ChooseThePath)
{
    struct Case {
        const char* why;
        QStringList arguments;
        Path path;
        bool dryRun;
    };
    const Case cases[] = {
        {"no argument", {}, Path::Application, false},
        {"wipe", {"--wipe-user-data"}, Path::WipeUserData, false},
        {"wipe with dry run, any order", {"--dry-run", "x", "--wipe-user-data"}, Path::WipeUserData, true},
        {"wipe wins over overlay", {"--parlavox-overlay", "--wipe-user-data"}, Path::WipeUserData, false},
        {"overlay", {"--parlavox-overlay"}, Path::Overlay, false},
        {"dry run alone changes nothing", {"--dry-run"}, Path::Application, false},
        {"whole arguments only", {"--wipe-user-data=1", "--parlavox-overlay-x"}, Path::Application, false},
    };
    // Both fields are compared in each row: with "--dry-run" and "--wipe-user-data" the flag is
    // true in either order, while "--dry-run" alone leaves it false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const StartupChoice choice = chooseStartupPath(c.arguments);
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.dryRun, c.dryRun);
    }
}

namespace {

class EntryPointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook captures `this`, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        previousPrint_ = setPrintHook([this](const QString& line) { console_ << line; });
        // Cleared here as well as in TearDown, since a run that was aborted never reached its own
        // clean-up.
        QSettings().clear();
        QFile::remove(defaultLogFilePath());
    }
    void TearDown() override
    {
        // File logging stops before the log is removed; otherwise a later line could still be
        // written to it.
        stopFileLogging();
        setPrintHook(previousPrint_);
        QSettings().clear();
        QFile::remove(defaultLogFilePath());
    }
    QStringList console_;
    PrintHook previousPrint_;
};

} // namespace

TEST_F(EntryPointTest, NormalStartShowsTheRootViewWithoutALogFile)
{
    // Raw JSON is stored under the key, so reading `dark` back shows that the stage's repository
    // uses this same settings store.
    QSettings().setValue("app_config", R"({"theme":"dark"})");
    Engine engine({"--dry-run"});
    await(main(engine));

    AppConfigRepository* repository = appConfigRepository(engine);
    ASSERT_NE(repository, nullptr) << "the stage creates the configuration repository";
    EXPECT_EQ(await(repository->load()).theme, ParlavoxTheme::dark) << "over the preferences store";

    EXPECT_EQ(console_, QStringList{"Logging enabled: false"});
    EXPECT_TRUE(engine.view().isVisible());
    ASSERT_NE(engine.view().rootObject(), nullptr);
    EXPECT_EQ(engine.view().source().toString(), "qrc:/parlavox/PlaceholderRoot.qml");
    EXPECT_FALSE(currentLogFile().has_value());
    EXPECT_FALSE(QFile::exists(defaultLogFilePath()));
    // The caching finishes some time after `main` returns, so the result is polled for.
    EXPECT_TRUE(waitUntil([] { return cachedPackageInfo().has_value(); }))
        << "the root module starts caching the package information";
}

TEST_F(EntryPointTest, LoggingSwitchedOnCopiesStageLinesToTheFile)
{
    QSettings().setValue("logging_enabled", true);
    Engine engine({});
    await(main(engine));

    EXPECT_EQ(console_, QStringList{"Logging enabled: true"});
    EXPECT_EQ(currentLogFile(), defaultLogFilePath());
    printLine("inside the stage");
    QFile file(defaultLogFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray logged = file.readAll();
    // Each logged line carries a prefix ending in "] ", so only the end of the text is compared.
    EXPECT_TRUE(logged.endsWith("] inside the stage\n")) << logged.toStdString();
    EXPECT_FALSE(logged.contains("Logging enabled")) << "the switch's own line stays out of the file";
}

TEST_F(EntryPointTest, OverlayRunsOnlyItsRootView)
{
    // Logging is switched on so that the empty console below means the overlay path ignores the
    // setting, not that it was off.
    QSettings().setValue("logging_enabled", true);
    Engine engine({"--parlavox-overlay"});
    await(main(engine));

    EXPECT_TRUE(console_.isEmpty()) << "no logging switch";
    EXPECT_FALSE(currentLogFile().has_value());
    EXPECT_EQ(engine.view().source().toString(), "qrc:/qt/qml/Parlavox/Screens/OverlayAppRoot.qml");
    EXPECT_FALSE(engine.view().isVisible()) << "no window set-up";
    EXPECT_EQ(appConfigRepository(engine), nullptr) << "no configuration repository";
}
