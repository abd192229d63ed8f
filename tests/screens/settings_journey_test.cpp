// The settings window as the application opens it: "/settings/" pushed over the dashboard on
// the main window's router, over the application's own modules (the store, the configuration
// repository in the test program's private home, the services, the encrypted database under a
// keychain entry of its own) and the Runner's real X11 services under Xvfb, driven with mouse
// and key events in the real window.
#include "app/application/app_controller.h"
#include "app/application/app_state.h"
#include "app/application/prefs_app_config_repository.h"
#include "app/core/app_notices.h"
#include "app/core/async.h"
#include "app/core/bootstrap_config.h"
#include "app/core/preferences_store.h"
#include "app/desktop/global_hotkey_service.h"
#include "app/kit/px_dialogs.h"
#include "app/kit/px_theme.h"
#include "app/kit/translator.h"
#include "app/screens/settings/settings_page_state.h"
#include "app/screens/settings/settings_sections_view_state.h"
#include "app/screens/shell/app_root.h"
#include "app/screens/shell/root_module.h"
#include "app/screens/shell/shell_modules.h"
#include "app/screens/shell/update_offer.h"
#include "engine/engine.h"
#include "runner/runner_services.h"

#include "screens/root_view_fixture.h"
#include "screens/window_driver.h"
#include "support/async.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QQuickView>
#include <QUuid>

#include <gtest/gtest.h>

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace parlavox;
namespace pt = parlavox::testing;
using pt::await;
using pt::waitUntil;

namespace {

// Presses and releases a chord on the X server, as a person at the keyboard would.
void pressChord(std::initializer_list<KeySym> keys)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    for (KeySym key : keys) XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *key), False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
}

// Takes the addresses the application asks the desktop to open, instead of a browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Every text of a language that another language says differently.
QSet<QString> textsOnlyIn(const QString& language, const QString& other)
{
    const auto textsOf = [](const QJsonValue& value) {
        QStringList texts;
        if (value.isString()) texts << value.toString();
        for (const QJsonValue& form : value.toObject()) texts << form.toString();
        return texts;
    };
    const QJsonObject& own = kit::TranslationCatalog::instance().table(language);
    const QJsonObject& theirs = kit::TranslationCatalog::instance().table(other);
    QSet<QString> otherTexts;
    for (const QJsonValue& value : theirs) {
        for (const QString& text : textsOf(value)) otherTexts.insert(text);
    }
    QSet<QString> only;
    for (const QJsonValue& value : own) {
        for (const QString& text : textsOf(value)) {
            if (!text.isEmpty() && !otherTexts.contains(text)) only.insert(text);
        }
    }
    return only;
}

// The visible texts under `root` that are in `texts`.
QStringList visibleTextsAmong(QQuickItem* root, const QSet<QString>& texts)
{
    QStringList found;
    if (!root || !root->isVisible()) return found;
    if (root->inherits("QQuickText") && texts.contains(root->property("text").toString()))
        found << root->property("text").toString();
    for (QQuickItem* child : root->childItems()) found << visibleTextsAmong(child, texts);
    return found;
}

class SettingsJourneyTest : public parlavox::testing::RootViewFixture {
protected:
    void SetUp() override { startRootView(); }

    desktop::GlobalHotkeyService& hotkeys() { return modules_->get<desktop::GlobalHotkeyService>(); }
    kit::PxTheme& theme() { return *kit::PxTheme::forEngine(&engine_.qmlEngine()); }

    screens::SettingsModule* settingsModule() const
    {
        return qobject_cast<screens::SettingsModule*>(modules_->router().moduleOf(screens::RootModule::settingsPath));
    }
    screens::SettingsSectionsViewState* sections() const
    {
        screens::SettingsModule* module = settingsModule();
        return module && module->pageState() ? module->pageState()->sections() : nullptr;
    }

    qsizetype openDialogs() { return engine_.view().contentItem()->findChildren<kit::PxDialogRoute*>().size(); }
};

} // namespace

