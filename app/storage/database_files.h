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

} // namespace parlavox::storage
