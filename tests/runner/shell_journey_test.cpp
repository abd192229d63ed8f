// The whole application as a physician starts it: the `parlavox` executable on the harness's
// X display, keychain and PulseAudio (its microphone a pipe source fed with speech), over a
// home of its own with a generated model in its models folder and the release endpoint on a
// loopback server.
#include "app_journey.h"
#include "support/pipe_source.h"

#include <QtTest/QTest>

#include <memory>

using namespace parlavox;
using namespace parlavox::testing;

namespace {

// The application on its dashboard with a model, a microphone that will say a sentence, the
// settings given and its hot key registered, and its window found.
struct HotkeyJourney {
    QTemporaryDir scratch;
    QByteArray speech;
    PipeSource microphone;
    Home home;
    TestDesktop desktop;
    TestKeyboard keyboard;
    std::unique_ptr<AppRun> run;
    unsigned long window = 0;

    void start(const char* sentence, const char* settings)
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
        speech = makeSpeechPcm(scratch, sentence);
        ASSERT_TRUE(microphone.isReady());
        home.installModel(microphone.deviceId(), settings);
        run = std::make_unique<AppRun>(home, QStringList());
        ASSERT_TRUE(run->saw("Route: /dashboard/")) << run->all().toStdString();
        ASSERT_TRUE(run->saw("Global hotkey registered")) << run->all().toStdString();
        ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
    }
};

} // namespace

