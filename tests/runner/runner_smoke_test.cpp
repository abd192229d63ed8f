/*
 * Starts the built runner as a separate process and judges it from outside, by its exit status,
 * its output, the window titles on the display and its memory maps. One run opens the window and
 * ends by itself after a set time; the other asks for a wipe together with the overlay and must
 * end without a start-up. Both use the same environment, which keeps network hosts on the
 * loopback.
 */
#include "support/async.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using parlavox::testing::waitUntil;

namespace {

// The Runner on the harness's X display (not the offscreen platform of the tests).
QProcessEnvironment runnerEnvironment()
{
    // Starts from the test's own environment so that DISPLAY and the session's other settings
    // reach the runner.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Nothing leaves the machine: the release endpoint and the model hosts are loopback.
    environment.insert("PARLAVOX_RELEASE_ENDPOINT", "http://127.0.0.1:1/");
    for (const char* host : {"PARLAVOX_MODEL_HUB_HOST", "PARLAVOX_RELEASE_HOST", "PARLAVOX_MIRROR_HOST"}) {
        environment.insert(host, "localhost");
    }
    return environment;
}

// The runner must lie in the same directory as the test executable.
QString runnerPath()
{
    return QCoreApplication::applicationDirPath() + "/parlavox";
}

// Whether a top-level window with that title exists on the display.
bool windowIsMapped(const QString& title)
{
    QProcess tree;
    tree.start("xwininfo", {"-root", "-tree"});
    // A tool that cannot start or takes over ten seconds counts as no window, so a waitUntil
    // around this simply asks again.
    if (!tree.waitForFinished(10000)) return false;
    // The quotes make the whole title count: "Parlavox" does not match a window titled "Parlavox
    // Settings".
    return QString::fromUtf8(tree.readAllStandardOutput()).contains("\"" + title + "\"");
}

} // namespace

TEST(Runner, OpensItsWindowAndClosesCleanly)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    QProcess runner;
    runner.setProcessEnvironment(runnerEnvironment());
    runner.start(runnerPath(), {"--quit-after-ms", "6000"});
    ASSERT_TRUE(runner.waitForStarted());

    EXPECT_TRUE(waitUntil([] { return windowIsMapped("Parlavox"); }, 30000));
    // FFmpeg and its codecs are loaded at the first decode, not at start.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(runner.processId()));
    // Has to happen before the runner quits by itself, as its /proc entry goes with the process.
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libQt6Quick")) << "the process's own libraries are listed";
    EXPECT_FALSE(mapped.contains("libavcodec") || mapped.contains("libavformat"));
    ASSERT_TRUE(runner.waitForFinished(60000));
    const QString out = QString::fromUtf8(runner.readAllStandardOutput());
    const QString err = QString::fromUtf8(runner.readAllStandardError());
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(runner.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith("Logging enabled: false\n")) << out.toStdString();
    // Messages from QML name their source by its qrc: URL, so one such URL on the error output is
    // enough to fail.
    EXPECT_FALSE(err.contains("qrc:")) << "QML warnings: " << err.toStdString();
}

TEST(Runner, TheWipeWinsOverTheOverlayAndOpensNoWindow)
{
    QProcess runner;
    QProcessEnvironment environment = runnerEnvironment();
    QTemporaryDir home;
    // Both paths point into an empty temporary directory, so the wipe looks there and not at the
    // data of the user running the tests.
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.filePath("share"));
    runner.setProcessEnvironment(environment);
    runner.start(runnerPath(), {"--parlavox-overlay", "--wipe-user-data", "--dry-run"});
    ASSERT_TRUE(runner.waitForFinished(60000));
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(runner.exitCode(), 0);
    const QString out = QString::fromUtf8(runner.readAllStandardOutput());
    // An ordinary start prints this line first, as the test above expects, so its absence shows
    // that the wipe was chosen before start-up.
    EXPECT_FALSE(out.contains("Logging enabled")) << "no start-up step ran";
    EXPECT_FALSE(out.contains("removed: ")) << out.toStdString();
    EXPECT_FALSE(windowIsMapped("Parlavox"));
}
