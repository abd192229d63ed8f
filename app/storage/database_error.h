#pragma once

#include <QString>

#include <stdexcept>

namespace parlavox::storage {

// A database that cannot be opened for a reason the user must hear about. `code` is the
// translation key of the error shown to the user.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(QString code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(std::move(code)), message_(message)
    {
    }
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }

private:
    QString code_;
    QString message_;
};

namespace database_error {
inline const QString keychainUnavailable = QStringLiteral("app.error.database_keychain_unavailable");
inline const QString keyMissing = QStringLiteral("app.error.database_key_missing");
inline const QString keyInvalid = QStringLiteral("app.error.database_key_invalid");
inline const QString newerVersion = QStringLiteral("app.error.database_newer_version");
inline const QString notEncrypted = QStringLiteral("app.error.database_not_encrypted");
} // namespace database_error

} // namespace parlavox::storage
