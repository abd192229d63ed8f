#include "take_audio_cache.h"

#include "audio_cache_directory.h"
#include "private_file.h"
#include "waveform_peaks.h"

#include "app/core/async.h"
#include "app/core/app_logger.h"
#include "app/core/error.h"
#include "app/core/liveness_guard.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <deque>

namespace parlavox::audio {

namespace {

using core::AppLogger;

// Take ids are generated UUIDs; anything that could change what the path names is refused.
bool isSafeTakeId(const QString& takeId)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return pattern.match(takeId).hasMatch();
}

} // namespace

QString playbackDirectoryPath()
{
    return audioCacheDirectoryPath() + QStringLiteral("/playback");
}

// A first-come first-served lock for coroutines on the UI thread. The next waiter is resumed
// from the event loop, never inside release().
class TakeAudioCache::TakeLock {
public:
    // Held until destroyed; a moved-from one releases nothing.
    struct Holder {
        std::shared_ptr<TakeLock> lock;
        Holder(std::shared_ptr<TakeLock> held) : lock(std::move(held)) {}
        Holder(Holder&&) noexcept = default;
        Holder& operator=(Holder&&) = delete;
        ~Holder()
        {
            if (lock) lock->release();
        }
    };

    // Awaited, gives the lock's holder: whoever ends up with it releases the lock, even a
    // request that ends without resuming.
    struct Acquire {
        std::shared_ptr<TakeLock> lock;
        bool await_ready() const noexcept
        {
            if (lock->held_) return false;
            lock->held_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { lock->waiters_.push_back(waiter); }
        Holder await_resume() const noexcept { return Holder(lock); }
    };

