// The root view over the application's own modules, as the start-up builds them: the real
// store, encrypted database, keychain and services, with the Runner's channels played by fakes.
#include "app/application/app_controller.h"
#include "app/application/dictation_controller.h"
#include "app/application/kept_takes.h"
#include "app/application/app_state.h"
#include "app/application/operation_queue_runner.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/application/startup_purge.h"
#include "app/audio/audio_cache_directory.h"
#include "app/audio/wav_format.h"
#include "app/core/bootstrap_config.h"
#include "app/core/app_notices.h"
#include "app/core/console.h"
#include "app/core/preferences_store.h"
#include "app/kit/translator.h"
#include "app/desktop/dictation_target_client.h"
#include "app/desktop/overlay_client.h"
#include "app/models/model_catalogue.h"
#include "app/screens/shell/app_root.h"
#include "app/speech/transcription_engines.h"
#include "app/screens/shell/root_module.h"
#include "app/storage/database_provider.h"
#include "app/storage/report_repository.h"
#include "app/storage/report_service.h"
#include "engine/engine.h"

#include "desktop/fake_channel.h"
#include "speech/speech_fixtures.h"
#include "support/async.h"
#include "support/pipe_source.h"
#include "selected_whisper_model.h"
#include "window_close.h"
#include "window_driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::FakeChannel;
using parlavox::testing::waitUntil;

namespace {

// A data folder (database, models) of its own for one fixture, or the one given.
struct PrivateDataHome {
    explicit PrivateDataHome(const QString& given = {}) : given(given), previous(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", (given.isEmpty() ? dir.path() : given).toUtf8());
    }
    ~PrivateDataHome() { qputenv("XDG_DATA_HOME", previous); }
    QTemporaryDir dir;
    QString given;
    QByteArray previous;
};

struct ShellRootFixture {
    // `shown`: the root view is loaded and shown in the window, as the start-up does. `data`:
    // the data folder of an earlier run to start on.
    explicit ShellRootFixture(bool shown = false, const QString& data = {}) : dataHome(data), shown_(shown)
    {
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
        target.answer = [](const engine::MethodCall& call) {
            if (call.method == QStringLiteral("isTargetValid")) return engine::ChannelReply::value(true);
            if (call.method == QStringLiteral("deliver")) {
                return engine::ChannelReply::value(
                    QVariantMap{{"status", "delivered"}, {"appName", "Notes"}, {"mode", "paste"}});
            }
            return engine::ChannelReply::value();
        };
        if (shown_) show();
        root.initState();
        await(controller().start());
    }
    ~ShellRootFixture()
    {
        if (shown_) {
            // The view first, then what it shows.
            engine.view().setSource(QUrl());
            QCoreApplication::processEvents();
            for (const QString& warning : warnings) ADD_FAILURE() << "QML warning: " << warning.toStdString();
        }
        preferences.instance().remove(application::PrefsAppConfigRepository::preferenceKey);
    }

    void show()
    {
        QObject::connect(&engine.qmlEngine(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& e : list) warnings << e.toString();
        });
        modules.setTranslator(*kit::Translator::forEngine(&engine.qmlEngine()));
        modules.setEngine(&engine.qmlEngine());
        kit::Translator::forEngine(&engine.qmlEngine())->setLocaleTag("fr");
        QQuickView& view = engine.view();
        view.setInitialProperties({{"appRoot", QVariant::fromValue<QObject*>(&root)}});
        view.setSource(QUrl("qrc:/qt/qml/Parlavox/Screens/AppRoot.qml"));
        EXPECT_EQ(view.status(), QQuickView::Ready);
        view.resize(1280, 800);
        view.show();
    }

    application::AppController& controller() { return modules.get<application::AppController>(); }
    application::AppState& state() { return modules.get<application::AppState>(); }
    bool queueIsIdle() { return state().operationQueue().isEmpty() && !state().currentOperation(); }

