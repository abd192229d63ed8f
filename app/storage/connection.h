#pragma once

#include "app/storage/sqlite_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace parlavox::storage {

// One result set: column names and rows of values (qint64, double, QString, QByteArray, or a
// null QVariant for SQL NULL).
struct QueryResult {
    QStringList columns;
    QList<QVariantList> rows;

    int columnIndex(const QString& name) const { return columns.indexOf(name); }
};

// The current row of a running statement, read in place: a value is only copied when asked
// for. Valid during the call that receives it.
class RowReader {
public:
    enum class Type { Integer, Real, Text, Blob, Null };

    explicit RowReader(sqlite3_stmt* statement) : statement_(statement) {}

    int columnCount() const;
    QString columnName(int column) const;
    // The position of a column by name; -1 when the result has no such column.
    int columnIndex(QLatin1StringView name) const;

    // A column of -1 reads as NULL.
    Type type(int column) const;
    qint64 integer(int column) const;
    // The value of a text column, and its UTF-8 bytes (valid until the next row).
    QString text(int column) const;
    QByteArrayView utf8(int column) const;
    // The value as query() gives it.
    QVariant value(int column) const;

private:
    sqlite3_stmt* statement_;
};

// One SQLite connection. Not thread-safe: the provider uses it from its single worker thread
// only. Statements take positional parameters; prepared statements are cached by text.
class Connection {
public:
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Opens (creating when missing) the file at `path`, read-write; or an existing file
    // read-only, which never changes the file or its companions.
    static std::unique_ptr<Connection> open(const QString& path, bool readOnly = false);
    // Opens an existing file read-only as it lies on disk, its companions (a hot journal, a
    // WAL) neither read nor replayed nor touched.
    static std::unique_ptr<Connection> openImmutable(const QString& path);

    bool isOpen() const { return db_ != nullptr; }
    void close();

    // Runs every statement of `sql` in order (no parameters).
    void executeScript(const QString& sql);
    // Runs every statement of `sql` in order; a statement failing with `skipError` in its
    // message is reported through `onSkipped` and the next statement runs.
    void executeScript(const QString& sql, const QString& skipError,
                       const std::function<void(const QString&)>& onSkipped);

    // Runs one statement with positional arguments; returns the number of changed rows.
    int execute(const QString& sql, const QVariantList& args = {});
    // Runs one statement and collects its rows.
    QueryResult query(const QString& sql, const QVariantList& args = {});
    // Runs one statement and hands each row to `onRow`, read in place.
    void forEachRow(const QString& sql, const QVariantList& args, const std::function<void(const RowReader&)>& onRow);

    // Sets the cipher key. The key must be 64 lower-case hexadecimal characters.
    void applyKey(const QString& key);

    // Runs `work` between BEGIN and COMMIT; any exception rolls the transaction back.
    void transaction(const std::function<void()>& work, bool exclusive = false);

private:
    explicit Connection(sqlite3* db);
    sqlite3_stmt* prepare(const QString& sql);
    void bind(sqlite3_stmt* statement, const QVariantList& args);
    [[noreturn]] void fail(int rc) const;

    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> statements_;
};

} // namespace parlavox::storage
