/*
 * Loads and saves the application's settings as one JSON text in the preferences store, and
 * replaces a record it cannot decode with the defaults. load() ends in one of three ways: the
 * decoded record, defaults stored because there was none, or defaults stored after the bad text
 * was backed up. Every write goes through writeString, which throws on failure, so load() can fail
 * as well as save(). A reset is remembered until a handler is there to hear of it.
 */
#include "app/application/prefs_app_config_repository.h"

#include "app/core/error.h"
#include "app/core/app_logger.h"
#include "app/core/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSettings>

#include <algorithm>

namespace parlavox::application {

PrefsAppConfigRepository::PrefsAppConfigRepository(core::PreferencesStore& preferences) : preferences_(preferences) {}

// The legacy migration changes the JSON in place and must come before fromJson, which then sees
// the migrated members. Errors from either one reach the caller.
AppConfig PrefsAppConfigRepository::decodeStored(const QString& text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw core::ConfigTypeError(
            ("The stored settings are not valid JSON: " + parseError.errorString()).toStdString());
    }
    if (!document.isObject()) throw core::ConfigTypeError("The stored settings are not a JSON object");
    QJsonObject json = document.object();
    AppConfig::migrateLegacy(json);
    AppConfig config = AppConfig::fromJson(json);
    if (config.selectedModelIds && config.selectedModelIds->size() > 1) {
        // Qt's reader sorts the keys: the chosen models keep the order in which they were stored.
        const QStringList order = core::memberKeysInTextOrder(text.toUtf8(), QStringLiteral("selectedModelIds"));
        // If the text lists "b" before "a", the decoded order is a, b; their indexes 1 and 0 turn
        // it back to b, a. A name not found gets -1 and sorts to the front.
        std::stable_sort(
            config.selectedModelIds->begin(), config.selectedModelIds->end(), [&order](const auto& a, const auto& b) {
                return order.indexOf(models::modelKindName(a.first)) < order.indexOf(models::modelKindName(b.first));
            });
    }
    return config;
}

QCoro::Task<AppConfig> PrefsAppConfigRepository::load()
{
    const std::optional<QString> stored = preferences_.readStringPreference(preferenceKey);
    if (!stored) {
        // Bound first: GCC destroys temporaries of a co_await expression twice.
        QCoro::Task<AppConfig> saving = save(AppConfig::defaults());
        AppConfig defaults = co_await saving;
        // No record because the settings file could not be read is no first start: the record
        // is gone with it, and that is said once.
        if (preferences_.unreadableFile() && !unreadableFileAnnounced_) {
            // Set before the announcement, so a later load that again finds no record stays
            // silent.
            unreadableFileAnnounced_ = true;
            announceReset(
                core::AppError(core::AppError::unknownCode, QStringLiteral("The settings file could not be read.")));
        }
        co_return defaults;
    }
    // The exception is carried out of the handler, so that recovery, which may itself throw,
    // starts after the handler has ended.
    std::exception_ptr failure;
    try {
        co_return decodeStored(*stored);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return recoverFromCorruptRecord(*stored, core::toAppError(failure));
}

AppConfig PrefsAppConfigRepository::recoverFromCorruptRecord(const QString& text, const core::AppError& error)
{
    QString backupKey = corruptBackupKey;
    // Looks for a free key so that no earlier backup is overwritten: with "app_config_corrupt" and
    // "app_config_corrupt_2" taken, the loop ends at "app_config_corrupt_3".
    for (int n = 2; preferences_.instance().contains(backupKey); ++n) {
        backupKey = corruptBackupKey + QLatin1Char('_') + QString::number(n);
    }
    // The backup goes first: when it cannot be written, nothing is replaced.
    writeString(backupKey, text);
    const AppConfig defaults = AppConfig::defaults();
    writeString(preferenceKey, QString::fromUtf8(defaults.toJson().toJson()));
    core::AppLogger::instance().warning(
        QStringLiteral("The stored settings could not be read; they were kept under \"%1\" and the defaults "
                       "were stored in their place.")
            .arg(backupKey),
        error.toString());
    // Told last, after both writes: if either one throws, no reset is announced.
    announceReset(error);
    return defaults;
}

// Without a handler the error is held for setCorruptRecordHandler; a second one would replace it.
void PrefsAppConfigRepository::announceReset(const core::AppError& error)
{
    reset_ = true;
    if (corruptRecordHandler_) {
        corruptRecordHandler_(error);
    } else {
        undeliveredCorruption_ = error;
    }
}

QCoro::Task<AppConfig> PrefsAppConfigRepository::save(AppConfig config)
{
    writeString(preferenceKey, QString::fromUtf8(config.toJson().toJson()));
    co_return config;
}

// The held error is taken out before the handler runs, so it is delivered once. Setting an empty
// handler leaves it waiting.
void PrefsAppConfigRepository::setCorruptRecordHandler(CorruptRecordHandler handler)
{
    corruptRecordHandler_ = std::move(handler);
    if (corruptRecordHandler_ && undeliveredCorruption_) {
        corruptRecordHandler_(*std::exchange(undeliveredCorruption_, std::nullopt));
    }
}

// sync() writes now rather than at some later time, so that status() can show a failed write while
// the caller can still be told.
void PrefsAppConfigRepository::writeString(const QString& key, const QString& value)
{
    QSettings& settings = preferences_.instance();
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw core::Error(
            ("Could not write the preference " + key + " (settings status " + QString::number(settings.status()) + ")")
                .toStdString());
    }
}

} // namespace parlavox::application