TEST(ShellJourney, FirstStartToSecondStartThenWipe)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    QTemporaryDir scratch;
    const QByteArray speech = parlavox::testing::makeSpeechPcm(
        scratch, "Le patient présente une douleur thoracique depuis hier soir.");
    ASSERT_GT(speech.size(), 32000);
    PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    Home home;
    home.installModel(microphone.deviceId());
    home.releases.setRoute("/", RangeHttpServer::Route{R"({"version":"9.1.0","downloadUrl":"https://dl.test/p.deb"})"});
    TestDesktop desktop;
    TestKeyboard keyboard;

    // First start: the splash, then the dashboard's first frame opens the setup wizard.
    QRect left;
    {
        AppRun first(home, {});
        ASSERT_TRUE(first.saw("Route: /\n")) << first.all().toStdString();
        ASSERT_TRUE(first.saw("Route: /dashboard/")) << first.all().toStdString();
        // The chosen model was preloaded, after the window's first frame was on screen.
        const qsizetype shown = first.all().indexOf("First frame");
        const qsizetype loaded = first.all().indexOf("sherpa-onnx ready");
        EXPECT_TRUE(shown >= 0 && loaded > shown) << first.all().toStdString();
        EXPECT_FALSE(first.all().contains("No first frame of the main window yet"));
        ASSERT_TRUE(first.saw("opening the setup wizard")) << first.all().toStdString();
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
        const QRect opened = desktop.geometry(window);
        EXPECT_EQ(opened.size(), QSize(1152, 720)) << "the default size on a 1280 x 800 display";
        EXPECT_EQ(home.releases.requests.size(), 1) << "the update check asked the endpoint once";

        // Four steps: next, next, next, finish.
        for (int i = 0; i < 4; ++i) {
            QTest::qWait(700);
            desktop.click(dialogMainButton(desktop.geometry(window), QSize(660, 600)));
        }
        ASSERT_TRUE(waitUntil([&] {
            return home.setting("app_config").toString().contains("\"hasCompletedSetup\":true");
        })) << first.all().toStdString();
        // Then the update found at start-up is offered; a click outside declines it.
        ASSERT_TRUE(first.saw("Version 9.1.0 publiée, 1.0.0 installée : proposition de mise à jour."))
            << first.all().toStdString();
        QTest::qWait(700);
        desktop.click(desktop.geometry(window).topLeft() + QPoint(8, 8));

        // A report dictated with the global hot key: the take is recorded from the microphone,
        // then transcribed into a new report.
        ASSERT_TRUE(first.saw("Global hotkey registered")) << first.all().toStdString();
        pressGlobalHotkey(keyboard);
        ASSERT_TRUE(waitUntil([&] { return !takesInAudioCache().isEmpty(); })) << first.all().toStdString();
        microphone.feed(speech);
        ASSERT_TRUE(waitUntil([&] { return !microphone.isFeeding(); })) << first.all().toStdString();
        pressGlobalHotkey(keyboard);
        ASSERT_TRUE(waitUntil([&] { return takesInAudioCache().isEmpty(); }, 120000))
            << "the take is stored and leaves the audio cache: " << first.all().toStdString();

        // The user moves the window, then closes it.
        left = QRect(opened.x() - 40, opened.y() - 20, 1000, 640);
        desktop.moveResize(window, left);
        ASSERT_TRUE(waitUntil([&] { return home.setting("app_config").toString().contains("\"windowWidth\":1000"); }))
            << first.all().toStdString();
        left = desktop.geometry(window);
        desktop.close(window);
        ASSERT_TRUE(first.finished()) << first.all().toStdString();
        EXPECT_EQ(first.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.process.exitCode(), 0) << first.all().toStdString();
        EXPECT_FALSE(first.all().contains("on close failed")) << first.all().toStdString();
        EXPECT_FALSE(first.all().contains("qrc:") || first.all().contains("QQmlComponent:"))
            << "QML warnings: " << first.all().toStdString();
    }
    EXPECT_TRUE(QFile::exists(home.supportDir() + "/databases/parlavox.db"));
    const QList<core::ReportPtr> dictated = home.storedReports();
    ASSERT_EQ(dictated.size(), 1);
    ASSERT_EQ(dictated.first()->transcriptions.size(), 1);
    const QString text = dictated.first()->transcriptions.first()->content;
    EXPECT_FALSE(text.trimmed().isEmpty());

    // Second start: the same database and key, no wizard, the window where it was left.
    {
        AppRun second(home, {});
        ASSERT_TRUE(second.saw("Route: /dashboard/")) << second.all().toStdString();
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
        EXPECT_TRUE(waitUntil([&] { return desktop.geometry(window) == left; }, 5000))
            << "opened at " << desktop.geometry(window).x() << "," << desktop.geometry(window).y();
        ASSERT_TRUE(second.saw("proposition de mise à jour")) << "not skipped: offered again";
        QTest::qWait(700);
        desktop.click(desktop.geometry(window).topLeft() + QPoint(8, 8));
        QTest::qWait(700);
        desktop.close(window);
        ASSERT_TRUE(second.finished()) << second.all().toStdString();
        EXPECT_EQ(second.process.exitCode(), 0);
        EXPECT_FALSE(second.all().contains("opening the setup wizard"));
        EXPECT_FALSE(second.all().contains("moved aside")) << "the stored key still opens the database";
        const QList<core::ReportPtr> found = home.storedReports();
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first()->id, dictated.first()->id);
        EXPECT_EQ(found.first()->content, dictated.first()->content);
    }

    // The wipe: its dry run lists, its real run removes; preferences survive.
    {
        AppRun dry(home, {"--wipe-user-data", "--dry-run"});
        ASSERT_TRUE(dry.finished());
        EXPECT_EQ(dry.process.exitCode(), 0);
        EXPECT_TRUE(dry.out.startsWith("would remove: " + home.supportDir() + " (")) << dry.all().toStdString();
        EXPECT_TRUE(dry.out.contains("would remove: 1 secure storage entries\n")) << dry.all().toStdString();
        EXPECT_TRUE(QFile::exists(home.supportDir() + "/databases/parlavox.db"));
        const QList<core::ReportPtr> dictated = home.storedReports();
        ASSERT_EQ(dictated.size(), 1);
        ASSERT_EQ(dictated.first()->transcriptions.size(), 1);
        const QString text = dictated.first()->transcriptions.first()->content;
        EXPECT_FALSE(text.trimmed().isEmpty());
    }
    {
        AppRun wipe(home, {"--wipe-user-data"});
        ASSERT_TRUE(wipe.finished());
        EXPECT_EQ(wipe.process.exitCode(), 0);
        EXPECT_TRUE(wipe.out.startsWith("removed: " + home.supportDir() + " (")) << wipe.all().toStdString();
        EXPECT_TRUE(wipe.out.contains("removed: 1 secure storage entries\n")) << wipe.all().toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.supportDir()));
        EXPECT_TRUE(home.setting("app_config").toString().contains("hasCompletedSetup")) << "preferences are kept";
    }
    {
        AppRun again(home, {"--wipe-user-data"});
        ASSERT_TRUE(again.finished());
        EXPECT_EQ(again.out, "nothing to remove\n") << again.all().toStdString();
    }
}

