/*
 * Wraps one SQLite handle and turns SQLite failures into SqliteError exceptions carrying the
 * primary result code. A Connection starts in open() or openImmutable(), and close() ends it; the
 * calls that run SQL throw once it is closed. execute(), query() and forEachRow() share one path:
 * prepare() fetches a statement from the cache by its SQL text, bind() fills it, sqlite3_step()
 * runs it, and a ResetGuard readies it for the next use. Rows are read through RowReader, which
 * owns nothing and looks straight into the running statement. Scripts and the cipher key bypass
 * the cache.
 */
#include "app/storage/connection.h"

#include "app/core/error.h"
#include "app/storage/database_key.h"

#include <sqlite3.h>

#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parlavox::storage {

// The code decides for a SqliteError, with the message text as a fallback when the error arrives
// under another code. An exception of another type is judged by its text alone.
bool isNotADatabaseError(const std::exception& error)
{
    if (const auto* sqlite = dynamic_cast<const SqliteError*>(&error)) {
        if (sqlite->code() == SQLITE_NOTADB) return true;
        return sqlite->message().contains(QLatin1String("file is not a database"));
    }
    return QString::fromUtf8(error.what()).contains(QLatin1String("file is not a database"));
}

// Covers an exhausted disk (ENOSPC) and an exhausted user quota (EDQUOT). Exceptions other than
// SqliteError never count.
bool isDiskFullError(const std::exception& error)
{
    const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
    if (!sqlite) return false;
    if (sqlite->code() == SQLITE_FULL) return true;
    // An I/O error's system error is the write's own; with other codes it may be an older one.
    return sqlite->code() == SQLITE_IOERR && (sqlite->systemError() == ENOSPC || sqlite->systemError() == EDQUOT);
}

Connection::Connection(sqlite3* db) : db_(db) {}

Connection::~Connection()
{
    // A destructor must not let an exception out, or the program terminates, and close() throws
    // when SQLite reports an error.
    try {
        close();
    } catch (...) {
    }
}

namespace {
// SQLite creates files with 0644; the database is made (or kept) readable by the user only
// before it is opened, and its journals take the same mode from it.
void makePrivateFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // There is no O_TRUNC, so an existing database keeps its contents. O_NOFOLLOW makes the open
    // fail when the last part of the path is a symbolic link.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw SqliteError(SQLITE_CANTOPEN,
                          QStringLiteral("Cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat st {};
    // The mode given to open() counts only for a file it creates, so an existing one is tightened
    // here: 0644 & 077 is 044, not zero, and the mode becomes 0600.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    ::close(fd);
}

sqlite3* openHandle(const QByteArray& name, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a handle even when opening fails. Its message is copied first, then
    // the handle is closed; a null handle is accepted by sqlite3_close_v2.
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        // The low byte of an extended code is the primary one: 266 (SQLITE_IOERR_READ) & 0xff is
        // 10 (SQLITE_IOERR), the form the error tests above compare with.
        throw SqliteError(rc & 0xff, message);
    }
    sqlite3_extended_result_codes(db, 0);
    return db;
}
} // namespace

std::unique_ptr<Connection> Connection::open(const QString& path, bool readOnly)
{
    // An in-memory database has no file, and a read-only open must not create one, so both skip
    // this step.
    if (!readOnly && path != QLatin1String(":memory:")) makePrivateFile(path);
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    return std::unique_ptr<Connection>(new Connection(openHandle(path.toUtf8(), flags)));
}

std::unique_ptr<Connection> Connection::openImmutable(const QString& path)
{
    // A URI whose path is percent-encoded: no character of the path reads as a parameter.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
    // SQLITE_OPEN_URI is what makes SQLite read the name as a URI and honour the immutable
    // parameter. With it SQLite takes no locks and looks for no changes, so the file must stay
    // unchanged while this connection is open.
    return std::unique_ptr<Connection>(new Connection(openHandle(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)));
}

void Connection::close()
{
    if (!db_) return;
    // Statements go before the handle: sqlite3_close_v2 keeps a connection alive in the background
    // while any of its statements remains.
    for (sqlite3_stmt* statement : std::as_const(statements_)) sqlite3_finalize(statement);
    statements_.clear();
    sqlite3* db = db_;
    // Cleared before the result is checked, so a later close(), the destructor's included, does
    // nothing even when this one throws.
    db_ = nullptr;
    const int rc = sqlite3_close_v2(db);
    if (rc != SQLITE_OK) throw SqliteError(rc & 0xff, QString::fromUtf8(sqlite3_errstr(rc)));
}

