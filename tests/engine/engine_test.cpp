/*
 * Exercises message channels between two ends that share one BinaryMessenger, the registry that
 * finds a port by name, and the separation between two Engine objects. Calls and port messages are
 * delivered through the event loop, so the tests wait with `await` or `waitUntil` before they
 * check a result. Each channel test builds its own messenger, so a handler set in one cannot
 * answer in another. PortRegistry is one shared instance, so its two tests use different names and
 * take them out again.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/port_registry.h"
#include "support/async.h"

#include <QQuickView>

#include <gtest/gtest.h>

using namespace parlavox::engine;
using parlavox::testing::await;
using parlavox::testing::waitUntil;

TEST(MethodChannel, AnswersMissingHandlerWhenNobodyListens)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, "parlavox/nobody");
    // Nobody set a handler under this name, so the call has to end with a reply of its own kind
    // instead of staying pending.
    const auto reply = await(channel.invokeMethod("probe"));
    EXPECT_EQ(reply.kind(), ChannelReply::Kind::MissingHandler);
}

TEST(MethodChannel, RoutesValuesErrorsAndUnknownMethods)
{
    BinaryMessenger messenger;
    MethodChannel runnerSide(messenger, "parlavox/test");
    // Each branch calls `respond` once, so each call awaited below gets a definite reply.
    runnerSide.setMethodCallHandler([](const MethodCall& call, MethodResponder respond) {
        if (call.method == "echo") {
            respond(ChannelReply::value(call.arguments));
        } else if (call.method == "fail") {
            respond(ChannelReply::error("decode_failed", "Could not decode the file", QVariantMap{{"detail", 1}}));
        } else if (call.method == "nothing") {
            respond(ChannelReply::value());
        } else {
            respond(ChannelReply::notImplemented());
        }
    });
    // A second channel object with the same name on the same messenger. The name is what links the
    // two sides: calls made here reach the handler set on runnerSide.
    MethodChannel appSide(messenger, "parlavox/test");

    // The whole map must come back equal, including the key whose value is an invalid QVariant.
    const QVariantMap arguments{{"x", 1.5}, {"name", "a"}, {"flag", true}, {"none", QVariant()}};
    const auto echoed = await(appSide.invokeMethod("echo", arguments));
    ASSERT_TRUE(echoed.isValue());
    EXPECT_EQ(echoed.result().toMap(), arguments);

    const auto failed = await(appSide.invokeMethod("fail"));
    ASSERT_EQ(failed.kind(), ChannelReply::Kind::Error);
    EXPECT_EQ(failed.errorCode(), "decode_failed");
    EXPECT_EQ(failed.errorMessage(), "Could not decode the file");
    EXPECT_EQ(failed.errorDetails().toMap().value("detail").toInt(), 1);

    const auto nothing = await(appSide.invokeMethod("nothing"));
    EXPECT_TRUE(nothing.isValue());
    // A reply without a payload still counts as a value; its result is then an invalid QVariant.
    EXPECT_FALSE(nothing.result().isValid());

    EXPECT_EQ(await(appSide.invokeMethod("unknown")).kind(), ChannelReply::Kind::NotImplemented);

    // An empty function takes the handler away. "echo" worked before and now gives MissingHandler,
    // while NotImplemented means that a handler is there but does not know the method.
    runnerSide.setMethodCallHandler({});
    EXPECT_EQ(await(appSide.invokeMethod("echo")).kind(), ChannelReply::Kind::MissingHandler);
}

TEST(MethodChannel, NeverCallsTheHandlerReentrantly)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, "parlavox/test");
    bool handled = false;
    channel.setMethodCallHandler([&](const MethodCall&, MethodResponder respond) {
        handled = true;
        respond(ChannelReply::value(1));
        respond(ChannelReply::value(2)); // a second answer is ignored
    });
    int replies = 0;
    // Sent on the messenger itself with a callback, so the test can look at the state between the
    // send and the next turn of the event loop.
    messenger.send("parlavox/test", {"m", {}}, [&](ChannelReply reply) {
        ++replies;
        EXPECT_EQ(reply.result().toInt(), 1);
    });
    // No event has been processed yet: the send only queued the call, so a caller does not find
    // the handler running inside its own send.
    EXPECT_FALSE(handled);
    EXPECT_TRUE(waitUntil([&] { return replies == 1; }));
    // Another round of events gives the second answer a chance to arrive before the count is
    // checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(replies, 1);
}

TEST(PortRegistry, ReRegisteringANameReplacesTheMapping)
{
    auto& registry = PortRegistry::instance();
    ReceivePort first;
    ReceivePort second;
    QVariantList firstMessages;
    QVariantList secondMessages;
    QObject::connect(&first, &ReceivePort::messageReceived, [&](const QVariant& m) { firstMessages << m; });
    QObject::connect(&second, &ReceivePort::messageReceived, [&](const QVariant& m) { secondMessages << m; });

    registry.registerPortWithName(&first, "parlavox.test.port");
    registry.registerPortWithName(&second, "parlavox.test.port");
    auto port = registry.lookupPortByName("parlavox.test.port");
    ASSERT_TRUE(port.has_value());
    QVariantMap message{{"action", 3}};
    port->send(message);
    message.insert("action", 4); // the receiver gets the copy taken at send time
    // Waiting for the second port also gives the first one time to receive something by mistake,
    // which gives the emptiness check below its meaning.
    ASSERT_TRUE(waitUntil([&] { return !secondMessages.isEmpty(); }));
    EXPECT_TRUE(firstMessages.isEmpty());
    EXPECT_EQ(secondMessages.first().toMap().value("action").toInt(), 3);
    // The registry outlives this test, so the name is removed before the local port behind it is
    // destroyed.
    registry.removePortNameMapping("parlavox.test.port");
}

TEST(PortRegistry, RemovedAndClosedPortsReceiveNothing)
{
    auto& registry = PortRegistry::instance();
    // Held by a pointer so that the receiver can be destroyed midway while `port`, the sending
    // end, is kept.
    auto receiver = std::make_unique<ReceivePort>();
    int received = 0;
    QObject::connect(receiver.get(), &ReceivePort::messageReceived, [&] { ++received; });
    registry.registerPortWithName(receiver.get(), "parlavox.test.removed");
    const auto port = registry.lookupPortByName("parlavox.test.removed");
    ASSERT_TRUE(port.has_value());

    // Removing the name only affects later lookups; `port` was obtained earlier and is still used
    // below.
    registry.removePortNameMapping("parlavox.test.removed");
    EXPECT_FALSE(registry.lookupPortByName("parlavox.test.removed").has_value());

    // The receiver is unreachable in two ways: closed but alive for the first send, destroyed for
    // the second.
    receiver->close();
    port->send(QVariant(1));
    receiver.reset();
    port->send(QVariant(2)); // the receiver is gone: dropped, no crash
    QCoreApplication::processEvents();
    EXPECT_EQ(received, 0);
}

TEST(Engine, KeepsItsArgumentsAndItsOwnQmlEngine)
{
    Engine main({});
    Engine overlay({"--parlavox-overlay"});
    EXPECT_TRUE(main.entryArguments().isEmpty());
    EXPECT_EQ(overlay.entryArguments(), QStringList{"--parlavox-overlay"});
    // Both engines are alive at the same time, so different addresses prove different objects.
    EXPECT_NE(&main.qmlEngine(), &overlay.qmlEngine());
    EXPECT_NE(&main.messenger(), &overlay.messenger());
}

TEST(MethodChannel, TheRunnerCallsTheAppsOwnEndOfAChannel)
{
    BinaryMessenger messenger;
    MethodChannel runnerSide(messenger, "parlavox/test");
    MethodChannel appSide(messenger, "parlavox/test");
    runnerSide.setMethodCallHandler(
        [](const MethodCall&, MethodResponder respond) { respond(ChannelReply::value("runner")); });
    // One channel name can hold two handlers, one for each direction. So far only the one that
    // answers invokeMethod is set, and invokeAppMethod must not fall back to it.
    EXPECT_EQ(await(runnerSide.invokeAppMethod("pressed")).kind(), ChannelReply::Kind::MissingHandler)
        << "the Runner's own handler never answers what it sends the App";
    appSide.setAppCallHandler(
        [](const MethodCall& call, MethodResponder respond) { respond(ChannelReply::value(call.method)); });
    EXPECT_EQ(await(runnerSide.invokeAppMethod("pressed")).result().toString(), "pressed");
    // With both handlers set, the direction decides who answers: the App's returns the method
    // name, the Runner's returns "runner".
    EXPECT_EQ(await(appSide.invokeMethod("probe")).result().toString(), "runner");
    EXPECT_TRUE(messenger.hasAppHandler("parlavox/test"));
    appSide.setAppCallHandler({});
    EXPECT_FALSE(messenger.hasAppHandler("parlavox/test"));
}