TEST_F(SettingsJourneyTest, ChangesMadeInTheWindowAreStoredAndTakeEffect)
{
    openSettings(QStringLiteral("SettingsSection.general"));
    ASSERT_TRUE(sections());
    EXPECT_EQ(sections()->section(), "general");

    // The theme: the whole window turns dark.
    window().chooseSegment("themePicker", "dark");
    ASSERT_TRUE(waitUntil([&] { return stored().theme == core::ParlavoxTheme::dark; }));
    EXPECT_TRUE(waitUntil([&] { return root_->theme() == "dark" && theme().dark(); }));

    // The interface size: the window re-scales at once.
    QQuickItem* rail = window().item("settingsRail");
    const qreal railWidth = rail->width();
    window().chooseSegment("interfaceSizePicker", "large");
    ASSERT_TRUE(waitUntil([&] { return stored().interfaceSize == core::InterfaceSize::large; }));
    EXPECT_TRUE(waitUntil([&] { return theme().interfaceScale() == 1.15; }));
    window().settle();
    EXPECT_GT(rail->width(), railWidth);

    // Keyboard shortcuts off: the window's shortcuts stop.
    window().click("shortcutsToggle");
    ASSERT_TRUE(waitUntil([&] { return !stored().enableKeyboardShortcuts; }));
    EXPECT_TRUE(waitUntil([&] { return !root_->shortcuts()->enabled(); }));

    // The global hot key: switched on, then a new chord captured in its dialog.
    window().click("globalHotkeyToggle");
    ASSERT_TRUE(waitUntil([&] { return stored().enableGlobalHotkey; }));
    ASSERT_TRUE(waitUntil([&] { return hotkeys().status() == desktop::GlobalHotkeyStatus::registered; }));
    window().click("chordField");
    window().waitShown("chordPreview");
    QTest::keyClick(&engine_.view(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(window().textOf("chordPreview"), "Ctrl+Alt+K");
    window().click("hotkeyConfirm");
    const core::HotkeyChord chosen{'k', true, true, false, false};
    ASSERT_TRUE(waitUntil([&] { return stored().globalHotkey == chosen; }));
    ASSERT_TRUE(waitUntil([&] {
        return hotkeys().suspendCount() == 0 && hotkeys().status() == desktop::GlobalHotkeyStatus::registered;
    }));
    // Pressed on the keyboard, the new chord reaches the application: with no speech model
    // ready, the dictation it asks for cannot start and says so.
    auto& notices = modules_->get<core::AppNotices>();
    // The X server may take the new grab a moment after it is reported: press until it answers.
    const auto refused = [&] { return notices.latest() && notices.latest()->titleKey == "hotkeyErrorTitle"; };
    EXPECT_TRUE(waitUntil(
        [&] {
            pressChord({XK_Control_L, XK_Alt_L, XK_k});
            return waitUntil(refused, 2000);
        },
        20000));

    // A recognition switch of the transcription section.
    const bool measuring = state().enableMeasurementFormatting();
    window().click("rail:transcription");
    window().click("measurementToggle");
    ASSERT_TRUE(waitUntil([&] { return stored().enableMeasurementFormatting == !measuring; }));
    EXPECT_EQ(state().enableMeasurementFormatting(), !measuring);

    // The close button goes back to the dashboard; every change stays.
    const QPointer<screens::SettingsModule> module = settingsModule();
    window().click("settingsClose");
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == screens::RootModule::dashboardPath; }));
    EXPECT_TRUE(waitUntil([&] { return module.isNull(); }));
    const application::AppConfig kept = stored();
    EXPECT_EQ(kept.theme, core::ParlavoxTheme::dark);
    EXPECT_EQ(kept.interfaceSize, core::InterfaceSize::large);
    EXPECT_FALSE(kept.enableKeyboardShortcuts);
    EXPECT_EQ(kept.globalHotkey, chosen);
    EXPECT_EQ(root_->theme(), "dark");
}

TEST_F(SettingsJourneyTest, LeavingTheRouteClosesItsDialogsAndEachVisitOpensItsSection)
{
    openSettings(QStringLiteral("ModelsTab.formatting"));
    EXPECT_EQ(sections()->section(), "formatting");
    window().click("rail:general");
    window().click("languageField");
    window().waitShown("language:fr");
    ASSERT_EQ(openDialogs(), 1);

    // Something else takes the window back to the dashboard, from the event loop.
    const QPointer<screens::SettingsModule> module = settingsModule();
    QMetaObject::invokeMethod(
        &router(), [this] { router().pop(); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == screens::RootModule::dashboardPath; }));
    EXPECT_TRUE(waitUntil([&] { return module.isNull(); }));
    EXPECT_TRUE(waitUntil([&] { return openDialogs() == 0; }));
    EXPECT_EQ(pt::findItem(engine_.view().contentItem(), "language:fr"), nullptr);

    openSettings();
    EXPECT_EQ(sections()->section(), "transcription");
    openSettings(); // already shown: nothing changes
    EXPECT_EQ(router().depth(), 2);
}

