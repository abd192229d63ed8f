#include "app/models/file_digest.h"

#include "app/core/error.h"
#include "app/core/async.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace parlavox::models {

namespace {

core::Error hashError(const QString& path, const QString& what)
{
    return core::Error(what + QStringLiteral(" (") + path + QLatin1Char(')'));
}

} // namespace

QString hashFileSha256(const QString& path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw hashError(path, QString::fromLocal8Bit(std::strerror(errno)));
    // Set up right after the successful open, so every throw below closes the descriptor too.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw hashError(path, QStringLiteral("SHA-256 is not available"));
    }
    // 256 KiB reads: few system calls, and the buffer stays in the CPU's cache between the
    // kernel's copy and the hash (1 MiB measured several times slower).
    std::vector<unsigned char> buffer(256 << 10);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            // A signal arrived before any byte was read, so repeating the call loses nothing.
            if (errno == EINTR) continue;
            throw hashError(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        // Zero means end of file. A short read is no special case: only its n bytes are hashed and
        // the loop goes on.
        if (n == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n)) != 1) {
            throw hashError(path, QStringLiteral("SHA-256 update failed"));
        }
    }
    // Sized for the largest digest OpenSSL has; `length` receives the real size, 32 bytes here,
    // which gives 64 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        throw hashError(path, QStringLiteral("SHA-256 final failed"));
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), length).toHex());
}

// Owned jointly by the GrowingFileDigest and its worker's lambda, so it outlives whichever ends
// first. The mutex guards every field below it.
struct GrowingFileDigest::Progress {
    std::mutex mutex;
    std::condition_variable changed;
    qint64 available = 0;         // bytes the writer has flushed
    qint64 woken = 0;             // `available` when the worker was last woken
    std::optional<qint64> length; // the final length, once known
    bool stopped = false;
};

namespace {

using Sha256Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Sha256Context newSha256(const QString& path)
{
    Sha256Context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw hashError(path, QStringLiteral("SHA-256 is not available"));
    }
    return context;
}

QString finalHex(EVP_MD_CTX* context, const QString& path)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) {
        throw hashError(path, QStringLiteral("SHA-256 final failed"));
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), length).toHex());
}

// The worker of GrowingFileDigest: hashes up to what the writer reported, then waits for more
// or for the final length (once known, the file is read to it).
QString followGrowingFile(GrowingFileDigest::Progress& progress, const QString& path)
{
    // Opened without O_CREAT: the file must already exist when the worker starts, or the digest
    // fails here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw hashError(path, QString::fromLocal8Bit(std::strerror(errno)));
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    const Sha256Context context = newSha256(path);
    std::vector<unsigned char> buffer(256 << 10);
    qint64 hashed = 0;
    for (;;) {
        qint64 target = 0;
        {
            std::unique_lock lock(progress.mutex);
            // The predicate is tested before sleeping, so a notification sent while the worker was
            // hashing is not lost. `hashed` belongs to the worker alone and needs no lock.
            progress.changed.wait(lock, [&] {
                return progress.stopped || progress.available - hashed >= GrowingFileDigest::wakeStep
                    || progress.length.has_value();
            });
            // The flag is looked at between rounds only, so a stop set during hashing takes effect
            // once the current target is reached.
            if (progress.stopped) throw hashError(path, QStringLiteral("stopped"));
            // A known final length replaces the reported one, so bytes never announced through
            // advance() are read as well.
            target = progress.length.value_or(progress.available);
        }
        // Happens when advance() reported more than finish() then gave: hashed bytes cannot be
        // taken back out of the digest.
        if (hashed > target) throw hashError(path, QStringLiteral("the file is longer than its final length"));
        while (hashed < target) {
            // Never reads past the target. With 1,048,576 bytes hashed and a target of 1,200,000,
            // `want` is 151,424 rather than the full 262,144.
            const size_t want = static_cast<size_t>(std::min<qint64>(qint64(buffer.size()), target - hashed));
            const ssize_t n = ::pread(fd, buffer.data(), want, hashed);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw hashError(path, QString::fromLocal8Bit(std::strerror(errno)));
            // Bytes up to the target were declared written, so end of file here is an error and
            // not a reason to wait.
            if (n == 0) throw hashError(path, QStringLiteral("the file is shorter than written"));
            if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n)) != 1) {
                throw hashError(path, QStringLiteral("SHA-256 update failed"));
            }
            hashed += n;
        }
        const std::lock_guard lock(progress.mutex);
        // finish() may have run during the hashing, hence the fresh look under the lock. If the
        // length is set but not reached, the next wait returns at once. A final length of 0 ends
        // here in the first round, with the digest of no data.
        if (progress.length && hashed == *progress.length) break;
    }
    return finalHex(context.get(), path);
}

} // namespace

// progress_ is declared before worker_ and so is initialised first; the lambda copies the pointer
// and needs it filled.
GrowingFileDigest::GrowingFileDigest(QString path)
    : progress_(std::make_shared<Progress>()),
      worker_(core::runOnWorker(QThreadPool::globalInstance(), [progress = progress_, path = std::move(path)] {
          return followGrowingFile(*progress, path);
      }))
{}

GrowingFileDigest::~GrowingFileDigest()
{
    {
        const std::lock_guard lock(progress_->mutex);
        progress_->stopped = true;
    }
    progress_->changed.notify_all();
}

// Lengths that do not grow are ignored. From a fresh start, advance(600000) is only stored,
// advance(1100000) wakes the worker, and the next wake comes at 2,148,576 or later.
void GrowingFileDigest::advance(qint64 length)
{
    {
        const std::lock_guard lock(progress_->mutex);
        if (length <= progress_->available) return;
        progress_->available = length;
        // Nothing is lost by returning: the stored length is picked up at the next wake, or
        // finish() covers it.
        if (length - progress_->woken < wakeStep) return;
        progress_->woken = length;
    }
    // Notified after unlocking, so the woken worker does not run straight into a held mutex.
    progress_->changed.notify_all();
}

QCoro::Task<QString> GrowingFileDigest::finish(qint64 length)
{
    {
        const std::lock_guard lock(progress_->mutex);
        progress_->length = length;
    }
    progress_->changed.notify_all();
    // Moved into this frame: the object may go away while the worker finishes.
    QCoro::Task<QString> worker = std::move(worker_);
    co_return co_await worker;
}

QCoro::Task<QString> hashFileSha256InBackground(QString path)
{
    // The lambda keeps its own copy of the path, so the worker does not depend on this coroutine's
    // frame.
    QCoro::Task<QString> hashing = core::runOnWorker(QThreadPool::globalInstance(),
                                                     [path] { return hashFileSha256(path); });
    co_return co_await hashing;
}

std::optional<QString> fileFingerprint(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return std::nullopt;
    // 2048 bytes modified 1.5 s after the epoch give "2048:1500". A directory gives none, like a
    // missing file.
    return QString::number(info.size()) + QLatin1Char(':') + QString::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace parlavox::models
