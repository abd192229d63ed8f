/*
 * Builds encrypted database files as older versions left them, opens them through the provider,
 * and checks what the migration to version 6 does to them. Each old file has to be on disk, and
 * its key in the key store, before the provider's first access, because that access runs the
 * migration. Results are then read through the provider's connection, from the captured log, or
 * over a raw connection when the provider is expected to refuse the file.
 */
#include "storage_test_support.h"

#include "app/storage/database_error.h"

#include <QDir>

using namespace parlavox::storage;
using namespace parlavox::storage::testing;
using parlavox::testing::await;

namespace {

// The first layout; later versions come from the migration scripts of the application.
const char* const kVersion1Layout = R"(
CREATE TABLE reports (id TEXT PRIMARY KEY NOT NULL, title TEXT, content TEXT,
    created_at INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE transcriptions (id TEXT PRIMARY KEY NOT NULL,
    report_id TEXT NOT NULL REFERENCES reports (id) ON DELETE CASCADE,
    position INTEGER NOT NULL DEFAULT 0, content TEXT, created_at INTEGER NOT NULL DEFAULT 0);
)";

// A resource that cannot be opened is recorded as a test failure, but the call still returns, with
// an empty string.
QString asset(const QString& name)
{
    QFile file(QStringLiteral(":/assets/database/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

QStringList columns(Connection& c, const QString& table)
{
    QStringList names;
    for (const auto& row : c.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}).rows)
        names.append(row.first().toString());
    return names;
}

// An encrypted file at `version`, built from the first layout and the step scripts.
void makeOldDatabase(const QString& path, const QString& key, int version, const QString& extra = QString())
{
    auto c = Connection::open(path);
    // The cipher has to be chosen before the key is applied, and both must precede the first
    // statement that touches the file's content; openRaw keeps the same order.
    c->executeScript(QStringLiteral("PRAGMA cipher = 'chacha20'"));
    c->applyKey(key);
    c->executeScript(QString::fromUtf8(kVersion1Layout));
    // Version 3 runs 1_to_2 and 2_to_3; version 1 runs no script and keeps the first layout.
    for (int v = 1; v < version; ++v)
        c->executeScript(asset(QStringLiteral("migrations/%1_to_%2.sql").arg(v).arg(v + 1)));
    c->execute(QStringLiteral("INSERT INTO reports (id, title, content, created_at) "
                              "VALUES ('r1', 'Ancien', 'texte', 5)"));
    c->execute(QStringLiteral("INSERT INTO transcriptions (id, report_id, content) "
                              "VALUES ('t1', 'r1', 'prise')"));
    // Runs after the steps and leaves the version number alone, so the file can hold schema that
    // its stamped version does not account for.
    if (!extra.isEmpty()) c->executeScript(extra);
    c->execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
    c->close();
}

struct OldFileFixture : ProviderFixture {
    QString key = generateDatabaseKey();
    OldFileFixture()
    {
        // The provider must find this same key in the store to read the old file. The folder is
        // created here because SQLite does not create missing directories and the provider has not
        // opened anything yet.
        await(keys.write(databaseKeyEntry, key));
        QDir().mkpath(directory());
    }
};

} // namespace

TEST(SchemaMigration, EveryOldVersionReachesTheFullLayoutKeepingRows)
{
    QStringList expectedReports, expectedTakes, expectedRecordings;
    {
        // A new database supplies the expected columns, so no column list has to be kept up to
        // date here.
        OldFileFixture fresh;
        await(fresh.provider->withDatabase([&](Connection& c) {
            expectedReports = columns(c, QStringLiteral("reports"));
            expectedTakes = columns(c, QStringLiteral("transcriptions"));
            expectedRecordings = columns(c, QStringLiteral("recordings"));
        }));
    }
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        OldFileFixture f;
        makeOldDatabase(f.provider->databasePath(), f.key, version);
        LogCapture log;
        await(f.provider->withDatabase([&](Connection& c) {
            EXPECT_EQ(scalar(c, QStringLiteral("PRAGMA user_version")), 6);
            // ALTER TABLE appends new columns at the end, so a migrated table may order them
            // differently from a new one; only the names are compared.
            auto sorted = [](QStringList l) {
                l.sort();
                return l;
            };
            EXPECT_EQ(sorted(columns(c, QStringLiteral("reports"))), sorted(expectedReports));
            EXPECT_EQ(sorted(columns(c, QStringLiteral("transcriptions"))), sorted(expectedTakes));
            EXPECT_EQ(sorted(columns(c, QStringLiteral("recordings"))), sorted(expectedRecordings));
            EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM transcriptions WHERE report_id = 'r1'")), 1);
            // 2 is SQLite's incremental mode.
            EXPECT_EQ(scalar(c, QStringLiteral("PRAGMA auto_vacuum")), 2);
        }));
        // Each step announced, in order.
        qsizetype at = 0;
        // From version 4, the lines for 4_to_5 and then 5_to_6 are expected. Searching from the
        // previous match makes a line logged too early count as missing, since indexOf then gives
        // -1.
        for (int v = version; v < 6; ++v) {
            const QString line =
                QStringLiteral("Applying migration database/migrations/%1_to_%2.sql").arg(v).arg(v + 1);
            const qsizetype found = log.text().indexOf(line, at);
            EXPECT_GE(found, at) << line.toStdString();
            at = found;
        }
    }
}

