/*
 * Drives the three desktop channel clients over an in-memory messenger, with a fake bound to a
 * client's channel name playing the native side. A test builds the messenger, then the fake if it
 * needs one, then the client, awaits a call and checks the decoded answer, the arguments that
 * travelled or the log. The tests share one contract: no handler or an error reply gives a default
 * and a log line, an unrecognised text falls back, and a wrongly typed value inside a map throws.
 * One test reverses the direction and calls into the App, and the last runs the accessibility
 * actions on top of a client.
 */
#include "app/desktop/dictation_target_client.h"
#include "app/desktop/global_hotkey_client.h"
#include "app/desktop/overlay_client.h"
#include "support/log_capture.h"
#include "fake_channel.h"
#include "support/async.h"

#include <gtest/gtest.h>

using namespace parlavox::desktop;
using parlavox::engine::BinaryMessenger;
using parlavox::engine::ChannelReply;
using parlavox::testing::await;
using parlavox::testing::FakeChannel;
using parlavox::testing::LogCapture;

namespace {

TEST(NativeChannelClients, WithoutARunnerEveryCallAnswersItsDefaultAfterOneWarning)
{
    // Nothing is bound to this messenger, so the calls below find nobody to answer them on any of
    // the three channels.
    BinaryMessenger messenger;
    DictationTargetClient target(messenger);
    GlobalHotkeyClient hotkey(messenger);
    OverlayClient overlay(messenger);
    LogCapture log;

    EXPECT_EQ(await(target.probeDictationTarget()), AccessibilityStatus{});
    EXPECT_FALSE(await(target.requestAccessibility()));
    await(target.openAccessibilitySettings());
    EXPECT_FALSE(await(target.captureDictationTarget()).has_value());
    EXPECT_FALSE(await(target.isDictationTargetValid("x11:1")));
    await(target.releaseDictationTarget("x11:1"));
    const auto result = await(target.deliverDictation(parlavox::core::DictationDeliveryMode::keystrokes, "t", {}));
    EXPECT_EQ(result->status, DictationInsertionStatus::failed);
    EXPECT_EQ(result->appName, "");
    // Keystrokes were asked for, yet the fallback result says paste: the mode is taken from the
    // reply and is not echoed from the request.
    EXPECT_EQ(result->mode, parlavox::core::DictationDeliveryMode::paste);
    EXPECT_EQ(await(hotkey.registerGlobalHotkey(parlavox::core::HotkeyChord{})), GlobalHotkeyStatus::failed);
    await(hotkey.unregisterGlobalHotkey());
    await(overlay.showOverlayPanel(std::nullopt));
    await(overlay.hideOverlayPanel());
    EXPECT_FALSE(await(overlay.getOverlayPanelPosition()).has_value());
    await(overlay.startOverlayPanelDrag());

    // Seven target calls, two hotkey calls and four overlay calls make 13 lines; a call that
    // warned twice or stayed silent would shift the total.
    EXPECT_EQ(log.lines().size(), 13);
    EXPECT_TRUE(log.contains("Dictation target channel unavailable, ignoring \"probe\""));
    EXPECT_TRUE(log.contains("Global hotkey channel unavailable, ignoring \"register\""));
    EXPECT_TRUE(log.contains("Overlay channel unavailable, ignoring \"getPosition\""));
}

TEST(NativeChannelClients, AnErrorReplyIsLoggedAndGivesTheDefault)
{
    BinaryMessenger messenger;
    FakeChannel runner(messenger, DictationTargetClient::channelName);
    runner.answer = [](const auto&) { return ChannelReply::error("x11", "The display went away"); };
    DictationTargetClient target(messenger);
    LogCapture log;
    EXPECT_FALSE(await(target.captureDictationTarget()).has_value());
    // The log names the method as it travels ("captureTarget", not captureDictationTarget),
    // followed by the error code and its message.
    EXPECT_TRUE(log.contains("Dictation target \"captureTarget\" failed: x11 The display went away"));
}

TEST(NativeChannelClients, DeliverRepliesBecomeResults)
{
    struct Case {
        const char* why;
        QVariant reply;
        DictationInsertionStatus status;
        QString appName;
        parlavox::core::DictationDeliveryMode mode;
    };
    using Mode = parlavox::core::DictationDeliveryMode;
    // Replies are read leniently as long as the types fit: a missing appName becomes empty, a
    // missing or unknown mode becomes paste, and an unknown status becomes failed. A reply that is
    // no map, or no value at all, also ends as failed instead of throwing.
    const Case cases[] = {
        {"delivered by keystrokes", QVariantMap{{"status", "delivered"}, {"appName", "Gedit"}, {"mode", "keystrokes"}},
         DictationInsertionStatus::delivered, "Gedit", Mode::keystrokes},
        {"a status only the App knows", QVariantMap{{"status", "refusedPassword"}},
         DictationInsertionStatus::refusedPassword, "", Mode::paste},
        {"an unknown status", QVariantMap{{"status", "exploded"}, {"mode", "typing"}}, DictationInsertionStatus::failed,
         "", Mode::paste},
        {"not a map", QVariant(true), DictationInsertionStatus::failed, "", Mode::paste},
        {"nothing", QVariant(), DictationInsertionStatus::failed, "", Mode::paste},
    };
    BinaryMessenger messenger;
    FakeChannel runner(messenger, DictationTargetClient::channelName);
    DictationTargetClient target(messenger);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        runner.answer = [&](const auto&) { return ChannelReply::value(c.reply); };
        const auto result = await(target.deliverDictation(Mode::keystrokes, "texte", QString("x11:3")));
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->appName, c.appName);
        EXPECT_EQ(result->mode, c.mode);
    }
    EXPECT_EQ(runner.arguments(0), (QVariantMap{{"text", "texte"}, {"token", "x11:3"}, {"mode", "keystrokes"}}));
    // The empty reply of the last row still answers this call; what matters here is what was sent.
    await(target.deliverDictation(Mode::paste, "t", std::nullopt));
    // A key that is absent and a key holding null both pass this check, so it accepts either way
    // of saying that there is no token.
    EXPECT_TRUE(runner.arguments(runner.calls.size() - 1).value("token").isNull());
}

