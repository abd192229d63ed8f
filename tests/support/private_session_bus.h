#pragma once

#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace parlavox::testing {

// A D-Bus session bus of a test's own: no service on it that the bus could start, unless a
// program is given to start as the Secret Service (one that never answers, say); and the
// Secret Service of gnome-keyring, which the test starts and stops on it at will.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const QString& activatableSecretService = QString())
    {
        QString services;
        if (!activatableSecretService.isEmpty()) {
            QDir(dir_.path()).mkpath(QStringLiteral("services"));
            QFile file(dir_.filePath(QStringLiteral("services/org.freedesktop.secrets.service")));
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" + activatableSecretService.toUtf8()
                           + "\n");
            }
            services = QStringLiteral("<servicedir>%1</servicedir>").arg(dir_.filePath(QStringLiteral("services")));
        }
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(
                QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                               "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>%2"
                               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                    .arg(dir_.path(), services)
                    .toUtf8());
        }
        file.close();
        bus_.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (bus_.waitForStarted() && bus_.waitForReadyRead(10000)) {
            address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        }
    }
    ~PrivateSessionBus()
    {
        stopKeyring();
        bus_.terminate();
        bus_.waitForFinished(5000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QString address() const { return address_; }

    // The environment of a program on this bus.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const
    {
        base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        return base;
    }

    // Runs a program on this bus to its end; its exit code (-1 when it did not end in time).
    int run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
            QByteArray* output = nullptr) const
    {
        QProcess child;
        child.setProcessEnvironment(environment());
        child.start(program, arguments);
        if (!child.waitForStarted()) return -1;
        child.write(input);
        child.closeWriteChannel();
        if (!child.waitForFinished(30000)) {
            child.kill();
            child.waitForFinished();
            return -1;
        }
        if (output) *output = child.readAllStandardOutput();
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    // Someone owns the Secret Service's name on this bus.
    bool hasSecretService() const
    {
        QByteArray reply;
        run(QStringLiteral("dbus-send"),
            {QStringLiteral("--bus=") + address_, QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:org.freedesktop.secrets")},
            {}, &reply);
        return reply.contains("boolean true");
    }

    // Starts gnome-keyring's Secret Service on this bus with its keyrings under `home`, the login
    // keyring unlocked with `password`; true once the service answers on the bus.
    bool startKeyring(const QString& home, const QByteArray& password = "parlavox")
    {
        stopKeyring();
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("HOME"), home);
        // Its keyrings apart from those of the keyring the harness runs.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        // Its control socket apart from any other keyring's.
        QDir(runtime_.path()).mkpath(QStringLiteral("keyring-runtime"));
        QFile::setPermissions(runtime_.filePath(QStringLiteral("keyring-runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.filePath(QStringLiteral("keyring-runtime")));
        keyring_.setProcessEnvironment(env);
        keyring_.start(
            QStringLiteral("gnome-keyring-daemon"),
            {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
        if (!keyring_.waitForStarted()) return false;
        keyring_.write(password);
        keyring_.closeWriteChannel();
        return waitUntil([this] { return hasSecretService(); }, 20000);
    }

    void stopKeyring()
    {
        if (keyring_.state() == QProcess::NotRunning) return;
        keyring_.terminate();
        if (!keyring_.waitForFinished(5000)) {
            keyring_.kill();
            keyring_.waitForFinished(5000);
        }
        waitUntil([this] { return !hasSecretService(); }, 10000);
    }

private:
    QTemporaryDir dir_;
    QTemporaryDir runtime_;
    QProcess bus_;
    QProcess keyring_;
    QString address_;
};

} // namespace parlavox::testing
