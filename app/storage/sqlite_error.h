#pragma once

#include <QString>

#include <stdexcept>

namespace parlavox::storage {

// A failure reported by SQLite. `code` is the primary result code (26 for SQLITE_NOTADB).
// The message never holds statement text, so nothing bound or keyed leaks through it.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code), message_(message)
    {
    }

    int code() const { return code_; }
    const QString& message() const { return message_; }

private:
    int code_;
    QString message_;
};

// True when SQLite could not read the file as a database: wrong key or not a database.
bool isNotADatabaseError(const std::exception& error);

} // namespace parlavox::storage
