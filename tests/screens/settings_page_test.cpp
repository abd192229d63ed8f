// The settings window in a real window, driven as a user would, over the real configuration
// repository, model manager (loopback HTTP), microphone test (PulseAudio pipe source) and
// global hot-key service (the Runner's X11 service under Xvfb).
#include "app/application/config_input_device_store.h"
#include "app/audio/microphone_test_controller.h"
#include "app/audio/recorder_service.h"
#include "app/desktop/accessibility_actions.h"
#include "app/desktop/dictation_target_client.h"
#include "app/desktop/dictation_toggle.h"
#include "app/desktop/global_hotkey_client.h"
#include "app/desktop/global_hotkey_service.h"
#include "app/desktop/window_placement.h"
#include "app/kit/px_dialogs.h"
#include "app/kit/translator.h"
#include "app/models/format_byte_size.h"
#include "app/models/model_catalogue.h"
#include "app/screens/settings/hotkey_capture_dialog_state.h"
#include "app/screens/settings/microphone_section.h"
#include "app/screens/settings/settings_page_state.h"
#include "app/screens/settings/settings_section.h"
#include "app/screens/settings/spoken_command_help.h"
#include "engine/method_channel.h"
#include "runner/runner_services.h"

#include "desktop/fake_channel.h"
#include "screens/settings_fixture.h"
#include "screens/window_driver.h"
#include "support/pipe_source.h"
#include "support/qml_fixture.h"
#include "support/text_fit.h"

#include <QQmlContext>
#include <algorithm>
#include <QQmlProperty>

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace parlavox;
using application::AppConfig;
using models::ModelAvailability;
namespace pt = parlavox::testing;
using pt::await;
using pt::findItem;
using pt::waitUntil;

