#pragma once

#include "app/core/error.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <stdexcept>

namespace parlavox::storage {

// The keychain could not answer (locked, no service, access denied, ...). Distinct from a
// definite "entry not found", which is not an error.
class KeyStoreError : public core::Error {
public:
    using core::Error::Error;
};

// Keychain-backed secure storage of small secrets.
class SecureKeyStore {
public:
    virtual ~SecureKeyStore() = default;

    // The stored value, or none when the keychain answered that the entry does not exist.
    // Throws KeyStoreError for any other failure.
    virtual QCoro::Task<std::optional<QString>> read(QString entry) = 0;
    // Stores a value; throws KeyStoreError on failure.
    virtual QCoro::Task<> write(QString entry, QString value) = 0;
};

} // namespace parlavox::storage
