/*
 * Pins down where the database lives, in a databases folder under the application data location,
 * and the order of its file list: the database first, then the -wal, -shm and -journal companions.
 */
#include "app/storage/database_files.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace parlavox::storage;

TEST(DatabaseFiles, ListsTheDatabaseThenItsCompanionsInOrder)
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_FALSE(support.isEmpty());
    EXPECT_EQ(databaseDirectory(), support + "/databases");
    const QString path = support + "/databases/parlavox.db";
    EXPECT_EQ(databasePath(), path);
    EXPECT_EQ(databaseFiles(), QStringList({path, path + "-wal", path + "-shm", path + "-journal"}));
}
