#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace parlavox::testing {

// A RAM file system of a fixed size, mounted for one test and unmounted after it. Mounting
// needs root (as the tests run in CI); where it is refused, isMounted() is false and the test
// that asked for it fails.
class SizedTmpfs {
public:
    explicit SizedTmpfs(qint64 bytes) : bytes_(bytes)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1,mode=0700").arg(bytes), QStringLiteral("parlavox-test"), dir_.path()});
        mounted_ = mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        if (!mounted_) error_ = QString::fromLocal8Bit(mount.readAllStandardError()) + mount.errorString();
    }
    ~SizedTmpfs()
    {
        if (!mounted_) return;
        // Lazily when a file is still open: the mount goes once it is closed.
        if (QProcess::execute(QStringLiteral("umount"), {dir_.path()}) != 0) {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), dir_.path()});
        }
    }
    SizedTmpfs(const SizedTmpfs&) = delete;
    SizedTmpfs& operator=(const SizedTmpfs&) = delete;

    bool isMounted() const { return mounted_; }
    // Why the mount failed.
    QString error() const { return error_; }
    QString path() const { return dir_.path(); }

    // Takes all but `room` bytes with the file "filler"; false when it could not.
    bool leaveRoom(qint64 room) const
    {
        QFile filler(fillerPath());
        const qint64 taken = bytes_ - room;
        return filler.open(QIODevice::WriteOnly) && filler.write(QByteArray(taken, '\x01')) == taken && filler.flush();
    }
    QString fillerPath() const { return dir_.path() + QStringLiteral("/filler"); }

private:
    qint64 bytes_;
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString error_;
};

// Sets an environment variable for a scope, then puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnvironment()
    {
        if (had_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};

} // namespace parlavox::testing
