#pragma once

#include "app/core/error.h"

#include <QString>

#include <exception>

namespace parlavox::storage {

// A failure reported by SQLite. `code` is the primary result code (26 for SQLITE_NOTADB).
// The message never holds statement text, so nothing bound or keyed leaks through it.
class SqliteError : public core::Error {
public:
    SqliteError(int code, const QString& message) : core::Error(message), code_(code) {}

    int code() const { return code_; }

private:
    int code_;
};

// True when SQLite could not read the file as a database: wrong key or not a database.
bool isNotADatabaseError(const std::exception& error);

} // namespace parlavox::storage
