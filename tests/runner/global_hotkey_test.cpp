/*
 * Tests a global hotkey on a real X display, from the key grab up to the method channel that
 * reports presses to the app. The fixture opens a display, builds the controller on it and counts
 * its callbacks, while a separate test keyboard sends the key events. Presses arrive
 * asynchronously, so a test waits for a count, or sends one more chord as a marker to show that
 * earlier input added nothing. Further test keyboards act as rival X clients, whose grabs show
 * which key combinations are taken or free.
 */
#include "engine/method_channel.h"
#include "runner/global_hotkey_bridge.h"
#include "runner/global_hotkey_controller.h"
#include "runner/x11_display.h"
#include "support/async.h"
#include "x11_fixtures.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

using parlavox::runner::GlobalHotkeyController;
using parlavox::runner::X11Display;
using namespace parlavox::testing;

namespace {

// The first two flags are Control and Alt, which is why rival clients below grab ControlMask |
// Mod1Mask to collide with this chord.
constexpr GlobalHotkeyController::Modifiers controlAlt{true, true, false, false};

class GlobalHotkey : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under scripts/with-services.sh";
        display_ = X11Display::open();
        ASSERT_NE(display_, nullptr);
        controller_ = std::make_unique<GlobalHotkeyController>(display_.get());
        controller_->onPressed = [this] { ++presses_; };
    }
    // Runs even if an assertion stopped SetUp early; resetting an empty pointer then does nothing.
    // The controller was given a raw pointer to the display, so it has to go first.
    void TearDown() override { controller_.reset(); }

    // Presses Ctrl+Alt+D as a user would, the D repeating `repeats` times while held.
    void pressChord(int repeats = 0)
    {
        keyboard_.press(XK_Control_L);
        keyboard_.press(XK_Alt_L);
        keyboard_.press(XK_d);
        for (int i = 0; i < repeats; ++i) keyboard_.press(XK_d);
        keyboard_.release(XK_d);
        keyboard_.release(XK_Alt_L);
        keyboard_.release(XK_Control_L);
    }
    // Presses the chord once more and waits for its press: X delivers events in order, so
    // everything sent before has been handled by then.
    int pressesBeforeAMarkerPress()
    {
        const int before = presses_;
        pressChord();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitUntil([&] { return presses_ > before; }));
        return presses_ - 1;
    }

    TestKeyboard keyboard_;
    std::unique_ptr<X11Display> display_;
    std::unique_ptr<GlobalHotkeyController> controller_;
    // Runs on through a whole test and includes the marker presses, so each expected count builds
    // on the checks before it.
    int presses_ = 0;
};

TEST_F(GlobalHotkey, APressOfTheChordIsOnePressEvenWhenHeld)
{
    ASSERT_EQ(controller_->registerChord(XK_d, controlAlt), "registered");
    pressChord();
    ASSERT_TRUE(waitUntil([&] { return presses_ == 1; }));
    pressChord(5);
    EXPECT_EQ(pressesBeforeAMarkerPress(), 2) << "the auto-repeat of a held key sends nothing more";

    // Caps Lock on does not stop the chord.
    keyboard_.setCapsLock(true);
    pressChord();
    // Two chords and the marker made 3, so this press makes 4.
    EXPECT_TRUE(waitUntil([&] { return presses_ == 4; }));
    keyboard_.setCapsLock(false);

    // Other modifiers make another chord.
    keyboard_.press(XK_Shift_L);
    pressChord();
    keyboard_.release(XK_Shift_L);
    // The Shift chord adds nothing: the marker brings the count to 5, and less one that is 4.
    EXPECT_EQ(pressesBeforeAMarkerPress(), 4);
}

