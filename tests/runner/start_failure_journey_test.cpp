// The `parlavox` executable started where the start-up cannot end well: no model on disk and
// no network (every model host is this machine, where nothing answers), a settings file that
// cannot be read, or a cache folder on a full disk. The splash says why it stops, a reset of
// the settings is told once, and the settings file stays the user's only.
#include "app_journey.h"
#include "support/sized_tmpfs.h"

#include <QRegularExpression>

#include <sys/stat.h>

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

// Closes the main window (from the splash or the dashboard); the process ends normally.
void closeTheWindow(AppRun& app)
{
    TestDesktop desktop;
    unsigned long window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
    desktop.close(window);
    ASSERT_TRUE(app.finished()) << app.all().toStdString();
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit) << app.all().toStdString();
    EXPECT_EQ(app.process.exitCode(), 0) << app.all().toStdString();
}

int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

} // namespace

TEST(StartFailureJourney, WithoutModelOrNetworkTheSplashNamesTheMissingConnection)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    Home home;
    AppRun app(home, {});
    EXPECT_EQ(splashStop(app), QStringLiteral("splashError, splashErrorCause_network")) << app.all().toStdString();
    EXPECT_FALSE(app.all().contains("Route: /dashboard/"));
    closeTheWindow(app);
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
        closeTheWindow(first);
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
        closeTheWindow(second);
    }
}

// Created by the application or left readable by others before, the settings file is the
// user's only, in a folder of the user only, also after Qt has written it anew.
TEST(StartFailureJourney, TheSettingsFileIsTheUsersOnly)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "a file readable by others" : "no file yet");
        Home home;
        const QString folder = QFileInfo(home.configFile()).path();
        if (existing) {
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile file(home.configFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[General]\nlogging_enabled=false\n");
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(home.configFile()).constData(), 0644), 0);
        }
        {
            AppRun app(home, {});
            EXPECT_FALSE(splashStop(app).isEmpty()) << app.all().toStdString();
            closeTheWindow(app);
        }
        EXPECT_TRUE(home.setting("app_config").isValid()) << "the settings were written";
        EXPECT_EQ(modeOf(home.configFile()), 0600);
        EXPECT_EQ(modeOf(folder), 0700);
    }
}

// The stored settings record cannot be read: the reset forgets which model was used. Offline,
// the model on disk and verified is used again, not the catalogue's default, which would have
// to be downloaded.
TEST(StartFailureJourney, AfterASettingsResetTheVerifiedModelOnDiskIsUsed)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    Home home;
    home.installModel(QString());
    QSettings(home.configFile(), QSettings::IniFormat).setValue("app_config", QStringLiteral("{\"theme\":"));

    AppRun app(home, {});
    ASSERT_TRUE(app.saw("Route: /dashboard/", 120000)) << app.all().toStdString();
    EXPECT_FALSE(app.all().contains("Start-up stopped on the splash")) << app.all().toStdString();
    EXPECT_TRUE(home.setting("app_config").toString().contains(R"("transcription":"parakeet-tdt-0.6b-v3")"))
        << "the model used is remembered again";
    closeTheWindow(app);
}

// The cache folder on a file system with no room left: the application starts and works (the
// graphics driver's shader cache is left out), and says nothing of it.
TEST(StartFailureJourney, AFullCacheFolderDoesNotStopTheStart)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    SizedTmpfs cache(512 * 1024);
    ASSERT_TRUE(cache.isMounted()) << cache.error().toStdString();
    {
        QFile filler(cache.path() + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    Home home;
    home.installModel(QString(), R"("hasCompletedSetup":true)");
    QProcessEnvironment environment = home.environment();
    environment.insert("XDG_CACHE_HOME", cache.path());
    // Drawn with OpenGL, as on the physician's desktop (the tests' own windows are not).
    environment.remove("QT_QUICK_BACKEND");

    AppRun app(home, {}, environment);
    ASSERT_TRUE(waitUntil(
        [&] { return app.all().contains("Route: /dashboard/") || app.process.state() == QProcess::NotRunning; },
        120000));
    ASSERT_EQ(app.process.state(), QProcess::Running)
        << "it ended before its dashboard: " << (app.process.exitStatus() == QProcess::CrashExit ? "crash" : "exit")
        << " " << app.process.exitCode() << "\n"
        << app.all().toStdString();
    closeTheWindow(app);
    EXPECT_FALSE(app.all().contains("cache", Qt::CaseInsensitive)) << app.all().toStdString();
}
