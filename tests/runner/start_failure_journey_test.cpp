// The `parlavox` executable started where the start-up cannot end well: no model on disk and
// no network (every model host is this machine, where nothing answers), or a settings file
// that cannot be read. The splash says why it stops, and a reset of the settings is told once.
#include "app_journey.h"

#include <QRegularExpression>

using namespace parlavox;
using namespace parlavox::testing;

namespace {

// The line the splash logs when the start-up stops on it, naming the texts it shows.
QString splashStop(AppRun& app)
{
    const QRegularExpression line(QStringLiteral("Start-up stopped on the splash: ([^\\n]*)"));
    QString shown;
    waitUntil(
        [&] {
            const auto match = line.match(app.all());
            if (match.hasMatch()) shown = match.captured(1);
            return match.hasMatch();
        },
        120000);
    return shown;
}

// Closes the main window from the splash; the process ends normally.
void closeFromTheSplash(AppRun& app)
{
    TestDesktop desktop;
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
    desktop.close(window);
    ASSERT_TRUE(app.finished()) << app.all().toStdString();
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit) << app.all().toStdString();
    EXPECT_EQ(app.process.exitCode(), 0) << app.all().toStdString();
}

} // namespace

TEST(StartFailureJourney, WithoutModelOrNetworkTheSplashNamesTheMissingConnection)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    Home home;
    AppRun app(home, {});
    EXPECT_EQ(splashStop(app), QStringLiteral("splashError, splashErrorCause_network")) << app.all().toStdString();
    EXPECT_FALSE(app.all().contains("Route: /dashboard/"));
    closeFromTheSplash(app);
}

TEST(StartFailureJourney, AnUnreadableSettingsFileIsMovedAsideAndItsResetToldOnce)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    Home home;
    const QByteArray garbage("\x00\xff[[[ garbage\n=\n\x7f\x01", 20);
    QDir().mkpath(QFileInfo(home.configFile()).path());
    {
        QFile file(home.configFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }

    // The first start finds the file unreadable: it stops on the splash (the model chosen in
    // it is forgotten) and says that the settings were reset.
    {
        AppRun first(home, {});
        EXPECT_EQ(splashStop(first), QStringLiteral("splashError, splashErrorCause_network, errorSettingsResetTitle"))
            << first.all().toStdString();
        closeFromTheSplash(first);
    }
    const QStringList aside =
        QDir(QFileInfo(home.configFile()).path()).entryList({"parlavox.unreadable-*.conf"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << "the unreadable file is kept beside the new one";
    QFile kept(QFileInfo(home.configFile()).path() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_TRUE(home.setting("app_config").toString().contains("\"hasCompletedSetup\":false"))
        << "the defaults are stored in a file that can be read";

    // The next start reads the defaults stored then: nothing more to tell.
    {
        AppRun second(home, {});
        EXPECT_EQ(splashStop(second), QStringLiteral("splashError, splashErrorCause_network"))
            << second.all().toStdString();
        closeFromTheSplash(second);
    }
}
