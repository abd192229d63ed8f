/*
 * Puts a report on the clipboard in several formats, falling back to plain text through Qt.
 * copyRichText() cuts the text into blocks, builds HTML and RTF from them and hands both to
 * writeRichClipboard() with the original text; a false answer starts the fallback. An
 * unimplemented method is not answered with false but thrown, and copyRichText() lets that
 * exception through to its caller.
 */
#include "app/desktop/rich_clipboard_client.h"

#include "app/core/error.h"
#include "app/core/app_logger.h"
#include "app/desktop/rich_clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

#include <stdexcept>

namespace parlavox::desktop {

namespace {
void copyPlainText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}
} // namespace

RichClipboardClient::RichClipboardClient(engine::BinaryMessenger& messenger) : channel_(messenger, channelName) {}

QCoro::Task<> RichClipboardClient::copyRichText(QString text)
{
    const QList<ExportBlock> blocks = splitExportBlocks(text);
    // No blocks means the text is empty or only whitespace; it is still copied, exactly as
    // received.
    if (blocks.isEmpty()) {
        copyPlainText(text);
        co_return;
    }
    // The plain flavour is the untouched input, so it keeps the "- " markers and blank lines that
    // the blocks drop.
    auto writing = writeRichClipboard(buildClipboardHtml(blocks), buildRtf(blocks), text);
    const bool written = co_await writing;
    if (!written) copyPlainText(text);
}

QCoro::Task<bool> RichClipboardClient::writeRichClipboard(QString html, QString rtf, QString text)
{
    const QVariantMap arguments{
        {QStringLiteral("text"), text},
        {QStringLiteral("html"), html},
        {QStringLiteral("rtf"), rtf},
    };
    auto call = channel_.invokeMethod(QStringLiteral("copy"), arguments);
    const engine::ChannelReply reply = co_await call;
    switch (reply.kind()) {
    // Any value counts as success, null included; its content is not examined.
    case engine::ChannelReply::Kind::Value: co_return true;
    case engine::ChannelReply::Kind::MissingHandler:
        core::AppLogger::instance().info(QStringLiteral("Rich clipboard unavailable: no native handler"));
        co_return false;
    case engine::ChannelReply::Kind::Error:
        core::AppLogger::instance().warning(QStringLiteral("Rich clipboard refused the write: ") + reply.errorCode()
                                            + QLatin1Char(' ') + reply.errorMessage());
        co_return false;
    // Leaves the switch for the throw below it.
    case engine::ChannelReply::Kind::NotImplemented: break;
    }
    throw core::Error("The rich clipboard does not implement \"copy\"");
}

} // namespace parlavox::desktop