TEST(ShellJourney, AnUnsupportedSystemLocaleGivesFrenchToTheInterfaceAndTheDictation)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    QTemporaryDir scratch;
    const QByteArray speech = parlavox::testing::makeSpeechPcm(scratch, "Tension normale.");
    PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    TestDesktop desktop;
    TestKeyboard keyboard;
    for (const QString locale : {"C.UTF-8", "pt_BR.UTF-8"}) {
        SCOPED_TRACE(locale.toStdString());
        Home home;
        home.locale = locale;
        home.installModel(microphone.deviceId(), R"("hasCompletedSetup":true)");
        AppRun run(home, {});
        ASSERT_TRUE(run.saw("Route: /dashboard/")) << run.all().toStdString();
        EXPECT_TRUE(run.all().contains("Interface language: fr\n")) << run.all().toStdString();
        ASSERT_TRUE(run.saw("Global hotkey registered")) << run.all().toStdString();

        // A take dictated with the hot key is transcribed in French.
        pressGlobalHotkey(keyboard);
        ASSERT_TRUE(waitUntil([&] { return !takesInAudioCache().isEmpty(); })) << run.all().toStdString();
        microphone.feed(speech);
        ASSERT_TRUE(waitUntil([&] { return !microphone.isFeeding(); })) << run.all().toStdString();
        pressGlobalHotkey(keyboard);
        ASSERT_TRUE(run.saw("Running PendingTranscription{")) << run.all().toStdString();
        EXPECT_TRUE(run.all().contains(", language: fr,")) << run.all().toStdString();
        ASSERT_TRUE(waitUntil([&] { return takesInAudioCache().isEmpty(); }, 120000)) << run.all().toStdString();

        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; }));
        desktop.close(window);
        ASSERT_TRUE(run.finished()) << run.all().toStdString();
        EXPECT_EQ(run.process.exitCode(), 0) << run.all().toStdString();
        EXPECT_FALSE(run.all().contains("qrc:") || run.all().contains("QQmlComponent:"))
            << "QML warnings: " << run.all().toStdString();
    }
}

