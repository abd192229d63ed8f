#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test program runs inside a QApplication (offscreen unless a display is given) with
// private folders for settings, application data and caches.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    // A private runtime folder too (the audio cache lives there); PulseAudio stays reachable.
    const QByteArray sharedRuntime = qgetenv("XDG_RUNTIME_DIR");
    if (!sharedRuntime.isEmpty() && qEnvironmentVariableIsEmpty("PULSE_SERVER")
        && QFileInfo::exists(QString::fromLocal8Bit(sharedRuntime) + "/pulse/native")) {
        qputenv("PULSE_SERVER", "unix:" + sharedRuntime + "/pulse/native");
    }
    QDir(home.path()).mkdir("runtime");
    QFile::setPermissions(home.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("parlavox-tests");
    QApplication::setApplicationName("parlavox");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