TEST(NativeChannelClients, AValueOfTheWrongTypeInsideAMapIsAProgrammingError)
{
    BinaryMessenger messenger;
    FakeChannel runner(messenger, DictationTargetClient::channelName);
    DictationTargetClient target(messenger);
    // Fields are not converted: the integer 1 is no boolean for "trusted", and the integer 3 is no
    // text for "status". Unlike the unknown text "exploded", which reads as failed, these throw.
    runner.answerWith({{"probe", ChannelReply::value(QVariantMap{{"supported", true}, {"trusted", 1}})},
                       {"deliver", ChannelReply::value(QVariantMap{{"status", 3}})}});
    EXPECT_THROW(await(target.probeDictationTarget()), std::logic_error);
    EXPECT_THROW(await(target.deliverDictation(parlavox::core::DictationDeliveryMode::paste, "t", {})),
                 std::logic_error);
    // Here nothing has a wrong type: "trusted" is absent and "canPrompt" is null, and both read as
    // false.
    runner.answerWith({{"probe", ChannelReply::value(QVariantMap{{"supported", true}, {"canPrompt", QVariant()}})},
                       {"captureTarget", ChannelReply::value(QVariantMap{{"appName", "Gedit"}})}});
    EXPECT_EQ(await(target.probeDictationTarget()), (AccessibilityStatus{true, false, false}));
    EXPECT_FALSE(await(target.captureDictationTarget()).has_value()) << "a map without token";
}

TEST(NativeChannelClients, HotkeyRegistrationSendsTheKeyAndReadsTheStatus)
{
    BinaryMessenger messenger;
    FakeChannel runner(messenger, GlobalHotkeyClient::channelName);
    GlobalHotkeyClient hotkey(messenger);
    runner.answer = [](const auto&) { return ChannelReply::value(QVariantMap{{"status", "taken"}}); };
    EXPECT_EQ(await(hotkey.registerGlobalHotkey(parlavox::core::HotkeyChord{})), GlobalHotkeyStatus::taken);
    // A default-built chord holds one key with control and alt. The client sends that key under
    // three numberings, one for each platform, next to all four modifier flags, including those
    // that are false.
    EXPECT_EQ(runner.arguments(0),
              (QVariantMap{{"windowsVk", 68},
                           {"macKeyCode", 2},
                           {"x11Keysym", 0x64},
                           {"control", true},
                           {"alt", true},
                           {"shift", false},
                           {"meta", false}}));
    // A reply without a status must not pass for a successful registration.
    runner.answer = [](const auto&) { return ChannelReply::value(); };
    EXPECT_EQ(await(hotkey.registerGlobalHotkey(parlavox::core::HotkeyChord{})), GlobalHotkeyStatus::failed);
    // Refused chords never reach the Runner.
    const qsizetype calls = runner.calls.size();
    // The fake still answers with nothing, which would read as failed, so unregistrable can only
    // have been decided by the client before sending.
    EXPECT_EQ(await(hotkey.registerGlobalHotkey(parlavox::core::HotkeyChord{118, true, false, false, false})),
              GlobalHotkeyStatus::unregistrable);
    EXPECT_EQ(runner.calls.size(), calls);
}

