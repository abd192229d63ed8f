#pragma once

#include "engine/method_channel.h"

#include <QCoroTask>
#include <QString>

namespace parlavox::desktop {

// Copies a report text to the clipboard as plain text, HTML and RTF at once through the
// Runner's "parlavox/rich_clipboard"; the plain text alone when there is nothing to structure
// or the Runner cannot write.
class RichClipboardClient {
public:
    static inline const QString channelName = QStringLiteral("parlavox/rich_clipboard");

    explicit RichClipboardClient(engine::BinaryMessenger& messenger);

    QCoro::Task<> copyRichText(QString text);
    // True when the Runner wrote the three flavours. A missing handler or a refusal is logged
    // and answers false; anything else throws.
    QCoro::Task<bool> writeRichClipboard(QString html, QString rtf, QString text);

private:
    engine::MethodChannel channel_;
};

} // namespace parlavox::desktop
