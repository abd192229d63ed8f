#pragma once

#include "app/application/app_config_repository.h"

#include <QString>

#include <optional>

namespace parlavox::core {
class PreferencesStore;
}

namespace parlavox::application {

// The settings record as compact JSON text under the preference "app_config".
//
// A stored text that cannot be read (not JSON, not an object, or rejected by the decoder) is
// not left in the way of every later change: it is kept under "app_config_corrupt" (or the
// next free "app_config_corrupt_N"), the defaults are stored in its place and the
// corrupt-record handler is told (at once, or as soon as one is set). A record missing because
// the whole settings file could not be read (the preferences store moved it aside) is told the
// same way, once; a record missing from a readable file is a first start, told nothing.
class PrefsAppConfigRepository : public AppConfigRepository {
public:
    static inline const QString preferenceKey = QStringLiteral("app_config");
    static inline const QString corruptBackupKey = QStringLiteral("app_config_corrupt");

    explicit PrefsAppConfigRepository(core::PreferencesStore& preferences);

    QCoro::Task<AppConfig> load() override;
    QCoro::Task<AppConfig> save(AppConfig config) override;
    void setCorruptRecordHandler(CorruptRecordHandler handler) override;
    bool wasReset() const override { return reset_; }

    // Migrates and decodes a stored text; throws when it is unreadable.
    static AppConfig decodeStored(const QString& text);

private:
    void writeString(const QString& key, const QString& value);
    AppConfig recoverFromCorruptRecord(const QString& text, const core::AppError& error);
    void announceReset(const core::AppError& error);

    core::PreferencesStore& preferences_;
    CorruptRecordHandler corruptRecordHandler_;
    std::optional<core::AppError> undeliveredCorruption_;
    bool unreadableFileAnnounced_ = false;
    bool reset_ = false;
};

} // namespace parlavox::application
