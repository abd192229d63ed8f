#include "support/async.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

using parlavox::testing::waitUntil;

namespace {

// The Runner on the harness's X display (not the offscreen platform of the tests).
QProcessEnvironment runnerEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    return environment;
}

QString runnerPath()
{
    return QCoreApplication::applicationDirPath() + "/parlavox";
}

// Whether a top-level window with that title exists on the display.
bool windowIsMapped(const QString& title)
{
    QProcess tree;
    tree.start("xwininfo", {"-root", "-tree"});
    if (!tree.waitForFinished(10000)) return false;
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
    ASSERT_TRUE(runner.waitForFinished(60000));
    const QString out = QString::fromUtf8(runner.readAllStandardOutput());
    const QString err = QString::fromUtf8(runner.readAllStandardError());
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(runner.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(out, "Logging enabled: false\n");
    EXPECT_FALSE(err.contains("qrc:")) << "QML warnings: " << err.toStdString();
}

TEST(Runner, RefusesTheWipeItDoesNotHave)
{
    struct Case {
        const char* why;
        QStringList arguments;
    };
    const Case cases[] = {
        {"wipe", {"--wipe-user-data"}},
        {"dry run", {"--dry-run", "--wipe-user-data"}},
        {"wipe wins over overlay", {"--parlavox-overlay", "--wipe-user-data"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        QProcess runner;
        runner.setProcessEnvironment(runnerEnvironment());
        runner.start(runnerPath(), c.arguments);
        ASSERT_TRUE(runner.waitForFinished(60000));
        EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(runner.exitCode(), 1);
        EXPECT_TRUE(runner.readAllStandardOutput().isEmpty()) << "no start-up step ran";
        EXPECT_EQ(QString::fromUtf8(runner.readAllStandardError()),
                  "parlavox: --wipe-user-data is not available in this build; nothing was removed.\n");
    }
}
