#pragma once

#include "app/storage/secure_key_store.h"

namespace parlavox::storage {

// SecureKeyStore over QtKeychain (Secret Service on Linux), never with an insecure fallback.
class QtKeychainStore final : public SecureKeyStore {
public:
    explicit QtKeychainStore(QString service = QStringLiteral("parlavox"));

    QCoro::Task<std::optional<QString>> read(QString entry) override;
    QCoro::Task<> write(QString entry, QString value) override;

    // How a finished read job is understood: a value, a definite "not found" (none), or a
    // KeyStoreError. `code` is a QKeychain::Error.
    static std::optional<QString> interpretRead(int code, const QString& errorText,
        const QString& value);

private:
    QString service_;
};

} // namespace parlavox::storage
