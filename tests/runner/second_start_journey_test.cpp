// The `parlavox` executable started again while it runs, as a physician double-clicking the
// launcher does: one application per user data folder, the running one brought to the front.
#include "app_journey.h"

#include "app/core/report.h"

using namespace parlavox;
using namespace parlavox::testing;

namespace {

// Lower-case letters and spaces, one key at a time, into the field that has the focus.
void typeText(TestKeyboard& keyboard, const QString& text)
{
    for (const QChar c : text) {
        keyboard.press(c.unicode());
        keyboard.release(c.unicode());
    }
}

QString storedNote(const Home& home)
{
    const QList<core::ReportPtr> reports = home.storedReports();
    return reports.size() == 1 ? reports.first()->llmContent : QStringLiteral("<%1 reports>").arg(reports.size());
}

// Started up to the dashboard, its window found.
unsigned long startToDashboard(AppRun& app, TestDesktop& desktop)
{
    unsigned long window = 0;
    if (!app.saw("Dashboard first frame")) {
        ADD_FAILURE() << app.all().toStdString();
    } else if (!waitUntil([&] { return (window = desktop.findWindow("Parlavox")) != 0; })) {
        ADD_FAILURE() << "no window: " << app.all().toStdString();
    }
    return window;
}

void closeNormally(AppRun& app, TestDesktop& desktop, unsigned long window)
{
    desktop.close(window);
    ASSERT_TRUE(app.finished()) << app.all().toStdString();
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit) << app.all().toStdString();
    EXPECT_EQ(app.process.exitCode(), 0) << app.all().toStdString();
}

} // namespace

TEST(SecondStartJourney, HandsOverToTheRunningApplicationWhichKeepsItsNote)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
    Home home;
    home.installModel(QString(), R"("hasCompletedSetup":true)");
    // A report whose note opens on start.
    const core::ReportPtr report = core::Report::newReport(QStringLiteral("Consultation"));
    report->llmContent = QStringLiteral("douleur");
    home.storeReport(report);
    const QString database = home.supportDir() + "/databases/parlavox.db";
    TestDesktop desktop;
    TestKeyboard keyboard;

    {
        AppRun first(home, {});
        const unsigned long window = startToDashboard(first, desktop);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(keyboard.waitActive(window));
        // At the end of the note's one line, in the card under the tabs.
        desktop.click(desktop.geometry(window).topLeft() + QPoint(1000, 171));
        // The window manager hands the click on once it has handled it: keys typed before that
        // reach the window first, before the note has the caret.
        ASSERT_TRUE(keyboard.waitWindowManagerIdle());
        typeText(keyboard, " thoracique");

        // Another application in front, the window minimised.
        TargetApp other;
        ASSERT_TRUE(other.waitReady());
        ASSERT_TRUE(keyboard.waitActive(other.window()));
        desktop.minimize(window);
        ASSERT_TRUE(waitUntil([&] { return keyboard.netWmState(window).contains("_NET_WM_STATE_HIDDEN"); }));

        // The second start hands over and ends: the first window is restored and active.
        {
            AppRun second(home, {});
            ASSERT_TRUE(second.finished(20000)) << "a second application opened: " << second.all().toStdString();
            EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(second.process.exitCode(), 0) << second.all().toStdString();
            EXPECT_EQ(second.out, "Parlavox is already running: its window is brought to the front.\n")
                << "no start-up step ran: " << second.all().toStdString();
        }
        EXPECT_TRUE(waitUntil([&] {
            return keyboard.activeWindow() == window && keyboard.isViewable(window)
                && !keyboard.netWmState(window).contains("_NET_WM_STATE_HIDDEN");
        })) << first.all().toStdString();

        // The wipe refuses while the application runs, its dry run too, and removes nothing.
        for (const QStringList& arguments : {QStringList{"--wipe-user-data", "--dry-run"}, {"--wipe-user-data"}}) {
            SCOPED_TRACE(arguments.join(' ').toStdString());
            AppRun wipe(home, arguments);
            ASSERT_TRUE(wipe.finished());
            EXPECT_EQ(wipe.process.exitCode(), 1);
            EXPECT_EQ(wipe.err, "user data wipe refused: Parlavox is running; close it first\n");
            EXPECT_EQ(wipe.out, "");
            EXPECT_TRUE(QFile::exists(database));
        }

        // The first goes on, undisturbed: its note takes more, then it closes normally.
        ASSERT_TRUE(keyboard.waitActive(window));
        typeText(keyboard, " depuis hier");
        closeNormally(first, desktop, window);
        EXPECT_FALSE(first.all().contains("qrc:") || first.all().contains("QQmlComponent:"))
            << "QML warnings: " << first.all().toStdString();
    }
    EXPECT_EQ(storedNote(home), "douleur thoracique depuis hier");

    // Killed: what it leaves behind does not stop the next start.
    {
        AppRun killed(home, {});
        ASSERT_NE(startToDashboard(killed, desktop), 0u);
        killed.process.kill();
        ASSERT_TRUE(killed.finished());
    }
    {
        AppRun again(home, {});
        const unsigned long window = startToDashboard(again, desktop);
        ASSERT_NE(window, 0u);
        closeNormally(again, desktop, window);
    }
    EXPECT_EQ(storedNote(home), "douleur thoracique depuis hier");
}
