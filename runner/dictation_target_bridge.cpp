/*
 * Routes each call on the channel to the controller by method name. Every branch but "deliver"
 * answers before the handler returns; "deliver" starts a coroutine that holds the responder and
 * answers once the controller's task ends. Unknown methods get a not-implemented reply.
 */
#include "runner/dictation_target_bridge.h"

#include "engine/method_channel.h"
#include "runner/channel_arguments.h"
#include "runner/dictation_target_controller.h"

#include <QCoroTask>

namespace parlavox::runner::DictationTargetBridge {

namespace {
const QString channelName = QStringLiteral("parlavox/dictation_target");

// Answers the delivery when it has ended; the event loop runs meanwhile.
QCoro::Task<> deliverAndRespond(DictationTargetController* controller, engine::MethodCall call,
                                engine::MethodResponder respond)
{
    const ChannelArguments arguments(call.arguments);
    // An absent or unknown mode means paste.
    const bool typeItOut = arguments.text(QStringLiteral("mode")) == QStringLiteral("keystrokes");
    // An absent token stays nullopt, which makes the controller deliver to the focused window; an
    // empty string would instead be looked up and end as "targetGone". An absent text becomes
    // empty and ends as "noTarget".
    auto delivering = controller->deliver(arguments.text(QStringLiteral("token")),
                                          arguments.text(QStringLiteral("text")).value_or(QString()), typeItOut);
    const QVariantMap outcome = co_await delivering;
    respond(engine::ChannelReply::value(outcome));
}
} // namespace

void registerOn(engine::BinaryMessenger& messenger, DictationTargetController& controller)
{
    // The controller is captured by reference and must outlive this handler and any delivery still
    // running.
    messenger.setHandler(channelName, [&controller](const engine::MethodCall& call, engine::MethodResponder respond) {
        using engine::ChannelReply;
        const ChannelArguments arguments(call.arguments);
        const QString& method = call.method;
        if (method == QLatin1String("probe")) {
            respond(ChannelReply::value(controller.probe()));
        } else if (method == QLatin1String("requestAccessibility")) {
            respond(ChannelReply::value(controller.requestAccessibility()));
        } else if (method == QLatin1String("openAccessibilitySettings")) {
            // X11 has no settings page for synthetic input.
            respond(ChannelReply::value());
        } else if (method == QLatin1String("captureTarget")) {
            const auto captured = controller.capture();
            // When nothing could be captured, the reply is a null value, not an error.
            respond(ChannelReply::value(captured ? QVariant(*captured) : QVariant()));
        } else if (method == QLatin1String("isTargetValid")) {
            // An absent token reads as empty, which matches no captured token, so the answer is
            // false.
            respond(ChannelReply::value(
                controller.isTargetValid(arguments.text(QStringLiteral("token")).value_or(QString()))));
        } else if (method == QLatin1String("releaseTarget")) {
            controller.release(arguments.text(QStringLiteral("token")).value_or(QString()));
            respond(ChannelReply::value());
        } else if (method == QLatin1String("deliver")) {
            // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs
            // on without it.
            deliverAndRespond(&controller, call, std::move(respond));
        } else {
            respond(ChannelReply::notImplemented());
        }
    });
}

} // namespace parlavox::runner::DictationTargetBridge
