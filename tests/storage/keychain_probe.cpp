// Helper program of the keychain tests: runs on the session bus it is given (a private one with
// no Secret Service, or one whose Secret Service never comes up) and prints what the keychain
// answered, one "RESULT:" line per attempt with the time it took.
//   parlavox_keychain_probe read <start timeout ms>        one read of the database key
//   parlavox_keychain_probe open <start timeout ms> <n>    n opens of a database through one provider
#include "app/storage/database_error.h"
#include "app/storage/database_provider.h"
#include "app/storage/qt_keychain_store.h"
#include "support/async.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

using namespace parlavox::storage;
using parlavox::testing::await;

namespace {

void report(const QString& result, const QElapsedTimer& timer)
{
    std::printf("RESULT:%s ELAPSED:%lld\n", qPrintable(result), static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s read|open <start timeout ms> [opens]\n", argv[0]);
        return 2;
    }
    const std::chrono::milliseconds timeout(args.at(2).toLongLong());
    QtKeychainStore keys(QStringLiteral("parlavox-probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                         timeout);
    if (args.at(1) == QLatin1String("read")) {
        QElapsedTimer timer;
        timer.start();
        try {
            const auto value = await(keys.read(databaseKeyEntry));
            report(value ? QStringLiteral("value") : QStringLiteral("not-found"), timer);
        } catch (const KeyStoreError& error) {
            report(QStringLiteral("error ") + error.message(), timer);
        }
        return 0;
    }
    QTemporaryDir dir;
    DatabaseProvider provider(keys, dir.path() + QStringLiteral("/databases"));
    const int opens = args.value(3, QStringLiteral("1")).toInt();
    for (int i = 0; i < opens; ++i) {
        QElapsedTimer timer;
        timer.start();
        try {
            await(provider.database());
            report(QStringLiteral("open"), timer);
        } catch (const DatabaseError& error) {
            report(QStringLiteral("error ") + error.code(), timer);
        }
    }
    return 0;
}
