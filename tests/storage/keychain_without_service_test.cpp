#include "storage_test_support.h"

#include "app/storage/database_error.h"

#include <QProcess>
#include <QRegularExpression>

using namespace parlavox::storage;
using namespace parlavox::storage::testing;
using parlavox::testing::await;

// Runs inside a child process whose session bus has no Secret Service (see below).
TEST(KeychainWithoutSecretService, ChildReadsTheKey)
{
    if (qEnvironmentVariable("PARLAVOX_KEYCHAIN_CHILD") != QLatin1String("1")) GTEST_SKIP();
    ProviderFixture f;
    try {
        const auto value = await(f.keys.read(databaseKeyEntry));
        std::printf("RESULT:%s\n", value ? "value" : "not-found");
    } catch (const KeyStoreError& error) {
        std::printf("RESULT:error %s\n", qPrintable(error.message()));
    }
    std::fflush(stdout);
}

// A keychain that cannot answer must never look like an empty one: on a session bus without
// any Secret Service, reading the key is an error, and the provider refuses to open.
TEST(KeychainWithoutSecretService, ReadingFailsInsteadOfFindingNothing)
{
    if (qEnvironmentVariable("PARLAVOX_KEYCHAIN_CHILD") == QLatin1String("1")) GTEST_SKIP();
    // A session bus of its own with no service activation: nothing answers for secrets.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("bus.conf"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
            "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                       .arg(dir.path()).toUtf8());
    }
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                              QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("PARLAVOX_KEYCHAIN_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=KeychainWithoutSecretService.ChildReadsTheKey")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    bus.terminate();
    bus.waitForFinished(5000);
    const auto match = QRegularExpression(QStringLiteral("RESULT:(\\S+)")).match(output);
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    EXPECT_EQ(match.captured(1), QStringLiteral("error")) << output.toStdString();
}
