/*
 * Exercises the runner's channels from the caller's side: a method call goes through a
 * BinaryMessenger to the registered service, and the test judges the reply. Covered are
 * registration, the decoding of arguments by type, the hot key's hold on the X server and the
 * answers given without a display. The fixture registers one RunnerServices for each test. The
 * last test builds its own, because DISPLAY has to be absent while the services are constructed.
 */
#include "engine/method_channel.h"
#include "runner/audio_decode_bridge.h"
#include "runner/runner_services.h"
#include "support/async.h"
#include "x11_fixtures.h"

#include <gtest/gtest.h>

using parlavox::engine::BinaryMessenger;
using parlavox::engine::ChannelReply;
using parlavox::engine::MethodChannel;
using parlavox::testing::await;

namespace {

// The names must match those the services register. The test that walks this list shows that each
// name has a handler, not that no further channel exists.
const char* const channelNames[] = {"parlavox/overlay", "parlavox/dictation_target", "parlavox/global_hotkey",
                                    "parlavox/audio_decode", "parlavox/rich_clipboard"};

class RunnerChannels : public ::testing::Test {
protected:
    void SetUp() override { services_.registerChannels(messenger_); }

    // The arguments are a plain QVariant and not a map, so that a test can also send none at all,
    // as an invalid QVariant.
    ChannelReply call(const char* channel, const QString& method, QVariant arguments = {})
    {
        MethodChannel client(messenger_, channel);
        return await(client.invokeMethod(method, std::move(arguments)));
    }

