#pragma once

#include <QString>
#include <QStringList>

namespace parlavox::storage {

// The folder "databases" in the application-support folder (not created here).
QString databaseDirectory();

// The encrypted database file "parlavox.db" in databaseDirectory().
QString databasePath();

// The database file, then its "-wal", "-shm" and "-journal" companions, in this order. None of
// them need exist.
QStringList databaseFiles();

// The copies of the database at `path` that were set aside because the key did not open them
// ("parlavox.unreadable-<time>.db"), newest first.
QStringList setAsideDatabases(const QString& path);

// Those copies with their companions that exist.
QStringList setAsideDatabaseFiles(const QString& path);

} // namespace parlavox::storage
