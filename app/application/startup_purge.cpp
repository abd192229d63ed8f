/*
 * Clears at start-up what the previous run was not meant to leave behind. Playback copies go first
 * and unconditionally; the stored choice then decides whether the database files and the audio
 * cache follow. Takes still lying in the cache are listed beforehand and spared.
 */
#include "app/application/startup_purge.h"

#include "app/core/error.h"
#include "app/core/app_logger.h"
#include "app/core/preferences_store.h"

#include "app/audio/audio_cache_directory.h"
#include "app/audio/staged_recording.h"
#include "app/audio/take_audio_cache.h"
#include "app/storage/database_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace parlavox::application {

bool shouldKeepStoredData(core::PreferencesStore& store)
{
    const std::optional<QString> stored = store.readStringPreference(QStringLiteral("app_config"));
    if (!stored) return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return true;
    const QJsonValue keep = document.object().value(QStringLiteral("keepDataOnClose"));
    // Only a real boolean false erases: a missing key, the string "false" or the number 0 all keep
    // the data.
    return !(keep.isBool() && !keep.toBool());
}

void purgeDataAtStartup(core::PreferencesStore& store)
{
    // Playback copies are plaintext: whatever the choice, none outlives the run that made it.
    try {
        // Has its own try block, so a failure here is logged and the purge of the stored data
        // still runs.
        audio::clearPlaybackDirectory();
    } catch (const std::exception& error) {
        core::AppLogger::instance().error(QStringLiteral("Startup purge failed: ") + QString::fromUtf8(error.what()));
    }
    if (shouldKeepStoredData(store)) return;
    try {
        const QStringList files = storage::databaseFiles() + storage::setAsideDatabaseFiles(storage::databasePath());
        for (const QString& path : files) {
            const QFileInfo info(path);
            // exists() follows links and is false for a dangling one; the second test makes sure
            // such a link is removed too.
            if (!info.exists() && !info.isSymLink()) continue;
            QFile file(path);
            if (!file.remove()) {
                // Leaves the loop at the first file that resists, so the remaining files and the
                // audio cache stay untouched.
                throw core::Error(
                    QStringLiteral("Could not delete %1: %2").arg(path, file.errorString()).toStdString());
            }
        }
        audio::clearAudioCache(takesLeftInAudioCache());
    } catch (const std::exception& error) {
        core::AppLogger::instance().error(QStringLiteral("Startup purge failed: ") + QString::fromUtf8(error.what()));
    }
}

QStringList takesLeftInAudioCache()
{
    const QDir folder(audio::audioCacheDirectoryPath());
    QStringList takes;
    // A linked folder would list files that live somewhere else, so it counts as holding no takes.
    if (QFileInfo(folder.path()).isSymLink()) return takes;
    const QFileInfoList entries = folder.entryInfoList(
        {QStringLiteral("recording_*.wav"), QStringLiteral("import_*.wav")}, QDir::Files | QDir::NoSymLinks,
        QDir::Time | QDir::Reversed);
    for (const QFileInfo& entry : entries) {
        // The name patterns are only a coarse filter; isStagedTakeName() has the last word.
        if (audio::isStagedTakeName(entry.fileName())) takes << entry.absoluteFilePath();
    }
    return takes;
}

} // namespace parlavox::application
