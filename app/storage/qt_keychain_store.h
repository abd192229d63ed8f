#pragma once

#include "app/storage/secure_key_store.h"

#include <chrono>

namespace parlavox::storage {

// SecureKeyStore over QtKeychain (Secret Service on Linux), never with an insecure fallback.
class QtKeychainStore final : public SecureKeyStore {
public:
    // A Secret Service that the session bus can start is given `startTimeout` to come up
    // before a call fails.
    explicit QtKeychainStore(QString service = QStringLiteral("parlavox"),
                             std::chrono::milliseconds startTimeout = std::chrono::seconds(5));

    QCoro::Task<std::optional<QString>> read(QString entry) override;
    QCoro::Task<> write(QString entry, QString value) override;
    // Deletes the entry; an entry that does not exist is no error. Throws KeyStoreError.
    QCoro::Task<> remove(QString entry);

    // How a finished read job is understood: a value, a definite "not found" (none), or a
    // KeyStoreError. `code` is a QKeychain::Error.
    static std::optional<QString> interpretRead(int code, const QString& errorText, const QString& value);

private:
    QString service_;
    std::chrono::milliseconds startTimeout_;
};

} // namespace parlavox::storage
