#include "app/storage/qt_keychain_store.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

#include <memory>

namespace parlavox::storage {

namespace {
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

// Starts the job and waits for its end, also when it finishes inside start().
QCoro::Task<> run(QKeychain::Job* job)
{
    bool done = false;
    const auto connection = QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    if (!done) co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
}

// QtKeychain answers "entry not found" also when no keychain service is on the session bus:
// that answer only counts when a service is there to have given it.
bool keychainServiceReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    for (const char* name : {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"}) {
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(name)).value()) return true;
    }
    return false;
}

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// A Secret Service that the bus can start but that never comes up makes every keychain call
// wait for the bus's own 25 s: it is started here first, with a bounded wait.
QCoro::Task<> startSecretService(std::chrono::milliseconds timeout)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) co_return;
    if (bus.interface()->isServiceRegistered(kSecretService).value()) co_return;
    if (!bus.interface()->activatableServiceNames().value().contains(kSecretService)) co_return;
    QDBusMessage start = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    start << kSecretService << quint32(0);
    QDBusPendingCall call = bus.asyncCall(start, int(timeout.count()));
    QDBusPendingCallWatcher watcher(call);
    if (!call.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (call.isError()) {
        throw KeyStoreError(QStringLiteral("the keychain service did not start within %1 ms: %2")
                                .arg(timeout.count())
                                .arg(call.error().message()));
    }
}

QString describe(int code, const QString& errorText)
{
    return QStringLiteral("keychain error %1: %2").arg(code).arg(errorText);
}
} // namespace

QtKeychainStore::QtKeychainStore(QString service, std::chrono::milliseconds startTimeout)
    : service_(std::move(service)), startTimeout_(startTimeout)
{}

std::optional<QString> QtKeychainStore::interpretRead(int code, const QString& errorText, const QString& value)
{
    switch (code) {
    case QKeychain::NoError: return value;
    case QKeychain::EntryNotFound: return std::nullopt;
    default: throw KeyStoreError(describe(code, errorText));
    }
}

QCoro::Task<std::optional<QString>> QtKeychainStore::read(QString entry)
{
    auto starting = startSecretService(startTimeout_);
    co_await std::move(starting);
    std::unique_ptr<QKeychain::ReadPasswordJob, JobDeleter> job(new QKeychain::ReadPasswordJob(service_));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(entry);
    QCoro::Task<> running = run(job.get());
    co_await running;
    std::optional<QString> value = interpretRead(job->error(), job->errorString(), job->textData());
    if (!value && !keychainServiceReachable()) {
        throw KeyStoreError(QStringLiteral("no keychain service on the session bus"));
    }
    co_return value;
}

QCoro::Task<> QtKeychainStore::write(QString entry, QString value)
{
    auto starting = startSecretService(startTimeout_);
    co_await std::move(starting);
    std::unique_ptr<QKeychain::WritePasswordJob, JobDeleter> job(new QKeychain::WritePasswordJob(service_));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(entry);
    job->setTextData(value);
    QCoro::Task<> running = run(job.get());
    co_await running;
    if (job->error() != QKeychain::NoError) {
        throw KeyStoreError(describe(job->error(), job->errorString()));
    }
}

QCoro::Task<> QtKeychainStore::remove(QString entry)
{
    auto starting = startSecretService(startTimeout_);
    co_await std::move(starting);
    std::unique_ptr<QKeychain::DeletePasswordJob, JobDeleter> job(new QKeychain::DeletePasswordJob(service_));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(entry);
    QCoro::Task<> running = run(job.get());
    co_await running;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw KeyStoreError(describe(job->error(), job->errorString()));
    }
}

} // namespace parlavox::storage
