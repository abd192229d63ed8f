/*
 * Ties a method channel to the clipboard writer. A call passes from the messenger to the handler,
 * its arguments go to the writer, and the writer's answer goes back through the responder; each
 * path answers once.
 */
#include "runner/rich_clipboard_bridge.h"

#include "engine/method_channel.h"
#include "runner/channel_arguments.h"
#include "runner/rich_clipboard_writer.h"

namespace parlavox::runner::RichClipboardBridge {

void registerOn(engine::BinaryMessenger& messenger, RichClipboardWriter& writer)
{
    // The handler holds the writer by reference, so the writer must outlive the registration.
    messenger.setHandler(QStringLiteral("parlavox/rich_clipboard"),
                         [&writer](const engine::MethodCall& call, engine::MethodResponder respond) {
                             using engine::ChannelReply;
                             if (call.method != QLatin1String("copy")) {
                                 respond(ChannelReply::notImplemented());
                                 return;
                             }
                             const ChannelArguments arguments(call.arguments);
                             // An argument that text() does not yield becomes an empty string: a
                             // call with only the text "Hi" ends as write("Hi", "", ""), and the
                             // other two flavours are still handed over, empty.
                             const bool written = writer.write(
                                 arguments.text(QStringLiteral("text")).value_or(QString()),
                                 arguments.text(QStringLiteral("html")).value_or(QString()),
                                 arguments.text(QStringLiteral("rtf")).value_or(QString()));
                             respond(written ? ChannelReply::value()
                                             : ChannelReply::error(QStringLiteral("clipboardBusy"),
                                                                   QStringLiteral("The pasteboard refused the write")));
                         });
}

} // namespace parlavox::runner::RichClipboardBridge
