#pragma once

#include "app/storage/database_provider.h"
#include "app/storage/report_service.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace parlavox::storage {

// What becomes of the reports when the main window closes: kept (pending edits written, free
// pages reclaimed, database closed) or erased (database files and audio cache deleted).
class DataRetention {
public:
    // Stops playback and clears the playback folder.
    using ReleasePlaybackCache = std::function<QCoro::Task<>()>;
    // Deletes the audio cache folder with its staged takes.
    using ClearAudioCache = std::function<void()>;
    // The loaded configuration's keepDataOnClose; nothing while no configuration is loaded.
    using ConfiguredKeepData = std::function<std::optional<bool>()>;

    DataRetention(DatabaseProvider& provider, ReportService& reports, ConfiguredKeepData configuredKeepData,
                  ReleasePlaybackCache releasePlaybackCache = {}, ClearAudioCache clearAudioCache = {});

    // Applies the close policy once; never throws.
    QCoro::Task<> applyOnClose();
    // Deletes the database file and its companions; clears the contents when that fails.
    QCoro::Task<> deleteDatabaseFiles();
    // The loaded configuration's choice; true when none is loaded.
    bool keepDataOnClose() const;

private:
    DatabaseProvider& provider_;
    ReportService& reports_;
    ConfiguredKeepData configuredKeepData_;
    ReleasePlaybackCache releasePlaybackCache_;
    ClearAudioCache clearAudioCache_;
};

} // namespace parlavox::storage