    // The generated whisper.cpp model, loaded and selected: takes are transcribed.
    void loadWhisperModel(const QTemporaryDir& scratch)
    {
        parlavox::testing::loadWhisperModel(modules.get<speech::TranscriptionEngines>(), state(), scratch);
    }
    int noticesTitled(const QString& key)
    {
        int count = 0;
        for (const core::AppNotice& notice : modules.get<core::AppNotices>().notices()) count += notice.titleKey == key;
        return count;
    }

    // A take's WAV in the audio cache, as the recorder leaves it.
    QString takeInCache()
    {
        const QString path = QDir(audio::audioCacheDirectory())
                                 .filePath("recording_" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".wav");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(audio::buildWavHeader(1, 3200, 16000));
        file.write(QByteArray(3200, '\0'));
        return path;
    }
    // Another file of the audio cache, `name` relative to its folder.
    QString fileInCache(const QString& name)
    {
        const QString path = QDir(audio::audioCacheDirectory()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    PrivateDataHome dataHome;
    core::BootstrapConfig bootstrap;
    core::PreferencesStore preferences;
    application::PrefsAppConfigRepository config{preferences};
    engine::Engine engine{QStringList()};
    FakeChannel target{engine.messenger(), desktop::DictationTargetClient::channelName};
    FakeChannel overlay{engine.messenger(), desktop::OverlayClient::channelName};
    screens::RootModule modules{bootstrap, preferences, config, engine.messenger(), keyName(dataHome.given)};
    screens::AppRoot root{modules, engine.view(), engine.qmlEngine()};
    QStringList warnings;

private:
    // The keychain entry of the database key: the data folder of an earlier run keeps its own.
    static QString keyName(const QString& data)
    {
        return "parlavox-test-"
            + (data.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : QFileInfo(data).fileName());
    }

    bool shown_ = false;
};

} // namespace

// Kept takes stay through closes until the physician adds or discards them; an erase at close
// erases them with the rest of the data and keeps only the takes still waiting in the queue.
TEST(ShellRoot, ClosingKeepsTheTakesSaidToBeKeptUntilAddedOrDiscarded)
{
    // Takes that earlier tests of this program left in the shared audio cache are not this test's.
    for (const QString& path : application::takesLeftInAudioCache()) QFile::remove(path);
    for (const bool keepData : {true, false}) {
        SCOPED_TRACE(keepData ? "data kept" : "data erased");
        QStringList kept;
        {
            ShellRootFixture f;
            QStringList console;
            const core::PrintHook previous = core::setPrintHook([&](const QString& line) { console << line; });
            await(f.controller().setConfigField(&application::AppConfig::keepDataOnClose, keepData));
            const core::ReportPtr report = await(f.controller().createReport("Consultation"));

            // A take whose transcription fails: the model is said to be ready, none is loaded.
            {
                application::StateAction action;
                f.state().setSelectedModel(models::ModelCatalogue::defaultTranscriptionModel());
                f.state().setLoadModelStatus(models::LoadModelStatus::ready);
            }
            const QString failed = f.takeInCache();
            f.controller().enqueueTranscription(report, "fr", failed, std::nullopt, std::nullopt, true);
            ASSERT_TRUE(waitUntil([&] {
                return f.noticesTitled(application::OperationQueueRunner::failureTitleKey) == 1
                    && f.state().operationQueue().isEmpty() && !f.state().currentOperation();
            }));
            // No model is ready: the next take waits in the queue.
            f.state().setLoadModelStatus(models::LoadModelStatus::idle);
            const QString queued = f.takeInCache();
            f.controller().enqueueTranscription(report, "fr", queued, std::nullopt, std::nullopt, true);
            ASSERT_EQ(f.state().operationQueue().size(), 1);
            // A take that ends with no report to receive it.
            const QString unqueued = f.takeInCache();
            f.controller().reportUnqueuedTake(unqueued, std::nullopt);
            ASSERT_EQ(f.noticesTitled(application::AppController::takeNotQueuedTitleKey), 1);
            // What the rest of the cache holds.
            const QString leftOver = f.takeInCache();
            const QString microphoneTest = f.fileInCache("microphone_test.wav");
            const QString playback = f.fileInCache("playback/take.wav");

            await(f.root.handleWindowClose());
            core::setPrintHook(previous);
            const QString printed = console.join('\n');
            EXPECT_FALSE(printed.contains("on close failed")) << printed.toStdString();
            kept = keepData ? QStringList{failed, queued, unqueued} : QStringList{queued};
            for (const QString& path : kept) {
                EXPECT_TRUE(QFile::exists(path)) << path.toStdString() << " is gone:\n" << printed.toStdString();
            }
            QStringList cleaned{leftOver, microphoneTest, playback};
            if (!keepData) cleaned << failed << unqueued;
            for (const QString& path : cleaned) {
                EXPECT_FALSE(QFile::exists(path)) << "the rest of the audio cache is cleaned: " << path.toStdString();
            }

            // The next start's purge keeps them and the splash lists them, whatever the policy.
            application::purgeDataAtStartup(f.preferences);
            QStringList listed = application::takesLeftInAudioCache();
            listed.sort();
            kept.sort();
            EXPECT_EQ(listed, kept);
        }
        // The next run offers them: its close keeps them while undecided, unless it erases.
        {
            ShellRootFixture next;
            await(next.controller().setConfigField(&application::AppConfig::keepDataOnClose, keepData));
            QStringList offered = next.modules.get<application::KeptTakes>().files();
            offered.sort();
            EXPECT_EQ(offered, kept);
            await(next.root.handleWindowClose());
            for (const QString& path : kept) EXPECT_EQ(QFile::exists(path), keepData) << path.toStdString();
        }
        if (!keepData) continue;
        // Discarded, they are gone.
        ShellRootFixture last;
        ASSERT_EQ(last.modules.get<application::KeptTakes>().files().size(), kept.size());
        last.modules.get<application::KeptTakes>().discard();
        for (const QString& path : kept) EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
        await(last.root.handleWindowClose());
        EXPECT_TRUE(application::takesLeftInAudioCache().isEmpty());
    }
}

TEST(ShellRoot, FinishedTakesReachTheirTargetAndEveryTokenGoesBack)
{
    ShellRootFixture f;
    core::DictationTargetArming arming;
    arming.token = "tok-1";

    // A finished take is delivered to the target captured at its start, then released.
    auto take = std::make_shared<core::Transcription>("raw words", "Tension normale.", std::chrono::seconds(2),
                                                      QList<core::LexiconCorrection>(), std::nullopt, std::nullopt);
    f.controller().emitOutcome(take, arming);
    ASSERT_TRUE(waitUntil([&] { return f.target.methods().contains("releaseTarget"); }))
        << f.target.methods().join(',').toStdString();
    EXPECT_EQ(f.target.methods(), (QStringList{"isTargetValid", "deliver", "releaseTarget"}));
    EXPECT_EQ(f.target.arguments(1).value("text"), "Tension normale. ");
    EXPECT_EQ(f.target.arguments(2).value("token"), "tok-1");

    // A take the queue cannot place gives its token back through the same channel.
    f.target.calls.clear();
    arming.token = "tok-2";
    f.controller().reportUnqueuedTake(f.takeInCache(), arming);
    ASSERT_TRUE(waitUntil([&] { return !f.target.calls.isEmpty(); }));
    EXPECT_EQ(f.target.methods(), QStringList{"releaseTarget"});
    EXPECT_EQ(f.target.arguments(0).value("token"), "tok-2");
}

TEST(ShellRoot, TheOverlayFollowsTheWindowOnTheDashboardOnly)
{
    ShellRootFixture f;
    await(f.controller().setConfigField(&application::AppConfig::useOverlayMode, true));
    await(f.controller().createReport("Consultation"));

    f.root.onWindowMinimize();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.overlay.methods().contains("show")) << "not on the splash page";

