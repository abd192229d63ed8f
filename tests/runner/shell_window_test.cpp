// The main window among the desktop's windows: the root view with its modules and the
// Runner's services, shown by the X server under the harness's window manager, next to the
// application's own file dialog and another application.
#include "screens/root_view_fixture.h"
#include "app/storage/database_files.h"
#include "app_journey.h"
#include "support/pipe_source.h"
#include "support/text_fit.h"
#include "x11_fixtures.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>

using namespace parlavox;
using parlavox::testing::await;
using parlavox::testing::pressGlobalHotkey;
using parlavox::testing::TargetApp;
using parlavox::testing::TestKeyboard;
using parlavox::testing::waitUntil;

namespace {

// A home folder of the test's own, with or without its documents folder.
struct PrivateHome {
    explicit PrivateHome(bool withDocuments) : previous(qgetenv("HOME"))
    {
        qputenv("HOME", dir.path().toUtf8());
        if (withDocuments) QDir(dir.path()).mkdir("Documents");
    }
    ~PrivateHome() { qputenv("HOME", previous); }
    QTemporaryDir dir;
    QByteArray previous;
};

QFileDialog* shownFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

class ShellWindowTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override
    {
        startRootView("fr");
        ASSERT_FALSE(HasFatalFailure());
        await(controller().setConfigField(&application::AppConfig::useOverlayMode, true));
        await(controller().createReport(QStringLiteral("Genou droit")));
        window().settle();
    }

    bool overlayShown()
    {
        QQuickView* panel = runner_.overlayPanel().panel();
        return panel && panel->isVisible() && keyboard_.isViewable(panel->winId());
    }

    // Opens the report's export from its actions menu, and waits for the save dialog in front.
    QFileDialog* openExportDialog()
    {
        window().click("moreActionsButton");
        window().click("reportActionExport");
        QFileDialog* dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (dialog = shownFileDialog()) != nullptr; })) << "no save dialog";
        if (!dialog) return nullptr;
        EXPECT_TRUE(keyboard_.waitActive(dialog->winId()));
        EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == dialog->windowHandle(); }));
        return dialog;
    }

    TestKeyboard keyboard_;
};

} // namespace

TEST_F(ShellWindowTest, TheExportDialogSpeaksTheInterfaceLanguageAndStartsInTheDocuments)
{
    for (const bool withDocuments : {true, false}) {
        SCOPED_TRACE(withDocuments ? "documents folder" : "no documents folder");
        PrivateHome home(withDocuments);
        QFileDialog* dialog = openExportDialog();
        ASSERT_TRUE(dialog);
        const QString expected = withDocuments ? home.dir.filePath("Documents") : home.dir.path();
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(expected).canonicalPath());
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(buttons);
        QPushButton* save = buttons->button(QDialogButtonBox::Save);
        ASSERT_TRUE(save);
        EXPECT_EQ(save->text().remove(QLatin1Char('&')), QStringLiteral("Enregistrer")) << "Qt's own texts in French";
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return shownFileDialog() == nullptr; }));
        ASSERT_TRUE(keyboard_.waitActive(engine_.view().winId()));
    }
}

TEST_F(ShellWindowTest, OurOwnDialogInFrontIsNoApplicationSwitch)
{
    PrivateHome home(true);
    parlavox::testing::PipeSource microphone;
    ASSERT_TRUE(microphone.isReady());
    await(controller().setConfigField(&application::AppConfig::inputDeviceId, std::optional(microphone.deviceId())));
    await(controller().setConfigField(&application::AppConfig::enableGlobalHotkey, true));
    ASSERT_TRUE(waitUntil([&] { return runner_.globalHotkey().isRegistered(); }));
    QFileDialog* dialog = openExportDialog();
    ASSERT_TRUE(dialog);
    // The dialog has the focus and the window has drawn since: the overlay stays away.
    window().settle();
    window().settle();
    EXPECT_FALSE(overlayShown()) << "the overlay came up for our own dialog";

    // A take started with the hot key meanwhile: the window's own dictate panel shows it.
    pressGlobalHotkey(keyboard_);
    ASSERT_TRUE(waitUntil([&] { return state().sessionRecorder()->isRecording(); }));
    window().settle();
    window().settle();
    EXPECT_FALSE(overlayShown()) << "the overlay came up for a hot-key start over our own dialog";
    await(state().sessionRecorder()->discard());

    // Another application in front: the overlay comes up.
    TargetApp other;
    ASSERT_TRUE(other.waitReady());
    ASSERT_TRUE(keyboard_.waitActive(other.window()));
    EXPECT_TRUE(waitUntil([&] { return overlayShown(); }));

    // Back to the window: it goes.
    dialog->reject();
    ASSERT_TRUE(keyboard_.waitActive(engine_.view().winId()));
    EXPECT_TRUE(waitUntil([&] { return !overlayShown(); }));
}

namespace {

// The root view while its report store cannot be opened: a database is there whose key the
// keychain does not hold. The overlay is on and the hot key registered.
class UnavailableStoreWindowTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override
    {
        const QString directory = storage::databaseDirectory();
        ASSERT_TRUE(QDir().mkpath(directory));
        QFile file(directory + QStringLiteral("/parlavox.db"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'z'));
        file.close();
        startRootView("de");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitUntil([&] { return state().newWorkRefusal().has_value(); }));
        await(controller().setConfigField(&application::AppConfig::useOverlayMode, true));
        await(controller().setConfigField(&application::AppConfig::enableGlobalHotkey, true));
        ASSERT_TRUE(waitUntil([&] { return runner_.globalHotkey().isRegistered(); }));
    }

    QQuickView* shownPanel()
    {
        QQuickView* panel = runner_.overlayPanel().panel();
        return panel && panel->isVisible() && keyboard_.isViewable(panel->winId()) ? panel : nullptr;
    }

    TestKeyboard keyboard_;
};

} // namespace

// With another application in front, a hot-key press that the unavailable report store
// refuses says why on the overlay panel, whole, and the application in front keeps the focus.
TEST_F(UnavailableStoreWindowTest, TheHotKeysRefusalShowsOnThePanelOverAnotherApplication)
{
    TargetApp other;
    ASSERT_TRUE(other.waitReady());
    ASSERT_TRUE(keyboard_.waitActive(other.window()));
    // The application has seen the focus go.
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
    EXPECT_EQ(shownPanel(), nullptr) << "no report to dictate into: no panel for the switch alone";

    pressGlobalHotkey(keyboard_);
    ASSERT_TRUE(waitUntil([&] { return shownPanel() != nullptr; })) << "no sign of the refusal over the application";
    QQuickItem* status = parlavox::testing::findItem(shownPanel()->contentItem(), "overlayStatusText");
    ASSERT_TRUE(status);
    const QString reason = kit::Translator::forEngine(&engine_.qmlEngine())->translateKey(*state().newWorkRefusal());
    EXPECT_TRUE(waitUntil([&] { return status->property("text").toString() == reason; }))
        << status->property("text").toString().toStdString();
    EXPECT_TRUE(waitUntil([&] { return shownPanel()->height() >= shownPanel()->rootObject()->implicitHeight(); }));
    // The panel's layout settles on the next polish after the text changes.
    EXPECT_TRUE(waitUntil([&] { return parlavox::testing::unreadableTexts(shownPanel()->contentItem()).isEmpty(); }))
        << parlavox::testing::unreadableTexts(shownPanel()->contentItem()).join('\n').toStdString();
    EXPECT_EQ(keyboard_.activeWindow(), other.window());
    EXPECT_NE(QGuiApplication::focusWindow(), shownPanel());
}
