/*
 * Builds the database paths by extending one string step by step: folder, main file, then
 * companions.
 */
#include "database_files.h"

#include "app/core/private_folder.h"

#include <stdexcept>

namespace parlavox::storage {

QString databaseDirectory()
{
    return core::applicationSupportPath() + QStringLiteral("/databases");
}

QString databasePath()
{
    return databaseDirectory() + QStringLiteral("/parlavox.db");
}

QStringList databaseFiles()
{
    const QString path = databasePath();
    // SQLite appends these suffixes to the whole file name, extension included, as in
    // "parlavox.db-wal".
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
            path + QStringLiteral("-journal")};
}

} // namespace parlavox::storage