namespace {

// Another X client holding a chord, as a second application would.
class ForeignGrab {
public:
    // Opens a connection of its own, because the X server owns passive grabs per client: a grab
    // made over the application's connection would not stand in its way. With no server to reach,
    // display_ stays null, no grab is made and isOpen() tells the test so.
    ForeignGrab(KeySym symbol, unsigned modifiers) : display_(XOpenDisplay(nullptr)), modifiers_(modifiers)
    {
        if (!display_) return;
        // The server grabs key codes, not symbols, so the symbol is first looked up in the current
        // keyboard mapping. The code is kept because release() must name the same code and
        // modifiers.
        code_ = XKeysymToKeycode(display_, symbol);
        XGrabKey(display_, code_, modifiers_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
        // Xlib only queues the grab request. The sync sends it and waits until the server has
        // handled it, so the chord is taken before the test goes on to enable the application's
        // hot key.
        XSync(display_, False);
    }
    ~ForeignGrab() { release(); }
    void release()
    {
        // Makes a second call do nothing: a test may release the chord early and the destructor
        // then calls this again with a null display.
        if (!display_) return;
        XUngrabKey(display_, code_, modifiers_, DefaultRootWindow(display_));
        // Closing the connection sends what is still queued, the ungrab included, so no separate
        // sync is needed here.
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    // Reports the connection and nothing about the grab itself.
    bool isOpen() const { return display_ != nullptr; }

private:
    Display* display_;
    unsigned modifiers_;
    KeyCode code_ = 0;
};

// The dictation side that the hot-key service is built with. It reports no take and its toggle
// finishes at once with no value, so a hot key that fires in these tests starts no recording.
class NoDictation : public desktop::DictationToggle {
public:
    bool hasTakeInProgress() const override { return false; }
    QCoro::Task<std::optional<QString>> toggle(QString, QString) override { co_return std::nullopt; }
};

// Joins the QML window of one base with the configuration, models and notices of the other, and
// adds the services a settings page needs. Tests change the configuration through settings or
// through clicks, then wait for the store, a service or an item to follow, since those changes may
// arrive through the event loop.
class SettingsPageTest : public QmlFixture, public pt::SettingsControllers {
protected:
    SettingsPageTest() = default;
    // Lets a derived fixture add models to the test set. They must be given at construction,
    // because the base builds its controllers from them.
    explicit SettingsPageTest(const Models& extra) : pt::SettingsControllers(extra) {}

    void SetUp() override
    {
        // The window and the hot-key grabs both need an X server. The assertion is fatal, so SetUp
        // returns here and the test body does not run.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
        QmlFixture::SetUp();
        imports_ += QStringLiteral("import Parlavox.Screens\n");
        // The Runner's handlers go onto the messenger before the hot-key client is made on it and
        // start() is awaited, so the client's calls find something to answer them.
        services_.registerChannels(messenger_);
        hotkeyClient_ = std::make_unique<desktop::GlobalHotkeyClient>(messenger_);
        // The service receives the bindable switch and chord of the application state rather than
        // copies of their values. That is how a test can change a setting and then just wait for
        // status() to follow, with no call to the service.
        hotkeys_ = std::make_unique<desktop::GlobalHotkeyService>(
            desktop::GlobalHotkeyService::Settings{state.enableGlobalHotkeyBindable(), state.globalHotkeyBindable()},
            *hotkeyClient_, dictation_, notices);
        await(hotkeys_->start({}, {}, {}, {}));
        targetClient_ = std::make_unique<desktop::DictationTargetClient>(messenger_);
        accessibility_ = std::make_unique<desktop::AccessibilityActions>(*targetClient_);
        // The recorder takes its device from this store, which is built on the configuration
        // repository and controller. A device picked on the page can therefore be read back from
        // the stored configuration.
        deviceStore_ = std::make_unique<application::ConfigInputDeviceStore>(*repository, *parts->controller);
        recorder_ = std::make_unique<audio::RecorderService>(*deviceStore_);
        microphone_ = std::make_unique<audio::MicrophoneTestController>(*recorder_);
    }

    // Works from the user of the services down to the services: the page state refers to the
    // hot-key service and the microphone test, so it goes before they are disposed of, and the QML
    // base goes last. A test that has already closed its page is no problem, as closePage() can
    // run twice.
    void TearDown() override
    {
        closePage();
        microphone_->dispose();
        hotkeys_->dispose();
        QmlFixture::TearDown();
    }

    // Builds a new bundle at each call and dereferences the members at that moment. A test that
    // replaces accessibility_ or models must therefore do so before openPage(), and the object
    // must outlive the page. The two callbacks are the test's ends: a language choice goes to the
    // engine's translator, and a link is recorded in openedUrls_ instead of being opened.
    screens::SettingsServices services()
    {
        return screens::SettingsServices{state,
                                         *parts->controller,
                                         *settings,
                                         *models,
                                         *hotkeys_,
                                         *accessibility_,
                                         [this](QString code) { translator().setLocaleTag(code); },
                                         [this](QUrl url) { openedUrls_ << url; },
                                         QUrl(QStringLiteral("https://parlavox.fr/")),
                                         engine_.get()};
    }

    kit::Translator& translator() { return *kit::Translator::forEngine(engine_.get()); }

    // Opens the settings page as the route would, in a window of the given size.
    QQuickItem* openPage(const QVariant& argument = {}, QSize size = {1180, 780})
    {
        // The page asks to be closed through the callback, and the fixture only counts the
        // request. The page stays open until the test or TearDown calls closePage().
        page_ = std::make_unique<screens::SettingsPageState>(services(), *microphone_, argument,
                                                             [this] { ++closeRequests_; });
        // Must come before load(): the QML below names testPageState in its bindings, which are
        // evaluated as the items are created.
        engine_->rootContext()->setContextProperty(QStringLiteral("testPageState"), page_.get());
        resizeWindow(size.width(), size.height());
        // The theme and the scale are bindings on the page's sections, not fixed values, so a
        // change made on the page restyles the window that shows it. The two arg() calls fill %1
        // with the width and %2 with the height.
        QQuickItem* root = load(QStringLiteral("PxThemeScope {\n"
                                               "  width: %1; height: %2\n"
                                               "  theme: testPageState.sections.general.theme\n"
                                               "  interfaceScale: testPageState.sections.interfaceScale\n"
                                               "  SettingsPage { pageState: testPageState }\n"
                                               "}\n")
                                    .arg(size.width())
                                    .arg(size.height()));
        show();
        settle();
        return root;
    }

    // Closes the page as the route does; the dialogs it left open go with it.
    void closePage()
    {
        // The items are bound to the page state, so they are destroyed first and pending events
        // are handled before the state itself goes. Swapping the steps would leave live bindings
        // on an object that no longer exists. Calling this with no page open just finds nothing to
        // clear.
        items_.clear();
        QCoreApplication::processEvents();
        page_.reset();
        EXPECT_TRUE(waitUntil([&] { return openDialogs() == 0; }));
    }

    // Counts the dialog routes in the object tree below the content item, at any depth. Visibility
    // plays no part, so a dialog that is closing still counts until its object is gone, which is
    // why callers wait for zero.
    qsizetype openDialogs() const { return window_->contentItem()->findChildren<kit::PxDialogRoute*>().size(); }

    pt::WindowDriver driver() { return pt::WindowDriver(window_.get()); }
    QQuickItem* item(const QString& name) { return driver().item(name); }
    void settle() { driver().settle(); }
    void click(QQuickItem* target, QPointF at = {-1, -1}) { driver().click(target, at); }
    void click(const QString& name) { driver().click(name); }
    void chooseSegment(const QString& group, const QString& value) { driver().chooseSegment(group, value); }
    void waitShown(const QString& name) { driver().waitShown(name); }
    QString textOf(const QString& name) { return driver().textOf(name); }
    QString section() const { return page_->sections()->section(); }

    // The model cards in each of their states: a speech model in use, a writing model
    // downloaded, and a speech model held half-way through its download until the server's
    // stalled routes resume. The task follows that download.
    QCoro::Task<> showModelsInEveryState()
    {
        // The awaited steps finish before the stalled route is set up, so the two completed
        // downloads cannot overlap the one that is held.
        await(models->download(byId("ta")));
        await(models->activate(byId("ta")));
        await(models->download(byId("ia")));
        // Has to be set before the download starts, because it decides how far the server's answer
        // goes before it stops.
        server.route("/tb").stallAfter = 60000;
        // The task is taken by value so that it lives in the coroutine's own frame. The lambda
        // captures nothing on purpose: the closure is destroyed when this function returns, while
        // the coroutine is still suspended, and a capture would then be read from a dead object.
        auto watch = [](QCoro::Task<> task) -> QCoro::Task<> { co_await std::move(task); };
        QCoro::Task<> downloading = watch(models->download(byId("tb")));
        EXPECT_TRUE(waitUntil([&] { return availabilityOf("tb") == ModelAvailability::downloading; }));
        // The state can turn to downloading before the server has been asked for anything. Waiting
        // for the request as well makes sure that the stalled route is the one in use.
        EXPECT_TRUE(waitUntil([&] { return !server.requestsFor("/tb").isEmpty(); }));
        return downloading;
    }

    // The order of these members matters: each later object is built on references to earlier
    // ones, such as client on messenger and recorder on device store. Members are destroyed in
    // reverse, so a user goes before what it uses, with the page state first among the objects
    // held by pointer.
    engine::BinaryMessenger messenger_;
    runner::RunnerServices services_;
    NoDictation dictation_;
    std::unique_ptr<desktop::GlobalHotkeyClient> hotkeyClient_;
    std::unique_ptr<desktop::GlobalHotkeyService> hotkeys_;
    std::unique_ptr<desktop::DictationTargetClient> targetClient_;
    std::unique_ptr<desktop::AccessibilityActions> accessibility_;
    std::unique_ptr<application::ConfigInputDeviceStore> deviceStore_;
    std::unique_ptr<audio::RecorderService> recorder_;
    std::unique_ptr<audio::MicrophoneTestController> microphone_;
    std::unique_ptr<screens::SettingsPageState> page_;
    QList<QUrl> openedUrls_;
    int closeRequests_ = 0;
};

} // namespace

// Calls the mapping directly, without a window. The prefix counts as well as the name:
// "SettingsSection.dictation" is accepted, while "SettingsTab.dictation" is not, because that tab
// does not exist. Whatever is not recognised, an absent argument included, falls back to
// transcription.
TEST(SettingsRouteTest, TheArgumentChoosesTheFirstSection)
{
    using S = screens::SettingsSection;
    struct Case {
        const char* why;
        QVariant argument;
        S section;
    };
    const Case cases[] = {
        {"no argument", QVariant(), S::transcription},
        {"models storage tab", QStringLiteral("ModelsTab.storage"), S::transcription},
        {"models formatting tab", QStringLiteral("ModelsTab.formatting"), S::formatting},
        {"settings tab", QStringLiteral("SettingsTab.about"), S::about},
        {"a section itself", QStringLiteral("SettingsSection.dictation"), S::dictation},
        {"an unknown value", QStringLiteral("SettingsSection.nowhere"), S::transcription},
        {"a settings tab that does not exist", QStringLiteral("SettingsTab.dictation"), S::transcription},
        {"something else", QStringLiteral("dashboard"), S::transcription},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(screens::initialSettingsSection(c.argument), c.section);
    }
}

// The preview shows what was pressed even when the chord is refused, and the problem is a
// translation key, empty when the chord is allowed. Shift+K, for example, is previewed as
// "Shift+K" but carries hotkeyCaptureNeedsModifier and cannot be confirmed.
TEST(HotkeyCaptureTest, KeysBecomeChordsOrReasons)
{
    const auto C = Qt::ControlModifier;
    const auto A = Qt::AltModifier;
    const auto S = Qt::ShiftModifier;
    const auto M = Qt::MetaModifier;
    struct Case {
        const char* why;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString preview;
        QString problem;
    };
    // Plain Ctrl+V is refused as the paste chord, yet adding Shift or using Super instead makes it
    // acceptable, so the check looks at the exact set of modifiers and not just at the V key.
    const Case cases[] = {
        {"control alt K", Qt::Key_K, C | A, "Ctrl+Alt+K", ""},
        {"shift alone is not enough", Qt::Key_K, S, "Shift+K", "hotkeyCaptureNeedsModifier"},
        {"Super counts", Qt::Key_K, M, "Super+K", ""},
        {"the paste chord", Qt::Key_V, C, "Ctrl+V", "hotkeyCapturePasteChord"},
        {"control shift V is judged by the general rule", Qt::Key_V, C | S, "Ctrl+Shift+V", ""},
        {"Super V too", Qt::Key_V, M, "Super+V", ""},
        {"a function key may stand alone", Qt::Key_F13, {}, "F13", ""},
        {"a digit", Qt::Key_7, C | A, "Ctrl+Alt+7", ""},
        {"an arrow", Qt::Key_Left, C, "Ctrl+←", ""},
        {"a key outside the table keeps the start chord", Qt::Key_Tab, C, "Ctrl+Alt+D", "hotkeyCaptureUnsupportedKey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new state for each case, started from the default chord. The last row depends on it:
        // Ctrl+Tab cannot be expressed, so the preview still shows the start chord, Ctrl+Alt+D.
        screens::HotkeyCaptureDialogState capture(core::HotkeyChord{});
        // The result says whether the dialog should close, not whether the chord was accepted, so
        // it is false for good and refused chords alike. The last argument marks an automatic
        // repeat.
        EXPECT_FALSE(capture.handleKey(c.key, int(c.modifiers), false));
        EXPECT_EQ(capture.preview(), c.preview);
        EXPECT_EQ(capture.problem(), c.problem);
        EXPECT_EQ(capture.canConfirm(), c.problem.isEmpty());
    }

    screens::HotkeyCaptureDialogState capture(core::HotkeyChord{});
    // Modifiers alone, releases and repeats change nothing; Escape asks to close.
    EXPECT_FALSE(capture.handleKey(Qt::Key_Control, int(C), false));
    // Ctrl+Alt+J would be a valid chord, but it arrives as a repeat and is ignored. That
    // confirming is still impossible afterwards also shows that the start chord alone cannot be
    // confirmed.
    EXPECT_FALSE(capture.handleKey(Qt::Key_J, int(C | A), true));
    EXPECT_FALSE(capture.canConfirm());
    EXPECT_TRUE(capture.handleKey(Qt::Key_Escape, 0, false));
    // Every key of the table has a Qt key that reaches it.
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) EXPECT_TRUE(screens::chordFromKeyEvent(key, C | A));
    // Function keys are tried without modifiers because they may stand alone. The loops over
    // letters and function keys work because Qt numbers each of these ranges consecutively.
    for (int key = Qt::Key_F1; key <= Qt::Key_F20; ++key) EXPECT_TRUE(screens::chordFromKeyEvent(key, {}));
    // The left arrow is not in this list because the table of cases above already covers it.
    for (int key : {Qt::Key_Space, Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp,
                    Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right}) {
        EXPECT_TRUE(screens::chordFromKeyEvent(key, C)) << key;
    }
}

// Checks the help rows built from each language's command profile: what is said on one side, what
// is written on the other. The order of rows and of labels within a row is part of the result, as
// the checks on first() show.
TEST(SpokenCommandHelpTest, RowsOfEachLanguage)
{
    const auto french = screens::buildSpokenCommandHelpRows(text::spokenCommandProfileFor(u"fr"));
    EXPECT_EQ(french.size(), 12);
    // French output includes marks such as ¶ and ↵ that stand for a new paragraph or line, so its
    // rows ask for a legend. An empty list asks for none.
    EXPECT_TRUE(screens::spokenCommandHelpNeedsLegend(french));
    QStringList frenchOutputs;
    for (const auto& row : french) frenchOutputs << row.output;
    EXPECT_TRUE(frenchOutputs.contains("¶"));
    EXPECT_TRUE(frenchOutputs.contains("↵"));
    EXPECT_TRUE(frenchOutputs.contains("«"));
    EXPECT_TRUE(frenchOutputs.contains("»"));

    const auto english = screens::buildSpokenCommandHelpRows(text::spokenCommandProfileFor(u"en"));
    ASSERT_FALSE(english.isEmpty());
    // Two spoken forms with the same output share one row: "full stop" and "period" both give ".",
    // and become its two labels.
    EXPECT_EQ(english.first(), (screens::SpokenCommandHelpRow{{"full stop", "period"}, "."}));
    bool straightQuote = false;
    for (const auto& row : english) straightQuote = straightQuote || row.output == "\"";
    EXPECT_TRUE(straightQuote);

    const auto spanish = screens::buildSpokenCommandHelpRows(text::spokenCommandProfileFor(u"es"));
    ASSERT_FALSE(spanish.isEmpty());
    EXPECT_EQ(spanish.first().labels, (QStringList{"punto y seguido", "punto"}));
    bool newParagraph = false;
    // One command can write more than one thing: here a full stop followed by a new paragraph,
    // shown in a single output cell.
    for (const auto& row : spanish) newParagraph = newParagraph || row.output == ". ¶";
    EXPECT_TRUE(newParagraph);

    // A language without commands still yields a profile that can be passed on, and the result is
    // simply an empty list.
    const auto none = screens::buildSpokenCommandHelpRows(text::spokenCommandProfileFor(u"ja"));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(screens::spokenCommandHelpNeedsLegend(none));
}

// Covers the route argument, the rail and the close button in one pass. Titles are compared with
// the translator's own text, so the test holds in whichever language the fixture starts.
TEST_F(SettingsPageTest, OpensOnTheSectionOfItsRoute)
{
    openPage(QStringLiteral("SettingsTab.about"));
    EXPECT_EQ(section(), "about");
    EXPECT_EQ(textOf("sectionTitle"), translator().translateKey("settingsSection_about"));
    click("rail:general");
    EXPECT_EQ(section(), "general");
    EXPECT_EQ(textOf("sectionTitle"), translator().translateKey("settingsSection_general"));
    click("settingsClose");
    // The button only asks: the callback is counted and the page is still open here, to be closed
    // by TearDown.
    EXPECT_TRUE(waitUntil([&] { return closeRequests_ == 1; }));
}

// Each choice is checked twice, in the live theme object and in the stored configuration, since
// either could change without the other.
TEST_F(SettingsPageTest, ThemeAndInterfaceSizeApplyAtOnce)
{
    openPage(QStringLiteral("SettingsSection.general"));
    chooseSegment("themePicker", "dark");
    ASSERT_TRUE(waitUntil([&] { return theme().dark(); }));
    EXPECT_EQ(stored().theme, core::ParlavoxTheme::dark);

    QQuickItem* modalItem = item("settingsModal");
    QQuickItem* rail = item("settingsRail");
    // Measured before the size changes, to have something to compare with; the rail item is the
    // same one throughout.
    const qreal railWidth = rail->width();
    EXPECT_EQ(page_->sections()->interfaceSizeLabel("standard"), "100 %");
    EXPECT_EQ(page_->sections()->interfaceSizeLabel("compact"), "90 %");
    EXPECT_EQ(page_->sections()->interfaceSizeLabel("large"), "115 %");
    chooseSegment("interfaceSizePicker", "large");
    // An exact comparison of floating-point numbers, which holds because the scale is the plain
    // value 1.15. If it were ever computed from other factors, this wait would need a tolerance.
    ASSERT_TRUE(waitUntil([&] { return theme().interfaceScale() == 1.15; }));
    // The scale changes at once but the layout follows later, so the width is read only after the
    // window has settled.
    settle();
    EXPECT_GT(rail->width(), railWidth); // the window follows the scale
    EXPECT_EQ(stored().interfaceSize, core::InterfaceSize::large);
    EXPECT_TRUE(modalItem->isVisible());
    // The theme was kept: each change rewrote only its own key.
    EXPECT_EQ(stored().theme, core::ParlavoxTheme::dark);
}

// The hints are on from the start. Switching the shortcuts off shows them as off and locks their
// toggle, yet the user's own choice is kept underneath: it is back as soon as the shortcuts
// return, with no click on the hints toggle.
TEST_F(SettingsPageTest, ShortcutHintsFollowTheShortcutsSwitch)
{
    await(settings->setShowShortcutHints(true));
    openPage(QStringLiteral("SettingsSection.general"));
    click("shortcutsToggle");
    ASSERT_TRUE(waitUntil([&] { return !stored().enableKeyboardShortcuts; }));
    EXPECT_FALSE(item("hintsToggle")->property("value").toBool());
    EXPECT_FALSE(item("hintsToggle")->isEnabled());
    click("shortcutsToggle");
    ASSERT_TRUE(waitUntil([&] { return stored().enableKeyboardShortcuts; }));
    EXPECT_TRUE(item("hintsToggle")->property("value").toBool());
}

TEST_F(SettingsPageTest, CapturesANewChordAndResumesTheHotKey)
{
    await(settings->setEnableGlobalHotkey(true));
    // The chord must really be held before the dialog opens, otherwise the later change to idle
    // would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return hotkeys_->status() == desktop::GlobalHotkeyStatus::registered; }));
    openPage(QStringLiteral("SettingsSection.general"));
    EXPECT_EQ(item("chordField")->property("valueLabel").toString(), "Ctrl+Alt+D");
    click("chordField");
    ASSERT_TRUE(item("chordPreview"));
    // The open dialog holds one suspension of the hot key. While a chord is grabbed, X sends it to
    // the grabbing client, so the current chord could not be typed into the dialog unless it was
    // let go first.
    EXPECT_EQ(hotkeys_->suspendCount(), 1);
    EXPECT_TRUE(waitUntil([&] { return hotkeys_->status() == desktop::GlobalHotkeyStatus::idle; }));

    // A modifier by itself is not a chord, so the preview stays at the current one.
    QTest::keyClick(window_.get(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(textOf("chordPreview"), "Ctrl+Alt+D");
    QTest::keyClick(window_.get(), Qt::Key_K, Qt::ShiftModifier);
    EXPECT_EQ(textOf("chordProblem"), translator().translateKey("hotkeyCaptureNeedsModifier"));
    EXPECT_FALSE(item("hotkeyConfirm")->isEnabled());
    QTest::keyClick(window_.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(textOf("chordPreview"), "Ctrl+Alt+K");
    click("hotkeyConfirm");

    // The first two flags are Ctrl and Alt, the two that are down in the chord typed above; the
    // other two stay false.
    const core::HotkeyChord chosen{'k', true, true, false, false};
    ASSERT_TRUE(waitUntil([&] { return stored().globalHotkey == chosen; }));
    EXPECT_EQ(hotkeys_->suspendCount(), 0);
    // Registered alone would not be enough, as the old chord reaches that status too. The state
    // must also hold the new chord.
    EXPECT_TRUE(waitUntil([&] {
        return hotkeys_->status() == desktop::GlobalHotkeyStatus::registered && state.globalHotkey() == chosen;
    }));
    EXPECT_TRUE(waitUntil([&] { return item("chordField")->property("valueLabel").toString() == "Ctrl+Alt+K"; }));
}

// However the dialog ends, the hot key is resumed and the chord stays as it was.
TEST_F(SettingsPageTest, EveryWayOutOfTheCaptureResumesTheHotKey)
{
    await(settings->setEnableGlobalHotkey(true));
    struct Case {
        const char* why;
        std::function<void()> end;
    };
    // Each entry leaves the dialog in another way. The third clicks at (4, 4), near the corner of
    // the window and outside the dialog; the last takes the whole page away with the dialog still
    // open.
    const Case cases[] = {
        {"cancel", [&] { click("hotkeyCancel"); }},
        {"escape", [&] { QTest::keyClick(window_.get(), Qt::Key_Escape); }},
        {"a click outside", [&] { QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(4, 4)); }},
        {"the window closes", [&] { closePage(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        openPage(QStringLiteral("SettingsSection.general"));
        click("chordField");
        ASSERT_TRUE(item("chordPreview"));
        ASSERT_EQ(hotkeys_->suspendCount(), 1);
        // Leaves a valid chord waiting in the dialog, so that an exit which wrongly saved it would
        // show up in the store below.
        QTest::keyClick(window_.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier); // not confirmed
        c.end();
        EXPECT_TRUE(waitUntil([&] { return hotkeys_->suspendCount() == 0; }));
        EXPECT_TRUE(waitUntil([&] { return hotkeys_->status() == desktop::GlobalHotkeyStatus::registered; }));
        // Nothing was ever stored, not even the default: Ctrl+Alt+D is what applies while the
        // configuration has no chord.
        EXPECT_EQ(stored().globalHotkey, std::nullopt);
        // Lets the next case start from a new page. After the case that closed the page itself,
        // this second call finds nothing left to do.
        closePage();
    }
}

TEST_F(SettingsPageTest, TheProblemBannerFollowsTheHotKeyStatus)
{
    // Taken before the application enables its hot key, so that its own registration is the one
    // refused. Mod1 is the modifier X keyboards normally give to Alt.
    ForeignGrab other(XK_d, ControlMask | Mod1Mask); // someone else holds Ctrl+Alt+D
    ASSERT_TRUE(other.isOpen());
    openPage(QStringLiteral("SettingsSection.general"));
    // A chord held elsewhere is no problem while the hot key is switched off; the banner waits for
    // an attempt that fails.
    EXPECT_FALSE(item("hotkeyProblemBanner")->isVisible());
    await(settings->setEnableGlobalHotkey(true));
    ASSERT_TRUE(waitUntil([&] { return item("hotkeyProblemBanner")->isVisible(); }));
    EXPECT_EQ(page_->sections()->general()->hotkeyProblemText(),
              translator().translate("hotkeyTakenDescription", {{"chord", "Ctrl+Alt+D"}}));
    other.release();
    // Choosing another chord makes the service register again, and the banner leaves with the old
    // failure. No page action is needed, as the banner follows the service's status.
    await(settings->setGlobalHotkey(core::HotkeyChord{'k', true, true, false, false}));
    EXPECT_TRUE(waitUntil([&] { return !item("hotkeyProblemBanner")->isVisible(); }));
}

TEST_F(SettingsPageTest, ACardDownloadsPausesResumesAndDeletesInPlace)
{
    // The server stops after 8192 bytes, which keeps the download running long enough to see its
    // progress and to pause it.
    server.route("/ta").stallAfter = 8192;
    openPage();
    QQuickItem* card = item("modelCard:ta");
    ASSERT_TRUE(card);
    // The badge of the first rail entry gives the size of the downloaded models, and is empty
    // while there are none.
    EXPECT_EQ(page_->sections()->railEntries().first().toMap().value("badge").toString(), "");

    // Buttons are looked up inside the card, because their names, such as action:download, are the
    // same on other cards.
    click(findItem(card, "action:download"));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("ta") == ModelAvailability::downloading; }));
    EXPECT_TRUE(waitUntil(
        [&] { return findItem(card, "downloadProgress") && findItem(card, "downloadProgress")->isVisible(); }));
    // Another card is locked meanwhile.
    EXPECT_FALSE(findItem(item("modelCard:tb"), "action:download")->isEnabled());

    click(findItem(card, "action:pause"));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("ta") == ModelAvailability::paused; }));
    // A card offers other actions in each state, so a button is found again after every change
    // instead of keeping a pointer to it. The model's state can also change before the card does,
    // hence the separate wait.
    ASSERT_TRUE(waitUntil([&] { return findItem(card, "action:resume") != nullptr; }));
    // A limit of -1 lifts the stall. It is set before resuming, so the continued download can run
    // to its end.
    server.route("/ta").stallAfter = -1;
    click(findItem(card, "action:resume"));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("ta") == ModelAvailability::ready; }, 30000));
    // The same card followed the download: rows are updated, not rebuilt.
    EXPECT_EQ(item("modelCard:ta"), card);
    ASSERT_TRUE(waitUntil([&] { return findItem(card, "action:delete") != nullptr; }));
    EXPECT_TRUE(waitUntil([&] {
        // Only this model is downloaded, so the badge must equal its content size, formatted by
        // the same function.
        return page_->sections()->railEntries().first().toMap().value("badge").toString()
            == models::formatByteSize(contentOf("ta").size());
    }));

    click(findItem(card, "action:delete"));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("ta") == ModelAvailability::missing; }));
    EXPECT_TRUE(waitUntil(
        [&] { return page_->sections()->railEntries().first().toMap().value("badge").toString().isEmpty(); }));
}