    // Declared before messenger_ and so destroyed after it: the services outlive the messenger
    // that holds their handlers.
    parlavox::runner::RunnerServices services_;
    BinaryMessenger messenger_;
};

TEST_F(RunnerChannels, RegistersTheFiveChannelsAndAnswersUnknownMethodsNotImplemented)
{
    for (const char* channel : channelNames) {
        SCOPED_TRACE(channel);
        EXPECT_TRUE(messenger_.hasHandler(channel));
        EXPECT_EQ(call(channel, "noSuchMethod").kind(), ChannelReply::Kind::NotImplemented);
    }
}

TEST_F(RunnerChannels, TheDecoderPlugsIntoItsChannel)
{
    parlavox::runner::AudioDecodeBridge::setDecoder(
        messenger_, [](const parlavox::engine::MethodCall& call, parlavox::engine::MethodResponder respond) {
            respond(ChannelReply::value(call.method));
        });
    EXPECT_EQ(call("parlavox/audio_decode", "decode").result().toString(), "decode");
    // An empty function takes the decoder out again, and the channel returns to answering
    // NotImplemented.
    parlavox::runner::AudioDecodeBridge::setDecoder(messenger_, {});
    EXPECT_EQ(call("parlavox/audio_decode", "decode").kind(), ChannelReply::Kind::NotImplemented);
}

TEST_F(RunnerChannels, DecodesArgumentsByType)
{
    struct Case {
        const char* why;
        const char* channel;
        const char* method;
        QVariant arguments;
        QVariant expected;
    };
    // No test case captures a target, so a delivery ends in noTarget. The reply repeats the mode
    // as it was decoded, which is how a "mode" of true is seen to become "paste".
    const QVariantMap noTargetPaste{{"status", "noTarget"}, {"appName", ""}, {"mode", "paste"}};
    // An argument of the wrong type is treated like a missing one and not reported as an error.
    // Numbers are not converted either: 100.0 is no keysym, although it equals a whole number. The
    // value 1 << 40 needs more than 32 bits; cut to 32 bits it would turn into 0 instead of being
    // refused.
    const Case cases[] = {
        {"a token that is a number counts as none", "parlavox/dictation_target", "isTargetValid",
         QVariantMap{{"token", 1}}, false},
        {"no arguments at all", "parlavox/dictation_target", "isTargetValid", QVariant(), false},
        {"a text that is a number counts as empty", "parlavox/dictation_target", "deliver",
         QVariantMap{{"text", 42}, {"mode", "paste"}}, noTargetPaste},
        {"a mode other than keystrokes means paste", "parlavox/dictation_target", "deliver",
         QVariantMap{{"text", ""}, {"mode", true}}, noTargetPaste},
        {"a keysym given as text is absent", "parlavox/global_hotkey", "register",
         QVariantMap{{"x11Keysym", "100"}, {"control", true}}, QVariantMap{{"status", "failed"}}},
        {"a keysym as a floating-point number is absent", "parlavox/global_hotkey", "register",
         QVariantMap{{"x11Keysym", 100.0}, {"control", true}}, QVariantMap{{"status", "failed"}}},
        {"a keysym out of range", "parlavox/global_hotkey", "register",
         QVariantMap{{"x11Keysym", qint64(1) << 40}, {"control", true}}, QVariantMap{{"status", "failed"}}},
        {"copy without arguments writes three empty flavours", "parlavox/rich_clipboard", "copy", QVariant(),
         QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const ChannelReply reply = call(c.channel, c.method, c.arguments);
        // The copy case expects an invalid result, so the kind of the reply is what shows that it
        // succeeded.
        ASSERT_TRUE(reply.isValue());
        EXPECT_EQ(reply.result(), c.expected);
    }
}

TEST_F(RunnerChannels, AnIntegerIsNotABooleanForTheHotKeyModifiers)
{
    // "control": 1 is not held: F5 registers alone, and the Control variant stays free.
    const ChannelReply reply = call("parlavox/global_hotkey", "register",
                                    QVariantMap{{"x11Keysym", qint64(0xffc2)}, {"control", 1}});
    EXPECT_EQ(reply.result().toMap().value("status").toString(), "registered");
    parlavox::testing::TestKeyboard other;
    // The X server lets only one client grab a given key and modifier combination, so a second
    // client can tell what the runner holds. Had 1 counted as true, the runner would hold
    // Control+F5: this grab would fail and the one without modifiers would succeed.
    EXPECT_TRUE(other.grabKey(0xffc2, 4 /* ControlMask */));
    // Each grab that succeeds is given back, so that it does not stay in the way of later grabs.
    other.ungrabKey(0xffc2, 4);
    EXPECT_FALSE(other.grabKey(0xffc2, 0));
    services_.shutDown();
    EXPECT_TRUE(other.grabKey(0xffc2, 0)) << "termination released the hot key";
    other.ungrabKey(0xffc2, 0);
}

// Under X11 there is no permission to ask for: the probe reports trust at once with nothing to
// prompt, and the request answers true.
TEST_F(RunnerChannels, ProbeAndAccessibilityRequest)
{
    EXPECT_EQ(call("parlavox/dictation_target", "probe").result().toMap(),
              (QVariantMap{{"supported", true}, {"trusted", true}, {"canPrompt", false}}));
    EXPECT_EQ(call("parlavox/dictation_target", "requestAccessibility").result(), QVariant(true));
    EXPECT_FALSE(call("parlavox/dictation_target", "openAccessibilitySettings").result().isValid());
    // This token was not captured here; releasing it is still answered, with no value.
    EXPECT_FALSE(
        call("parlavox/dictation_target", "releaseTarget", QVariantMap{{"token", "x11:77"}}).result().isValid());
}

TEST(RunnerWithoutX11, EveryServiceAnswersUnsupported)
{
    const QByteArray display = qgetenv("DISPLAY");
    // DISPLAY is missing only while the services are constructed. It is put back at once for the
    // rest of the process, and the services go on answering as unsupported.
    qunsetenv("DISPLAY");
    parlavox::runner::RunnerServices services;
    qputenv("DISPLAY", display);
    BinaryMessenger messenger;
    services.registerChannels(messenger);
    auto call = [&](const char* channel, const QString& method, QVariant arguments = {}) {
        MethodChannel client(messenger, channel);
        return await(client.invokeMethod(method, std::move(arguments))).result();
    };
    EXPECT_EQ(call("parlavox/dictation_target", "probe").toMap(),
              (QVariantMap{{"supported", false}, {"trusted", false}, {"canPrompt", false}}));
    EXPECT_FALSE(call("parlavox/dictation_target", "captureTarget").isValid());
    // With a display and no target the status is noTarget; here missing support is reported ahead
    // of the missing target.
    EXPECT_EQ(call("parlavox/dictation_target", "deliver", QVariantMap{{"text", "x"}}).toMap().value("status"),
              "notTrusted");
    EXPECT_EQ(call("parlavox/global_hotkey", "register", QVariantMap{{"x11Keysym", 100}}).toMap().value("status"),
              "unsupported");
}

} // namespace