void Connection::fail(int rc) const
{
    // The message belongs to the latest call on the handle, so this must run before any other
    // SQLite call on it.
    const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw SqliteError(rc & 0xff, message, db_ ? sqlite3_system_errno(db_) : 0);
}

sqlite3_stmt* Connection::prepare(const QString& sql)
{
    if (!db_) throw SqliteError(SQLITE_MISUSE, QStringLiteral("the database connection is closed"));
    // A hit returns the very statement an earlier call with the same text used, reset and without
    // its old arguments. Two runs of the same text therefore cannot overlap.
    if (auto found = statements_.constFind(sql); found != statements_.cend()) {
        sqlite3_reset(*found);
        sqlite3_clear_bindings(*found);
        return *found;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                                      nullptr);
    if (rc != SQLITE_OK) fail(rc);
    // Text holding only blanks or comments compiles without error to no statement; it is refused
    // here and never cached.
    if (!statement) throw SqliteError(SQLITE_MISUSE, QStringLiteral("empty statement"));
    statements_.insert(sql, statement);
    return statement;
}

void Connection::bind(sqlite3_stmt* statement, const QVariantList& args)
{
    // SQLite would silently read a missing argument as NULL, so two arguments for three
    // placeholders throw before anything is bound.
    if (args.size() != sqlite3_bind_parameter_count(statement)) {
        throw SqliteError(SQLITE_RANGE,
                          QStringLiteral("statement takes %1 arguments, %2 given")
                              .arg(sqlite3_bind_parameter_count(statement))
                              .arg(args.size()));
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& value = args.at(i);
        // SQLite numbers parameters from 1, the list from 0.
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            rc = sqlite3_bind_null(statement, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::QString: {
                // A null QString is still text: bind "" rather than a null pointer (NULL).
                const QByteArray utf8 = value.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
                // buffer is gone before the statement is stepped.
                rc = sqlite3_bind_text64(statement, index, utf8.isNull() ? "" : utf8.constData(), utf8.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                rc = sqlite3_bind_blob64(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(statement, index, value.toDouble()); break;
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::ULong: rc = sqlite3_bind_int64(statement, index, value.toLongLong()); break;
            default:
                throw SqliteError(SQLITE_MISMATCH,
                                  QStringLiteral("cannot bind a value of type %1").arg(value.typeName()));
            }
        }
        if (rc != SQLITE_OK) fail(rc);
    }
}

int RowReader::columnCount() const
{
    return sqlite3_column_count(statement_);
}

QString RowReader::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(statement_, column));
}

int RowReader::columnIndex(QLatin1StringView name) const
{
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        // The comparison is case-sensitive, and the first of several equal names wins. The -1
        // returned for an unknown name can go straight to the readers below, which treat it as
        // NULL, 0 or empty.
        if (name == QLatin1StringView(sqlite3_column_name(statement_, i))) return i;
    }
    return -1;
}

RowReader::Type RowReader::type(int column) const
{
    if (column < 0) return Type::Null;
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_TEXT: return Type::Text;
    case SQLITE_BLOB: return Type::Blob;
    default: return Type::Null;
    }
}

qint64 RowReader::integer(int column) const
{
    return column < 0 ? 0 : qint64(sqlite3_column_int64(statement_, column));
}

QByteArrayView RowReader::utf8(int column) const
{
    if (column < 0) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The length is asked for after the text: sqlite3_column_text may convert the value to UTF-8,
    // which changes its byte count.
    return QByteArrayView(text, sqlite3_column_bytes(statement_, column));
}

QString RowReader::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

QVariant RowReader::value(int column) const
{
    switch (type(column)) {
    case Type::Integer: return QVariant(integer(column));
    case Type::Real: return QVariant(sqlite3_column_double(statement_, column));
    case Type::Text: return QVariant(text(column));
    case Type::Blob: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement_, column)));
    }
    case Type::Null: break;
    }
    return QVariant();
}

