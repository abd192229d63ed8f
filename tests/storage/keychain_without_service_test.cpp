#include "storage_test_support.h"

#include "app/storage/database_error.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace {

// A private session bus. With `silentSecretService`, the bus can start a Secret Service that
// never takes its name (a program that only sleeps), as a broken keyring does.
class PrivateBus {
public:
    explicit PrivateBus(bool silentSecretService)
    {
        QString services;
        if (silentSecretService) {
            QDir(dir_.path()).mkpath(QStringLiteral("services"));
            QFile file(dir_.filePath(QStringLiteral("services/org.freedesktop.secrets.service")));
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sleep 6\n");
            }
            services = QStringLiteral("<servicedir>%1</servicedir>").arg(dir_.filePath(QStringLiteral("services")));
        }
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>%2"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                           .arg(dir_.path(), services).toUtf8());
        }
        file.close();
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                   QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (bus_.waitForStarted() && bus_.waitForReadyRead(10000)) {
            address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        }
    }
    ~PrivateBus()
    {
        bus_.terminate();
        bus_.waitForFinished(5000);
    }
    QString address() const { return address_; }

    // Runs the probe on this bus; its RESULT lines as (result, elapsed ms).
    QList<std::pair<QString, qint64>> probe(const QStringList& args) const
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(PARLAVOX_KEYCHAIN_PROBE), args);
        QList<std::pair<QString, qint64>> results;
        if (!child.waitForFinished(60000)) return results;
        static const QRegularExpression line(QStringLiteral("^RESULT:(.*) ELAPSED:(\\d+)$"),
            QRegularExpression::MultilineOption);
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        for (auto it = line.globalMatch(output); it.hasNext();) {
            const auto match = it.next();
            results.append({match.captured(1), match.captured(2).toLongLong()});
        }
        return results;
    }

private:
    QTemporaryDir dir_;
    QProcess bus_;
    QString address_;
};

} // namespace

// A keychain that cannot answer must never look like an empty one: on a session bus without
// any Secret Service, reading the key is an error, and the provider refuses to open.
TEST(KeychainWithoutSecretService, ReadingFailsInsteadOfFindingNothing)
{
    PrivateBus bus(false);
    ASSERT_FALSE(bus.address().isEmpty());
    const auto read = bus.probe({QStringLiteral("read"), QStringLiteral("1000")});
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read.first().first.startsWith(QStringLiteral("error "))) << read.first().first.toStdString();
    const auto open = bus.probe({QStringLiteral("open"), QStringLiteral("1000"), QStringLiteral("1")});
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first().first, QStringLiteral("error ") + parlavox::storage::database_error::keychainUnavailable);
}

// A Secret Service that the bus starts but that never answers costs one bounded wait per run,
// not the bus's 25 s on every database access.
TEST(KeychainWithoutSecretService, ASilentServiceIsWaitedForOnceAndBriefly)
{
    PrivateBus bus(true);
    ASSERT_FALSE(bus.address().isEmpty());
    const auto read = bus.probe({QStringLiteral("read"), QStringLiteral("1000")});
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read.first().first.startsWith(QStringLiteral("error the keychain service did not start")))
        << read.first().first.toStdString();
    EXPECT_LT(read.first().second, 4000);

    const auto opens = bus.probe({QStringLiteral("open"), QStringLiteral("1000"), QStringLiteral("3")});
    ASSERT_EQ(opens.size(), 3);
    for (const auto& [result, elapsed] : opens) {
        EXPECT_EQ(result, QStringLiteral("error ") + parlavox::storage::database_error::keychainUnavailable);
    }
    EXPECT_LT(opens.at(0).second, 4000);
    EXPECT_LT(opens.at(1).second + opens.at(2).second, 900) << "later accesses reuse the outcome";
}
