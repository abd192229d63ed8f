#pragma once

#include "app/storage/secure_key_store.h"

namespace parlavox::testing {

// The key as the keychain would give it, kept in memory: for benchmarks that measure the
// database or the queue, not D-Bus.
class FixedKeyStore final : public storage::SecureKeyStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        if (key.isEmpty()) co_return std::nullopt;
        co_return std::optional<QString>(key);
    }
    QCoro::Task<> write(QString, QString value) override
    {
        key = value;
        co_return;
    }
    QString key;
};

} // namespace parlavox::testing
