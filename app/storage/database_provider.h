#pragma once

#include "app/core/app_error.h"
#include "app/core/async_mutex.h"
#include "app/storage/connection.h"
#include "app/storage/database_files.h"
#include "app/storage/database_worker.h"
#include "app/storage/secure_key_store.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace parlavox::storage {

inline constexpr int databaseSchemaVersion = 6;
inline const QString databaseKeyEntry = QStringLiteral("bt_jxlouvpxvy_snm_b2");

// Owner of the one connection to the encrypted report database. Opens it lazily under a lock,
// configures it (cipher, key, foreign keys, secure deletion, incremental auto-vacuum), creates
// or upgrades the schema, and runs every statement on its own worker thread. A database that
// the stored key does not open is never changed, moved or replaced: the open fails.
class DatabaseProvider : public QObject {
    Q_OBJECT

public:
    // `directory` is the folder of the database file (the application-support one when empty).
    explicit DatabaseProvider(SecureKeyStore& keyStore, QString directory = QString(), QObject* parent = nullptr);
    ~DatabaseProvider() override;

    DatabaseProvider(const DatabaseProvider&) = delete;
    DatabaseProvider& operator=(const DatabaseProvider&) = delete;

    // Runs `operation(Connection&)` on the worker once the database is open.
    template<typename F>
    auto withDatabase(F operation) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>
    {
        using R = std::invoke_result_t<F&, Connection&>;
        return runWith<R>(std::function<R(Connection&)>(std::move(operation)));
    }

    // The open connection, opening it on first use.
    QCoro::Task<std::shared_ptr<Connection>> database();

    QString databaseDirectory() const { return directory_; }
    QString databasePath() const;
    // The database file, then its "-wal", "-shm" and "-journal" companions.
    QStringList databaseFiles() const;

    // The stored key; a new one only when the keychain definitely has none and no database
    // file exists. Never overwrites a stored value. The keychain is read once per provider:
    // later calls reuse its answer, also a failure, until askKeychainAgain.
    QCoro::Task<QString> encryptionKey();
    // The next open asks the keychain again instead of reusing its answer (after an unlock,
    // say). Nothing changes while it is being asked or while the database is open.
    void askKeychainAgain();
    // The keychain is being asked for the key: its unlock prompt may be up.
    bool isAskingKeychain() const { return askingKeychain_; }
    // Why the last open failed; none once one succeeded, and before any was tried.
    const std::optional<core::AppError>& openFailure() const { return openFailure_; }

    // Forgets the connection at once, then closes it after the statements already queued.
    QCoro::Task<> close();
    // For the erase at close: refuses every open from now on, also one already under way (it
    // gives up at its next step), closes the connection and waits for the file work already
    // queued. Once it has ended nothing creates, moves or opens the database files.
    QCoro::Task<> retire();
    // Runs `operation` on the database; once retired, on a connection of its own to the file
    // the erase could not delete, closed right after, and not at all when no file is left.
    QCoro::Task<> withRemainingDatabase(std::function<void(Connection&)> operation);
    bool isRetired() const { return retired_; }
    // "PRAGMA incremental_vacuum" on the open connection, if any.
    QCoro::Task<> reclaimFreePages();

    bool hasConnection() const { return connection_ != nullptr; }

signals:
    // isAskingKeychain or openFailure changed.
    void statusChanged();

private:
    template<typename R>
    QCoro::Task<R> runWith(std::function<R(Connection&)> operation)
    {
        QCoro::Task<std::shared_ptr<Connection>> opening = database();
        std::shared_ptr<Connection> connection = co_await opening;
        auto bound = [connection, operation]() { return operation(*connection); };
        QCoro::Task<R> work = worker_.run(std::move(bound));
        co_return co_await std::move(work);
    }

    QCoro::Task<std::shared_ptr<Connection>> openLocked();
    void refuseWhenRetired() const;
    void noteOpenOutcome(std::exception_ptr failure);
    void setAskingKeychain(bool asking);
    // The connection just opened, or (closed) a refusal when the provider was retired meanwhile.
    QCoro::Task<std::shared_ptr<Connection>> keepUnlessRetired(std::shared_ptr<Connection> connection);

    // What the keychain answered, once per run: a value, none, or its failure.
    struct KeyRead {
        std::optional<QString> value;
        std::optional<QString> failure;
    };

    SecureKeyStore& keyStore_;
    std::optional<KeyRead> keyRead_;
    QString directory_;
    bool inApplicationSupport_;
    core::AsyncMutex lock_;
    std::shared_ptr<Connection> connection_;
    bool retired_ = false;
    bool askingKeychain_ = false;
    std::optional<core::AppError> openFailure_;
    DatabaseWorker worker_;
};

// Opens and prepares a connection (on the calling thread): configure, then create or upgrade
// the schema in one exclusive transaction. Closes the connection when any step fails.
std::shared_ptr<Connection> openDatabase(const QString& path, const QString& key);

// The error when an existing file with companions (journal, WAL) refuses the key (wrong key or
// not a database), found without replaying or removing the companions, which a read-write open
// with a wrong key would do before it fails; none otherwise.
std::optional<QString> refusesKey(const QString& path, const QString& key);

// When none of `files` exists: moves back into their place the newest set-aside database that
// `key` opens, with its companions. Returns its set-aside name, or empty when none opens.
QString restoreSetAsideDatabase(const QStringList& files, const QString& key);

} // namespace parlavox::storage
