/*
 * Drives the database provider against real files and a keychain to pin down how the stored key
 * and the file on disk depend on each other. A first use makes both; after that a missing,
 * malformed or non-matching key, or a keychain that fails, must end in its own error code and
 * leave file and key as they were. Providers made from one fixture stand for successive starts of
 * the application, while the key stores wrapped around the keychain count reads and writes or fail
 * on purpose. The last tests check the keychain store, the log and the bare connection.
 */
#include "storage_test_support.h"

#include "app/storage/database_error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <qt6keychain/keychain.h>

#include <sys/stat.h>

using namespace parlavox::storage;
using namespace parlavox::storage::testing;
using parlavox::testing::await;

namespace {

// Opens the database if the provider holds no connection yet, so a call doubles as a check that
// the open works. The table name is pasted into the SQL, so pass plain literals only.
int countRows(DatabaseProvider& provider, const QString& table)
{
    return await(provider.withDatabase(
        [table](Connection& c) { return int(scalar(c, QStringLiteral("SELECT count(*) FROM ") + table)); }));
}

// On a new fixture this first use also makes the key, the folder and the file. The id and title
// are bound as parameters, and created_at is fixed at 1.
void insertReport(DatabaseProvider& provider, const QString& id, const QString& title)
{
    await(provider.withDatabase([id, title](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO reports (id, title, created_at) VALUES (?, ?, 1)"), {id, title});
    }));
}

// Turns the outcome into a string, so a failed comparison shows what happened instead: the code of
// a DatabaseError, the text of another exception after "other: ", or "no error" when nothing was
// thrown.
template<typename F>
QString errorCodeOf(F&& run)
{
    try {
        run();
    } catch (const DatabaseError& error) {
        return error.code();
    } catch (const std::exception& error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no error");
}

// Gives the permission bits without the file type: a regular file with st_mode 0100600 yields
// 0600. A path that cannot be examined yields -1, which equals no expected mode. lstat reports on
// a symbolic link itself, not on its target.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

// Sorted by name, so two listings of an unchanged folder compare equal. Subfolders are left out.
QStringList filesIn(const QString& directory)
{
    return QDir(directory).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(DatabaseProvider, FirstStartCreatesKeyFileAndSchema)
{
    ProviderFixture f;
    // An empty callback is enough: the provider has to open the database before it can run it.
    await(f.provider->withDatabase([](Connection&) {}));

    const QString key = f.storedKey();
    EXPECT_TRUE(isValidDatabaseKey(key));
    ASSERT_TRUE(QFileInfo::exists(f.provider->databasePath()));
    // Opening the file apart from the provider, with the key read back from the keychain, shows
    // that the two belong together.
    auto raw = openRaw(f.provider->databasePath(), key);
    EXPECT_EQ(scalar(*raw, QStringLiteral("PRAGMA user_version")), 6);
    // In SQLite, 2 is incremental auto-vacuum: free pages stay in the file until they are asked to
    // be released.
    EXPECT_EQ(scalar(*raw, QStringLiteral("PRAGMA auto_vacuum")), 2);
    EXPECT_EQ(scalar(*raw,
                     QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                    "AND name IN ('reports', 'transcriptions', 'recordings')")),
              3);
    EXPECT_EQ(raw->query(QStringLiteral("PRAGMA cipher")).rows.value(0).value(0).toString(),
              QStringLiteral("chacha20"));
    // foreign_keys belongs to a connection and is not saved in the file, so it has to be asked on
    // the provider's own connection.
    await(f.provider->withDatabase([](Connection& c) {
        EXPECT_EQ(scalar(c, QStringLiteral("PRAGMA foreign_keys")), 1);
        EXPECT_EQ(scalar(c, QStringLiteral("PRAGMA secure_delete")), 1);
    }));
}

TEST(DatabaseProvider, TheDatabaseAndItsFolderAreReadableByTheUserOnly)
{
    struct Case {
        const char* why;
        // When true, the files exist before the checked open and have wider modes, so that open
        // has to narrow them.
        bool existingOpenFiles;
    };
    for (const Case& c : {Case{"first start", false}, Case{"files of an earlier version", true}}) {
        SCOPED_TRACE(c.why);
        ProviderFixture f;
        // The modes are widened after close(), so the next withDatabase call is a new open that
        // meets them: 0755 must become 0700 and 0644 must become 0600.
        if (c.existingOpenFiles) {
            insertReport(*f.provider, QStringLiteral("r1"), QStringLiteral("t"));
            await(f.provider->close());
            ASSERT_EQ(::chmod(QFile::encodeName(f.directory()).constData(), 0755), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(f.provider->databasePath()).constData(), 0644), 0);
        }
        // A write leaves a journal beside the file while it runs: it must be private too.
        QString journalMode;
        await(f.provider->withDatabase([&journalMode, path = f.provider->databasePath()](Connection& c) {
            // The mode is taken inside the transaction, after the INSERT, since the journal may be
            // gone once it commits. It is kept as octal text, so 0600 reads "600"; a missing
            // journal gives -1 and fails the comparison.
            c.transaction([&] {
                c.execute(QStringLiteral("INSERT INTO reports (id, title, created_at) VALUES ('j', 't', 1)"));
                journalMode = QString::number(modeOf(path + QStringLiteral("-journal")), 8);
            });
        }));
        EXPECT_EQ(modeOf(f.directory()), 0700);
        EXPECT_EQ(modeOf(f.provider->databasePath()), 0600);
        EXPECT_EQ(journalMode, QStringLiteral("600"));
    }
}

TEST(DatabaseProvider, ConcurrentFirstCallsOpenOnceWithOneKey)
{
    ProviderFixture f;
    CountingKeyStore counting(f.keys);
    auto provider = f.makeProvider(counting);
    std::shared_ptr<Connection> a, b;
    // The coroutines use the captures of these lambdas after they suspend, so both lambdas are
    // named variables that outlive the wait below.
    auto first = [&]() -> QCoro::Task<> { a = co_await provider->database(); };
    auto second = [&]() -> QCoro::Task<> { b = co_await provider->database(); };
    // A QCoro task starts running when it is called, so the second call can arrive while the first
    // is still waiting for the keychain.
    auto t1 = first();
    auto t2 = second();
    ASSERT_TRUE(parlavox::testing::waitUntil([&] { return a && b; }));
    EXPECT_EQ(a.get(), b.get());
    // One read that finds nothing, then one write of the new key. Two separate opens could each
    // make a key, and the one stored last might not be the one that encrypted the file.
    EXPECT_EQ(counting.reads, 1);
    EXPECT_EQ(counting.writes, 1);
}

TEST(DatabaseProvider, ReopensAfterCloseWithTheSameKey)
{
    ProviderFixture f;
    insertReport(*f.provider, QStringLiteral("r1"), QStringLiteral("t"));
    const QString key = f.storedKey();
    await(f.provider->close());
    EXPECT_FALSE(f.provider->hasConnection());
    await(f.provider->close()); // nothing held: no effect

    // A new provider has no key in memory, so finding the row proves that the keychain entry alone
    // is enough to open the file.
    auto again = f.makeProvider(f.keys);
    EXPECT_EQ(countRows(*again, QStringLiteral("reports")), 1);
    EXPECT_EQ(f.storedKey(), key);
}

// A file that the stored key does not open is refused like a missing key: nothing is
// deleted, moved aside or made in its place.
TEST(DatabaseProvider, AFileTheKeyDoesNotOpenIsLeftUntouched)
{
    struct Case {
        const char* why;
        std::function<void(const QString& path)> makeFile;
        // Adds a -wal file with junk content beside the database. The hot journal case turns it
        // off, as it already has a companion of its own.
        bool withCompanion = true;
    };
    const Case cases[] = {
        {"written with another key",
         [](const QString& path) {
             auto other = openDatabase(path, generateDatabaseKey());
             other->execute(QStringLiteral("INSERT INTO reports (id, title) VALUES ('x', 'y')"));
             other->close();
         }},
        {"not a database at all",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(8192, 'z'));
         }},
        {"another key, no companion file",
         [](const QString& path) {
             auto other = openDatabase(path, generateDatabaseKey());
             other->close();
         },
         false},
        {"another key, and a crash left a hot journal",
         [](const QString& path) { leaveHotJournal(path, generateDatabaseKey()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ProviderFixture f;
        const QString key = generateDatabaseKey();
        // The key is stored before the provider is first used, so it finds this key and does not
        // make one. The folder is made by hand for the same reason: no open has created it yet.
        await(f.keys.write(databaseKeyEntry, key));
        QDir().mkpath(f.directory());
        c.makeFile(f.provider->databasePath());
        if (c.withCompanion) {
            QFile wal(f.provider->databasePath() + QStringLiteral("-wal"));
            ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
            wal.write("companion");
        }
        // Names and bytes are recorded before the first attempt. The listing is sorted, so
        // contents.at(i) belongs to files.at(i).
        const QStringList files = filesIn(f.directory());
        QList<QByteArray> contents;
        for (const QString& file : files) contents.append(fileBytes(f.directory() + QLatin1Char('/') + file));

        LogCapture log;
        // The second attempt shows that the first refusal changed nothing that would let a later
        // open succeed or fail in another way.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(errorCodeOf([&] { await(f.provider->database()); }), database_error::keyMismatch);
        }
        EXPECT_FALSE(f.provider->hasConnection());
        // Reading a file beside a WAL makes its shared-memory index: that is no data.
        EXPECT_EQ(filesIn(f.directory()).filter(QRegularExpression(QStringLiteral("^(?!.*-shm$)"))), files);
        for (int i = 0; i < files.size(); ++i) {
            EXPECT_EQ(fileBytes(f.directory() + QLatin1Char('/') + files.at(i)), contents.at(i))
                << files.at(i).toStdString();
        }
        EXPECT_EQ(f.storedKey(), key);
        // The log entry ends with SQLite's own message for a file it cannot read as a database,
        // which is also what a wrong key produces.
        EXPECT_TRUE(log.text().contains(
            QStringLiteral("The database cannot be decrypted with the stored key; it is left untouched. "
                           "file is not a database")));
        EXPECT_FALSE(log.text().contains(key));
    }
}

// With its own key, a database that a crash left with a hot journal opens, the interrupted
// write undone, also when the crash cut the write of its first page.
TEST(DatabaseProvider, TheRightKeyRollsBackWhatACrashLeftHalfWritten)
{
    for (const bool firstPageCut : {false, true}) {
        SCOPED_TRACE(firstPageCut ? "first page cut" : "pages whole");
        ProviderFixture f;
        const QString key = generateDatabaseKey();
        await(f.keys.write(databaseKeyEntry, key));
        QDir().mkpath(f.directory());
        leaveHotJournal(f.provider->databasePath(), key);
        if (firstPageCut) {
            QFile file(f.provider->databasePath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Zeroes bytes 1024 to 3071, so the file keeps its beginning but the first page no
            // longer holds together. Only playing back the journal can restore it, so that has to
            // happen before the key is judged wrong.
            file.seek(1024);
            file.write(QByteArray(2048, '\0'));
        }
        // Zero rows means two things: the table can be read, and the interrupted write is gone.
        EXPECT_EQ(countRows(*f.provider, QStringLiteral("reports")), 0);
        await(f.provider->close());
        EXPECT_EQ(filesIn(f.directory()), QStringList{QStringLiteral("parlavox.db")});
    }
}

// An episode with a valid key that is not the database's loses nothing: the file is refused,
// not replaced, while it lasts, and what was written before and after it is there once the
// right key is back. Nothing piles up beside the file.
TEST(DatabaseProvider, AWrongKeyEpisodeLosesNothing)
{
    ProviderFixture f;
    const QString right = generateDatabaseKey();
    const QString wrong = generateDatabaseKey();
    await(f.keys.write(databaseKeyEntry, right));
    insertReport(*f.provider, QStringLiteral("r1"), QStringLiteral("before"));
    await(f.provider->close());
    const QStringList files = filesIn(f.directory());

    // Each step is a start of the application with the key the keychain holds then.
    const struct Step {
        const char* why;
        // Refers to one of the two strings above, which outlive the array.
        const QString& key;
        // Rows expected after the open; -1 means that the open must be refused.
        int reports;
        // Id of a report to add after the count, or null for none.
        const char* insert;
    } steps[] = {
        {"a wrong key is refused", wrong, -1, nullptr}, {"and refused again", wrong, -1, nullptr},
        {"the right key is back", right, 1, "r2"},      {"the wrong key once more", wrong, -1, nullptr},
        {"and the right one", right, 2, nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        // A provider keeps the key it has read, so the changed entry only counts for a new
        // provider.
        await(f.keys.write(databaseKeyEntry, step.key));
        auto provider = f.makeProvider(f.keys);
        if (step.reports < 0) {
            EXPECT_EQ(errorCodeOf([&] { await(provider->database()); }), database_error::keyMismatch);
            EXPECT_FALSE(provider->hasConnection());
        } else {
            // The third step finds r1 and adds r2, so the last one must count 2 although a wrong
            // key came in between.
            EXPECT_EQ(countRows(*provider, QStringLiteral("reports")), step.reports);
            if (step.insert) insertReport(*provider, QString::fromLatin1(step.insert), QStringLiteral("after"));
            await(provider->close());
        }
        EXPECT_EQ(filesIn(f.directory()), files);
    }
}

// A database that an earlier version set aside under another name comes back when none is in
// place and the stored key opens it.
TEST(DatabaseProvider, ASetAsideDatabaseComesBackWithItsKey)
{
    ProviderFixture f;
    const QString key = generateDatabaseKey();
    await(f.keys.write(databaseKeyEntry, key));
    insertReport(*f.provider, QStringLiteral("r1"), QStringLiteral("kept"));
    await(f.provider->close());
    const QString aside = f.directory() + QStringLiteral("/parlavox.unreadable-20260101-120000.db");
    // Renamed only after close(), so no connection still uses the file under its old name.
    ASSERT_TRUE(QFile::rename(f.provider->databasePath(), aside));

    auto provider = f.makeProvider(f.keys);
    // A count of 1 shows that the old file was taken back; a newly made database would have no
    // reports.
    EXPECT_EQ(countRows(*provider, QStringLiteral("reports")), 1);
    EXPECT_TRUE(setAsideDatabases(f.provider->databasePath()).isEmpty());
}

TEST(DatabaseProvider, MissingKeyWithExistingFileFailsAndTouchesNothing)
{
    ProviderFixture f;
    insertReport(*f.provider, QStringLiteral("r1"), QStringLiteral("kept"));
    await(f.provider->close());
    const QByteArray before = fileBytes(f.provider->databasePath());
    const QStringList filesBefore = filesIn(f.directory());

    // Another keychain service: the entry is not found there.
    QtKeychainStore emptyKeys(freshKeychainService());
    CountingKeyStore counting(emptyKeys);
    auto provider = f.makeProvider(counting);
    EXPECT_EQ(errorCodeOf([&] { await(provider->database()); }), database_error::keyMissing);
    // A new key could not open the existing file. Once stored, it would also turn the next start's
    // keyMissing into keyMismatch and hide the real cause.
    EXPECT_EQ(counting.writes, 0);
    EXPECT_FALSE(await(emptyKeys.read(databaseKeyEntry)).has_value());
    EXPECT_FALSE(provider->hasConnection());
    EXPECT_EQ(fileBytes(f.provider->databasePath()), before);
    EXPECT_EQ(filesIn(f.directory()), filesBefore);
    EXPECT_TRUE(setAsideDatabases(f.provider->databasePath()).isEmpty());
}

TEST(DatabaseProvider, MalformedStoredKeyIsNeverOverwritten)
{
    const QString valid = generateDatabaseKey();
    // One key cut to 63 characters, one in upper case, one with a character too many, and a text
    // that is no key at all.
    const QString cases[] = {valid.left(63), valid.toUpper(), valid + QLatin1Char('0'), QStringLiteral("not a key")};
    for (const QString& stored : cases) {
        SCOPED_TRACE(stored.toStdString());
        ProviderFixture f;
        await(f.keys.write(databaseKeyEntry, stored));
        EXPECT_EQ(errorCodeOf([&] { await(f.provider->database()); }), database_error::keyInvalid);
        EXPECT_EQ(f.storedKey(), stored);
        // The key has to be checked before anything is created, so a refused one leaves no
        // database file behind.
        EXPECT_FALSE(QFileInfo::exists(f.provider->databasePath()));
    }
}

TEST(DatabaseProvider, KeychainFailureFailsTheOpenWithoutNewKeyOrFile)
{
    ProviderFixture f;
    // An existing database and a keychain that cannot answer (locked, no service).
    insertReport(*f.provider, QStringLiteral("r1"), QStringLiteral("kept"));
    await(f.provider->close());
    const QByteArray before = fileBytes(f.provider->databasePath());

    FailingKeyStore failing;
    auto provider = f.makeProvider(failing);
    // The code differs from keyMissing: here the keychain gave no answer, while there it answered
    // that no entry exists.
    EXPECT_EQ(errorCodeOf([&] { await(provider->database()); }), database_error::keychainUnavailable);
    EXPECT_EQ(failing.writes, 0);
    EXPECT_FALSE(provider->hasConnection());
    EXPECT_EQ(fileBytes(f.provider->databasePath()), before);
    EXPECT_TRUE(setAsideDatabases(f.provider->databasePath()).isEmpty());

    // Without any file either: still no key made.
    ProviderFixture empty;
    FailingKeyStore failing2;
    auto fresh = empty.makeProvider(failing2);
    // With no file in place, an answer of "not found" would be an ordinary first start that makes
    // a key. A failure must not be taken for that answer, since a key may well be stored.
    EXPECT_EQ(errorCodeOf([&] { await(fresh->database()); }), database_error::keychainUnavailable);
    EXPECT_EQ(failing2.writes, 0);
    EXPECT_FALSE(QFileInfo::exists(fresh->databasePath()));
}

// A keychain that fails (or gave up waiting for a service) is asked once per run.
TEST(DatabaseProvider, TheKeychainIsAskedOncePerRun)
{
    ProviderFixture f;
    FailingKeyStore failing;
    CountingKeyStore counting(failing);
    auto provider = f.makeProvider(counting);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(errorCodeOf([&] { await(provider->database()); }), database_error::keychainUnavailable);
    }
    EXPECT_EQ(counting.reads, 1);

    // A key that was read (or made) is reused as well.
    CountingKeyStore real(f.keys);
    auto working = f.makeProvider(real);
    insertReport(*working, QStringLiteral("r1"), QStringLiteral("t"));
    await(working->close());
    // The provider reopens after its own close() with the key it still holds, so the counts below
    // stay at the one read and one write of the first open.
    EXPECT_EQ(countRows(*working, QStringLiteral("reports")), 1);
    EXPECT_EQ(real.reads, 1);
    EXPECT_EQ(real.writes, 1);
}

TEST(DatabaseProvider, AFailedOpenIsTriedAgainOnTheNextCall)
{
    ProviderFixture f;
    QDir().mkpath(f.directory());
    const QString key = generateDatabaseKey();
    await(f.keys.write(databaseKeyEntry, key));
    {
        // Version 7 is one above the 6 that a new database gets. The block ends the connection
        // before the provider opens the file.
        auto c = openDatabase(f.provider->databasePath(), key);
        c->execute(QStringLiteral("PRAGMA user_version = 7"));
    }
    EXPECT_EQ(errorCodeOf([&] { await(f.provider->database()); }), database_error::newerVersion);
    {
        auto c = openRaw(f.provider->databasePath(), key);
        c->execute(QStringLiteral("PRAGMA user_version = 6"));
    }
    // The same provider succeeds once the version is back at 6. Unlike a keychain failure, a
    // failed open is not remembered.
    EXPECT_NO_THROW(await(f.provider->database()));
}

TEST(QtKeychainStore, TellsNotFoundFromErrors)
{
    struct Case {
        int code;
        const char* why;
        bool throws;
        // The expected result when nothing is thrown; an empty optional stands for an entry that
        // does not exist.
        std::optional<QString> value;
    };
    const Case cases[] = {
        {QKeychain::NoError, "a value", false, QStringLiteral("v")},
        {QKeychain::EntryNotFound, "definitely absent", false, std::nullopt},
        {QKeychain::AccessDeniedByUser, "locked keyring, prompt refused", true, {}},
        {QKeychain::AccessDenied, "access denied", true, {}},
        {QKeychain::NoBackendAvailable, "no Secret Service on the bus", true, {}},
        {QKeychain::NotImplemented, "not implemented", true, {}},
        {QKeychain::OtherError, "D-Bus error", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.throws) {
            // interpretRead is called directly with result codes, so these cases need no keyring
            // that is locked or absent.
            EXPECT_THROW(QtKeychainStore::interpretRead(c.code, QStringLiteral("e"), QString()), KeyStoreError);
        } else {
            // The value "v" is passed for EntryNotFound too, so the empty result must come from
            // the code and not from an empty text.
            EXPECT_EQ(QtKeychainStore::interpretRead(c.code, QString(), QStringLiteral("v")), c.value);
        }
    }
}

TEST(QtKeychainStore, RoundTripsOnTheSecretService)
{
    // A new service name keeps entries of earlier runs out, so the first read has to find nothing.
    QtKeychainStore store(freshKeychainService());
    EXPECT_FALSE(await(store.read(QStringLiteral("entry"))).has_value());
    await(store.write(QStringLiteral("entry"), QStringLiteral("value")));
    EXPECT_EQ(await(store.read(QStringLiteral("entry"))), QStringLiteral("value"));
}

TEST(DatabaseProvider, NeverLogsTheKey)
{
    // Capturing starts before the fixture exists, so the making of the key and the first open are
    // covered too.
    LogCapture log;
    {
        ProviderFixture f;
        insertReport(*f.provider, QStringLiteral("r1"), QStringLiteral("t"));
        await(f.provider->reclaimFreePages());
        await(f.provider->close());
        const QString key = f.storedKey();
        ASSERT_TRUE(isValidDatabaseKey(key));
        EXPECT_FALSE(log.text().contains(key));
        // The first 16 characters are searched as well, which catches a message that shows only
        // the beginning of the key.
        EXPECT_FALSE(log.text().contains(key.left(16)));
    }
}

TEST(Connection, RefusesAMalformedKeyBeforeAnyStatement)
{
    QTemporaryDir dir;
    auto c = Connection::open(dir.path() + QStringLiteral("/x.db"));
    // This text has a quote and a statement of its own, so it has to be refused before it becomes
    // part of any SQL.
    EXPECT_THROW(c->applyKey(QStringLiteral("abc' ; DROP TABLE reports; --")), parlavox::core::ArgumentError);
    EXPECT_THROW(c->applyKey(generateDatabaseKey().toUpper()), parlavox::core::ArgumentError);
    // The same connection still takes a valid key, so the two refusals left it usable.
    EXPECT_NO_THROW(c->applyKey(generateDatabaseKey()));
}
