#include "app/storage/data_retention.h"

#include "app/audio/audio_cache_directory.h"
#include "app/core/app_error.h"
#include "app/core/app_logger.h"
#include "app/core/console.h"

#include <QFile>
#include <QFileInfo>

namespace parlavox::storage {

using core::AppLogger;

DataRetention::DataRetention(DatabaseProvider& provider, ReportService& reports, ConfiguredKeepData configuredKeepData,
                             ReleasePlaybackCache releasePlaybackCache, ClearAudioCache clearAudioCache)
    : provider_(provider), reports_(reports), configuredKeepData_(std::move(configuredKeepData)),
      releasePlaybackCache_(std::move(releasePlaybackCache)),
      clearAudioCache_(clearAudioCache ? std::move(clearAudioCache) : ClearAudioCache([] { audio::clearAudioCache(); }))
{}

bool DataRetention::keepDataOnClose() const
{
    return configuredKeepData_().value_or(true);
}

QCoro::Task<> DataRetention::applyOnClose()
{
    if (releasePlaybackCache_) {
        try {
            auto release = releasePlaybackCache_();
            co_await std::move(release);
        } catch (...) {
            AppLogger::instance().warning(QStringLiteral("Could not release the playback cache"),
                                          core::failureText(std::current_exception()));
        }
    }
    if (keepDataOnClose()) {
        auto flush = reports_.flush();
        co_await std::move(flush);
        if (const qsizetype unwritten = reports_.pendingWriteCount(); unwritten > 0) {
            // Said on the console too: the diagnostic logger is silent in release builds.
            const QString line = QStringLiteral("%1 report edit(s) could not be saved before closing.").arg(unwritten);
            AppLogger::instance().error(line);
            core::printLine(line);
        }
        auto reclaim = provider_.reclaimFreePages();
        co_await std::move(reclaim);
        auto close = provider_.close();
        co_await std::move(close);
    } else {
        // Nothing may write after this point: pending edits are dropped, the timer stopped,
        // and the writes already on their way finish before the files go.
        reports_.discardPendingAndStop();
        auto settling = reports_.writesSettled();
        co_await std::move(settling);
        // Before the files go: no read, deletion or load asked meanwhile may open (and so
        // create) the database again, also one whose open is already under way.
        auto retire = provider_.retire();
        co_await std::move(retire);
        auto erase = deleteDatabaseFiles();
        co_await std::move(erase);
        clearAudioCache_();
    }
}

QCoro::Task<> DataRetention::deleteDatabaseFiles()
{
    int deleted = 0;
    QString failure;
    // Copies set aside because the key did not open them hold dictated data too.
    const QStringList files = provider_.databaseFiles() + setAsideDatabaseFiles(provider_.databasePath());
    for (const QString& path : files) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) continue;
        QFile file(path);
        if (!file.remove()) {
            failure = path + QStringLiteral(": ") + file.errorString();
            break;
        }
        ++deleted;
    }
    if (deleted > 0) {
        AppLogger::instance().info(QStringLiteral("Deleted %1 database file(s) at close.").arg(deleted));
    }
    if (!failure.isEmpty()) {
        AppLogger::instance().warning(
            QStringLiteral("Could not delete the database file, falling back to clearing its contents: ") + failure);
        auto clear = reports_.deleteEverything();
        co_await std::move(clear);
    }
}

} // namespace parlavox::storage
