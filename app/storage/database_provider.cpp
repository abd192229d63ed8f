#include "app/storage/database_provider.h"

#include "app/core/app_error.h"
#include "app/core/error.h"
#include "app/core/app_logger.h"
#include "app/core/private_folder.h"
#include "app/storage/database_error.h"
#include "app/storage/database_files.h"
#include "app/storage/database_key.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <tuple>
#include <vector>

namespace parlavox::storage {

namespace {

using core::AppLogger;

QString loadAsset(const QString& name)
{
    QFile file(QStringLiteral(":/assets/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        throw core::Error(("missing asset " + name).toStdString());
    }
    return QString::fromUtf8(file.readAll());
}

QString migrationPath(int from)
{
    return QStringLiteral("database/migrations/%1_to_%2.sql").arg(from).arg(from + 1);
}

qint64 pragmaInteger(Connection& connection, const QString& pragma)
{
    const QueryResult result = connection.query(pragma);
    if (result.rows.isEmpty() || result.rows.first().isEmpty()) return -1;
    const QVariant value = result.rows.first().first();
    return value.typeId() == QMetaType::LongLong ? value.toLongLong() : -1;
}

void ensureIncrementalAutoVacuum(Connection& connection)
{
    if (pragmaInteger(connection, QStringLiteral("PRAGMA auto_vacuum")) == 2) return;
    AppLogger::instance().info(QStringLiteral("Switching the database to incremental auto-vacuum (one full VACUUM)."));
    connection.execute(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"));
    connection.execute(QStringLiteral("VACUUM"));
}

void configureConnection(Connection& connection, const QString& key)
{
    // The cipher must be chosen before the key, or the key is read with the default cipher.
    connection.executeScript(QStringLiteral("PRAGMA cipher = 'chacha20'"));
    connection.applyKey(key);
    // The first read: with a wrong key or a non-database file this fails with SQLITE_NOTADB.
    connection.query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (connection.query(QStringLiteral("PRAGMA cipher")).rows.isEmpty()) {
        throw DatabaseError(
            database_error::notEncrypted,
            QStringLiteral("The database is NOT encrypted: SQLite3MultipleCiphers is not loaded. Build against "
                           "the sqlite3mc target of cmake/Dependencies.cmake (PARLAVOX_SQLITE_DIR)."));
    }
    connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    // A file from a newer version is refused before anything is written to it.
    const qint64 version = pragmaInteger(connection, QStringLiteral("PRAGMA user_version"));
    if (version > databaseSchemaVersion) {
        throw DatabaseError(database_error::newerVersion,
                            QStringLiteral("The database has schema version %1; this version of the application "
                                           "knows %2 and will not change it.")
                                .arg(version)
                                .arg(databaseSchemaVersion));
    }
    connection.execute(QStringLiteral("PRAGMA secure_delete = ON"));
    ensureIncrementalAutoVacuum(connection);
}

void createSchema(Connection& connection)
{
    const QString script = loadAsset(QStringLiteral("database/schema.sql"));
    if (script.trimmed().isEmpty()) {
        throw std::logic_error("database/schema.sql is empty: the database would have no tables.");
    }
    connection.executeScript(script);
}

// Each step runs statement by statement; a column that already exists is skipped alone, so a
// step that was half applied before is completed, not cut short.
void upgradeSchema(Connection& connection, int oldVersion, int newVersion)
{
    for (int v = oldVersion; v + 1 <= newVersion; ++v) {
        const QString path = migrationPath(v);
        AppLogger::instance().info(QStringLiteral("Applying migration ") + path);
        const QString script = loadAsset(path);
        connection.executeScript(script, QStringLiteral("duplicate column name"), [&path](const QString& error) {
            AppLogger::instance().warning(QStringLiteral("Migration ") + path
                                          + QStringLiteral(" had already been applied; continuing. ") + error);
        });
    }
}

} // namespace

std::shared_ptr<Connection> openDatabase(const QString& path, const QString& key)
{
    std::shared_ptr<Connection> connection = Connection::open(path);
    try {
        configureConnection(*connection, key);
        const qint64 version = pragmaInteger(*connection, QStringLiteral("PRAGMA user_version"));
        if (version != databaseSchemaVersion) {
            connection->transaction(
                [&] {
                    const qint64 current = pragmaInteger(*connection, QStringLiteral("PRAGMA user_version"));
                    if (current > databaseSchemaVersion || current < 0) {
                        throw DatabaseError(database_error::newerVersion,
                                            QStringLiteral("Unexpected database schema version %1").arg(current));
                    }
                    if (current == 0) {
                        createSchema(*connection);
                    } else if (current < databaseSchemaVersion) {
                        upgradeSchema(*connection, int(current), databaseSchemaVersion);
                    }
                    connection->execute(QStringLiteral("PRAGMA user_version = %1").arg(databaseSchemaVersion));
                },
                /*exclusive=*/true);
        }
    } catch (...) {
        try {
            connection->close();
        } catch (...) {
        }
        throw;
    }
    return connection;
}

namespace {

// Whether `key` decrypts the first page of the file at `path` as it lies on disk (its
// companions neither read nor replayed): the error when it does not.
std::optional<QString> firstPageRefusesKey(const QString& path, const QString& key)
{
    try {
        auto probe = Connection::openImmutable(path);
        probe->executeScript(QStringLiteral("PRAGMA cipher = 'chacha20'"));
        probe->applyKey(key);
        // Reads the first page alone.
        probe->query(QStringLiteral("PRAGMA user_version"));
    } catch (const std::exception& error) {
        if (isNotADatabaseError(error)) return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// The image that page 1 had before the write a crash interrupted, as the rollback journal at
// `journal` keeps it; empty when it keeps none. A journal is a run of segments, each a header
// sector (magic, record count, checksum seed, size, sector size, page size) and its records
// (page number, page, checksum).
QByteArray journaledFirstPage(const QString& journal)
{
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly)) return {};
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    const qint64 size = file.size();
    const auto number = [](const QByteArray& bytes, qsizetype at) {
        return qFromBigEndian<quint32>(bytes.constData() + at);
    };
    qint64 offset = 0;
    while (offset + 28 <= size) {
        file.seek(offset);
        const QByteArray header = file.read(28);
        if (header.size() < 28 || !header.startsWith(magic)) return {};
        const quint32 records = number(header, 8);
        const quint32 sector = number(header, 20);
        const quint32 pageSize = number(header, 24);
        if (sector < 32 || sector > 65536 || pageSize < 512 || pageSize > 65536) return {};
        offset += sector;
        const qint64 recordSize = qint64(pageSize) + 8;
        // A journal written without syncs has its records up to its end.
        const qint64 count = records == 0xffffffffu ? (size - offset) / recordSize : qint64(records);
        for (qint64 i = 0; i < count && offset + recordSize <= size; ++i, offset += recordSize) {
            file.seek(offset);
            const QByteArray page = file.read(4);
            if (page.size() == 4 && number(page, 0) == 1) return file.read(pageSize);
        }
        offset = (offset + sector - 1) / sector * sector;
    }
    return {};
}

} // namespace

std::optional<QString> refusesKey(const QString& path, const QString& key)
{
    // Without companions a read-write open with a wrong key changes nothing: no check needed.
    if (!QFileInfo::exists(path)) return std::nullopt;
    bool companions = false;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix))) companions = true;
    }
    if (!companions) return std::nullopt;
    // The file's first page as it lies on disk: a hot journal left by a crash is replayed only
    // by a writer, which a wrong key must never be (it would change the file, then fail as a
    // "malformed" image).
    std::optional<QString> refused = firstPageRefusesKey(path, key);
    if (!refused) return std::nullopt;
    // The crash may have cut the write of page 1 itself: its former image, in the journal, then
    // tells whether the key is the database's.
    const QByteArray former = journaledFirstPage(path + QStringLiteral("-journal"));
    if (former.isEmpty()) return refused;
    QTemporaryFile image(QFileInfo(path).absolutePath() + QStringLiteral("/.page-XXXXXX"));
    if (!image.open() || image.write(former) != former.size() || !image.flush()) return refused;
    if (!firstPageRefusesKey(image.fileName(), key)) return std::nullopt;
    return refused;
}