    void release()
    {
        if (waiters_.empty()) {
            held_ = false;
            return;
        }
        // The lock passes straight to the next waiter.
        const std::coroutine_handle<> next = waiters_.front();
        waiters_.pop_front();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

private:
    bool held_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

TakeAudioCache::TakeAudioCache(RecordingAudioLoader loadRecordingAudio, QString playbackFolder, qint64 budget)
    : load_(std::move(loadRecordingAudio)), folder_(std::move(playbackFolder)), budget_(budget)
{}

TakeAudioCache::~TakeAudioCache() = default;

std::shared_ptr<TakeAudioCache::TakeLock> TakeAudioCache::lockFor(const QString& takeId)
{
    auto& lock = locks_[takeId];
    if (!lock) lock = std::make_shared<TakeLock>();
    return lock;
}

QString TakeAudioCache::fileFor(const QString& takeId) const
{
    return folder_ + QLatin1Char('/') + takeId + QStringLiteral(".wav");
}

QCoro::Task<std::optional<QString>> TakeAudioCache::materialise(QString takeId)
{
    TakeLock::Acquire acquiring{lockFor(takeId)};
    const TakeLock::Holder holding = co_await core::whileAlive(lifetime_, acquiring);
    // Released at close: the stored audio is not read again (the database is closed) and no
    // plaintext copy comes back into the cleared folder.
    if (released_) co_return std::nullopt;
    try {
        if (!isSafeTakeId(takeId)) throw core::Error("not a valid take id");
        const QString path = fileFor(takeId);

        const QFileInfo existing(path);
        if (existing.isFile() && existing.size() > 0) {
            recordSize(takeId, existing.size());
            co_return path;
        }

        // Tasks are bound to locals before co_await: GCC 12 destroys temporaries of a co_await
        // expression twice. The loader is called through a copy in this frame: a coroutine
        // lambda's captures live in the closure, which must outlive the call even if the
        // cache goes meanwhile.
        const RecordingAudioLoader load = load_;
        QCoro::Task<std::optional<QByteArray>> loading = load(takeId);
        const std::optional<QByteArray> bytes = co_await core::whileAlive(lifetime_, loading);
        if (released_ || !bytes || bytes->isEmpty()) co_return std::nullopt;

        // Written whole under a temporary name and renamed: a file found here is complete.
        const QString folder = folder_;
        const QByteArray data = *bytes;
        const auto write = [folder, path, data] {
            if (QFileInfo(folder).absolutePath() == audioCacheDirectoryPath()) {
                audioCacheDirectory(); // creates and checks the private parent
            }
            makePrivateDirectory(folder);
            replaceFileAtomically(path, path + QStringLiteral(".partial"), {data});
        };
        std::exception_ptr failure;
        try {
            QCoro::Task<> work = core::runOnWorker(QThreadPool::globalInstance(), write);
            co_await core::whileAlive(lifetime_, work);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (!lacksRoomFor(data.size())) std::rethrow_exception(failure);
            // The audio cache's file system is full: the other playback files make way.
            AppLogger::instance().warning(QStringLiteral("No room in the audio cache for take %1; the other "
                                                         "playback files are deleted to make some")
                                              .arg(takeId));
            enforceBudget(takeId, 0);
            shortOfSpace_.insert(takeId);
            QCoro::Task<> again = core::runOnWorker(QThreadPool::globalInstance(), write);
            co_await core::whileAlive(lifetime_, again);
        }
        shortOfSpace_.remove(takeId);
        if (released_) {
            // Released while the file was written: it goes with the folder.
            clearPlaybackDirectory(folder_);
            co_return std::nullopt;
        }

        recordSize(takeId, bytes->size());
        enforceBudget(takeId);
        co_return path;
    } catch (const std::exception& e) {
        AppLogger::instance().warning(
            QStringLiteral("Could not materialise audio for take %1: %2").arg(takeId, core::failureText(e)));
    }
    co_return std::nullopt;
}

void TakeAudioCache::recordSize(const QString& takeId, qint64 size)
{
    std::erase_if(sizes_, [&](const auto& entry) { return entry.first == takeId; });
    sizes_.emplace_back(takeId, size);
}

bool TakeAudioCache::lacksRoomFor(qint64 bytes) const
{
    const QStorageInfo storage(QFileInfo(folder_).exists() ? folder_ : QFileInfo(folder_).absolutePath());
    if (!storage.isValid() || !storage.isReady()) return false;
    return storage.bytesAvailable() < bytes + kAudioCacheFullMargin;
}

void TakeAudioCache::enforceBudget(const QString& keep)
{
    enforceBudget(keep, budget_);
}

void TakeAudioCache::enforceBudget(const QString& keep, qint64 budget)
{
    qint64 total = 0;
    for (const auto& entry : sizes_) total += entry.second;
    if (total <= budget) return;

    const auto snapshot = sizes_;
    for (const auto& [takeId, size] : snapshot) {
        if (total <= budget) break;
        if (takeId == keep) continue;
        if (!deletePlaybackFileNow(takeId)) continue; // still on disk, still counted
        const auto it = std::find_if(sizes_.begin(), sizes_.end(),
                                     [&id = takeId](const auto& entry) { return entry.first == id; });
        if (it != sizes_.end()) {
            total -= it->second;
            sizes_.erase(it);
        }
        peaks_.remove(takeId);
        durations_.remove(takeId);
    }
}

bool TakeAudioCache::deletePlaybackFileNow(const QString& takeId) const
{
    const QFileInfo folderInfo(folder_);
    if (!folderInfo.isDir() || !folderInfo.isReadable()) return false;
    const QString name = takeId + QStringLiteral(".wav");
    bool ok = true;
    const QFileInfoList entries = QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System
                                                              | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() != name) continue;
        if (!QFile::remove(entry.filePath())) ok = false;
    }
    return ok;
}

QCoro::Task<bool> TakeAudioCache::deletePlaybackFile(QString takeId)
{
    co_return deletePlaybackFileNow(takeId);
}

QCoro::Task<std::optional<Microseconds>> TakeAudioCache::durationOf(QString takeId)
{
    if (const auto it = durations_.constFind(takeId); it != durations_.constEnd()) co_return *it;
    QCoro::Task<std::optional<QString>> materialising = materialise(takeId);
    const std::optional<QString> file = co_await core::whileAlive(lifetime_, materialising);
    if (!file) co_return std::nullopt;
    const std::optional<Microseconds> duration = readWavDuration(*file);
    if (duration) durations_.insert(takeId, *duration);
    co_return duration;
}

QCoro::Task<QList<double>> TakeAudioCache::peaksOf(QString takeId)
{
    if (const auto it = peaks_.constFind(takeId); it != peaks_.constEnd()) co_return *it;
    QCoro::Task<std::optional<QString>> materialising = materialise(takeId);
    const std::optional<QString> file = co_await core::whileAlive(lifetime_, materialising);
    if (!file) co_return QList<double>{};
    QCoro::Task<QList<double>> computing = computeWaveformPeaksInBackground(*file);
    const QList<double> peaks = co_await core::whileAlive(lifetime_, computing);
    // Released meanwhile: nothing is kept past the close.
    if (!released_) peaks_.insert(takeId, peaks);
    co_return peaks;
}

QCoro::Task<> TakeAudioCache::evictTake(QString takeId)
{
    peaks_.remove(takeId);
    durations_.remove(takeId);
    std::erase_if(sizes_, [&](const auto& entry) { return entry.first == takeId; });
    deletePlaybackFileNow(takeId);
    co_return;
}

bool clearPlaybackDirectory(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink()) return true;
    // A link in the folder's place is removed itself, never followed.
    const bool removed = info.isSymLink() || !info.isDir() ? QFile::remove(folder) : QDir(folder).removeRecursively();
    if (!removed) {
        AppLogger::instance().warning(QStringLiteral("Could not clear the playback cache: could not delete ") + folder);
    }
    return removed;
}

QCoro::Task<> TakeAudioCache::clear()
{
    peaks_.clear();
    durations_.clear();
    sizes_.clear();
    clearPlaybackDirectory(folder_);
    co_return;
}

QCoro::Task<> TakeAudioCache::release()
{
    released_ = true;
    QCoro::Task<> clearing = clear();
    co_await clearing;
}

QCoro::Task<> releasePlaybackCache(TakeAudioCache& cache, std::function<QCoro::Task<>()> stopPlayer)
{
    try {
        if (stopPlayer) {
            QCoro::Task<> stopping = stopPlayer();
            co_await stopping;
        }
    } catch (const std::exception& e) {
        AppLogger::instance().warning(QStringLiteral("Could not release the playback cache: ") + core::failureText(e));
    }
    QCoro::Task<> releasing = cache.release();
    co_await releasing;
}

} // namespace parlavox::audio
