#pragma once

#include "app/core/app_error.h"

#include <QString>
#include <QStringList>

namespace parlavox::storage {

// A database that cannot be opened for a reason the user must hear about: an AppError whose
// code is the translation key shown to the user and whose error is the detail.
class DatabaseError : public core::AppError {
public:
    DatabaseError(const QString& code, const QString& detail) : core::AppError(code, detail) {}
};

namespace database_error {
inline const QString keychainUnavailable = QStringLiteral("app.error.database_keychain_unavailable");
inline const QString keyMissing = QStringLiteral("app.error.database_key_missing");
inline const QString keyInvalid = QStringLiteral("app.error.database_key_invalid");
inline const QString keyMismatch = QStringLiteral("app.error.database_key_mismatch");
inline const QString newerVersion = QStringLiteral("app.error.database_newer_version");
inline const QString notEncrypted = QStringLiteral("app.error.database_not_encrypted");
// Every code above.
inline const QStringList codes = {keychainUnavailable, keyMissing, keyInvalid, keyMismatch, newerVersion, notEncrypted};
} // namespace database_error

} // namespace parlavox::storage
