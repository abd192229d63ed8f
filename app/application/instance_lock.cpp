/*
 * Derives where a data folder's lock file sits and holds an flock on it through an open
 * descriptor. The descriptor is stored only once the lock is held, so fd_ >= 0 means held, and
 * closing it in the destructor releases the lock.
 */
#include "app/application/instance_lock.h"

#include "app/core/error.h"
#include "app/core/private_folder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace parlavox::application {

QString instanceLockPath(const QString& applicationSupport)
{
    // cleanPath drops a trailing slash, which would leave fileName() empty: "/a/b/" gives
    // "/a/b.lock".
    const QFileInfo folder(QDir::cleanPath(applicationSupport));
    return folder.path() + QLatin1Char('/') + folder.fileName() + QStringLiteral(".lock");
}

InstanceLock::InstanceLock(QString path) : path_(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::tryLock()
{
    if (fd_ >= 0) return true;
    core::makePrivateDirectory(QFileInfo(path_).path());
    const int fd = core::openPrivateFile(path_);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return false;
        throw core::Error("Cannot lock " + path_.toStdString() + ": " + std::strerror(error));
    }
    fd_ = fd;
    return true;
}

} // namespace parlavox::application
