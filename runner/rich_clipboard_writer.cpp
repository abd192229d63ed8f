#include "runner/rich_clipboard_writer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace parlavox::runner {

bool RichClipboardWriter::write(const QString& text, const QString& html, const QString& rtf)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), rtf.toUtf8());
    data->setHtml(html);
    data->setText(text);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // X11 (the platform with a selection) says whether this process holds the clipboard now;
    // other platforms take the data or report nothing.
    if (clipboard->supportsSelection() && !clipboard->ownsClipboard()) {
        clipboard->clear(QClipboard::Clipboard);
        return false;
    }
    return true;
}

} // namespace parlavox::runner