namespace {
// Resets a cached statement on every path so that it never holds a read lock.
struct ResetGuard {
    sqlite3_stmt* statement;
    ~ResetGuard()
    {
        // The reset returns the last step's error again; the caller has reported it already, so
        // the result is dropped.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};
} // namespace

int Connection::execute(const QString& sql, const QVariantList& args)
{
    sqlite3_stmt* statement = prepare(sql);
    // In place before bind(), so a rejected argument also leaves the cached statement clean.
    ResetGuard guard{statement};
    bind(statement, args);
    int rc;
    // Rows are stepped over and discarded, so a statement that returns some still runs to its end.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(rc);
    // SQLite counts the rows of the latest INSERT, UPDATE or DELETE on this connection; other
    // statements, such as BEGIN, leave that number as it was.
    return sqlite3_changes(db_);
}

QueryResult Connection::query(const QString& sql, const QVariantList& args)
{
    sqlite3_stmt* statement = prepare(sql);
    ResetGuard guard{statement};
    bind(statement, args);
    QueryResult result;
    const int count = sqlite3_column_count(statement);
    result.columns.reserve(count);
    const RowReader reader(statement);
    // Names are read before the first step, so a result without rows still has its columns.
    for (int i = 0; i < count; ++i) result.columns.append(reader.columnName(i));
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) row.append(reader.value(i));
        result.rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) fail(rc);
    return result;
}

void Connection::forEachRow(const QString& sql, const QVariantList& args,
                            const std::function<void(const RowReader&)>& onRow)
{
    // `onRow` must not run the same SQL text on this connection: prepare() would return this very
    // statement and reset it in the middle of the loop. If `onRow` throws, the guard still resets
    // the statement.
    sqlite3_stmt* statement = prepare(sql);
    ResetGuard guard{statement};
    bind(statement, args);
    const RowReader reader(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) onRow(reader);
    if (rc != SQLITE_DONE) fail(rc);
}

void Connection::executeScript(const QString& sql)
{
    // With no text to skip, the first failing statement throws and the rest do not run.
    executeScript(sql, QString(), {});
}

// No transaction is opened here, so statements that ran before a failure stay applied unless the
// caller has one open.
void Connection::executeScript(const QString& sql, const QString& skipError,
                               const std::function<void(const QString&)>& onSkipped)
{
    if (!db_) throw SqliteError(SQLITE_MISUSE, QStringLiteral("the database connection is closed"));
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    while (tail < end) {
        sqlite3_stmt* statement = nullptr;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &statement, &next);
        // A stretch of blanks or comments gives SQLITE_OK and a null statement, and is passed
        // over.
        if (rc == SQLITE_OK && statement) {
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        if (rc != SQLITE_OK) {
            // Copied before sqlite3_finalize, which can replace the connection's message.
            const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_finalize(statement);
            // Every message contains the empty string, so without the first test an empty
            // `skipError` would skip all failures.
            if (!skipError.isEmpty() && message.contains(skipError)) {
                if (onSkipped) onSkipped(message);
            } else {
                throw SqliteError(rc & 0xff, message, sqlite3_system_errno(db_));
            }
        } else {
            sqlite3_finalize(statement);
        }
        // Each pass resumes where the last statement ended: for "A; B;" the second starts right
        // after the first semicolon. Without progress the loop ends instead of repeating forever.
        if (!next || next == tail) break;
        tail = next;
    }
}

void Connection::applyKey(const QString& key)
{
    if (!db_) throw SqliteError(SQLITE_MISUSE, QStringLiteral("the database connection is closed"));
    // The key goes into the statement text: only 64 lower-case hex characters get there.
    if (!isValidDatabaseKey(key)) throw core::ArgumentError("the database key is malformed");
    QByteArray statement = "PRAGMA key = '" + key.toLatin1() + "'";
    // Run directly, not through execute(), which would keep the key's text in the statement cache.
    const int rc = sqlite3_exec(db_, statement.constData(), nullptr, nullptr, nullptr);
    // Overwrites the key in this buffer before fail() can leave the function.
    std::memset(statement.data(), 0, size_t(statement.size()));
    if (rc != SQLITE_OK) fail(rc);
}

void Connection::transaction(const std::function<void()>& work, bool exclusive)
{
    // Both forms take the write lock at once, not at the first write. This stands outside the try
    // block: SQLite refuses a BEGIN inside an open transaction, and that failure must not roll
    // back the outer one.
    execute(exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // SQLite may have rolled back by itself, for instance on a full disk, and `work` may have
        // closed the connection; a ROLLBACK is sent only while a transaction is open. Its own
        // result is ignored so that the original exception reaches the caller.
        if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace parlavox::storage