// The connection breaks off during a card's download and the mirror does not answer: the card
// says why the download failed, where it was started, and offers it again.
TEST_F(SettingsPageTest, ADownloadThatLosesTheNetworkSaysWhyOnItsCard)
{
    // Unlike a stall, a cut ends the connection after 8192 bytes, so the download fails instead of
    // waiting.
    server.route("/ta").cutAfter = 8192;
    openPage();
    QQuickItem* card = item("modelCard:ta");
    ASSERT_TRUE(card);
    click(findItem(card, "action:download"));
    // A request to the mirror proves that the manager went on to its second source. The failure is
    // expected on the card only after that one has failed too.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsFor("/mirror/ta").isEmpty(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("ta") == ModelAvailability::missing; }, 30000));
    EXPECT_TRUE(waitUntil([&] {
        return findItem(card, "cardDetail")->property("text").toString()
            == translator().translateKey("modelError_network");
    }));
    EXPECT_TRUE(findItem(card, "cardDetail")->isVisible());
    EXPECT_TRUE(waitUntil([&] { return findItem(card, "action:download") != nullptr; }));
    // The failure stays on the card until the next attempt, which succeeds.
    server.route("/ta").cutAfter = -1;
    // The button is looked up again here, as the one clicked before belonged to the card's earlier
    // state.
    click(findItem(card, "action:download"));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("ta") == ModelAvailability::ready; }, 30000));
    EXPECT_TRUE(waitUntil([&] {
        return findItem(card, "cardDetail")->property("text").toString()
            != translator().translateKey("modelError_network");
    }));
}

