#pragma once

#include "app/core/error.h"

#include <QString>

#include <exception>

namespace parlavox::storage {

// A failure reported by SQLite. `code` is the primary result code (26 for SQLITE_NOTADB);
// `systemError` the errno of the system call that failed under it, 0 when none did. The
// message never holds statement text, so nothing bound or keyed leaks through it.
class SqliteError : public core::Error {
public:
    SqliteError(int code, const QString& message, int systemError = 0)
        : core::Error(message), code_(code), systemError_(systemError)
    {}

    int code() const { return code_; }
    int systemError() const { return systemError_; }

private:
    int code_;
    int systemError_;
};

// True when SQLite could not read the file as a database: wrong key or not a database.
bool isNotADatabaseError(const std::exception& error);

// True when a write failed for want of room on the database's disk (or of the user's quota).
bool isDiskFullError(const std::exception& error);

} // namespace parlavox::storage