namespace {

bool opensWithKey(const QString& path, const QString& key)
{
    try {
        auto probe = Connection::open(path, /*readOnly=*/true);
        probe->executeScript(QStringLiteral("PRAGMA cipher = 'chacha20'"));
        probe->applyKey(key);
        probe->query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QString restoreSetAsideDatabase(const QStringList& files, const QString& key)
{
    if (files.isEmpty()) return {};
    for (const QString& file : files) {
        if (QFileInfo::exists(file)) return {};
    }
    for (const QString& candidate : setAsideDatabases(files.first())) {
        if (!opensWithKey(candidate, key)) continue;
        for (const QString& file : files) {
            const QString from = candidate + file.mid(files.first().size());
            if (QFileInfo::exists(from) && !QFile::rename(from, file)) {
                throw core::Error(("could not restore " + from + " to " + file).toStdString());
            }
        }
        return candidate;
    }
    return {};
}

DatabaseProvider::DatabaseProvider(SecureKeyStore& keyStore, QString directory, QObject* parent)
    : QObject(parent), keyStore_(keyStore),
      directory_(directory.isEmpty() ? storage::databaseDirectory() : std::move(directory)),
      inApplicationSupport_(directory_ == storage::databaseDirectory())
{}

DatabaseProvider::~DatabaseProvider() = default;

QString DatabaseProvider::databasePath() const
{
    return directory_ + QStringLiteral("/parlavox.db");
}

QStringList DatabaseProvider::databaseFiles() const
{
    const QString path = databasePath();
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")};
}

QCoro::Task<QString> DatabaseProvider::encryptionKey()
{
    // The keychain is asked once per run (or again when asked for): a keychain that hangs or
    // fails makes every later access fail at once with the same error instead of waiting again.
    if (!keyRead_) {
        keyRead_.emplace();
        setAskingKeychain(true);
        auto answered = qScopeGuard([this] { setAskingKeychain(false); });
        try {
            auto reading = keyStore_.read(databaseKeyEntry);
            keyRead_->value = co_await std::move(reading);
        } catch (const KeyStoreError& error) {
            keyRead_->failure = error.message();
        } catch (const std::exception& error) {
            keyRead_->failure = QString::fromUtf8(error.what());
        }
    }
    if (keyRead_->failure) {
        throw DatabaseError(database_error::keychainUnavailable,
                            QStringLiteral("The keychain did not give the database key: ") + *keyRead_->failure);
    }
    const std::optional<QString> stored = keyRead_->value;
    if (stored) {
        if (isValidDatabaseKey(*stored)) co_return *stored;
        // Someone else's value, or a damaged one: it is not ours to replace.
        throw DatabaseError(database_error::keyInvalid,
                            QStringLiteral("The keychain entry of the database key holds a malformed value."));
    }
    for (const QString& file : databaseFiles()) {
        if (QFileInfo::exists(file)) {
            throw DatabaseError(database_error::keyMissing,
                                QStringLiteral("The keychain has no database key, but a database exists at ")
                                    + databasePath());
        }
    }
    const QString key = generateDatabaseKey();
    setAskingKeychain(true);
    auto answered = qScopeGuard([this] { setAskingKeychain(false); });
    try {
        auto writing = keyStore_.write(databaseKeyEntry, key);
        co_await std::move(writing);
    } catch (const KeyStoreError& error) {
        throw DatabaseError(database_error::keychainUnavailable,
                            QStringLiteral("The keychain did not store the database key: ") + error.message());
    }
    keyRead_->value = key;
    co_return key;
}

// QCoro moves from an lvalue given to co_return: the member is always returned as a copy.
QCoro::Task<std::shared_ptr<Connection>> DatabaseProvider::database()
{
    if (connection_ && connection_->isOpen()) co_return std::shared_ptr<Connection>(connection_);
    QCoro::Task<> entering = lock_.lock();
    co_await entering;
    core::AsyncMutexGuard guard(lock_);
    if (connection_ && connection_->isOpen()) co_return std::shared_ptr<Connection>(connection_);
    QCoro::Task<std::shared_ptr<Connection>> opening = openLocked();
    std::exception_ptr failure;
    try {
        connection_ = co_await opening;
    } catch (...) {
        failure = std::current_exception();
    }
    noteOpenOutcome(failure);
    if (failure) std::rethrow_exception(failure);
    co_return std::shared_ptr<Connection>(connection_);
}

void DatabaseProvider::noteOpenOutcome(std::exception_ptr failure)
{
    if (retired_) return;
    std::optional<core::AppError> outcome;
    if (failure) outcome = core::toAppError(failure);
    if (outcome == openFailure_) return;
    openFailure_ = std::move(outcome);
    emit statusChanged();
}

void DatabaseProvider::setAskingKeychain(bool asking)
{
    if (askingKeychain_ == asking) return;
    askingKeychain_ = asking;
    emit statusChanged();
}

void DatabaseProvider::askKeychainAgain()
{
    // A read under way answers for this one; an open database needs no key.
    if (askingKeychain_ || hasConnection()) return;
    keyRead_.reset();
}

void DatabaseProvider::refuseWhenRetired() const
{
    if (retired_) {
        throw std::logic_error("The database was closed for good: its data was erased at close.");
    }
}

QCoro::Task<std::shared_ptr<Connection>> DatabaseProvider::keepUnlessRetired(std::shared_ptr<Connection> connection)
{
    if (retired_) {
        // Retired while it opened: the erase may already have deleted the file under it.
        auto closing = worker_.run([connection] { connection->close(); });
        co_await std::move(closing);
        refuseWhenRetired();
    }
    co_return connection;
}

// The erase at close may retire the provider during any wait below: each wait is followed by
// a check, so that nothing is created, moved or opened once it has begun.
QCoro::Task<std::shared_ptr<Connection>> DatabaseProvider::openLocked()
{
    refuseWhenRetired();
    // The folders and the file hold medical data: readable by the user only.
    if (inApplicationSupport_) core::ensurePrivateDirectory(core::applicationSupportPath());
    core::ensurePrivateDirectory(directory_);
    QCoro::Task<QString> keying = encryptionKey();
    const QString key = co_await keying;
    refuseWhenRetired();
    const QString path = databasePath();
    const QStringList files = databaseFiles();
    // No database in place: one that an earlier version set aside and this key opens comes back.
    auto restoring = worker_.run([files, key] { return restoreSetAsideDatabase(files, key); });
    if (const QString restored = co_await std::move(restoring); !restored.isEmpty()) {
        AppLogger::instance().info(QStringLiteral("Restored the database set aside as ")
                                   + QFileInfo(restored).fileName() + QStringLiteral(": the stored key opens it."));
    }
    refuseWhenRetired();
    auto probe = worker_.run([path, key] { return refusesKey(path, key); });
    std::optional<QString> refused = co_await std::move(probe);
    refuseWhenRetired();
    if (!refused) {
        std::shared_ptr<Connection> opened;
        try {
            auto open = worker_.run([path, key] { return openDatabase(path, key); });
            opened = co_await std::move(open);
        } catch (const std::exception& error) {
            if (!isNotADatabaseError(error)) throw;
            refused = QString::fromUtf8(error.what());
        }
        if (opened) {
            auto keeping = keepUnlessRetired(std::move(opened));
            co_return co_await std::move(keeping);
        }
    }
    // A key that does not open the database is treated like a missing one: the file stays as it
    // is and nothing is written anywhere else, so that what it holds, and what is written once
    // the right key is back, stay together in it.
    AppLogger::instance().error(
        QStringLiteral("The database cannot be decrypted with the stored key; it is left untouched. ") + *refused);
    throw DatabaseError(database_error::keyMismatch,
                        QStringLiteral("The key in the keychain does not open the database at ") + path
                            + QStringLiteral(": ") + *refused);
}

QCoro::Task<> DatabaseProvider::close()
{
    std::shared_ptr<Connection> connection = std::move(connection_);
    connection_.reset();
    if (!connection) co_return;
    try {
        auto closing = worker_.run([connection] { connection->close(); });
        co_await std::move(closing);
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Failed to close the database cleanly: ")
                                      + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> DatabaseProvider::retire()
{
    retired_ = true;
    auto closing = close();
    co_await std::move(closing);
    // The worker runs in order: file work an opener queued before this point is over when
    // this ends, and an opener that resumes afterwards gives up.
    auto draining = worker_.run([] {});
    co_await std::move(draining);
}

QCoro::Task<> DatabaseProvider::withRemainingDatabase(std::function<void(Connection&)> operation)
{
    if (!retired_) {
        auto work = withDatabase(std::move(operation));
        co_await std::move(work);
        co_return;
    }
    const QString path = databasePath();
    if (!QFileInfo::exists(path)) co_return;
    QCoro::Task<QString> keying = encryptionKey();
    const QString key = co_await keying;
    auto work = worker_.run([path, key, operation] {
        // Never created here: only a file that is still there is opened.
        if (!QFileInfo::exists(path)) return;
        std::shared_ptr<Connection> connection = openDatabase(path, key);
        try {
            operation(*connection);
        } catch (...) {
            connection->close();
            throw;
        }
        connection->close();
    });
    co_await std::move(work);
}

QCoro::Task<> DatabaseProvider::reclaimFreePages()
{
    std::shared_ptr<Connection> connection = connection_;
    if (!connection || !connection->isOpen()) co_return;
    try {
        auto vacuum = worker_.run(
            [connection] { connection->executeScript(QStringLiteral("PRAGMA incremental_vacuum")); });
        co_await std::move(vacuum);
    } catch (const std::exception& error) {
        AppLogger::instance().warning(QStringLiteral("Could not reclaim freed database pages: ")
                                      + QString::fromUtf8(error.what()));
    }
}

} // namespace parlavox::storage