// The version row's trailing slot holds only what shows: the ready dot sits at the row's end,
// centred on it, not in a slot sized for the hidden update button.
TEST_F(SettingsPageTest, TheAboutRowPlacesItsReadyDotAtItsEnd)
{
    openPage(QStringLiteral("SettingsTab.about"));
    QQuickItem* row = item("versionRow");
    QQuickItem* dot = item("versionReadyDot");
    ASSERT_TRUE(row && dot && dot->isVisible());
    // Takes the dot's own rectangle into the row's coordinates, so that its centre and right edge
    // can be compared with the row's height and width however deeply the dot is nested.
    const QRectF placed = dot->mapRectToItem(row, QRectF(0, 0, dot->width(), dot->height()));
    EXPECT_NEAR(placed.center().y(), row->height() / 2, 1.0);
    EXPECT_NEAR(row->width() - placed.right(), 16.0, 1.0); // the row's end padding
}

TEST_F(SettingsPageTest, ACardCancelsADownload)
{
    server.route("/tb").stallAfter = 8192;
    openPage();
    QQuickItem* card = item("modelCard:tb");
    click(findItem(card, "action:download"));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("tb") == ModelAvailability::downloading; }));
    // Cancelling differs from pausing in where it ends: the model goes back to missing and the
    // card offers a first download, not a resume.
    click(findItem(card, "action:cancel"));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("tb") == ModelAvailability::missing; }));
    EXPECT_TRUE(waitUntil([&] { return findItem(card, "action:download") != nullptr; }));
}