// The language switched from the settings window, while it is open: every text of the window
// follows at once, in every section, and back again.
TEST_F(SettingsJourneyTest, ALiveLanguageSwitchLeavesNoTextOfTheOldLanguage)
{
    openSettings(QStringLiteral("SettingsSection.general"));
    const QStringList sectionNames{"transcription", "formatting", "microphone", "overlay",
                                   "dictation",     "general",    "about",      "notices"};
    for (const auto& [from, to, name] : {std::tuple{"fr", "de", "Deutsch"}, std::tuple{"de", "fr", "Français"}}) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(from, to).toStdString());
        window().click("rail:general");
        window().click("languageField");
        window().click(QStringLiteral("language:") + to);
        ASSERT_TRUE(waitUntil([&] { return window().item("languageField")->property("valueLabel") == name; }));
        const QSet<QString> oldTexts = textsOnlyIn(from, to);
        for (const QString& section : sectionNames) {
            window().click("rail:" + section);
            window().settle();
            EXPECT_EQ(visibleTextsAmong(window().item("settingsModal"), oldTexts), QStringList())
                << section.toStdString();
        }
    }
}

// The report header's layout link opens the settings on the formatting section.
TEST_F(SettingsJourneyTest, TheReportHeaderLinkOpensTheFormattingSection)
{
    // The dashboard's reports are loaded first: a late load would replace the new report.
    ASSERT_TRUE(waitUntil([&] { return state().reports().hasValue() && !state().reports().isLoading(); }));
    await(controller().createReport(QStringLiteral("Consultation")));
    window().click("formattingLink");
    ASSERT_TRUE(waitUntil([&] { return router().currentPath() == screens::RootModule::settingsPath; }));
    ASSERT_TRUE(waitUntil([&] { return sections() != nullptr; }));
    EXPECT_EQ(sections()->section(), "formatting");
    EXPECT_TRUE(window().item("formattingMode:ai")->isVisible());
}

// The update found at start-up is offered on the dashboard, once a run: each answer does what
// it says, and a skipped version is not offered again.
TEST_F(SettingsJourneyTest, TheUpdateDialogDoesWhatItsAnswerSays)
{
    struct Answer {
        const char* why;
        bool skip;
        const char* button;
        bool opens;
    };
    const Answer answers[] = {
        {"later stores nothing and opens nothing", false, "laterButton", false},
        {"download opens the release's address", false, "downloadButton", true},
        {"skip and later store the version", true, "laterButton", false},
    };
    const core::AvailableUpdate update{"1.0.0", "1.2.0", QUrl("https://downloads.example/parlavox-1.2.0.zip")};
    ASSERT_TRUE(waitUntil([&] { return root_->updateOffer()->setupPrompted(); }));
    OpenedUrls opened;
    std::unique_ptr<screens::UpdateOffer> laterRun;
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.why);
        opened.urls.clear();
        if (!laterRun) {
            // This run's offer, when the check's answer arrives on the dashboard.
            state().setAvailableUpdate(update);
        } else {
            laterRun = std::make_unique<screens::UpdateOffer>(*modules_, engine_.qmlEngine());
            core::startDetached(laterRun->offerAvailableUpdate(QPointer<QQuickItem>(root_->currentPage())),
                                QStringLiteral("a later run's update offer"));
        }
        window().waitShown(answer.button);
        if (answer.skip) window().click("skipToggle");
        window().click(answer.button);
        EXPECT_TRUE(waitUntil([&] { return openDialogs() == 0; }));
        EXPECT_TRUE(waitUntil([&] { return state().hasUpdateToAnnounce() == !answer.skip; }));
        EXPECT_EQ(stored().skippedUpdateVersion, answer.skip ? std::optional<QString>("1.2.0") : std::nullopt);
        EXPECT_EQ(opened.urls, answer.opens ? QList<QUrl>{update.downloadUri} : QList<QUrl>());
        if (!laterRun) laterRun = std::make_unique<screens::UpdateOffer>(*modules_, engine_.qmlEngine());
    }
    // The skipped version is not offered by a later run.
    screens::UpdateOffer nextRun(*modules_, engine_.qmlEngine());
    await(nextRun.offerAvailableUpdate(QPointer<QQuickItem>(root_->currentPage())));
    EXPECT_FALSE(nextRun.updateOffered());
    EXPECT_EQ(openDialogs(), 0);
}

#include "settings_journey_test.moc"
