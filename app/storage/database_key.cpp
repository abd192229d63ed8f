/*
 * Generates the database key and checks its text form; both use the same 64-character format, so a
 * generated key passes the check when read back.
 */
#include "app/storage/database_key.h"

#include "app/core/error.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace parlavox::storage {

bool isValidDatabaseKey(const QString& key)
{
    if (key.size() != 64) return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        // Upper-case hex is refused too: "3A" fails where "3a" passes.
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f'))) return false;
    }
    return true;
}

QString generateDatabaseKey()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw core::Error("the system's secure random generator failed");
    }
    static const char digits[] = "0123456789abcdef";
    QString key;
    key.reserve(64);
    for (unsigned char b : bytes) {
        // High four bits first: byte 0x3a gives "3", then "a".
        key.append(QLatin1Char(digits[b >> 4]));
        key.append(QLatin1Char(digits[b & 0x0f]));
    }
    return key;
}

} // namespace parlavox::storage