TEST(ShellJourney, TheOverlayShowsOnlyWhenTheWindowGoesToTheBackground)
{
    HotkeyJourney j;
    j.start("Tension normale.", R"("hasCompletedSetup":true,"useOverlayMode":true)");
    if (::testing::Test::HasFatalFailure()) return;
    // As a click would: a busy window manager may not have focused the new window yet.
    j.keyboard.activate(j.window);
    ASSERT_TRUE(j.keyboard.waitActive(j.window));
    // The panel is the application's other top-level window; untitled, it carries its name.
    auto panelShown = [&] {
        const unsigned long panel = j.desktop.findWindow("parlavox");
        return panel != 0 && j.keyboard.isViewable(panel);
    };

    // A take started and stopped with the hot key while the window is in front: its own dictate
    // panel shows the take, no overlay comes over it.
    pressGlobalHotkey(j.keyboard);
    ASSERT_TRUE(waitUntil([&] { return !takesInAudioCache().isEmpty(); })) << j.run->all().toStdString();
    j.microphone.feed(j.speech);
    ASSERT_TRUE(waitUntil([&] { return !j.microphone.isFeeding(); })) << j.run->all().toStdString();
    pressGlobalHotkey(j.keyboard);
    ASSERT_TRUE(waitUntil([&] { return takesInAudioCache().isEmpty(); }, 120000)) << j.run->all().toStdString();
    EXPECT_FALSE(panelShown()) << "the overlay came over the window in front";
    EXPECT_EQ(j.keyboard.activeWindow(), j.window);

    // Another application in front: the overlay shows; back to the window: it goes.
    {
        parlavox::testing::TargetApp other;
        ASSERT_TRUE(other.waitReady());
        j.keyboard.activate(other.window());
        ASSERT_TRUE(j.keyboard.waitActive(other.window()));
        EXPECT_TRUE(waitUntil(panelShown)) << j.run->all().toStdString();
        j.keyboard.activate(j.window);
        EXPECT_TRUE(j.keyboard.waitActive(j.window));
        EXPECT_TRUE(waitUntil([&] { return !panelShown(); })) << j.run->all().toStdString();
    }

    j.desktop.close(j.window);
    ASSERT_TRUE(j.run->finished()) << j.run->all().toStdString();
    EXPECT_EQ(j.run->process.exitCode(), 0) << j.run->all().toStdString();
}

TEST(ShellJourney, TheFirstHotKeyPressAfterAPasteStartsATake)
{
    HotkeyJourney j;
    j.start("Abdomen souple et indolore.", R"("hasCompletedSetup":true,"insertIntoActiveApp":true)");
    if (::testing::Test::HasFatalFailure()) return;

    // Dictated with the hot key into another application.
    parlavox::testing::TargetApp other;
    ASSERT_TRUE(other.waitReady());
    j.keyboard.activate(other.window());
    ASSERT_TRUE(j.keyboard.waitActive(other.window()));
    pressGlobalHotkey(j.keyboard);
    ASSERT_TRUE(waitUntil([&] { return !takesInAudioCache().isEmpty(); })) << j.run->all().toStdString();
    j.microphone.feed(j.speech);
    ASSERT_TRUE(waitUntil([&] { return !j.microphone.isFeeding(); })) << j.run->all().toStdString();
    // The stopping press: its modifiers let go at once, its D held until the text is on its
    // way, and until it has come or for a second.
    j.keyboard.press(XK_Control_L);
    j.keyboard.press(XK_Alt_L);
    j.keyboard.press(XK_d);
    j.keyboard.release(XK_Alt_L);
    j.keyboard.release(XK_Control_L);
    ASSERT_TRUE(j.run->saw("Dictation laid out for insertion", 120000)) << j.run->all().toStdString();
    waitUntil([&] { return !other.text().isEmpty(); }, 1000);
    j.keyboard.release(XK_d);
    ASSERT_TRUE(j.run->saw("Dictation delivered")) << j.run->all().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !other.text().isEmpty(); })) << "nothing pasted";
    ASSERT_TRUE(waitUntil([&] { return takesInAudioCache().isEmpty(); })) << j.run->all().toStdString();

    // Back in the window, the first press starts the next take.
    j.keyboard.activate(j.window);
    ASSERT_TRUE(j.keyboard.waitActive(j.window));
    pressGlobalHotkey(j.keyboard);
    EXPECT_TRUE(waitUntil([&] { return !takesInAudioCache().isEmpty(); }, 10000))
        << "the first press after the paste did nothing: " << j.run->all().toStdString();

    j.desktop.close(j.window);
    ASSERT_TRUE(j.run->finished()) << j.run->all().toStdString();
    EXPECT_EQ(j.run->process.exitCode(), 0) << j.run->all().toStdString();
}
