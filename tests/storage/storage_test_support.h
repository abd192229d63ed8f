#pragma once

#include "app/core/app_notices.h"
#include "app/storage/connection.h"
#include "app/storage/database_key.h"
#include "app/storage/database_provider.h"
#include "app/storage/debounce_timer.h"
#include "app/storage/qt_keychain_store.h"
#include "support/async.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace parlavox::storage::testing {

// A keychain service of its own for each test, on the real Secret Service of the harness.
inline QString freshKeychainService()
{
    return QStringLiteral("parlavox-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Counts the calls that reach the real key store.
class CountingKeyStore final : public SecureKeyStore {
public:
    explicit CountingKeyStore(SecureKeyStore& inner) : inner_(inner) {}
    QCoro::Task<std::optional<QString>> read(QString entry) override
    {
        ++reads;
        co_return co_await inner_.read(entry);
    }
    QCoro::Task<> write(QString entry, QString value) override
    {
        ++writes;
        co_await inner_.write(entry, value);
    }
    int reads = 0;
    int writes = 0;

private:
    SecureKeyStore& inner_;
};

// A key store whose keychain answers with an error, as a locked or absent keyring does.
class FailingKeyStore final : public SecureKeyStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        ++reads;
        throw KeyStoreError(QStringLiteral("keychain error 5: No keychain service available"));
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override
    {
        ++writes;
        throw KeyStoreError(QStringLiteral("keychain error 5: No keychain service available"));
        co_return;
    }
    int reads = 0;
    int writes = 0;
};

// A keychain that answers like a locked one until it is unlocked.
class LockableKeyStore final : public SecureKeyStore {
public:
    explicit LockableKeyStore(SecureKeyStore& inner) : inner_(inner) {}
    QCoro::Task<std::optional<QString>> read(QString entry) override
    {
        if (locked) throw KeyStoreError(QStringLiteral("keychain error 4: the collection is locked"));
        auto reading = inner_.read(entry);
        co_return co_await reading;
    }
    QCoro::Task<> write(QString entry, QString value) override
    {
        if (locked) throw KeyStoreError(QStringLiteral("keychain error 4: the collection is locked"));
        auto writing = inner_.write(entry, value);
        co_await writing;
    }
    bool locked = true;

private:
    SecureKeyStore& inner_;
};

// A write-behind timer that the test runs by hand: "the interval has passed" is fire().
class ManualDebounceTimer final : public DebounceTimer {
public:
    void restart() override
    {
        active_ = true;
        ++restarts;
    }
    void cancel() override { active_ = false; }
    bool isActive() const override { return active_; }
    // Expires as the real timer would, when it is running.
    void fire()
    {
        if (!active_) return;
        active_ = false;
        expire();
    }
    int restarts = 0;

private:
    bool active_ = false;
};

// Opens an existing file with a given key, outside the provider, to look at what it holds.
inline std::unique_ptr<Connection> openRaw(const QString& path, const QString& key)
{
    auto connection = Connection::open(path);
    connection->executeScript(QStringLiteral("PRAGMA cipher = 'chacha20'"));
    connection->applyKey(key);
    return connection;
}

// The database at `path`, written with `key`, as a crash in the middle of a write leaves it:
// changed pages already in the file and their former content in a hot journal beside it.
inline void leaveHotJournal(const QString& path, const QString& key)
{
    const QString writing = path + QStringLiteral(".writing");
    openDatabase(writing, key)->close();
    auto c = openRaw(writing, key);
    // A cache of a few pages spills the change into the file before any commit.
    c->execute(QStringLiteral("PRAGMA cache_size = 2"));
    c->execute(QStringLiteral("BEGIN"));
    for (int i = 0; i < 64; ++i) {
        c->execute(QStringLiteral("INSERT INTO reports (id, title, created_at) VALUES (?, ?, 1)"),
                   {QString::number(i), QString(2000, QLatin1Char('x'))});
    }
    ASSERT_TRUE(QFileInfo::exists(writing + QStringLiteral("-journal")));
    // The files as they are at this moment are what a kill leaves.
    ASSERT_TRUE(QFile::copy(writing, path));
    ASSERT_TRUE(QFile::copy(writing + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
    c->execute(QStringLiteral("ROLLBACK"));
    c->close();
    for (const char* suffix : {"", "-journal"}) QFile::remove(writing + QLatin1String(suffix));
}

inline qint64 scalar(Connection& connection, const QString& sql, const QVariantList& args = {})
{
    const auto result = connection.query(sql, args);
    if (result.rows.isEmpty()) return -1;
    return result.rows.first().first().toLongLong();
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Captures everything logged through Qt while alive (also passed on to the console).
class LogCapture {
public:
    LogCapture()
    {
        previous_ = qInstallMessageHandler(&LogCapture::handle);
        current() = this;
    }
    ~LogCapture()
    {
        current() = nullptr;
        qInstallMessageHandler(previous_);
    }
    QString text() const
    {
        QMutexLocker locker(&mutex_);
        return text_;
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (LogCapture* capture = current()) {
            {
                QMutexLocker locker(&capture->mutex_);
                capture->text_ += message + QLatin1Char('\n');
            }
            if (capture->previous_) capture->previous_(type, context, message);
        }
    }
    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QString text_;
};

// Database folder, real key store and provider for one test.
struct ProviderFixture {
    QTemporaryDir dir;
    QtKeychainStore keys{freshKeychainService()};
    core::AppNotices notices;
    std::unique_ptr<DatabaseProvider> provider = makeProvider(keys);

    QString directory() const { return dir.path() + QStringLiteral("/databases"); }
    std::unique_ptr<DatabaseProvider> makeProvider(SecureKeyStore& store)
    {
        return std::make_unique<DatabaseProvider>(store, directory());
    }
    QString storedKey()
    {
        const auto key = parlavox::testing::await(keys.read(databaseKeyEntry));
        return key.value_or(QString());
    }
};

} // namespace parlavox::storage::testing