// The window closes while its card's download runs: the download ends, the state is true and
// nothing writes into the closed view.
TEST_F(SettingsPageTest, ClosingTheWindowDuringADownloadEndsCleanly)
{
    server.route("/ta").stallAfter = 8192;
    openPage();
    click(findItem(item("modelCard:ta"), "action:download"));
    // The page may close only once the server has the request, otherwise the test could end a
    // download that never reached the network.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsFor("/ta").isEmpty(); }));
    closePage();
    // Replaces the view that the closed page was using. The page must be gone by now, since its
    // services held a reference to the old view.
    models = makeModelsView(); // the settings module goes with its route
    server.resumeStalled();
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("ta") == ModelAvailability::ready; }, 30000));
    // The success notice is posted even though the page that started the download no longer
    // exists.
    EXPECT_TRUE(waitUntil(
        [&] { return notices.latest() && notices.latest()->titleKey == "notificationDownloadModelSuccessTitle"; }));
}

TEST_F(SettingsPageTest, WritingModelsAreSelectableOnlyInModelMode)
{
    openPage(QStringLiteral("ModelsTab.formatting"));
    // In the mode the page opens with, a writing model can be seen but its card does not take a
    // tap.
    EXPECT_FALSE(findItem(item("modelCard:ia"), "cardTapArea")->property("enabled").toBool());
    click("formattingMode:ai");
    ASSERT_TRUE(waitUntil([&] { return stored().reportFormattingMode == core::ReportFormattingMode::ai; }));
    // The stored mode and the card's tap area are waited for one after the other, since the click
    // below would be lost on a card that is not yet enabled.
    ASSERT_TRUE(waitUntil([&] { return findItem(item("modelCard:ib"), "cardTapArea")->property("enabled").toBool(); }));
    // Clicks the body of the card, at a point near its top left corner, and not one of its
    // buttons. This single tap ends with the model both ready and stored as the chosen writing
    // model.
    click(item("modelCard:ib"), {40, 20});
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("ib") == ModelAvailability::ready; }, 30000));
    EXPECT_EQ(stored().selectedModelIdFor(models::ModelKind::instruct), QStringLiteral("ib"));
}

