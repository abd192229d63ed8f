#include "storage_test_support.h"

#include "app/storage/database_error.h"
#include "support/private_session_bus.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace {

using parlavox::testing::PrivateSessionBus;

// A private session bus. With `silentSecretService`, the bus can start a Secret Service that
// never takes its name (a program that only sleeps), as a broken keyring does.
class PrivateBus : public PrivateSessionBus {
public:
    explicit PrivateBus(bool silentSecretService)
        : PrivateSessionBus(silentSecretService ? QStringLiteral("/bin/sleep 6") : QString())
    {}

    // Runs the probe on this bus; its RESULT lines as (result, elapsed ms).
    QList<std::pair<QString, qint64>> probe(const QStringList& args) const
    {
        QByteArray output;
        QList<std::pair<QString, qint64>> results;
        if (run(QStringLiteral(PARLAVOX_KEYCHAIN_PROBE), args, {}, &output) != 0) return results;
        static const QRegularExpression line(QStringLiteral("^RESULT:(.*) ELAPSED:(\\d+)$"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(QString::fromUtf8(output)); it.hasNext();) {
            const auto match = it.next();
            results.append({match.captured(1), match.captured(2).toLongLong()});
        }
        return results;
    }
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