    f.modules.router().navigateTo(screens::RootModule::dashboardPath);
    ASSERT_TRUE(waitUntil([&] { return f.root.isOnDashboard(); }));
    f.root.onWindowMinimize();
    ASSERT_TRUE(waitUntil([&] { return f.overlay.methods().contains("show"); }));
    f.root.onWindowFocus();
    ASSERT_TRUE(waitUntil([&] { return f.overlay.methods().contains("hide"); }))
        << f.overlay.methods().join(',').toStdString();
    await(f.root.handleWindowClose());
}

// The model's preload waits for the main window's first frame: the root view opens the way
// when its window shows one.
TEST(ShellRoot, TheWindowsFirstFrameOpensTheWayToThePreload)
{
    ShellRootFixture f;
    EXPECT_FALSE(f.modules.firstFrame().isOpen()) << "no frame yet";
    f.engine.view().resize(640, 480);
    f.engine.view().show();
    EXPECT_TRUE(waitUntil([&] { return f.modules.firstFrame().isOpen(); }));
}

// Edits that could not be written (the database cannot be opened) are not dropped silently at
// close: the window asks first. Another try writes them once the database is back; closing
// without them is the physician's choice.
TEST(ShellRoot, ClosingAsksBeforeEditsThatCouldNotBeSavedAreLost)
{
    for (const bool closeWithout : {false, true}) {
        SCOPED_TRACE(closeWithout ? "closed without them" : "tried again");
        ShellRootFixture f(true);
        await(f.controller().setConfigField(&application::AppConfig::hasCompletedSetup, true));
        storage::DatabaseProvider& database = f.modules.get<storage::DatabaseProvider>();
        storage::ReportService& reports = f.modules.get<storage::ReportService>();
        const core::ReportPtr report = await(f.controller().createReport("Consultation"));
        ASSERT_TRUE(report);
        parlavox::testing::WindowDriver driver(&f.engine.view());
        f.modules.router().navigateTo(screens::RootModule::dashboardPath);
        ASSERT_TRUE(waitUntil([&] { return f.root.isOnDashboard(); }));

        // The database folder goes (a file in its place): the next edit cannot be written.
        await(database.close());
        const QString folder = database.databaseDirectory();
        ASSERT_TRUE(QDir().rename(folder, folder + ".aside"));
        {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        report->title = "Consultation du matin";
        reports.scheduleReportWrite(report);
        await(reports.flush());
        ASSERT_EQ(reports.pendingWriteCount(), 1);

        bool closed = false;
        parlavox::testing::startWindowClose(f.root, closed);
        QQuickItem* retry = driver.waitFor("closeUnsavedRetry");
        ASSERT_NE(retry, nullptr);
        EXPECT_FALSE(f.root.isClosing()) << "nothing closes before the answer";
        if (!closeWithout) {
            QDir().mkpath(PARLAVOX_GALLERY_DIR "/screens");
            EXPECT_TRUE(
                f.engine.view().grabWindow().save(PARLAVOX_GALLERY_DIR "/screens/close_unsaved_edits_fr_light.png"));
        }
        if (closeWithout) {
            driver.clickShown("closeUnsavedDiscard");
        } else {
            // Asked again while the database is still away, then once it is back.
            const QPointer<QQuickItem> first(retry);
            driver.click(retry);
            ASSERT_TRUE(waitUntil([&] {
                QQuickItem* again = driver.find("closeUnsavedRetry");
                return first.isNull() && again && parlavox::testing::effectiveOpacity(again) >= 1.0;
            })) << "asked again";
            ASSERT_TRUE(QFile::remove(folder));
            ASSERT_TRUE(QDir().rename(folder + ".aside", folder));
            driver.clickShown("closeUnsavedRetry");
        }
        ASSERT_TRUE(waitUntil([&] { return closed; }, 20000));
        if (closeWithout) {
            ASSERT_TRUE(QFile::remove(folder));
            ASSERT_TRUE(QDir().rename(folder + ".aside", folder));
        }

        storage::ReportRepository stored(database);
        const QList<core::ReportPtr> after = await(stored.loadAll());
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after.first()->title, closeWithout ? "Consultation" : "Consultation du matin");
        await(database.close());
    }
}