TEST_F(SettingsPageTest, LanguagesWithoutSpokenCommandsSayWhy)
{
    translator().setLocaleTag("ja");
    openPage();
    EXPECT_TRUE(item("spokenCommandsAbsent")->isVisible());
    EXPECT_FALSE(item("spokenCommandsToggle")->isEnabled());
    // The link is not merely hidden: no such item exists while the language has no commands, so
    // the whole window is searched and must give null.
    EXPECT_EQ(findItem(window_->contentItem(), "spokenCommandsLink"), nullptr);
    EXPECT_FALSE(item("lexiconToggle")->isEnabled());
    EXPECT_EQ(page_->sections()->transcription()->lexiconDescription(),
              translator().translate("recordLexiconCorrectionUnavailable", {{"language", "ja"}}));

    // Switches the language with the page still open, and the section adapts in place. A tag with
    // a region is enough: "fr_FR" is named as French and brings its 12 help rows.
    translator().setLocaleTag("fr_FR");
    EXPECT_EQ(page_->sections()->general()->languageName(), "Français");
    EXPECT_TRUE(waitUntil([&] { return !item("spokenCommandsAbsent")->isVisible(); }));
    click("spokenCommandsLink");
    EXPECT_EQ(page_->sections()->transcription()->spokenCommandHelpRows().size(), 12);
}

TEST_F(SettingsPageTest, TheLanguageDialogSwitchesTheInterface)
{
    openPage(QStringLiteral("SettingsSection.general"));
    click("languageField");
    click("language:de");
    EXPECT_TRUE(waitUntil([&] { return translator().currentLanguageCode() == "de"; }));
    EXPECT_TRUE(waitUntil([&] { return item("languageField")->property("valueLabel").toString() == "Deutsch"; }));
    // Written out here instead of asked of the translator, so the test would notice if the German
    // texts were not the ones on screen.
    EXPECT_EQ(textOf("sectionTitle"), "Allgemein");
}

TEST_F(SettingsPageTest, AboutShowsTheUpdateAndOpensTheSite)
{
    openPage(QStringLiteral("SettingsTab.about"));
    EXPECT_FALSE(item("updateButton")->isVisible());
    // The update is put straight into the application state, so the page is tested without any
    // look-up over the network.
    state.setAvailableUpdate(core::AvailableUpdate{"1.0.0", "1.2.0", QUrl("https://downloads.example/own.zip")});
    ASSERT_TRUE(waitUntil([&] { return item("updateButton")->isVisible(); }));
    EXPECT_EQ(page_->sections()->about()->versionDescription(),
              translator().translate("settingsVersionAvailable", {{"version", "1.2.0"}}));
    click("updateButton");
    ASSERT_EQ(openedUrls_.size(), 1);
    // The button leads to the site address given in services(), not to the package address carried
    // by the update itself.
    EXPECT_EQ(openedUrls_.first(), QUrl("https://parlavox.fr/"));
}

TEST_F(SettingsPageTest, TheMicrophoneTestRecordsThePipeSource)
{
    pt::PipeSource source;
    ASSERT_TRUE(source.isReady());
    openPage(QStringLiteral("SettingsTab.microphone"));
    screens::MicrophoneSection* mic = page_->microphone();
    ASSERT_TRUE(waitUntil([&] { return !mic->devices().isEmpty(); }));
    // The device is chosen through the section's method, and the choice must then show in its
    // label and in the stored configuration.
    mic->selectDevice(source.deviceId());
    ASSERT_TRUE(waitUntil([&] { return mic->deviceLabel() == "TestMic"; }));
    EXPECT_EQ(stored().inputDeviceId, source.deviceId());

    // A loud tone for two seconds.
    QByteArray pcm(16000 * 2 * 2, Qt::Uninitialized);
    // Two seconds at 16000 samples a second make 32000 samples of two bytes, 64000 bytes in all.
    // The buffer starts uninitialised, which is fine because the loop fills it to the end: the
    // last sample lands on bytes 63998 and 63999.
    for (int i = 0; i < 32000; ++i) {
        // A square wave that changes sign every 20 samples: samples 0 to 19 are -12000, 20 to 39
        // are 12000, and so on. One period is 40 samples, or 400 Hz, at a bit over a third of full
        // scale.
        const qint16 v = (i / 20) % 2 ? 12000 : -12000;
        memcpy(pcm.data() + 2 * i, &v, 2);
    }
    // Fed before recording starts, so that the source already has sound to give when the button is
    // pressed.
    source.feed(pcm);
    click("testRecord");
    ASSERT_TRUE(waitUntil([&] { return mic->isRecording(); }));
    EXPECT_EQ(mic->statusKey(), "settingsMicrophoneStatusRecording");
    // Recording is stopped only after levels have arrived. Stopping earlier could leave a sample
    // with no sound in it.
    ASSERT_TRUE(waitUntil([&] { return !mic->levels().isEmpty(); }));
    // The same button starts and stops the recording.
    click("testRecord");
    ASSERT_TRUE(waitUntil([&] { return mic->hasSample(); }));
    EXPECT_EQ(mic->statusKey(), "settingsMicrophoneStatusOk");
    EXPECT_TRUE(item("testPlayback")->isVisible());
}

// The catalogue's own first writing model is among the test models: the store names it the
// writing model while none is chosen.
class SettingsWritingModelTest : public SettingsPageTest {
protected:
    SettingsWritingModelTest() : SettingsPageTest({{writingModelId(), models::ModelKind::instruct}}) {}
    // Static because the constructor calls it for the base class argument, before any part of the
    // object exists. The tests use it too, so the identifier is written nowhere else.
    static QString writingModelId() { return models::ModelCatalogue::instructModels().first().id; }
};

TEST_F(SettingsWritingModelTest, TheLayoutBannersFollowTheModeAndTheWritingModel)
{
    openPage(QStringLiteral("ModelsTab.formatting"));
    // In the mode the page opens with, no writing model is needed, so the page says that these
    // models are idle and gives no warning about the missing one.
    EXPECT_TRUE(item("writingModelsIdleBanner")->isVisible());
    EXPECT_FALSE(item("degradedBanner")->isVisible());
    EXPECT_FALSE(item("residencyRow")->isVisible());

    // The model is wanted but not there: a warning, and the writing models can be chosen.
    click("formattingMode:ai");
    ASSERT_TRUE(waitUntil([&] { return stored().reportFormattingMode == core::ReportFormattingMode::ai; }));
    EXPECT_TRUE(waitUntil([&] { return item("degradedBanner")->isVisible(); }));
    EXPECT_FALSE(item("writingModelsIdleBanner")->isVisible());
    EXPECT_TRUE(item("residencyRow")->isVisible());

    // It is the writing model already, but not in use while it is not downloaded.
    QQuickItem* card = item("modelCard:" + writingModelId());
    ASSERT_TRUE(card);
    // The two marks mean different things: selected follows the configured or default choice,
    // while the pill says that the model is in use and so needs the file to be there.
    EXPECT_TRUE(card->property("selected").toBool());
    EXPECT_FALSE(findItem(card, "selectedPill")->isVisible());
    // Downloading it from its card ends the warning, and it is in use.
    click(findItem(card, "action:download"));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf(writingModelId()) == ModelAvailability::ready; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return !item("degradedBanner")->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return findItem(card, "selectedPill")->isVisible(); }));
    EXPECT_EQ(findItem(card, "selectedPill")->property("text").toString(), translator().translateKey("modelSelected"));

    click("formattingMode:local");
    ASSERT_TRUE(waitUntil([&] { return stored().reportFormattingMode == core::ReportFormattingMode::local; }));
    // Back in local mode the model is still downloaded and chosen, yet it is idle again; the
    // banner depends on the mode and not on the file.
    EXPECT_TRUE(waitUntil([&] { return item("writingModelsIdleBanner")->isVisible(); }));
    EXPECT_FALSE(item("residencyRow")->isVisible());
}

