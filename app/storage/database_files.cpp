#include "database_files.h"

#include <QStandardPaths>

#include <stdexcept>

namespace parlavox::storage {

QString databaseDirectory()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty location would turn the path into one at the file system's root.
    if (support.isEmpty()) throw std::runtime_error("The application-support folder is unknown");
    return support + QStringLiteral("/databases");
}

QString databasePath()
{
    return databaseDirectory() + QStringLiteral("/parlavox.db");
}

QStringList databaseFiles()
{
    const QString path = databasePath();
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
            path + QStringLiteral("-journal")};
}

} // namespace parlavox::storage
