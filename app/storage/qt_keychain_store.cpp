#include "app/storage/qt_keychain_store.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLibrary>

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

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

bool isRegistered(const QString& name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(name).value();
}

// QtKeychain reaches the Secret Service through libsecret, which keeps one connection with its
// session for the whole process: once the service is replaced (its daemon restarted), every
// call fails with "The session does not exist". Dropping it makes the next call open a new one.
void dropSecretServiceSession()
{
    using Disconnect = void (*)();
    static const auto disconnect = reinterpret_cast<Disconnect>(
        QLibrary::resolve(QStringLiteral("secret-1"), 0, "secret_service_disconnect"));
    if (disconnect) disconnect();
}

// Whether the Secret Service holds the entry in a locked collection. libsecret answers a lookup
// whose unlock prompt was cancelled or refused as if nothing were stored, and so does
// QtKeychain; the service's own search tells them apart, without a prompt or a secret.
QCoro::Task<bool> isEntryLocked(QString service, QString entry, std::chrono::milliseconds timeout)
{
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered);
    QDBusMessage search = QDBusMessage::createMethodCall(kSecretService, QStringLiteral("/org/freedesktop/secrets"),
                                                         QStringLiteral("org.freedesktop.Secret.Service"),
                                                         QStringLiteral("SearchItems"));
    search << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("user"), entry}, {QStringLiteral("server"), service}});
    QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> call = QDBusConnection::sessionBus().asyncCall(
        search, int(timeout.count()));
    QDBusPendingCallWatcher watcher(call);
    if (!call.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (call.isError()) {
        throw KeyStoreError(QStringLiteral("the keychain did not say whether it holds the entry: ")
                            + call.error().message());
    }
    co_return !call.argumentAt<1>().isEmpty();
}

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
    dropSecretServiceSession();
    std::unique_ptr<QKeychain::ReadPasswordJob, JobDeleter> job(new QKeychain::ReadPasswordJob(service_));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(entry);
    QCoro::Task<> running = run(job.get());
    co_await running;
    std::optional<QString> value = interpretRead(job->error(), job->errorString(), job->textData());
    if (value) co_return value;
    // "Not found" counts only when a keychain service was there to say it, and, for the Secret
    // Service, when the entry is not merely locked away.
    if (isRegistered(kSecretService)) {
        auto searching = isEntryLocked(service_, entry, startTimeout_);
        const bool locked = co_await std::move(searching);
        if (locked) {
            throw KeyStoreError(
                QStringLiteral("the keychain is locked: its unlock was cancelled or refused, or no unlock prompt "
                               "could be shown"));
        }
        co_return std::nullopt;
    }
    if (!isRegistered(QStringLiteral("org.kde.kwalletd6")) && !isRegistered(QStringLiteral("org.kde.kwalletd5"))) {
        throw KeyStoreError(QStringLiteral("no keychain service on the session bus"));
    }
    co_return std::nullopt;
}

QCoro::Task<> QtKeychainStore::write(QString entry, QString value)
{
    auto starting = startSecretService(startTimeout_);
    co_await std::move(starting);
    dropSecretServiceSession();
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
    dropSecretServiceSession();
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