// The Runner's accessibility answers are played by a fake here: on X11 the real one always
// trusts us.
TEST_F(SettingsPageTest, ThePermissionBannerLastsUntilTheSystemTrustsUs)
{
    // A messenger apart from the fixture's own, so the fake answers the accessibility calls while
    // the hot-key service keeps talking to the Runner's real channels.
    engine::BinaryMessenger runner;
    pt::FakeChannel channel(runner, desktop::DictationTargetClient::channelName);
    QVariantMap answer{{"supported", true}, {"trusted", false}, {"canPrompt", true}};
    // The map is captured by reference, so each change to it below shows up in the next probe.
    // Calls other than a probe get an empty reply and are only seen through methods().
    channel.answer = [&](const engine::MethodCall& call) {
        return call.method == "probe" ? engine::ChannelReply::value(answer) : engine::ChannelReply::value();
    };
    desktop::DictationTargetClient client(runner);
    // Must happen before openPage(), which hands the page a reference to whatever accessibility_
    // points to at that time.
    accessibility_ = std::make_unique<desktop::AccessibilityActions>(client);
    // Insertion starts switched off, so that the click on insertToggle near the end switches it
    // on.
    await(settings->setInsertIntoActiveApp(false));

    openPage(QStringLiteral("SettingsSection.dictation"));
    ASSERT_TRUE(waitUntil([&] { return item("permissionBanner")->isVisible(); }));
    EXPECT_EQ(item("permissionAction")->property("label").toString(),
              translator().translateKey("settingsDictationPermissionGrant"));

    // The system's prompt was refused: the button now opens the system's settings.
    answer["canPrompt"] = false;
    // The label still offered the prompt when this was pressed, so requestAccessibility is what
    // gets called. The probe after it reads canPrompt as false, and the button changes its label
    // and its next action.
    click("permissionAction");
    ASSERT_TRUE(waitUntil([&] {
        return item("permissionAction")->property("label").toString()
            == translator().translateKey("settingsDictationPermissionOpen");
    }));
    EXPECT_TRUE(channel.methods().contains("requestAccessibility"));
    EXPECT_TRUE(item("permissionBanner")->isVisible());

    // Granted in the system's settings: pressing again probes and the banner goes.
    answer["trusted"] = true;
    click("permissionAction");
    EXPECT_TRUE(waitUntil([&] { return !item("permissionBanner")->isVisible(); }));
    // This second press went to the system's settings, and the probe that followed it found trust
    // granted.
    EXPECT_TRUE(channel.methods().contains("openAccessibilitySettings"));

    // Taken back while the window is on another section: coming back probes again.
    answer["trusted"] = false;
    // Leaving and returning is what triggers the new probe; changing the answer alone would leave
    // the banner hidden.
    click("rail:general");
    click("rail:dictation");
    EXPECT_TRUE(waitUntil([&] { return item("permissionBanner")->isVisible(); }));

    // Switching insertion on probes at once; an unsupported desktop never shows the banner.
    answer["supported"] = false;
    click("insertToggle");
    ASSERT_TRUE(waitUntil([&] { return stored().insertIntoActiveApp; }));
    EXPECT_TRUE(waitUntil([&] { return !item("permissionBanner")->isVisible(); }));
    // The client, the fake channel and their messenger are locals and are destroyed when this body
    // ends, before TearDown runs. The page that uses them must therefore close here.
    closePage();
}

TEST_F(SettingsPageTest, ACorruptedModelSaysSoAndIsFetchedAgainFromItsCard)
{
    await(models->download(byId("ta")));
    ASSERT_EQ(availabilityOf("ta"), ModelAvailability::ready);
    const std::optional<QString> file = parts->modelManager->locateModelFile(byId("ta"));
    ASSERT_TRUE(file);
    pt::writeTestFile(*file, "damaged");
    // The download left a good result in the verification cache. It is dropped so that the next
    // check reads the damaged file instead of repeating the earlier answer.
    parts->modelManager->verificationCache().forget(byId("ta"));
    await(parts->modelManager->verifyModel(byId("ta")));
    ASSERT_EQ(availabilityOf("ta"), ModelAvailability::corrupted);

    openPage();
    QQuickItem* card = item("modelCard:ta");
    ASSERT_TRUE(card);
    EXPECT_EQ(findItem(card, "cardDetail")->property("text").toString(),
              translator().translateKey("modelCorruptExplanation"));
    // The explanation takes the place of the usual status label, which returns once the model is
    // sound again.
    EXPECT_FALSE(findItem(card, "statusLabel")->isVisible());
    ASSERT_TRUE(findItem(card, "action:download"));

    click(findItem(card, "action:download"));
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("ta") == ModelAvailability::ready; }, 30000));
    EXPECT_TRUE(waitUntil([&] {
        return findItem(card, "cardDetail")->property("text").toString()
            != translator().translateKey("modelCorruptExplanation");
    }));
    EXPECT_TRUE(findItem(card, "statusLabel")->isVisible());
    ASSERT_TRUE(notices.latest());
    EXPECT_EQ(notices.latest()->titleKey, "notificationDownloadModelSuccessTitle");
}

// A download started from a card that fails its check posts the error notice and leaves the
// card ready to try again; a cancel posts nothing.
TEST_F(SettingsPageTest, ACardDownloadThatFailsItsCheckIsReported)
{
    QByteArray damaged = contentOf("tb");
    // Changing one byte keeps the length the same, so the file arrives complete and fails on its
    // checksum, not on its size.
    damaged[100] = '#';
    server.route("/tb").body = damaged; // on both sources
    // Both sources serve the damaged bytes. With a good copy on the mirror, the download could
    // still succeed there.
    server.setRoute("/mirror/tb", {.body = damaged});
    openPage();
    QQuickItem* card = item("modelCard:tb");
    click(findItem(card, "action:download"));
    ASSERT_TRUE(waitUntil([&] { return notices.latest().has_value(); }, 30000));
    EXPECT_EQ(notices.latest()->titleKey, "notificationDownloadModelErrorTitle");
    // The description holds the translation key, not the translated text, and names the checksum
    // as the reason.
    EXPECT_EQ(notices.latest()->description, "modelError_checksum");
    EXPECT_TRUE(waitUntil([&] { return findItem(card, "action:download") != nullptr; }));
    EXPECT_NE(availabilityOf("tb"), ModelAvailability::ready);
}

