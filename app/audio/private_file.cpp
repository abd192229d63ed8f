/*
 * Replaces a file as a whole: the data goes to a temporary file, is flushed and closed, and only
 * then takes the target's name. The first failing step records its error, and the later steps are
 * skipped on the way to one shared cleanup.
 */
#include "private_file.h"

#include "app/core/error.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace parlavox::audio {

namespace {

core::Error systemError(const char* what, const QString& path, int error)
{
    return core::Error(std::string(what) + " " + path.toStdString() + ": " + std::strerror(error));
}

// Flushing the folder makes the rename itself last through a power cut. Errors are ignored because
// the new file is already in place.
void syncDirectoryOf(const QString& path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void replaceFileAtomically(const QString& path, const QString& temporaryPath,
                           std::initializer_list<QByteArrayView> parts)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = QFile::encodeName(temporaryPath);

    // A stale temporary file may carry other permissions: start from a new one.
    if (::unlink(temporary.constData()) != 0 && errno != ENOENT) {
        throw systemError("Cannot remove", temporaryPath, errno);
    }
    // O_EXCL makes this fail if the name has appeared again since the unlink, rather than write
    // into another's file.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw systemError("Cannot create", temporaryPath, errno);

    int failure = 0;
    const char* failedStep = nullptr;
    QString failedPath = temporaryPath;
    for (const QByteArrayView part : parts) {
        const char* data = part.data();
        qint64 left = part.size();
        while (left > 0 && !failure) {
            // One call may write less than asked, so the loop goes on from where it stopped.
            const ssize_t written = ::write(fd, data, size_t(std::min<qint64>(left, 1 << 30)));
            if (written < 0) {
                // A signal interrupted the call before anything was written: try again.
                if (errno == EINTR) continue;
                failure = errno;
                failedStep = "Cannot write";
            } else {
                data += written;
                left -= written;
            }
        }
        if (failure) break;
    }
    // Must come before the rename, or a crash could leave the final name on incomplete data.
    if (!failure && ::fsync(fd) != 0) {
        failure = errno;
        failedStep = "Cannot flush";
    }
    // Closed even after a failure, but an earlier error is kept as the one to report.
    if (::close(fd) != 0 && !failure) {
        failure = errno;
        failedStep = "Cannot close";
    }
    // Both paths must be on the same file system, or the rename fails.
    if (!failure && ::rename(temporary.constData(), target.constData()) != 0) {
        failure = errno;
        failedStep = "Cannot move into place";
        failedPath = path;
    }
    if (failure) {
        ::unlink(temporary.constData());
        throw systemError(failedStep, failedPath, failure);
    }
    syncDirectoryOf(path);
}

} // namespace parlavox::audio