TEST_F(GlobalHotkey, RegisteringAgainReplacesAndUnregisteringReleases)
{
    EXPECT_EQ(controller_->registerChord(XK_d, controlAlt), "registered");
    // The controller's own earlier grab must not make the same chord count as taken.
    EXPECT_EQ(controller_->registerChord(XK_d, controlAlt), "registered");
    controller_->unregisterChord();
    controller_->unregisterChord(); // nothing registered: nothing happens
    EXPECT_FALSE(controller_->isRegistered());
    // Another client can take the chord now.
    TestKeyboard other;
    // X refuses a grab that another client holds, so this succeeds only if the controller has let
    // go.
    EXPECT_TRUE(other.grabKey(XK_d, ControlMask | Mod1Mask));
    other.ungrabKey(XK_d, ControlMask | Mod1Mask);
    pressChord();
    ASSERT_EQ(controller_->registerChord(XK_d, controlAlt), "registered");
    // The marker is the first press counted, and 1 - 1 gives 0.
    EXPECT_EQ(pressesBeforeAMarkerPress(), 0) << "no press while unregistered";
}

TEST_F(GlobalHotkey, AChordHeldElsewhereIsTakenAndNothingOfItStaysGrabbed)
{
    struct Case {
        const char* why;
        unsigned heldByOther;
    };
    const Case cases[] = {
        {"the plain chord", ControlMask | Mod1Mask},
        {"only its Caps Lock variant: the grabs succeed in part", ControlMask | Mod1Mask | LockMask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Registered anew for each case, so that the refusal below has an earlier chord to drop.
        ASSERT_EQ(controller_->registerChord(XK_F5, {}), "registered") << "an earlier chord";
        TestKeyboard other;
        ASSERT_TRUE(other.grabKey(XK_d, c.heldByOther));
        EXPECT_EQ(controller_->registerChord(XK_d, controlAlt), "taken");
        EXPECT_FALSE(controller_->isRegistered()) << "the earlier chord is gone too";
        other.ungrabKey(XK_d, c.heldByOther);
        // Every variant is free again: a third client can grab them all.
        TestKeyboard third;
        // X matches a grab against the exact modifier state, so each lock state needs a grab of
        // its own. The casts give the list one element type.
        for (unsigned variant : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)}) {
            EXPECT_TRUE(third.grabKey(XK_d, ControlMask | Mod1Mask | variant)) << variant;
            third.ungrabKey(XK_d, ControlMask | Mod1Mask | variant);
        }
    }
}

TEST_F(GlobalHotkey, AKeyWithoutKeycodeFails)
{
    EXPECT_EQ(controller_->registerChord(0, controlAlt), "failed");
    EXPECT_EQ(controller_->registerChord(0x1008ff99, controlAlt), "failed"); // not on this keyboard
    EXPECT_FALSE(controller_->isRegistered());
}

TEST_F(GlobalHotkey, ThePressReachesTheAppThroughTheChannel)
{
    parlavox::engine::BinaryMessenger messenger;
    parlavox::runner::GlobalHotkeyBridge::registerOn(messenger, *controller_);
    parlavox::engine::MethodChannel app(messenger, "parlavox/global_hotkey");
    int pressed = 0;
    app.setAppCallHandler([&](const parlavox::engine::MethodCall& call, parlavox::engine::MethodResponder respond) {
        if (call.method == "pressed") ++pressed;
        respond(parlavox::engine::ChannelReply::value());
    });
    const auto reply = await(app.invokeMethod(
        "register", QVariantMap{{"x11Keysym", qint64(XK_d)}, {"control", true}, {"alt", true}, {"macKeyCode", 2}}));
    EXPECT_EQ(reply.result().toMap().value("status").toString(), "registered");
    pressChord();
    EXPECT_TRUE(waitUntil([&] { return pressed == 1; }));
    // Unregistering replies with no value, which arrives as an invalid QVariant.
    EXPECT_FALSE(await(app.invokeMethod("unregister")).result().isValid());
    EXPECT_EQ(await(app.invokeMethod("nope")).kind(), parlavox::engine::ChannelReply::Kind::NotImplemented);
}

} // namespace