TEST(NativeChannelClients, IncomingCallsAreAnsweredAtOnceAndOnlyPressedRuns)
{
    BinaryMessenger messenger;
    GlobalHotkeyClient hotkey(messenger);
    int presses = 0;
    hotkey.setGlobalHotkeyHandler([&] { ++presses; });
    // A second channel object with the same messenger and name acts as the native end, calling
    // into the App instead of answering it.
    parlavox::engine::MethodChannel runnerEnd(messenger, GlobalHotkeyClient::channelName);
    // A method the client does not know still gets a reply, a value holding nothing, so the native
    // caller is not left with an error; the handler stays untouched.
    const auto other = await(runnerEnd.invokeAppMethod("released"));
    EXPECT_TRUE(other.isValue());
    EXPECT_FALSE(other.result().isValid());
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(await(runnerEnd.invokeAppMethod("pressed")).isValue());
    EXPECT_EQ(presses, 1);
    // An empty handler unbinds the client from the channel: the same call that was answered a
    // moment ago now finds no handler.
    hotkey.setGlobalHotkeyHandler({});
    EXPECT_EQ(await(runnerEnd.invokeAppMethod("pressed")).kind(), ChannelReply::Kind::MissingHandler);
}

TEST(NativeChannelClients, OverlayPositionNeedsBothNumbers)
{
    BinaryMessenger messenger;
    FakeChannel runner(messenger, OverlayClient::channelName);
    OverlayClient overlay(messenger);
    runner.answer = [](const auto&) { return ChannelReply::value(QVariantMap{{"x", 12}}); };
    EXPECT_FALSE(await(overlay.getOverlayPanelPosition()).has_value());
    // The integer 12 and the floating-point 7.5 are both accepted as coordinates and come out as
    // doubles.
    runner.answer = [](const auto&) { return ChannelReply::value(QVariantMap{{"x", 12}, {"y", 7.5}}); };
    EXPECT_EQ(await(overlay.getOverlayPanelPosition()), (OverlayPanelPosition{12.0, 7.5}));
    await(overlay.showOverlayPanel(OverlayPanelPosition{3, 4}));
    // Calls 0 and 1 were the two position requests, so the first show is call 2. The panel size
    // travels with each of the two shows' position handling shown here as doubles, 400 by 92.
    EXPECT_EQ(runner.arguments(2), (QVariantMap{{"width", 400.0}, {"height", 92.0}, {"x", 3.0}, {"y", 4.0}}));
    await(overlay.showOverlayPanel(std::nullopt));
    EXPECT_TRUE(runner.arguments(3).value("x").isNull());
}

} // namespace

#include "app/desktop/accessibility_actions.h"

namespace {

TEST(AccessibilityActions, PromptsOnceThenOpensTheSettings)
{
    BinaryMessenger messenger;
    FakeChannel runner(messenger, DictationTargetClient::channelName);
    bool prompted = false;
    // The fake remembers the prompt: once access has been requested, "canPrompt" turns false.
    // "trusted" stays false throughout, so the second action still has something to do.
    runner.answer = [&](const parlavox::engine::MethodCall& call) {
        if (call.method == "requestAccessibility") prompted = true;
        if (call.method == "probe") {
            return ChannelReply::value(QVariantMap{{"supported", true}, {"trusted", false}, {"canPrompt", !prompted}});
        }
        return ChannelReply::value(false);
    };
    DictationTargetClient client(messenger);
    AccessibilityActions actions(client);
    // An action decides from the last probe and does not probe first, so the status has to be
    // refreshed before the first one.
    await(actions.refreshAccessibilityStatus());
    EXPECT_TRUE(actions.canPrompt());
    await(actions.handleAccessibilityAction());
    EXPECT_FALSE(actions.canPrompt());
    await(actions.handleAccessibilityAction());
    // The first action finds canPrompt true and requests access; the second finds it false and
    // opens the settings. Both probe again afterwards, which is how the second one learns that the
    // prompt is spent.
    EXPECT_EQ(runner.methods(),
              (QStringList{"probe", "requestAccessibility", "probe", "openAccessibilitySettings", "probe"}));
}

} // namespace
