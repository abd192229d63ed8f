#pragma once

#include "wav_format.h"

#include "app/core/liveness_guard.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace parlavox::audio {

// Total size of playback files kept; eviction starts only above it.
inline constexpr qint64 kPlaybackCacheBudget = 500ll * 1024 * 1024;

// "playback" inside the audio cache folder: one WAV per materialised take. Nothing is created.
QString playbackDirectoryPath();

// Deletes a playback folder and the plaintext copies of stored takes in it (at close, and at
// every start for what an end without the close sequence left). Logs a warning and answers
// false when it cannot be deleted.
bool clearPlaybackDirectory(const QString& folder = playbackDirectoryPath());

// The process-wide cache of playback files (a take's stored audio written out as "<take id>.wav"),
// kept under a size budget, and of each take's duration and waveform peaks. Everything runs
// on the UI thread; only file writes and peak computation go to workers. No operation throws:
// failures give none, an empty list or false after a warning.
class TakeAudioCache {
public:
    // Reads a take's stored audio (the recording's bytes); none or empty when there is none.
    using RecordingAudioLoader = std::function<QCoro::Task<std::optional<QByteArray>>(const QString& takeId)>;

    explicit TakeAudioCache(RecordingAudioLoader loadRecordingAudio, QString playbackFolder = playbackDirectoryPath(),
                            qint64 budget = kPlaybackCacheBudget);
    ~TakeAudioCache();

    // The take's playback file holding exactly its stored bytes, or none.
    QCoro::Task<std::optional<QString>> materialise(QString takeId);
    QCoro::Task<std::optional<Microseconds>> durationOf(QString takeId);
    QCoro::Task<QList<double>> peaksOf(QString takeId);
    // Forgets one take and deletes its file (the take was deleted).
    QCoro::Task<> evictTake(QString takeId);
    // True unless a deletion failed or the playback folder cannot be listed.
    QCoro::Task<bool> deletePlaybackFile(QString takeId);
    // Forgets everything and deletes the playback folder.
    QCoro::Task<> clear();
    // At close: clears, and materialises nothing from then on. A request under way or asked
    // later answers none, reads no stored audio and leaves no file behind.
    QCoro::Task<> release();

    QString playbackFolder() const { return folder_; }
    // The take's last materialise found no room in the audio cache, even after the other
    // playback files made way.
    bool lackedRoomFor(const QString& takeId) const { return shortOfSpace_.contains(takeId); }

private:
    class TakeLock;

    std::shared_ptr<TakeLock> lockFor(const QString& takeId);
    void recordSize(const QString& takeId, qint64 size);
    void enforceBudget(const QString& keep);
    // Deletes the oldest playback files but `keep` until they add up to `budget` at most.
    void enforceBudget(const QString& keep, qint64 budget);
    // The playback folder's file system has less than `bytes` free, and a margin.
    bool lacksRoomFor(qint64 bytes) const;
    bool deletePlaybackFileNow(const QString& takeId) const;
    QString fileFor(const QString& takeId) const;

    RecordingAudioLoader load_;
    QString folder_;
    qint64 budget_;
    QHash<QString, std::shared_ptr<TakeLock>> locks_;
    std::vector<std::pair<QString, qint64>> sizes_; // oldest first
    QHash<QString, QList<double>> peaks_;
    QHash<QString, Microseconds> durations_;
    QSet<QString> shortOfSpace_;
    bool released_ = false;
    // Last, so gone first: requests still running when the cache goes end where they wait
    // and answer none.
    core::Lifetime lifetime_;
};

// At close: stops the take player, then releases the cache; never throws.
QCoro::Task<> releasePlaybackCache(TakeAudioCache& cache, std::function<QCoro::Task<>()> stopPlayer);

} // namespace parlavox::audio
