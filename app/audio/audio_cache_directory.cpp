/*
 * Provides the private folder for the application's audio files, empties it and tells when its
 * file system is nearly full. audioCacheDirectoryPath only builds the path, while
 * audioCacheDirectory creates the folder and checks it again on each call, so code about to write
 * there needs the second. Both forms of clearAudioCache work on the path alone, print the outcome
 * and return it; the one with a list hands over to the other when there is nothing to keep or no
 * real folder.
 */
#include "audio_cache_directory.h"
#include "staged_recording.h"

#include "app/core/console.h"
#include "app/core/private_folder.h"

#include <QDir>
#include <QSet>
#include <QFileInfo>
#include <QFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parlavox::audio {

namespace {

const QString kFolderName = QStringLiteral("parlavox_tmp_dir");

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString baseDirectory()
{
    const QString base = core::privateRuntimeBase();
    // Going on with an empty base would put the folder directly under the file system's root.
    if (base.isEmpty()) throw AudioCacheError("The user cache folder is unknown");
    return base;
}

} // namespace

QString audioCacheDirectoryPath()
{
    return baseDirectory() + QLatin1Char('/') + kFolderName;
}

QString audioCacheDirectory()
{
    const QString path = audioCacheDirectoryPath();
    const QString parent = QFileInfo(path).path();
    if (!QDir().mkpath(parent)) {
        throw AudioCacheError(QStringLiteral("Could not create %1").arg(parent).toStdString());
    }
    const QByteArray native = QFile::encodeName(path);
    // Created by mkdir rather than mkpath, so that the folder has mode 0700 from its first moment.
    // One that already exists is no error here: the checks below decide whether it can be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        throw AudioCacheError(QStringLiteral("Could not create the audio cache folder %1: %2")
                                  .arg(path, systemError(errno))
                                  .toStdString());
    }
    // Open without following a link, then check and tighten the folder actually opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, since building the messages may change errno.
        const int error = errno;
        const QString why = error == ELOOP ? QStringLiteral("it is a symbolic link")
            : error == ENOTDIR             ? QStringLiteral("it is not a folder")
                                           : systemError(error);
        throw AudioCacheError(QStringLiteral("Unsafe audio cache folder %1: %2").arg(path, why).toStdString());
    }
    struct stat info {};
    // Collected rather than thrown on the spot, so that the descriptor is closed on every path.
    QString problem;
    if (::fstat(fd, &info) != 0) {
        problem = systemError(errno);
    } else if (info.st_uid != ::geteuid()) {
        problem = QStringLiteral("it belongs to another user");
    } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        // Only a failed fchmod ends here. A folder with mode 0755 is first tightened to 0700, and
        // one that already has exactly 0700 is left alone.
        problem = QStringLiteral("its mode cannot be set to 0700: ") + systemError(errno);
    }
    ::close(fd);
    if (!problem.isEmpty()) {
        throw AudioCacheError(QStringLiteral("Unsafe audio cache folder %1: %2").arg(path, problem).toStdString());
    }
    return path;
}

bool clearAudioCache()
{
    QString failure;
    try {
        const QString path = audioCacheDirectoryPath();
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0) {
            // No folder means nothing to delete: this counts as success, and nothing is printed.
            if (errno == ENOENT) return true;
            failure = systemError(errno);
        } else if (!S_ISDIR(info.st_mode)) {
            // A link or a file in the folder's place: remove the entry itself, never a target.
            if (::unlink(native.constData()) != 0) failure = systemError(errno);
        } else if (!QDir(path).removeRecursively()) {
            failure = QStringLiteral("could not delete everything in ") + path;
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty()) {
        core::printLine(QStringLiteral("Error cleaning audio cache : ") + failure);
        return false;
    }
    core::printLine(QStringLiteral("Audio cache cleaned with success!"));
    return true;
}

bool clearAudioCache(const QStringList& keep)
{
    if (keep.isEmpty()) return clearAudioCache();
    QSet<QString> kept;
    for (const QString& path : keep) {
        // Both sides are compared as absolute paths in text form; links are not resolved.
        kept.insert(QFileInfo(path).absoluteFilePath());
        kept.insert(QFileInfo(importSourceRecordPath(path)).absoluteFilePath());
    }
    QString failure;
    const QString path = audioCacheDirectoryPath();
    struct stat info {};
    // A missing folder, or something else in its place, holds no file to keep, so the full
    // clearing deals with it.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return clearAudioCache();
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A kept name protects only a regular file: a link or a folder under that name is deleted
        // like the rest.
        if (kept.contains(entry.absoluteFilePath()) && entry.isFile() && !entry.isSymLink()) continue;
        // A link to a folder is removed as an entry; going into it would delete files outside the
        // cache.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                                 : QFile::remove(entry.absoluteFilePath());
        // The loop goes on after a failure, so as much as possible is deleted; the last failure is
        // the one printed.
        if (!removed) failure = QStringLiteral("could not delete ") + entry.absoluteFilePath();
    }
    if (!failure.isEmpty()) {
        core::printLine(QStringLiteral("Error cleaning audio cache : ") + failure);
        return false;
    }
    core::printLine(QStringLiteral("Audio cache cleaned with success!"));
    return true;
}

bool isAudioCacheFull()
{
    const QStorageInfo storage(audioCacheDirectoryPath());
    if (!storage.isValid() || !storage.isReady()) return false;
    const qint64 available = storage.bytesAvailable();
    // A negative value means the space is unknown, which does not count as full. Exactly 1,048,576
    // free bytes are still enough; one less is not.
    return available >= 0 && available < kAudioCacheFullMargin;
}

} // namespace parlavox::audio