// Closing on a full disk without saving keeps a take's audio; the next start adds it to the
// report it was dictated into, not to the report selected then.
TEST(ShellRoot, ATakeKeptByAClosingWithoutSavingGoesBackToItsReport)
{
    for (const QString& path : application::takesLeftInAudioCache()) QFile::remove(path);
    QTemporaryDir scratch;
    const QByteArray speech = parlavox::testing::makeSpeechPcm(scratch, QStringLiteral("Douleur thoracique."));
    parlavox::testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    QString dictatedInto;
    QTemporaryDir data;
    {
        ShellRootFixture f(true, data.path());
        await(f.controller().updateConfig([&](application::AppConfig& config) {
            config.hasCompletedSetup = true;
            config.inputDeviceId = microphone.deviceId();
            config.insertIntoActiveApp = false;
        }));
        f.loadWhisperModel(scratch);
        const core::ReportPtr report = await(f.controller().createReport("Consultation M. Dupont - thorax"));
        ASSERT_TRUE(report);
        dictatedInto = report->id;
        parlavox::testing::WindowDriver driver(&f.engine.view());
        f.modules.router().navigateTo(screens::RootModule::dashboardPath);
        ASSERT_TRUE(waitUntil([&] { return f.root.isOnDashboard(); }));

        // The disk fills up (the database folder becomes a file): the dictated take is
        // transcribed, but neither it nor its audio can be written.
        storage::DatabaseProvider& database = f.modules.get<storage::DatabaseProvider>();
        await(database.close());
        const QString folder = database.databaseDirectory();
        ASSERT_TRUE(QDir().rename(folder, folder + ".aside"));
        {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        auto& dictation = f.modules.get<application::DictationController>();
        ASSERT_EQ(await(dictation.toggle("fr", "Nouveau compte rendu")), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return f.state().sessionRecorder()->isRecording(); }));
        microphone.feed(speech);
        ASSERT_TRUE(waitUntil([&] { return !microphone.isFeeding(); }));
        ASSERT_EQ(await(dictation.toggle("fr", "Nouveau compte rendu")), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return f.queueIsIdle(); }, 240000));
        const QStringList unstored = f.modules.get<storage::ReportService>().unstoredAudioFiles();
        ASSERT_EQ(unstored.size(), 1);

        // Closed without saving: the take's audio stays for the next start.
        bool closed = false;
        parlavox::testing::startWindowClose(f.root, closed);
        driver.clickShown("closeUnsavedDiscard");
        ASSERT_TRUE(waitUntil([&] { return closed; }, 20000));
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(folder + ".aside", folder));
        ASSERT_TRUE(QFile::exists(unstored.first()));
    }

    // The next start shows another report, newer; adding the kept take puts it in its own.
    ShellRootFixture next(false, data.path());
    next.loadWhisperModel(scratch);
    const core::ReportPtr other = await(next.controller().createReport("Neuer Bericht"));
    ASSERT_TRUE(other);
    auto& kept = next.modules.get<application::KeptTakes>();
    ASSERT_EQ(kept.files().size(), 1);
    await(kept.addToReport("fr", "Nouveau compte rendu"), 240000);
    ASSERT_TRUE(waitUntil([&] { return next.queueIsIdle(); }, 240000));
    core::ReportPtr dictated;
    for (const core::ReportPtr& report : next.state().reports().value().value_or(QList<core::ReportPtr>())) {
        if (report->id == dictatedInto) dictated = report;
    }
    ASSERT_TRUE(dictated);
    EXPECT_EQ(dictated->transcriptions.size(), 1);
    EXPECT_TRUE(other->transcriptions.isEmpty());
    EXPECT_TRUE(kept.files().isEmpty());
    await(next.root.handleWindowClose());
}