TEST_F(SettingsPageTest, AMissingMicrophoneIsNamedUntilAnotherIsChosen)
{
    pt::PipeSource source;
    ASSERT_TRUE(source.isReady());
    // Stores a device that is not present, with its label. The label is needed because a device
    // that is not connected can no longer be asked for its name.
    await(deviceStore_->storeInputDevice({QStringLiteral("unplugged-headset"), QStringLiteral("Old headset")}));
    openPage(QStringLiteral("SettingsTab.microphone"));
    screens::MicrophoneSection* mic = page_->microphone();
    ASSERT_TRUE(waitUntil([&] { return item("missingDeviceBanner")->isVisible(); }));
    EXPECT_TRUE(mic->missingDeviceWarning().contains("Old headset")) << mic->missingDeviceWarning().toStdString();
    // Having no device at all is a separate case with its own banner; here the pipe source is
    // available, only the chosen device is not.
    EXPECT_FALSE(item("noDeviceBanner")->isVisible());
    EXPECT_EQ(mic->statusText(), translator().translateKey(mic->statusKey()));

    mic->selectDevice(source.deviceId());
    EXPECT_TRUE(waitUntil([&] { return !item("missingDeviceBanner")->isVisible(); }));
    EXPECT_EQ(mic->deviceLabel(), "TestMic");
}

// Every text of every section reads whole, with cards in each of their states, at the three
// interface sizes in the five languages, in the smallest window the application allows.
TEST_F(SettingsPageTest, NoTextIsCutOrDrawnOverAnother)
{
    pt::PipeSource source;
    ASSERT_TRUE(source.isReady());
    // The task is kept in a variable so that one model stays half downloaded through all the
    // checks below, and its card is measured in that state too.
    QCoro::Task<> downloading = showModelsInEveryState();
    QStringList faults;
    // Five languages at three sizes open the page 15 times, and each opening visits all the
    // sections.
    for (const QString language : {"fr", "en", "de", "it", "es"}) {
        translator().setLocaleTag(language);
        for (const auto size :
             {core::InterfaceSize::compact, core::InterfaceSize::standard, core::InterfaceSize::large}) {
            // Set while no page is open, so the page is laid out at this size from the start.
            await(settings->setInterfaceSize(size));
            openPage({}, desktop::kMinimumWindowSize.toSize());
            for (const screens::SettingsSection section : screens::kSettingsSections) {
                const QString name = screens::settingsSectionName(section);
                page_->sections()->selectSection(name);
                // The texts are measured, so the layout must have finished after the change of
                // section.
                settle();
                // Faults are collected instead of failing at once, so one run lists them all with
                // language, size and section. The four parts are filled in by a single arg() call,
                // so a percent sign inside a reported text, as in "100 %", is not taken for a
                // place marker.
                for (const QString& fault : pt::unreadableTexts(item("settingsModal")))
                    faults << QStringLiteral("%1 %2 %3: %4").arg(language, core::enumName(size), name, fault);
            }
            closePage();
        }
    }
    // Compared with an empty list so that a failure prints the faults themselves.
    EXPECT_EQ(faults, QStringList());
    // Lets the held download finish before the fixture is taken down.
    server.resumeStalled();
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("tb") == ModelAvailability::ready; }, 30000));
}

// Every section and dialog as a person sees it, in build/gallery/screens.
TEST_F(SettingsPageTest, Gallery)
{
    pt::PipeSource source;
    ASSERT_TRUE(source.isReady());
    QCoro::Task<> downloading = showModelsInEveryState();

    // Every section at each interface size, as settings_<section>_<tag>_<size>.
    const auto shootSections = [&](const QString& tag) {
        // The tag ends up in the file names, so it must differ between calls: the theme names
        // first, then the language codes. The loop leaves the interface size at large, and what
        // follows has to set it again if it needs another.
        for (const auto size :
             {core::InterfaceSize::compact, core::InterfaceSize::standard, core::InterfaceSize::large}) {
            await(settings->setInterfaceSize(size));
            openPage();
            for (const screens::SettingsSection section : screens::kSettingsSections) {
                const QString name = screens::settingsSectionName(section);
                page_->sections()->selectSection(name);
                QCoreApplication::processEvents();
                saveToGallery(QStringLiteral("settings_%1_%2_%3").arg(name, tag, core::enumName(size)));
            }
            closePage();
        }
    };
    for (const auto theme : {core::ParlavoxTheme::light, core::ParlavoxTheme::dark}) {
        await(parts->controller->setConfigField(&AppConfig::theme, theme));
        shootSections(core::enumName(theme));
    }

    server.resumeStalled();
    ASSERT_TRUE(waitUntil([&] { return availabilityOf("tb") == ModelAvailability::ready; }, 30000));

    // Dialogs, in both themes and in German.
    await(settings->setInterfaceSize(core::InterfaceSize::standard));
    await(settings->setEnableGlobalHotkey(true));
    // The assertions inside leave only this lambda, which therefore returns nothing; the test
    // itself goes on with the next call. The suffix keeps the pictures of each run apart.
    const auto shootDialogs = [&](const QString& suffix) {
        openPage(QStringLiteral("SettingsSection.general"));
        click("chordField");
        waitShown("chordPreview");
        // Shift+K is refused, which puts the dialog into its error state for the first picture.
        // Ctrl+Alt+K then replaces it with a valid chord for the second.
        QTest::keyClick(window_.get(), Qt::Key_K, Qt::ShiftModifier);
        saveToGallery(QStringLiteral("settings_dialog_hotkey_refused_") + suffix);
        QTest::keyClick(window_.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        saveToGallery(QStringLiteral("settings_dialog_hotkey_") + suffix);
        QTest::keyClick(window_.get(), Qt::Key_Escape);
        // The next click must reach the page below, so the dialog has to be gone completely and
        // not just be closing.
        ASSERT_TRUE(waitUntil([&] { return hotkeys_->suspendCount() == 0 && openDialogs() == 0; }));
        click("languageField");
        waitShown("language:fr");
        saveToGallery(QStringLiteral("settings_dialog_language_") + suffix);
        closePage();

        openPage(QStringLiteral("SettingsTab.microphone"));
        ASSERT_TRUE(waitUntil([&] { return !page_->microphone()->devices().isEmpty(); }));
        click("deviceField");
        waitShown("devicePicker");
        saveToGallery(QStringLiteral("settings_dialog_device_") + suffix);
        closePage();

        openPage();
        click("spokenCommandsLink");
        waitShown("spokenCommandHelp");
        saveToGallery(QStringLiteral("settings_dialog_spoken_commands_") + suffix);
        closePage();
    };
    for (const auto theme : {core::ParlavoxTheme::light, core::ParlavoxTheme::dark}) {
        await(parts->controller->setConfigField(&AppConfig::theme, theme));
        shootDialogs(core::enumName(theme));
    }

    // The other languages, every section at each size; German, a long one, ends with the dialogs.
    await(parts->controller->setConfigField(&AppConfig::theme, core::ParlavoxTheme::light));
    // German must stay last: the locale set in the final round is still in force when the dialogs
    // are taken below and saved under "de".
    for (const QString language : {"en", "it", "es", "de"}) {
        translator().setLocaleTag(language);
        shootSections(language);
    }
    // The section pictures end at the large size, so the standard size is restored to match the
    // dialogs taken earlier.
    await(settings->setInterfaceSize(core::InterfaceSize::standard));
    shootDialogs(QStringLiteral("de"));
}
