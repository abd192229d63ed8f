#pragma once

// The `parlavox` executable run as a physician runs it, for the journeys of this folder: a home
// of its own (models, settings, database), one run of the program with its output read as it
// comes, and the desktop gestures the journeys share.
#include "app/models/model_catalogue.h"
#include "app/models/verification_cache.h"
#include "app/storage/database_provider.h"
#include "app/storage/qt_keychain_store.h"
#include "app/storage/report_repository.h"
#include "support/async.h"
#include "support/range_http_server.h"
#include "x11_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace parlavox::testing {

inline QString runnerPath()
{
    return QCoreApplication::applicationDirPath() + "/parlavox";
}

// One home for every start of the journey.
struct Home {
    QTemporaryDir dir;
    RangeHttpServer releases;
    // The system locale the application starts in ("pt_BR.UTF-8"), or the harness's.
    QString locale;

    QString dataHome() const { return dir.filePath("share"); }
    QString configFile() const { return dir.filePath("config/Parlavox/parlavox.conf"); }
    QString supportDir() const { return dataHome() + "/Parlavox/parlavox"; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("HOME", dir.path());
        environment.insert("XDG_DATA_HOME", dataHome());
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        environment.insert("PARLAVOX_RELEASE_ENDPOINT", releases.url("/").toString());
        if (!locale.isEmpty()) {
            environment.insert("LANG", locale);
            environment.insert("LC_ALL", locale);
            environment.remove("LANGUAGE");
        }
        // No model is fetched from the network: every host is this machine, where nothing answers.
        for (const char* host : {"PARLAVOX_MODEL_HUB_HOST", "PARLAVOX_RELEASE_HOST", "PARLAVOX_MIRROR_HOST"}) {
            environment.insert(host, "localhost");
        }
        return environment;
    }

    // The Parakeet model of the catalogue, generated, with its verification on record, chosen
    // as the transcription model (an archive model: no catalogue size to reach); the
    // microphone and the global hot key (Ctrl+Alt+D) chosen too, with `settings` (JSON members).
    void installModel(const QString& microphone, const QString& settings = R"("hasCompletedSetup":false)")
    {
        const auto descriptor = models::findModelDescriptor(QStringLiteral("parakeet-tdt-0.6b-v3"),
                                                            models::ModelKind::transcription);
        ASSERT_TRUE(descriptor.has_value());
        const QString folder = supportDir() + "/models/" + *descriptor->archiveDirectory;
        QProcess make;
        make.start("/usr/bin/python3", {PARLAVOX_TOOLS_DIR "/make_parakeet_model.py", folder});
        ASSERT_TRUE(make.waitForFinished(120000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        const auto fingerprint = models::VerificationCache::modelFingerprint(
            *descriptor, folder + "/" + descriptor->extractedChecksums.first().first);
        ASSERT_TRUE(fingerprint.has_value());
        QDir().mkpath(QFileInfo(configFile()).path());
        QSettings stored(configFile(), QSettings::IniFormat);
        stored.setValue("model_verification_cache_v1",
                        QString("{\"%1\":\"%2\"}").arg(descriptor->fileName, *fingerprint));
        // A record without "hasCompletedSetup" counts as an older install whose setup is done.
        stored.setValue("app_config",
                        QString(R"({%1,"enableGlobalHotkey":true,"inputDeviceId":"%2",)"
                                R"("selectedModelIds":{"transcription":"parakeet-tdt-0.6b-v3"}})")
                            .arg(settings, microphone));
    }

    // The reports in the application's encrypted database, opened with the key it keeps in the
    // keychain.
    QList<core::ReportPtr> storedReports() const
    {
        storage::QtKeychainStore keys;
        storage::DatabaseProvider provider(keys, supportDir() + "/databases");
        storage::ReportRepository repository(provider);
        const QList<core::ReportPtr> reports = await(repository.loadAll());
        await(provider.close());
        return reports;
    }

    // Writes a report into the application's encrypted database, as a run that made it would.
    void storeReport(const core::ReportPtr& report) const
    {
        storage::QtKeychainStore keys;
        storage::DatabaseProvider provider(keys, supportDir() + "/databases");
        storage::ReportRepository repository(provider);
        await(repository.saveReport(report));
        await(provider.close());
    }

    QVariant setting(const QString& key) const
    {
        QSettings settings(configFile(), QSettings::IniFormat);
        return settings.value(key);
    }
};

// One run of the executable; its output is read as it comes.
struct AppRun {
    QProcess process;
    QString out;
    QString err;

    // `environment` replaces the home's own when given.
    AppRun(const Home& home, const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment())
    {
        process.setProcessEnvironment(environment.isEmpty() ? home.environment() : environment);
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { out += QString::fromUtf8(process.readAllStandardOutput()); });
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { err += QString::fromUtf8(process.readAllStandardError()); });
        process.start(runnerPath(), arguments);
    }
    ~AppRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool saw(const QString& text, int timeoutMs = 60000)
    {
        return waitUntil([&] { return out.contains(text) || err.contains(text); }, timeoutMs);
    }
    bool finished(int timeoutMs = 60000)
    {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QString all() const { return out + err; }
};

// The main button of a dialog of that size centred in the window (its bottom-right corner is
// 26 in from the dialog's).
inline QPoint dialogMainButton(const QRect& window, QSize dialog)
{
    const QPoint corner = window.topLeft()
        + QPoint((window.width() + dialog.width()) / 2, (window.height() + dialog.height()) / 2);
    return corner - QPoint(26 + 30, 26 + 16);
}

// The takes the recorder is writing or that wait for their transcription.
inline QStringList takesInAudioCache()
{
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/parlavox_tmp_dir")
        .entryList({"recording_*.wav"}, QDir::Files);
}

inline void pressGlobalHotkey(TestKeyboard& keyboard)
{
    keyboard.press(XK_Control_L);
    keyboard.press(XK_Alt_L);
    keyboard.press(XK_d);
    keyboard.release(XK_d);
    keyboard.release(XK_Alt_L);
    keyboard.release(XK_Control_L);
}

} // namespace parlavox::testing
