#pragma once

#include <QString>

namespace parlavox::application {

// The lock file of a user data folder: beside the folder rather than in it, so that the wipe,
// which removes the folder, holds it to the end. "<parent>/<folder name>.lock".
QString instanceLockPath(const QString& applicationSupport);

// An exclusive advisory lock (flock) on a file, held as long as the object lives. The system
// drops it with the process however that ends (kill -9, a power cut), so a lock file left
// behind never stops a later start; child processes do not inherit it.
class InstanceLock {
public:
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock when it is free: true when held now, false when another holder has it.
    // The file (and a missing parent folder) is created, readable by the user only. Throws
    // core::Error when it cannot be created, is not a plain file of this user (a link, a
    // folder), or cannot be locked.
    bool tryLock();

private:
    QString path_;
    int fd_ = -1;
};

} // namespace parlavox::application