// A step that was half applied (its first column exists) is completed, not cut short.
TEST(SchemaMigration, HalfAppliedStepIsCompletedWithAWarning)
{
    OldFileFixture f;
    // The file says version 3 but already has a column of step 3 to 4.
    makeOldDatabase(f.provider->databasePath(), f.key, 3,
                    QStringLiteral("ALTER TABLE reports ADD COLUMN llm_content TEXT;"));
    LogCapture log;
    await(f.provider->withDatabase([](Connection& c) {
        const QStringList cols = columns(c, QStringLiteral("reports"));
        EXPECT_TRUE(cols.contains(QStringLiteral("errors_and_suggestions")));
        EXPECT_TRUE(cols.contains(QStringLiteral("read_at")));
        EXPECT_TRUE(columns(c, QStringLiteral("transcriptions")).contains(QStringLiteral("lexicon_corrections")));
        EXPECT_EQ(scalar(c, QStringLiteral("PRAGMA user_version")), 6);
    }));
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("Migration database/migrations/3_to_4.sql had already been applied; continuing.")));
}

TEST(SchemaMigration, FailedStepRollsBackAndKeepsTheOldVersion)
{
    OldFileFixture f;
    // A table in the way of the recordings index makes step 2 to 3 fail.
    makeOldDatabase(f.provider->databasePath(), f.key, 2,
                    QStringLiteral("CREATE TABLE recordings (id TEXT PRIMARY KEY);"));
    EXPECT_ANY_THROW(await(f.provider->database()));
    EXPECT_FALSE(f.provider->hasConnection());
    // The provider holds no connection after the failure, so the file is inspected directly with
    // the same key.
    auto raw = openRaw(f.provider->databasePath(), f.key);
    EXPECT_EQ(scalar(*raw, QStringLiteral("PRAGMA user_version")), 2);
    EXPECT_FALSE(columns(*raw, QStringLiteral("reports")).contains(QStringLiteral("llm_content")));
}

TEST(SchemaMigration, NewerVersionIsRefusedAndLeftUntouched)
{
    OldFileFixture f;
    {
        // A complete current database stamped one version above 6, closed before its bytes are
        // taken for comparison.
        auto c = openDatabase(f.provider->databasePath(), f.key);
        c->execute(QStringLiteral("PRAGMA user_version = 7"));
        c->close();
    }
    const QByteArray before = fileBytes(f.provider->databasePath());
    try {
        await(f.provider->database());
        FAIL() << "a newer database was opened";
    } catch (const parlavox::core::AppError& error) {
        EXPECT_EQ(error.code(), database_error::newerVersion);
    }
    // Comparing bytes catches any write, even one that leaves the version number at 7.
    EXPECT_EQ(fileBytes(f.provider->databasePath()), before);
    auto raw = openRaw(f.provider->databasePath(), f.key);
    EXPECT_EQ(scalar(*raw, QStringLiteral("PRAGMA user_version")), 7);
    EXPECT_TRUE(setAsideDatabases(f.provider->databasePath()).isEmpty());
}
