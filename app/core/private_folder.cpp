/*
 * Creates and checks folders and files that are private to the current user, and resolves the
 * application's data and runtime locations. makePrivateDirectory() creates what is missing;
 * ensurePrivateDirectory() builds on it, then checks owner and mode through an open descriptor, as
 * openPrivateFile() does for files. When these fail they throw core::Error with the path and the
 * reason.
 */
#include "private_folder.h"

#include "app/core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace parlavox::core {

namespace {

core::Error systemError(const char* what, const QString& path, int error)
{
    // The error number comes in as an argument, read before the string building here can change
    // errno.
    return core::Error(std::string(what) + " " + path.toStdString() + ": " + std::strerror(error));
}

// $XDG_RUNTIME_DIR qualifies when it is an absolute path to a folder of ours that nobody else
// can enter and that we can write to.
bool isUsableRuntimeDirectory(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) return false;
    // The mask 077 covers the group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and
    // fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0
        && ::access(native.constData(), W_OK | X_OK) == 0;
}

} // namespace

void makePrivateDirectory(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // An existing folder keeps the mode it has; tightening is left to ensurePrivateDirectory().
    // isDir() follows links, so a link to a folder also returns here.
    if (QFileInfo(clean).isDir()) return;
    // Create from the first missing ancestor down, each one 0700.
    QStringList missing;
    // With only /a present, /a/b/c yields the list /a/b, /a/b/c. exists() is false for a dangling
    // link, so the link test is what stops the walk there.
    for (QString at = clean; !QFileInfo::exists(at) && !QFileInfo(at).isSymLink(); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at) break;
    }
    for (const QString& folder : std::as_const(missing)) {
        // EEXIST is accepted because another process may create the folder after the walk; the
        // lstat below decides whether the final path is a folder.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            throw systemError("Cannot create folder", folder, errno);
        }
    }
    struct stat st {};
    if (::lstat(QFile::encodeName(clean).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw core::Error("Not a folder: " + clean.toStdString());
    }
}

void ensurePrivateDirectory(const QString& path)
{
    makePrivateDirectory(path);
    const QByteArray native = QFile::encodeName(path);
    // Open without following a link, then check and tighten the folder actually opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw systemError("Cannot open folder", path, errno);
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (st.st_uid != ::geteuid()) {
        problem = "it belongs to another user";
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        problem = std::string("its mode cannot be made private: ") + std::strerror(errno);
    }
    ::close(fd);
    // The reason is collected first so that one close covers success and failure alike before the
    // throw.
    if (!problem.empty()) {
        throw core::Error("Unsafe folder " + path.toStdString() + ": " + problem);
    }
}

int openPrivateFile(const QString& path)
{
    // O_CREAT makes a missing file, empty and 0600, and existing content stays because nothing
    // truncates it. O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO,
    // which the plain-file check then refuses.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          0600);
    if (fd < 0) throw systemError("Cannot open file", path, errno);
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "it is not a plain file";
    } else if (st.st_uid != ::geteuid()) {
        problem = "it belongs to another user";
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
        problem = std::string("its mode cannot be made private: ") + std::strerror(errno);
    }
    if (!problem.empty()) {
        ::close(fd);
        throw core::Error("Unsafe file " + path.toStdString() + ": " + problem);
    }
    // The caller owns this read-only descriptor and must close it, as ensurePrivateFile() does at
    // once.
    return fd;
}

void ensurePrivateFile(const QString& path)
{
    ::close(openPrivateFile(path));
}

QString applicationSupportPath()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty location would turn every path into one at the file system's root.
    if (support.isEmpty()) throw core::Error("The application-support folder is unknown");
    return support;
}

QString privateApplicationSupportDirectory()
{
    const QString support = applicationSupportPath();
    ensurePrivateDirectory(support);
    return support;
}

QString privateRuntimeBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isUsableRuntimeDirectory(runtime)) return QDir::cleanPath(runtime);
    // This path is only looked up: the mode and owner tests above apply to the runtime folder
    // alone.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

} // namespace parlavox::core
