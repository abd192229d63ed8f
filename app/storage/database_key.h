#pragma once

#include <QString>

namespace parlavox::storage {

// Exactly 64 characters from "0123456789abcdef".
bool isValidDatabaseKey(const QString& key);

// 32 bytes from the system's cryptographically secure generator, as 64 lower-case hex digits.
QString generateDatabaseKey();

} // namespace parlavox::storage
